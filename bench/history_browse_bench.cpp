// The history browser on a synthetic project of 5,000 cards (200 words each) with histories of
// 1,000 and 10,000 card edits: listing the timeline (the first time, and again), searching old
// text for a phrase, and comparing the first point with the last (both states rebuilt, then
// compared card by card and by structure).
//
// Each history is laid down once per fixture through the blob store: every edit stores the new
// card and a delta manifest on the previous state (a full manifest every 32 states, as the
// chain rule of the store asks), one operation file each, the cursor on the last.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "bench/bench_checks.hpp"
#include "bench/synthetic_project.hpp"
#include "core/json/read.hpp"
#include "core/model/ids.hpp"
#include "core/records/project_wire_card.hpp"
#include "history/blobs/blob_store.hpp"
#include "history/snapshots/history_compare.hpp"
#include "history/files/history_files.hpp"
#include "history/files/history_index.hpp"
#include "history/recorder/project_history_store.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "store/sqlite/sqlite.hpp"

namespace {

using namespace norvi;
namespace fs = std::filesystem;
using bench::check;

constexpr std::size_t kCards = 5000;
constexpr std::size_t kWordsPerCard = 200;
const std::string kOrigin = "bench_origin_BBBBBBBB";

struct Fixture {
  std::unique_ptr<bench::TempFolder> folder;
  fs::path root;
  std::unique_ptr<history::ProjectHistoryStore> store;
  std::string first_operation;
  std::string last_operation;
};

void lay_down(Fixture& f, model::Project project, std::size_t operations) {
  history::SnapshotObjects objects = history::snapshot_objects({project, {}});
  history::ObjectMap map;
  for (const auto& [name, bytes] : objects) map.emplace(name, history::sha256_hex(bytes));
  auto state = history::write_snapshot_objects(f.root, std::move(objects), std::nullopt);
  check("storing the first state", state);
  std::string previous = *state;
  std::size_t chain = 1;
  std::optional<std::string> parent;
  for (std::size_t i = 0; i < operations; ++i) {
    model::Card& card = project.cards[(i * 7) % project.cards.size()];
    // Every 50th edit writes the phrase the search looks for.
    std::string body = bench::synthetic_body(kWordsPerCard, kCards + i);
    if (i % 50 == 0) body += " the lighthouse keeper " + std::to_string(i);
    card.set_body(std::move(body));
    auto card_blob = history::write_blob(f.root, json::to_compact(card));
    check("storing a card", card_blob);
    const std::string name = std::string(history::kCardObjectPrefix) + card.id;
    map.insert_or_assign(name, *card_blob);
    records::SnapshotManifest manifest;
    if (chain < history::kMaxManifestChainLength) {
      manifest.base = previous;
      manifest.objects.emplace(name, *card_blob);
      ++chain;
    } else {
      manifest.objects = map.to_std_map();
      chain = 1;
    }
    auto after = history::write_blob(f.root, records::write_snapshot_manifest_compact(manifest));
    check("storing a state", after);
    records::HistoryOperation operation{model::new_record_id(), kOrigin, parent, "Edit card · " + card.title,
                                        previous, *after, history::unix_millis_text(1'700'000'000'000 + i * 1000)};
    auto path = history::operation_file_path(f.root, kOrigin, operation.id);
    check("naming an operation", path);
    check("storing an operation", history::store_history_operation(*path, operation));
    if (!parent) f.first_operation = operation.id;
    parent = operation.id;
    previous = *after;
  }
  f.last_operation = *parent;
  check("indexing", history::rebuild_history_index(f.root));
}

Fixture& fixture(std::size_t operations) {
  static std::map<std::size_t, Fixture> fixtures;
  static bench::TempFolder cache("norvi-history-browse-bench-cache");
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  if (auto it = fixtures.find(operations); it != fixtures.end()) return it->second;
  Fixture f;
  f.folder = std::make_unique<bench::TempFolder>("norvi-history-browse-bench");
  f.root = f.folder->path();
  f.store = std::make_unique<history::ProjectHistoryStore>(kOrigin, history::HistoryCaching::on,
                                                          std::make_shared<sqlite::ConnectionCache>());
  model::Project project = bench::synthetic_project(kCards, kWordsPerCard);
  check("preparing the history", f.store->ensure_history(f.root, project));
  lay_down(f, std::move(project), operations);
  return fixtures.emplace(operations, std::move(f)).first->second;
}

// Times listing the timeline of the fixture, once per round.
void list_timeline_rounds(benchmark::State& state, Fixture& f) {
  std::size_t entries = 0;
  for (auto _ : state) {
    auto timeline = f.store->list_timeline(f.root);
    check("listing", timeline);
    entries = timeline->size();
  }
  state.counters["entries"] = static_cast<double>(entries);
}

void ListTimeline(benchmark::State& state) {
  list_timeline_rounds(state, fixture(static_cast<std::size_t>(state.range(0))));
}

// The timeline listed once before, untimed, as when the history window is opened again: what
// each step changed is read from the index database's record rather than found again.
void ListTimelineAgain(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  check("listing first", f.store->list_timeline(f.root));
  list_timeline_rounds(state, f);
}

void SearchHistory(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  std::size_t hits = 0;
  for (auto _ : state) {
    auto found = f.store->search_history(f.root, "Lighthouse keeper");
    check("searching", found);
    hits = found->size();
  }
  state.counters["hits"] = static_cast<double>(hits);
}

void CompareFirstAndLast(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  std::size_t cards = 0;
  for (auto _ : state) {
    auto left = f.store->project_at_history_point(f.root, f.first_operation);
    check("rebuilding the first point", left);
    auto right = f.store->project_at_history_point(f.root, f.last_operation);
    check("rebuilding the last point", right);
    auto changed = history::compare_history_cards(left->project, right->project);
    auto structure = history::compare_history_structure(left->project, right->project);
    benchmark::DoNotOptimize(structure);
    cards = changed.size();
  }
  state.counters["changed_cards"] = static_cast<double>(cards);
}

}  // namespace

BENCHMARK(ListTimeline)->ArgName("ops")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(ListTimelineAgain)->ArgName("ops")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchHistory)->ArgName("ops")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(CompareFirstAndLast)->ArgName("ops")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
