/*
 * Reads JSON text through the cursor p_, which moves from begin_ to end_, and either builds Values
 * (parse_value) or checks and steps over them (skip_value). The methods return false on failure
 * after filling `failure`, and callers hand that false straight up, so the first error met is the
 * one reported. Error positions come from p_, so whether a byte is consumed before or after
 * failing decides the line and column given. Strings with escapes are decoded into the shared
 * buffer scratch_, and a view of one holds until the next such string is decoded.
 */
#include "core/json/detail/text_src.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

#include "core/json/detail/value_access.hpp"
#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/json/value.hpp"

namespace norvi::json::detail {
namespace {

using base::is_ascii_digit;

}  // namespace

bool TextSrc::fail_at(const char* at, std::string_view message) {
  failure.message.assign(message.data(), message.size());
  failure.has_position = true;
  std::size_t line = 1;
  const char* line_start = begin_;
  const char* stop = at < end_ ? at : end_;
  for (const char* q = static_cast<const char*>(std::memchr(begin_, '\n', static_cast<std::size_t>(stop - begin_)));
       q != nullptr; q = static_cast<const char*>(std::memchr(q + 1, '\n', static_cast<std::size_t>(stop - q - 1)))) {
    ++line;
    line_start = q + 1;
    if (line_start >= stop) break;
  }
  failure.line = line;
  // Inside the input the column counts the bytes of the line up to and including `at`; at the
  // end it is the number of bytes on the last line.
  failure.column = static_cast<std::size_t>(stop - line_start) + (at < end_ ? 1 : 0);
  return false;
}

bool TextSrc::fail_last(std::string_view message) {
  if (p_ == begin_) {
    failure.message.assign(message.data(), message.size());
    failure.has_position = true;
    failure.line = 1;
    failure.column = 0;
    return false;
  }
  return fail_at(p_ - 1, message);
}

// A closing brace that comes next is consumed first, so that the error points at the brace rather
// than at what precedes it.
bool TextSrc::fail_in_object(std::string_view message) {
  if (peek() == '}') ++p_;
  return fail_last(message);
}

// Reads enough of the value to name it in the message. A scalar is consumed whole, so the error
// points at its last byte, and a malformed scalar reports its own syntax error instead of the type
// mismatch.
bool TextSrc::fail_invalid_type(std::string_view expected) {
  int c = peek();
  std::string found;
  switch (c) {
    case -1:
      return fail_peek(kEofValue);
    case 'n':
      ++p_;
      if (!ident("ull")) return false;
      found = found_null();
      break;
    case 't':
      ++p_;
      if (!ident("rue")) return false;
      found = found_bool(true);
      break;
    case 'f':
      ++p_;
      if (!ident("alse")) return false;
      found = found_bool(false);
      break;
    case '"': {
      ++p_;
      std::string_view s;
      if (!parse_str(s)) return false;
      found = found_string(s);
      break;
    }
    // Containers are named without being consumed, so the position stays at the last byte consumed
    // before the bracket.
    case '[':
      found = found_sequence();
      break;
    case '{':
      found = found_map();
      break;
    default:
      if (c == '-' || is_ascii_digit(static_cast<char>(c))) {
        Number n;
        if (!parse_number(n)) return false;
        found = found_number(n);
        break;
      }
      return fail_peek(kExpectedValue);
  }
  return fail_last(invalid_type(found, expected));
}

// Steps over ASCII bytes one at a time and asks for a sequence length only from 0x80 up. A length
// of 0 means an invalid sequence; an empty range is valid.
bool TextSrc::utf8_ok(const char* from, const char* to) {
  std::string_view s(from, static_cast<std::size_t>(to - from));
  std::size_t at = 0;
  while (at < s.size()) {
    if (static_cast<unsigned char>(s[at]) < 0x80) {
      ++at;
      continue;
    }
    std::size_t len = base::utf8_valid_length(s, at);
    if (len == 0) return false;
    at += len;
  }
  return true;
}

// Continues a string whose plain part, from `start` up to p_, has already been scanned. Plain
// bytes are gathered as runs and appended to scratch_ when an escape or the closing quote ends the
// run. On success `out` points into scratch_, so it must be used or copied before the next escaped
// string is decoded.
bool TextSrc::parse_str_escaped(const char* start, std::string_view& out) {
  scratch_.assign(start, static_cast<std::size_t>(p_ - start));
  bool ascii = utf8_ok(start, p_);  // false once an invalid sequence was met
  bool valid = ascii;
  const char* run = p_;
  while (p_ < end_) {
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      scratch_.append(run, static_cast<std::size_t>(p_ - run));
      // Each run is checked by itself, so a UTF-8 sequence cannot be completed across an escape.
      // An invalid run is only remembered here and reported at the closing quote, which lets a
      // control character or bad escape later in the string be reported first.
      if (valid && !utf8_ok(run, p_)) valid = false;
      ++p_;
      if (!valid) return fail_last(kInvalidUnicode);
      out = scratch_;
      return true;
    }
    if (c < 0x20) {
      ++p_;
      return fail_last(kControlCharacter);
    }
    if (c != '\\') {
      ++p_;
      continue;
    }
    scratch_.append(run, static_cast<std::size_t>(p_ - run));
    if (valid && !utf8_ok(run, p_)) valid = false;
    ++p_;  // backslash
    if (p_ == end_) return fail_at(end_, kEofString);
    char e = *p_++;
    switch (e) {
      case '"': scratch_.push_back('"'); break;
      case '\\': scratch_.push_back('\\'); break;
      case '/': scratch_.push_back('/'); break;
      case 'b': scratch_.push_back('\b'); break;
      case 'f': scratch_.push_back('\f'); break;
      case 'n': scratch_.push_back('\n'); break;
      case 'r': scratch_.push_back('\r'); break;
      case 't': scratch_.push_back('\t'); break;
      case 'u': {
        // Reads four hex digits into `v`. With fewer than four bytes left the input counts as
        // ended inside the string, whatever those bytes are.
        auto hex4 = [&](std::uint32_t& v) {
          if (end_ - p_ < 4) {
            p_ = end_;
            return fail_at(end_, kEofString);
          }
          int a = base::hex_digit_value(p_[0]), b = base::hex_digit_value(p_[1]), cc = base::hex_digit_value(p_[2]), d = base::hex_digit_value(p_[3]);
          p_ += 4;
          // One negative digit value makes the whole OR negative, so a single test covers all four
          // digits. p_ has already moved, which puts the error at the fourth digit.
          if ((a | b | cc | d) < 0) return fail_last(kInvalidEscape);
          v = static_cast<std::uint32_t>((a << 12) | (b << 8) | (cc << 4) | d);
          return true;
        };
        std::uint32_t n = 0;
        if (!hex4(n)) return false;
        if (n >= 0xDC00 && n <= 0xDFFF) return fail_last(kLoneLeadingSurrogate);
        if (n >= 0xD800 && n <= 0xDBFF) {
          if (p_ == end_) return fail_at(end_, kEofString);
          if (*p_ != '\\') {
            ++p_;
            return fail_last(kUnexpectedEndOfHexEscape);
          }
          ++p_;
          if (p_ == end_) return fail_at(end_, kEofString);
          if (*p_ != 'u') {
            ++p_;
            return fail_last(kUnexpectedEndOfHexEscape);
          }
          ++p_;
          std::uint32_t n2 = 0;
          if (!hex4(n2)) return false;
          if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_last(kLoneLeadingSurrogate);
          n = (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
        }
        base::append_utf8(scratch_, n);
        break;
      }
      default:
        return fail_last(kInvalidEscape);
    }
    // The next plain run starts after the escape, whose decoded form is already in scratch_.
    run = p_;
  }
  return fail_at(end_, kEofString);
}

// Starts after the opening quote and stops after the closing one without storing anything. Control
// characters and the form of escapes are checked as in parse_str_escaped, but UTF-8 validity and
// surrogate pairing are not.
bool TextSrc::skip_str() {
  while (p_ < end_) {
    unsigned char c = static_cast<unsigned char>(*p_++);
    if (c == '"') return true;
    if (c < 0x20) return fail_last(kControlCharacter);
    if (c != '\\') continue;
    if (p_ == end_) break;
    char e = *p_++;
    switch (e) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        break;
      case 'u':
        if (end_ - p_ < 4) {
          p_ = end_;
          return fail_at(end_, kEofString);
        }
        p_ += 4;
        if ((base::hex_digit_value(p_[-4]) | base::hex_digit_value(p_[-3]) | base::hex_digit_value(p_[-2]) | base::hex_digit_value(p_[-1])) < 0) {
          return fail_last(kInvalidEscape);
        }
        break;
      default:
        return fail_last(kInvalidEscape);
    }
  }
  return fail_at(end_, kEofString);
}

