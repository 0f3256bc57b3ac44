// The workspace service: errors, the shared functions, sessions and windows, and the change road.

#include "workspace/workspace.hpp"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "aids/words/timestamps.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "core/model/window_labels.hpp"
#include "workspace/paths.hpp"
#include "workspace/side_files.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::Guard;
using detail::guarded;

// ---- Errors

std::string WorkspaceError::text() const {
  switch (kind()) {
    case Kind::Store:
      return store_error_text(std::get<store::ProjectStoreError>(error_));
    case Kind::History:
      return std::get<history::HistoryError>(error_).display_text();
    case Kind::NoProjectOpen:
      return std::string(kNoProjectOpenText);
    case Kind::Message:
      return std::get<std::string>(error_);
  }
  return {};
}

WorkspaceStatus from_status(const Status& status) {
  if (!status) return WorkspaceError::from(status.error());
  return {};
}

std::string store_error_text(const store::ProjectStoreError& error) { return error.text(); }

// ---- Shared functions

bool project_equals(const model::Project& a, const model::Project& b) { return a == b; }

bool same_path(const fs::path& a, const fs::path& b) {
  if (a.native() == b.native()) return true;
  return path_key(a.native()) == path_key(b.native());
}

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

fs::path normalize_project_root(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) resolved = path;
  std::string text = resolved.string();
  if (root_display_text(text) != text) return resolved;  // not valid UTF-8
  constexpr std::string_view kVerbatimUnc = "\\\\?\\UNC\\";
  constexpr std::string_view kVerbatim = "\\\\?\\";
  if (text.starts_with(kVerbatimUnc)) return fs::path("\\\\" + text.substr(kVerbatimUnc.size()));
  if (text.starts_with(kVerbatim) && text.size() >= 6 && is_ascii_letter(text[4]) && text[5] == ':') {
    return fs::path(text.substr(kVerbatim.size()));
  }
  return resolved;
}

std::string root_display_text(const fs::path& root) {
  const std::string& raw = root.native();
  std::string shown;
  shown.reserve(raw.size());
  for (std::size_t at = 0; at < raw.size();) {
    const std::size_t length = base::utf8_valid_length(raw, at);
    if (length == 0) {
      shown += "\xEF\xBF\xBD";
      at += base::utf8_char_length(raw, at);
    } else {
      shown.append(raw, at, length);
      at += length;
    }
  }
  return shown;
}

ProjectSession new_project_session(fs::path root, model::Project project) {
  records::summarize_cards(project);
  return ProjectSession{std::move(root), std::move(project)};
}

std::string now_timestamp() { return aids::now_iso_timestamp(); }

WorkspaceResult<std::string> check_project_name(std::string_view name, NameUse use) {
  const bool for_template = use == NameUse::Template;
  const std::string_view trimmed = model::trim_white_space(name);
  if (trimmed.empty()) {
    return WorkspaceError::message(for_template ? "Template name is required" : "Project name is required");
  }
  if (trimmed.find_first_of("<>:\"/\\|?*") != std::string_view::npos) {
    return WorkspaceError::message(for_template ? "template name cannot contain filesystem punctuation"
                                                : "project name cannot contain filesystem punctuation");
  }
  if (Status bounded = model::check_typed_name_length(trimmed, for_template ? "Template name" : "Project name");
      !bounded) {
    return bounded.error();
  }
  return std::string(trimmed);
}

// ---- The service

struct Workspace::SavedChange {
  fs::path root;
  model::Project before;  // card bodies loaded
  model::Project after;   // card bodies loaded
  model::Project shown;   // `after` with summaries only, as the sessions now hold it
  WorkspaceState state;   // aligning form: the window's state right after the save
  bool grouped = false;   // recording form: the window has an open history group
};

Workspace::Workspace(std::shared_ptr<store::ProjectStore> store, std::shared_ptr<history::HistoryRecorder> recorder)
    : store_(std::move(store)), recorder_(std::move(recorder)) {}

std::shared_ptr<Workspace> new_workspace(std::shared_ptr<store::ProjectStore> store,
                                         std::shared_ptr<history::HistoryRecorder> recorder) {
  return std::make_shared<Workspace>(std::move(store), std::move(recorder));
}

