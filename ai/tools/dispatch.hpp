#pragma once

// Running a model's tool call: read tools at once, the memory tools at once, and every change
// of the project checked on a snapshot, then either applied through the applier or held as a
// proposal until the author confirms or cancels it from the window that started the chat run.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "ai/tools/catalogue.hpp"
#include "ai/tools/one_shot.hpp"
#include "ai/tools/preparation.hpp"
#include "core/json/value.hpp"
#include "core/records/ai_provider.hpp"
#include "workspace/poisoning_mutex.hpp"
#include "workspace/workspace.hpp"

namespace norvi::ai {

// A change that waits for the author's decision.
struct ToolProposal {
  std::string id;  // "proposal-" and a record id
  std::string tool_name;
  AiToolClass tool_class = AiToolClass::edit;
  std::string summary;
  json::Value arguments;
  std::optional<ProposalDetail> detail;
  friend bool operator==(const ToolProposal&, const ToolProposal&) = default;
};

// {"id", "toolName", "class", "summary", "arguments", "detail"} in this order; no "detail" when
// there is none.
std::string tool_proposal_json_text(const ToolProposal& proposal);

struct PendingMutation {
  std::string window_label;
  std::string run_id;  // the chat run that made the call
  ToolProposal proposal;
};

struct ToolDispatchOutcome {
  struct Completed {
    json::Value value;
    std::uint64_t duration_ms = 0;
  };
  struct Failed {
    std::string message;
  };
  struct Pending {
    ToolProposal proposal;
  };
  std::variant<Completed, Failed, Pending> outcome;
};

class AiToolState {
 public:
  explicit AiToolState(std::shared_ptr<workspace::Workspace> workspace) : workspace_(std::move(workspace)) {}

  workspace::Workspace& workspace() const { return *workspace_; }

  // The held proposal's entry, for inspection; none when it is not held.
  std::optional<PendingMutation> pending(std::string_view proposal_id);
  bool run_approves_all(std::string_view run_id);

 private:
  friend ToolDispatchOutcome dispatch_ai_tool(AiToolState&, std::string_view, std::string_view, json::Value,
                                              const json::Value&, const records::AiProviderConfig&,
                                              std::string_view);
  friend OneShotReceiver register_tool_waiter(AiToolState&, std::string_view);
  friend workspace::WorkspaceResult<workspace::WorkspaceState> confirm_tool_mutation(
      AiToolState&, std::string_view, std::string_view, bool, const std::optional<std::string>&);
  friend bool cancel_tool_mutation(AiToolState&, std::string_view, std::string_view);
  friend void clear_run_approve_all(AiToolState&, std::string_view);
  friend void forget_window_proposals(AiToolState&, std::string_view);
  friend class ToolStateAccess;

  std::shared_ptr<workspace::Workspace> workspace_;
  workspace::PoisoningMutex pending_lock_{"AI pending mutation lock poisoned"};
  std::unordered_map<std::string, PendingMutation> pending_mutations_;
  workspace::PoisoningMutex waiter_lock_{"AI tool waiter lock poisoned"};
  std::unordered_map<std::string, OneShotSender> tool_waiters_;
  workspace::PoisoningMutex approve_all_lock_{"AI approve-all lock poisoned"};
  std::unordered_set<std::string> approve_all_runs_;
};

std::shared_ptr<AiToolState> new_ai_tool_state(std::shared_ptr<workspace::Workspace> workspace);

inline constexpr std::string_view kUnreadableToolArguments =
    "The arguments of this tool call are not a JSON object. Send the call again with its arguments as one JSON "
    "object.";

// One tool call of a chat run. Only the provider's two "always allow" flags are read. Arguments
// that are no object, and a change that would fail on the window's project as it stands (an
// unknown card, board or column, an id of another project, a missing value), are refused at
// once; only a change that can be applied is held for the author.
ToolDispatchOutcome dispatch_ai_tool(AiToolState& state, std::string_view window, std::string_view tool_name,
                                     json::Value arguments, const json::Value& context,
                                     const records::AiProviderConfig& provider, std::string_view run_id);

// The channel on which the tool step waits for the author's decision on the proposal.
OneShotReceiver register_tool_waiter(AiToolState& state, std::string_view proposal_id);

// Applies the held change for the window that proposed it; with `approve_all` and the run id
// of that proposal's chat run, the run's later edits are applied without asking.
workspace::WorkspaceResult<workspace::WorkspaceState> confirm_tool_mutation(AiToolState& state,
                                                                            std::string_view window,
                                                                            std::string_view proposal_id,
                                                                            bool approve_all,
                                                                            const std::optional<std::string>& run_id);
// Drops the held change; false when the window holds no such proposal.
bool cancel_tool_mutation(AiToolState& state, std::string_view window, std::string_view proposal_id);
void clear_run_approve_all(AiToolState& state, std::string_view run_id);
// A closing window's proposals go with it; their waiting tool steps wake as cancelled.
void forget_window_proposals(AiToolState& state, std::string_view window);

// The chat run's "AI changes" history group; each answers the workspace error's text.
std::optional<std::string> begin_ai_changes_group(workspace::Workspace& workspace, std::string_view window);
std::optional<std::string> end_ai_changes_group(workspace::Workspace& workspace, std::string_view window);

}  // namespace norvi::ai
