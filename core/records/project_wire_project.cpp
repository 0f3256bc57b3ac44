#include "core/records/project_wire_project.hpp"

#include <utility>
#include <vector>

#include "core/json/read.hpp"

namespace norvi::records {

void summarize_cards(model::Project& project) {
  for (model::Card& card : project.cards) card.refresh_body_summary();
}

model::Project summarized_copy(model::Project& project) {
  struct PutBack {
    model::Project& project;
    std::vector<model::Card> cards;
    ~PutBack() { project.cards = std::move(cards); }
  } aside{project, std::move(project.cards)};
  project.cards.clear();
  model::Project copy = project;
  copy.cards.reserve(aside.cards.size());
  for (const model::Card& card : aside.cards) copy.cards.push_back(card.summarized());
  return copy;
}

WorkspaceState project_open_state(std::string root, model::Project project, HistoryAvailability history) {
  summarize_cards(project);
  return workspace_state::ProjectOpen{std::move(root), std::move(project), history};
}

std::string workspace_state_response(WorkspaceState state) {
  return json::to_compact(state);
}

}  // namespace norvi::records
