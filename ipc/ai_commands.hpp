#pragma once

// The commands of the AI providers: the provider list of the settings (`ai_providers`,
// `save_ai_provider`, `disconnect_ai_provider`) and the one-shot requests (`ai_complete`,
// `ai_chat`, asynchronous). An API key reaches the native side only through
// `save_ai_provider` and goes only to the credential store.

#include <optional>
#include <string>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/ai_provider.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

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

constexpr CommandHandler ai_providers_command = &command<ai_providers, kNone>;
constexpr CommandHandler save_ai_provider_command =
    &command<save_ai_provider, kNone, Arg<"config", records::AiProviderConfig>, OptArg<"key", std::string>>;
constexpr CommandHandler disconnect_ai_provider_command =
    &command<disconnect_ai_provider, kNone, Arg<"providerId", std::string>>;
// Asynchronous commands.
constexpr CommandHandler ai_complete_command =
    &command<ai_complete, kNone, Arg<"providerId", std::string>, Arg<"system", std::string>,
             Arg<"message", std::string>>;
constexpr CommandHandler ai_chat_command =
    &command<ai_chat, kNone, Arg<"providerId", std::string>, Arg<"message", std::string>,
             Arg<"context", json::Value>>;

}  // namespace norvi::ipc
