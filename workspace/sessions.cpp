// Sessions and windows: a new session, opening a project in a window, the window that shows a
// folder, closing a session, the sessions of board, filter, continuous and card windows, and the
// start of a new project's history and session.

#include "workspace/workspace.hpp"

#include <algorithm>
#include <future>
#include <optional>
#include <system_error>
#include <utility>

#include "core/base/at_once.hpp"
#include "core/base/dispose_later.hpp"
#include "core/model/window_labels.hpp"
#include "platform/memory.hpp"
#include "workspace/paths.hpp"
#include "workspace/side_files.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::Guard;
using detail::guarded;

ProjectSession new_project_session(fs::path root, model::Project project) {
  records::summarize_cards(project);
  auto standing = std::make_shared<const FolderStanding>(root, project.id);
  return ProjectSession{std::move(root), records::share_project(std::move(project)), nullptr, std::move(standing)};
}

namespace {

// The stamps of the files the store read the cards from, as the history takes them.
history::CardFileStamps history_stamps(const store::LoadedCardFiles& files) {
  history::CardFileStamps stamps(files.size());
  for (std::size_t place = 0; place < files.size(); ++place) {
    if (!files[place]) continue;
    const store::LoadedCardFile& file = *files[place];
    stamps[place] = history::CardFileStamp{file.name,          file.identity.device, file.identity.inode,
                                           file.size,          file.modified_ns,     file.changed_ns};
  }
  return stamps;
}

// The project itself when `shared` is its only holder (the object is not constant, see
// records::share_project), else a copy. Under the workspace lock no holder can be added
// meanwhile: only sessions hand theirs on.
model::Project take_project(std::shared_ptr<const model::Project> shared) {
  if (!shared) return {};
  if (shared.use_count() == 1) return std::move(const_cast<model::Project&>(*shared));
  return *shared;
}

}  // namespace

TakenSessionProject::TakenSessionProject(ProjectSession& session)
    : session_(&session), project_(take_project(std::move(session.project))) {}

void TakenSessionProject::give_back() {
  if (session_ == nullptr) return;
  for (model::Card& card : project_.cards) card.body.clear();
  session_->project = records::share_project(std::move(project_));
  session_ = nullptr;
}

WorkspaceState Workspace::session_for_window(std::string_view window) {
  Guard lock = workspace_lock_.lock();
  const ProjectSession* session = find_session(window);
  if (session == nullptr) return records::workspace_state::NoProjectOpen{};
  return open_state(*session);
}

WorkspaceResult<WorkspaceState> Workspace::open_project_session(std::string_view window, const fs::path& root_in,
                                                                OpeningPath path) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    const fs::path root = normalize_project_root(root_in);
    if (std::optional<std::string> missing = folder_missing_refusal(root, path)) {
      return WorkspaceError::message(std::move(*missing));
    }
    const platform::KeptFolder opening = taking_up(root);
    // The record files as they are before they are read: one changed meanwhile is read again
    // before the first step that writes.
    store::StoreResult<store::RecordMark> mark = store_->mark_record_files(root);
    // The history is prepared beside what the store keeps of the project for the calls after.
    history::HistoryStatus prepared;
    bool index_ready = false;
    std::optional<store::StoreResult<model::Project>> loading;
    {
      // The history reads what it needs of its folder before it looks at the project while the
      // project loads; its write lock is held from then until it is prepared, so that nothing
      // is recorded between.
      Guard history_write = history_write_lock_.lock();
      std::future<void> read_before;
      try {
        read_before = std::async(std::launch::async, [&] { recorder_->read_before_loading(root); });
      } catch (const std::system_error&) {
        // No thread to spare: the preparation reads it all itself.
      }
      bool history_threw = false;
      try {
        loading = store_->load_project_meanwhile(
            root, [&](const model::Project& project, const store::LoadedCardFiles& files) {
              // The leftovers of interrupted writes go, and the index's state is read, beside
              // the history's preparation: a leftover is older than this process and every
              // file the history writes is newer, so neither side touches what the other does.
              base::both_at_once(
                  [&] {
                    try {
                      if (read_before.valid()) read_before.get();
                      prepared = recorder_->ensure_loaded_history(root, project, history_stamps(files));
                      if (prepared) prepared = recorder_->record_external_changes(root, project);
                    } catch (...) {
                      history_threw = true;
                      throw;
                    }
                  },
                  [&] {
                    remove_write_leftovers(root, diagnostics_.get());
                    index_ready = store_->index_ready(root);
                  });
            });
      } catch (...) {
        // Only a failure of the history's own work leaves its lock poisoned.
        if (read_before.valid()) read_before.wait();
        if (!history_threw) history_write.unlock();
        throw;
      }
      // A load that failed leaves what was read to the next call, which drops it.
      if (read_before.valid()) read_before.wait();
    }
    store::StoreResult<model::Project>& loaded = *loading;
    if (!loaded) return loaded.error();
    model::Project project = std::move(loaded).value();
    // A history file that cannot be read does not keep the cards from opening: the history
    // names it again when a step needs it. A history that cannot be written fails the opening.
    if (!prepared) {
      if (prepared.error().kind() == history::HistoryErrorKind::write) return prepared.error();
      log_line("opened " + root_display_text(root) + " with a damaged history: " + prepared.error().display_text());
    }
    index_states_.set_status(root, index_ready ? SearchIndexStatus::Ready : SearchIndexStatus::Building);
    ProjectSession session = new_project_session(root, std::move(project));
    if (mark) session.mark = std::make_shared<const store::RecordMark>(std::move(mark).value());
    WorkspaceState state = open_state(session);
    store_session(window, std::move(session));
    return state;
  });
}

