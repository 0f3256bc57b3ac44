#pragma once

// One application as the host builds it, for the benchmarks that go through the dispatcher as a
// window calls it: a workspace, its store and history, the dispatcher's context and a stand-in
// for the windows. Its window calls as the web page does, naming the cards of the last state it
// was answered (so a state answer writes only the cards the page does not hold);
// NORVI_BENCH_WHOLE_ANSWERS=1 has every answer written whole instead.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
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
  std::shared_ptr<history::ProjectHistoryStore> history = std::make_shared<history::ProjectHistoryStore>(
      kBenchOrigin, history::HistoryCaching::on, store::history_index_connections(store));
  std::shared_ptr<workspace::Workspace> workspace = workspace::new_workspace(store, history);
  ipc::Services services{nullptr, workspace, store, history};
  ipc::testing::FakeAppHandle host{{kBenchWindow}};
  ipc::TaskPool tasks{2};
  ipc::CommandContext context{services, host, tasks, &host};

  bool keeping_cards = [] {
    const char* whole = std::getenv("NORVI_BENCH_WHOLE_ANSWERS");
    return whole == nullptr || std::string(whole) != "1";
  }();
  // The answer whose cards the window holds (0: none yet).
  std::uint64_t held_cards = 0;

  // One call from the window, waited for until answered; a refused call ends the run.
  std::string call(const std::string& command, const std::string& args = "{}") {
    struct Answered {
      bool ok;
      std::string text;
      std::uint64_t kept;
    };
    auto promise = std::make_shared<std::promise<Answered>>();
    auto answers = std::make_shared<std::atomic<int>>(0);
    ipc::Responder responder(
        ipc::Responder::CardsSink([promise, answers](bool ok, std::string text, const ipc::AnswerCards& cards) {
          if (answers->fetch_add(1) == 0) promise->set_value({ok, std::move(text), cards.answer});
        }));
    auto answered = promise->get_future();
    ipc::Request request{command, kBenchWindow, args};
    if (keeping_cards) request.held_cards = held_cards;
    if (!ipc::invoke_handler(ipc::Invoke{std::move(request), responder}, context)) fail(command.c_str(), "unknown");
    Answered answer = answered.get();
    if (!answer.ok) fail(command.c_str(), answer.text);
    if (answer.kept != 0) held_cards = std::max(held_cards, answer.kept);
    return std::move(answer.text);
  }

  void open_project(const std::filesystem::path& root) {
    json::Object args;
    args.set("root", root.string());
    call("open_project", json::to_compact_text(json::Value(std::move(args))));
  }
};

}  // namespace norvi::bench
