/*
 * Serves the history views by pairing the calling window's project folder with the history
 * browser, and turns a HistoryError into the command's own Error. Commands that compare or tag
 * first build the current project with its card bodies loaded, because the present can stand on
 * either side of a comparison and is what a tag records. Restoring a card goes through the
 * workspace, and a duplicate is built in a staging folder before it takes its place. The project
 * folder is resolved first throughout, so a window without a project is answered before the
 * history service is asked for.
 */
#include "ipc/history_commands.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/model/ids.hpp"
#include "core/model/text_rules.hpp"
#include "history/snapshots/history_compare.hpp"
#include "history/recorder/project_history_store.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "ipc/app_services.hpp"
#include "ipc/command_conventions.hpp"
#include "platform/files.hpp"
#include "store/project_store.hpp"
#include "workspace/paths.hpp"
#include "workspace/project_names.hpp"
#include "workspace/search_index.hpp"

namespace norvi::ipc {

namespace fs = std::filesystem;

namespace {

using history::HistoryError;
using history::HistoryResult;

Error history_failure(const HistoryError& error) { return error.to_error(); }

// The pointer is borrowed from the services and must not be deleted by the commands.
Result<history::HistoryBrowser*> browser_of(const CommandContext& context) {
  auto store = require_service(context, context.services.history, "history");
  if (!store) return store.error();
  return static_cast<history::HistoryBrowser*>(*store);
}

// The calling window's project folder, or "Open a project to browse its history.".
Result<fs::path> history_root(const CommandContext& context) {
  // A missing workspace answers its own error; the no-project text is kept for a window that has
  // no root.
  auto workspace = workspace_of(context);
  if (!workspace) return workspace.error();
  auto root = (*workspace)->project_root_for_window(context.window_label);
  if (!root) return make_error(std::string(kNoHistoryProjectText));
  return std::move(root).value();
}

// The window's root and its current project, every card holding its stored body.
struct CurrentProject {
  fs::path root;
  model::Project project;
};

// The session's project is not enough by itself for comparing or tagging, so the stored bodies are
// loaded for all its cards in one request and put into a copy.
Result<CurrentProject> current_project(const CommandContext& context) {
  auto root = history_root(context);
  if (!root) return root.error();
  // Dereferenced without a check because history_root has already returned an error if there is no
  // workspace.
  workspace::Workspace& workspace = **workspace_of(context);
  const records::WorkspaceState state = workspace.session_for_window(context.window_label);
  // The root and the session are two separate lookups, so the session is checked for an open
  // project again and answers the same text.
  const auto* open = state.open();
  if (open == nullptr) return make_error(std::string(kNoHistoryProjectText));
  model::Project project = open->project();
  std::vector<std::string> ids;
  ids.reserve(project.cards.size());
  for (const auto& card : project.cards) ids.push_back(card.id);
  auto bodies = workspace::load_card_bodies(workspace, context.window_label, ids);
  if (!bodies) return make_error(bodies.error().text());
  // The keys are views of the card ids and the values point into project.cards, so the cards must
  // not be added, removed or moved while the map is in use. The project is moved out only after
  // the last lookup.
  std::map<std::string_view, base::SharedText*> by_id;
  for (auto& card : project.cards) by_id.emplace(card.id, &card.body);
  for (auto& entry : *bodies) {
    // An entry whose id matches no card is skipped, and a card without an entry keeps the body it
    // had.
    if (auto found = by_id.find(entry.card_id); found != by_id.end()) *found->second = std::move(entry.body);
  }
  return CurrentProject{std::move(root).value(), std::move(project)};
}

// The state at a point, or a copy of the current project when no point is named.
Result<model::Project> state_for_entry(history::HistoryBrowser& browser, const CurrentProject& current,
                                       const std::optional<std::string>& entry) {
  // Returned as a copy, so one CurrentProject can supply both sides of a comparison.
  if (!entry) return current.project;
  auto snapshot = browser.project_at_history_point(current.root, *entry);
  if (!snapshot) return history_failure(snapshot.error());
  return std::move(snapshot->project);
}

// The pointer points into `project` and is valid only as long as that project lives unchanged.
// Null means that no card has the id; with equal ids the first card wins.
const model::Card* card_in(const model::Project& project, std::string_view id) {
  for (const auto& card : project.cards) {
    if (card.id == id) return &card;
  }
  return nullptr;
}

// Writes the duplicate's files into `folder`: the project, the side files of the point, and
// the history up to the point.
Status write_duplicate(const CommandContext& context, history::HistoryBrowser& browser, const fs::path& root,
                       const std::string& entry, const fs::path& folder, history::ProjectSnapshot snapshot) {
  // The first failure ends the writing and can leave the folder partly filled, which is why the
  // caller passes a staging folder and not the final place.
  auto store = require_service(context, context.services.store, "store");
  if (!store) return store.error();
  if (auto written = (*store)->write_project(folder, snapshot.project); !written) {
    return make_error(workspace::store_error_text(written.error()));
  }
  // The key is checked before it is joined to the folder, because the path operator drops its left
  // side when the right side is absolute: on POSIX, "/new" / "/etc/x" gives "/etc/x".
  for (const auto& [key, bytes] : snapshot.side_files) {
    // Side files come back only into their own areas of the new folder.
    if (auto checked = history::check_side_file_key(folder, key); !checked) return history_failure(checked.error());
    // The folders on the way are made inside the new folder, never through a link.
    const fs::path file = folder / fs::path(key);
    if (auto wrote = platform::write_file_inside(folder, file, bytes); !wrote) return wrote.error();
  }
  // `root` is the project the history is copied from and `folder` the one it goes to. The snapshot
  // passed along already carries the duplicate's new id and name.
  if (auto copied = browser.copy_history_to_project(root, entry, folder, snapshot); !copied) {
    return history_failure(copied.error());
  }
  return {};
}

}  // namespace

Result<std::vector<records::HistoryEntry>> list_history_timeline(const CommandContext& context) {
  auto root = history_root(context);
  if (!root) return root.error();
  auto browser = browser_of(context);
  if (!browser) return browser.error();
  auto timeline = (*browser)->list_timeline(*root);
  if (!timeline) return history_failure(timeline.error());
  return std::move(timeline).value();
}

Result<std::vector<records::HistorySearchHit>> search_history(const CommandContext& context, std::string phrase) {
  auto root = history_root(context);
  if (!root) return root.error();
  auto browser = browser_of(context);
  if (!browser) return browser.error();
  auto hits = (*browser)->search_history(*root, phrase);
  if (!hits) return history_failure(hits.error());
  return std::move(hits).value();
}

// `entry` is the left side and `other` the right; without `other` the point is compared with the
// project as it is now. The current project is loaded even when both points are named, so a
// failure to load its bodies fails the command either way.
Result<records::HistoryComparison> compare_history(const CommandContext& context, std::string entry,
                                                   std::optional<std::string> other) {
  auto current = current_project(context);
  if (!current) return current.error();
  auto browser = browser_of(context);
  if (!browser) return browser.error();
  auto left = state_for_entry(**browser, *current, entry);
  if (!left) return left.error();
  auto right = state_for_entry(**browser, *current, other);
  if (!right) return right.error();
  return records::HistoryComparison{history::compare_history_structure(*left, *right),
                                    history::compare_history_cards(*left, *right)};
}

// Each side picks its own point and card. With neither entry given, two cards of the current
// project are compared, for example leftCard "a" with rightCard "b".
Result<std::vector<records::HistoryDiffOp>> diff_history_file(const CommandContext& context,
                                                              std::optional<std::string> left_entry,
                                                              std::string left_card,
                                                              std::optional<std::string> right_entry,
                                                              std::string right_card) {
  auto current = current_project(context);
  if (!current) return current.error();
  auto browser = browser_of(context);
  if (!browser) return browser.error();
  auto left = state_for_entry(**browser, *current, left_entry);
  if (!left) return left.error();
  auto right = state_for_entry(**browser, *current, right_entry);
  if (!right) return right.error();
  const model::Card* before = card_in(*left, left_card);
  const model::Card* after = card_in(*right, right_card);
  // A card that is missing on one side counts as empty text and is no error, so a card created
  // after the left point can still be shown. The views borrow from `left` and `right`, which live
  // until the function returns.
  return history::diff_history_text(before != nullptr ? std::string_view(before->body) : std::string_view(),
                                    after != nullptr ? std::string_view(after->body) : std::string_view());
}

Result<records::HistoryEntry> create_snapshot_tag(const CommandContext& context, std::string name) {
  auto current = current_project(context);
  if (!current) return current.error();
  auto browser = browser_of(context);
  if (!browser) return browser.error();
  // Filled inside the lock's callback, whose own outcome comes back separately. It starts empty
  // because the callback does not run when the lock fails, so `locked` must be checked before
  // `made` is read.
  std::optional<HistoryResult<records::HistoryEntry>> made;
  auto locked = (**workspace_of(context)).with_history_write_lock(
      [&] { made = (*browser)->create_snapshot_tag(current->root, name, current->project); });
  if (!locked) return make_error(locked.error().text());
  if (!*made) return history_failure(made->error());
  return std::move(*made).value();
}

Result<records::WorkspaceState> restore_card_from_history(const CommandContext& context, std::string entry,
                                                          std::string card) {
  auto root = history_root(context);
  if (!root) return root.error();
  auto browser = browser_of(context);
  if (!browser) return browser.error();
  auto snapshot = (*browser)->project_at_history_point(*root, entry);
  if (!snapshot) return history_failure(snapshot.error());
  // Points into `snapshot`, which therefore has to stay alive until the workspace has taken the
  // card over below.
  const model::Card* recorded = card_in(snapshot->project, card);
  if (recorded == nullptr) return make_error(std::string(kCardNotAtPointText));
  auto state = on_workspace(
      context, [&](auto& workspace) { return workspace.restore_card_from_history(context.window_label, *recorded); });
  // The calling window gets the new state as its answer, so only the others are told to refresh,
  // and only after a restore that succeeded.
  if (state) emit_to_other_windows(context, kWorkspaceRefresh, std::nullopt);
  return state;
}

Result<std::string> duplicate_project_from_history(const CommandContext& context, std::string entry,
                                                   std::string parent, std::string name) {
  auto root = history_root(context);
  if (!root) return root.error();
  auto browser = browser_of(context);
  if (!browser) return browser.error();
  // The trimmed name serves as both the folder name and the project name: " Plan B " under /work
  // gives the folder /work/Plan B and a project called "Plan B". A name of white space alone is
  // refused.
  const std::string trimmed(model::trim_white_space(name));
  if (trimmed.empty()) return make_error(std::string(kDuplicateNeedsNameText));
  // The name becomes one folder name below the parent.
  if (auto checked = workspace::check_project_name(trimmed); !checked) return make_error(checked.error().text());
  if (Status placed = platform::check_target_path(parent, "parent folder"); !placed) return placed.error();
  const fs::path target = fs::path(parent) / trimmed;
  // The name, the parent and the target are checked before the history is read, so a bad request
  // ends without anything written.
  if (platform::path_taken(target)) return make_error(workspace::root_display_text(target) + " already exists");

  auto snapshot = (*browser)->project_at_history_point(*root, entry);
  if (!snapshot) return history_failure(snapshot.error());
  // The id and name are replaced before writing, so that the project file and the copied history
  // both get the duplicate's identity and not that of its source.
  snapshot->project.id = model::new_record_id();
  snapshot->project.name = trimmed;

  // Built beside its place and renamed there whole, so a failure leaves nothing behind.
  workspace::StagingFolder staging(target);
  // The snapshot is moved into the writer and must not be used after this call. On an error the
  // function returns without a commit, so nothing appears at the target.
  if (auto written = write_duplicate(context, **browser, *root, entry, staging.path(), std::move(snapshot).value());
      !written) {
    return written.error();
  }
  // Committed before the recent projects are touched, so that a failed duplicate is never listed
  // there.
  if (auto committed = staging.commit(); !committed) return committed.error();

  const std::string shown = workspace::root_display_text(target);
  // The duplicate already exists here, so a missing recents service or a failed entry does not
  // turn the answer into an error.
  if (auto recents = require_service(context, context.services.recents, "recents")) {
    (void)(*recents)->record_opened(shown, trimmed);
  }
  return shown;
}

}  // namespace norvi::ipc
