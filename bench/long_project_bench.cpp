// What the author of a long project waits for, through the dispatcher as the window calls it,
// on synthetic projects of 50, 5,000 and 20,000 cards of 200 words:
//
// - BM_FirstUndoAfterOpening: `undo_project` right after `open_project`, in a fresh workspace
//   (nothing cached yet), of a step that edited one card;
// - BM_FirstUndoSideBySide: BM_FirstUndoAfterOpening of the small project and of the large one
//   in turn, round after round, with the medians of each and their ratio as counters;
// - BM_Undo: `undo_project` again and again in the same session (each undo followed by an
//   untimed redo);
// - BM_FirstOpenWithoutHistory: `open_project` of a folder without ".norvi/history" (and without
//   the history's cache), the project's files out of the page cache;
// - BM_ReadProjectFilesCold: reading every file of the project once, out of the page cache: the
//   floor of any opening;
// - BM_FirstOpenSideBySide: the two rows before taken in turn, round after round, with the
//   medians of each and their ratio as counters;
// - BM_HistoryBytesPerEdit: the bytes the history folder grows by per `update_card` of one card
//   of 3,000 words, over 100 edits (the counter "bytes_per_edit"), beside the size of that card's
//   compressed blob ("card_blob_bytes"); the time is that of the edits.
// - BM_OneCardChange: `update_card` of one card's title, answered with the whole workspace
//   state as the window receives it (the change saved and recorded, the answer written); with
//   BM_FaceColourChange and BM_StateAnswer, the rounds' median as the counter "median_ms";
// - BM_OneCardChangeInALongHistory: BM_OneCardChange of the 50-card project whose history holds
//   20,000 earlier steps (planted as copies of one recorded step, the folder's times an hour
//   old, as in a project written in for a long time);
// - BM_OpenALongHistorySideBySide: `open_project` of that project in a fresh application, beside
//   the same for the project it was copied from (its one step only), in turn;
// - BM_FaceColourChange: `update_card_face_style` of one card, the colours taken in turn, as
//   the board's context menu asks it (the card file written, its name kept);
// - BM_StateAnswer: `workspace_state` of an unchanged project, the answer alone.
// - BM_ReopenSideBySide: `close_project` and `open_project` again of a project with its history,
//   in the same application (its files in the page cache), beside reading every file of the
//   project but its history once, warm: the counters are the medians of each and their ratio;
//   the row's time is the reopening's.
// - BM_FirstChangeAfterOpening: the first `update_card` of one card's title right after
//   `open_project` in a fresh application, answered as BM_OneCardChange is; "history" 0 opens
//   a folder without ".norvi/history" (and without the history's cache), 1 one reopened with
//   its history.
// - BM_ChangesAfterGeneratedBoard: a new project whose board `apply_generated_board` filled with
//   the cards (a step of more than a megabyte, so a checkpoint of the state before comes first),
//   then the first three `update_card` calls of one card, each timed (change0_ms .. change2_ms).
// The answers' card form cache is on unless NORVI_ANSWER_CARD_FORMS=off.
//
// The files are dropped from the page cache with posix_fadvise, file by file; every file of the
// fixtures is written durably, so its pages are clean and go.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iterator>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_checks.hpp"
#include "bench/dispatcher_app.hpp"
#include "bench/synthetic_project.hpp"
#include "core/base/dispose_later.hpp"
#include "core/json/writer.hpp"
#include "core/model/ids.hpp"
#include "history/blobs/blob_store.hpp"
#include "history/files/history_files.hpp"
#include "history/recorder/project_history_store.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/services.hpp"
#include "ipc/tests/fake_app_handle.hpp"
#include "store/project_store.hpp"
#include "store/store_files.hpp"  // kStampSettleNs
#include "workspace/card_ops.hpp"
#include "workspace/workspace.hpp"

