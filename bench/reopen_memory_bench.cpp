// What the process holds after an author reopens one project and reloads its window, through
// the dispatcher as the window calls it, on synthetic projects of 50, 5,000 and 20,000 cards of
// 200 words, each size in a process of its own:
//
// - after the first `open_project`;
// - after 5 reopens (`close_project`, then `open_project` of the same folder) and 3 reloads of
//   the window (the calls a page makes when it is loaded with the project open);
// - after the project is closed at the end.
//
// Each row gives the resident set (VmRSS of /proc/self/status) and the heap in use (mallinfo2's
// uordblks plus hblkhd), first as they stand and then after malloc_trim gave the allocator's free
// pages back, so that memory the program still references is told apart from memory the
// allocator keeps.
//
// Run by hand: build/bench/norvi_reopen_memory_bench [cards ...]
// With `--write <folder> <cards>` it only writes a synthetic project of that many cards into
// <folder>/project (for the page-level run, bench/ui/reopen_memory.mjs).
#include <malloc.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_checks.hpp"
#include "bench/dispatcher_app.hpp"
#include "bench/synthetic_project.hpp"
#include "core/base/dispose_later.hpp"
#include "core/json/writer.hpp"
#include "history/recorder/project_history_store.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/services.hpp"
#include "ipc/tests/fake_app_handle.hpp"
#include "platform/memory.hpp"
#include "store/project_store.hpp"
#include "store/store_files.hpp"  // kStampSettleNs
#include "workspace/workspace.hpp"

namespace {

using namespace norvi;
namespace fs = std::filesystem;
using bench::fail;

constexpr std::size_t kWordsPerCard = 200;
constexpr int kReopens = 5;
constexpr int kReloads = 3;
const std::string& kWindow = bench::kBenchWindow;

struct App : bench::DispatcherApp {
  void open(const fs::path& root) {
    open_project(root);
    // The index is built on a thread of its own after an opening that finds it missing.
    for (int i = 0; i < 6000 && call("search_index_status") != "\"ready\""; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The native calls of a window loaded with the project open that concern the project (those
  // of the application's own services apart): its state, word counts, interface session,
  // expansions, index status and writing aids' states, and the windows of the project.
  void reload() {
    for (const char* command : {"workspace_state", "list_project_windows", "get_word_count_snapshot",
                                "search_index_status", "get_board_sessions", "get_project_expansions_state",
                                "get_spelling_state", "get_grammar_highlighting_state"}) {
      call(command);
    }
  }
};

struct Memory {
  double rss_mib = 0;
  double heap_mib = 0;
};

Memory memory_now() {
  Memory m;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) m.rss_mib = std::stod(line.substr(6)) / 1024.0;
  }
  const struct mallinfo2 info = ::mallinfo2();
  m.heap_mib = static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
  return m;
}

void row(std::size_t cards, const char* when) {
  // What was handed to the disposing thread (a closed project's caches and projects) is let go
  // of soon after the call that handed it over: measured once it is.
  base::wait_for_disposals();
  const Memory kept = memory_now();
  ::malloc_trim(0);
  const Memory trimmed = memory_now();
  std::printf("%6zu cards  %-28s RSS %7.1f MiB  heap %7.1f MiB  | trimmed: RSS %7.1f MiB  heap %7.1f MiB\n", cards, when,
              kept.rss_mib, kept.heap_mib, trimmed.rss_mib, trimmed.heap_mib);
  std::fflush(stdout);
}

// The project written, its files settled as in a project opened from disk.
void write_fixture(const fs::path& root, std::size_t cards) {
  model::Project project = bench::synthetic_project(cards, kWordsPerCard);
  if (auto written = store::make_project_store(nullptr)->write_project(root, project); !written) {
    fail("write_project", written.error().text());
  }
}

void settle() { std::this_thread::sleep_for(std::chrono::nanoseconds(store::kStampSettleNs + 500'000'000)); }

void run(std::size_t cards) {
  bench::TempFolder folder("norvi-reopen-memory-bench-");
  const fs::path root = folder.path() / "project";
  ::setenv("XDG_CACHE_HOME", (folder.path() / "cache").c_str(), 1);
  write_fixture(root, cards);
  settle();
  {
    App app;
    app.open(root);
    row(cards, "first open");
    for (int i = 0; i < kReopens; ++i) {
      app.call("close_project");
      app.open(root);
    }
    for (int i = 0; i < kReloads; ++i) app.reload();
    row(cards, "5 reopens + 3 reloads");
    app.call("close_project");
    row(cards, "closed");
  }
  row(cards, "application gone");
}

}  // namespace

int main(int argc, char** argv) {
  // As the application starts.
  platform::keep_large_blocks_apart();
  if (argc == 4 && std::string(argv[1]) == "--write") {
    write_fixture(fs::path(argv[2]) / "project", std::stoul(argv[3]));
    settle();
    return 0;
  }
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::stoul(argv[i]));
  if (sizes.empty()) sizes = {50, 5000, 20000};
  // Each size in a fresh process, so that one's memory is not counted in the next's.
  for (const std::size_t cards : sizes) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) fail("fork", "no process");
    if (child == 0) {
      run(cards);
      std::fflush(stdout);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("run", std::to_string(cards) + " cards");
  }
  return 0;
}
