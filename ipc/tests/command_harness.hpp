#pragma once

// Calls commands through the real dispatcher, as the host does, against the real workspace,
// store and history on a temporary folder, with a fake host of three windows ("main",
// "project-abcdefghij", "board-b1") and in-memory application services.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/json/read.hpp"
#include "history/recorder/project_history_store.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/services.hpp"
#include "ipc/tests/fake_app_handle.hpp"
#include "ipc/tests/fake_app_services.hpp"
#include "ipc/tests/fixed_identity.hpp"
#include "platform/testing/fakes.hpp"
#include "store/project_store.hpp"
#include "workspace/new_projects.hpp"
#include "workspace/workspace.hpp"

namespace norvi::ipc::testing {

namespace fs = std::filesystem;

struct Answer {
  bool ok = false;
  std::string text;
};

inline std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  return out << (answer.ok ? "ok: " : "error: ") << answer.text;
}

using platform::testing::FixedFolders;
using platform::testing::FolderTrash;

// The resources folder of this source tree (CTest names the tree; `__FILE__` may be relative to
// the build folder when a compiler cache rewrites paths).
inline fs::path source_resources() {
  if (const char* source = std::getenv("NORVI_SOURCE_DIR")) return fs::path(source) / "resources";
  return fs::path(__FILE__).parent_path().parent_path().parent_path() / "resources";
}

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "norvi-ipc-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    if (const char* previous = std::getenv("XDG_CACHE_HOME")) previous_cache_ = previous;
    ::setenv("XDG_CACHE_HOME", (base_ / "cache").c_str(), 1);

    start_program();
  }

  // The store, history, workspace and services the program starts with; called again, a start
  // of the program anew on the same folders (nothing kept in memory).
  void start_program() {
    store_ = store::make_project_store(std::make_shared<FolderTrash>(base_ / "trash"));
    history_ = std::make_shared<history::ProjectHistoryStore>("origin_AAAAAAAAAAAAAA", history::HistoryCaching::on,
                                                              store::history_index_connections(store_));
    workspace_ = workspace::new_workspace(store_, history_);
    workspace_->attach_diagnostics(diagnostics_);
    workspace_->attach_app_folders(
        std::make_shared<FixedFolders>(platform::AppFolders{base_ / "data", base_ / "config", base_ / "cache"}));
    services_ = std::make_unique<Services>(Services{std::make_shared<FixedIdentity>(), workspace_, store_, history_,
                                                    preferences_, recents_, diagnostics_});
    context_ = std::make_unique<CommandContext>(CommandContext{*services_, app_, tasks_, &app_});
  }

  void TearDown() override {
    // As the host does on its way down: work still running on threads of its own (an index
    // rebuilt after opening) hands no event to the window this fixture is about to take away.
    if (services_ && services_->background_events) services_->background_events->close();
    if (previous_cache_) {
      ::setenv("XDG_CACHE_HOME", previous_cache_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
    std::error_code error;
    fs::remove_all(base_, error);
  }

  // One call from the window, answered (for an asynchronous command: once its task answered).
  // The host's own answer stands in for a name the dispatcher does not know.
  Answer call(const std::string& command, const std::string& args = "{}", const std::string& window = "main") {
    auto answers = std::make_shared<std::atomic<int>>(0);
    auto promise = std::make_shared<std::promise<Answer>>();
    Responder responder([answers, promise](bool ok, std::string text) {
      if (answers->fetch_add(1) == 0) promise->set_value(Answer{ok, std::move(text)});
    });
    auto answered = promise->get_future();
    if (!invoke_handler(Invoke{{command, window, args}, responder}, *context_)) {
      responder.reject(command_not_found(command));
    }
    // A guard against a call that never answers, not a measure of speed.
    if (answered.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
      ADD_FAILURE() << command << " was never answered";
      return {};
    }
    EXPECT_EQ(answers->load(), 1) << command;
    return answered.get();
  }

  // One call from a window whose page keeps the cards of its answers and holds those of the
  // answer numbered `held` (0: none): the answer's text and what it says of its cards.
  std::pair<Answer, AnswerCards> call_holding(const std::string& command, const std::string& args,
                                              std::uint64_t held, const std::string& window = "main") {
    auto answers = std::make_shared<std::atomic<int>>(0);
    auto promise = std::make_shared<std::promise<std::pair<Answer, AnswerCards>>>();
    Responder responder(Responder::CardsSink([answers, promise](bool ok, std::string text, const AnswerCards& cards) {
      if (answers->fetch_add(1) == 0) promise->set_value({Answer{ok, std::move(text)}, cards});
    }));
    auto answered = promise->get_future();
    Invoke invoke{{command, window, args, held}, responder};
    if (!invoke_handler(std::move(invoke), *context_)) responder.reject(command_not_found(command));
    // A guard against a call that never answers, not a measure of speed.
    if (answered.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
      ADD_FAILURE() << command << " was never answered";
      return {};
    }
    return answered.get();
  }

  // Waits until the condition holds (the work of a detached thread or task).
  static bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 12000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
  }

  // Makes a project folder base/name with the workspace (no window keeps it open).
  fs::path make_project(const std::string& name) {
    auto made = create_project(*workspace_, "maker", base_, name, std::nullopt);
    EXPECT_TRUE(made.ok()) << (made ? "" : made.message());
    workspace_->close_project_session("maker");
    return base_ / name;
  }

  Answer open(const fs::path& root, const std::string& window = "main") {
    return call("open_project", args_of({{"root", root.string()}}), window);
  }

  static std::string args_of(std::initializer_list<std::pair<std::string, std::string>> texts) {
    json::Object object;
    for (const auto& [key, value] : texts) object.set(key, json::Value(value));
    return json::to_compact(json::Value(std::move(object)));
  }

  fs::path base_;
  std::optional<std::string> previous_cache_;
  FakeAppHandle app_;
  std::shared_ptr<MemoryPreferences> preferences_ = std::make_shared<MemoryPreferences>();
  std::shared_ptr<MemoryRecents> recents_ = std::make_shared<MemoryRecents>();
  std::shared_ptr<MemoryDiagnostics> diagnostics_ = std::make_shared<MemoryDiagnostics>();
  std::shared_ptr<store::ProjectStore> store_;
  std::shared_ptr<history::ProjectHistoryStore> history_;
  std::shared_ptr<workspace::Workspace> workspace_;
  std::unique_ptr<Services> services_;
  // Joined before the services go: queued tasks still reach them.
  TaskPool tasks_{2};
  std::unique_ptr<CommandContext> context_;
};

}  // namespace norvi::ipc::testing
