/*
 * Carries the author's decision on a proposed change to the ai tool state, always with the calling
 * window's label. Both commands need that state and return its error when it is absent.
 */
#include "ipc/ai_tool_commands.hpp"

#include "ai/tools/dispatch.hpp"
#include "ipc/command_conventions.hpp"

namespace norvi::ipc {

Result<records::WorkspaceState> confirm_ai_tool_mutation(const CommandContext& context, std::string proposal_id,
                                                         std::optional<bool> approve_all,
                                                         std::optional<std::string> run_id) {
  Result<ai::AiToolState*> tools = require_service(context, context.services.ai_tools, "ai_tools");
  if (!tools) return tools.error();
  // An omitted approve_all counts as false, so approving more than this proposal has to be asked
  // for.
  workspace::WorkspaceResult<records::WorkspaceState> confirmed = ai::confirm_tool_mutation(
      **tools, context.window_label, proposal_id, approve_all.value_or(false), run_id);
  if (!confirmed) return make_error(confirmed.error().text());
  // Sent only after success. The calling window is left out because it receives the new state as
  // this command's answer.
  emit_to_other_windows(context, kWorkspaceRefresh, context.window_label);
  return *std::move(confirmed);
}

Result<bool> cancel_ai_tool_mutation(const CommandContext& context, std::string proposal_id) {
  Result<ai::AiToolState*> tools = require_service(context, context.services.ai_tools, "ai_tools");
  if (!tools) return tools.error();
  return ai::cancel_tool_mutation(**tools, context.window_label, proposal_id);
}

}  // namespace norvi::ipc
