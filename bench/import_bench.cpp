// Importing a 100,000-word Word document of 200 chapters with 50 pictures: the preview (reading
// the document into a plan, split at its headings), the preview followed by making a new project
// of it, and pandoc converting the same file to Markdown as a reference (pandoc's time includes
// starting the program). Peak memory: run one benchmark at a time and read "peak_rss_MiB" (the
// process's peak; for pandoc, the peak of the child processes).
//   build/bench/norvi_import_bench --benchmark_filter=Preview$
//   build/bench/norvi_import_bench --benchmark_filter=NewProject
//   build/bench/norvi_import_bench --benchmark_filter=Pandoc
// The preview of a 2,000-page EPUB book (500,000 words in 400 chapters of 5 parts, 20
// pictures), and the preview followed by making a new project of it:
//   build/bench/norvi_import_bench --benchmark_filter=EpubPreview$
//   build/bench/norvi_import_bench --benchmark_filter=EpubPreviewThenNewProject
// A 100,000-word book as pandoc writes one (a document per part, its chapters sections inside
// the part's section, notes at the end of each part, 10 pictures shown in two chapters each) and
// the 100,000-word Word document above, each imported and converted by pandoc to Markdown in the
// same run; "ratio" is our time over pandoc's:
//   build/bench/norvi_import_bench --benchmark_filter=AgainstPandoc
// A Markdown vault of 5,000 notes (1,500,000 words in 50 folders, a manuscript index of 1,000
// scenes, front matter and wiki links), previewed and made into a new project:
//   build/bench/norvi_import_bench --benchmark_filter=VaultPreview$
//   build/bench/norvi_import_bench --benchmark_filter=VaultPreviewThenNewProject

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_checks.hpp"
#include "bench/book_parts.hpp"
#include "history/recorder/project_history_store.hpp"
#include "import/import_ops.hpp"
#include "import/importer.hpp"
#include "import/epub_import.hpp"
#include "import/markdown_import.hpp"
#include "store/project_store.hpp"
#include "workspace/workspace.hpp"

namespace {

namespace fs = std::filesystem;
using namespace norvi;

// Builds synthetic sources on disk, reads them into import plans, and times that reading alone,
// followed by making a project, or next to pandoc on the same file. Each source builder keeps its
// path in a function static, so the first call writes the files and later calls just return the
// path. The benchmark functions call their builder before the timed loop, which keeps generation
// out of the figures. The shared loop templates take the reader as a parameter and report counters
// from the plan it returns. Sources and output all go into one scratch folder, whose first use
// also redirects the cache directory.
constexpr int kWords = 100000;
constexpr int kChapters = 200;
// Has to agree with the chapter count: a picture goes on every fourth of 200 chapters, which gives
// exactly 50 places. With a larger number the archive would hold pictures that no paragraph shows.
constexpr int kPictures = 50;

// The words every generated text is made of.
constexpr const char* kVocabulary[] = {"the",     "harbour", "light",   "moved",  "across",  "water", "and",  "Mara",
                                       "watched", "ships",   "slowly",  "turning", "toward", "evening", "wind", "quiet"};

// The folder is made on the first call and shared by the whole process. That call also sets
// XDG_CACHE_HOME, so it must come before any store or history that looks up the cache directory;
// the benchmarks meet this by building their source first.
fs::path scratch() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "norvi-import-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters inside the string itself, so the pattern has to be a
    // writable string and only names the real folder after this call.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    ::setenv("XDG_CACHE_HOME", (fs::path(pattern) / "cache").c_str(), 1);
    return fs::path(pattern);
  }();
  return folder;
}

// The text goes into the XML unescaped, so it must hold no markup characters; the vocabulary has
// none. With bold_start it must also contain a space, because the second run is cut from the text
// at that position.
std::string paragraph_xml(const std::string& text, bool bold_start) {
  std::string xml = "<w:p>";
  if (bold_start) {
    const std::size_t space = text.find(' ');
    xml += "<w:r><w:rPr><w:b/></w:rPr><w:t>" + text.substr(0, space) + "</w:t></w:r>";
    // This run begins with the space that separates it from the bold word. Without
    // xml:space="preserve" a reader may drop leading white space, and the two words would run
    // together.
    xml += "<w:r><w:t xml:space=\"preserve\">" + text.substr(space) + "</w:t></w:r>";
  } else {
    xml += "<w:r><w:t>" + text + "</w:t></w:r>";
  }
  return xml + "</w:p>";
}

