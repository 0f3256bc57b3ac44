// The project store on synthetic projects of 50 and 5,000 cards (200 words each, so the
// larger one holds a million words): opening, saving one edited card, rebuilding the search
// index and a two-word search, beside reading the same files' bytes. Saving is timed alone:
// the copy of the project that the workspace edits is made outside the timed region, and
// timed on its own by CopyProject.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include "bench/synthetic_project.hpp"
#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"
#include "store/project_store.hpp"
#include "store/store_files.hpp"  // kStampSettleNs

namespace {

using namespace norvi;
constexpr std::size_t kWordsPerCard = 200;

// Every this-many-th card of the projects with notes is on the notes board.
constexpr std::size_t kNoteEvery = 50;

struct Fixture {
  std::unique_ptr<bench::TempFolder> folder;
  std::shared_ptr<store::ProjectStore> store;
  model::Project project;  // as loaded
};

// One written project per size (and with or without notes), kept for the whole run.
Fixture& fixture(std::size_t cards, bool with_notes = false) {
  static std::map<std::pair<std::size_t, bool>, Fixture> fixtures;
  auto it = fixtures.find({cards, with_notes});
  if (it != fixtures.end()) return it->second;
  Fixture f;
  f.folder = std::make_unique<bench::TempFolder>("norvi-store-bench");
  f.store = store::make_project_store(nullptr);
  const model::Project project = with_notes ? bench::synthetic_project_with_notes(cards, kWordsPerCard, kNoteEvery)
                                            : bench::synthetic_project(cards, kWordsPerCard);
  if (auto written = f.store->write_project(f.folder->path(), project); !written) {
    std::fprintf(stderr, "writing the synthetic project failed: %s\n", written.message().c_str());
    std::exit(1);
  }
  // The files wait until their times are old enough to be trusted, as those of a project opened
  // from disk are; the store reads again any file changed more recently than that.
  std::this_thread::sleep_for(std::chrono::nanoseconds(store::kStampSettleNs + 500'000'000));
  auto loaded = f.store->load_project(f.folder->path());
  if (!loaded) {
    std::fprintf(stderr, "loading the synthetic project failed: %s\n", loaded.message().c_str());
    std::exit(1);
  }
  f.project = std::move(loaded.value());
  // The application reads card bodies through the store before it saves one, so the store
  // keeps the cards folder's files when the first save comes; so does the benchmark.
  if (auto read = f.store->read_card(f.folder->path(), f.project.cards.front().id); !read) {
    std::fprintf(stderr, "reading a card failed: %s\n", read.message().c_str());
    std::exit(1);
  }
  return fixtures.emplace(std::pair{cards, with_notes}, std::move(f)).first->second;
}

void ReadProjectBytes(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& item : std::filesystem::recursive_directory_iterator(f.folder->path())) {
      if (!item.is_regular_file() || item.path().extension() == ".sqlite") continue;
      auto content = platform::read_regular_file(item.path(), model::read_budget(model::ProjectFileKind::card));
      bytes += content ? content->size() : 0;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void OpenProject(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto loaded = f.store->load_project(f.folder->path());
    if (!loaded) state.SkipWithError(loaded.message().c_str());
    benchmark::DoNotOptimize(loaded);
  }
}

// The project after the next edit: the body of the card in the middle rewritten.
model::Project edited(const model::Project& before, std::size_t round) {
  model::Project after = before;
  after.cards[after.cards.size() / 2].set_body(bench::synthetic_body(kWordsPerCard, 100000 + round));
  return after;
}

void save_one_edited_card(benchmark::State& state, Fixture& f) {
  model::Project before = f.project;
  std::size_t round = 0;
  model::Project after = edited(before, round++);
  for (auto _ : state) {
    auto saved = f.store->save_changes(f.folder->path(), before, after);
    if (!saved) state.SkipWithError(saved.message().c_str());
    state.PauseTiming();
    for (auto& c : after.cards) c.refresh_body_summary();
    before = std::move(after);
    after = edited(before, round++);
    state.ResumeTiming();
  }
}

void SaveOneEditedCard(benchmark::State& state) {
  save_one_edited_card(state, fixture(static_cast<std::size_t>(state.range(0))));
}

// The same where every 50th card is on a notes board, so the save also scans the edited body
// for the trackable cards' titles.
void SaveOneEditedCardWithNotes(benchmark::State& state) {
  save_one_edited_card(state, fixture(static_cast<std::size_t>(state.range(0)), true));
}

// The copy of the loaded project (bodies dropped, as after a save) that every change starts from.
void CopyProject(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  model::Project project = f.project;
  for (auto& c : project.cards) c.refresh_body_summary();
  for (auto _ : state) {
    model::Project copy = project;
    benchmark::DoNotOptimize(copy);
  }
}

void RebuildIndex(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  model::Project project = f.project;
  if (auto hydrated = f.store->hydrate_card_bodies(f.folder->path(), project); !hydrated) {
    state.SkipWithError(hydrated.message().c_str());
  }
  for (auto _ : state) {
    auto rebuilt = f.store->rebuild_index(f.folder->path(), project);
    if (!rebuilt) state.SkipWithError(rebuilt.message().c_str());
  }
}

// Reading one card's file by its id, as loading a body not held in memory does.
void ReadOneCard(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  const std::string id = f.project.cards[f.project.cards.size() / 3].id;
  for (auto _ : state) {
    auto card = f.store->read_card(f.folder->path(), id);
    if (!card) state.SkipWithError(card.message().c_str());
    benchmark::DoNotOptimize(card);
  }
}

void SearchTwoWords(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto hits = f.store->search_cards(f.folder->path(), "silver lantern");
    if (!hits) state.SkipWithError(hits.message().c_str());
    benchmark::DoNotOptimize(hits);
  }
}

#define NORVI_STORE_BENCH(name) BENCHMARK(name)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond)
NORVI_STORE_BENCH(ReadProjectBytes);
NORVI_STORE_BENCH(OpenProject);
NORVI_STORE_BENCH(SaveOneEditedCard);
NORVI_STORE_BENCH(SaveOneEditedCardWithNotes);
NORVI_STORE_BENCH(CopyProject);
NORVI_STORE_BENCH(RebuildIndex);
NORVI_STORE_BENCH(ReadOneCard);
NORVI_STORE_BENCH(SearchTwoWords);

}  // namespace

BENCHMARK_MAIN();
