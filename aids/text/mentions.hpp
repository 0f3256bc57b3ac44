#pragma once

// Mentions of trackable cards: which cards are trackable and by which terms, and where one
// card body names them. The search index stores the postings these rules produce.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.hpp"
#include "core/model/card.hpp"
#include "core/model/project.hpp"

namespace norvi::aids {

// One mention of a trackable card in a card body. `start` and `end` count UTF-16 code units
// from the beginning of the body (`end` excluded), the positions the user interface uses.
struct MentionPosting {
  std::string source_card;     // the card whose body holds the mention
  std::string trackable_card;  // the card mentioned
  std::string term;            // the matched text exactly as the body has it
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::string excerpt;  // up to 41 characters before, the mention, up to 40 after; spaces collapsed
  friend bool operator==(const MentionPosting&, const MentionPosting&) = default;
};

// The pieces of `text` between runs of white space (Unicode White_Space), in order; none for a
// blank text.
std::vector<std::string_view> split_at_white_space(std::string_view text);

// A title or alias of a trackable card, trimmed, in the letter case the author wrote.
struct TrackableTerm {
  std::string card_id;
  std::string term;
  friend bool operator==(const TrackableTerm&, const TrackableTerm&) = default;
};

// The terms of every card placed on a board whose role is notes or tasks: its title, then each
// entry of its list field "aliases"; trimmed, empty ones dropped, each (card, lower-cased term)
// once. Longest first (in characters), then by UTF-8 bytes, identical texts in card order.
std::vector<TrackableTerm> collect_trackable_terms(const model::Project& project);

// What the terms are made of, for telling that two versions of a project have the same terms
// without collecting them: the terms of two projects are equal when both make the same cards
// trackable, hold the same card ids in the same order, and every card gives the same terms in
// both. Two versions of a card give the same terms when they have the same id, title and
// "aliases" value; two projects make the same cards trackable when their notes and tasks
// boards, taken in order, are equal.
bool same_term_sources(const model::Card& a, const model::Card& b);
bool same_trackable_boards(const model::Project& a, const model::Project& b);

// The mentions of `terms` (in the order above) in `body`, ordered by start. A match compares
// ASCII letters without case and everything else exactly, has no word character (a letter or
// number of any script, or "_") right before or after it, and overlaps no match taken before
// it. A one-word modal term ("will", "may", ...) counts only where the body capitalises it.
std::vector<MentionPosting> scan_mentions(const model::Card& source, std::string_view body,
                                          const std::vector<TrackableTerm>& terms);

}  // namespace norvi::aids

namespace norvi::json {

template <>
struct RecordDecl<aids::MentionPosting> {
  using R = aids::MentionPosting;
  static constexpr std::string_view name = "MentionPosting";
  static constexpr auto fields = std::tuple{
      field("sourceCard", &R::source_card), field("trackableCard", &R::trackable_card),
      field("term", &R::term),              field("start", &R::start),
      field("end", &R::end),                field("excerpt", &R::excerpt),
  };
};

}  // namespace norvi::json
