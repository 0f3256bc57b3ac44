#pragma once

// The workspace operations on saved filters. The criteria are stored as given, unchecked; the
// user interface does the matching. Each operation is one history entry ("Create filter",
// "Update filter", "Rename filter", "Delete filter").

#include <string>
#include <string_view>
#include <vector>

#include "core/model/project.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

WorkspaceResult<WorkspaceState> create_filter(Workspace& workspace, std::string_view window, std::string_view name,
                                              const std::vector<model::FilterCriterion>& criteria);
WorkspaceResult<WorkspaceState> update_filter(Workspace& workspace, std::string_view window,
                                              std::string_view filter_id, std::string_view name,
                                              const std::vector<model::FilterCriterion>& criteria);
WorkspaceResult<WorkspaceState> rename_filter(Workspace& workspace, std::string_view window,
                                              std::string_view filter_id, std::string_view name);
// The filter's file goes to the recycle bin before the save.
WorkspaceResult<WorkspaceState> delete_filter(Workspace& workspace, std::string_view window,
                                              std::string_view filter_id);

}  // namespace norvi::workspace
