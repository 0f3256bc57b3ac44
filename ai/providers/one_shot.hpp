#pragma once

// One question to one configured provider, one text back: the request of each family
// (provider_complete_once), and the completion around it that picks the provider, loads its
// credential, composes the system text and, after a refused sign-in token, refreshes it once
// and asks again.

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
// The renewal of a sign-in token the provider refused: refreshed at the provider's token
// endpoint and stored, or the credential another caller stored meanwhile. A failed refresh marks
// the provider as needing attention and answers its text with the reconnect hint; a credential
// that cannot be stored answers the store's message.
Result<OAuthCredential> renew_refused_sign_in(AiConfigState& state, const AiProviderConfig& entry,
                                              const OAuthCredential& used);
// complete_with_provider with an empty context object and no tools.
Result<std::string> complete_text(AiConfigState& state, std::string_view provider_id, std::string_view system,
                                  std::string_view message);

inline constexpr std::string_view kNoProviderConfigured = "No AI provider is configured. Go to Settings → AI.";
inline constexpr std::string_view kReconnect = "Reconnect this provider in Settings → AI.";
inline constexpr std::string_view kAnthropicCredentialMissing =
    "An Anthropic credential is missing. Go to Settings → AI.";
inline constexpr std::string_view kGeminiCredentialMissing = "A Gemini credential is missing. Go to Settings → AI.";

}  // namespace norvi::ai
