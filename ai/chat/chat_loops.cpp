/*
 * Drives the exchange between model and tools until a turn asks for no tool, the round limit is
 * reached or something fails. `run_chat_with_tools` checks the credential and hands over to
 * `run_rounds`, which sends the conversation, collects the streamed turn and passes its calls in
 * order to `run_tool_step`. That step dispatches a call, reports its progress to the window and
 * blocks when the author has to decide. Progress is kept in the caller's `ChatLoopMemory`, which
 * changes only in whole rounds, so a later attempt can go on from it.
 */
#include "ai/chat/chat_loops.hpp"

#include <algorithm>

#include "ai/chat/families/family.hpp"
#include "ai/providers/model_output.hpp"
#include "ai/tools/catalogue.hpp"
#include "core/json/writer.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

namespace {

using json::Array;
using json::Object;
using json::Value;

// The text "cancelled" is also a signal: the run's job compares the outcome with it, and a
// different wording would end a stopped run as failed.
ChatLoopOutcome message(std::string text) { return ProviderFailure(FailureMessage{std::move(text)}); }

// The tool round, the same for every family.
ChatLoopOutcome run_rounds(const ChatLoopInput& input, const ProviderFamily& family) {
  const FamilyRequest request{input.context, input.system_text, input.message, input.provider, input.credential};
  const Array catalogue = ai_tool_catalogue();
  ChatLoopMemory& memory = input.memory;
  // On a second attempt the conversation already holds the finished rounds; building it again
  // would lose them.
  if (!memory.started) {
    memory.conversation = family.first_conversation(request);
    memory.started = true;
  }
  const ChatRun& run = *input.sink.run;
  while (true) {
    if (!run.live()) return message("cancelled");
    StreamedTurn turn;
    const StreamOutcome outcome =
        send_streamed(input.client, family.request(request, memory.conversation, catalogue, Delivery::streamed),
                      family.stream_handler(), turn, input.sink);
    if (outcome.failure) return message(*outcome.failure);
    // Kept apart from other failures so that the caller can renew the sign-in and try again. The
    // conversation has not changed since the refused request was built.
    if (outcome.status == 401) return ProviderFailure(Unauthorized{});
    if (outcome.status < 200 || outcome.status >= 300) {
      return message(request_rejected_message(platform::status_error(outcome.status)));
    }
    // Runs before the emptiness test, so a turn with nothing but unnamed calls ends the chat as a
    // normal answer.
    if (family.drops_unnamed()) drop_unnamed_tool_uses(turn.tool_calls);
    if (turn.tool_calls.empty()) return std::nullopt;
    // Counted before any tool of the turn runs: 25 rounds are carried out, and the 26th turn that
    // asks for tools gets the pause text and ends as a success. The count goes on across attempts.
    if (++memory.rounds > kMaxToolRounds) {
      report_tool_activity(input.sink, chat_event::TextDelta{std::string(kPausedText)});
      return std::nullopt;
    }
    std::vector<RanCall> ran;
    for (const StreamedToolCall& call : turn.tool_calls) {
      if (tool_index_by_name(call.name) == kNoTool) return message(std::string(kDisallowedTool));
      Value arguments = tool_call_arguments(call.arguments);
      report_tool_activity(input.sink, chat_event::ToolStarted{call.id, call.name, {}, arguments});
      std::optional<Value> result = run_tool_step(call.id, call.name, arguments, input.provider, input.scope,
                                                  input.tool_state, input.sink);
      if (!result) return message("cancelled");
      // The call goes back to the model as it ran; arguments that were refused stand as none.
      if (!arguments.is_object()) arguments = Value(Object{});
      ran.push_back(RanCall{call, std::move(arguments), *std::move(result)});
    }
    // Added only once every call of the turn has a result. An early return above leaves the
    // conversation as it was before the turn, without calls that have no answer.
    family.append_round(memory.conversation, turn.text, ran);
  }
}

bool starts_with(std::string_view text, std::string_view lead) { return text.substr(0, lead.size()) == lead; }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

ChatLoopOutcome run_chat_with_tools(const ChatLoopInput& input) {
  const ProviderFamily& family = family_of(input.provider);
  if (std::optional<std::string> missing = family.missing_credential(input.credential)) return message(*missing);
  return run_rounds(input, family);
}

// Blank text and "null" both give {}. A text such as "[1]" parses and comes back as an array,
// which the loop later records as {} in the conversation.
Value tool_call_arguments(const std::string& text) {
  if (model::trim_white_space(text).empty()) return Value(Object{});
  Result<Value> parsed = read_model_json(text);
  if (!parsed) return Value(text);
  if (parsed->is_null()) return Value(Object{});
  return *std::move(parsed);
}

std::optional<Value> run_tool_step(std::string_view call_id, std::string_view tool_name, Value arguments,
                                   const AiProviderConfig& provider, const ChatRunScope& scope,
                                   AiToolState& tool_state, const ChatEventSink& sink) {
  ToolDispatchOutcome dispatched = dispatch_ai_tool(tool_state, scope.window_label, tool_name, std::move(arguments),
                                                    scope.context, provider, scope.run_id);
  const std::string id(call_id);
  if (auto* completed = std::get_if<ToolDispatchOutcome::Completed>(&dispatched.outcome)) {
    report_tool_activity(sink, chat_event::ToolCompleted{id, completed->value, completed->duration_ms});
    return std::move(completed->value);
  }
  if (const auto* failed = std::get_if<ToolDispatchOutcome::Failed>(&dispatched.outcome)) {
    // The window gets the short wording, the model the full message with a hint on how to go on.
    report_tool_activity(sink, chat_event::ToolFailed{id, tool_error_summary(failed->message), 0});
    return tool_error_with_hint(failed->message);
  }
  auto& pending = std::get<ToolDispatchOutcome::Pending>(dispatched.outcome);
  // The waiter is registered before the window hears of the proposal, so a quick decision finds
  // it. The id is also read here before the proposal is moved away below.
  OneShotReceiver receiver = register_tool_waiter(tool_state, pending.proposal.id);
  report_tool_activity(sink, chat_event::PendingMutation{id, std::move(pending.proposal)});
  ChatRun& run = *sink.run;
  // The run keeps its own copy of the receiver, through which `stop` can end the wait below. A
  // false answer means the stop came first, and waiting now would block with nobody left to end
  // it.
  if (!run.wait_on(receiver)) return std::nullopt;
  std::optional<Value> decided = receiver.wait();
  run.done_waiting();
  if (!decided) return std::nullopt;
  report_tool_activity(sink, chat_event::ToolCompleted{id, *decided, 0});
  return decided;
}

void drop_unnamed_tool_uses(std::vector<StreamedToolCall>& calls) {
  calls.erase(std::remove_if(calls.begin(), calls.end(), [](const StreamedToolCall& call) { return call.name.empty(); }),
              calls.end());
}

std::string tool_error_summary(std::string_view message) {
  // The tests run in order and the first match wins. They depend on the wording of the tool
  // errors: "Card not found: Intro" is shortened, while a message that matches none is shown
  // unchanged.
  if (starts_with(message, "Card not found")) return "That card could not be found.";
  if (starts_with(message, "Board not found")) return "That board could not be found.";
  if (contains(message, "out of range")) return "That split line is out of range for the card.";
  if (contains(message, "Re-read get_board_outline")) {
    return "That board structure change did not match the board, so nothing changed.";
  }
  return std::string(message);
}

// A failed call is still a result for the model, so the loop goes on. The "Re-read
// get_board_outline" message gets no hint, as it names the tool itself.
Value tool_error_with_hint(std::string_view message) {
  Object result;
  result.set("error", true);
  result.set("message", message);
  if (starts_with(message, "Card not found")) {
    result.set("hint",
               "Use search_cards or get_board_outline to find the current title and id. Prefer card ids from recent "
               "tool results over titles from earlier turns; titles change after splits.");
  } else if (starts_with(message, "Board not found")) {
    result.set("hint", "Use list_boards or get_board_outline with the current board name or id.");
  } else if (contains(message, "out of range")) {
    result.set("hint",
               "Re-read with get_card_body; after an earlier split, target the card that still holds that passage, "
               "and prefer highest atLine first on the same card.");
  }
  return result;
}

}  // namespace norvi::ai
