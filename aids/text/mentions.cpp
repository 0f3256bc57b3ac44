#include "aids/text/mentions.hpp"
#include "aids/text/lower_case.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <compare>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include "aids/text/chars.hpp"
#include "core/base/text.hpp"
#include "core/base/utf8.hpp"

namespace norvi::aids {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character at `at` as a value and its byte length.
std::pair<UChar32, std::size_t> char_at(std::string_view text, std::size_t at) {
  const auto [c, length] = decode_char(text, at);
  return {static_cast<UChar32>(c), length};
}

constexpr std::size_t kExcerptCharsBefore = 41;
constexpr std::size_t kExcerptCharsAfter = 40;
constexpr std::string_view kAliasesField = "aliases";
constexpr std::array<std::string_view, 8> kModalWords = {"can",  "could",  "may",   "might",
                                                         "must", "should", "will",  "would"};

bool is_white_space(UChar32 c) { return u_isUWhiteSpace(c) != 0; }

using base::ascii_lower;


std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += char_at(text, at).second) ++count;
  return count;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto [c, length] = char_at(text, begin);
    if (!is_white_space(c)) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_char_start(text, end);
    if (!is_white_space(char_at(text, start).first)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool has_white_space(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = char_at(text, at);
    if (is_white_space(c)) return true;
    at += length;
  }
  return false;
}

bool is_modal_word(std::string_view term) {
  if (has_white_space(term)) return false;
  const std::string lower = ascii_lower(term);
  return std::find(kModalWords.begin(), kModalWords.end(), lower) != kModalWords.end();
}

// The text split at white space and joined with single spaces.
std::string collapse_white_space(std::string_view text) {
  std::string out;
  for (const std::string_view piece : split_at_white_space(text)) {
    if (!out.empty()) out.push_back(' ');
    out.append(piece);
  }
  return out;
}

std::string excerpt_around(std::string_view body, std::size_t begin, std::size_t end) {
  std::size_t from = begin;
  for (std::size_t n = 0; n < kExcerptCharsBefore && from > 0; ++n) from = previous_char_start(body, from);
  std::size_t to = end;
  for (std::size_t n = 0; n < kExcerptCharsAfter && to < body.size(); ++n) to += char_at(body, to).second;
  return collapse_white_space(body.substr(from, to - from));
}

// UTF-16 code units of the character at `at` and its byte length.
std::pair<std::uint64_t, std::size_t> utf16_units_at(std::string_view text, std::size_t at) {
  const auto [c, length] = char_at(text, at);
  return {c > 0xFFFF ? 2u : 1u, length};
}

// A board whose cards are trackable.
bool makes_trackable(const model::Board& board) {
  return board.role == model::BoardRole::Notes || board.role == model::BoardRole::Tasks;
}

struct Match {
  std::size_t begin = 0;  // byte offsets in the body
  std::size_t end = 0;
  const TrackableTerm* term = nullptr;
};

// A place where a term's folded text occurs in the folded body: the term's place in the list
// and byte offsets. Ordered by term, then by start.
struct Occurrence {
  std::size_t term = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  friend auto operator<=>(const Occurrence&, const Occurrence&) = default;
};

// The ASCII-folded texts of the terms in a tree of bytes, so that one pass over a body finds
// every occurrence of every term: from each byte, the walk follows the body as far as some
// term's text goes and notes the terms that end on the way.
class TermTrie {
 public:
  explicit TermTrie(const std::vector<TrackableTerm>& terms) : nodes_(1) {
    for (std::size_t i = 0; i < terms.size(); ++i) {
      if (terms[i].term.empty()) continue;
      std::uint32_t node = 0;
      for (const char byte : ascii_lower(terms[i].term)) node = child_or_new(node, static_cast<unsigned char>(byte));
      nodes_[node].ends.push_back(i);
    }
  }

