#pragma once

// Applying an import plan: into the project open in a window, as one undoable history step
// "Import file", or as a new project folder.
//
// The plan's pictures go into "attachments" and never replace a file there: a name already
// taken gets "-2", "-3" ... before its extension, a name too long for a file name is cut at the
// end of its stem (workspace::detail::write_under_free_name), and the card bodies refer to the
// names actually written. An import that fails leaves the project (and the folder of a new one) as it
// was.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/import_plan.hpp"
#include "store/project_store.hpp"
#include "workspace/workspace.hpp"

namespace norvi::import {

using records::ImportPlan;
using records::ImportResult;
using workspace::WorkspaceResult;

WorkspaceResult<ImportResult> apply_import_file(workspace::Workspace& workspace, std::string_view window,
                                                ImportPlan plan, const std::optional<std::string>& board_id,
                                                const std::optional<std::string>& column_id);

// The new project opens in the window; `progress` hears "Preparing folders", one step per card
// and "Saving history".
WorkspaceResult<ImportResult> import_new_project_with_progress(workspace::Workspace& workspace, std::string_view window,
                                                               const std::filesystem::path& parent, std::string_view name,
                                                               ImportPlan plan, const store::ProgressSink& progress);

// The plan's assets written into root/attachments under free names; the card bodies of the plan
// then refer to those names. Every asset is checked before the first is written. Answers the
// files written, so that a failure later on can remove them.
// A staged asset is read from `staged_folder` (see staged_assets.hpp).
WorkspaceResult<std::vector<std::filesystem::path>> write_import_assets(const std::filesystem::path& root,
                                                                        ImportPlan& plan,
                                                                        const std::filesystem::path& staged_folder);

}  // namespace norvi::import