const ProjectSession* Workspace::find_folder_session(std::string_view window, const fs::path& root) {
  const ProjectSession* session = find_session(window);
  if (session != nullptr && same_path(session->root, root)) return session;
  for (const auto& [label, other] : sessions_) {
    if (same_path(other.root, root)) return &other;
  }
  return nullptr;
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

bool Workspace::same_project(std::string_view window, std::string_view other) {
  Guard lock = workspace_lock_.lock();
  const ProjectSession* a = find_session(window);
  const ProjectSession* b = find_session(other);
  if (a == nullptr || b == nullptr) return a == b;
  // The roots were normalized as the sessions were opened; a copied session keeps its opener's.
  return a == b || same_path(a->root, b->root);
}

void Workspace::close_project_session(std::string_view window) {
  // Whether the window was the folder's last: what the store and the recorder cached of it
  // goes then too, so that a closed project holds no memory (an opening reads it anew).
  // The folder's check, held until the session documents handed over before are written: a
  // document still waiting is not written into a folder gone or replaced meanwhile either.
  std::shared_ptr<const FolderStanding> standing;
  const bool last_of_folder = [&] {
    Guard history_write = history_write_lock_.lock();
    Guard lock = workspace_lock_.lock();
    auto found = sessions_.find(window);
    if (found == sessions_.end()) return false;
    ProjectSession removed = std::move(found->second);
    sessions_.erase(found);
    standing = removed.standing;

    // The session's project itself when nothing else holds it (the answered states let theirs
    // go), else a copy: its bodies are loaded for the checkpoint below.
    model::Project current = take_project(std::move(removed.project));
    // Both projects go on the disposing thread, whatever happens below.
    struct LetGo {
      ProjectSession& removed;
      model::Project& current;
      ~LetGo() {
        base::dispose_later(std::move(current));
        base::dispose_later(std::move(removed.project));
      }
    } let_go{removed, current};
    // Nothing of the session goes into a folder changed from outside since (another project put
    // in its place, another instance's edits): its history keeps what the folder holds.
    const bool hydrated = files_as_marked(removed) && store_->hydrate_card_bodies(removed.root, current).ok();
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
    const bool still_open = std::any_of(sessions_.begin(), sessions_.end(), [&](const auto& entry) {
      return same_path(entry.second.root, removed.root);
    });
    if (still_open) return false;
    store_->forget_project(removed.root);
    recorder_->forget_project(removed.root);
    return true;
  }();
  // Whoever else holds the standing (a command still running, the index worker) may let it go
  // before the documents are written: the folder's last session waits for them itself.
  if (last_of_folder) session_writes_.wait_until_written();
  standing.reset();
  // Once the session's project and what was kept of the folder are gone too: on the disposing
  // thread, after them (they were handed over first), without holding the locks.
  if (last_of_folder) {
    struct GiveBackFreeMemory {
      GiveBackFreeMemory() = default;
      GiveBackFreeMemory(GiveBackFreeMemory&& other) noexcept : due(std::exchange(other.due, false)) {}
      GiveBackFreeMemory& operator=(GiveBackFreeMemory&&) = delete;
      ~GiveBackFreeMemory() {
        if (due) platform::give_back_free_memory();
      }
      bool due = true;
    };
    base::dispose_later(GiveBackFreeMemory{});
  }
}

WorkspaceResult<WorkspaceState> Workspace::auxiliary_session(
    std::string_view window, std::string_view new_window,
    const std::function<WorkspaceStatus(const model::Project&)>& check) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    Guard lock = workspace_lock_.lock();
    const ProjectSession* opener = find_session(window);
    if (opener == nullptr) return WorkspaceError::no_project_open();
    ProjectSession copy{opener->root, opener->project, opener->mark, opener->standing};
    if (WorkspaceStatus found = check(*copy.project); !found) return found.error();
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

WorkspaceResult<WorkspaceState> Workspace::open_new_project(std::string_view window, const fs::path& root,
                                                            const model::Project& project) {
  // The summaries come from the bodies as the card files hold them (the store trims them).
  model::Project written = project;
  for (model::Card& card : written.cards) card.body.clear();
  if (!store_->hydrate_card_bodies(root, written)) written = project;
  ProjectSession session = new_project_session(root, std::move(written));
  if (store::StoreResult<store::RecordMark> mark = store_->mark_record_files(root)) {
    session.mark = std::make_shared<const store::RecordMark>(std::move(mark).value());
  }
  WorkspaceState state = open_state(session);
  store_session(window, std::move(session));
  return state;
}

WorkspaceStatus Workspace::start_history(const fs::path& root, const model::Project& project) {
  const platform::KeptFolder starting = taking_up(root);
  Guard history_write = history_write_lock_.lock();
  if (history::HistoryStatus ensured = recorder_->ensure_history(root, project); !ensured) return ensured.error();
  return {};
}

}  // namespace norvi::workspace
