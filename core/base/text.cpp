/*
 * Implements the text helpers in two manners. Those that count, cut or replace whole characters
 * step through the text by utf8_char_length, while those that only touch ASCII work byte by byte,
 * which leaves multi-byte characters intact. The push functions append to the caller's string, and
 * the string form of ascii_lower is built on one of them.
 */
#include "core/base/text.hpp"

#include "core/base/utf8.hpp"

namespace norvi::base {
namespace {

// Calls `each(character_bytes)` for every character of `text`.
template <typename Each>
void for_each_char(std::string_view text, Each each) {
  std::size_t at = 0;
  while (at < text.size()) {
    // The length is at least 1 even at a malformed byte, so the walk always moves on and `each`
    // never gets an empty view.
    std::size_t len = utf8_char_length(text, at);
    each(text.substr(at, len));
    at += len;
  }
}

}  // namespace

std::string take_chars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  // The second condition ends the walk when the text is shorter than `count`, so `at` never passes
  // its end.
  for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) {
    at += utf8_char_length(text, at);
  }
  return std::string(text.substr(0, at));
}

std::size_t count_chars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += utf8_char_length(text, at)) ++count;
  return count;
}

std::string key_from_label(std::string_view label) {
  std::string key;
  for (const char c : label) {
    // Bytes of multi-byte characters are all >= 0x80, so they never pass this test.
    if (is_ascii_alnum(c)) key.push_back(ascii_lower(c));
  }
  return key;
}

void push_ascii_lowercase(std::string_view text, std::string& out) {
  // Lower-casing ASCII keeps the byte count, so this one reservation is enough.
  out.reserve(out.size() + text.size());
  for (const char c : text) out.push_back(ascii_lower(c));
}

std::string ascii_lower(std::string_view text) {
  std::string out;
  push_ascii_lowercase(text, out);
  return out;
}

void push_id_safe_chars(std::string_view text, std::string& out) {
  for_each_char(text, [&](std::string_view ch) {
    unsigned char c = static_cast<unsigned char>(ch[0]);
    // A malformed byte also arrives with size 1, but it is 0x80 or above and fails the ASCII
    // tests, so it becomes "-" like a multi-byte character.
    if (ch.size() == 1 && (is_ascii_alnum(c) || c == '_' || c == '-')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('-');
    }
  });
}

void push_slug_chars(std::string_view text, std::string& out) {
  for_each_char(text, [&](std::string_view ch) {
    unsigned char c = static_cast<unsigned char>(ch[0]);
    // Unlike in push_id_safe_chars, "_" becomes "-" here.
    out.push_back(ch.size() == 1 && is_ascii_alnum(c) ? ascii_lower(c) : '-');
  });
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // ASCII case never changes the length, so texts of different sizes cannot be equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  // `from` must not be empty: find would match at every position and the loop would not end.
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Stepping over the replacement lets `to` contain `from`: "aba" with "a" to "aa" becomes
    // "aaba", the search resumes at 2, and the result is "aabaa".
    at += to.size();
  }
  return text;
}

}  // namespace norvi::base