// The document: chapters of 80-word paragraphs, a picture in every fourth chapter.
fs::path document() {
  static const fs::path file = [] {
    std::string body;
    std::string relationships =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Counts words through the whole book and is not reset per chapter, so that chapters start at
    // different places in the vocabulary.
    int word = 0;
    int picture = 0;
    for (int chapter = 0; chapter < kChapters; ++chapter) {
      body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Chapter " + std::to_string(chapter + 1) +
              "</w:t></w:r></w:p>";
      // 100,000 / 200 gives 500 words a chapter, which the loop below breaks into six paragraphs
      // of 80 words and a last one of 20.
      const int words = kWords / kChapters;
      std::string text;
      for (int i = 0; i < words; ++i, ++word) {
        if (!text.empty()) text += ' ';
        // Both word and i grow by one, so the index moves by 8 modulo 16 and a chapter alternates
        // between two words. The first chapter starts at 0 and gives "the watched the"; the second
        // starts at word 500, where 3500 % 16 = 12, and gives "toward across toward".
        text += kVocabulary[(word * 7 + i) % 16];
        // The second condition flushes the short last paragraph; without it the final 20 words of
        // each chapter would be lost, as text is local to the chapter.
        if ((i + 1) % 80 == 0 || i + 1 == words) {
          // Here i is the index of the paragraph's last word: 79, 159, 239, 319, 399, 479, 499. Of
          // these 159 and 399 divide by 3, so the second and fifth paragraphs of a chapter start
          // in bold.
          body += paragraph_xml(text, i % 3 == 0);
          text.clear();
        }
      }
      if (chapter % 4 == 0 && picture < kPictures) {
        ++picture;
        // The id ties the drawing in the body to its relationship, and the number in the target
        // must match the archive entry written below, where picture index i is stored as image i +
        // 1.
        const std::string id = "rPic" + std::to_string(picture);
        relationships += "<Relationship Id=\"" + id + "\" Type=\"image\" Target=\"media/image" + std::to_string(picture) + ".png\"/>";
        body += bench::docx_picture_paragraph(id);
      }
    }
    relationships += "</Relationships>";
    // The body is wrapped only after the loop, when all chapters and picture paragraphs are in it.
    const std::string xml = bench::docx_document(body);
    // Pictures of 200 KB each whose bytes differ, so that they do not compress away.
    std::vector<std::string> pictures;
    for (int i = 0; i < kPictures; ++i) pictures.push_back(bench::noise_picture(i, 200 * 1024));
    const fs::path path = scratch() / "book.docx";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const auto add = [&](const std::string& name, const std::string& bytes) {
      zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0), ZIP_FL_OVERWRITE);
    };
    add("[Content_Types].xml", std::string(bench::kDocxContentTypes));
    add("_rels/.rels", std::string(bench::kDocxPackageRelationships));
    add("word/document.xml", xml);
    add("word/_rels/document.xml.rels", relationships);
    for (int i = 0; i < kPictures; ++i) add("word/media/image" + std::to_string(i + 1) + ".png", pictures[static_cast<std::size_t>(i)]);
    if (zip_close(archive) != 0) std::abort();
    return path;
  }();
  return file;
}

