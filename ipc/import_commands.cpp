/*
 * Turns a source into an import plan for the page, and later writes the plan the page sends back
 * into the caller's project or a new one. Nothing is held here between those two calls, so the
 * plan itself carries all that the second one needs. Both apply functions note the plan's source
 * before moving the plan away, and record a usage event only once the import has succeeded. The
 * new-project path also runs a progress window, which must be closed on success and failure alike.
 */
#include "ipc/import_commands.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/read.hpp"
#include "import/import_ops.hpp"
#include "import/importer.hpp"
#include "import/staged_assets.hpp"
#include "ipc/app_services.hpp"
#include "ipc/command_conventions.hpp"
#include "ipc/project_opening.hpp"
#include "ipc/window_commands.hpp"

namespace norvi::ipc {

namespace {

// The source's numeric value indexes the enum's table of names, so the enumerators and that table
// must keep the same order.
void track_import(const CommandContext& context, records::ImportSourceKind source) {
  json::Object props;
  props.set("format", json::Value(std::string(json::EnumDecl<records::ImportSourceKind>::names[static_cast<std::size_t>(source)])));
  track_app_event(context.services, "project_import", json::Value(std::move(props)));
}

// The plan answered to the page: its pictures kept in staged files of the program's cache, so
// that the answer and the plan the page sends back name them and never carry their bytes.
Result<JsonText> preview(const CommandContext& context, const std::string& path, records::ImportSourceKind source,
                         std::optional<records::DocxSplitOption> split) {
  // The service keeps no state: every read stands alone.
  const import::ProjectImporter importer;
  auto plan =
      importer.read_import_plan(std::filesystem::path(path), source, split.value_or(records::DocxSplitOption::SingleCard));
  if (!plan) return make_error(plan.message());
  // A missing workspace or missing app folders is no error here: staging is skipped and the plan
  // is answered as it was read.
  auto found = workspace_of(context);
  const std::optional<platform::AppFolders> folders = found ? (*found)->app_folders() : std::nullopt;
  if (folders) {
    // Must come before the plan is written as JSON below, since the answer is to name the staged
    // files. A failed staging fails the whole preview.
    if (Status staged = import::stage_plan_assets(import::staged_assets_folder(folders->cache), *plan); !staged) {
      return staged.error();
    }
  }
  return JsonText{json::to_compact(*plan)};
}

}  // namespace

Result<JsonText> preview_import_file(const CommandContext& context, std::string path,
                                                records::ImportSourceKind source,
                                                std::optional<records::DocxSplitOption> split) {
  // Like read_file_bytes: the page names a source, the author chose it.
  auto* host = dynamic_cast<DesktopHost*>(context.app);
  // The cast gives null for a null app as well as for a host of another type, and both are refused
  // like a path that was not chosen.
  if (host == nullptr || !host->chosen_files().contains(path)) return make_error(kImportSourceNotChosen);
  return preview(context, path, source, split);
}

Result<JsonText> preview_import_new_project(const CommandContext& context, std::string path,
                                                       records::ImportSourceKind source,
                                                       std::optional<records::DocxSplitOption> split) {
  return preview(context, path, source, split);
}

Result<records::ImportResult> apply_import_file(const CommandContext& context, records::ImportPlan plan,
                                                std::optional<std::string> board, std::optional<std::string> column) {
  // Copied now because the lambda below moves the plan away, while the usage event still needs its
  // source afterwards.
  const records::ImportSourceKind source = plan.source;
  Result<records::ImportResult> imported = refreshing_others(context, on_workspace(context, [&](auto& w) {
    return import::apply_import_file(w, context.window_label, std::move(plan), board, column);
  }));
  if (imported) track_import(context, source);
  return imported;
}

Result<records::ImportResult> apply_import_new_project(const CommandContext& context, std::string parent,
                                                       std::string name, records::ImportPlan plan) {
  auto found = workspace_of(context);
  if (!found) return found.error();
  workspace::Workspace& workspace = **found;
  const records::ImportSourceKind source = plan.source;

  const NewProjectWindow target = new_project_window(context, workspace);
  const std::string progress_label = new_copy_window_label();
  open_copy_progress_window(context, progress_label);
  // The sink captures this call's locals by reference, so it must not be kept or called after this
  // function returns.
  const store::ProgressSink sink = [&](std::uint32_t done, std::uint32_t total, std::string_view label) {
    report_copy_progress(context, progress_label, done, total, std::string(label));
  };
  Result<records::ImportResult> imported =
      import::import_new_project_with_progress(workspace, target.label, std::filesystem::path(parent), name,
                                               std::move(plan), sink)
          .to_result();
  if (!imported) {
    // A failed import leaves through here, before the recent-projects entry, the usage event and
    // the index watch.
    close_copy_progress_window(context, progress_label);
    return imported.error();
  }
  record_recent_project(context, imported->workspace);
  track_import(context, source);
  watch_search_index_status(context, target.label);
  close_copy_progress_window(context, progress_label);
  show_new_project(context, target, imported->workspace);
  // When the project opened in another window, the caller is answered with its own session, not
  // the new project's. This has to stay last, because the recent-projects entry and the new window
  // both take the new project's state from the same field.
  if (!target.in_caller) imported->workspace = workspace.session_for_window(context.window_label);
  return imported;
}

}  // namespace norvi::ipc
