#pragma once

// The commands of the AI providers: the provider list of the settings (`ai_providers`,
// `save_ai_provider`, `disconnect_ai_provider`) and the one-shot requests (`ai_complete`,
// `ai_chat`, asynchronous), the browser sign-in (`start_ai_oauth`, and `complete_ai_oauth` or
// the deep link) and the cloud service's recommended models. An API key reaches the native side
// only through `save_ai_provider` and goes only to the credential store; sign-in tokens come
// only from the cloud service and go only there too. The cloud service's address is the
// program's own: the "cloudUrl" a page sends is read and not used.

#include <optional>
#include <string>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/ai_provider.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/events.hpp"
#include "ipc/app_handle.hpp"

namespace norvi::ipc {

Result<std::vector<records::AiProviderConfig>> ai_providers(const CommandContext& context);
// Saves the entry (the key, when given and not empty, to the credential store) and records
// "setting_changed" {"scope": "app", "setting_id": "ai_provider"} on success.
Status save_ai_provider(const CommandContext& context, records::AiProviderConfig config,
                        std::optional<std::string> key);
Status disconnect_ai_provider(const CommandContext& context, std::string provider_id);
Result<std::string> ai_complete(const CommandContext& context, std::string provider_id, std::string system,
                                std::string message);
Result<std::string> ai_chat(const CommandContext& context, std::string provider_id, std::string message,
                            json::Value chat_context);

// Opens the browser at the service's sign-in page; records "command_failed" on failure.
Status start_ai_oauth(const CommandContext& context, records::AiProviderKind kind,
                      std::optional<std::string> provider_id, std::string cloud_url);
// Completes a sign-in with the code and state the caller received; records "sign_in_result".
Result<records::AiProviderConfig> complete_ai_oauth(const CommandContext& context, std::string code,
                                                    std::string state, std::string cloud_url);
Result<json::Value> recommended_models(const CommandContext& context, std::string cloud_url);

// The sign-in callback's completion (run off the main thread): the exchange, then the window
// "main" shown and focused, then "ai-oauth-complete" with the entry or "ai-oauth-error" with the
// message to every window.
void finish_oauth_from_deep_link(const Services& services, AppHandle& app, EventEmitter& events, std::string code,
                                 std::string state);

inline constexpr const char* kAiOAuthCompleteEvent = "ai-oauth-complete";
inline constexpr const char* kAiOAuthErrorEvent = "ai-oauth-error";

constexpr CommandHandler ai_providers_command = &command<ai_providers, kNone>;
constexpr CommandHandler save_ai_provider_command =
    &command<save_ai_provider, kNone, Arg<"config", records::AiProviderConfig>, OptArg<"key", std::string>>;
constexpr CommandHandler disconnect_ai_provider_command =
    &command<disconnect_ai_provider, kNone, Arg<"providerId", std::string>>;
constexpr CommandHandler start_ai_oauth_command =
    &command<start_ai_oauth, kNone, Arg<"kind", records::AiProviderKind>, OptArg<"providerId", std::string>,
             Arg<"cloudUrl", std::string>>;
// Asynchronous commands.
constexpr CommandHandler complete_ai_oauth_command =
    &command<complete_ai_oauth, kNone, Arg<"code", std::string>, Arg<"state", std::string>,
             Arg<"cloudUrl", std::string>>;
constexpr CommandHandler recommended_models_command =
    &command<recommended_models, kNone, Arg<"cloudUrl", std::string>>;
constexpr CommandHandler ai_complete_command =
    &command<ai_complete, kNone, Arg<"providerId", std::string>, Arg<"system", std::string>,
             Arg<"message", std::string>>;
constexpr CommandHandler ai_chat_command =
    &command<ai_chat, kNone, Arg<"providerId", std::string>, Arg<"message", std::string>,
             Arg<"context", json::Value>>;

}  // namespace norvi::ipc
