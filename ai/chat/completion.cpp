#include "ai/chat/completion.hpp"

#include "ai/chat/families/family.hpp"
#include "ai/chat/families/family_json.hpp"
#include "ai/providers/system_texts.hpp"
#include "ai/providers/token_refresh.hpp"
#include "core/json/writer.hpp"

namespace norvi::ai {

namespace {

using json::Array;
using json::Object;
using json::Value;
using family_json::at_path;

ProviderResult<Value> post(const AiConfigState& state, const HttpRequest& request) {
  return read_provider_json(state.client().send(request));
}

bool catalogue_has(const Array& catalogue, std::string_view name) {
  if (name.empty()) return false;
  for (const Value& definition : catalogue) {
    const Value* own = definition.find("name");
    if (own != nullptr && own->is_string() && own->as_string() == name) return true;
  }
  return false;
}

ProviderResult<std::string> text_of(const ProviderFamily& family, const Value& answer) {
  ProviderResult<StreamedTurn> read = family.read_whole_answer(answer);
  if (auto* failure = std::get_if<ProviderFailure>(&read)) return *failure;
  const StreamedTurn& turn = std::get<StreamedTurn>(read);
  if (!turn.saw_text) return ProviderFailure(FailureMessage{unsupported_response_error()});
  return turn.text;
}

std::string with_reconnect(std::string_view lead) { return std::string(lead) + std::string(kReconnect); }

}  // namespace

ProviderResult<std::string> provider_complete_once(const Value& context, std::string_view system_text,
                                                   std::string_view message, const ProviderCredential& credential,
                                                   const AiConfigState& state, const AiProviderConfig& entry,
                                                   const Array& tools) {
  const ProviderFamily& family = family_of(entry);
  if (std::optional<std::string> missing = family.missing_credential(credential)) {
    return ProviderFailure(FailureMessage{*missing});
  }
  const FamilyRequest request{context, system_text, message, entry, credential};
  std::vector<Value> conversation = family.first_conversation(request);
  ProviderResult<Value> first = post(state, family.request(request, conversation, tools, Delivery::whole));
  if (auto* failure = std::get_if<ProviderFailure>(&first)) return *failure;
  const Value& answer = std::get<Value>(first);
  if (&family != &open_ai_family() || tools.empty()) return text_of(family, answer);
  const Value* content = at_path(answer, {"choices", "[0]", "message", "content"});
  if (content != nullptr && content->is_string()) return content->as_string();

  // The tool round: every call is answered with the screen context and the question is asked
  // once more, without tools.
  const Value* calls = at_path(answer, {"choices", "[0]", "message", "tool_calls"});
  if (calls == nullptr || !calls->is_array()) return ProviderFailure(FailureMessage{unsupported_response_error()});
  for (const Value& call : calls->as_array()) {
    const Value* name = at_path(call, {"function", "name"});
    if (!catalogue_has(tools, name != nullptr && name->is_string() ? name->as_string() : std::string_view())) {
      return ProviderFailure(FailureMessage{std::string(kDisallowedTool)});
    }
  }
  Object reply_content;
  reply_content.set("screenContext", screen_context(context));
  const std::string reply_text = json::to_compact_text(Value(std::move(reply_content)));
  // The model's message goes back with the calls that can be answered (those with an id).
  Object said;
  Array answerable;
  for (const Value& call : calls->as_array()) {
    const Value* id = call.find("id");
    if (id != nullptr && id->is_string()) answerable.push_back(call);
  }
  said.set("role", "assistant");
  said.set("content", content != nullptr && content->is_string() ? *content : Value(nullptr));
  said.set("tool_calls", answerable);
  conversation.push_back(std::move(said));
  for (const Value& call : answerable) {
    const Value* id = call.find("id");
    Object reply;
    reply.set("role", "tool");
    reply.set("tool_call_id", *id);
    reply.set("content", reply_text);
    conversation.push_back(std::move(reply));
  }
  ProviderResult<Value> again = post(state, family.request(request, conversation, Array{}, Delivery::whole));
  if (auto* failure = std::get_if<ProviderFailure>(&again)) return *failure;
  return text_of(family, std::get<Value>(again));
}

Result<std::string> complete_with_provider(AiConfigState& state, std::string_view provider_id,
                                           std::string_view task_prompt, std::string_view message,
                                           const Value& context, const Array& tools) {
  const std::string system_text = voice_and_language_wrap(task_prompt);
  const std::optional<AiProviderConfig> entry = find_provider(state.snapshot(), provider_id);
  if (!entry) return make_error(std::string(kNoProviderConfigured));
  Result<ProviderCredential> loaded = load_credential(state, *entry);
  if (!loaded) return make_error(loaded.message());
  const ProviderCredential credential = std::move(loaded).value();

  ProviderResult<std::string> first =
      provider_complete_once(context, system_text, message, credential, state, *entry, tools);
  if (auto* text = std::get_if<std::string>(&first)) return std::move(*text);
  const ProviderFailure& failure = std::get<ProviderFailure>(first);
  if (const auto* shown = std::get_if<FailureMessage>(&failure)) return make_error(shown->text);
  if (!is_sign_in(credential)) return make_error(with_reconnect("AI provider rejected the API key. "));

  Result<OAuthCredential> renewed = renew_refused_sign_in(state, *entry, std::get<OAuthCredential>(*credential));
  if (!renewed) return make_error(renewed.message());
  ProviderResult<std::string> retry = provider_complete_once(context, system_text, message,
                                                             ProviderCredential(*renewed), state, *entry, tools);
  if (auto* text = std::get_if<std::string>(&retry)) return std::move(*text);
  (void)state.mark_needs_attention(entry->id);
  const ProviderFailure& again = std::get<ProviderFailure>(retry);
  if (const auto* shown = std::get_if<FailureMessage>(&again)) return make_error(shown->text);
  return make_error(with_reconnect("AI provider authentication failed. "));
}

Result<std::string> complete_text(AiConfigState& state, std::string_view provider_id, std::string_view system,
                                  std::string_view message) {
  return complete_with_provider(state, provider_id, system, message, Value(Object{}), Array{});
}

}  // namespace norvi::ai
