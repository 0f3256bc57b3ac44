/*
 * Cuts a JSON value out of free text and produces repaired variants of it for a strict reader to
 * try. The scan and two of the repairs follow string state byte by byte, so brackets, commas and
 * control characters are treated differently inside and outside strings. The quote repair keeps
 * its own state, because it must decide which quotes really end a string.
 */
#include "ai/story_jobs/model_json.hpp"

#include <algorithm>
#include <cstdint>

#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

namespace {

// The byte length of the White_Space character at `at`, or 0 when the character there is none.
std::size_t white_space_at(std::string_view text, std::size_t at) {
  const std::size_t length = base::utf8_valid_length(text, at);
  // Bytes that are not valid UTF-8 count as no white space, so callers treat them as ordinary
  // text.
  if (length == 0) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + i])); };
  std::uint32_t cp = 0;
  switch (length) {
    case 1: cp = byte(0); break;
    // For the bytes C2 A0 this gives (2 << 6) | 0x20 = 0xA0, the no-break space.
    case 2: cp = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F); break;
    case 3: cp = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F); break;
    default: return 0;  // no White_Space character needs four bytes
  }
  return model::is_white_space(static_cast<char32_t>(cp)) ? length : 0;
}

// The string state shared by the scan and the repairs.
struct StringState {
  bool in_string = false;
  bool escaped = false;
  // Feeds one byte; answers whether it is inside a string (or is a string's quote).
  void step(char c) {
    if (!in_string) {
      if (c == '"') in_string = true;
      return;
    }
    if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      in_string = false;
    }
  }
};

bool is_comma_look_ahead_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

Result<std::string> extract_json_value(std::string_view answer) {
  std::string_view text = model::trim_white_space(answer);
  if (const std::size_t fence = text.find("```"); fence != std::string_view::npos) {
    std::string_view inner = text.substr(fence + 3);
    if (inner.starts_with("json") || inner.starts_with("JSON")) inner.remove_prefix(4);
    inner = model::trim_start_white_space(inner);
    // An answer cut off before its closing fence keeps everything after the opening one.
    if (const std::size_t close = inner.find("```"); close != std::string_view::npos) inner = inner.substr(0, close);
    text = model::trim_white_space(inner);
  }
  const std::size_t brace = text.find('{');
  const std::size_t bracket = text.find('[');
  // npos is the largest value, so the minimum is whichever bracket exists, and npos only when both
  // are absent.
  const std::size_t start = std::min(brace, bracket);
  if (start == std::string_view::npos) return make_error("The model response did not include a JSON value.");
  const char open = text[start];
  const char close = open == '{' ? '}' : ']';
  StringState state;
  // Only the bracket kind that opened the value is counted: [{"a":[1]}] goes 1, 2, 1, 0. The scan
  // starts on that bracket, so the depth is at least 1 before any decrement.
  std::size_t depth = 0;
  for (std::size_t at = start; at < text.size(); ++at) {
    const char c = text[at];
    const bool was_in_string = state.in_string;
    state.step(c);
    if (was_in_string || state.in_string) continue;
    if (c == open) {
      ++depth;
    } else if (c == close && --depth == 0) {
      return std::string(text.substr(start, at - start + 1));
    }
  }
  // Reached when the depth never returns to zero, for instance because a stray quote upset the
  // string state. The cut at the last closer may still be unbalanced; the repairs and the strict
  // reader decide about it.
  const std::size_t last = text.rfind(close);
  if (last != std::string_view::npos && last > start) return std::string(text.substr(start, last - start + 1));
  return make_error("The model response did not include a complete JSON value.");
}

std::string strip_trailing_commas(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  StringState state;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (!state.in_string && c == ',') {
      std::size_t next = at + 1;
      while (next < text.size() && is_comma_look_ahead_space(text[next])) ++next;
      // Only the comma goes and the space after it stays: [1, ] becomes [1 ].
      if (next < text.size() && (text[next] == ']' || text[next] == '}')) continue;
    }
    state.step(c);
    out += c;
  }
  return out;
}

std::string escape_control_characters(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  StringState state;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (state.in_string && !state.escaped && code < 0x20) {
      if (c == '\t') {
        out += "\\t";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else {
        out += "\\u00";
        out += kHex[code >> 4];
        out += kHex[code & 0xF];
      }
      continue;
    }
    state.step(c);
    out += c;
  }
  return out;
}

// Treats a quote inside a string as its end only when the next character after white space is a
// quote, comma, colon, closing bracket or the end of the text. In {"a":"say "hi" now"} the quotes
// around hi are followed by h and n, so both are escaped, while the last one meets } and closes.
std::string repair_quotes_and_commas(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  bool in_string = false;
  bool escaped = false;
  bool after_value = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (in_string) {
      if (escaped) {
        escaped = false;
        out += c;
      } else if (c == '\\') {
        escaped = true;
        out += c;
      } else if (c == '"') {
        std::size_t next = at + 1;
        while (next < text.size()) {
          const std::size_t space = white_space_at(text, next);
          if (space == 0) break;
          next += space;
        }
        const bool closes = next >= text.size() || text[next] == '"' || text[next] == ',' || text[next] == ':' ||
                            text[next] == ']' || text[next] == '}';
        if (closes) {
          out += c;
          in_string = false;
          after_value = next < text.size() && text[next] == '"';
        } else {
          out += "\\\"";
        }
      } else {
        out += c;
      }
      ++at;
      continue;
    }
    if (const std::size_t space = white_space_at(text, at); space != 0) {
      out.append(text.substr(at, space));
      at += space;
      continue;
    }
    const bool begins_value = c == '"' || c == '-' || (c >= '0' && c <= '9') || c == '[' || c == '{' || c == 't' ||
                              c == 'f' || c == 'n' || c == 'T' || c == 'F' || c == 'N';
    if (after_value && begins_value) out += ',';
    out += c;
    if (c == '"') {
      in_string = true;
      after_value = false;
    } else {
      // A comma can be added after a closing bracket, or after a string followed by another quote,
      // but not after a number: [1 2] stays as it is, while ["a" "b"] becomes ["a" ,"b"].
      after_value = c == ']' || c == '}';
    }
    ++at;
  }
  return out;
}

std::vector<std::string> model_json_candidates(std::string_view value) {
  std::vector<std::string> candidates;
  auto add = [&](std::string candidate) {
    for (const std::string& tried : candidates) {
      if (tried == candidate) return;
    }
    candidates.push_back(std::move(candidate));
  };
  // The untouched text goes first, so an answer that already reads is never altered by a repair.
  add(std::string(value));
  add(strip_trailing_commas(value));
  add(escape_control_characters(value));
  const std::string repaired = repair_quotes_and_commas(value);
  add(repaired);
  // Quotes are mended first because the other two passes rely on them to tell inside from outside
  // a string.
  add(escape_control_characters(strip_trailing_commas(repaired)));
  return candidates;
}

}  // namespace norvi::ai
