#include "core/records/project_wire_project.hpp"

#include <utility>

#include "core/json/read.hpp"

namespace norvi::records {

void summarize_cards(model::Project& project) {
  for (model::Card& card : project.cards) card.refresh_body_summary();
}

WorkspaceState project_open_state(std::string root, model::Project project, HistoryAvailability history) {
  summarize_cards(project);
  return workspace_state::ProjectOpen{std::move(root), std::move(project), history};
}

std::string workspace_state_response(WorkspaceState state) {
  return json::to_compact(state);
}

}  // namespace norvi::records
