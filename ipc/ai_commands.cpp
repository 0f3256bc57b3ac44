#include "ipc/ai_commands.hpp"

#include "ai/providers/one_shot.hpp"
#include "ai/providers/provider_store.hpp"
#include "ai/providers/system_texts.hpp"
#include "ipc/app_services.hpp"

namespace norvi::ipc {

namespace {

Result<ai::AiConfigState*> ai_config(const CommandContext& context) {
  return require_service(context, context.services.ai_config, "ai_config");
}

}  // namespace

Result<std::vector<records::AiProviderConfig>> ai_providers(const CommandContext& context) {
  auto state = ai_config(context);
  if (!state) return make_error(state.message());
  return (*state)->snapshot();
}

Status save_ai_provider(const CommandContext& context, records::AiProviderConfig config,
                        std::optional<std::string> key) {
  auto state = ai_config(context);
  if (!state) return make_error(state.message());
  if (Status saved = ai::save_provider(**state, std::move(config), key); !saved) return saved;
  json::Object props;
  props.set("scope", "app");
  props.set("setting_id", "ai_provider");
  track_app_event(context.services, "setting_changed", json::Value(std::move(props)));
  return {};
}

Status disconnect_ai_provider(const CommandContext& context, std::string provider_id) {
  auto state = ai_config(context);
  if (!state) return make_error(state.message());
  return ai::disconnect_provider(**state, provider_id);
}

Result<std::string> ai_complete(const CommandContext& context, std::string provider_id, std::string system,
                                std::string message) {
  auto state = ai_config(context);
  if (!state) return make_error(state.message());
  return ai::complete_text(**state, provider_id, system, message);
}

Result<std::string> ai_chat(const CommandContext& context, std::string provider_id, std::string message,
                            json::Value chat_context) {
  auto state = ai_config(context);
  if (!state) return make_error(state.message());
  return ai::complete_with_provider(**state, provider_id, ai::chat_system_prompt(), message, chat_context, true);
}

}  // namespace norvi::ipc