namespace {

using namespace norvi;
namespace fs = std::filesystem;
using bench::fail;

constexpr std::size_t kWordsPerCard = 200;
const std::string& kWindow = bench::kBenchWindow;

struct App : bench::DispatcherApp {
  void open(const fs::path& root) {
    open_project(root);
  }
};

struct Fixture {
  std::unique_ptr<bench::TempFolder> folder;
  fs::path root;
  fs::path cache;
  std::string card;
  std::string title;
};

// The project written, its files settled, and (with `step`) one card edit recorded.
Fixture& fixture(std::size_t cards, bool step) {
  static std::map<std::pair<std::size_t, bool>, std::unique_ptr<Fixture>> fixtures;
  std::unique_ptr<Fixture>& slot = fixtures[{cards, step}];
  if (slot) return *slot;
  slot = std::make_unique<Fixture>();
  Fixture& f = *slot;
  f.folder = std::make_unique<bench::TempFolder>("norvi-long-project-bench-");
  f.root = f.folder->path() / "project";
  f.cache = f.folder->path() / "cache";
  ::setenv("XDG_CACHE_HOME", f.cache.c_str(), 1);
  model::Project project = bench::synthetic_project(cards, kWordsPerCard);
  f.card = project.cards[cards / 2].id;
  f.title = project.cards[cards / 2].title;
  if (auto written = store::make_project_store(nullptr)->write_project(f.root, project); !written) {
    fail("write_project", written.error().text());
  }
  if (step) {
    App app;
    app.open(f.root);
    auto edited =
        workspace::update_card(*app.workspace, kWindow, f.card, f.title, bench::synthetic_body(kWordsPerCard, 99), {});
    if (!edited) fail("update_card", edited.error().text());
    app.workspace->close_project_session(kWindow);
  }
  // As in a project opened from disk, the files' stamps are old enough to be trusted.
  std::this_thread::sleep_for(std::chrono::nanoseconds(store::kStampSettleNs + 500'000'000));
  return f;
}

// The project of `fixture(cards, true)`, copied, with `operations` more steps in its history:
// copies of its one recorded step under ids of their own, its folders' times put an hour back.
Fixture& long_history_fixture(std::size_t cards, std::size_t operations) {
  static std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<Fixture>> fixtures;
  std::unique_ptr<Fixture>& slot = fixtures[{cards, operations}];
  if (slot) return *slot;
  const Fixture& recorded = fixture(cards, true);
  slot = std::make_unique<Fixture>();
  Fixture& f = *slot;
  f.folder = std::make_unique<bench::TempFolder>("norvi-long-history-bench-");
  f.root = f.folder->path() / "project";
  f.cache = f.folder->path() / "cache";
  f.card = recorded.card;
  f.title = recorded.title;
  fs::copy(recorded.root, f.root, fs::copy_options::recursive);
  const fs::path folder = history::history_operations_dir(f.root);
  std::vector<fs::path> steps;
  for (const auto& entry : fs::directory_iterator(folder)) steps.push_back(entry.path());
  if (steps.size() != 1) fail("planting steps", "the project holds " + std::to_string(steps.size()) + " steps");
  std::ifstream in(steps[0]);
  const std::string step((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string stem = steps[0].stem().string();
  const std::string id = stem.substr(stem.rfind('-') + 1);
  for (std::size_t i = 0; i < operations; ++i) {
    const std::string other = model::new_record_id();
    std::string text = step;
    for (std::size_t at = text.find(id); at != std::string::npos; at = text.find(id, at + other.size())) {
      text.replace(at, id.size(), other);
    }
    auto path = history::operation_file_path(f.root, bench::kBenchOrigin, other);
    if (!path) fail("naming a step", path.error().message());
    std::ofstream(*path) << text;
  }
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : fs::recursive_directory_iterator(f.root / ".norvi")) {
    if (entry.is_directory()) fs::last_write_time(entry.path(), hour_ago);
  }
  fs::last_write_time(f.root / ".norvi", hour_ago);
  return f;
}

void set_cache(const Fixture& f) { ::setenv("XDG_CACHE_HOME", f.cache.c_str(), 1); }

// Every regular file of the project folder, the history's files included.
std::vector<fs::path> project_files(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

void drop_from_page_cache(const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// The milliseconds since `started`.
double ms_since(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
}

void BM_FirstUndoAfterOpening(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)), true);
  set_cache(f);
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto app = std::make_unique<App>();
      app->open(f.root);
      state.ResumeTiming();
      app->call("undo_project");
      state.PauseTiming();
      app->call("redo_project");
      app->workspace->close_project_session(kWindow);
    }
    state.ResumeTiming();
  }
  state.counters["cards"] = static_cast<double>(state.range(0));
}

