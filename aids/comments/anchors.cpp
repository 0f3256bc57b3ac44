/*
 * Works out where a comment's text stands in a card's body, counting in UTF-16 units while the
 * text itself is UTF-8 bytes. A split first re-anchors each comment in the old body, then compares
 * the start it found with the prefix length and shifts it for the suffix. Everything is computed
 * from the arguments; no state is kept between calls.
 */
#include "aids/comments/anchors.hpp"

#include <algorithm>

#include "aids/text/chars.hpp"
#include "core/base/utf8.hpp"

namespace norvi::aids {

namespace {

// The byte position at which `units` UTF-16 units have passed, if one does.
std::optional<std::size_t> byte_at_units(std::string_view text, std::uint64_t units) {
  std::uint64_t count = 0;
  std::size_t at = 0;
  while (count < units && at < text.size()) {
    const auto [c, length] = decode_char(text, at);
    count += utf16_units(c);
    at += length;
  }
  // The count can overshoot inside a surrogate pair or run out of text. For one character above
  // U+FFFF followed by "ab", 1 unit stops at count 2 and 5 units at count 4, so both give none.
  if (count != units) return std::nullopt;
  return at;
}

}  // namespace

std::optional<std::string_view> slice_utf16_range(std::string_view text, std::uint64_t start, std::uint64_t end) {
  if (start > end) return std::nullopt;
  const std::optional<std::size_t> from = byte_at_units(text, start);
  const std::optional<std::size_t> to = byte_at_units(text, end);
  if (!from || !to) return std::nullopt;
  return text.substr(*from, *to - *from);
}

std::optional<records::CommentAnchor> reanchor_comment(std::string_view body, const records::CommentAnchor& anchor) {
  if (anchor.excerpt.empty()) return std::nullopt;
  if (slice_utf16_range(body, anchor.start, anchor.end) == std::string_view(anchor.excerpt)) return anchor;

  std::optional<std::uint64_t> best;
  std::uint64_t best_distance = 0;
  std::uint64_t units = 0;  // UTF-16 units before `at`
  for (std::size_t at = 0; at < body.size();) {
    if (body.compare(at, anchor.excerpt.size(), anchor.excerpt) == 0) {
      // The offsets are unsigned, so the smaller is taken from the larger; a plain difference
      // would wrap to a huge distance.
      const std::uint64_t distance = units > anchor.start ? units - anchor.start : anchor.start - units;
      if (!best || distance < best_distance) {
        best = units;
        best_distance = distance;
      }
    }
    // Steps by one character, not by the excerpt's length, so overlapping occurrences are tried
    // too and `units` keeps pace with `at`.
    const auto [c, length] = decode_char(body, at);
    units += utf16_units(c);
    at += length;
  }
  if (!best) return std::nullopt;
  return records::CommentAnchor{anchor.excerpt, *best, *best + base::utf16_length(anchor.excerpt)};
}

SplitComments split_comments_between_cards(std::string_view old_body, std::string_view prefix,
                                           std::string_view suffix, std::string_view source_card_id,
                                           std::string_view new_card_id,
                                           const std::vector<records::InlineComment>& comments,
                                           std::string_view now) {
  const std::uint64_t p = base::utf16_length(prefix);
  const std::uint64_t s = base::utf16_length(suffix);
  SplitComments out;
  for (const records::InlineComment& comment : comments) {
    // A comment that names another card (a hand-edited file) keeps its place in the file.
    if (comment.card_id != source_card_id) {
      out.staying.push_back(comment);
      continue;
    }
    const std::optional<records::CommentAnchor> anchor = reanchor_comment(old_body, comment.anchor);
    if (!anchor) {
      out.staying.push_back(comment);
      continue;
    }
    records::InlineComment placed = comment;
    // The start alone decides: with a prefix of 11 units, a range from 6 to 16 stays and keeps its
    // end of 16.
    if (anchor->start < p) {
      if (anchor->start != comment.anchor.start || anchor->end != comment.anchor.end) placed.updated_at = now;
      placed.anchor = *anchor;
      out.staying.push_back(std::move(placed));
      continue;
    }
    placed.card_id = std::string(new_card_id);
    placed.updated_at = std::string(now);
    const std::uint64_t start = anchor->start - p;
    const std::uint64_t end = anchor->end - p;
    // The suffix need not be the exact rest of the old body, so the shifted range is checked
    // against its text. With a prefix of 2 units, 3 to 5 becomes 1 to 3.
    if (end <= s && slice_utf16_range(suffix, start, end) == std::string_view(anchor->excerpt)) {
      placed.anchor = records::CommentAnchor{anchor->excerpt, start, end};
    } else {
      // Falls back to the top of the new card, cut to the suffix; the excerpt itself stays whole.
      placed.anchor = records::CommentAnchor{anchor->excerpt, 0, std::min<std::uint64_t>(base::utf16_length(anchor->excerpt), s)};
    }
    out.moving.push_back(std::move(placed));
  }
  return out;
}

}  // namespace norvi::aids
