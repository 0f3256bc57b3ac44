// Saved filters: stored by the workspace, matched by the user interface.

#include "workspace/filter_ops.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/model/ids.hpp"
#include "workspace/board_ops.hpp"

namespace norvi::workspace {

namespace {

// A template so that one search serves a const project and one being changed: the pointer returned
// is const or not to match. The call to front() stands only inside decltype and is never run, so
// an empty list is fine and gives null.
template <class Project>
auto find_filter(Project& project, std::string_view filter_id) -> decltype(&project.filters.front()) {
  auto found = std::find_if(project.filters.begin(), project.filters.end(),
                            [&](const model::SavedFilter& filter) { return filter.id == filter_id; });
  return found == project.filters.end() ? nullptr : &*found;
}

// Gives the filter the trimmed name and, when given, the criteria.
WorkspaceResult<WorkspaceState> change_filter(Workspace& workspace, std::string_view window,
                                              std::string_view history_label, std::string_view filter_id,
                                              std::string_view name,
                                              const std::vector<model::FilterCriterion>* criteria) {
  // The name is settled before the change starts, so a refused name never reaches the project.
  WorkspaceResult<std::string> trimmed = required_name("Filter", name);
  if (!trimmed) return trimmed.error();
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    model::SavedFilter* filter = find_filter(project, filter_id);
    if (filter == nullptr) return WorkspaceError::message("filter not found");
    filter->name = *trimmed;
    // Null and empty differ here: null, as a rename passes, keeps the stored criteria, while an
    // empty list replaces them with none.
    if (criteria != nullptr) filter->criteria = *criteria;
    return {};
  }, ChangeOptions::recorded(history_label));
}

}  // namespace

WorkspaceResult<WorkspaceState> create_filter(Workspace& workspace, std::string_view window, std::string_view name,
                                              const std::vector<model::FilterCriterion>& criteria) {
  WorkspaceResult<std::string> trimmed = required_name("Filter", name);
  if (!trimmed) return trimmed.error();
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    // The filter goes to the end of the list under a fresh id. Names are not compared, so two
    // filters may share one, and the other operations find a filter by id alone.
    project.filters.push_back(model::SavedFilter{model::new_record_id(), *trimmed, criteria});
    return {};
  }, ChangeOptions::recorded("Create filter"));
}

WorkspaceResult<WorkspaceState> update_filter(Workspace& workspace, std::string_view window,
                                              std::string_view filter_id, std::string_view name,
                                              const std::vector<model::FilterCriterion>& criteria) {
  return change_filter(workspace, window, "Update filter", filter_id, name, &criteria);
}

WorkspaceResult<WorkspaceState> rename_filter(Workspace& workspace, std::string_view window,
                                              std::string_view filter_id, std::string_view name) {
  return change_filter(workspace, window, "Rename filter", filter_id, name, nullptr);
}

WorkspaceResult<WorkspaceState> delete_filter(Workspace& workspace, std::string_view window,
                                              std::string_view filter_id) {
  // An unknown filter is answered before the card bodies are read.
  const WorkspaceState shown = workspace.session_for_window(window);
  // The pointer leads into the state held above, which therefore has to stay alive until the check
  // is done.
  const auto* open = shown.open();
  if (open == nullptr) return WorkspaceError::no_project_open();
  if (find_filter(open->project(), filter_id) == nullptr) {
    return WorkspaceError::message("filter not found");
  }
  using Site = Workspace::ChangeSite;
  return workspace.run_change(window, [&](const Site& site, model::Project& project) -> WorkspaceStatus {
    // Looked up again because the first check ran on an earlier state: the filter may have gone
    // before this change began, and then no file should be touched for it.
    if (find_filter(project, filter_id) == nullptr) return WorkspaceError::message("filter not found");
    // The file goes first and the list entry second. If the file cannot be trashed, the callback
    // ends with the error while the filter is still in the list.
    if (store::StoreStatus trashed = site.store.trash_filter_file(site.root, filter_id); !trashed) {
      return trashed.error();
    }
    // erase_if moves the remaining filters within the list as it goes. A view that pointed at one
    // of their ids could change in the middle of the comparison; a copy cannot.
    const std::string id(filter_id);
    std::erase_if(project.filters, [&](const model::SavedFilter& filter) { return filter.id == id; });
    return {};
  }, ChangeOptions::recorded("Delete filter"));
}

}  // namespace norvi::workspace
