/*
 * Builds a complete workspace inside one temporary folder for each test and takes it down again.
 * `SetUp` points the XDG variables into that folder, wraps the real store and history in the
 * hooked ones and hands those to the workspace, together with a log that keeps its lines in
 * memory. A test acts through `workspace_`, switches failures on through `store_` and `recorder_`,
 * and checks the result through `log_`, the files, or `real_store_`, which bypasses the hooks. The
 * small free functions read and write files and turn results into comparable text.
 */
#pragma once

// The workspace on real components: the folder store with the freedesktop trash, the project
// history, temporary folders for the projects and the per-user data and cache folders. Two
// thin decorators let a test make one store or history call fail (or wait) on demand.

#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/text_rules.hpp"
#include "history/recorder/project_history_store.hpp"
#include "platform/testing/fakes.hpp"
#include "store/project_store.hpp"
#include "store/record_marks.hpp"
#include "workspace/new_projects.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace::testing {

namespace fs = std::filesystem;

// The origin of the fixture's own history store; `history_store` accepts another when a test needs
// a second one.
inline const std::string kOriginId = "origin_WWWWWWWWWWWWWW";

// The real store; a hook can fail a save after the real save wrote its files, run code before
// an index rebuild, or throw while bodies are reloaded.
class HookedStore final : public store::ProjectStore {
 public:
  // Ownership is shared, so the fixture can keep using the same inner store without the hooks.
  explicit HookedStore(std::shared_ptr<store::ProjectStore> inner) : inner_(std::move(inner)) {}

  // The disk then holds the new state although the caller is told the save failed. The flags are
  // atomic so that a test can switch them while other threads are calling the store.
  std::atomic<bool> fail_saves{false};
  std::atomic<bool> throw_on_hydrate{false};
  // Affects `load_project_meanwhile` only; `load_project` and `reload_project` still work.
  std::atomic<bool> throw_on_load{false};
  // The real store is not asked at all, so the index stays as it was.
  std::atomic<bool> fail_rebuilds{false};
  std::function<void()> before_rebuild;  // set before the rebuild starts; runs on its thread
  // Skipped when `fail_saves` turns the save into a failure. It runs on the saving thread before
  // the answer is returned, so a hook that blocks holds up the save.
  std::function<void()> after_save;      // runs after every successful save_changes
  // Drops the description of what changed, so that the real store finds it by comparing.
  std::atomic<bool> compare_changes{false};

