#pragma once

// Find and replace across a project's cards: titles, bodies (stored Markdown) and string
// fields, compared character by character (Unicode scalar values), optionally ignoring letter
// case (full lower-case mappings, one character never matching two) and as whole words (no
// letter, number or "_" right before or after the match).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/card.hpp"
#include "core/model/project.hpp"
#include "core/records/side_find.hpp"

namespace norvi::aids {

// The cards of the project, in project order, that the scope covers.
std::vector<const model::Card*> cards_in_scope(const model::Project& project, const records::FindScope& scope);

// The keys searched on a card: "title", "body" and the keys of its string-valued fields.
std::vector<std::string> card_search_field_keys(const model::Card& card, const records::FieldScope& fields);

// A text split into characters, each with the byte where it starts.
struct CharText {
  std::u32string chars;
  std::vector<std::size_t> starts;  // one per character, then the text's byte length
  explicit CharText(std::string_view text);
};

// The character offsets of the matches of `query` in `text`, ascending and never overlapping.
std::vector<std::size_t> find_char_matches(const std::u32string& text, const std::u32string& query,
                                           bool case_sensitive, bool whole_word);

// How many matches a search hands on early, before it has looked through every card.
inline constexpr std::size_t kFirstMatchesCount = 100;

// Told the first kFirstMatchesCount matches while the search goes on, so that they can be shown
// before the whole list is ready.
using FirstMatches = std::function<void(const std::vector<records::FindMatch>&)>;

// Which matches of a search's list a caller takes: `count` of them from the `first`-th.
struct MatchRange {
  std::uint64_t first = 0;
  std::uint64_t count = UINT64_MAX;
};

// The matches of the request in the range, of its list of every match (cards in scope order,
// fields in key order, matches by position), with the list's length and fingerprint (the page
// and page size are left for the caller). Only the matches in the range are written out; the
// others are counted. With `first`, it is called once as soon as kFirstMatchesCount matches are
// found (never when there are fewer: the answer is then as quick), whatever the range.
records::FindMatchPage find_page_in_cards(const model::Project& project, const records::FindRequest& request,
                                          MatchRange range, const FirstMatches& first = {});

// Every match of the request: the whole list of find_page_in_cards.
std::vector<records::FindMatch> find_in_cards(const model::Project& project, const records::FindRequest& request,
                                              const FirstMatches& first = {});

// Replaces the matches the request names in the project's cards and answers how many were
// replaced. The replacement is inserted literally and never searched again.
std::uint64_t replace_in_cards(model::Project& project, const records::ReplaceRequest& request);

}  // namespace norvi::aids
