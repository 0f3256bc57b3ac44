#pragma once

// One application as the host builds it, for the benchmarks that go through the dispatcher as a
// window calls it: a workspace, its store and history, the dispatcher's context and a stand-in
// for the windows.

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "bench/bench_checks.hpp"
#include "core/json/writer.hpp"
#include "history/recorder/project_history_store.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/services.hpp"
#include "ipc/tests/fake_app_handle.hpp"
#include "store/project_store.hpp"
#include "workspace/workspace.hpp"

namespace norvi::bench {

inline const std::string kBenchOrigin = "bench_origin_AAAAAAAA";
inline const std::string kBenchWindow = "main";

struct DispatcherApp {
  std::shared_ptr<store::ProjectStore> store = store::make_project_store(nullptr);
  std::shared_ptr<history::ProjectHistoryStore> history = std::make_shared<history::ProjectHistoryStore>(kBenchOrigin);
  std::shared_ptr<workspace::Workspace> workspace = workspace::new_workspace(store, history);
  ipc::Services services{nullptr, workspace, store, history};
  ipc::testing::FakeAppHandle host{{kBenchWindow}};
  ipc::TaskPool tasks{2};
  ipc::CommandContext context{services, host, tasks, &host};

  // One call from the window, waited for until answered; a refused call ends the run.
  std::string call(const std::string& command, const std::string& args = "{}") {
    auto promise = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    auto answers = std::make_shared<std::atomic<int>>(0);
    ipc::Responder responder([promise, answers](bool ok, std::string text) {
      if (answers->fetch_add(1) == 0) promise->set_value({ok, std::move(text)});
    });
    auto answered = promise->get_future();
    if (!ipc::invoke_handler(ipc::Invoke{{command, kBenchWindow, args}, responder}, context)) fail(command.c_str(), "unknown");
    auto [ok, text] = answered.get();
    if (!ok) fail(command.c_str(), text);
    return text;
  }

  void open_project(const std::filesystem::path& root) {
    json::Object args;
    args.set("root", root.string());
    call("open_project", json::to_compact_text(json::Value(std::move(args))));
  }
};

}  // namespace norvi::bench
