/*
 * Takes a model's tool call from its name and JSON arguments to a completed, failed or pending
 * outcome. A pending change is filed in AiToolState under its proposal id; confirming, cancelling
 * or closing the window removes it and sends a JSON answer to the waiter registered under the same
 * id. A decision reaches only a waiter that is already registered, so registration has to come
 * first. Separate locks guard the proposals, the waiters and the runs with approve-all, and no
 * function here holds two of them at once.
 */
#include "ai/tools/dispatch.hpp"

#include <chrono>

#include "ai/tools/applier.hpp"
#include "ai/tools/read_tools.hpp"
#include "ai/tools/tool_args.hpp"
#include "core/json/writer.hpp"
#include "core/model/ids.hpp"
#include "core/model/text_rules.hpp"
#include "ai/tools/conversation_ops.hpp"

namespace norvi::ai {
namespace {

using Clock = std::chrono::steady_clock;
using workspace::WorkspaceResult;
using workspace::WorkspaceState;

ToolDispatchOutcome failed(std::string message) { return {ToolDispatchOutcome::Failed{std::move(message)}}; }

ToolDispatchOutcome completed(json::Value value, Clock::time_point started) {
  const Clock::duration spent = Clock::now() - started;
  // A negative duration would become a huge number in the unsigned cast, hence the floor at zero.
  // The cast to milliseconds truncates: 1.9 ms is reported as 1.
  const auto ms = spent.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(spent).count();
  return {ToolDispatchOutcome::Completed{std::move(value), static_cast<std::uint64_t>(ms)}};
}

// The fact of a memory tool: the first of its keys that holds a string, trimmed.
std::optional<std::string> memory_fact(const json::Value& arguments, AiTool tool) {
  // The order of the keys is their priority: {"text": "b", "fact": "a"} gives "a". A key whose
  // value is not a string is passed over.
  for (std::string_view key : {"fact", "text", "memory", "query"}) {
    // Only forgetting accepts "query". The break ends the whole search, which is right only while
    // "query" is the last key.
    if (key == "query" && tool != tool::forget_project_fact) break;
    if (const std::string* text = text_arg(arguments, key)) {
      const std::string_view trimmed = model::trim_white_space(*text);
      // A blank string ends the search instead of trying the next key: {"fact": " ", "text": "x"}
      // gives none, and the call is refused.
      if (trimmed.empty()) return std::nullopt;
      return std::string(trimmed);
    }
  }
  return std::nullopt;
}

// The answer a waiting tool step gets in place of a result. The error is set when a confirmed
// change could not be applied, and absent when the proposal was cancelled or its window closed.
json::Value cancelled_value(std::string_view proposal_id, const std::optional<std::string>& error) {
  json::Object value;
  value.set("cancelled", true);
  if (error) value.set("error", *error);
  value.set("proposalId", proposal_id);
  return value;
}

}  // namespace

std::optional<PendingMutation> AiToolState::pending(std::string_view proposal_id) {
  auto lock = pending_lock_.lock();
  const auto found = pending_mutations_.find(std::string(proposal_id));
  if (found == pending_mutations_.end()) return std::nullopt;
  // Returns a copy made under the lock, so it stays valid after the entry is removed, and changing
  // it does not touch the held proposal.
  return found->second;
}

bool AiToolState::run_approves_all(std::string_view run_id) {
  auto lock = approve_all_lock_.lock();
  // The empty check spares building a std::string key when no run has approve-all.
  return !approve_all_runs_.empty() && approve_all_runs_.contains(std::string(run_id));
}

std::string tool_proposal_json_text(const ToolProposal& proposal) {
  json::Writer writer(json::Layout::compact);
  writer.begin_object();
  writer.key("id");
  writer.string(proposal.id);
  writer.key("toolName");
  writer.string(proposal.tool_name);
  writer.key("class");
  writer.string(tool_class_spelling(proposal.tool_class));
  writer.key("summary");
  writer.string(proposal.summary);
  writer.key("arguments");
  writer.value(proposal.arguments);
  // The text is taken while the object is still open, because the detail comes as ready JSON text
  // and is appended by hand. The closing brace follows below, so the writer must not end the
  // object itself.
  std::string text = writer.take();
  if (proposal.detail) {
    text += ",\"detail\":";
    text += proposal_detail_json_text(*proposal.detail);
  }
  text += '}';
  return text;
}

std::shared_ptr<AiToolState> new_ai_tool_state(std::shared_ptr<workspace::Workspace> workspace) {
  return std::make_shared<AiToolState>(std::move(workspace));
}

ToolDispatchOutcome dispatch_ai_tool(AiToolState& state, std::string_view window, std::string_view tool_name_text,
                                     json::Value arguments, const json::Value& context,
                                     const records::AiProviderConfig& provider, std::string_view run_id) {
  const Clock::time_point started = Clock::now();
  const AiTool tool = tool_index_by_name(tool_name_text);
  if (tool == kNoTool) return failed("Unknown Norvi tool.");
  // Checked before the tool's class is looked at, so read and memory tools can also count on an
  // object.
  if (!arguments.is_object()) return failed(std::string(kUnreadableToolArguments));
  workspace::Workspace& workspace = state.workspace();

  switch (tool_class(tool)) {
    case AiToolClass::read: {
      Result<json::Value> value = run_read_tool(workspace, window, tool, arguments, context);
      if (!value) return failed(value.message());
      return completed(*std::move(value), started);
    }
    case AiToolClass::memory: {
      const std::optional<std::string> fact = memory_fact(arguments, tool);
      if (!fact) return failed("fact is required.");
      // tool::remember_project_fact is the tool's index, ai::remember_project_fact the operation.
      // Any other memory tool falls to forgetting, so a third one would need its own branch.
      WorkspaceResult<json::Value> changed = tool == tool::remember_project_fact
                                                 ? ai::remember_project_fact(workspace, window, *fact)
                                                 : ai::forget_project_fact(workspace, window, *fact);
      if (!changed) return failed(changed.error().text());
      return completed(*std::move(changed), started);
    }
    case AiToolClass::edit:
    case AiToolClass::destructive: break;
  }

  const AiToolClass change_class = tool_class(tool);
  // Approve-all reaches edits only. In a run that has it, an edit is applied at once, but a
  // destructive call still becomes a proposal unless the provider's flag for destructive actions
  // is set.
  const bool approved_run = change_class == AiToolClass::edit && state.run_approves_all(run_id);
  const bool apply_now = change_class == AiToolClass::edit
                             ? approved_run || provider.always_allow_editing
                             : provider.always_allow_destructive_actions;

  Result<model::Project> snapshot = open_project_snapshot(workspace, window);
  if (!snapshot) return failed(snapshot.message());
  // Runs ahead of both paths, so a change that is applied at once is refused on the same grounds
  // as one that would be proposed.
  if (std::optional<std::string> refusal = prepare_tool_action(*snapshot, tool, arguments)) {
    return failed(std::move(*refusal));
  }

  if (apply_now) {
    WorkspaceResult<WorkspaceState> applied = apply_ai_action(workspace, window, tool, arguments);
    if (!applied) return failed(applied.error().text());
    return completed(tool_result_json(tool, &*snapshot, *applied, arguments), started);
  }

  ToolProposal proposal;
  // The detail and the summary are made before try_tool_action runs the change on this same
  // snapshot; afterwards they would describe a project that is already changed.
  proposal.detail = describe_split_or_combine(snapshot->cards, tool, arguments);
  proposal.id = "proposal-" + model::new_record_id();
  proposal.tool_name = std::string(tool_name(tool));
  proposal.tool_class = change_class;
  proposal.summary = proposal_summary(*snapshot, tool, arguments);
  // The author is asked only about a change that can be made: the change is tried on the
  // snapshot (which nothing else uses) and a refusal goes to the model at once.
  if (std::optional<std::string> refusal = try_tool_action(*snapshot, tool, arguments)) {
    return failed(std::move(*refusal));
  }
  // Moved only now, since the trial above is the last step that reads the arguments.
  proposal.arguments = std::move(arguments);
  {
    auto lock = state.pending_lock_.lock();
    // Filed before the outcome is returned, so whoever learns the id can already confirm or cancel
    // it. The map gets a copy because the proposal itself is moved into the outcome.
    state.pending_mutations_.insert_or_assign(proposal.id,
                                              PendingMutation{std::string(window), std::string(run_id), proposal});
  }
  return {ToolDispatchOutcome::Pending{std::move(proposal)}};
}

OneShotReceiver register_tool_waiter(AiToolState& state, std::string_view proposal_id) {
  auto [sender, receiver] = one_shot_channel();
  auto lock = state.waiter_lock_.lock();
  // Registering an id again replaces the earlier sender, and that assignment closes its channel:
  // the first receiver wakes with no value.
  state.tool_waiters_.insert_or_assign(std::string(proposal_id), std::move(sender));
  // A structured binding is not moved implicitly on return, so the move is spelled out.
  return std::move(receiver);
}

namespace {

// Takes the waiter filed under the proposal, if any, out of the state.
std::optional<OneShotSender> take_waiter(std::unordered_map<std::string, OneShotSender>& waiters,
                                         std::string_view proposal_id) {
  const auto found = waiters.find(std::string(proposal_id));
  if (found == waiters.end()) return std::nullopt;
  // Moving the sender out leaves an empty one in the map, so the erase below destroys it without
  // closing the channel.
  OneShotSender sender = std::move(found->second);
  waiters.erase(found);
  return sender;
}

}  // namespace

// Sends to a waiter after the lock that guards the waiters is released.
class ToolStateAccess {
 public:
  // A class because AiToolState grants its friendship to this name. When nobody waits under the
  // id, the value is dropped.
  static void answer_waiter(AiToolState& state, std::string_view proposal_id, json::Value value) {
    std::optional<OneShotSender> waiter;
    {
      auto lock = state.waiter_lock_.lock();
      waiter = take_waiter(state.tool_waiters_, proposal_id);
    }
    if (waiter) waiter->send(std::move(value));
  }
};

WorkspaceResult<WorkspaceState> confirm_tool_mutation(AiToolState& state, std::string_view window,
                                                      std::string_view proposal_id, bool approve_all,
                                                      const std::optional<std::string>& run_id) {
  PendingMutation pending;
  {
    auto lock = state.pending_lock_.lock();
    const auto found = state.pending_mutations_.find(std::string(proposal_id));
    if (found == state.pending_mutations_.end()) {
      return workspace::WorkspaceError::message("The proposed AI action is no longer available.");
    }
    // The entry stays in place on this refusal, so the window that owns the proposal can still
    // decide.
    if (found->second.window_label != window) {
      return workspace::WorkspaceError::message("The proposed AI action belongs to another window.");
    }
    // Taken and erased under one lock: a second confirm or a late cancel finds nothing, so the
    // change is applied at most once.
    pending = std::move(found->second);
    state.pending_mutations_.erase(found);
  }
  // Approve-all is honoured only for the chat run that made this proposal.
  if (approve_all && run_id && !run_id->empty() && *run_id == pending.run_id) {
    auto lock = state.approve_all_lock_.lock();
    // Recorded before the change is applied, so the approval stands even if this change fails.
    state.approve_all_runs_.insert(*run_id);
  }
  const AiTool tool = tool_index_by_name(pending.proposal.tool_name);
  // Taken before the change so that the result can refer to the earlier project. A failed snapshot
  // does not stop the confirmation; the result is then built with a null pointer.
  Result<model::Project> snapshot = open_project_snapshot(state.workspace(), window);
  WorkspaceResult<WorkspaceState> applied = apply_ai_action(state.workspace(), window, tool, pending.proposal.arguments);
  if (!applied) {
    const std::string message = applied.error().text();
    // The proposal is already gone, so a failed confirm cannot be repeated. Both sides learn of
    // it: the waiting step through this answer, the window through the returned error.
    ToolStateAccess::answer_waiter(state, proposal_id, cancelled_value(proposal_id, message));
    return applied.error();
  }
  ToolStateAccess::answer_waiter(
      state, proposal_id, tool_result_json(tool, snapshot ? &*snapshot : nullptr, *applied, pending.proposal.arguments));
  return applied;
}

bool cancel_tool_mutation(AiToolState& state, std::string_view window, std::string_view proposal_id) {
  {
    auto lock = state.pending_lock_.lock();
    const auto found = state.pending_mutations_.find(std::string(proposal_id));
    // An unknown id and another window's proposal both answer false, and the latter stays held.
    if (found == state.pending_mutations_.end() || found->second.window_label != window) return false;
    state.pending_mutations_.erase(found);
  }
  ToolStateAccess::answer_waiter(state, proposal_id, cancelled_value(proposal_id, std::nullopt));
  return true;
}

void clear_run_approve_all(AiToolState& state, std::string_view run_id) {
  auto lock = state.approve_all_lock_.lock();
  // Until this is called, run_approves_all keeps answering true for the run. Erasing a run that
  // was never added does nothing.
  state.approve_all_runs_.erase(std::string(run_id));
}

void forget_window_proposals(AiToolState& state, std::string_view window) {
  // The ids are collected under the pending lock and answered after its release, so the waiter
  // lock is not taken inside it.
  std::vector<std::string> dropped;
  {
    auto lock = state.pending_lock_.lock();
    for (auto it = state.pending_mutations_.begin(); it != state.pending_mutations_.end();) {
      if (it->second.window_label == window) {
        dropped.push_back(it->first);
        // erase returns the next entry; advancing the erased iterator would be undefined
        // behaviour.
        it = state.pending_mutations_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const std::string& id : dropped) ToolStateAccess::answer_waiter(state, id, cancelled_value(id, std::nullopt));
}

// The optional holds the error, so a value means failure and none means that the group was opened.
std::optional<std::string> begin_ai_changes_group(workspace::Workspace& workspace, std::string_view window) {
  workspace::WorkspaceStatus begun = workspace.begin_project_history_group(window, "AI changes");
  if (!begun) return begun.error().text();
  return std::nullopt;
}

std::optional<std::string> end_ai_changes_group(workspace::Workspace& workspace, std::string_view window) {
  // On success the returned workspace state is dropped; only an error's text is passed on.
  WorkspaceResult<WorkspaceState> ended = workspace.end_project_history_group(window);
  if (!ended) return ended.error().text();
  return std::nullopt;
}

}  // namespace norvi::ai