// The number grammar, with the positions of its failures. With `out` the number is built (and
// must lie in the double range); without, only the grammar is checked (skipped values).
bool TextSrc::scan_number(Number* out) {
  const char* start = p_;
  bool negative = false;
  // p_ must stand on a '-' or a digit, as the callers here have checked, since this read has no
  // test for the end.
  if (*p_ == '-') {
    negative = true;
    ++p_;
  }
  if (p_ == end_) return fail_at(end_, kEofValue);
  char first = *p_++;
  std::uint64_t significand = 0;
  bool overflow = false;
  bool nonzero = false;
  if (first == '0') {
    // A leading zero must stand alone: "01" fails at the '1'.
    if (p_ < end_ && is_ascii_digit(*p_)) return fail_at(p_, kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    nonzero = true;
    significand = static_cast<std::uint64_t>(first - '0');
    while (p_ < end_ && is_ascii_digit(*p_)) {
      std::uint64_t d = static_cast<std::uint64_t>(*p_ - '0');
      if (!overflow) {
        // Tests before multiplying, so the significand never wraps. 18446744073709551615 still
        // fits; one more sets `overflow`, and the number is then read as a double.
        if (significand > (UINT64_MAX - d) / 10) {
          overflow = true;
        } else {
          significand = significand * 10 + d;
        }
      }
      ++p_;
    }
  } else {
    return fail_last(kInvalidNumber);
  }
  bool is_float = overflow;
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_) return fail_at(end_, kEofValue);
    if (!is_ascii_digit(*p_)) return fail_at(p_, kInvalidNumber);
    while (p_ < end_ && is_ascii_digit(*p_)) {
      // `nonzero` separates a true zero, which no exponent can push out of range, from a value
      // that merely rounds to zero.
      if (*p_ != '0') nonzero = true;
      ++p_;
    }
    is_float = true;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    bool positive_exp = true;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) positive_exp = *p_++ == '+';
    if (p_ == end_) return fail_at(end_, kEofValue);
    if (!is_ascii_digit(*p_)) return fail_at(p_, kInvalidNumber);
    std::int32_t exp = 0;
    bool exp_overflow = false;
    while (p_ < end_ && is_ascii_digit(*p_)) {
      int d = *p_ - '0';
      ++p_;
      // The same test before multiplying, for the exponent: 2147483647 fits and 2147483648 does
      // not. The remaining digits are still consumed, so that p_ ends after the number.
      if (!exp_overflow && exp > (INT32_MAX - d) / 10) {
        exp_overflow = true;
        if (out && nonzero && positive_exp) return fail_last(kNumberOutOfRange);
      }
      if (!exp_overflow) exp = exp * 10 + d;
    }
    is_float = true;
    // Here the value is zero or has a huge negative exponent, as a nonzero one with a huge
    // positive exponent has failed above. Both give a zero that keeps its sign.
    if (out && exp_overflow) {
      out->kind = Number::Kind::floating;
      out->f = negative ? -0.0 : 0.0;
      return true;
    }
  }
  if (!out) return true;
  if (!is_float) {
    if (!negative) {
      out->kind = Number::Kind::unsigned_int;
      out->u = significand;
      return true;
    }
    // A negative integer is kept exact down to -2^63. "-0" and anything lower go on to the
    // floating branch, because an integer cannot hold the minus of zero or the larger magnitude.
    if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
      out->kind = Number::Kind::signed_int;
      // 2^63 does not fit in int64_t, so it cannot be converted and negated like the others.
      out->i = significand == (std::uint64_t{1} << 63) ? INT64_MIN : -static_cast<std::int64_t>(significand);
      return true;
    }
  }
  out->kind = Number::Kind::floating;
  double v = 0;
  auto res = std::from_chars(start, p_, v);
  // from_chars gives the same error for too large and too small and leaves `v` unchanged, so the
  // two are told apart from the text.
  if (res.ec == std::errc::result_out_of_range) {
    if (!nonzero) {
      v = 0;
    } else {
      // Overflow or underflow: compare the decimal magnitude of the first non-zero digit.
      const char* q = negative ? start + 1 : start;
      // Becomes the power of ten of the leading digit: "123e400" gives 2 + 400 = 402 and fails,
      // while "0.001e-400" gives -3 - 400 = -403 and becomes zero.
      long long magnitude = 0;
      const char* int_begin = q;
      while (q < p_ && is_ascii_digit(*q)) ++q;
      const char* int_end = q;
      const char* lead = int_begin;
      while (lead < int_end && *lead == '0') ++lead;
      if (lead < int_end) {
        magnitude = int_end - lead - 1;
      } else if (q < p_ && *q == '.') {
        const char* f = q + 1;
        while (f < p_ && *f == '0') ++f;
        magnitude = -(f - q);
      }
      while (q < p_ && *q != 'e' && *q != 'E') ++q;
      if (q < p_) {
        long long e = 0;
        // from_chars does not accept a leading '+', so it is stepped over. The exponent was
        // bounded to 32 bits above, so it fits in `e`.
        std::from_chars(q[1] == '+' ? q + 2 : q + 1, p_, e);
        magnitude += e;
      }
      if (magnitude > 0) return fail_last(kNumberOutOfRange);
      v = 0;
    }
    out->f = negative ? -v : v;
    if (v == 0 && negative) out->f = -0.0;
    return true;
  }
  if (std::isinf(v)) return fail_last(kNumberOutOfRange);
  out->f = v;
  return true;
}

