/*
 * complete_with_provider looks up the provider entry and its credential, then hands both to
 * provider_complete_once, which runs one exchange: a first request, at most one round of tool
 * calls, and a second request carrying their results. Failures come back as a ProviderFailure, in
 * which a FailureMessage is text for the author and the other case means the credential was
 * refused; only the outer function acts on that difference. The conversation and the turns are
 * locals, so a repeated exchange starts again from its first conversation.
 */
#include "ai/chat/completion.hpp"

#include "ai/chat/chat_loops.hpp"
#include "ai/chat/families/family.hpp"
#include "ai/providers/system_texts.hpp"
#include "ai/providers/token_refresh.hpp"

namespace norvi::ai {

namespace {

using json::Array;
using json::Object;
using json::Value;

// An empty name never matches, even if a definition carries one, so a call without a name counts
// as not offered.
bool catalogue_has(const Array& catalogue, std::string_view name) {
  if (name.empty()) return false;
  for (const Value& definition : catalogue) {
    const Value* own = definition.find("name");
    if (own != nullptr && own->is_string() && own->as_string() == name) return true;
  }
  return false;
}

// One request and its whole answer's text and calls.
ProviderResult<StreamedTurn> ask(const AiConfigState& state, const ProviderFamily& family,
                                 const FamilyRequest& request, const std::vector<Value>& conversation,
                                 const Array& tools) {
  // Kept in a local because the URL is needed again when the answer is read.
  const platform::HttpRequest sent = family.request(request, conversation, tools, Delivery::whole);
  ProviderResult<Value> answer = read_provider_json(state.client().send(sent), sent.url);
  if (auto* failure = std::get_if<ProviderFailure>(&answer)) return *failure;
  return family.read_whole_answer(std::get<Value>(answer));
}

// Success depends on saw_text, not on the length of the text: an answer whose text is empty still
// completes, while one that holds only tool calls becomes the unsupported-response failure.
ProviderResult<std::string> text_of(const StreamedTurn& turn) {
  if (!turn.saw_text) return ProviderFailure(FailureMessage{unsupported_response_error()});
  return turn.text;
}

// A call run through the tool dispatch: its result, or for a change that would wait for the
// author, the held proposal dropped and the refusal.
Value run_one_shot_call(const OneShotTools& acting, const StreamedToolCall& call, Value arguments,
                        const Value& context, const AiProviderConfig& entry) {
  // acting.state must not be null here; provider_complete_once checks that before the first call
  // runs.
  ToolDispatchOutcome dispatched =
      dispatch_ai_tool(*acting.state, acting.window_label, call.name, std::move(arguments), context, entry, "");
  if (auto* completed = std::get_if<ToolDispatchOutcome::Completed>(&dispatched.outcome)) {
    return std::move(completed->value);
  }
  if (const auto* failed = std::get_if<ToolDispatchOutcome::Failed>(&dispatched.outcome)) {
    // A failed tool does not end the exchange: its error becomes the result that the model reads
    // in the second request.
    return tool_error_with_hint(failed->message);
  }
  const ToolProposal& proposal = std::get<ToolDispatchOutcome::Pending>(dispatched.outcome).proposal;
  (void)cancel_tool_mutation(*acting.state, acting.window_label, proposal.id);
  Object refused;
  refused.set("cancelled", true);
  refused.set("error", kApprovalNotAsked);
  refused.set("proposalId", proposal.id);
  return refused;
}

// The two parts are joined without a separator, so the lead has to bring its own trailing space.
std::string with_reconnect(std::string_view lead) { return std::string(lead) + std::string(kReconnect); }

}  // namespace

ProviderResult<std::string> provider_complete_once(const Value& context, std::string_view system_text,
                                                   std::string_view message, const ProviderCredential& credential,
                                                   const AiConfigState& state, const AiProviderConfig& entry,
                                                   const Array& tools, const OneShotTools& acting) {
  const ProviderFamily& family = family_of(entry);
  // Checked before a request is built, because a family may dereference the credential there, as
  // the Anthropic one does.
  if (std::optional<std::string> missing = family.missing_credential(credential)) {
    return ProviderFailure(FailureMessage{*missing});
  }
  const FamilyRequest request{context, system_text, message, entry, credential};
  std::vector<Value> conversation = family.first_conversation(request);
  ProviderResult<StreamedTurn> first = ask(state, family, request, conversation, tools);
  if (auto* failure = std::get_if<ProviderFailure>(&first)) return *failure;
  // turn refers into first, and each RanCall below refers into turn.tool_calls, so first must stay
  // in place and the call list unchanged until append_round has run.
  StreamedTurn& turn = std::get<StreamedTurn>(first);
  // Dropping comes before the emptiness test, so an answer whose calls all lack a name ends as
  // plain text. In a family that keeps such calls, they fail the catalogue check below.
  if (family.drops_unnamed()) drop_unnamed_tool_uses(turn.tool_calls);
  // Calls of an answer that was offered no tools are no round: the answer is its text.
  if (turn.tool_calls.empty() || tools.empty()) return text_of(turn);

  // The tool round: only tools that were offered run, and only where there is a project to run
  // them on; a call without an id cannot be answered and is not run.
  for (const StreamedToolCall& call : turn.tool_calls) {
    // This loop finishes before the first call runs. Given one call to an offered tool and then
    // one to an unknown tool, the exchange fails with neither run; a check inside the run loop
    // would come after the first call had already taken effect.
    if (acting.state == nullptr || !catalogue_has(tools, call.name)) {
      return ProviderFailure(FailureMessage{std::string(kDisallowedTool)});
    }
  }
  std::vector<RanCall> ran;
  for (const StreamedToolCall& call : turn.tool_calls) {
    if (call.id.empty()) continue;
    Value arguments = tool_call_arguments(call.arguments);
    // The arguments are passed as a copy, not moved, because the round sent back to the model
    // needs them again.
    Value result = run_one_shot_call(acting, call, arguments, context, entry);
    // The call goes back to the model as it ran; arguments that were refused stand as none.
    if (!arguments.is_object()) arguments = Value(Object{});
    ran.push_back(RanCall{call, std::move(arguments), std::move(result)});
  }
  // Reached when every call lacked an id. There is no result to send, so the first answer's text
  // has to serve.
  if (ran.empty()) return text_of(turn);
  family.append_round(conversation, turn.text, ran);
  ProviderResult<StreamedTurn> again = ask(state, family, request, conversation, tools);
  if (auto* failure = std::get_if<ProviderFailure>(&again)) return *failure;
  // Calls in the second answer are not run. If it holds calls and no text, text_of turns it into a
  // failure, which limits an exchange to one tool round.
  return text_of(std::get<StreamedTurn>(again));
}

Result<std::string> complete_with_provider(AiConfigState& state, std::string_view provider_id,
                                           std::string_view task_prompt, std::string_view message,
                                           const Value& context, const Array& tools, const OneShotTools& acting) {
  const std::string system_text = voice_and_language_wrap(task_prompt);
  const std::optional<AiProviderConfig> entry = find_provider(state.snapshot(), provider_id);
  if (!entry) return make_error(std::string(kNoProviderConfigured));
  Result<ProviderCredential> loaded = load_credential(state, *entry);
  if (!loaded) return make_error(loaded.message());
  const ProviderCredential credential = std::move(loaded).value();

  ProviderResult<std::string> first =
      provider_complete_once(context, system_text, message, credential, state, *entry, tools, acting);
  if (auto* text = std::get_if<std::string>(&first)) return std::move(*text);
  const ProviderFailure& failure = std::get<ProviderFailure>(first);
  if (const auto* shown = std::get_if<FailureMessage>(&failure)) return make_error(shown->text);
  // Only a sign-in can be renewed, so a refused API key ends here. The std::get below relies on
  // this test, since it throws for any other kind of secret.
  if (!is_sign_in(credential)) return make_error(with_reconnect("AI provider rejected the API key. "));

  Result<OAuthCredential> renewed = renew_refused_sign_in(state, *entry, std::get<OAuthCredential>(*credential));
  if (!renewed) return make_error(renewed.message());
  // The renewed credential gets a single try: a second refusal is reported with the reconnect text
  // and not renewed again.
  ProviderResult<std::string> retry = provider_complete_once(context, system_text, message,
                                                             ProviderCredential(*renewed), state, *entry, tools, acting);
  if (auto* text = std::get_if<std::string>(&retry)) return std::move(*text);
  (void)state.mark_needs_attention(entry->id);
  const ProviderFailure& again = std::get<ProviderFailure>(retry);
  if (const auto* shown = std::get_if<FailureMessage>(&again)) return make_error(shown->text);
  return make_error(with_reconnect("AI provider authentication failed. "));
}

Result<std::string> complete_text(AiConfigState& state, std::string_view provider_id, std::string_view system,
                                  std::string_view message) {
  // The default OneShotTools has a null state, which is never dereferenced: with an empty tool
  // list the exchange returns the first answer's text before it looks at any call.
  return complete_with_provider(state, provider_id, system, message, Value(Object{}), Array{}, OneShotTools{});
}

}  // namespace norvi::ai
