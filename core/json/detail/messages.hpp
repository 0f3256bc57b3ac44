#pragma once

// Message texts of the reading layer and the description of values met ("found" parts).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace norvi::json {
class Value;
}

namespace norvi::json::detail {

// A number as the tokenizer met it.
struct Number {
  enum class Kind : std::uint8_t { unsigned_int, signed_int, floating };
  Kind kind = Kind::unsigned_int;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

std::string found_null();
std::string found_bool(bool b);
std::string found_number(const Number& n);
std::string found_string(std::string_view s);
inline std::string found_sequence() { return "sequence"; }
inline std::string found_map() { return "map"; }
std::string found_value(const Value& v);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
// "unknown variant `x`, expected <list>"; `names` in message order.
std::string unknown_variant(std::string_view text, const std::string_view* names, std::size_t count);
// "<prefix> with M elements" ("with 1 element").
std::string with_elements(std::string_view prefix, std::size_t m);
// "M elements in sequence" ("1 element in sequence").
std::string elements_in_sequence(std::size_t m);
std::string untagged_mismatch(std::string_view name);

// Appends the writer's layout of a double (shortest round-trip digits).
void append_double(std::string& out, double v);

// Syntax messages.
inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidUnicode = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

inline constexpr int kDepthBudget = 128;

// The failure of one read: the message and, on the text road, where it was found.
struct Failure {
  std::string message;
  bool has_position = false;
  std::size_t line = 0;
  std::size_t column = 0;

  std::string text() const;
};

}  // namespace norvi::json::detail