void Workspace::attach_diagnostics(std::shared_ptr<platform::DiagnosticLog> diagnostics) {
  diagnostics_ = std::move(diagnostics);
}

void Workspace::attach_app_folders(std::shared_ptr<const platform::AppFolderProvider> folders) {
  app_folders_ = std::move(folders);
}

void Workspace::log_line(std::string_view line) const {
  if (diagnostics_) (void)diagnostics_->append_log_line(line);
}

WorkspaceState Workspace::open_state(const ProjectSession& session) const {
  // A read of the cursor, made without the history write lock (this runs under the workspace
  // lock, which comes after it). A cursor replaced between listing and reading fails the read
  // once; the second read finds the new one.
  history::HistoryResult<records::HistoryAvailability> history = recorder_->history_status(session.root);
  if (!history) history = recorder_->history_status(session.root);
  return records::project_open_state(root_display_text(session.root), session.project,
                                     history ? *history : records::HistoryAvailability{});
}

ProjectSession* Workspace::find_session(std::string_view window) {
  auto found = sessions_.find(window);
  return found == sessions_.end() ? nullptr : &found->second;
}

void Workspace::update_sessions_for_root(const fs::path& root, const model::Project& project) {
  for (auto& [label, session] : sessions_) {
    if (same_path(session.root, root)) session.project = project;
  }
}

void Workspace::store_session(std::string_view window, ProjectSession session) {
  Guard lock = workspace_lock_.lock();
  sessions_.insert_or_assign(std::string(window), std::move(session));
}

WorkspaceResult<fs::path> Workspace::project_root_for_window(std::string_view window) {
  return guarded([&]() -> WorkspaceResult<fs::path> {
    Guard lock = workspace_lock_.lock();
    const ProjectSession* session = find_session(window);
    if (session == nullptr) return WorkspaceError::no_project_open();
    return session->root;
  });
}

WorkspaceStatus Workspace::save_project_changes(const fs::path& root, const model::Project& before,
                                                const model::Project& after) {
  note_folder_written(root);
  store::StoreStatus saved = store_->save_changes(root, before, after);
  if (!saved) {
    if (diagnostics_) diagnostics_->log_save_failure(store_error_text(saved.error()));
    return saved.error();
  }
  if (diagnostics_) diagnostics_->note_autosave_ok();
  return {};
}

WorkspaceStatus Workspace::restore_files(const fs::path& root, const model::Project& written,
                                         const model::Project& wanted, bool strict) {
  note_folder_written(root);
  WorkspaceStatus first;
  if (store::StoreStatus saved = store_->save_changes(root, written, wanted); !saved) {
    if (strict) return saved.error();
    first = saved.error();
  }
  WorkspaceStatus removed = detail::reconcile_files_after_history_move(*store_, root, written, wanted, strict);
  if (!removed && first) first = removed;
  if (!first && !strict) log_line(fmt::format("could not put back the files of {}: {}", root.string(), first.message()));
  return first;
}

// ---- Sessions and windows

WorkspaceState Workspace::session_for_window(std::string_view window) {
  Guard lock = workspace_lock_.lock();
  const ProjectSession* session = find_session(window);
  if (session == nullptr) return records::workspace_state::NoProjectOpen{};
  return open_state(*session);
}

WorkspaceResult<WorkspaceState> Workspace::open_project_session(std::string_view window, const fs::path& root_in) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    const fs::path root = normalize_project_root(root_in);
    store::StoreResult<model::Project> loaded = store_->load_project(root);
    if (!loaded) return loaded.error();
    model::Project project = std::move(loaded).value();
    {
      Guard history_write = history_write_lock_.lock();
      remove_write_leftovers(root, diagnostics_.get());
      if (history::HistoryStatus ensured = recorder_->ensure_history(root, project); !ensured) return ensured.error();
      if (history::HistoryStatus recorded = recorder_->record_external_changes(root, project); !recorded) {
        return recorded.error();
      }
    }
    set_index_status(root, store_->index_ready(root) ? SearchIndexStatus::Ready : SearchIndexStatus::Building);
    ProjectSession session = new_project_session(root, std::move(project));
    WorkspaceState state = open_state(session);
    store_session(window, std::move(session));
    return state;
  });
}

