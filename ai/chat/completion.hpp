#pragma once

// One question to one configured provider, one text back: the request of the provider's family
// (provider_complete_once, ai/chat/families/family.hpp) with its one tool round, and the
// completion around it that picks the provider, loads its credential, composes the system text
// and, after a refused sign-in token, refreshes it once and asks again.

#include <string>
#include <string_view>

#include "ai/providers/credentials.hpp"
#include "ai/providers/provider_errors.hpp"
#include "ai/providers/provider_store.hpp"
#include "ai/tools/dispatch.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"

namespace norvi::ai {

// Where the tool calls of a one-shot answer run: through the chat's tool dispatch, on the
// project of the window that asked. Without a tool state no call can run.
struct OneShotTools {
  AiToolState* state = nullptr;
  std::string window_label;
};

// One non-streamed request and the answer's text. The tool definitions ({"name",
// "description", "parameters"} each) are offered in the family's form, none when the list is
// empty; an answer that calls them has its calls run once through the tool dispatch (a change
// that would wait for the author's approval is not made: nobody is asked here), their results go
// back in the family's form and the question is asked once more, with the same tools.
ProviderResult<std::string> provider_complete_once(const json::Value& context, std::string_view system_text,
                                                   std::string_view message, const ProviderCredential& credential,
                                                   const AiConfigState& state, const AiProviderConfig& entry,
                                                   const json::Array& tools, const OneShotTools& acting);

// The completion with the task prompt under the voice-and-language wrapping.
Result<std::string> complete_with_provider(AiConfigState& state, std::string_view provider_id,
                                           std::string_view task_prompt, std::string_view message,
                                           const json::Value& context, const json::Array& tools,
                                           const OneShotTools& acting);
// complete_with_provider with an empty context object and no tools.
Result<std::string> complete_text(AiConfigState& state, std::string_view provider_id, std::string_view system,
                                  std::string_view message);

// The result a call of a change that needs the author's approval gets on the one-shot road.
inline constexpr std::string_view kApprovalNotAsked =
    "This change needs the author's approval, which cannot be asked for here, so nothing was changed.";

}  // namespace norvi::ai
