/*
 * Turns a question into a provider request and the reply into plain text. complete_with_provider
 * finds the entry and its credential, then hands both to provider_complete_once, which picks the
 * request form by kind. Each form builds a JSON body, posts it and reads the answer at a fixed
 * path. A failure that holds a FailureMessage goes to the caller as text. Any other failure counts
 * as a refused credential, and only a sign-in credential gets a renewal and one second attempt.
 * The renewal runs under the provider's refresh lock, because callers share the stored credential
 * through the state.
 */
#include "ai/providers/one_shot.hpp"

#include <mutex>

#include "ai/providers/request_bodies.hpp"
#include "ai/providers/system_texts.hpp"
#include "ai/providers/token_refresh.hpp"
#include "core/json/writer.hpp"

namespace norvi::ai {

namespace {

using json::Array;
using json::Object;
using json::Value;

// The value at a path of keys and first elements; null when a step finds nothing.
const Value* at_path(const Value& root, std::initializer_list<std::string_view> path) {
  // "[0]" is the one step that means an array's first element; each other step is a key. On
  // {"choices": [{"text": "Hi"}]} the path choices, [0], text ends at "Hi". The result points into
  // root and must not outlive it. An empty path gives root itself.
  const Value* here = &root;
  for (std::string_view step : path) {
    if (step == "[0]") {
      if (!here->is_array() || here->as_array().empty()) return nullptr;
      here = &here->as_array().front();
    } else {
      here = here->find(step);
      if (here == nullptr) return nullptr;
    }
  }
  return here;
}

ProviderResult<std::string> text_at(const Value& answer, std::initializer_list<std::string_view> path) {
  const Value* text = at_path(answer, path);
  if (text == nullptr || !text->is_string()) return ProviderFailure(FailureMessage{unsupported_response_error()});
  return text->as_string();
}

ProviderResult<Value> post(const AiConfigState& state, const platform::HttpRequest& request) {
  return read_provider_json(state.client().send(request));
}

const std::string* function_name(const Value& call) {
  const Value* name = at_path(call, {"function", "name"});
  return name != nullptr && name->is_string() ? &name->as_string() : nullptr;
}

bool catalogue_has(const Array& catalogue, std::string_view name) {
  if (name.empty()) return false;
  for (const Value& definition : catalogue) {
    const Value* own = definition.find("name");
    if (own != nullptr && own->is_string() && own->as_string() == name) return true;
  }
  return false;
}

ProviderResult<std::string> openai_complete(const Value& context, std::string_view system_text,
                                            std::string_view message, const ProviderCredential& credential,
                                            const AiConfigState& state, const AiProviderConfig& entry,
                                            const Array& catalogue) {
  const bool offer_tools = !catalogue.empty();
  const std::string url = openai_chat_url(entry);
  std::vector<Value> messages = openai_messages(system_text, message, context);

  Object body;
  body.set("model", entry.model);
  // The list is copied here because the tool round adds to it and sends it again.
  body.set("messages", Array(messages));
  if (offer_tools) body.set("tools", openai_tool_definition(catalogue));
  platform::HttpRequest request = json_post_request(url, body);
  add_openai_auth_header(request, entry, credential);

  ProviderResult<Value> first = post(state, request);
  if (auto* failure = std::get_if<ProviderFailure>(&first)) return *failure;
  const Value& answer = std::get<Value>(first);
  const Value* content = at_path(answer, {"choices", "[0]", "message", "content"});
  // Text ends the work here even when tool calls came with it. The pointers content and calls
  // reach into first, which has to stay alive and unchanged until the end.
  if (content != nullptr && content->is_string()) return content->as_string();
  if (!offer_tools) return ProviderFailure(FailureMessage{unsupported_response_error()});

  // The tool round: every call is answered with the screen context and the question is asked
  // once more, without tools.
  const Value* calls = at_path(answer, {"choices", "[0]", "message", "tool_calls"});
  if (calls == nullptr || !calls->is_array()) return ProviderFailure(FailureMessage{unsupported_response_error()});
  for (const Value& call : calls->as_array()) {
    // All calls are checked before any is answered, so one name outside the catalogue fails the
    // whole completion and no second request goes out.
    const std::string* name = function_name(call);
    if (!catalogue_has(catalogue, name != nullptr ? *name : std::string_view())) {
      return ProviderFailure(FailureMessage{std::string(kDisallowedTool)});
    }
  }
  Object reply_content;
  reply_content.set("screenContext", screen_context(context));
  // No tool runs: each call gets this same text, whatever its name and arguments.
  const std::string reply_text = json::to_compact_text(Value(std::move(reply_content)));
  // The model's message goes back with the calls that can be answered (those with an id).
  Object said;
  Array answerable;
  for (const Value& call : calls->as_array()) {
    const Value* id = call.find("id");
    // The API wants a tool message for each call that the assistant message repeats, matched by
    // id. A call without a string id could get none, so it is left out of both: of three calls
    // with one lacking an id, two go back with two replies.
    if (id != nullptr && id->is_string()) answerable.push_back(call);
  }
  said.set("role", "assistant");
  said.set("content", content != nullptr && content->is_string() ? *content : Value(nullptr));
  said.set("tool_calls", answerable);
  messages.push_back(std::move(said));
  for (const Value& call : answerable) {
    const Value* id = call.find("id");
    Object reply;
    reply.set("role", "tool");
    reply.set("tool_call_id", *id);
    reply.set("content", reply_text);
    messages.push_back(std::move(reply));
  }
  Object second_body;
  // Without a tools field the model is offered no call, so the round does not repeat. If this
  // answer holds no text either, text_at turns it into a failure.
  second_body.set("model", entry.model);
  second_body.set("messages", Array(std::move(messages)));
  platform::HttpRequest second = json_post_request(url, second_body);
  add_openai_auth_header(second, entry, credential);
  ProviderResult<Value> again = post(state, second);
  if (auto* failure = std::get_if<ProviderFailure>(&again)) return *failure;
  return text_at(std::get<Value>(again), {"choices", "[0]", "message", "content"});
}

ProviderResult<std::string> anthropic_complete(const Value& context, std::string_view system_text,
                                               std::string_view message, const ProviderCredential& credential,
                                               const AiConfigState& state, const AiProviderConfig& entry,
                                               const Array& catalogue) {
  if (!credential) return ProviderFailure(FailureMessage{std::string(kAnthropicCredentialMissing)});
  Object body;
  body.set("model", entry.model);
  // The Messages API requires max_tokens; a longer answer is cut at 4096 tokens.
  body.set("max_tokens", 4096);
  body.set("system", anthropic_system_text(system_text, context));
  body.set("messages", Array(anthropic_messages(message, context)));
  if (!catalogue.empty()) body.set("tools", anthropic_tool_definition(catalogue));
  platform::HttpRequest request = json_post_request(entry.endpoint + "/messages", body);
  add_anthropic_headers(request, *credential);
  ProviderResult<Value> answer = post(state, request);
  if (auto* failure = std::get_if<ProviderFailure>(&answer)) return *failure;
  // Only the first content block is read. There is no tool round here, so an answer that opens
  // with a tool call fails as an unsupported response.
  return text_at(std::get<Value>(answer), {"content", "[0]", "text"});
}

ProviderResult<std::string> gemini_complete(const Value& context, std::string_view system_text,
                                            std::string_view message, const ProviderCredential& credential,
                                            const AiConfigState& state, const AiProviderConfig& entry,
                                            const Array& catalogue) {
  if (!credential) return ProviderFailure(FailureMessage{std::string(kGeminiCredentialMissing)});
  // The model name goes into the URL path and not into the body, which is why it is
  // percent-encoded.
  const std::string url = entry.endpoint + "/models/" + platform::percent_encode(entry.model) + ":generateContent";
  Object body;
  body.set("systemInstruction", gemini_system_instruction(gemini_system_text(system_text, context)));
  body.set("contents", Array(gemini_contents(message, context)));
  if (!catalogue.empty()) body.set("tools", gemini_function_declarations(catalogue));
  platform::HttpRequest request = json_post_request(url, body);
  add_gemini_auth_header(request, *credential);
  ProviderResult<Value> answer = post(state, request);
  if (auto* failure = std::get_if<ProviderFailure>(&answer)) return *failure;
  return text_at(std::get<Value>(answer), {"candidates", "[0]", "content", "parts", "[0]", "text"});
}

std::string with_reconnect(std::string_view lead) { return std::string(lead) + std::string(kReconnect); }

}  // namespace

ProviderResult<std::string> provider_complete_once(const Value& context, std::string_view system_text,
                                                   std::string_view message, const ProviderCredential& credential,
                                                   const AiConfigState& state, const AiProviderConfig& entry,
                                                   const Array& tools) {
  switch (entry.kind) {
    case AiProviderKind::Anthropic:
      return anthropic_complete(context, system_text, message, credential, state, entry, tools);
    case AiProviderKind::Gemini:
      return gemini_complete(context, system_text, message, credential, state, entry, tools);
    // Each kind without a case of its own uses the OpenAI form, so a new kind lands here unless it
    // gets one. This form also accepts an empty credential, which the other two refuse.
    default:
      return openai_complete(context, system_text, message, credential, state, entry, tools);
  }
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
  // An API key cannot be renewed, so a refusal ends here with "AI provider rejected the API key.
  // Reconnect this provider in Settings → AI." The space at the end of the lead separates the two
  // sentences.
  if (!is_sign_in(credential)) return make_error(with_reconnect("AI provider rejected the API key. "));

  Result<OAuthCredential> renewed = renew_refused_sign_in(state, *entry, std::get<OAuthCredential>(*credential));
  if (!renewed) return make_error(renewed.message());
  // The renewed credential is passed on directly, not read from the store again. A second refusal
  // is final, since nothing below renews once more.
  ProviderResult<std::string> retry = provider_complete_once(context, system_text, message,
                                                             ProviderCredential(*renewed), state, *entry, tools);
  if (auto* text = std::get_if<std::string>(&retry)) return std::move(*text);
  (void)state.mark_needs_attention(entry->id);
  const ProviderFailure& again = std::get<ProviderFailure>(retry);
  if (const auto* shown = std::get_if<FailureMessage>(&again)) return make_error(shown->text);
  return make_error(with_reconnect("AI provider authentication failed. "));
}

Result<OAuthCredential> renew_refused_sign_in(AiConfigState& state, const AiProviderConfig& entry,
                                              const OAuthCredential& used) {
  // One refresh at a time per provider: a caller that waited for another one's refresh uses the
  // credential that one stored instead of renewing it once more.
  const std::shared_ptr<std::mutex> refresh_lock = state.refresh_lock(entry.id);
  std::lock_guard refreshing(*refresh_lock);
  Result<ProviderCredential> current = load_credential(state, entry);
  // Say two callers were refused with token A. The first one renews it and stores B. The second
  // one then gets the lock, loads B, sees that it differs from A and returns it. Equal tokens
  // leave the renewal to this caller.
  if (current && is_sign_in(*current) && std::get<OAuthCredential>(**current).access_token != used.access_token) {
    return std::get<OAuthCredential>(**current);
  }
  Result<OAuthCredential> refreshed = refresh_oauth_token(state, entry, used);
  if (!refreshed) {
    (void)state.mark_needs_attention(entry.id);
    return make_error(refreshed.message() + " " + std::string(kReconnect));
  }
  // The new credential is stored while the lock is still held, so the next caller in line finds
  // it. If the store fails, the caller gets an error and not the renewed token.
  if (Status stored = store_credential(state, entry.id, records::write_oauth_credential_compact(*refreshed)); !stored) {
    return make_error(stored.message());
  }
  return refreshed;
}

Result<std::string> complete_text(AiConfigState& state, std::string_view provider_id, std::string_view system,
                                  std::string_view message) {
  // An empty tool list keeps the OpenAI form out of its tool round, so one attempt is one request.
  return complete_with_provider(state, provider_id, system, message, Value(Object{}), Array{});
}

}  // namespace norvi::ai
