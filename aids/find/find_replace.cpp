#include "aids/find/find_replace.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "aids/text/chars.hpp"
#include "core/base/utf8.hpp"

namespace norvi::aids {

namespace {

constexpr std::string_view kTitle = "title";
constexpr std::string_view kBody = "body";
constexpr std::size_t kSnippetChars = 24;

const std::string* string_field(const model::Card& card, std::string_view key) {
  const auto found = card.fields.find(key);
  if (found == card.fields.end()) return nullptr;
  return std::get_if<std::string>(&found->second);
}

// The text of a searched field (the title, the body or a string field's value).
const std::string* field_text(const model::Card& card, std::string_view key) {
  if (key == kTitle) return &card.title.str();
  if (key == kBody) return &card.body.str();
  return string_field(card, key);
}

std::u32string to_chars(std::string_view text) { return CharText(text).chars; }

std::u32string folded(const std::u32string& chars) {
  std::u32string out(chars);
  for (char32_t& c : out) c = fold_char(c);
  return out;
}

// Whether every byte of the text is ASCII, eight bytes at a time: its characters are then its
// bytes, one each.
bool all_ascii(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  std::uint64_t high = 0;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    high |= word;
  }
  for (; p < end; ++p) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080ULL) == 0;
}

// Whether fold_char maps every ASCII character as ASCII lower-casing does (A-Z to a-z, the rest
// to themselves), so that folding ASCII text is lower-casing its bytes.
bool ascii_folds_as_lower_case() {
  static const bool as_lower = [] {
    for (char32_t c = 0; c < 0x80; ++c) {
      const char32_t lower = c >= U'A' && c <= U'Z' ? c + 32 : c;
      if (fold_char(c) != lower) return false;
    }
    return true;
  }();
  return as_lower;
}

// The ASCII bytes of the characters, none when one of them is not ASCII.
std::optional<std::string> ascii_bytes(const std::u32string& chars) {
  std::string bytes;
  bytes.reserve(chars.size());
  for (const char32_t c : chars) {
    if (c >= 0x80) return std::nullopt;
    bytes.push_back(static_cast<char>(c));
  }
  return bytes;
}

// A query as each kind of text is searched for it: its characters, and the ASCII bytes that an
// ASCII text holds where it matches (as typed for a case-sensitive search, folded otherwise;
// none when no ASCII text can hold a match).
struct SearchQuery {
  std::u32string chars;
  std::optional<std::string> ascii;
  bool case_sensitive = false;
  bool whole_word = false;

  SearchQuery(std::string_view text, const records::FindOptions& options)
      : chars(to_chars(text)), case_sensitive(options.case_sensitive), whole_word(options.whole_word) {
    ascii = ascii_bytes(case_sensitive ? chars : folded(chars));
  }
};

// The matches of a query in one field's text: their character offsets, and where each
// character starts (none for an ASCII text, whose characters are its bytes).
struct FieldMatches {
  std::vector<std::size_t> starts;
  std::optional<CharText> chars;
  std::size_t char_count = 0;

  std::size_t byte_of(std::size_t at) const { return chars ? chars->starts[at] : at; }
};

// The matches in an ASCII text, as find_char_matches finds them in its characters: the text is
// lower-cased in bulk for a search that ignores case and searched byte by byte.
std::vector<std::size_t> ascii_matches(std::string_view text, const SearchQuery& query) {
  std::vector<std::size_t> matches;
  if (!query.ascii || query.ascii->empty() || query.ascii->size() > text.size()) return matches;
  std::string lowered;
  if (!query.case_sensitive) {
    lowered.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      lowered[i] = static_cast<char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
  }
  const std::string_view compared = query.case_sensitive ? text : std::string_view(lowered);
  const std::string_view needle = *query.ascii;
  const auto word_at = [&](std::size_t at) { return is_word_char(static_cast<unsigned char>(text[at])); };
  for (std::size_t at = 0;;) {
    const std::size_t found = compared.find(needle, at);
    if (found == std::string_view::npos) break;
    const std::size_t end = found + needle.size();
    const bool bounded = !query.whole_word || ((found == 0 || !word_at(found - 1)) && (end == text.size() || !word_at(end)));
    if (bounded) {
      matches.push_back(found);
      at = end;
    } else {
      at = found + 1;
    }
  }
  return matches;
}

