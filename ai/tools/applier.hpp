#pragma once

// The one road by which the assistant changes a project: the arguments are read again and
// checked against the window's project as it stands, the change is saved and recorded as one
// undoable step ("AI: " and the tool's name, or part of the window's open history group).

#include <string>
#include <string_view>

#include "ai/tools/catalogue.hpp"
#include "core/json/value.hpp"
#include "workspace/workspace.hpp"

namespace norvi::ai {

workspace::WorkspaceResult<workspace::WorkspaceState> apply_ai_action(workspace::Workspace& workspace,
                                                                      std::string_view window, AiTool tool,
                                                                      const json::Value& arguments);

// "AI: " and the tool name with blanks for underscores.
std::string ai_history_label(AiTool tool);

// The change of one tool on a project value (bodies loaded); the project may be left changed on
// a refusal, so callers keep it only on success.
workspace::WorkspaceStatus apply_ai_project_change(model::Project& project, AiTool tool,
                                                   const json::Value& arguments);

}  // namespace norvi::ai