std::optional<std::string> Workspace::project_window_for(const fs::path& root) {
  const fs::path target = normalize_project_root(root);
  std::vector<std::string> labels;
  {
    Guard lock = workspace_lock_.lock();
    for (const auto& [label, session] : sessions_) {
      if (same_path(normalize_project_root(session.root), target)) labels.push_back(label);
    }
  }
  if (labels.empty()) return std::nullopt;
  auto first = [&](auto&& wanted) -> std::optional<std::string> {
    auto found = std::find_if(labels.begin(), labels.end(), wanted);
    if (found == labels.end()) return std::nullopt;
    return *found;
  };
  namespace window_label = model::window_label;
  if (auto main = first([](const std::string& label) { return label == window_label::kMain; })) return main;
  if (auto project = first([](const std::string& label) { return label.starts_with(window_label::kProjectPrefix); })) {
    return project;
  }
  if (auto other = first([](const std::string& label) {
        return !label.starts_with(window_label::kBoardPrefix) && !label.starts_with(window_label::kCardPrefix);
      })) {
    return other;
  }
  return labels.front();
}

void Workspace::close_project_session(std::string_view window) {
  Guard history_write = history_write_lock_.lock();
  Guard lock = workspace_lock_.lock();
  auto found = sessions_.find(window);
  if (found == sessions_.end()) return;
  const ProjectSession removed = std::move(found->second);
  sessions_.erase(found);

  model::Project current = removed.project;
  const bool hydrated = store_->hydrate_card_bodies(removed.root, current).ok();
  {
    Guard groups = history_group_lock_.lock();
    auto group = history_groups_.find(window);
    if (group != history_groups_.end()) {
      HistoryGroup open_group = std::move(group->second);
      history_groups_.erase(group);
      if (hydrated) {
        history::HistoryResult<history::ProjectSnapshot> after = recorder_->snapshot_project(removed.root, current);
        if (after) {
          (void)recorder_->record_operation(removed.root, open_group.label, std::move(open_group.snapshot),
                                            std::move(after).value());
        }
      }
    }
  }
  if (hydrated) (void)recorder_->write_checkpoint(removed.root, current);
}

WorkspaceResult<WorkspaceState> Workspace::auxiliary_session(
    std::string_view window, std::string_view new_window,
    const std::function<WorkspaceStatus(const model::Project&)>& check) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    Guard lock = workspace_lock_.lock();
    const ProjectSession* opener = find_session(window);
    if (opener == nullptr) return WorkspaceError::no_project_open();
    ProjectSession copy{opener->root, opener->project};
    if (WorkspaceStatus found = check(copy.project); !found) return found.error();
    WorkspaceState state = open_state(copy);
    sessions_.insert_or_assign(std::string(new_window), std::move(copy));
    return state;
  });
}

WorkspaceResult<WorkspaceState> Workspace::board_window_session(std::string_view window, std::string_view new_window,
                                                                std::string_view board) {
  return auxiliary_session(window, new_window, [&](const model::Project& project) -> WorkspaceStatus {
    if (project.board_by_id(board) == nullptr) return WorkspaceError::message("board not found");
    return {};
  });
}

WorkspaceResult<WorkspaceState> Workspace::filter_window_session(std::string_view window,
                                                                 std::string_view new_window,
                                                                 std::string_view filter) {
  return auxiliary_session(window, new_window, [&](const model::Project& project) -> WorkspaceStatus {
    const bool known = std::any_of(project.filters.begin(), project.filters.end(),
                                   [&](const model::SavedFilter& saved) { return saved.id == filter; });
    if (!known) return WorkspaceError::message("filter not found");
    return {};
  });
}

WorkspaceResult<WorkspaceState> Workspace::continuous_window_session(std::string_view window,
                                                                     std::string_view new_window) {
  return auxiliary_session(window, new_window, [](const model::Project&) -> WorkspaceStatus { return {}; });
}

