// The history recorder on synthetic projects of 50 and 5,000 cards (200 words each, so the
// larger one holds a million words), each with a history of 0 or 1,000 operations (and the
// smaller one of 20,000, a project written in for a long time, for the described edit): recording
// one card edit (record_change), the same handed the description of the change, the same for
// one card chosen by where its entry stands in a full manifest, undoing one step, and the history preparation every recording runs first
// (ensure_history).
//
// The history of 1,000 operations is laid down once per fixture the way earlier versions of the
// recorder left it (a full snapshot before each step, the state after it as a delta, one
// operation file each, the cursor on the last), through the blob store directly, so that the setup does not take
// the thousand full recordings' time.
//
// Every figure is taken twice, "cache:1" with the store keeping what it last stored and
// indexed, "cache:0" with a store that reads and stores everything on every call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/bench_checks.hpp"
#include "bench/synthetic_project.hpp"
#include "core/json/read.hpp"
#include "core/model/ids.hpp"
#include "core/model/project_change.hpp"
#include "core/records/project_wire_card.hpp"
#include "history/blobs/blob_store.hpp"
#include "history/files/history_files.hpp"
#include "history/recorder/project_history_store.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "store/sqlite/sqlite.hpp"

namespace {

using namespace norvi;
namespace fs = std::filesystem;
using bench::check;
using bench::fail;

constexpr std::size_t kWordsPerCard = 200;
const std::string kOrigin = "bench_origin_AAAAAAAA";

struct Fixture {
  std::unique_ptr<bench::TempFolder> folder;
  fs::path root;
  std::unique_ptr<history::ProjectHistoryStore> store;
  model::Project project;  // the state the cursor names
  std::size_t edits = 0;   // card edits made so far, to vary the next one
};

// The project with one more card edited: a new body on the card at `at` in the card list.
model::Project edited(const Fixture& f, std::size_t at) {
  model::Project next = f.project;
  model::Card& card = next.cards[at];
  card.set_body(bench::synthetic_body(kWordsPerCard, next.cards.size() + f.edits));
  return next;
}

// The same on the next card in turn.
model::Project edited(const Fixture& f) { return edited(f, f.edits % f.project.cards.size()); }

std::string edit_label(const Fixture& f, std::size_t at) { return "Edit card · " + f.project.cards[at].title; }
std::string edit_label(const Fixture& f) { return edit_label(f, f.edits % f.project.cards.size()); }

// The place in the card list of the card whose id stands at `percent` of the ids in ascending
// order (0 the first, 100 the last): a state's objects are named in that order, so this is
// where the card's entry stands in a full manifest.
std::size_t card_at_name_percent(const model::Project& project, std::size_t percent) {
  std::vector<std::size_t> places(project.cards.size());
  for (std::size_t i = 0; i < places.size(); ++i) places[i] = i;
  std::sort(places.begin(), places.end(),
            [&](std::size_t a, std::size_t b) { return project.cards[a].id < project.cards[b].id; });
  return places[std::min(places.size() - 1, percent * places.size() / 100)];
}

// Lays down `operations` card edits as the recorder stores them and puts the cursor on the last.
void lay_down_history(Fixture& f, std::size_t operations) {
  history::SnapshotObjects objects = history::snapshot_objects({f.project, {}});
  history::ObjectMap map;
  for (const auto& [name, bytes] : objects) map.emplace(name, history::sha256_hex(bytes));
  check("storing the first state", history::write_snapshot_objects(f.root, std::move(objects), std::nullopt));

  std::optional<std::string> parent;
  std::uint64_t sequence = history::read_current_cursor(kOrigin, f.root)->sequence;
  for (std::size_t i = 0; i < operations; ++i) {
    records::SnapshotManifest full;
    full.objects = map.to_std_map();
    auto before = history::write_blob(f.root, records::write_snapshot_manifest_compact(full));
    check("storing a state before", before);

    const std::string label = edit_label(f);
    f.project = edited(f);
    ++f.edits;
    const model::Card& card = f.project.cards[(f.edits - 1) % f.project.cards.size()];
    auto card_blob = history::write_blob(f.root, json::to_compact(card));
    check("storing a card", card_blob);
    const std::string name = std::string(history::kCardObjectPrefix) + card.id;
    map.insert_or_assign(name, *card_blob);
    records::SnapshotManifest delta;
    delta.base = *before;
    delta.objects.emplace(name, *card_blob);
    auto after = history::write_blob(f.root, records::write_snapshot_manifest_compact(delta));
    check("storing a state after", after);

    records::HistoryOperation operation{model::new_record_id(), kOrigin, parent, label, *before, *after,
                                        history::history_timestamp_now()};
    auto path = history::operation_file_path(f.root, kOrigin, operation.id);
    check("naming an operation", path);
    check("storing an operation", history::store_history_operation(*path, operation));
    parent = operation.id;
  }
  if (parent) {
    check("moving the cursor", history::write_cursor(kOrigin, f.root, sequence, parent, {}, std::nullopt));
  }
  check("re-indexing", f.store->ensure_history(f.root, f.project));
}

// One project and history per (cards, operations, cache), kept for the whole run.
Fixture& fixture(const benchmark::State& state) {
  const auto cards = static_cast<std::size_t>(state.range(0));
  const auto operations = static_cast<std::size_t>(state.range(1));
  const bool caching = state.range(2) != 0;
  static std::map<std::tuple<std::size_t, std::size_t, bool>, Fixture> fixtures;
  static bench::TempFolder cache("norvi-history-bench-cache");
  ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
  const auto key = std::make_tuple(cards, operations, caching);
  if (auto it = fixtures.find(key); it != fixtures.end()) return it->second;
  Fixture f;
  f.folder = std::make_unique<bench::TempFolder>("norvi-history-bench");
  f.root = f.folder->path();
  f.store = std::make_unique<history::ProjectHistoryStore>(
      kOrigin, caching ? history::HistoryCaching::on : history::HistoryCaching::none,
      std::make_shared<sqlite::ConnectionCache>());
  f.project = bench::synthetic_project(cards, kWordsPerCard);
  check("preparing the history", f.store->ensure_history(f.root, f.project));
  lay_down_history(f, operations);
  return fixtures.emplace(key, std::move(f)).first->second;
}

// Times recording one card edit per iteration: the card at `at` in the list, or the next card
// in turn when none is given; with `described`, handed the description of the change as the
// change road hands it (found while the time stands still, as the road finds it before saving).
void record_card_edits(benchmark::State& state, Fixture& f, std::optional<std::size_t> at, bool described = false) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t place = at.value_or(f.edits % f.project.cards.size());
    model::Project after = edited(f, place);
    const std::string label = edit_label(f, place);
    const model::ProjectChange change = model::describe_change(f.project, after);
    state.ResumeTiming();
    auto recorded = f.store->record_change(f.root, label, f.project, after, described ? &change : nullptr);
    state.PauseTiming();
    check("recording", recorded);
    f.project = std::move(after);
    ++f.edits;
    state.ResumeTiming();
  }
}