  store::StoreResult<model::Project> load_project(const fs::path& root) const override {
    return inner_->load_project(root);
  }
  store::StoreResult<model::Project> load_project_meanwhile(const fs::path& root,
                                                            const LoadedMeanwhile& meanwhile) const override {
    // An exception rather than an error result, so that the caller's handling of throws is
    // exercised.
    if (throw_on_load) throw std::runtime_error("load broke");
    return inner_->load_project_meanwhile(root, meanwhile);
  }
  store::StoreResult<model::Project> reload_project(const fs::path& root) const override {
    return inner_->reload_project(root);
  }
  store::StoreResult<store::CardDocument> read_card(const fs::path& root, std::string_view id) const override {
    return inner_->read_card(root, id);
  }
  std::vector<store::StoreResult<store::CardDocument>> read_cards(const fs::path& root,
                                                                  const std::vector<std::string>& ids) const override {
    // Passed on as one batch, not card by card through `read_card`, so the real batch reading is
    // what runs.
    return inner_->read_cards(root, ids);
  }
  store::StoreStatus hydrate_card_bodies(const fs::path& root, model::Project& project) const override {
    if (throw_on_hydrate) throw std::runtime_error("hydration broke");
    return inner_->hydrate_card_bodies(root, project);
  }
  store::StoreStatus write_project(const fs::path& root, const model::Project& project) const override {
    return inner_->write_project(root, project);
  }
  store::StoreStatus write_project_with_progress(const fs::path& root, const model::Project& project,
                                                 const store::ProgressSink& progress) const override {
    return inner_->write_project_with_progress(root, project, progress);
  }
  store::StoreStatus rebuild_index(const fs::path& root, const model::Project& project) const override {
    // Runs first, even when the rebuild is about to fail. A hook can hold the rebuild here, or set
    // `fail_rebuilds` in time for the check below.
    if (before_rebuild) before_rebuild();
    if (fail_rebuilds) return store::ProjectStoreError::access(root / ".norvi/search.sqlite", "database is locked");
    return inner_->rebuild_index(root, project);
  }
  bool index_ready(const fs::path& root) const override { return inner_->index_ready(root); }
  store::StoreStatus save_changes(const fs::path& root, const model::Project& before, const model::Project& after,
                                  const model::ProjectChange* change = nullptr) const override {
    // A null `change` means no description is given. The real save comes before both hooks, and
    // its own error passes through untouched.
    store::StoreStatus saved = inner_->save_changes(root, before, after, compare_changes ? nullptr : change);
    if (saved && fail_saves) return store::ProjectStoreError::access(root / "cards", "No space left on device");
    if (saved && after_save) after_save();
    return saved;
  }
  store::StoreStatus trash_card_files(const fs::path& root, std::string_view id) const override {
    return inner_->trash_card_files(root, id);
  }
  store::StoreStatus delete_card_files(const fs::path& root, std::string_view id) const override {
    return inner_->delete_card_files(root, id);
  }
  store::StoreStatus delete_board_file(const fs::path& root, std::string_view id) const override {
    return inner_->delete_board_file(root, id);
  }
  store::StoreStatus delete_filter_file(const fs::path& root, std::string_view id) const override {
    return inner_->delete_filter_file(root, id);
  }
  store::StoreStatus trash_board_file(const fs::path& root, std::string_view id) const override {
    return inner_->trash_board_file(root, id);
  }
  store::StoreStatus trash_filter_file(const fs::path& root, std::string_view id) const override {
    return inner_->trash_filter_file(root, id);
  }
  store::StoreStatus trash_project_file(const fs::path& file) const override { return inner_->trash_project_file(file); }
  store::StoreResult<std::vector<records::CardSearchHit>> search_cards(const fs::path& root,
                                                                       std::string_view query) const override {
    return inner_->search_cards(root, query);
  }
  store::StoreResult<std::vector<aids::MentionPosting>> mentions_for_source(const fs::path& root,
                                                                            std::string_view id) const override {
    return inner_->mentions_for_source(root, id);
  }
  store::StoreResult<std::vector<aids::MentionPosting>> appears_in(const fs::path& root,
                                                                   std::string_view id) const override {
    return inner_->appears_in(root, id);
  }
  store::StoreStatus dismiss_mention(const fs::path& root, const records::MentionDismissal& d) const override {
    return inner_->dismiss_mention(root, d);
  }
  store::StoreStatus undismiss_mention(const fs::path& root, const records::MentionDismissal& d) const override {
    return inner_->undismiss_mention(root, d);
  }
  store::StoreResult<store::RecordMark> mark_record_files(const fs::path& root) const override {
    return inner_->mark_record_files(root);
  }
  void forget_project(const fs::path& root) const override { inner_->forget_project(root); }
  // The inner store's own cache, so history connections are shared with the real store instead of
  // being opened a second time.
  sqlite::ConnectionCache& history_index_connections() const override { return inner_->history_index_connections(); }

 private:
  std::shared_ptr<store::ProjectStore> inner_;
};

// The real history; `fail_record_change` makes record_change fail after `while_failing` ran.
class HookedRecorder final : public history::HistoryRecorder {
 public:
  explicit HookedRecorder(std::shared_ptr<history::HistoryRecorder> inner) : inner_(std::move(inner)) {}

