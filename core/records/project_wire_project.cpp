#include "core/records/project_wire_project.hpp"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/base/at_once.hpp"
#include "core/base/dispose_later.hpp"
#include "core/json/read.hpp"
#include "core/model/project_copy.hpp"

namespace norvi::records {

void summarize_cards(model::Project& project) {
  // Only a card holding its body has a summary to make, each its own: a long project's are made
  // on a few threads.
  std::vector<model::Card*> holding;
  for (model::Card& card : project.cards) {
    if (!card.body.empty()) holding.push_back(&card);
  }
  base::for_each_at_once(holding.size(), [&](std::size_t i) { holding[i]->refresh_body_summary(); });
}

namespace {

// Whether the card at place `i` keeps the summary it has: `unchanged` has the same card there.
bool keeps_summary(const model::Project* unchanged, std::size_t i, const model::Card& card) {
  return unchanged != nullptr && i < unchanged->cards.size() && unchanged->cards[i] == card;
}

// The copy with each card summarized, or kept as summarized already where `keeps(i, card)`
// (asked for several places at once).
template <class Keeps>
model::Project summarized_copy_of(model::Project& project, Keeps keeps) {
  return model::copy_with_cards(project, [&](std::size_t i, const model::Card& card) {
    return keeps(i, card) ? card.without_body() : card.summarized();
  });
}

}  // namespace

void summarize_cards(model::Project& project, const model::Project& unchanged) {
  // A long project's cards are compared on a few threads, each walk reading a few cards ahead
  // (their texts lie far apart in memory). The bodies dropped go to the disposing thread:
  // letting go of thousands of texts far apart in memory one by one is most of what this pass
  // would cost.
  std::mutex dropped_lock;
  std::vector<std::vector<base::SharedText>> dropped;
  const std::size_t kept = std::min(project.cards.size(), unchanged.cards.size());
  base::for_each_run_at_once(project.cards.size(), model::kCardsPerRun, [&](std::size_t begin, std::size_t end) {
    std::vector<base::SharedText> run_dropped;
    run_dropped.reserve(end - begin);
    base::for_each_reading_ahead(
        begin, end,
        [&](std::size_t i) {
          project.cards[i].read_ahead();
          if (i < kept) unchanged.cards[i].read_ahead();
        },
        [&](std::size_t i) {
          model::Card& card = project.cards[i];
          if (!keeps_summary(&unchanged, i, card)) {
            card.refresh_body_summary();
            return;
          }
          // The equal card's own texts are taken up: what was answered from them compares with
          // this card without reading them again.
          const model::Card& same = unchanged.cards[i];
          const auto take_up = [&](base::SharedText& text, const base::SharedText& theirs) {
            if (text.shares_with(theirs)) return;
            run_dropped.push_back(std::exchange(text, theirs));
          };
          take_up(card.id, same.id);
          take_up(card.title, same.title);
          take_up(card.body_excerpt, same.body_excerpt);
          if (!card.body.empty()) run_dropped.push_back(std::exchange(card.body, {}));
        });
    std::lock_guard<std::mutex> hold(dropped_lock);
    dropped.push_back(std::move(run_dropped));
  });
  base::dispose_later(std::move(dropped));
}

model::Project summarized_copy(model::Project& project) {
  return summarized_copy_of(project, [](std::size_t, const model::Card&) { return false; });
}

model::Project summarized_copy(model::Project& project, const model::Project& unchanged) {
  return summarized_copy_of(
      project, [&](std::size_t i, const model::Card& card) { return keeps_summary(&unchanged, i, card); });
}

model::Project summarized_copy(model::Project& project, std::vector<model::Card> summaries,
                               std::span<const std::size_t> changed_places) {
  for (const std::size_t place : changed_places) summaries[place] = project.cards[place].summarized();
  return model::copy_holding(project, std::move(summaries));
}

namespace workspace_state {

ProjectOpen::ProjectOpen() : shared_project(share_project({})) {}

ProjectOpen::ProjectOpen(std::string root_in, model::Project project, HistoryAvailability history_in)
    : root(std::move(root_in)), shared_project(share_project(std::move(project))), history(history_in) {}

ProjectOpen::ProjectOpen(std::string root_in, std::shared_ptr<const model::Project> project,
                         HistoryAvailability history_in)
    : root(std::move(root_in)), shared_project(project ? std::move(project) : share_project({})), history(history_in) {}

}  // namespace workspace_state

std::shared_ptr<const model::Project> share_project(model::Project project) {
  return std::make_shared<model::Project>(std::move(project));
}

void let_go_if_shared(std::shared_ptr<const model::Project>& project) {
  if (project.use_count() > 1) project.reset();
}

WorkspaceState project_open_state(std::string root, model::Project project, HistoryAvailability history) {
  summarize_cards(project);
  return workspace_state::ProjectOpen{std::move(root), std::move(project), history};
}

WorkspaceState project_open_state(std::string root, std::shared_ptr<const model::Project> project,
                                  HistoryAvailability history) {
  // (No project is an empty one: ProjectOpen makes it.) A long project's cards are looked at
  // on a few threads.
  const bool summarized =
      !project || base::places_failing_at_once(project->cards.size(), base::kRecordsPerRun, [&](std::size_t i) {
                    return project->cards[i].body.empty();
                  }).empty();
  if (!summarized) return project_open_state(std::move(root), model::Project(*project), history);
  return workspace_state::ProjectOpen{std::move(root), std::move(project), history};
}

std::string workspace_state_response(WorkspaceState state) {
  return json::to_compact(state);
}

}  // namespace norvi::records
