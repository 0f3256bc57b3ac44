#pragma once

// Reading a model's answer as one JSON record. The value is found in the answer (inside a code
// fence, after prose, or cut off at its end), read strictly, and when it does not read, read
// again after three repairs (trailing commas, raw control characters inside strings, unescaped
// quotes and missing commas), alone and together; invalid bytes and lone surrogate escapes read as
// U+FFFD first (ai/providers/model_output.hpp). The result is the record or the reader's
// message for the last variant tried.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/providers/model_output.hpp"
#include "core/base/result.hpp"
#include "core/json/read.hpp"

namespace norvi::ai {

Result<std::string> extract_json_value(std::string_view answer);

std::string strip_trailing_commas(std::string_view text);
std::string escape_control_characters(std::string_view text);
std::string repair_quotes_and_commas(std::string_view text);

// The extracted value, then its four repaired variants, in the order they are tried, without
// repeats.
std::vector<std::string> model_json_candidates(std::string_view value);

template <class T>
Result<T> parse_model_json(std::string_view answer) {
  auto value = extract_json_value(answer);
  if (!value) return make_error(value.message());
  // Lone surrogate escapes the model wrote read as U+FFFD, as in every model answer.
  if (std::optional<std::string> mended = mended_model_output(*value)) *value = std::move(*mended);
  std::string failure;
  for (const std::string& candidate : model_json_candidates(*value)) {
    auto read = json::from_text<T>(candidate);
    if (read) return read;
    failure = read.message();
  }
  return make_error(std::move(failure));
}

}  // namespace norvi::ai