  // Unlike `fail_saves`, this stops the call before the real history is reached, so nothing is
  // recorded.
  std::atomic<bool> fail_record_change{false};
  // Makes `align_cursor` fail without touching the real history.
  std::atomic<bool> fail_align{false};
  // Drops the description of what changed, so that the real history finds it by comparing.
  std::atomic<bool> compare_changes{false};
  // Used only while `fail_record_change` is on. A plain function is not protected against
  // concurrent use, so set it before another thread can call `record_change`.
  std::function<void()> while_failing;

  history::HistoryStatus ensure_history(const fs::path& root, const model::Project& project) override {
    return inner_->ensure_history(root, project);
  }
  history::HistoryStatus ensure_loaded_history(const fs::path& root, const model::Project& project,
                                               const history::CardFileStamps& stamps) override {
    return inner_->ensure_loaded_history(root, project, stamps);
  }
  void read_before_loading(const fs::path& root) override { inner_->read_before_loading(root); }
  history::HistoryStatus record_external_changes(const fs::path& root, const model::Project& project) override {
    return inner_->record_external_changes(root, project);
  }
  history::HistoryResult<history::ProjectSnapshot> snapshot_project(const fs::path& root,
                                                                    const model::Project& project) override {
    return inner_->snapshot_project(root, project);
  }
  history::HistoryResult<records::HistoryAvailability> record_operation(const fs::path& root, std::string_view label,
                                                                        history::ProjectSnapshot before,
                                                                        history::ProjectSnapshot after) override {
    // The snapshots arrive by value and are moved on, which spares a copy of each.
    return inner_->record_operation(root, label, std::move(before), std::move(after));
  }
  history::HistoryResult<records::HistoryAvailability> record_change(
      const fs::path& root, std::string_view label, const model::Project& before, const model::Project& after,
      const model::ProjectChange* change = nullptr) override {
    if (fail_record_change) {
      // Runs inside the failing call, before the error is returned, so a test can act or wait
      // while the caller is still in `record_change`.
      if (while_failing) while_failing();
      return history::HistoryError::Write("disk quota exceeded");
    }
    return inner_->record_change(root, label, before, after, compare_changes ? nullptr : change);
  }
  history::HistoryResult<records::HistoryAvailability> history_status(const fs::path& root) override {
    return inner_->history_status(root);
  }
  history::HistoryResult<std::optional<model::Project>> undo(const fs::path& root,
                                                             const model::Project& current) override {
    return inner_->undo(root, current);
  }
  history::HistoryResult<std::optional<model::Project>> redo(const fs::path& root,
                                                             const model::Project& current) override {
    return inner_->redo(root, current);
  }
  history::HistoryStatus write_checkpoint(const fs::path& root, const model::Project& project) override {
    return inner_->write_checkpoint(root, project);
  }
  history::HistoryStatus align_cursor(const fs::path& root, const model::Project& project) override {
    if (fail_align) return history::HistoryError::Write("read-only history");
    return inner_->align_cursor(root, project);
  }
  void forget_project(const fs::path& root) override { inner_->forget_project(root); }

 private:
  std::shared_ptr<history::HistoryRecorder> inner_;
};

// What the workspace sends to the diagnostic log.
class RecordingLog final : public platform::DiagnosticLog {
 public:
  Status append_log_line(std::string_view line) override {
    // Lines may arrive from background threads while the test reads them, so each access takes the
    // lock.
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
    return {};
  }
  void log_save_failure(std::string_view error_text) override {
    std::lock_guard lock(mutex_);
    // The prefix sets save failures apart from ordinary lines, so a test can search for them.
    lines_.push_back("save failed: " + std::string(error_text));
  }
  void note_autosave_ok() override {
    std::lock_guard lock(mutex_);
    ++saves_;
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock; a reference would let the test read the list while
    // another thread appends to it.
    return lines_;
  }
  int saves() {
    std::lock_guard lock(mutex_);
    return saves_;
  }