FieldMatches match_field(std::string_view text, const SearchQuery& query) {
  FieldMatches found;
  if (all_ascii(text) && ascii_folds_as_lower_case()) {
    found.char_count = text.size();
    found.starts = ascii_matches(text, query);
    return found;
  }
  found.chars.emplace(text);
  found.char_count = found.chars->chars.size();
  found.starts = find_char_matches(found.chars->chars, query.chars, query.case_sensitive, query.whole_word);
  return found;
}

// The characters a match's snippet shows: up to kSnippetChars on each side of it.
struct SnippetWindow {
  std::size_t from = 0;
  std::size_t to = 0;
};

SnippetWindow snippet_window(const FieldMatches& field, std::size_t start, std::size_t length) {
  return {start > kSnippetChars ? start - kSnippetChars : 0,
          std::min(field.char_count, start + length + kSnippetChars)};
}

std::string_view window_bytes(std::string_view text, const FieldMatches& field, SnippetWindow window) {
  return text.substr(field.byte_of(window.from), field.byte_of(window.to) - field.byte_of(window.from));
}

std::string snippet_of(std::string_view text, const FieldMatches& field, SnippetWindow window) {
  std::string snippet;
  if (window.from > 0) snippet += "\u2026";
  for (char c : window_bytes(text, field, window)) snippet.push_back(c == '\n' ? ' ' : c);
  if (window.to < field.char_count) snippet += "\u2026";
  return snippet;
}

// A fingerprint of a list of matches, taken as it is walked from everything a match shows: its
// card's id and title, its field, its position and the text its snippet is cut from. Two lists
// that differ in any of them differ in fingerprint but by a chance of one in 2^64.
class ListFingerprint {
 public:
  void add(std::uint64_t value) {
    value_ = (value_ ^ value) * 0x9E3779B97F4A7C15ULL;
    value_ ^= value_ >> 29;
  }
  void add(std::string_view bytes) {
    add(std::hash<std::string_view>{}(bytes));
    add(bytes.size());
  }
  std::string hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (std::size_t i = 0; i < 16; ++i) out[15 - i] = kDigits[(value_ >> (4 * i)) & 0xF];
    return out;
  }

 private:
  std::uint64_t value_ = 0x6A09E667F3BCC909ULL;
};

}  // namespace

CharText::CharText(std::string_view text) {
  chars.reserve(text.size());
  starts.reserve(text.size() + 1);
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = decode_char(text, at);
    chars.push_back(c);
    starts.push_back(at);
    at += length;
  }
  starts.push_back(text.size());
}

std::vector<const model::Card*> cards_in_scope(const model::Project& project, const records::FindScope& scope) {
  std::vector<const model::Card*> cards;
  if (scope.whole_project) {
    for (const model::Card& card : project.cards) cards.push_back(&card);
    return cards;
  }
  std::set<std::string, std::less<>> chosen;
  std::set<std::string, std::less<>> placed;
  for (const model::Board& board : project.boards) {
    const bool is_chosen = std::find(scope.boards.begin(), scope.boards.end(), board.id) != scope.boards.end();
    for (std::string& id : board.card_ids_in_order()) {
      if (is_chosen) chosen.insert(id);
      placed.insert(std::move(id));
    }
  }
  for (const model::Card& card : project.cards) {
    const bool orphan = !placed.contains(card.id);
    if (chosen.contains(card.id) || (scope.include_orphans && orphan)) cards.push_back(&card);
  }
  return cards;
}

std::vector<std::string> card_search_field_keys(const model::Card& card, const records::FieldScope& fields) {
  std::vector<std::string> keys;
  if (fields.all) {
    keys = {std::string(kTitle), std::string(kBody)};
    for (const auto& [key, value] : card.fields) {  // the map holds the keys in byte order
      if (std::holds_alternative<std::string>(value)) keys.push_back(key);
    }
    return keys;
  }
  for (const std::string& key : fields.fields) {
    if (key == kTitle || key == kBody || string_field(card, key) != nullptr) keys.push_back(key);
  }
  return keys;
}