// The first undo after opening of the small project and of the large one, taken in turn in each
// round, so that both meet the machine as it is at that moment: the counters are the medians of
// each and their ratio; the row's time is the large project's undo.
void BM_FirstUndoSideBySide(benchmark::State& state) {
  const std::size_t sizes[] = {static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1))};
  for (const std::size_t cards : sizes) (void)fixture(cards, true);
  std::vector<double> laps[2];
  std::size_t round = 0;
  for (auto _ : state) {
    double large = 0;
    // The order of the two sizes changes from round to round.
    for (std::size_t turn = 0; turn < 2; ++turn) {
      const std::size_t which = (turn + round) % 2;
      Fixture& f = fixture(sizes[which], true);
      set_cache(f);
      auto app = std::make_unique<App>();
      app->open(f.root);
      // What the round before wrote reaches the disk and what it let go of is freed first, so
      // that no undo waits on the other project's writes or shares the machine with its freeing.
      ::sync();
      base::wait_for_disposals();
      const auto started = std::chrono::steady_clock::now();
      app->call("undo_project");
      const double ms = ms_since(started);
      laps[which].push_back(ms);
      if (which == 1) large = ms;
      app->call("redo_project");
      app->workspace->close_project_session(kWindow);
    }
    ++round;
    state.SetIterationTime(large / 1e3);
  }
  const double small_ms = bench::median_ms(laps[0]);
  const double large_ms = bench::median_ms(laps[1]);
  state.counters["small_ms"] = small_ms;
  state.counters["large_ms"] = large_ms;
  state.counters["ratio"] = small_ms > 0 ? large_ms / small_ms : 0;
}

void BM_Undo(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)), true);
  set_cache(f);
  App app;
  app.open(f.root);
  for (auto _ : state) {
    app.call("undo_project");
    state.PauseTiming();
    app.call("redo_project");
    state.ResumeTiming();
  }
  app.workspace->close_project_session(kWindow);
  state.counters["cards"] = static_cast<double>(state.range(0));
}

// Moves the history of the round before aside, not deleting it: the file system would
// otherwise hunt for free inodes past thousands of ones just freed, which no author's project
// has on its first opening. The fixture's folder goes at the end of the run.
void put_history_aside(Fixture& f) {
  static std::size_t round = 0;
  std::error_code ec;
  if (fs::exists(f.root / ".norvi" / "history")) {
    fs::rename(f.root / ".norvi" / "history", f.folder->path() / ("history-" + std::to_string(round++)));
  }
  fs::remove_all(f.cache / "norvi-history", ec);
}

// The milliseconds of `open_project` of the fixture's folder in a fresh application.
double open_in_fresh_app_ms(const Fixture& f) {
  auto app = std::make_unique<App>();
  const auto started = std::chrono::steady_clock::now();
  app->open(f.root);
  const double ms = ms_since(started);
  app->workspace->close_project_session(kWindow);
  return ms;
}

// The same of the fixture's folder without its history, its files out of the page cache.
double first_open_ms(Fixture& f) {
  put_history_aside(f);
  drop_from_page_cache(project_files(f.root));
  return open_in_fresh_app_ms(f);
}

// The milliseconds of reading each of `files` once, as they are in the page cache.
double warm_read_ms(const std::vector<fs::path>& files) {
  std::vector<char> buffer(1 << 16);
  const auto started = std::chrono::steady_clock::now();
  std::size_t bytes = 0;
  for (const fs::path& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("reading", file.string());
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) bytes += static_cast<std::size_t>(got);
    ::close(fd);
  }
  benchmark::DoNotOptimize(bytes);
  return ms_since(started);
}