 private:
  // Guards both `lines_` and `saves_`.
  std::mutex mutex_;
  std::vector<std::string> lines_;
  int saves_ = 0;
};

// Binary mode keeps line ends and other bytes as stored. A missing file gives an empty string, so
// check that it exists where the difference matters.
inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void write_text(const fs::path& path, std::string_view text) {
  // Missing parent folders are made first, since opening a stream does not create them.
  fs::create_directories(path.parent_path());
  // Replaces any earlier content. The stream is a temporary, closed at the end of the statement,
  // so the text is in the file when the function returns.
  std::ofstream(path, std::ios::binary) << text;
}

// The bytes of a text, as the byte-taking calls read them.
inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  // A view of the text's own memory, not a copy: the text must outlive the span.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The tutorial project's seed folder in this source tree.
inline fs::path tutorial_seed() {
  if (const char* source = std::getenv("NORVI_SOURCE_DIR")) return fs::path(source) / "resources" / "tutorial";
  // Three steps up from this header: `tests`, then `workspace`, then the root of the source tree.
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "resources" / "tutorial";
}

// The names in a folder, sorted; none when it does not exist.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code the iterator of a missing folder equals the end, so the loop is skipped
  // instead of throwing.
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

// The text of an outcome: "ok" or the error's text.
template <class R>
std::string outcome(const R& result) {
  // Comparing with "ok" makes a failing test print the actual error text.
  return result.ok() ? "ok" : result.message();
}

