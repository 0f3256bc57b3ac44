/*
 * Decodes UTF-8 one character at a time and builds the trimming, counting, collapsing and name
 * rules on that single decoder. The trimming functions return views into the caller's text, so
 * their results live only as long as that text; the functions that rewrite text return new
 * strings. A byte that does not decode is passed over singly and treated as a visible character,
 * so malformed input never stops a loop or gets trimmed away.
 */
#include "core/model/text_rules.hpp"

#include "core/base/text.hpp"
#include "core/base/utf8.hpp"

#include <cstddef>

namespace norvi::model {
namespace {

// The length is at least 1 even for a byte that does not decode, so a loop that advances by it
// always makes progress.
struct DecodedChar {
  char32_t code = 0;
  std::size_t length = 1;
  bool valid = false;
};

// Needs at < text.size(), since the first byte is read at once. ASCII is answered before the
// validator is asked.
DecodedChar decode_at(std::string_view text, std::size_t at) {
  if (const auto first = static_cast<unsigned char>(text[at]); first < 0x80) return DecodedChar{first, 1, true};
  std::size_t length = base::utf8_valid_length(text, at);
  if (length == 0) return DecodedChar{0, 1, false};
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  char32_t code = 0;
  // The masks drop the marker bits of each byte and the shifts join the rest: E2 80 A6 gives 0x2
  // << 12, 0x00 << 6 and 0x26, which is U+2026.
  switch (length) {
    case 1: code = byte(0); break;
    case 2: code = ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu); break;
    case 3: code = ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu); break;
    default:
      code = ((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) |
             (byte(3) & 0x3Fu);
      break;
  }
  return DecodedChar{code, length, true};
}

bool is_white_space_at(const DecodedChar& c) { return c.valid && is_white_space(c.code); }

// Only the first character after white space is tested, and the numerals are matched in lower
// case, so the caller must lower the text first.
bool is_roman_or_digit_start(std::string_view rest) {
  rest = trim_start_white_space(rest);
  if (rest.empty()) return false;
  char c = rest.front();
  if (c >= '0' && c <= '9') return true;
  return std::string_view("cdilmvx").find(c) != std::string_view::npos;
}

}  // namespace

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_start_white_space(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    DecodedChar c = decode_at(text, at);
    if (!is_white_space_at(c)) break;
    at += c.length;
  }
  return text.substr(at);
}

std::string_view trim_end_white_space(std::string_view text) {
  // Walks back from the end, one character at a time. Read from the start, every byte that is
  // not a continuation byte begins a character (a byte that does not decode is one of its own),
  // so the last character is the one that begins at the last such byte, when it decodes right
  // up to the end; anything else there does not decode and is no white space.
  std::size_t end = text.size();
  while (end > 0) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < 0x80) {
      if (!is_white_space(last)) break;
      --end;
      continue;
    }
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0u) == 0x80u) --start;
    // The text is cut at end so that decoding cannot reach into white space already dropped. For
    // "a" C2 A0, start is 1 and the length 2, which meets end at 3, so the no-break space goes.
    // For "a" A0, start falls back to 0, the length is 1, and the stray byte stays.
    const DecodedChar c = decode_at(text.substr(0, end), start);
    if (start + c.length != end || !is_white_space_at(c)) break;
    end = start;
  }
  return text.substr(0, end);
}

// Only line ends are taken from the front, so the indentation of the first line survives: "\n  a
// \n" becomes "  a".
std::string_view stored_card_body(std::string_view body) {
  while (!body.empty() && (body.front() == '\r' || body.front() == '\n')) body.remove_prefix(1);
  while (!body.empty() && (body.back() == '\r' || body.back() == '\n')) body.remove_suffix(1);
  return trim_end_white_space(body);
}

std::string_view trim_white_space(std::string_view text) {
  return trim_end_white_space(trim_start_white_space(text));
}

Status check_typed_name_length(std::string_view text, std::string_view what) {
  std::size_t characters = 0;
  // Stops at the first character past the limit, so a huge text is not read to its end; exactly
  // kMaxTypedNameChars characters pass.
  for (std::size_t at = 0; at < text.size(); at += decode_at(text, at).length) {
    if (++characters > kMaxTypedNameChars) {
      return make_error(std::string(what) + " is too long (at most " + std::to_string(kMaxTypedNameChars) +
                        " characters)");
    }
  }
  return {};
}

std::int64_t count_words(std::string_view text) {
  // A word starts at each character that is not white space after one that is (or at the start).
  // ASCII runs, most of any text, go without a branch per character.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::int64_t words = 0;
  unsigned in_word = 0;
  std::size_t at = 0;
  while (at < size) {
    for (; at < size && bytes[at] < 0x80; ++at) {
      const unsigned byte = bytes[at];
      // The subtraction is unsigned, so bytes below 0x09 wrap to large values and one comparison
      // tests the whole range 0x09 to 0x0D.
      const unsigned inside = static_cast<unsigned>(byte != ' ') & static_cast<unsigned>(byte - 0x09 > 0x0D - 0x09);
      // Adds 1 only on the step from outside a word to inside. in_word carries over between the
      // ASCII loop and the decoded characters, so a word that mixes both counts once.
      words += inside & (in_word ^ 1U);
      in_word = inside;
    }
    if (at >= size) break;
    const DecodedChar c = decode_at(text, at);
    at += c.length;
    const unsigned inside = is_white_space_at(c) ? 0U : 1U;
    words += inside & (in_word ^ 1U);
    in_word = inside;
  }
  return words;
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A space is written only when another word follows, which leaves none at the end; the test for
  // an empty output leaves none at the start.
  bool pending_space = false;
  std::size_t at = 0;
  while (at < text.size()) {
    DecodedChar c = decode_at(text, at);
    if (is_white_space_at(c)) {
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      out.append(text.substr(at, c.length));
    }
    at += c.length;
  }
  return out;
}

std::string truncate_120(std::string_view line) {
  constexpr std::size_t kLimit = 120;
  std::string_view rest = trim_end_white_space(line);
  std::string cut = base::take_chars(rest, kLimit);
  // The cut text is a prefix, so equal byte sizes mean that nothing was dropped and no ellipsis is
  // due.
  if (cut.size() == rest.size()) return cut;
  cut += "\xE2\x80\xA6";  // …
  return cut;
}

// White space is trimmed again after the "#" marks: "## Chapter IV" becomes "chapter iv", and the
// rest " iv" starts with a numeral.
bool is_chapter_like_name(std::string_view name) {
  std::string_view trimmed = trim_white_space(name);
  while (!trimmed.empty() && trimmed.front() == '#') trimmed.remove_prefix(1);
  trimmed = trim_white_space(trimmed);
  std::string text;
  base::push_ascii_lowercase(trimmed, text);
  std::string_view view = text;
  const std::size_t n = view.size();

  if (n >= 7 && view.starts_with("chapter") && is_roman_or_digit_start(view.substr(7))) {
    return true;
  }
  if (n < 3) return false;
  // The short forms need a dot or a space after them, unlike "chapter", so "chapter3" matches but
  // "ch3" does not.
  if (view.starts_with("ch.") || view.starts_with("ch ")) {
    return is_roman_or_digit_start(view.substr(3));
  }
  if (n >= 4 && (view.starts_with("cap.") || view.starts_with("cap ") ||
                 view.starts_with("kap.") || view.starts_with("kap "))) {
    return is_roman_or_digit_start(view.substr(4));
  }
  return false;
}

}  // namespace norvi::model
