// Publishing a 100,000-word board of 60 chapters to each format, beside pandoc making the same
// format from the same Markdown (pandoc's time includes starting the program; its PDF is set
// by groff through pdfroff, as no TeX is installed).
//   build/bench/norvi_publish_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "publish/manuscript.hpp"
#include "publish/publish_file.hpp"

namespace {

namespace fs = std::filesystem;
using namespace norvi;

// The 100,000 words do not divide evenly by 60: each chapter gets 1,666, and the first 40 get one
// more to cover the remainder, so the total stays exact.
constexpr int kChapters = 60;
constexpr int kWords = 100000;

// Chapters of plain prose with some emphasis, paragraphs of 80 words; with `scripts`, every
// fourth word of the vocabulary is Greek, Cyrillic or Japanese (pandoc's PDF engine has no
// glyphs for them, so it gets only the Latin manuscript).
std::vector<publish::ManuscriptEntry> manuscript(bool scripts = false) {
  // Both lists must keep 16 entries, the modulus used when a word is picked. The second replaces
  // indexes 3, 7, 11 and 15 of the first and leaves the rest alone, so the two manuscripts have
  // the same structure.
  static const char* kLatin[] = {"the", "harbour", "light", "moved", "across", "water", "and", "Mara",
                                 "watched", "ships", "slowly", "turning", "toward", "evening", "wind", "quiet"};
  static const char* kScripts[] = {"the", "harbour", "light", "\u03ba\u03cd\u03bc\u03b1", "across", "water", "and",
                                   "\u0432\u043e\u043b\u043d\u0430", "watched", "ships", "slowly", "港の灯",
                                   "toward", "evening", "wind", "静か"};
  const char* const* kVocabulary = scripts ? kScripts : kLatin;
  std::vector<publish::ManuscriptEntry> entries;
  int word = 0;
  for (int chapter = 0; chapter < kChapters; ++chapter) {
    publish::ManuscriptEntry entry;
    entry.title = "Chapter " + std::to_string(chapter + 1);
    std::string body;
    const int words = kWords / kChapters + (chapter < kWords % kChapters ? 1 : 0);
    for (int i = 0; i < words; ++i, ++word) {
      // The separator goes before a word, so a chapter neither starts nor ends with blank space:
      // none before word 0, a paragraph break before words 80, 160 and so on.
      if (i > 0) body += i % 80 == 0 ? "\n\n" : " ";
      // 7 shares no factor with 16, so the picks run 0, 7, 14, 5, 12 and on through the whole list
      // before repeating. The counter carries on across chapters, and its largest product,
      // 699,993, fits an int.
      const std::string w = kVocabulary[word * 7 % 16];
      body += i % 37 == 0 ? "*" + w + "*" : w;
    }
    entry.body = std::move(body);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The static is initialised on the first call, so all benchmarks of a run share one folder.
// mkdtemp replaces the X's inside the string itself, which is why the pattern is a mutable local.
fs::path scratch() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "norvi-publish-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

// The manuscript and the render context are built before the loop, so only rendering and writing
// the file are timed. Each iteration writes to the same path.
void publish_format(benchmark::State& state, publish::PublishFormat format, const char* extension,
                    bool scripts = false) {
  const std::vector<publish::ManuscriptEntry> entries = manuscript(scripts);
  publish::PublishOptions options;
  const publish::PublishRenderContext context =
      publish::publish_render_context(options, scratch().string(), std::nullopt, std::nullopt);
  // The mixed-script PDF gets a name of its own, so it does not replace the Latin one.
  const std::string path = (scratch() / (std::string(scripts ? "scripts." : "book.") + extension)).string();
  for (auto _ : state) {
    auto written = publish::publish_manuscript_file(path, format, entries, context);
    if (!written) state.SkipWithError(written.message().c_str());
  }
  // Taken after the loop, so the file size lookup is not timed; it is the size of the last file
  // written.
  state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}

void pandoc(benchmark::State& state, const char* extension, const char* arguments) {
  // The inner block closes the stream, which flushes the Markdown to disk before pandoc reads it.
  const fs::path markdown = scratch() / "book.md";
  {
    std::ofstream out(markdown);
    for (const publish::ManuscriptEntry& entry : manuscript()) out << "# " << entry.title << "\n\n" << *entry.body << "\n\n";
  }
  // The paths are quoted because the command goes through a shell, where a space in the temporary
  // folder's path would split them.
  const std::string command = "pandoc -f markdown -o \"" + (scratch() / (std::string("pandoc.") + extension)).string() +
                              "\" \"" + markdown.string() + "\" --metadata title=Manuscript " + arguments;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pandoc failed (is it installed?)");
  }
}

BENCHMARK_CAPTURE(publish_format, html, publish::PublishFormat::html, "html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(publish_format, epub, publish::PublishFormat::epub, "epub")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(publish_format, docx, publish::PublishFormat::docx, "docx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(publish_format, pdf, publish::PublishFormat::pdf, "pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(publish_format, pdf_scripts, publish::PublishFormat::pdf, "pdf", true)->Unit(benchmark::kMillisecond);
// Iterations(3) fixes the number of runs instead of letting the library choose it, which bounds
// the time spent starting an outside program.
BENCHMARK_CAPTURE(pandoc, html, "html", "--standalone")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(pandoc, epub, "epub", "")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(pandoc, docx, "docx", "")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(pandoc, pdf, "pdf", "--to ms --pdf-engine=pdfroff")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