// Iterative, so that a skipped value may nest to any depth.
bool TextSrc::skip_value() {
  // Empty containers are never pushed. Entries are popped as their brackets close, and an empty
  // stack after a value means the skipped value is complete.
  std::vector<char> open;  // '[' or '{' of each enclosing container
  for (;;) {
    int c = peek();
    switch (c) {
      case -1:
        return fail_peek(kEofValue);
      case 'n': ++p_; if (!ident("ull")) return false; break;
      case 't': ++p_; if (!ident("rue")) return false; break;
      case 'f': ++p_; if (!ident("alse")) return false; break;
      case '"': ++p_; if (!skip_str()) return false; break;
      case '[':
      case '{': {
        ++p_;
        int d = peek();
        if (c == '[' && d == ']') {
          ++p_;
          break;
        }
        if (c == '{' && d == '}') {
          ++p_;
          break;
        }
        if (d < 0) return fail_peek(c == '[' ? kEofList : kEofObject);
        open.push_back(static_cast<char>(c));
        // The first key and its colon are consumed here, so the next turn of the outer loop reads
        // a value for arrays and objects alike.
        if (c == '{') {
          if (d != '"') return fail_peek(kKeyMustBeString);
          ++p_;
          if (!skip_str()) return false;
          int e = peek();
          if (e != ':') return fail_peek(e < 0 ? kEofObject : kExpectedColon);
          ++p_;
        }
        continue;
      }
      default:
        if (c == '-' || is_ascii_digit(static_cast<char>(c))) {
          // Without a target the range is not checked, so 1e999 may be skipped although
          // parse_value rejects it.
          if (!scan_number(nullptr)) return false;
          break;
        }
        return fail_peek(kExpectedValue);
    }
    // A value ended: close containers or move to the next element.
    for (;;) {
      if (open.empty()) return true;
      char frame = open.back();
      int d = peek();
      if (d == (frame == '[' ? ']' : '}')) {
        ++p_;
        // The container just closed is itself a value that ended, so the loop goes on with its
        // parent.
        open.pop_back();
        continue;
      }
      if (d == ',') {
        ++p_;
        int e = peek();
        if (e == (frame == '[' ? ']' : '}')) return fail_peek(kTrailingComma);
        if (e < 0) return fail_peek(kEofValue);
        if (frame == '{') {
          if (e != '"') return fail_peek(kKeyMustBeString);
          ++p_;
          if (!skip_str()) return false;
          int f = peek();
          if (f != ':') return fail_peek(f < 0 ? kEofObject : kExpectedColon);
          ++p_;
        }
        // Leaves the inner loop only; the outer one then reads the next element or member value.
        break;
      }
      if (frame == '[') return fail_peek(d < 0 ? kEofList : kExpectedListCommaOrEnd);
      return fail_peek(d < 0 ? kEofObject : kExpectedObjectCommaOrEnd);
    }
  }
}