// The system keeps this as a high-water mark that never falls. The figure therefore includes
// generating the source and whatever benchmarks ran earlier in the same process, not just the loop
// that reports it.
double peak_rss_mib(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Splits at Heading1, the style the generated chapter titles carry. A failed read ends the
// process, so a timing is never reported for a document that could not be read.
records::ImportPlan preview() {
  auto plan = import::ProjectImporter().read_import_plan(document(), records::ImportSourceKind::Docx,
                                                         records::DocxSplitOption::Heading1);
  if (!plan) std::abort();
  return std::move(plan).value();
}

// Must run before the plan is moved into an import, since it reads the plan's boards. A plan
// without boards or columns counts as 0.
std::size_t card_count(const records::ImportPlan& plan) {
  std::size_t cards = 0;
  for (const records::ImportBoard& board : plan.boards) {
    for (const records::ImportColumn& column : board.columns) cards += column.cards.size();
  }
  return cards;
}

// Each run reads the source into a plan.
template <class Read>
void preview_only(benchmark::State& state, Read read) {
  // Keeps the count of the last run for the counter. Counting the cards and destroying the plan
  // both happen inside the loop, so they are part of the measured time.
  std::size_t cards = 0;
  for (auto _ : state) {
    records::ImportPlan plan = read();
    cards = card_count(plan);
    // Makes the plan count as used, so that the compiler can't drop work whose result is otherwise
    // only counted.
    benchmark::DoNotOptimize(plan);
  }
  state.counters["cards"] = static_cast<double>(cards);
  state.counters["peak_rss_MiB"] = peak_rss_mib(RUSAGE_SELF);
}

void Preview(benchmark::State& state) {
  // The library may call this function several times while it looks for an iteration count; only
  // the first call writes the document.
  document();
  preview_only(state, preview);
}

// Each run reads the source into a plan and makes a new project of it in the scratch folder.
template <class Read>
void preview_then_new_project(benchmark::State& state, const char* name, Read read) {
  const std::shared_ptr<store::ProjectStore> store = store::make_project_store(nullptr);
  // One workspace and one store serve all runs and are set up before timing starts. The history
  // takes its index connections from the same store the workspace uses.
  const std::shared_ptr<workspace::Workspace> workspace =
      workspace::new_workspace(store, std::make_shared<history::ProjectHistoryStore>(
      "bench_origin_AAAAAAAA", history::HistoryCaching::on, store::history_index_connections(store)));
  // Numbers the projects so that each run in this loop gets its own name in the shared scratch
  // folder: "Book 1", "Book 2", "Book 3".
  int run = 0;
  std::size_t cards = 0;
  for (auto _ : state) {
    records::ImportPlan plan = read();
    // Has to stand before the import, which is handed the plan by move.
    cards = card_count(plan);
    auto made = import::import_new_project_with_progress(*workspace, "main", scratch(),
                                                         std::string(name) + " " + std::to_string(++run), std::move(plan), {});
    if (!made) state.SkipWithError(made.message().c_str());
    // Closes the session under the same label the import was given, so the next run does not start
    // with the previous project open. The closing is timed along with the import.
    workspace->close_project_session("main");
  }
  state.counters["cards"] = static_cast<double>(cards);
  state.counters["peak_rss_MiB"] = peak_rss_mib(RUSAGE_SELF);
}

void PreviewThenNewProject(benchmark::State& state) {
  document();
  preview_then_new_project(state, "Book", preview);
}

void Pandoc(benchmark::State& state) {
  // Building the command also creates the scratch folder and the document, before the loop. The
  // paths are quoted for the shell, as a temporary directory may contain spaces.
  const std::string command = "pandoc -f docx -t markdown -o \"" + (scratch() / "pandoc.md").string() + "\" \"" +
                              document().string() + "\"";
  // The conversion happens in a child process, so the elapsed time is the figure to read; the CPU
  // time of this process does not contain pandoc's work.
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("pandoc failed (is it installed?)");
  }
  // Covers children that have ended and been waited for, which system() does before it returns. It
  // is the peak of the largest one, not a sum.
  state.counters["peak_rss_MiB"] = peak_rss_mib(RUSAGE_CHILDREN);
}