  std::vector<Occurrence> occurrences(std::string_view folded) const {
    std::vector<Occurrence> found;
    for (std::size_t at = 0; at < folded.size(); ++at) {
      std::uint32_t node = child(0, static_cast<unsigned char>(folded[at]));
      for (std::size_t end = at + 1; node != 0; ++end) {
        for (const std::size_t term : nodes_[node].ends) found.push_back(Occurrence{term, at, end});
        if (end == folded.size()) break;
        node = child(node, static_cast<unsigned char>(folded[end]));
      }
    }
    return found;
  }

 private:
  struct Node {
    std::vector<std::pair<unsigned char, std::uint32_t>> next;  // byte -> node; node 0 is the root
    std::vector<std::size_t> ends;                              // the terms whose text ends here
  };

  std::uint32_t child(std::uint32_t node, unsigned char byte) const {
    if (node == 0) return root_next_[byte];
    for (const auto& [b, to] : nodes_[node].next) {
      if (b == byte) return to;
    }
    return 0;
  }

  std::uint32_t child_or_new(std::uint32_t node, unsigned char byte) {
    if (const std::uint32_t known = child(node, byte); known != 0) return known;
    const auto added = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    if (node == 0) {
      root_next_[byte] = added;
    } else {
      nodes_[node].next.emplace_back(byte, added);
    }
    return added;
  }

  std::vector<Node> nodes_;
  std::array<std::uint32_t, 256> root_next_{};  // the root's children by byte, 0 for none
};

}  // namespace

std::vector<std::string_view> split_at_white_space(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t piece_start = std::string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = char_at(text, at);
    if (is_white_space(c)) {
      if (piece_start != std::string_view::npos) pieces.push_back(text.substr(piece_start, at - piece_start));
      piece_start = std::string_view::npos;
    } else if (piece_start == std::string_view::npos) {
      piece_start = at;
    }
    at += length;
  }
  if (piece_start != std::string_view::npos) pieces.push_back(text.substr(piece_start));
  return pieces;
}

bool same_term_sources(const model::Card& a, const model::Card& b) {
  const auto aliases = [](const model::Card& card) -> const model::FieldValue* {
    const auto found = card.fields.find(kAliasesField);
    return found == card.fields.end() ? nullptr : &found->second;
  };
  if (a.id != b.id || a.title != b.title) return false;
  const model::FieldValue* in_a = aliases(a);
  const model::FieldValue* in_b = aliases(b);
  return in_a == nullptr || in_b == nullptr ? in_a == in_b : *in_a == *in_b;
}

bool same_trackable_boards(const model::Project& a, const model::Project& b) {
  auto next = [](const std::vector<model::Board>& boards, std::size_t at) {
    while (at < boards.size() && !makes_trackable(boards[at])) ++at;
    return at;
  };
  std::size_t at_a = next(a.boards, 0);
  std::size_t at_b = next(b.boards, 0);
  for (; at_a < a.boards.size() && at_b < b.boards.size();
       at_a = next(a.boards, at_a + 1), at_b = next(b.boards, at_b + 1)) {
    if (!(a.boards[at_a] == b.boards[at_b])) return false;
  }
  return at_a == a.boards.size() && at_b == b.boards.size();
}

namespace {

// The ids of the cards on trackable boards, told apart first by their lengths and their first
// and last bytes, so that most other cards of a large project are passed over without hashing
// their ids.
class TrackableIds {
 public:
  void insert(std::string id) {
    marks_.set(mark(id));
    ids_.insert(std::move(id));
  }
  bool empty() const { return ids_.empty(); }
  bool contains(const std::string& id) const { return marks_.test(mark(id)) && ids_.contains(id); }

 private:
  static std::size_t mark(std::string_view id) {
    if (id.empty()) return 0;
    const auto first = static_cast<unsigned char>(id.front());
    const auto last = static_cast<unsigned char>(id.back());
    return ((id.size() * 31 + first) * 131 + last) % kMarks;
  }

  static constexpr std::size_t kMarks = 1 << 14;
  std::bitset<kMarks> marks_;
  std::unordered_set<std::string> ids_;
};

}  // namespace

