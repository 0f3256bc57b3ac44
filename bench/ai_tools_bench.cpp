// The read tools that load every card body (outline, card details, columns, card body, boards,
// board settings, fields, timeline), each called through the tool dispatcher on a project of
// 5,000 cards of 200 words, beside reading the bytes of every card file of the folder: the
// floor of any answer made from every body.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "ai/tools/dispatch.hpp"
#include "bench/bench_checks.hpp"
#include "bench/synthetic_project.hpp"
#include "core/model/project_layout.hpp"
#include "history/recorder/project_history_store.hpp"
#include "store/project_store.hpp"
#include "store/store_files.hpp"  // kStampSettleNs
#include "workspace/workspace.hpp"

namespace {

using namespace norvi;
namespace fs = std::filesystem;
using bench::fail;

// Together a million words: 5,000 cards of 200 words each. BM_ReadEveryCardFile also uses kCards
// as the least number of files it accepts.
constexpr std::size_t kCards = 5000;
constexpr std::size_t kWordsPerCard = 200;

// Members are destroyed in reverse order, so the tools and the workspace let go of the project
// before `folder` goes; keep `folder` first.
struct Fixture {
  std::unique_ptr<bench::TempFolder> folder;
  std::shared_ptr<workspace::Workspace> workspace;
  std::shared_ptr<ai::AiToolState> tools;
  fs::path root;
  std::string board;
  std::string card;
};

// Builds the project on the first call and hands the same one to every later call. The library may
// call a benchmark function several times while it looks for an iteration count, so the 5,000
// cards must not be written again each time. A step that fails ends the process, so a half-built
// fixture is never returned.
Fixture& fixture() {
  static std::unique_ptr<Fixture> made;
  if (made) return *made;
  made = std::make_unique<Fixture>();
  Fixture& f = *made;
  f.folder = std::make_unique<bench::TempFolder>("norvi-ai-tools-bench-");
  ::setenv("XDG_CACHE_HOME", (f.folder->path() / "cache").c_str(), 1);
  f.root = f.folder->path() / "project";
  const model::Project project = bench::synthetic_project(kCards, kWordsPerCard);
  f.board = project.boards.front().id;
  f.card = project.cards[kCards / 2].id;
  std::shared_ptr<store::ProjectStore> store = store::make_project_store(nullptr);
  if (auto written = store->write_project(f.root, project); !written) fail("write_project", written.error().text());
  // Opening waits until the settle time and half a second more (500,000,000 ns) have passed since
  // the last write.
  std::this_thread::sleep_for(std::chrono::nanoseconds(store::kStampSettleNs + 500'000'000));
  f.workspace = workspace::new_workspace(store, std::make_shared<history::ProjectHistoryStore>(
      "bench_origin_AAAAAAAA", history::HistoryCaching::on, store::history_index_connections(store)));
  // The session belongs to the window "main", the same name BM_ReadTool passes with each call.
  if (auto opened = f.workspace->open_project_session("main", f.root); !opened) {
    fail("open_project_session", opened.error().text());
  }
  f.tools = ai::new_ai_tool_state(f.workspace);
  return f;
}

void BM_ReadTool(benchmark::State& state) {
  Fixture& f = fixture();
  // The number comes from DenseRange below, so the order of the AiTool values decides which tools
  // are timed. The label set below shows the name of the one that ran.
  const ai::AiTool tool = static_cast<ai::AiTool>(state.range(0));
  // One object with both ids serves all the tools, and it is built before the loop so that its
  // cost is not timed.
  json::Object arguments;
  arguments.set("board", f.board);
  arguments.set("card", f.card);
  const json::Value given(std::move(arguments));
  state.SetLabel(std::string(ai::tool_name(tool)));
  for (auto _ : state) {
    ai::ToolDispatchOutcome answered =
        ai::dispatch_ai_tool(*f.tools, "main", ai::tool_name(tool), given, json::Value(), {}, "run-bench");
    // A refusal comes back as an ordinary outcome; unchecked, its time would count as that of an
    // answer.
    if (const auto* failed = std::get_if<ai::ToolDispatchOutcome::Failed>(&answered.outcome)) {
      fail(std::string(ai::tool_name(tool)).c_str(), failed->message);
    }
    benchmark::DoNotOptimize(answered);
  }
}

// Every card file read whole into memory, one after the other.
void BM_ReadEveryCardFile(benchmark::State& state) {
  Fixture& f = fixture();
  // The folder is listed once, before the loop, so the figure covers opening and reading alone.
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(f.root / model::layout::kCardsFolder)) files.push_back(entry.path());
  if (files.size() < kCards) fail("card files", "fewer files than cards");
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      // The extra parentheses around the first iterator keep this from being parsed as a function
      // declaration.
      const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes += content.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}

}  // namespace

BENCHMARK(BM_ReadEveryCardFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Both ends count: 0 to 7 makes eight rows, one for each tool.
BENCHMARK(BM_ReadTool)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
