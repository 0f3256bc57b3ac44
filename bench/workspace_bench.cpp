// One draft save of a 3,000-word card through the workspace (hydrating the bodies, the rule,
// the comparison, the card file, the search index and the history step) in projects of 50 and
// 5,000 cards of 200 words each. Each iteration changes one word of the card, as a draft made
// while typing does. Beside it, the body reading that every change of the workspace starts with,
// and the loading of a batch of card bodies that the continuous document asks for (with files
// old enough for their stamps to be trusted, and with files written moments ago).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_checks.hpp"
#include "bench/synthetic_project.hpp"
#include "history/recorder/project_history_store.hpp"
#include "store/project_store.hpp"
#include "store/store_files.hpp"  // kStampSettleNs
#include "workspace/card_ops.hpp"
#include "workspace/search_index.hpp"
#include "workspace/workspace.hpp"

namespace {

using namespace norvi;
namespace fs = std::filesystem;
using bench::fail;

constexpr std::size_t kWordsPerCard = 200;
constexpr std::size_t kDraftWords = 3000;

struct Fixture {
  std::unique_ptr<bench::TempFolder> folder;
  std::shared_ptr<store::ProjectStore> store;
  std::shared_ptr<workspace::Workspace> workspace;
  fs::path root;
  std::string card;
  std::string title;
  std::string body;
  std::vector<std::string> batch;  // eight cards spread over the project
};

// `settled`: the files wait until their stamps can be trusted before the project opens.
Fixture& fixture(std::size_t cards, bool settled = true) {
  static std::map<std::pair<std::size_t, bool>, std::unique_ptr<Fixture>> fixtures;
  std::unique_ptr<Fixture>& slot = fixtures[{cards, settled}];
  if (slot) return *slot;
  slot = std::make_unique<Fixture>();
  Fixture& f = *slot;
  f.folder = std::make_unique<bench::TempFolder>("norvi-workspace-bench-");
  ::setenv("XDG_CACHE_HOME", (f.folder->path() / "cache").c_str(), 1);
  f.root = f.folder->path() / "project";
  const fs::path& root = f.root;

  model::Project project = bench::synthetic_project(cards, kWordsPerCard);
  model::Card& edited = project.cards[cards / 2];
  f.body = bench::synthetic_body(kDraftWords, 7);
  edited.set_body(f.body);
  f.card = edited.id;
  f.title = edited.title;
  f.store = store::make_project_store(nullptr);
  if (auto written = f.store->write_project(root, project); !written) fail("write_project", written.error().text());

  for (std::size_t i = 0; i < 8; ++i) f.batch.push_back(project.cards[(i * 2 + 1) * cards / 16].id);
  // The files wait until their times are old enough to be trusted, as those of a project opened
  // from disk are; the store reads again any file changed more recently than that.
  if (settled) std::this_thread::sleep_for(std::chrono::nanoseconds(store::kStampSettleNs + 500'000'000));

  f.workspace = workspace::new_workspace(f.store, std::make_shared<history::ProjectHistoryStore>(
      "bench_origin_AAAAAAAA", history::HistoryCaching::on, store::history_index_connections(f.store)));
  if (auto opened = f.workspace->open_project_session("main", root); !opened) {
    fail("open_project_session", opened.error().text());
  }
  return f;
}

void BM_DraftSave(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  std::size_t round = 0;
  for (auto _ : state) {
    // The last word changes each time, as it does while the author types.
    const std::string body = f.body + " draft" + std::to_string(round++);
    auto saved = workspace::update_card(*f.workspace, "main", f.card, f.title, body, {});
    if (!saved) fail("update_card", saved.error().text());
    benchmark::DoNotOptimize(saved);
  }
  state.counters["cards"] = static_cast<double>(state.range(0));
}

// The first step of every change on its own: the card bodies read back into the session's copy.
void BM_HydrateBodies(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  const records::WorkspaceState shown = f.workspace->session_for_window("main");
  for (auto _ : state) {
    model::Project project = shown.open()->project();
    if (auto hydrated = f.store->hydrate_card_bodies(f.root, project); !hydrated) {
      fail("hydrate_card_bodies", hydrated.error().text());
    }
    benchmark::DoNotOptimize(project);
  }
}

// One batch of eight bodies as the continuous document loads them, none of them held in memory.
void BM_LoadCardBodies(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto bodies = workspace::load_card_bodies(*f.workspace, "main", f.batch);
    if (!bodies) fail("load_card_bodies", bodies.error().text());
    if (bodies->size() != f.batch.size() || bodies->front().body.empty()) fail("load_card_bodies", "bodies missing");
    benchmark::DoNotOptimize(bodies);
  }
}

// The same batch while every file counts as written moments ago (as just after a project was
// written): no stamp can be trusted yet, so each batch reads every card file of the folder again.
void BM_LoadCardBodiesRecentFiles(benchmark::State& state) {
  // The clock is held back so that the files stay recent however long the run takes.
  store::set_stamp_clock_offset_for_testing(-100 * store::kStampSettleNs);
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)), false);
  for (auto _ : state) {
    auto bodies = workspace::load_card_bodies(*f.workspace, "main", f.batch);
    if (!bodies) fail("load_card_bodies", bodies.error().text());
    benchmark::DoNotOptimize(bodies);
  }
  store::set_stamp_clock_offset_for_testing(0);
}

BENCHMARK(BM_DraftSave)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK(BM_HydrateBodies)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadCardBodies)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadCardBodiesRecentFiles)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