std::vector<TrackableTerm> collect_trackable_terms(const model::Project& project) {
  TrackableIds trackable;
  for (const model::Board& board : project.boards) {
    if (!makes_trackable(board)) continue;
    for (std::string& id : board.card_ids_in_order()) trackable.insert(std::move(id));
  }
  if (trackable.empty()) return {};

  std::vector<TrackableTerm> terms;
  std::set<std::pair<std::string, std::string>> seen;  // (card id, lower-cased term)
  const auto add = [&](const model::Card& card, std::string_view text) {
    const std::string_view term = trim_white_space(text);
    if (term.empty()) return;
    if (!seen.emplace(card.id, full_lowercase(term)).second) return;
    terms.push_back(TrackableTerm{card.id, std::string(term)});
  };
  for (const model::Card& card : project.cards) {
    if (!trackable.contains(card.id)) continue;
    add(card, card.title);
    const auto aliases = card.fields.find(kAliasesField);
    if (aliases == card.fields.end()) continue;
    if (const auto* list = std::get_if<std::vector<std::string>>(&aliases->second)) {
      for (const std::string& alias : *list) add(card, alias);
    }
  }

  std::vector<std::pair<std::size_t, TrackableTerm>> keyed;
  keyed.reserve(terms.size());
  for (TrackableTerm& term : terms) keyed.emplace_back(char_count(term.term), std::move(term));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return a.second.term < b.second.term;  // std::string compares bytes as unsigned
  });
  terms.clear();
  for (auto& [count, term] : keyed) terms.push_back(std::move(term));
  return terms;
}

std::vector<MentionPosting> scan_mentions(const model::Card& source, std::string_view body,
                                          const std::vector<TrackableTerm>& terms) {
  const std::string folded_body = ascii_lower(body);
  const TermTrie trie(terms);

  // Every place where a term's folded text occurs, found in one pass over the body, then taken
  // term by term in the terms' order and, within a term, by start: a later one never takes a
  // range that overlaps one taken before it.
  std::vector<Occurrence> occurrences = trie.occurrences(folded_body);
  std::sort(occurrences.begin(), occurrences.end());

  std::map<std::size_t, std::size_t> taken;  // begin -> end, disjoint byte ranges
  std::vector<Match> matches;
  std::vector<std::optional<bool>> modal(terms.size());
  for (const Occurrence& occurrence : occurrences) {
    const std::size_t at = occurrence.begin;
    const std::size_t end = occurrence.end;
    if (is_continuation(static_cast<unsigned char>(body[at]))) continue;
    if (end < body.size() && is_continuation(static_cast<unsigned char>(body[end]))) continue;
    if (at > 0 && is_word_char(char_at(body, previous_char_start(body, at)).first)) continue;
    if (end < body.size() && is_word_char(char_at(body, end).first)) continue;
    const TrackableTerm& term = terms[occurrence.term];
    std::optional<bool>& is_modal = modal[occurrence.term];
    if (!is_modal) is_modal = is_modal_word(term.term);
    if (*is_modal && !u_isUUppercase(char_at(body, at).first)) continue;
    // The taken range with the greatest start before `end` is the only one that can overlap.
    auto next = taken.lower_bound(end);
    if (next != taken.begin() && std::prev(next)->second > at) continue;
    taken.emplace(at, end);
    matches.push_back(Match{at, end, &term});
  }

  std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.begin < b.begin; });

  // One walk over the body turns byte offsets into UTF-16 offsets; the ranges are disjoint.
  std::vector<MentionPosting> postings;
  postings.reserve(matches.size());
  std::size_t byte = 0;
  std::uint64_t units = 0;
  const auto advance_to = [&](std::size_t target) {
    while (byte < target) {
      const auto [count, length] = utf16_units_at(body, byte);
      units += count;
      byte += length;
    }
  };
  for (const Match& match : matches) {
    MentionPosting posting;
    posting.source_card = source.id;
    posting.trackable_card = match.term->card_id;
    posting.term = std::string(body.substr(match.begin, match.end - match.begin));
    advance_to(match.begin);
    posting.start = units;
    advance_to(match.end);
    posting.end = units;
    posting.excerpt = excerpt_around(body, match.begin, match.end);
    postings.push_back(std::move(posting));
  }
  return postings;
}

}  // namespace norvi::aids
