#pragma once

// A mention dismissal: the `dismissal` argument of dismiss_mention and undismiss_mention, one
// mention posting of the search index that the author hides or shows again. A whole posting
// (with its "excerpt") reads as a dismissal; the further key is skipped.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.hpp"
#include "core/records/side_codecs.hpp"

namespace norvi::records {

struct MentionDismissal {
  std::string source_card;     // the card whose text holds the mention
  std::string trackable_card;  // the tracked card that is mentioned
  std::string term;            // the text that matched
  std::uint64_t start = 0;     // as the mention posting gives it (UTF-16 code units)
  std::uint64_t end = 0;
  friend bool operator==(const MentionDismissal&, const MentionDismissal&) = default;
};

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::MentionDismissal> {
  using R = records::MentionDismissal;
  static constexpr std::string_view name = "MentionDismissal";
  static constexpr auto fields = std::tuple{
      field("sourceCard", &R::source_card),
      field("trackableCard", &R::trackable_card),
      field("term", &R::term),
      field_with<records::UsizeMember>("start", &R::start),
      field_with<records::UsizeMember>("end", &R::end),
  };
};

}  // namespace norvi::json
