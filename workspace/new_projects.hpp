#pragma once

// New projects (blank, from a shipped or a user template, the tutorial, one whose folder the
// caller fills) and the user templates. Each new project's folder is complete before it appears
// under its name, its history starts at what was written, and it opens in the window.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/project.hpp"
#include "store/project_store.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

// The new folder is parent/<trimmed name>; the project opens in the window.
WorkspaceResult<WorkspaceState> create_project(Workspace& workspace, std::string_view window,
                                               const std::filesystem::path& parent, std::string_view name,
                                               const std::optional<std::string>& template_id);
WorkspaceResult<WorkspaceState> create_tutorial_project(Workspace& workspace, std::string_view window,
                                                        const std::filesystem::path& parent, std::string_view name,
                                                        const std::filesystem::path& seed);
// Takes no window.
WorkspaceResult<std::vector<TemplateSummary>> list_templates(Workspace& workspace);
WorkspaceStatus save_as_template(Workspace& workspace, std::string_view window, std::string_view name);

// A new project whose folder the caller fills: `build` is handed the trimmed name, a hidden
// sibling of parent/<name> and the store, writes everything the project holds there and
// answers the project. The folder takes its place only when complete, the project's history
// starts at what was built (side files included), and the project opens in the window with its
// search index marked as building. A failure at any step leaves nothing on disk.
using ProjectBuilder = std::function<WorkspaceResult<model::Project>(
    const std::string& name, const std::filesystem::path& folder, const store::ProjectStore& store)>;
WorkspaceResult<WorkspaceState> create_project_with(Workspace& workspace, std::string_view window,
                                                    const std::filesystem::path& parent, std::string_view name,
                                                    const ProjectBuilder& build);

}  // namespace norvi::workspace
