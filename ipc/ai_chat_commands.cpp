/*
 * Bridges the chat commands to the registry that runs the assistant's chats. Starting one records
 * a usage event, makes sure the registry, the provider configuration and the tool state are all
 * there, then hands the run what it needs to go on after the command has answered. Cancelling
 * needs only the registry and the run id. Progress does not come back through the return value: it
 * travels through the event adapter given to the run.
 */
#include "ipc/ai_chat_commands.hpp"

#include "ai/chat/chat_runs.hpp"
#include "ipc/app_services.hpp"
#include "ipc/command_conventions.hpp"

namespace norvi::ipc {

namespace {

// The run's events through the host's emitter, which lives as long as the host.
class HostChatEvents final : public ai::ChatEvents {
 public:
  // Keeps a reference, not a copy, so the emitter must outlive each run that holds this adapter.
  explicit HostChatEvents(EventEmitter& events) : events_(events) {}
  void emit_to(const std::string& label, const std::string& name, const std::string& payload_json) override {
    events_.emit_to(label, name, payload_json);
  }
  void emit_all(const std::string& name, const std::string& payload_json) override {
    events_.emit_all(name, payload_json);
  }

 private:
  EventEmitter& events_;
};

}  // namespace

Result<std::string> start_ai_chat(const CommandContext& context, std::string conversation_id,
                                  std::string provider_id, std::string message, json::Value chat_context) {
  // Built first because provider_id is moved into the start request further down; here it is still
  // whole. The event is also recorded before the services are checked, so a start refused below
  // has been counted.
  json::Object props;
  props.set("job_kind", "chat");
  props.set("provider", provider_id);
  track_app_event(context.services, "ai_job_started", json::Value(std::move(props)));

  Result<ai::ChatRunRegistry*> chats = require_service(context, context.services.ai_chats, "ai_chats");
  if (!chats) return chats.error();
  // The configuration and tool pointers are only tested here. The run itself is given the members
  // of context.services, so a missing one is answered as an error before any run begins.
  Result<ai::AiConfigState*> config = require_service(context, context.services.ai_config, "ai_config");
  if (!config) return config.error();
  Result<ai::AiToolState*> tools = require_service(context, context.services.ai_tools, "ai_tools");
  if (!tools) return tools.error();
  ai::ChatJobServices services{context.services.ai_config, context.services.ai_tools,
                               std::make_shared<HostChatEvents>(context.events)};
  return (*chats)->start(std::move(services), ai::ChatStart{context.window_label, std::move(conversation_id),
                                                            std::move(provider_id), std::move(message),
                                                            std::move(chat_context)});
}

Status cancel_ai_chat(const CommandContext& context, std::string run_id) {
  // A missing registry is the one failure this command answers; once the registry is found the
  // answer is success.
  Result<ai::ChatRunRegistry*> chats = require_service(context, context.services.ai_chats, "ai_chats");
  if (!chats) return chats.error();
  (*chats)->cancel(run_id);
  return {};
}

}  // namespace norvi::ipc
