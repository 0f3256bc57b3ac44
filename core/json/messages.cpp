/*
 * Builds the texts of read failures and prints doubles in a shortest form. The found_* functions
 * describe what the input held; their text goes as `found` into invalid_type or invalid_value,
 * which add what was expected. The other builders name a key, a count or a list of accepted
 * spellings. append_double serves found_number, so a double in a message follows the same layout
 * rules as any other text it is appended to. Failure::text comes last and adds the position when
 * there is one. No state is kept between calls.
 */
#include "core/json/detail/messages.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/base/utf8.hpp"
#include "core/json/value.hpp"

namespace norvi::json::detail {

std::string found_null() { return "null"; }

std::string found_bool(bool b) { return b ? "boolean `true`" : "boolean `false`"; }

std::string found_number(const Number& n) {
  switch (n.kind) {
    case Number::Kind::unsigned_int:
      return fmt::format("integer `{}`", n.u);
    case Number::Kind::signed_int:
      return fmt::format("integer `{}`", n.i);
    case Number::Kind::floating:
      break;
  }
  // append_double keeps the fraction of a whole number, so 1.0 reads as `1.0` here and can't be
  // mistaken for integer `1`.
  std::string out = "floating point `";
  append_double(out, n.f);
  out.push_back('`');
  return out;
}

// Quotes the text with escapes, so control characters can't break up a message. Other characters
// are copied whole, sequence by sequence.
std::string found_string(std::string_view s) {
  std::string out = "string \"";
  std::size_t at = 0;
  while (at < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[at]);
    std::size_t len = base::utf8_valid_length(s, at);
    std::uint32_t cp = c;
    // Only two-byte sequences need decoding, because the controls U+0080 to U+009F are encoded
    // that way: C2 85 gives (2 << 6) | 5 = 0x85. For longer sequences `cp` stays the lead byte,
    // which is at least 0xE0 and so passes the control test below.
    if (len == 2) cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[at + 1]) & 0x3Fu);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (len == 0) {
          out += "\xEF\xBF\xBD";  // never produced by the readers; kept printable
          len = 1;
        } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
          out += fmt::format("\\u{{{:x}}}", cp);
        } else {
          out.append(s.substr(at, len));
        }
    }
    at += len == 0 ? 1 : len;
  }
  out.push_back('"');
  return out;
}

std::string found_value(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::null: return found_null();
    case Value::Kind::boolean: return found_bool(v.as_bool());
    // The order is kind, u, i, f. found_number reads just the slot that `kind` selects, so the
    // others are filled with 0.
    case Value::Kind::unsigned_int: return found_number({Number::Kind::unsigned_int, v.as_unsigned(), 0, 0});
    case Value::Kind::signed_int: return found_number({Number::Kind::signed_int, 0, v.as_signed(), 0});
    case Value::Kind::floating: return found_number({Number::Kind::floating, 0, 0, v.as_double()});
    case Value::Kind::string: return found_string(v.as_string());
    case Value::Kind::array: return found_sequence();
    case Value::Kind::object: return found_map();
  }
  return {};
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t n, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", n, expected);
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

// `names` must hold at least `count` entries. They are listed in the order given: two are joined
// by "or", three or more follow "one of".
std::string unknown_variant(std::string_view text, const std::string_view* names, std::size_t count) {
  std::string out = fmt::format("unknown variant `{}`, expected ", text);
  if (count == 0) {
    out += "no variants";
  } else if (count == 1) {
    out += fmt::format("`{}`", names[0]);
  } else if (count == 2) {
    out += fmt::format("`{}` or `{}`", names[0], names[1]);
  } else {
    out += "one of ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i) out += ", ";
      out += fmt::format("`{}`", names[i]);
    }
  }
  return out;
}

// Zero takes the plural too; "struct Card" with 1 gives "struct Card with 1 element".
std::string with_elements(std::string_view prefix, std::size_t m) {
  return fmt::format("{} with {} element{}", prefix, m, m == 1 ? "" : "s");
}

std::string elements_in_sequence(std::size_t m) {
  return fmt::format("{} element{} in sequence", m, m == 1 ? "" : "s");
}

std::string untagged_mismatch(std::string_view name) {
  return fmt::format("data did not match any variant of untagged enum {}", name);
}

// Shortest round-trip digits D (n of them) and exponent E with value = D * 10^E; with K = n + E:
// whole numbers up to 16 digits end in ".0", K in (-5, 16] is written plain, anything else in
// exponent form without a plus sign ("1e16", "1.5e-7").
void append_double(std::string& out, double v) {
  // JSON has no spelling for NaN or the infinities.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // Minus zero compares equal to 0, so signbit is needed to keep its sign.
  if (v == 0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
    return;
  }
  char buf[32];
  // The shortest form has at most 17 significant digits, so it fits `buf`, and its digits fit
  // `digits`.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  // buf holds [-]d[.ddd]e(+|-)xx
  const char* p = buf;
  const char* end = res.ptr;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  char digits[20];
  int n = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') digits[n++] = *p;
    ++p;
  }
  ++p;  // 'e'
  int exp10 = 0;
  // from_chars accepts a minus but no leading plus, so the plus is stepped over.
  std::from_chars(*p == '+' ? p + 1 : p, end, exp10);
  while (n > 1 && digits[n - 1] == '0') --n;
  // `k` is where the decimal point falls, counted from the first digit. For 1200 the digits are
  // "12" and exp10 is 3, so k = 4 and e = 2: two zeros are appended, giving "1200.0".
  const int k = exp10 + 1;  // K = n + E where E = exp10 - (n - 1)
  const int e = k - n;
  if (e >= 0 && k <= 16) {
    out.append(digits, n);
    out.append(static_cast<std::size_t>(e), '0');
    out += ".0";
  } else if (k > 0 && k <= 16) {
    // The point falls inside the digits: "1234" with k = 2 gives "12.34".
    out.append(digits, k);
    out.push_back('.');
    out.append(digits + k, n - k);
  } else if (k > -5 && k <= 0) {
    // -k zeros follow the point: 0.00123 has digits "123" and k = -2, hence two zeros.
    out += "0.";
    out.append(static_cast<std::size_t>(-k), '0');
    out.append(digits, n);
  } else {
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(digits + 1, n - 1);
    }
    out.push_back('e');
    // k - 1 is the exponent for one digit before the point, that is exp10 again.
    fmt::format_to(std::back_inserter(out), "{}", k - 1);
  }
}

std::string Failure::text() const {
  if (!has_position) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace norvi::json::detail