// The milliseconds of reading each of `files` once, out of the page cache.
double cold_read_ms(const std::vector<fs::path>& files) {
  drop_from_page_cache(files);
  return warm_read_ms(files);
}

void BM_FirstOpenWithoutHistory(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)), false);
  set_cache(f);
  for (auto _ : state) state.SetIterationTime(first_open_ms(f) / 1e3);
  state.counters["cards"] = static_cast<double>(state.range(0));
}

void BM_ReadProjectFilesCold(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)), false);
  std::error_code ec;
  fs::remove_all(f.root / ".norvi" / "history", ec);
  const std::vector<fs::path> files = project_files(f.root);
  for (auto _ : state) state.SetIterationTime(cold_read_ms(files) / 1e3);
  state.counters["cards"] = static_cast<double>(state.range(0));
}

// Runs `timed` and `floor` in turn in each round (their order changing from round to round), so
// that both meet the machine as it is at that moment, each answering its milliseconds: the
// counters are the medians of each (under `timed_name` and "read_ms") and their ratio; the row's
// time is `timed`'s.
template <class Timed, class Floor>
void in_turn(benchmark::State& state, const std::string& timed_name, Timed timed, Floor floor,
             const std::string& floor_name = "read_ms") {
  std::vector<double> timings;
  std::vector<double> reads;
  std::size_t round = 0;
  for (auto _ : state) {
    double timed_ms = 0;
    for (std::size_t turn = 0; turn < 2; ++turn) {
      if ((turn + round) % 2 == 0) {
        timed_ms = timed();
        timings.push_back(timed_ms);
      } else {
        reads.push_back(floor());
      }
    }
    ++round;
    state.SetIterationTime(timed_ms / 1e3);
  }
  const double timed_ms = bench::median_ms(timings);
  const double read_ms = bench::median_ms(reads);
  state.counters["cards"] = static_cast<double>(state.range(0));
  state.counters[timed_name] = timed_ms;
  state.counters[floor_name] = read_ms;
  state.counters["ratio"] = read_ms > 0 ? timed_ms / read_ms : 0;
}

// The first opening without history and the cold reading of the same files, in turn.
void BM_FirstOpenSideBySide(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)), false);
  set_cache(f);
  in_turn(
      state, "open_ms", [&] { return first_open_ms(f); },
      [&] {
        // The files as the opening reads them: the project's, without the history it writes.
        put_history_aside(f);
        return cold_read_ms(project_files(f.root));
      });
}

void BM_ReopenSideBySide(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)), true);
  set_cache(f);
  std::vector<fs::path> files;
  for (const fs::path& file : project_files(f.root)) {
    if (file.string().find("/.norvi/history/") == std::string::npos) files.push_back(file);
  }
  App app;
  app.open(f.root);
  in_turn(
      state, "reopen_ms",
      [&] {
        base::wait_for_disposals();
        const auto started = std::chrono::steady_clock::now();
        app.call("close_project");
        app.open(f.root);
        return ms_since(started);
      },
      [&] { return warm_read_ms(files); });
  app.workspace->close_project_session(kWindow);
}

