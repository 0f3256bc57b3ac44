// The writing aids by hand: find of a two-word phrase and its replace across a project of 5,000
// cards of 200 words (1M words), beside reading the bytes of the same project's files; find of
// a word in every card ("the", about 42,000 matches) with its answer (the first page and the count) written, beside
// `grep -rciF` over the same card files, taken in turn (BM_FindCommonWordSideBySide: the
// medians of each and their ratio); and grammar tagging of a 3,000-word chapter, in words per
// second.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "aids/grammar/grammar_tagger.hpp"
#include "bench/bench_checks.hpp"
#include "bench/synthetic_project.hpp"
#include "core/json/writer.hpp"
#include "history/recorder/project_history_store.hpp"
#include "store/project_store.hpp"
#include "workspace/find_replace.hpp"
#include "workspace/workspace.hpp"

namespace {

using namespace norvi;
namespace fs = std::filesystem;
using bench::fail;

constexpr std::size_t kCards = 5000;
constexpr std::size_t kWordsPerCard = 200;
// The matches the find dialog asks for first.
constexpr std::uint64_t kFirstPage = 100;

struct Fixture {
  std::unique_ptr<bench::TempFolder> folder;
  std::shared_ptr<workspace::Workspace> workspace;
  fs::path root;
};

Fixture& fixture() {
  static std::unique_ptr<Fixture> made;
  if (made) return *made;
  made = std::make_unique<Fixture>();
  Fixture& f = *made;
  f.folder = std::make_unique<bench::TempFolder>("norvi-aids-bench-");
  ::setenv("XDG_CACHE_HOME", (f.folder->path() / "cache").c_str(), 1);
  f.root = f.folder->path() / "project";
  std::shared_ptr<store::ProjectStore> store = store::make_project_store(nullptr);
  if (auto written = store->write_project(f.root, bench::synthetic_project(kCards, kWordsPerCard)); !written) {
    fail("write_project", written.error().text());
  }
  f.workspace = workspace::new_workspace(store, std::make_shared<history::ProjectHistoryStore>(
      "bench_origin_AAAAAAAA", history::HistoryCaching::on, store::history_index_connections(store)));
  if (auto opened = f.workspace->open_project_session("main", f.root); !opened) {
    fail("open_project_session", opened.error().text());
  }
  return f;
}

records::FindRequest everywhere(std::string query) {
  records::FindRequest request;
  request.query = std::move(query);
  request.scope.whole_project = true;
  request.fields.all = true;
  return request;
}

// What any find must at least do: every file of the project read once.
void BM_ReadProjectFiles(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(f.root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes += content.size();
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["bytes"] = static_cast<double>(bytes);
  }
}

void BM_FindPhrase(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto found = workspace::find_in_project(*f.workspace, "main", everywhere("quiet storm"));
    if (!found) fail("find_in_project", found.error().text());
    state.counters["matches"] = static_cast<double>(found->total);
  }
}

void BM_FindCommonWordSideBySide(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string grep = "grep -rciF the '" + (f.root / "cards").string() + "' > /dev/null";
  const auto ms_of = [](auto&& run) {
    const auto started = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  };
  std::vector<double> finds;
  std::vector<double> greps;
  std::size_t matches = 0;
  std::size_t answer_bytes = 0;
  std::size_t round = 0;
  for (auto _ : state) {
    double find_ms = 0;
    for (std::size_t turn = 0; turn < 2; ++turn) {
      if ((turn + round) % 2 == 0) {
        find_ms = ms_of([&] {
          auto found = workspace::find_in_project(*f.workspace, "main", everywhere("the"), aids::MatchRange{0, kFirstPage});
          if (!found) fail("find_in_project", found.error().text());
          matches = found->total;
          answer_bytes = json::to_compact(*found).size();
        });
        finds.push_back(find_ms);
      } else {
        greps.push_back(ms_of([&] {
          if (std::system(grep.c_str()) != 0) fail("grep", grep);
        }));
      }
    }
    ++round;
    state.SetIterationTime(find_ms / 1e3);
  }
  const double find_ms = bench::median_ms(finds);
  const double grep_ms = bench::median_ms(greps);
  state.counters["matches"] = static_cast<double>(matches);
  state.counters["answer_MB"] = static_cast<double>(answer_bytes) / 1e6;
  state.counters["find_ms"] = find_ms;
  state.counters["grep_ms"] = grep_ms;
  state.counters["ratio"] = grep_ms > 0 ? find_ms / grep_ms : 0;
}

// Each round turns the phrase into another and the next turns it back, so every round has the
// same matches to replace.
void BM_ReplacePhrase(benchmark::State& state) {
  Fixture& f = fixture();
  bool forth = true;
  for (auto _ : state) {
    records::ReplaceRequest request;
    request.find = everywhere(forth ? "quiet storm" : "quiet squall");
    request.replacement = forth ? "quiet squall" : "quiet storm";
    request.scope_all = true;
    auto replaced = workspace::replace_in_project(*f.workspace, "main", request);
    if (!replaced) fail("replace_in_project", replaced.error().text());
    forth = !forth;
  }
}

// A chapter of about 3,000 words made of the annotated sample's sentences.
std::string chapter() {
  const char* root = std::getenv("NORVI_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : NORVI_DEFAULT_SOURCE_DIR) + "/aids/grammar/tests/annotated_sample.txt");
  std::vector<std::string> sentences;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#' && line.find(" || ") != std::string::npos) {
      sentences.push_back(line.substr(0, line.find(" || ")));
    }
  }
  if (sentences.empty()) fail("chapter", "the annotated sample was not found");
  std::string text;
  std::size_t words = 0;
  for (std::size_t i = 0; words < 3000; ++i) {
    const std::string& sentence = sentences[i % sentences.size()];
    text += sentence + ((i % 5 == 4) ? "\n\n" : " ");
    std::istringstream split(sentence);
    words += static_cast<std::size_t>(std::distance(std::istream_iterator<std::string>(split), {}));
  }
  return text;
}

void BM_GrammarTagChapter(benchmark::State& state) {
  static const std::string text = chapter();
  std::size_t words = 0;
  {
    std::istringstream split(text);
    words = static_cast<std::size_t>(std::distance(std::istream_iterator<std::string>(split), {}));
  }
  for (auto _ : state) {
    auto tagged = aids::tag_grammar_blocking(text, false);
    if (!tagged) fail("tag_grammar_blocking", tagged.message());
    benchmark::DoNotOptimize(tagged);
  }
  state.counters["words"] = static_cast<double>(words);
  state.counters["words_per_second"] =
      benchmark::Counter(static_cast<double>(words) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ReadProjectFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPhrase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCommonWordSideBySide)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ReplacePhrase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrammarTagChapter)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