// Fills `out` in place and recurses once for each nesting level. After a failure `out` may hold a
// partly built value, which the caller must discard.
bool TextSrc::parse_value(Value& out, bool sorted) {
  int c = peek();
  switch (c) {
    case -1:
      return fail_peek(kEofValue);
    case 'n':
      ++p_;
      out = Value();
      return ident("ull");
    case 't':
      ++p_;
      out = Value(true);
      return ident("rue");
    case 'f':
      ++p_;
      out = Value(false);
      return ident("alse");
    case '"': {
      ++p_;
      std::string_view s;
      if (!parse_str(s)) return false;
      out = Value(std::string(s));
      return true;
    }
    case '[': {
      if (!enter(c)) return false;
      out = Value(Array{});
      Array& items = out.as_array();
      ArrayCursor cursor(*this);
      for (;;) {
        CursorStep r = cursor.next_element();
        if (r == CursorStep::failed) return false;
        if (r == CursorStep::end) return true;
        // The element is added first and parsed where it lies, which avoids moving a finished
        // subtree.
        items.emplace_back();
        if (!parse_value(items.back(), sorted)) return false;
      }
    }
    case '{': {
      if (!enter(c)) return false;
      out = Value(Object{});
      auto& members = ObjectAccess::members(out.as_object());
      ObjectCursor cursor(*this);
      std::string_view key;
      for (;;) {
        CursorStep r = cursor.next_key(key);
        if (r == CursorStep::failed) return false;
        if (r == CursorStep::end) break;
        // The key is copied before the value is parsed, since the view need not outlive the next
        // string read.
        members.emplace_back(std::string(key), Value());
        if (!cursor.begin_value()) return false;
        if (!parse_value(members.back().second, sorted)) return false;
      }
      // Object lookup is a binary search, so members must be sorted and unique before it is used.
      // With `sorted` false they keep document order and duplicates.
      if (sorted) ObjectAccess::normalize(members);
      return true;
    }
    default:
      if (c == '-' || is_ascii_digit(static_cast<char>(c))) {
        Number n;
        if (!parse_number(n)) return false;
        switch (n.kind) {
          case Number::Kind::unsigned_int: out = Value(n.u); break;
          case Number::Kind::signed_int: out = Value(n.i); break;
          case Number::Kind::floating: out = Value(n.f); break;
        }
        return true;
      }
      return fail_peek(kExpectedValue);
  }
}

}  // namespace norvi::json::detail