// The opening in a fresh application of the 50-card project whose history holds 20,000 earlier
// steps, and of the same project with only its one step, in turn.
void BM_OpenALongHistorySideBySide(benchmark::State& state) {
  Fixture& long_history =
      long_history_fixture(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  Fixture& short_history = fixture(static_cast<std::size_t>(state.range(0)), true);
  const auto open_ms = [](const Fixture& f) {
    set_cache(f);
    base::wait_for_disposals();
    return open_in_fresh_app_ms(f);
  };
  in_turn(
      state, "open_ms", [&] { return open_ms(long_history); }, [&] { return open_ms(short_history); },
      "short_history_open_ms");
  state.counters["operations"] = static_cast<double>(state.range(1));
}

// The bytes of every regular file below `folder`.
std::uint64_t folder_bytes(const fs::path& folder) {
  std::uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

void BM_HistoryBytesPerEdit(benchmark::State& state) {
  constexpr std::size_t kEdits = 100;
  constexpr std::size_t kEditedWords = 3000;
  const auto cards = static_cast<std::size_t>(state.range(0));
  Fixture& f = fixture(cards, false);
  set_cache(f);
  App app;
  app.open(f.root);
  const fs::path history = f.root / ".norvi" / "history";
  const fs::path blobs = history / "blobs";
  auto edit = [&](std::size_t round) {
    json::Object args;
    args.set("card", f.card);
    args.set("title", f.title);
    args.set("body", bench::synthetic_body(kEditedWords, 1000 + round));
    args.set("fields", json::Object());
    app.call("update_card", json::to_compact_text(json::Value(std::move(args))));
  };
  edit(0);  // the card at its length before the edits counted
  std::uint64_t grown = 0;
  std::size_t round = 1;
  double card_blob = 0;
  for (auto _ : state) {
    const std::uint64_t start = folder_bytes(history);
    std::set<fs::path> known;
    for (const auto& entry : fs::directory_iterator(blobs)) known.insert(entry.path());
    for (std::size_t i = 0; i < kEdits; ++i) edit(round++);
    state.PauseTiming();
    grown += folder_bytes(history) - start;
    // The largest new object blob of the last round stands for the card's compressed text.
    std::uint64_t largest_new = 0;
    for (const auto& entry : fs::directory_iterator(blobs)) {
      if (known.contains(entry.path())) continue;
      auto object = history::read_blob(f.root, entry.path().stem().string());
      if (object && object->find("\"body\"") != std::string::npos) {
        largest_new = std::max<std::uint64_t>(largest_new, entry.file_size());
      }
    }
    card_blob = static_cast<double>(largest_new);
    state.ResumeTiming();
  }
  app.workspace->close_project_session(kWindow);
  state.counters["cards"] = static_cast<double>(cards);
  state.counters["bytes_per_edit"] = static_cast<double>(grown) / static_cast<double>(state.iterations() * kEdits);
  state.counters["card_blob_bytes"] = card_blob;
}

// Runs `calls(app, fixture)` as the timed rounds in a project that answered its state once
// already (so the card form cache is warm, as in a window that shows the project).
template <class Calls>
void in_open_project(benchmark::State& state, Fixture& f, Calls calls) {
  set_cache(f);
  App app;
  app.open(f.root);
  app.call("workspace_state");
  std::size_t bytes = 0;
  // Each round's time too, for their median: a machine shared with other work stalls a few
  // rounds far longer than the rest, which moves the mean but not the median.
  std::vector<double> laps;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    bytes = calls(app, f).size();
    laps.push_back(ms_since(started));
  }
  app.workspace->close_project_session(kWindow);
  state.counters["cards"] = static_cast<double>(state.range(0));
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["median_ms"] = bench::median_ms(laps);
}

template <class Calls>
void in_open_project(benchmark::State& state, Calls calls) {
  in_open_project(state, fixture(static_cast<std::size_t>(state.range(0)), false), calls);
}

// `update_card` of the fixture's card, its title one of two in turn.
auto one_card_change() {
  return [round = std::size_t{0}](App& app, const Fixture& f) mutable {
    json::Object args;
    args.set("card", f.card);
    args.set("title", f.title + " " + std::to_string(round++ % 2));
    args.set("body", bench::synthetic_body(kWordsPerCard, 7));
    args.set("fields", json::Object());
    return app.call("update_card", json::to_compact_text(json::Value(std::move(args))));
  };
}

void BM_OneCardChange(benchmark::State& state) { in_open_project(state, one_card_change()); }

void BM_OneCardChangeInALongHistory(benchmark::State& state) {
  in_open_project(state,
                  long_history_fixture(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1))),
                  one_card_change());
  state.counters["operations"] = static_cast<double>(state.range(1));
}

