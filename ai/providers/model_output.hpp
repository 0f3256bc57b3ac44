#pragma once

// The one reading of what a model sends: a provider's whole answer, each event of a streamed
// one, the arguments of a tool call and the JSON a model writes into its text. A server that cut
// a character or a surrogate pair spoils one character, not the answer: every byte that starts
// no well-formed UTF-8 character and every JSON "\u" escape of a lone surrogate reads as U+FFFD.
// Anything else that is no JSON stays a failure for the caller to tell.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "core/json/value.hpp"

namespace norvi::ai {

// The text with its invalid bytes and its lone surrogate escapes made U+FFFD (an escape becomes
// "\ufffd"), or none when it holds neither. Outside JSON strings a backslash is no JSON anyway,
// so the escapes are found without reading the structure.
std::optional<std::string> mended_model_output(std::string_view text);

// The text read as JSON, mended first where it needs it; the JSON reader's failure otherwise.
Result<json::Value> read_model_json(std::string_view text);

}  // namespace norvi::ai
