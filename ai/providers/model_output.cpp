#include "ai/providers/model_output.hpp"

#include "core/base/utf8.hpp"

namespace norvi::ai {

namespace {

// The text with every "\u" escape of a lone surrogate (a leading one not followed by the escape
// of a trailing one, or a trailing one on its own) made "\ufffd", or none when it holds none.
std::optional<std::string> with_lone_surrogates_replaced(std::string_view text) {
  auto unit_at = [&](std::size_t at) -> int {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
      const int digit = base::hex_digit_value(text[i]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  };
  std::string out;
  std::size_t copied = 0;
  bool changed = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\\') continue;
    const int unit = unit_at(at);
    if (unit < 0xD800 || unit > 0xDFFF) {
      at += unit < 0 ? 1 : 5;  // another escape, or a \u escape of no surrogate
      continue;
    }
    const int next = unit <= 0xDBFF ? unit_at(at + 6) : -1;
    if (next >= 0xDC00 && next <= 0xDFFF) {
      at += 11;  // a pair
      continue;
    }
    out.append(text.substr(copied, at - copied));
    out += "\\ufffd";
    copied = at + 6;
    changed = true;
    at += 5;
  }
  if (!changed) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::optional<std::string> mended_model_output(std::string_view text) {
  std::optional<std::string> valid;
  if (!base::is_valid_utf8(text)) {
    valid = base::replace_invalid_utf8(text);
    text = *valid;
  }
  if (std::optional<std::string> paired = with_lone_surrogates_replaced(text)) return paired;
  return valid;
}

Result<json::Value> read_model_json(std::string_view text) {
  // Most answers read as they are: the mending is looked for only after a failure.
  Result<json::Value> parsed = json::parse_json_value(text);
  if (parsed) return parsed;
  if (std::optional<std::string> mended = mended_model_output(text)) return json::parse_json_value(*mended);
  return parsed;
}

}  // namespace norvi::ai