void BM_FaceColourChange(benchmark::State& state) {
  std::size_t round = 0;
  in_open_project(state, [&](App& app, const Fixture& f) {
    json::Object args;
    args.set("card", f.card);
    args.set("faceColorId", round++ % 2 == 0 ? "rose" : "teal");
    return app.call("update_card_face_style", json::to_compact_text(json::Value(std::move(args))));
  });
}

void BM_FirstChangeAfterOpening(benchmark::State& state) {
  const bool with_history = state.range(1) != 0;
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)), with_history);
  set_cache(f);
  static std::size_t round = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      if (!with_history) {
        // Moved aside rather than deleted, as in BM_FirstOpenWithoutHistory.
        std::error_code ec;
        if (fs::exists(f.root / ".norvi" / "history")) {
          fs::rename(f.root / ".norvi" / "history", f.folder->path() / ("history-change-" + std::to_string(round)));
        }
        fs::remove_all(f.cache / "norvi-history", ec);
      }
      auto app = std::make_unique<App>();
      app->open(f.root);
      json::Object args;
      args.set("card", f.card);
      args.set("title", f.title + " first " + std::to_string(round++ % 2));
      args.set("body", bench::synthetic_body(kWordsPerCard, 7));
      args.set("fields", json::Object());
      const std::string text = json::to_compact_text(json::Value(std::move(args)));
      state.ResumeTiming();
      bytes = app->call("update_card", text).size();
      state.PauseTiming();
      app->workspace->close_project_session(kWindow);
    }
    state.ResumeTiming();
  }
  state.counters["cards"] = static_cast<double>(state.range(0));
  state.counters["answer_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_StateAnswer(benchmark::State& state) {
  in_open_project(state, [](App& app, const Fixture&) { return app.call("workspace_state"); });
}

// The value of `key` in the JSON object `value`; a missing key ends the run.
const json::Value& member(const json::Value& value, std::string_view key) {
  const json::Value* found = value.find(key);
  if (found == nullptr) fail("answer", std::string(key));
  return *found;
}

// A new project whose board "Big" `apply_generated_board` filled with the cards, as the page
// benchmarks make theirs; then the first three `update_card` calls of its first card.
void BM_ChangesAfterGeneratedBoard(benchmark::State& state) {
  const auto cards = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    bench::TempFolder folder("norvi-long-project-bench-generated-");
    ::setenv("XDG_CACHE_HOME", (folder.path() / "cache").c_str(), 1);
    App app;
    auto call = [&](const std::string& command, json::Object args) {
      return app.call(command, json::to_compact_text(json::Value(std::move(args))));
    };
    json::Object project_args;
    project_args.set("parent", folder.path().string());
    project_args.set("name", "Bench");
    project_args.set("template", json::Value());
    call("create_project", std::move(project_args));
    json::Object board_args;
    board_args.set("name", "Big");
    board_args.set("role", "story");
    auto made = json::parse_json_value(call("create_board", std::move(board_args)));
    if (!made) fail("create_board", "answer");
    std::string board_id;
    std::string column_id;
    for (const json::Value& board : member(member(*made, "project"), "boards").as_array()) {
      // A board the answer before held already is named by its place, not written again.
      if (!board.is_object() || member(board, "name").as_string() != "Big") continue;
      board_id = member(board, "id").as_string();
      column_id = member(member(board, "columns").as_array().front(), "id").as_string();
    }
    json::Array wanted;
    for (std::size_t i = 0; i < cards; ++i) {
      json::Object card;
      card.set("title", "Scene " + std::to_string(i + 1));
      card.set("column", column_id);
      card.set("bodyMarkdown", bench::synthetic_body(kWordsPerCard, i + 1));
      card.set("fieldValues", json::Object());
      wanted.push_back(json::Value(std::move(card)));
    }
    json::Object generated;
    generated.set("board", board_id);
    generated.set("cards", json::Value(std::move(wanted)));
    generated.set("gapsMarkdown", json::Value());
    // The board changed in this answer, so it is written out there.
    auto filled = json::parse_json_value(call("apply_generated_board", std::move(generated)));
    if (!filled) fail("apply_generated_board", "answer");
    std::string first;
    for (const json::Value& board : member(member(member(*filled, "workspace"), "project"), "boards").as_array()) {
      if (!board.is_object() || member(board, "id").as_string() != board_id) continue;
      const json::Value& column = member(board, "columns").as_array().front();
      first = member(member(column, "placements").as_array().front(), "card").as_string();
    }
    if (first.empty()) fail("apply_generated_board", "no card placed on the board");
    state.ResumeTiming();
    for (int round = 0; round < 3; ++round) {
      state.PauseTiming();
      json::Object args;
      args.set("card", first);
      args.set("title", "Scene 1 edited " + std::to_string(round));
      args.set("body", bench::synthetic_body(kWordsPerCard, 1));
      args.set("fields", json::Object());
      const std::string text = json::to_compact_text(json::Value(std::move(args)));
      state.ResumeTiming();
      const auto started = std::chrono::steady_clock::now();
      app.call("update_card", text);
      state.counters["change" + std::to_string(round) + "_ms"] = ms_since(started);
    }
    state.PauseTiming();
    app.workspace->close_project_session(kWindow);
    state.ResumeTiming();
  }
  state.counters["cards"] = static_cast<double>(cards);
}

