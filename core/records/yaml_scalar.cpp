#include "core/records/yaml_scalar.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "core/json/detail/messages.hpp"
#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::yaml {
namespace {

using norvi::base::is_ascii_digit;

bool all_digits(std::string_view s, int base) {
  if (s.empty()) return false;
  for (char c : s) {
    int d = -1;
    if (is_ascii_digit(c)) {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    }
    if (d < 0 || d >= base) return false;
  }
  return true;
}

bool one_of(std::string_view s, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (s == w) return true;
  }
  return false;
}

// A whole number from its digits; beyond 64 bits it becomes the nearest double, as the JSON
// reader does with integers too large for it.
json::Value integer_value(std::string_view digits, int base, bool negative) {
  std::uint64_t mag = 0;
  bool overflow = false;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    if (mag > (std::numeric_limits<std::uint64_t>::max() - d) / static_cast<std::uint64_t>(base)) {
      overflow = true;
      break;
    }
    mag = mag * static_cast<std::uint64_t>(base) + d;
  }
  if (overflow) {
    double f = 0;
    if (base == 10) {
      if (std::from_chars(digits.data(), digits.data() + digits.size(), f).ec == std::errc::result_out_of_range) {
        f = std::numeric_limits<double>::infinity();
      }
    } else {
      for (char c : digits) f = f * base + (is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    // Beyond a double's range it reads as an infinite float does.
    if (!std::isfinite(f)) return json::Value();
    return json::Value(negative ? -f : f);
  }
  if (!negative) return json::Value(mag);
  constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
  if (mag < kMinMagnitude) return json::Value(-static_cast<std::int64_t>(mag));
  if (mag == kMinMagnitude) return json::Value(std::numeric_limits<std::int64_t>::min());
  return json::Value(-static_cast<double>(mag));
}

// "(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?"
bool is_float_form(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  std::size_t int_digits = 0;
  while (i < n && is_ascii_digit(s[i])) ++i, ++int_digits;
  std::size_t frac_digits = 0;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_ascii_digit(s[i])) ++i, ++frac_digits;
  }
  if (int_digits == 0 && frac_digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && is_ascii_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == n;
}

// The decimal exponent of the leading digit of a float form (clamped), to tell an underflow
// from an overflow when the digits do not fit a double.
long long leading_exponent(std::string_view s) {
  std::size_t i = 0;
  long long pos = 0;  // exponent of the first non-zero digit, before the written exponent
  bool found = false;
  std::size_t int_len = 0;
  while (i < s.size() && is_ascii_digit(s[i])) ++i, ++int_len;
  for (std::size_t j = 0; j < int_len; ++j) {
    if (s[j] != '0') {
      pos = static_cast<long long>(int_len - j) - 1;
      found = true;
      break;
    }
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    long long k = 0;
    while (i < s.size() && is_ascii_digit(s[i])) {
      ++k;
      if (!found && s[i] != '0') {
        pos = -k;
        found = true;
      }
      ++i;
    }
  }
  long long exp = 0;
  if (i < s.size()) {
    ++i;  // 'e'
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
    for (; i < s.size(); ++i) exp = std::min(exp * 10 + (s[i] - '0'), 1000000LL);
    if (neg) exp = -exp;
  }
  return pos + exp;
}

json::Value float_value(std::string_view s, bool negative) {
  double f = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), f);
  if (res.ec == std::errc::result_out_of_range) {
    f = leading_exponent(s) < 0 ? 0.0 : std::numeric_limits<double>::infinity();
  }
  if (negative) f = -f;
  if (!std::isfinite(f)) return json::Value();
  return json::Value(f);
}

// --- characters -----------------------------------------------------------------------------

struct Char {
  std::uint32_t cp;
  std::size_t len;
};