WorkspaceResult<WorkspaceState> Workspace::card_window_session(std::string_view window, std::string_view new_window,
                                                               std::string_view card) {
  return auxiliary_session(window, new_window, [&](const model::Project& project) -> WorkspaceStatus {
    if (project.card_by_id(card) == nullptr) return WorkspaceError::message("card not found");
    return {};
  });
}

// ---- The change road

// Under the workspace lock: the rule runs on a copy with the card bodies loaded; an unchanged
// result answers the window's state; a changed one is saved and handed to every session of the
// folder. A failed save puts back the files written so far, and the sessions keep the previous
// project.
WorkspaceResult<Workspace::RoadOutcome> Workspace::apply_and_save(std::string_view window,
                                                                  const SitedChangeRule& rule, bool aligned) {
  Guard lock = workspace_lock_.lock();
  ProjectSession* session = find_session(window);
  if (session == nullptr) return WorkspaceError::no_project_open();
  model::Project working = session->project;
  if (store::StoreStatus hydrated = store_->hydrate_card_bodies(session->root, working); !hydrated) {
    return hydrated.error();
  }
  model::Project before = working;
  if (WorkspaceStatus applied = rule(ChangeSite{session->root, *store_}, working); !applied) return applied.error();
  if (project_equals(working, before)) return RoadOutcome(open_state(*session));
  if (WorkspaceStatus saved = save_project_changes(session->root, before, working); !saved) {
    (void)restore_files(session->root, working, before, /*strict=*/false);
    return saved.error();
  }
  SavedChange change{session->root, std::move(before), working, std::move(working), {}, false};
  records::summarize_cards(change.shown);
  update_sessions_for_root(session->root, change.shown);
  if (aligned) {
    change.state = open_state(*session);
  } else {
    Guard groups = history_group_lock_.lock();
    change.grouped = history_groups_.find(window) != history_groups_.end();
  }
  return RoadOutcome(std::move(change));
}

WorkspaceResult<WorkspaceState> Workspace::run_change(std::string_view window, std::string_view history_label,
                                                      const ChangeRule& rule) {
  return run_change(window, history_label,
                    SitedChangeRule([&](const ChangeSite&, model::Project& project) { return rule(project); }));
}

WorkspaceResult<WorkspaceState> Workspace::run_change(std::string_view window, std::string_view history_label,
                                                      const SitedChangeRule& rule) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    WorkspaceResult<RoadOutcome> applied = apply_and_save(window, rule, /*aligned=*/false);
    if (!applied) return applied.error();
    if (const WorkspaceState* unchanged = std::get_if<WorkspaceState>(&*applied)) return *unchanged;
    const SavedChange& change = std::get<SavedChange>(*applied);

    // A change inside an open group is recorded when the group ends.
    if (!change.grouped) {
      Guard history_write = history_write_lock_.lock();
      history::HistoryResult<records::HistoryAvailability> recorded =
          recorder_->record_change(change.root, history_label, change.before, change.after);
      if (!recorded) {
        Guard lock = workspace_lock_.lock();
        const ProjectSession* session = find_session(window);
        if (session == nullptr) return WorkspaceError::no_project_open();
        // Another change reached the project meanwhile: it stands on this one, so nothing is
        // rolled back.
        if (!project_equals(session->project, change.shown)) return recorded.error();
        model::Project previous = change.before;
        records::summarize_cards(previous);
        update_sessions_for_root(change.root, previous);
        if (WorkspaceStatus back = restore_files(change.root, change.after, change.before, /*strict=*/true); !back) {
          return back.error();
        }
        return recorded.error();
      }
    }

    Guard lock = workspace_lock_.lock();
    const ProjectSession* session = find_session(window);
    if (session == nullptr) return WorkspaceError::no_project_open();
    return open_state(*session);
  });
}