// The rows of one cards count; the larger projects take fewer rounds of the slow rows.
void rows(std::size_t cards) {
  const int rounds = cards > 5000 ? 1 : 3;
  const auto n = static_cast<std::int64_t>(cards);
  benchmark::RegisterBenchmark("BM_Undo", BM_Undo)->Arg(n)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  benchmark::RegisterBenchmark("BM_OneCardChange", BM_OneCardChange)->Arg(n)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  benchmark::RegisterBenchmark("BM_FaceColourChange", BM_FaceColourChange)->Arg(n)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  benchmark::RegisterBenchmark("BM_StateAnswer", BM_StateAnswer)->Arg(n)->Unit(benchmark::kMillisecond)->MinTime(1.0);
  benchmark::RegisterBenchmark("BM_FirstUndoAfterOpening", BM_FirstUndoAfterOpening)
      ->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(rounds);
  benchmark::RegisterBenchmark("BM_ReadProjectFilesCold", BM_ReadProjectFilesCold)
      ->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(rounds);
  benchmark::RegisterBenchmark("BM_FirstOpenWithoutHistory", BM_FirstOpenWithoutHistory)
      ->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(rounds);
  benchmark::RegisterBenchmark("BM_FirstOpenSideBySide", BM_FirstOpenSideBySide)
      ->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(cards > 5000 ? 3 : 9);
  benchmark::RegisterBenchmark("BM_ReopenSideBySide", BM_ReopenSideBySide)
      ->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(cards > 5000 ? 5 : 11);
  benchmark::RegisterBenchmark("BM_ChangesAfterGeneratedBoard", BM_ChangesAfterGeneratedBoard)
      ->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("BM_FirstChangeAfterOpening", BM_FirstChangeAfterOpening)
      ->Args({n, 0})->Args({n, 1})->ArgNames({"cards", "history"})->Unit(benchmark::kMillisecond)->Iterations(rounds);
  benchmark::RegisterBenchmark("BM_HistoryBytesPerEdit", BM_HistoryBytesPerEdit)
      ->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  for (const std::size_t cards : {50, 5000, 20000}) rows(cards);
  benchmark::RegisterBenchmark("BM_OneCardChangeInALongHistory", BM_OneCardChangeInALongHistory)
      ->Args({50, 20000})->ArgNames({"cards", "operations"})->Unit(benchmark::kMillisecond)->MinTime(1.0);
  benchmark::RegisterBenchmark("BM_OpenALongHistorySideBySide", BM_OpenALongHistorySideBySide)
      ->Args({50, 20000})->ArgNames({"cards", "operations"})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);
  benchmark::RegisterBenchmark("BM_FirstUndoSideBySide", BM_FirstUndoSideBySide)
      ->Args({50, 5000})->ArgNames({"small", "large"})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