// The character at `at`; `len` is 0 for bytes that are not valid UTF-8.
Char char_at(std::string_view s, std::size_t at) {
  const std::size_t len = base::utf8_valid_length(s, at);
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])); };
  switch (len) {
    case 1: return {b(0), 1};
    case 2: return {((b(0) & 0x1F) << 6) | (b(1) & 0x3F), 2};
    case 3: return {((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F), 3};
    case 4: return {((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F), 4};
    default: return {0, 0};
  }
}

// Characters that stand for themselves in every scalar style: printable ASCII and printable
// non-ASCII, without the characters the reader takes as line breaks (U+0085, U+2028, U+2029),
// the byte-order mark and the non-characters U+FFFE, U+FFFF. Tabs and line feeds are
// handled by each style.
bool is_safe(std::uint32_t cp) {
  if (cp < 0x80) return cp >= 0x20 && cp < 0x7F;
  if (cp < 0xA0) return false;
  return cp != 0x2028 && cp != 0x2029 && cp != 0xFEFF && cp != 0xFFFE && cp != 0xFFFF;
}

// Unicode White_Space: what the store trims from the end of the front matter.
using model::is_white_space;

// What a text holds, gathered in one walk.
struct Scan {
  bool valid = true;
  bool has_lf = false;
  bool all_safe = true;          // every character is_safe
  bool safe_or_tab_lf = true;    // every character is_safe, a tab or a line feed
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint32_t before_last = 0;  // the character before `last` (0 when none)
};

Scan scan(std::string_view s) {
  Scan r;
  for (std::size_t i = 0; i < s.size();) {
    const Char c = char_at(s, i);
    if (c.len == 0) {
      r.valid = false;
      return r;
    }
    if (i == 0) r.first = c.cp;
    r.before_last = r.last;
    r.last = c.cp;
    if (c.cp == '\n') r.has_lf = true;
    if (!is_safe(c.cp)) {
      r.all_safe = false;
      if (c.cp != '\t' && c.cp != '\n') r.safe_or_tab_lf = false;
    }
    i += c.len;
  }
  return r;
}

constexpr std::string_view kIndicators = "-?:,[]{}#&*!|>'\"%@`";

bool plain_allowed(std::string_view s, const Scan& sc) {
  if (s.empty() || !sc.all_safe) return false;
  if (sc.first < 0x80 && kIndicators.find(static_cast<char>(sc.first)) != std::string_view::npos) return false;
  if (is_white_space(sc.first) || is_white_space(sc.last) || sc.last == ':') return false;
  if (s.substr(0, 3) == "...") return false;  // a document end marker at the start of a line
  return s.find(": ") == std::string_view::npos && s.find(" #") == std::string_view::npos;
}

// A literal block keeps the text exactly when every character may stand in it and the text,
// without one final line feed, does not end in white space (trailing blank lines would need
// the keep indicator, and the store trims white space after the front matter's last value).
bool literal_allowed(std::string_view s, const Scan& sc) {
  if (!sc.safe_or_tab_lf) return false;
  std::string_view body = s;
  std::uint32_t last = sc.last;
  if (last == '\n') {
    body.remove_suffix(1);
    last = sc.before_last;
  }
  return !body.empty() && !is_white_space(last);
}

void append_literal(std::string& out, std::string_view s, std::size_t indent) {
  const bool clip = !s.empty() && s.back() == '\n';
  std::string_view body = clip ? s.substr(0, s.size() - 1) : s;
  // The reader guesses the indentation from the first line with content; a line that itself
  // starts with a blank or a tab needs the indentation given (relative to the parent: 2).
  const std::size_t first_content = body.find_first_not_of('\n');
  const bool indicator = first_content != std::string_view::npos &&
                         (body[first_content] == ' ' || body[first_content] == '\t');
  out += '|';
  if (indicator) out += '2';
  if (!clip) out += '-';
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = body.find('\n', start);
    const std::string_view line = body.substr(start, end == std::string_view::npos ? body.npos : end - start);
    out += '\n';
    if (!line.empty()) {
      out.append(indent, ' ');
      out.append(line);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

void append_single_quoted(std::string& out, std::string_view s) {
  out += '\'';
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

void append_double_quoted(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const Char c = char_at(s, i);
    switch (c.cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c.cp < 0x80 && !is_safe(c.cp)) {
          fmt::format_to(std::back_inserter(out), "\\x{:02X}", c.cp);
        } else if (!is_safe(c.cp)) {
          fmt::format_to(std::back_inserter(out), "\\u{:04X}", c.cp);
        } else {
          out.append(s.substr(i, c.len));
        }
    }
    i += c.len;
  }
  out += '"';
}

Style style_of(std::string_view s, const Scan& sc, bool as_key) {
  if (sc.has_lf && !as_key) return literal_allowed(s, sc) ? Style::literal : Style::double_quoted;
  if (resolve_plain(s).kind != PlainKind::text) return Style::single_quoted;
  if (plain_allowed(s, sc)) return Style::plain;
  return sc.all_safe ? Style::single_quoted : Style::double_quoted;
}

}  // namespace

Resolved resolve_plain(std::string_view s) {
  Resolved r;
  if (one_of(s, {"", "~", "null", "Null", "NULL"})) {
    r.kind = PlainKind::null;
    return r;
  }
  if (one_of(s, {"true", "True", "TRUE"}) || one_of(s, {"false", "False", "FALSE"})) {
    r.kind = PlainKind::boolean;
    r.value = json::Value(s[0] == 't' || s[0] == 'T');
    return r;
  }
  if (one_of(s, {".nan", ".NaN", ".NAN"})) {
    r.kind = PlainKind::floating;
    return r;
  }
  const bool negative = s[0] == '-';
  const std::string_view rest = s[0] == '-' || s[0] == '+' ? s.substr(1) : s;
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'o' || rest[1] == 'b')) {
    const int base = rest[1] == 'x' ? 16 : rest[1] == 'o' ? 8 : 2;
    if (all_digits(rest.substr(2), base)) {
      r.kind = PlainKind::integer;
      r.value = integer_value(rest.substr(2), base, negative);
      return r;
    }
  }
  if (all_digits(rest, 10)) {
    if (rest.size() > 1 && rest[0] == '0') {
      r.kind = PlainKind::zero_led;
      r.value = json::Value(s);
      return r;
    }
    r.kind = PlainKind::integer;
    r.value = integer_value(rest, 10, negative);
    return r;
  }
  if (one_of(rest, {".inf", ".Inf", ".INF"})) {
    r.kind = PlainKind::floating;
    return r;
  }
  if (is_float_form(rest)) {
    r.kind = PlainKind::floating;
    r.value = float_value(rest, negative);
    return r;
  }
  r.value = json::Value(s);
  return r;
}

void append_number(std::string& out, double v) {
  if (std::isnan(v)) {
    out += ".nan";
  } else if (std::isinf(v)) {
    out += v < 0 ? "-.inf" : ".inf";
  } else {
    json::detail::append_double(out, v);
  }
}

Style choose_style(std::string_view text, bool as_key) { return style_of(text, scan(text), as_key); }

bool append_text(std::string& out, std::string_view text, bool as_key, std::size_t indent) {
  const Scan sc = scan(text);
  if (!sc.valid) return false;
  switch (style_of(text, sc, as_key)) {
    case Style::plain: out.append(text); break;
    case Style::single_quoted: append_single_quoted(out, text); break;
    case Style::double_quoted: append_double_quoted(out, text); break;
    case Style::literal: append_literal(out, text, indent); break;
  }
  return true;
}

}  // namespace norvi::yaml