// The book: 5 parts of 80 chapters, each chapter a document of 1,250 words in paragraphs of 125,
// a picture in every twentieth chapter.
fs::path epub() {
  static const fs::path file = [] {
    constexpr int kParts = 5;
    constexpr int kPerPart = 80;
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back("mimetype", "application/epub+zip");
    entries.emplace_back("META-INF/container.xml", bench::kEpubContainer);
    std::string manifest(bench::kEpubNavItem);
    std::string spine;
    std::string toc = "<nav epub:type=\"toc\"><ol>";
    int word = 0;
    for (int part = 0; part < kParts; ++part) {
      toc += "<li><span>Part " + std::to_string(part + 1) + "</span><ol>";
      for (int c = 0; c < kPerPart; ++c) {
        // Numbers chapters through the whole book from 1 to 400: part 2, c 0 gives 2 * 80 + 0 + 1
        // = 161. The number names the file, the manifest id, the spine reference and the contents
        // link, which must all agree.
        const int chapter = part * kPerPart + c + 1;
        const std::string name = "c" + std::to_string(chapter) + ".xhtml";
        std::string body = "<h1>Chapter " + std::to_string(chapter) + "</h1>";
        for (int p = 0; p < 10; ++p) {
          body += "<p>";
          // Ten paragraphs of 125 words make 1,250 a chapter and 500,000 for 400 chapters; the
          // "end" closing each paragraph comes on top of that.
          for (int i = 0; i < 125; ++i, ++word) body += std::string(i ? " " : "") + kVocabulary[(word * 7 + i) % 16];
          body += " <em>end</em>.</p>";
        }
        // Chapters 20, 40 and so on up to 400 match, which makes 20 pictures, four in each part.
        if (chapter % 20 == 0) {
          const std::string picture = "images/p" + std::to_string(chapter) + ".png";
          body += "<img src=\"../" + picture + "\" alt=\"\"/>";
          // Each picture is one byte value repeated, so it compresses to almost nothing, unlike
          // those of the Word document. The values stay distinct even where the number exceeds a
          // byte: 400 becomes 144, which no other picture uses.
          entries.emplace_back("OEBPS/" + picture, std::string(100 * 1024, static_cast<char>(chapter)));
        }
        entries.emplace_back("OEBPS/text/" + name,
                             "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body>" + body + "</body></html>");
        // The href is relative to the package file in OEBPS, whereas the picture link in a chapter
        // starts from OEBPS/text and needs the leading "../".
        manifest += "<item id=\"c" + std::to_string(chapter) + "\" href=\"text/" + name + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"c" + std::to_string(chapter) + "\"/>";
        toc += "<li><a href=\"text/" + name + "\">Chapter " + std::to_string(chapter) + "</a></li>";
      }
      toc += "</ol></li>";
    }
    toc += "</ol></nav>";
    // The package and the contents page come last because manifest, spine and toc are only
    // complete after the loop.
    entries.emplace_back("OEBPS/content.opf", bench::epub_package("Long Book", manifest, spine));
    entries.emplace_back("OEBPS/nav.xhtml", bench::epub_nav(toc));
    const fs::path path = scratch() / "long.epub";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : entries) {
      // With a last argument of 0 the source neither copies nor frees the bytes, and libzip reads
      // them when the archive is closed. The entries must therefore stay alive and unchanged until
      // zip_close.
      zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0), ZIP_FL_OVERWRITE);
    }
    if (zip_close(archive) != 0) std::abort();
    return path;
  }();
  return file;
}

// The value is taken right after the check, so this relies on bench::fail not returning.
records::ImportPlan epub_preview() {
  Result<records::ImportPlan> plan = import::import_epub(epub());
  if (!plan) bench::fail("reading the EPUB book", plan.message());
  return std::move(plan).value();
}

void EpubPreview(benchmark::State& state) {
  epub();
  preview_only(state, epub_preview);
}

void EpubPreviewThenNewProject(benchmark::State& state) {
  epub();
  preview_then_new_project(state, "Long Book", epub_preview);
}