void RecordCardEdit(benchmark::State& state) { record_card_edits(state, fixture(state), std::nullopt); }

// The same, the recorder handed what changed.
void RecordDescribedCardEdit(benchmark::State& state) {
  record_card_edits(state, fixture(state), std::nullopt, /*described=*/true);
}

// Recording an edit of one card, the same card every time, chosen by where its entry stands
// among the card entries of a full manifest (the "at" argument, in percent of the names).
void RecordCardEditAt(benchmark::State& state) {
  Fixture& f = fixture(state);
  record_card_edits(state, f, card_at_name_percent(f.project, static_cast<std::size_t>(state.range(3))));
}

void UndoOneStep(benchmark::State& state) {
  Fixture& f = fixture(state);
  for (auto _ : state) {
    auto undone = f.store->undo(f.root, f.project);
    state.PauseTiming();
    check("undoing", undone);
    if (!*undone) fail("undoing", "nothing to undo");
    auto redone = f.store->redo(f.root, **undone);
    check("redoing", redone);
    state.ResumeTiming();
  }
}

// The step every recording, alignment and checkpoint starts with: one full snapshot of the
// project and the rebuild of the operations index.
void EnsureHistory(benchmark::State& state) {
  Fixture& f = fixture(state);
  for (auto _ : state) check("ensuring the history", f.store->ensure_history(f.root, f.project));
}

}  // namespace

BENCHMARK(EnsureHistory)->ArgNames({"cards", "ops", "cache"})->ArgsProduct({{50, 5000}, {0, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RecordCardEdit)->ArgNames({"cards", "ops", "cache"})->ArgsProduct({{50, 5000}, {0, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RecordDescribedCardEdit)->ArgNames({"cards", "ops", "cache"})->ArgsProduct({{50, 5000}, {0, 1000}, {1}})
    ->Unit(benchmark::kMillisecond);
// A project written in for a long time: the same steps after 20,000 recorded ones.
BENCHMARK(RecordDescribedCardEdit)->ArgNames({"cards", "ops", "cache"})->Args({50, 20000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(RecordCardEditAt)->ArgNames({"cards", "ops", "cache", "at"})
    ->ArgsProduct({{50, 5000}, {0}, {1}, {0, 50, 100}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(UndoOneStep)->ArgNames({"cards", "ops", "cache"})->ArgsProduct({{50, 5000}, {1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
