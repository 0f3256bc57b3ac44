#include "aids/find/find_replace.hpp"

#include <algorithm>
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

std::string snippet_of(std::string_view text, const CharText& chars, std::size_t start, std::size_t length) {
  const std::size_t count = chars.chars.size();
  const std::size_t from = start > kSnippetChars ? start - kSnippetChars : 0;
  const std::size_t to = std::min(count, start + length + kSnippetChars);
  std::string snippet;
  if (from > 0) snippet += "\u2026";
  std::string_view window = text.substr(chars.starts[from], chars.starts[to] - chars.starts[from]);
  for (char c : window) snippet.push_back(c == '\n' ? ' ' : c);
  if (to < count) snippet += "\u2026";
  return snippet;
}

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

std::vector<records::FindMatch> find_in_cards(const model::Project& project, const records::FindRequest& request,
                                              const FirstMatches& first) {
  std::vector<records::FindMatch> out;
  bool told = !first;
  if (request.query.empty()) return out;
  const std::u32string query = to_chars(request.query);
  for (const model::Card* card : cards_in_scope(project, request.scope)) {
    for (const std::string& key : card_search_field_keys(*card, request.fields)) {
      const std::string& text = *field_text(*card, key);
      const CharText chars(text);
      const std::vector<std::size_t> matches =
          find_char_matches(chars.chars, query, request.options.case_sensitive, request.options.whole_word);
      for (std::size_t n = 0; n < matches.size(); ++n) {
        out.push_back(records::FindMatch{card->id, card->title, key, n, matches[n],
                                         snippet_of(text, chars, matches[n], query.size())});
        if (!told && out.size() == kFirstMatchesCount) {
          told = true;
          first(out);
        }
      }
    }
  }
  return out;
}

std::uint64_t replace_in_cards(model::Project& project, const records::ReplaceRequest& request) {
  const records::FindRequest& find = request.find;
  if (find.query.empty()) return 0;
  const bool replace_all = request.scope_all || !request.target.has_value();
  const std::u32string query = to_chars(find.query);
  std::set<std::string, std::less<>> in_scope;
  for (const model::Card* card : cards_in_scope(project, find.scope)) in_scope.insert(card->id);

  std::uint64_t total = 0;
  for (model::Card& card : project.cards) {
    if (!in_scope.contains(card.id)) continue;
    if (!replace_all && card.id != request.target->card) continue;
    for (const std::string& key : card_search_field_keys(card, find.fields)) {
      if (!replace_all && key != request.target->field) continue;
      const std::string& text = *field_text(card, key);
      const CharText chars(text);
      const std::vector<std::size_t> matches =
          find_char_matches(chars.chars, query, find.options.case_sensitive, find.options.whole_word);
      std::string rebuilt;
      std::size_t copied = 0;  // byte offset in `text`
      std::uint64_t replaced = 0;
      for (std::size_t n = 0; n < matches.size(); ++n) {
        if (!replace_all && n != request.target->occurrence) continue;
        const std::size_t begin = chars.starts[matches[n]];
        const std::size_t end = chars.starts[matches[n] + query.size()];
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
        card.fields[key] = std::move(rebuilt);
      }
      total += replaced;
    }
  }
  return total;
}

}  // namespace norvi::aids