// The book of 10 parts of 10 chapters, each chapter 1,000 words in paragraphs of 100 with a
// note; pictures p1 to p10, each shown in two chapters of one part.
fs::path pandoc_shaped_epub() {
  static const fs::path file = [] {
    constexpr int kParts = 10;
    constexpr int kPerPart = 10;
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back("mimetype", "application/epub+zip");
    entries.emplace_back("META-INF/container.xml",
                         "<?xml version=\"1.0\"?><container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
                         "<rootfiles><rootfile full-path=\"EPUB/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                         "</rootfiles></container>");
    std::string manifest = "<item id=\"nav\" href=\"nav.xhtml\" properties=\"nav\" media-type=\"application/xhtml+xml\"/>";
    std::string spine;
    std::string toc = "<nav epub:type=\"toc\"><ol>";
    int word = 0;
    for (int part = 1; part <= kParts; ++part) {
      const std::string name = "ch" + std::to_string(part) + ".xhtml";
      // A part's entry links to a section inside its document, and so do its chapters. All ten
      // chapters of a part share one file, so only the fragment after # tells them apart.
      toc += "<li><a href=\"text/" + name + "#part-" + std::to_string(part) + "\">Part " + std::to_string(part) + "</a><ol>";
      std::string body = "<section id=\"part-" + std::to_string(part) + "\"><h1>Part " + std::to_string(part) + "</h1>";
      std::string notes = "<section epub:type=\"footnotes\"><hr/><ol>";
      for (int c = 1; c <= kPerPart; ++c) {
        const std::string id = "chapter-" + std::to_string(part) + "-" + std::to_string(c);
        // Numbered through the whole book, so an id is not repeated in another part's document:
        // part 3, chapter 4 gives 2 * 10 + 4 = fn24.
        const std::string note = "fn" + std::to_string((part - 1) * kPerPart + c);
        toc += "<li><a href=\"text/" + name + "#" + id + "\">Chapter " + std::to_string(c) + "</a></li>";
        body += "<section id=\"" + id + "\"><h2>Chapter " + std::to_string(c) + "</h2>";
        for (int p = 0; p < 10; ++p) {
          body += "<p>";
          for (int i = 0; i < 100; ++i, ++word) body += std::string(i ? " " : "") + kVocabulary[(word * 7 + i) % 16];
          // Only the first paragraph of a chapter carries the reference. It follows the last word
          // without a space, and its target is the list item with the same id in the notes.
          if (p == 0) body += "<a href=\"#" + note + "\" epub:type=\"noteref\">1</a>";
          body += "</p>";
        }
        // The first two chapters of a part show the same file, so the book has 20 picture places
        // but 10 picture files.
        if (c <= 2) body += "<p><img src=\"../media/p" + std::to_string(part) + ".png\" alt=\"\"/></p>";
        body += "</section>";
        notes += "<li id=\"" + note + "\" epub:type=\"footnote\"><p>A note.</p></li>";
      }
      // Closes the part's section before adding the notes, which makes them a sibling after all
      // the chapters instead of a piece of the last one.
      body += "</section>" + notes + "</ol></section>";
      toc += "</ol></li>";
      entries.emplace_back("EPUB/media/p" + std::to_string(part) + ".png", std::string(100 * 1024, static_cast<char>(part)));
      manifest += "<item id=\"p" + std::to_string(part) + "\" href=\"media/p" + std::to_string(part) +
                  ".png\" media-type=\"image/png\"/>";
      entries.emplace_back("EPUB/text/" + name,
                           "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
                           "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>" + name + "</title></head><body>" + body +
                               "</body></html>");
      manifest += "<item id=\"ch" + std::to_string(part) + "\" href=\"text/" + name + "\" media-type=\"application/xhtml+xml\"/>";
      // The spine has one entry per part, 10 in all, so the 100 chapters can't be told from the
      // reading order alone.
      spine += "<itemref idref=\"ch" + std::to_string(part) + "\"/>";
    }
    toc += "</ol></nav>";
    entries.emplace_back("EPUB/content.opf",
                         "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                         "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                         "<dc:identifier id=\"id\">urn:uuid:1</dc:identifier><dc:title>Pandoc Book</dc:title>"
                         "<dc:language>en</dc:language></metadata><manifest>" + manifest + "</manifest><spine>" + spine +
                             "</spine></package>");
    entries.emplace_back("EPUB/nav.xhtml",
                         "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
                         "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>toc</title></head><body>" + toc +
                             "</body></html>");
    const fs::path path = scratch() / "pandoc-shaped.epub";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : entries) {
      zip_file_add(archive, name.c_str(), zip_source_buffer(archive, bytes.data(), bytes.size(), 0), ZIP_FL_OVERWRITE);
    }
    if (zip_close(archive) != 0) std::abort();
    return path;
  }();
  return file;
}

// Counts each step from a separator to another character, so runs of spaces add nothing: "a  b\nc"
// gives 3. Only space and newline separate, and a Markdown mark standing alone counts as a word.
// The state restarts per card, so words never join across cards.
std::size_t word_total(const records::ImportPlan& plan) {
  std::size_t words = 0;
  for (const records::ImportBoard& board : plan.boards) {
    for (const records::ImportColumn& column : board.columns) {
      for (const records::ImportCard& card : column.cards) {
        bool in_word = false;
        for (char c : card.body) {
          const bool space = c == ' ' || c == '\n';
          if (!space && !in_word) ++words;
          in_word = !space;
        }
      }
    }
  }
  return words;
}

// Each run reads the file into a plan and has pandoc convert it to Markdown; the counters give
// both times and their ratio.
template <class Read>
void against_pandoc(benchmark::State& state, const fs::path& file, const char* from, Read read) {
  using Clock = std::chrono::steady_clock;
  const std::string command = std::string("pandoc -f ") + from + " -t markdown -o \"" + (scratch() / "reference.md").string() +
                              "\" \"" + file.string() + "\"";
  // The two halves are summed by hand because the library's own timer covers the whole iteration
  // and can't separate them.
  double ours = 0, theirs = 0;
  std::size_t words = 0, assets = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    records::ImportPlan plan = read();
    const Clock::time_point read_done = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("pandoc failed (is it installed?)");
    // Taken before the words are counted, so word_total is in neither sum, though the library's
    // own time for the iteration includes it.
    const Clock::time_point converted = Clock::now();
    ours += std::chrono::duration<double, std::milli>(read_done - start).count();
    theirs += std::chrono::duration<double, std::milli>(converted - read_done).count();
    words = word_total(plan);
    assets = plan.assets.size();
    benchmark::DoNotOptimize(plan);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / runs;
  state.counters["pandoc_ms"] = theirs / runs;
  // Divides the totals over all runs. With 300 ms of ours against 1,200 ms of pandoc's it gives
  // 0.25, and below 1 the import was faster. The check avoids dividing by zero.
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  state.counters["words"] = static_cast<double>(words);
  state.counters["assets"] = static_cast<double>(assets);
}

