#pragma once

// Scalars of the YAML layer: how a plain scalar resolves to a value, and how a text is written
// so that it reads back as the same text. The reader and the writer share these rules: the
// writer quotes every text that `resolve_plain` would not read as that text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace norvi::yaml {

enum class PlainKind : std::uint8_t {
  text,
  null,       // "", "~", "null", "Null", "NULL"
  boolean,    // true/false, True/False, TRUE/FALSE
  integer,    // decimal with an optional sign; 0x hexadecimal, 0o octal, 0b binary
  floating,   // decimal fractions and exponents, .inf/.Inf/.INF (signed), .nan/.NaN/.NAN
  zero_led,   // digits that start with a zero ("007"): kept as text, yet quoted when written
};

struct Resolved {
  PlainKind kind = PlainKind::text;
  // The value of a plain scalar of this text: null, a boolean, a number (non-finite as null),
  // or the text itself for `text` and `zero_led`.
  json::Value value;
};

Resolved resolve_plain(std::string_view text);

// Appends a double in the writer's layout: shortest round-trip digits, plain decimal with at
// least one digit after the point from 0.00001 up to below 1e16, exponent form otherwise
// ("1e16", "1.5e-7"); ".nan", ".inf", "-.inf".
void append_number(std::string& out, double v);

enum class Style : std::uint8_t { plain, single_quoted, double_quoted, literal };

// The style the writer gives `text` (UTF-8) as a mapping key (always on one line) or a value.
Style choose_style(std::string_view text, bool as_key);

// Appends `text` in its style. A literal block's lines stand at column `indent`. Answers false,
// appending nothing, when `text` is not valid UTF-8.
bool append_text(std::string& out, std::string_view text, bool as_key, std::size_t indent);

}  // namespace norvi::yaml