std::vector<std::size_t> find_char_matches(const std::u32string& text, const std::u32string& query,
                                           bool case_sensitive, bool whole_word) {
  std::vector<std::size_t> matches;
  if (query.empty() || query.size() > text.size()) return matches;
  const std::u32string haystack = case_sensitive ? std::u32string() : folded(text);
  const std::u32string needle = case_sensitive ? query : folded(query);
  const std::u32string& compared = case_sensitive ? text : haystack;
  const std::size_t last = text.size() - query.size();
  std::size_t at = 0;
  while (at <= last) {
    const std::size_t found = compared.find(needle, at);
    if (found == std::u32string::npos || found > last) break;
    const bool bounded = !whole_word || ((found == 0 || !is_word_char(text[found - 1])) &&
                                         (found + query.size() == text.size() || !is_word_char(text[found + query.size()])));
    if (bounded) {
      matches.push_back(found);
      at = found + query.size();
    } else {
      at = found + 1;
    }
  }
  return matches;
}

records::FindMatchPage find_page_in_cards(const model::Project& project, const records::FindRequest& request,
                                          MatchRange range, const FirstMatches& first) {
  records::FindMatchPage page;
  ListFingerprint fingerprint;
  const std::uint64_t end = range.count > UINT64_MAX - range.first ? UINT64_MAX : range.first + range.count;
  // The first matches while `first` has not been told them.
  std::vector<records::FindMatch> early;
  bool told = !first;
  if (!request.query.empty()) {
    const SearchQuery query(request.query, request.options);
    for (const model::Card* card : cards_in_scope(project, request.scope)) {
      for (const std::string& key : card_search_field_keys(*card, request.fields)) {
        const std::string& text = *field_text(*card, key);
        const FieldMatches field = match_field(text, query);
        const std::vector<std::size_t>& matches = field.starts;
        if (matches.empty()) continue;
        fingerprint.add(card->id);
        fingerprint.add(card->title.str());
        fingerprint.add(key);
        for (std::size_t n = 0; n < matches.size(); ++n, ++page.total) {
          const SnippetWindow window = snippet_window(field, matches[n], query.chars.size());
          fingerprint.add(matches[n]);
          fingerprint.add(window_bytes(text, field, window));
          fingerprint.add(window.to < field.char_count);  // whether the snippet ends in an ellipsis
          const bool in_range = page.total >= range.first && page.total < end;
          if (!in_range && told) continue;
          records::FindMatch match{card->id, card->title, key, n, matches[n], snippet_of(text, field, window)};
          if (!told) early.push_back(match);
          if (in_range) page.matches.push_back(std::move(match));
          if (!told && early.size() == kFirstMatchesCount) {
            told = true;
            first(early);
            early = {};
          }
        }
      }
    }
  }
  page.fingerprint = fingerprint.hex();
  return page;
}

std::vector<records::FindMatch> find_in_cards(const model::Project& project, const records::FindRequest& request,
                                              const FirstMatches& first) {
  return find_page_in_cards(project, request, MatchRange{}, first).matches;
}

std::uint64_t replace_in_cards(model::Project& project, const records::ReplaceRequest& request) {
  const records::FindRequest& find = request.find;
  if (find.query.empty()) return 0;
  const bool replace_all = request.scope_all || !request.target.has_value();
  const SearchQuery query(find.query, find.options);
  std::set<std::string, std::less<>> in_scope;
  for (const model::Card* card : cards_in_scope(project, find.scope)) in_scope.insert(card->id);

  std::uint64_t total = 0;
  for (model::Card& card : project.cards) {
    if (!in_scope.contains(card.id)) continue;
    if (!replace_all && card.id != request.target->card) continue;
    for (const std::string& key : card_search_field_keys(card, find.fields)) {
      if (!replace_all && key != request.target->field) continue;
      const std::string& text = *field_text(card, key);
      const FieldMatches field = match_field(text, query);
      const std::vector<std::size_t>& matches = field.starts;
      std::string rebuilt;
      std::size_t copied = 0;  // byte offset in `text`
      std::uint64_t replaced = 0;
      for (std::size_t n = 0; n < matches.size(); ++n) {
        if (!replace_all && n != request.target->occurrence) continue;
        const std::size_t begin = field.byte_of(matches[n]);
        const std::size_t end = field.byte_of(matches[n] + query.chars.size());
        rebuilt.append(text, copied, begin - copied);
        rebuilt.append(request.replacement);
        copied = end;
        ++replaced;
      }
      if (replaced == 0) continue;
      rebuilt.append(text, copied, std::string::npos);
      if (key == kTitle) {
        card.title = std::move(rebuilt);
      } else if (key == kBody) {
        card.set_body(std::move(rebuilt));
      } else {
        card.fields.insert_or_assign(key, std::move(rebuilt));
      }
      total += replaced;
    }
  }
  return total;
}

}  // namespace norvi::aids
