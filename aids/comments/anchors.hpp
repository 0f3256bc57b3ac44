#pragma once

// Anchors of inline comments: a half-open range of UTF-16 code units of a card's Markdown body
// and the excerpt it held. A changed body is searched for the excerpt again; a split card
// shares its comments between the part it keeps and the new card.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/side_comments.hpp"

namespace norvi::aids {

// The text between two UTF-16 offsets; none when an offset falls inside a character above
// U+FFFF or past the end, or when start is after end.
std::optional<std::string_view> slice_utf16_range(std::string_view text, std::uint64_t start, std::uint64_t end);

// The anchor unchanged when its excerpt still stands at its offsets; else the occurrence of the
// excerpt nearest the old start (the earlier of two equally near); none for an empty or lost
// excerpt.
std::optional<records::CommentAnchor> reanchor_comment(std::string_view body, const records::CommentAnchor& anchor);

struct SplitComments {
  std::vector<records::InlineComment> staying;  // with the source card
  std::vector<records::InlineComment> moving;   // to the new card
};

// Shares the source card's comments at a split of `old_body` into `prefix` and `suffix`.
// Comments of other cards stay with the source card unchanged.
SplitComments split_comments_between_cards(std::string_view old_body, std::string_view prefix,
                                           std::string_view suffix, std::string_view source_card_id,
                                           std::string_view new_card_id,
                                           const std::vector<records::InlineComment>& comments,
                                           std::string_view now);

}  // namespace norvi::aids