// The base of the workspace tests. A derived fixture that overrides `SetUp` must call this one
// before it uses any member.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` replaces the six X characters in place, so the pattern has to be a writable string
    // and afterwards holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "norvi-workspace-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    fs::create_directories(base_ / "projects");
    // Set before the store and the workspace are made, so whatever looks up these folders finds
    // the test's and not the user's.
    remember_env("XDG_CACHE_HOME", base_ / "cache");
    remember_env("XDG_DATA_HOME", base_ / "data");
    remember_env("XDG_CONFIG_HOME", base_ / "config");
    // The order from here on matters: `history_store` uses `real_store_`, and `make_workspace`
    // needs the store, the recorder and the log.
    real_store_ = store::make_project_store(std::make_shared<platform::testing::FolderTrash>(trash_files()));
    store_ = std::make_shared<HookedStore>(real_store_);
    recorder_ = std::make_shared<HookedRecorder>(history_store(kOriginId));
    log_ = std::make_shared<RecordingLog>();
    workspace_ = make_workspace();
  }

  // A history store of the origin that keeps its index connections in the real store's caches,
  // as the program's does.
  std::shared_ptr<history::ProjectHistoryStore> history_store(const std::string& origin) const {
    return std::make_shared<history::ProjectHistoryStore>(origin, history::HistoryCaching::on,
                                                          store::history_index_connections(real_store_));
  }

  void TearDown() override {
    // The fixture lets go of the workspace first, while its folders and variables are still in
    // place.
    workspace_.reset();
    for (const auto& [name, value] : saved_env_) {
      // A variable that did not exist before is removed again; setting it to an empty string would
      // not be the same.
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    // With an error code a failed clean-up does not throw out of `TearDown`.
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  // A workspace on the same store and history, as after a restart of the program.
  std::shared_ptr<Workspace> make_workspace() {
    // The hooked store and recorder are reused, so flags set earlier still apply to the new
    // workspace, and both workspaces write to the same log.
    std::shared_ptr<Workspace> workspace = new_workspace(store_, recorder_);
    workspace->attach_diagnostics(log_);
    workspace->attach_app_folders(std::make_shared<platform::testing::FixedFolders>(
        platform::AppFolders{base_ / "data" / "Norvi", base_ / "config" / "Norvi", base_ / "cache"}));
    return workspace;
  }

  fs::path projects() const { return base_ / "projects"; }
  // Where trashed files go, named as in the desktop's recycle bin.
  fs::path trash_files() const { return base_ / "data" / "Trash" / "files"; }
  // Has to match the data folder given in `make_workspace`, `data/Norvi`.
  fs::path templates_folder() const { return base_ / "data" / "Norvi" / "templates"; }

  // A new project opened in the window; its root.
  fs::path create(std::string_view name = "Novel", const std::optional<std::string>& template_id = std::nullopt,
                  std::string_view window = "main") {
    WorkspaceResult<WorkspaceState> created = create_project(*workspace_, window, projects(), name, template_id);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
    // After a failure the path is still returned.
    EXPECT_EQ(outcome(created), "ok");
    // Worked out from the name, not read from the created state: " Novel " gives `projects/Novel`.
    return projects() / std::string(model::trim_white_space(name));
  }

  // The answer refers into `state`, so use it only while that state lives. The two helpers below
  // copy what they need before their temporary state ends.
  const records::workspace_state::ProjectOpen& open_state(const WorkspaceState& state) {
    // Static, so that the reference returned for a window without a project stays valid after the
    // call.
    static const records::workspace_state::ProjectOpen none{};
    EXPECT_TRUE(state.is_open());
    return state.is_open() ? *state.open() : none;
  }

  model::Project project_of(std::string_view window) { return open_state(workspace_->session_for_window(window)).project(); }
  records::HistoryAvailability history_of(std::string_view window) {
    return open_state(workspace_->session_for_window(window)).history;
  }

  model::Project on_disk(const fs::path& root) {
    // Loads through the real store, so hooks that are switched on do not disturb the check.
    store::StoreResult<model::Project> loaded = real_store_->load_project(root);
    EXPECT_EQ(outcome(loaded), "ok");
    return loaded.ok() ? *loaded : model::Project{};
  }

  // A card with a body at the end of the first column of the first board.
  WorkspaceResult<WorkspaceState> add_card(std::string_view window, std::string title, std::string body) {
    // Title and body are captured by copy, so the change does not depend on this function's
    // parameters. The project needs at least one board with at least one column, as `front()` on
    // an empty list is undefined.
    return workspace_->run_change(window, [=](model::Project& project) -> WorkspaceStatus {
      model::Card card = model::Card::with_title(title);
      card.set_body(body);
      model::Board& board = project.boards.front();
      // The id is read before the card is moved into the project on the next line; after the move
      // it could be empty.
      board.append_card_to_column(card.id, board.columns.front().id);
      project.cards.push_back(std::move(card));
      return {};
    }, ChangeOptions::recorded("Create card"));
  }

  WorkspaceResult<WorkspaceState> rename_first_board(std::string_view window, std::string name) {
    return workspace_->run_change(window, [=](model::Project& project) -> WorkspaceStatus {
      // Needs at least one board in the project.
      project.boards.front().name = name;
      return {};
    }, ChangeOptions::recorded("Rename board"));
  }

  static std::vector<std::string> card_titles(const model::Project& project) {
    std::vector<std::string> titles;
    // Titles come in the order of the project's card list, not in the order of a board's column.
    for (const model::Card& card : project.cards) titles.push_back(card.title);
    return titles;
  }

  fs::path base_;
  // The same store that `store_` wraps, so both see the same files.
  std::shared_ptr<store::ProjectStore> real_store_;
  std::shared_ptr<HookedStore> store_;
  std::shared_ptr<HookedRecorder> recorder_;
  std::shared_ptr<RecordingLog> log_;
  std::shared_ptr<Workspace> workspace_;

 private:
  void remember_env(const std::string& name, const fs::path& value) {
    const char* previous = std::getenv(name.c_str());
    // Copied into a string at once, because the pointer from `getenv` may no longer be valid after
    // the `setenv` below. Null is kept as nullopt, meaning the variable was not set.
    saved_env_.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  // The values from before the test, which `TearDown` puts back.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

}  // namespace norvi::workspace::testing
