#pragma once

// The text road: records and values read straight from JSON text or bytes, with positions.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/json/detail/messages.hpp"

namespace norvi::json {
class Value;
}

namespace norvi::json::detail {

// The roads a record is read on. Every reader (`Codec<T>::read`, the record declarations of
// core/json/record.hpp) is written once against a source type, and each road is one source:
//   text      straight from JSON text (`TextSrc`) in one pass, no tree built; failures carry
//             the line and column of the text;
//   value     from a parsed `Value` (`ValueRoad`): project files, command arguments;
//   buffered  from a `Value` that a union held back (`BufferedRoad`). A union may name its
//             alternative in a member that comes after others, so it first takes its whole
//             object or array (document order and repeated keys kept) and then reads the chosen
//             alternative from that buffer, the tag member skipped; failures found there are
//             given at the union's closing bracket.
enum class Road : std::uint8_t { text, value, buffered };

// What one step of an object or array cursor found: the next key or element (`item`), the
// closing brace or bracket, taken (`end`), or a failure already given to the source (`failed`).
enum class CursorStep : std::uint8_t { item, end, failed };
enum class Shape : std::uint8_t { failed, object, array };

class TextSrc {
 public:
  static constexpr Road road = Road::text;

  explicit TextSrc(std::string_view input)
      : begin_(input.data()), p_(input.data()), end_(input.data() + input.size()) {}

  Failure failure;

  // --- positions and failures -------------------------------------------------------------
  // At the byte `at` (the end of the input when at == end).
  bool fail_at(const char* at, std::string_view message);
  // At the next unread byte (the end of the input when none).
  bool fail_peek(std::string_view message) { return fail_at(p_, message); }
  // At the last byte consumed.
  bool fail_last(std::string_view message);
  // A record-level failure met inside an object (a repeated key): the rest of the object's
  // white space and a closing brace are taken first, then the failure is placed at the last
  // byte consumed.
  bool fail_in_object(std::string_view message);
  // A failure placed after the record's closing bracket was consumed.
  bool fail_here(std::string_view message) { return fail_last(message); }