void EpubAgainstPandoc(benchmark::State& state) {
  const fs::path file = pandoc_shaped_epub();
  against_pandoc(state, file, "epub", [&] {
    Result<records::ImportPlan> plan = import::import_epub(file);
    if (!plan) bench::fail("reading the pandoc-shaped EPUB book", plan.message());
    return std::move(plan).value();
  });
}

void DocxAgainstPandoc(benchmark::State& state) { against_pandoc(state, document(), "docx", preview); }

// The vault: 50 folders of 100 notes, each of 300 words in paragraphs of 60 with a title in its
// front matter and two wiki links to other notes; the manuscript index lists every fifth note.
fs::path vault() {
  static const fs::path folder = [] {
    constexpr int kFolders = 50;
    constexpr int kPerFolder = 100;
    const fs::path root = scratch() / "vault";
    // Creates the vault's root along with the index folder, so the root needs no step of its own.
    fs::create_directories(root / ".longform");
    const auto note_name = [](int note) { return "Note " + std::to_string(note); };
    std::string index = "scenes:\n";
    int word = 0;
    for (int f = 0; f < kFolders; ++f) {
      const fs::path part = root / ("Part " + std::to_string(f + 1));
      fs::create_directories(part);
      for (int n = 0; n < kPerFolder; ++n) {
        // Runs from 1 to 5000 over all folders, so a note's name is unique in the vault and a link
        // needs no folder to name its target.
        const int note = f * kPerFolder + n + 1;
        std::string text = "---\ntitle: Scene " + std::to_string(note) + "\ntags: [draft]\n---\n";
        for (int p = 0; p < 5; ++p) {
          for (int i = 0; i < 60; ++i, ++word) text += std::string(i ? " " : "") + kVocabulary[(word * 7 + i) % 16];
          text += ".\n\n";
        }
        // The modulo keeps both targets within 1 to 5000, so each link names an existing note. The
        // first goes to the next note and wraps from 5000 to 1; the second jumps about, as from
        // note 200 to 6200 % 5000 + 1 = 1201.
        text += "See [[" + note_name(note % 5000 + 1) + "]] and [[" + note_name((note * 31) % 5000 + 1) + "]].\n";
        std::ofstream(part / (note_name(note) + ".md"), std::ios::binary) << text;
        // Picks 1,000 of the 5,000 notes. An entry is the path below the vault's root without the
        // .md ending, such as "Part 1/Note 5", and must match the folder and file names used
        // above.
        if (note % 5 == 0) index += "  - Part " + std::to_string(f + 1) + "/" + note_name(note) + "\n";
      }
    }
    // Written after the loop, which gathers the scene list as it creates the notes.
    std::ofstream(root / ".longform" / "index.yaml", std::ios::binary) << index;
    return root;
  }();
  return folder;
}

records::ImportPlan vault_preview() {
  Result<records::ImportPlan> plan = import::import_obsidian_vault(vault());
  if (!plan) bench::fail("reading the vault", plan.message());
  return std::move(plan).value();
}

void VaultPreview(benchmark::State& state) {
  vault();
  preview_only(state, vault_preview);
}

void VaultPreviewThenNewProject(benchmark::State& state) {
  vault();
  preview_then_new_project(state, "Vault", vault_preview);
}

}  // namespace

// A fixed count makes the library skip its search for an iteration number, so these long runs
// happen exactly three times and the result is their mean.
BENCHMARK(EpubPreview)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(EpubPreviewThenNewProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(VaultPreview)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(VaultPreviewThenNewProject)->Unit(benchmark::kMillisecond)->Iterations(3);
// Here the library chooses the iteration count itself, raising it until the measured time reaches
// two seconds.
BENCHMARK(Preview)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(PreviewThenNewProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Pandoc)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(EpubAgainstPandoc)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DocxAgainstPandoc)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
