#pragma once

// One question to one configured provider, one text back: the request of the provider's family
// (provider_complete_once, ai/chat/families/family.hpp), and the completion around it that picks
// the provider, loads its credential, composes the system text and, after a refused sign-in
// token, refreshes it once and asks again.

#include <string>
#include <string_view>

#include "ai/providers/credentials.hpp"
#include "ai/providers/provider_errors.hpp"
#include "ai/providers/provider_store.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"

namespace norvi::ai {

// One non-streamed request (two for an OpenAI-family tool round) and the answer's text. The
// tool definitions ({"name", "description", "parameters"} each) are offered in the family's
// form; none are offered when the list is empty.
ProviderResult<std::string> provider_complete_once(const json::Value& context, std::string_view system_text,
                                                   std::string_view message, const ProviderCredential& credential,
                                                   const AiConfigState& state, const AiProviderConfig& entry,
                                                   const json::Array& tools);

// The completion with the task prompt under the voice-and-language wrapping.
Result<std::string> complete_with_provider(AiConfigState& state, std::string_view provider_id,
                                           std::string_view task_prompt, std::string_view message,
                                           const json::Value& context, const json::Array& tools);
// complete_with_provider with an empty context object and no tools.
Result<std::string> complete_text(AiConfigState& state, std::string_view provider_id, std::string_view system,
                                  std::string_view message);

}  // namespace norvi::ai
