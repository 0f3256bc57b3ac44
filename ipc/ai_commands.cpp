/*
 * Answers the AI provider commands by finding the state a request needs and passing the work to
 * the ai library. Most bodies share one shape: look up the configuration or sign-in state, return
 * its error if it is absent, then forward the arguments. Around that, this layer adds usage events
 * for saved settings and sign-ins. A browser sign-in starts with one call and ends by one of two
 * paths, a command that returns the entry or a deep link that reports through events; both use the
 * same code exchange and the same two states.
 */
#include "ipc/ai_commands.hpp"

#include "ai/chat/completion.hpp"
#include "ai/providers/provider_store.hpp"
#include "ai/providers/sign_in.hpp"
#include "ai/providers/system_texts.hpp"
#include "ai/tools/catalogue.hpp"
#include "ipc/app_services.hpp"
#include "core/json/read.hpp"
#include "core/json/writer.hpp"
#include "core/model/window_labels.hpp"

namespace norvi::ipc {

namespace {

Result<ai::AiConfigState*> ai_config(const CommandContext& context) {
  return require_service(context, context.services.ai_config, "ai_config");
}

Result<ai::AiOAuthState*> ai_sign_in(const CommandContext& context) {
  return require_service(context, context.services.ai_sign_in, "ai_sign_in");
}

json::Value result_props(bool ok) {
  json::Object props;
  props.set("result", ok ? "ok" : "fail");
  return json::Value(std::move(props));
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
  // A failed save returns here, so the event below counts only settings that were really stored.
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
  // Passes the caller's own system text and no tools, unlike ai_chat, which uses the built-in chat
  // prompt and the tool catalogue.
  return ai::complete_text(**state, provider_id, system, message);
}

Result<std::string> ai_chat(const CommandContext& context, std::string provider_id, std::string message,
                            json::Value chat_context) {
  auto state = ai_config(context);
  if (!state) return make_error(state.message());
  // The answer's tool calls run on the asking window's project, through the chat's dispatch.
  const ai::OneShotTools acting{context.services.ai_tools.get(), context.window_label};
  // Only the provider configuration is required by this body. Without a tool state, `acting`
  // carries a null pointer along with the window's label.
  return ai::complete_with_provider(**state, provider_id, ai::chat_system_prompt(), message, chat_context,
                                   ai::ai_tool_catalogue(), acting);
}

Status start_ai_oauth(const CommandContext& context, records::AiProviderKind kind,
                      std::optional<std::string> provider_id, std::string /*cloud_url*/) {
  auto sign_in = ai_sign_in(context);
  if (!sign_in) return make_error(sign_in.message());
  // The result is kept rather than returned at once so that a failure can be recorded first; the
  // caller still gets the original status.
  Status started = ai::begin_oauth_sign_in(**sign_in, kind, std::move(provider_id));
  if (!started) track_command_failure(context.services, "start_ai_oauth", started.message());
  return started;
}

Result<records::AiProviderConfig> complete_ai_oauth(const CommandContext& context, std::string code,
                                                    std::string state, std::string /*cloud_url*/) {
  auto sign_in = ai_sign_in(context);
  if (!sign_in) return make_error(sign_in.message());
  // Both states are looked up before the exchange, so a missing one returns before any sign-in
  // result is recorded here.
  auto config = ai_config(context);
  if (!config) return make_error(config.message());
  Result<records::AiProviderConfig> signed_in = ai::exchange_oauth_code(**sign_in, **config, code, state);
  // Recorded for both outcomes. A failed exchange therefore leaves two events: "sign_in_result"
  // with result "fail", and "command_failed" with the class of its message.
  track_app_event(context.services, "sign_in_result", result_props(signed_in.ok()));
  if (!signed_in) track_command_failure(context.services, "complete_ai_oauth", signed_in.message());
  return signed_in;
}

Result<json::Value> recommended_models(const CommandContext& context, std::string /*cloud_url*/) {
  auto sign_in = ai_sign_in(context);
  if (!sign_in) return make_error(sign_in.message());
  return ai::fetch_recommended_models(**sign_in);
}

void finish_oauth_from_deep_link(const Services& services, AppHandle& app, EventEmitter& events, std::string code,
                                 std::string state) {
  // The lambda is called on the spot so that a missing state and a failed exchange end in the same
  // Result. No command is waiting for an answer, so a missing state is given the sign-in-expired
  // message and goes out as an event like other failures.
  const Result<records::AiProviderConfig> signed_in = [&]() -> Result<records::AiProviderConfig> {
    if (!services.ai_sign_in || !services.ai_config) return make_error(std::string(ai::kSignInExpired));
    return ai::exchange_oauth_code(*services.ai_sign_in, *services.ai_config, code, state);
  }();
  const std::string main(model::window_label::kMain);
  // The window may have been closed while the browser was open. Showing it is then skipped, and
  // the events below are still sent to whichever windows exist.
  if (app.window_exists(main)) {
    (void)app.show_window(main);
    (void)app.focus_window(main);
  }
  if (signed_in) {
    events.emit_all(kAiOAuthCompleteEvent, json::to_compact(*signed_in));
  } else {
    // The message is wrapped as a JSON value because the payload must be JSON text: the message
    // denied is sent as "denied", quotes included.
    events.emit_all(kAiOAuthErrorEvent, json::to_compact_text(json::Value(signed_in.message())));
  }
}

}  // namespace norvi::ipc