  // --- tokens --------------------------------------------------------------------------------
  // Skips white space and answers the next byte, or -1 at the end of the input.
  int peek() {
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++p_;
      } else {
        return c;
      }
    }
    return -1;
  }
  void bump() { ++p_; }
  const char* pos() const { return p_; }

  // Fails describing the value that stands next ("invalid type: <found>, expected <expected>"),
  // or with the syntax error met while reading it.
  bool fail_invalid_type(std::string_view expected);

  bool expect_string(std::string& out, std::string_view expected) {
    int c = peek();
    if (c != '"') return c < 0 ? fail_peek(kEofValue) : fail_invalid_type(expected);
    ++p_;
    std::string_view view;
    if (!parse_str(view)) return false;
    out.assign(view.data(), view.size());
    return true;
  }
  // The string's text, valid until the next string is read.
  bool expect_string_view(std::string_view& out, std::string_view expected) {
    int c = peek();
    if (c != '"') return c < 0 ? fail_peek(kEofValue) : fail_invalid_type(expected);
    ++p_;
    return parse_str(out);
  }
  bool expect_bool(bool& out, std::string_view expected) {
    int c = peek();
    if (c == 't') {
      ++p_;
      out = true;
      return ident("rue");
    }
    if (c == 'f') {
      ++p_;
      out = false;
      return ident("alse");
    }
    return c < 0 ? fail_peek(kEofValue) : fail_invalid_type(expected);
  }
  bool expect_number(Number& out, std::string_view expected) {
    int c = peek();
    if (c == '-' || (c >= '0' && c <= '9')) return parse_number(out);
    return c < 0 ? fail_peek(kEofValue) : fail_invalid_type(expected);
  }
  // 1 when a null was taken, 0 when something else stands next, -1 on failure.
  int take_null() {
    if (peek() != 'n') return 0;
    ++p_;
    return ident("ull") ? 1 : -1;
  }

  // --- containers -----------------------------------------------------------------------------
  bool enter(int bracket_char) {
    (void)bracket_char;
    if (--depth_ == 0) return fail_peek(kRecursionLimit);
    ++p_;
    return true;
  }
  void leave() { ++depth_; }

  Shape begin_struct(std::string_view expected) {
    int c = peek();
    if (c == '{' || c == '[') return enter(c) ? (c == '{' ? Shape::object : Shape::array) : Shape::failed;
    if (c < 0) {
      fail_peek(kEofValue);
    } else {
      fail_invalid_type(expected);
    }
    return Shape::failed;
  }
  bool begin_seq(std::string_view expected) {
    int c = peek();
    if (c == '[') return enter(c);
    return c < 0 ? fail_peek(kEofValue) : fail_invalid_type(expected);
  }
  bool begin_map(std::string_view expected) {
    int c = peek();
    if (c == '{') return enter(c);
    return c < 0 ? fail_peek(kEofValue) : fail_invalid_type(expected);
  }

  // Walks the members of an object whose `{` was taken.
  class ObjectCursor {
   public:
    explicit ObjectCursor(TextSrc& src) : src_(src) {}
    // `item` with the next key (valid until the next key), `end`, or `failed`.
    CursorStep next_key(std::string_view& key) {
      int c = src_.peek();
      if (c == '}') {
        ++src_.p_;
        src_.leave();
        return CursorStep::end;
      }
      if (first_) {
        first_ = false;
        if (c < 0) return src_.fail_peek(kEofObject), CursorStep::failed;
      } else if (c == ',') {
        ++src_.p_;
        c = src_.peek();
        if (c == '}') return src_.fail_peek(kTrailingComma), CursorStep::failed;
        if (c < 0) return src_.fail_peek(kEofValue), CursorStep::failed;
      } else {
        return src_.fail_peek(c < 0 ? kEofObject : kExpectedObjectCommaOrEnd), CursorStep::failed;
      }
      if (c != '"') return src_.fail_peek(kKeyMustBeString), CursorStep::failed;
      ++src_.p_;
      return src_.parse_str(key) ? CursorStep::item : CursorStep::failed;
    }
    // Takes the colon between a key and its value.
    bool begin_value() {
      int c = src_.peek();
      if (c == ':') {
        ++src_.p_;
        return true;
      }
      return src_.fail_peek(c < 0 ? kEofObject : kExpectedColon);
    }

   private:
    TextSrc& src_;
    bool first_ = true;
  };

  // Walks the elements of an array whose `[` was taken.
  class ArrayCursor {
   public:
    explicit ArrayCursor(TextSrc& src) : src_(src) {}
    // `item` when an element stands next, `end`, or `failed`.
    CursorStep next_element() {
      int c = src_.peek();
      if (c == ']') {
        ++src_.p_;
        src_.leave();
        return CursorStep::end;
      }
      if (first_) {
        first_ = false;
        if (c < 0) return src_.fail_peek(kEofList), CursorStep::failed;
        return CursorStep::item;
      }
      if (c == ',') {
        ++src_.p_;
        c = src_.peek();
        if (c == ']') return src_.fail_peek(kTrailingComma), CursorStep::failed;
        if (c < 0) return src_.fail_peek(kEofValue), CursorStep::failed;
        return CursorStep::item;
      }
      return src_.fail_peek(c < 0 ? kEofList : kExpectedListCommaOrEnd), CursorStep::failed;
    }
    // After a record's last member: only the closing bracket may follow.
    bool finish(std::size_t /*consumed*/) {
      int c = src_.peek();
      if (c == ']') {
        ++src_.p_;
        src_.leave();
        return true;
      }
      if (c == ',') {
        ++src_.p_;
        return src_.fail_peek(src_.peek() == ']' ? kTrailingComma : kTrailingCharacters);
      }
      return src_.fail_peek(c < 0 ? kEofList : kTrailingCharacters);
    }

   private:
    TextSrc& src_;
    bool first_ = true;
  };

  // Reads over one well-formed value of any depth; nothing is built and depth is not counted.
  bool skip_value();

  // Builds a generic value. `sorted`: objects ordered by key with the later of equal keys kept;
  // otherwise (members buffered for a union) document order with every member kept.
  bool parse_value(Value& out, bool sorted);

  // Nothing but white space may follow the document's value.
  bool finish_document() {
    if (peek() < 0) return true;
    return fail_peek(kTrailingCharacters);
  }

  // After the opening quote: the string's text (pointing into the input when it holds no
  // escape, else into a scratch buffer).
  bool parse_str(std::string_view& out) {
    const char* start = p_;
    bool ascii = true;
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        if (!ascii && !utf8_ok(start, p_)) {
          ++p_;
          return fail_last(kInvalidUnicode);
        }
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
      }
      if (c == '\\') return parse_str_escaped(start, out);
      if (c < 0x20) {
        ++p_;
        return fail_last(kControlCharacter);
      }
      if (c >= 0x80) ascii = false;
      ++p_;
    }
    return fail_at(end_, kEofString);
  }

  bool ident(const char* rest) {
    for (; *rest; ++rest) {
      if (p_ == end_) return fail_at(end_, kEofValue);
      if (*p_ != *rest) return fail_at(p_, kExpectedIdent);
      ++p_;
    }
    return true;
  }

  bool parse_number(Number& out) { return scan_number(&out); }

 private:
  bool scan_number(Number* out);
  bool parse_str_escaped(const char* start, std::string_view& out);
  bool skip_str();
  static bool utf8_ok(const char* from, const char* to);

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = kDepthBudget;
  std::string scratch_;
};

}  // namespace norvi::json::detail