WorkspaceResult<WorkspaceState> Workspace::run_change_with_files(std::string_view window,
                                                                 std::string_view history_label,
                                                                 const SitedChangeRule& rule,
                                                                 const std::function<void()>& discard) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    // Held from the first snapshot to the record, so that no other history write falls between.
    Guard history_write = history_write_lock_.lock();
    std::optional<history::ProjectSnapshot> before;
    fs::path root;
    bool ran = false;
    const SitedChangeRule snapshotting = [&](const ChangeSite& site, model::Project& project) -> WorkspaceStatus {
      history::HistoryResult<history::ProjectSnapshot> taken = recorder_->snapshot_project(site.root, project);
      if (!taken) return taken.error();
      before = std::move(taken).value();
      root = site.root;
      ran = true;
      return rule(site, project);
    };
    WorkspaceResult<RoadOutcome> applied = apply_and_save(window, snapshotting, /*aligned=*/false);
    if (!applied) {
      if (ran) discard();
      return applied.error();
    }
    const SavedChange* change = std::get_if<SavedChange>(&*applied);
    if (change != nullptr && change->grouped) {
      Guard lock = workspace_lock_.lock();
      const ProjectSession* session = find_session(window);
      if (session == nullptr) return WorkspaceError::no_project_open();
      return open_state(*session);
    }
    const model::Project& now = change != nullptr ? change->after : before->project;
    history::HistoryStatus recorded;
    if (history::HistoryResult<history::ProjectSnapshot> after = recorder_->snapshot_project(root, now); !after) {
      recorded = after.error();
    } else if (!(*after == *before)) {
      history::HistoryResult<records::HistoryAvailability> added =
          recorder_->record_operation(root, history_label, std::move(*before), std::move(after).value());
      if (!added) recorded = added.error();
    }
    Guard lock = workspace_lock_.lock();
    const ProjectSession* session = find_session(window);
    if (!recorded) {
      if (change != nullptr && session != nullptr && project_equals(session->project, change->shown)) {
        model::Project previous = change->before;
        records::summarize_cards(previous);
        update_sessions_for_root(change->root, previous);
        (void)restore_files(change->root, change->after, change->before, /*strict=*/false);
      }
      discard();
      return recorded.error();
    }
    if (session == nullptr) return WorkspaceError::no_project_open();
    return open_state(*session);
  });
}

WorkspaceStatus Workspace::with_file_history(std::string_view window, std::string_view label,
                                             const std::function<WorkspaceStatus(const fs::path&)>& change) {
  return guarded([&]() -> WorkspaceStatus {
    fs::path root;
    model::Project copy;
    bool grouped = false;
    {
      Guard lock = workspace_lock_.lock();
      const ProjectSession* session = find_session(window);
      if (session == nullptr) return WorkspaceError::no_project_open();
      {
        Guard groups = history_group_lock_.lock();
        grouped = history_groups_.find(window) != history_groups_.end();
      }
      root = session->root;
      copy = session->project;
      if (store::StoreStatus hydrated = store_->hydrate_card_bodies(root, copy); !hydrated) return hydrated.error();
    }
    Guard history_write = history_write_lock_.lock();
    history::HistoryResult<history::ProjectSnapshot> before = recorder_->snapshot_project(root, copy);
    if (!before) return before.error();
    if (WorkspaceStatus changed = change(root); !changed) return changed.error();
    if (grouped) return {};
    history::HistoryResult<history::ProjectSnapshot> after = recorder_->snapshot_project(root, copy);
    if (!after) return after.error();
    if (*before == *after) return {};
    history::HistoryResult<records::HistoryAvailability> recorded =
        recorder_->record_operation(root, label, std::move(before).value(), std::move(after).value());
    if (!recorded) return recorded.error();
    return {};
  });
}

WorkspaceResult<WorkspaceState> Workspace::run_aligned_change(std::string_view window, const ChangeRule& rule) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    const SitedChangeRule sited = [&](const ChangeSite&, model::Project& project) { return rule(project); };
    WorkspaceResult<RoadOutcome> applied = apply_and_save(window, sited, /*aligned=*/true);
    if (!applied) return applied.error();
    if (const WorkspaceState* unchanged = std::get_if<WorkspaceState>(&*applied)) return *unchanged;
    const SavedChange& change = std::get<SavedChange>(*applied);
    Guard history_write = history_write_lock_.lock();
    (void)recorder_->align_cursor(change.root, change.after);
    return change.state;
  });
}

}  // namespace norvi::workspace
