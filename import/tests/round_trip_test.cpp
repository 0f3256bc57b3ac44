// A manuscript of our own, written by real tools into every format they make (pandoc: DOCX,
// EPUB, a web page, ODT; LibreOffice: the ODT as DOCX), imported into a new project each, its
// cards compared with the source, and the project published again in every format and judged
// by the validators the publishing tests use.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/json/read.hpp"
#include "import/import_ops.hpp"
#include "import/importer.hpp"
#include "publish/images.hpp"
#include "publish/manuscript.hpp"
#include "publish/publish_file.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The headings are of two levels: "#" names a part and "##" a chapter, and kChapters is keyed by
// the chapters. Both note texts stand at the end, under The Voyage, yet each is expected in the
// chapter that refers to it, so an import that leaves notes where they lie fails. The same picture
// is shown in two chapters to check that it is stored once.
constexpr std::string_view kManuscript = R"(---
title: Harbour Lights
author: Mara Lind
---

# Part One

## The Harbour

Mara watched the *ships* turn toward the **evening** wind.[^wind]
Ελληνικά γράμματα στο λιμάνι. Русский текст у причала. 港の灯りが見える。

![The lighthouse](lighthouse.png)

- rope
- lantern

## The Storm

| Name | Value |
|------|-------|
| tide | high  |

The storm came at night.[^storm] The lighthouse shone again.

![The lighthouse again](lighthouse.png)

# Part Two

## The Voyage

They left at dawn; the water was calmer than before.

[^wind]: It came from the west.
[^storm]: Nobody slept.
)";

// What each chapter's card must hold, in the words of the source.
const std::map<std::string, std::vector<std::string>> kChapters = {
    {"The Harbour",
     {"Mara watched the *ships* turn toward the **evening** wind.", "Ελληνικά γράμματα στο λιμάνι.",
      "Русский текст у причала.", "港の灯りが見える。", "rope", "lantern", "It came from the west."}},
    {"The Storm", {"tide", "high", "The storm came at night.", "The lighthouse shone again.", "Nobody slept."}},
    {"The Voyage", {"They left at dawn; the water was calmer than before."}},
};

// Runs a shell command with both output streams sent to the log, which is overwritten on each run.
// In "cd x && pandoc y" the redirection belongs to the last command. The result is the raw status
// of std::system, so callers compare it with 0 and read no exit code from it. The log path is put
// in single quotes and must not hold one itself.
int run(const std::string& command, const fs::path& log) {
  const int status = std::system((command + " > '" + log.string() + "' 2>&1").c_str());
  return status;
}

// Counts the places where a run of non-blank bytes begins, so "a  b" gives 2. Marks standing alone
// count too ("- rope" is 2), and a Japanese sentence without spaces is 1. Bytes of UTF-8 sequences
// are never taken for blanks.
std::size_t word_count(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t';
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

// A test calls import_file first: it fills shown_ and assets_, which expect_chapters reads beside
// the project on disk. The folder it returns is the root the two expect_ methods take.
class RoundTrip : public workspace::testing::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    source_ = base_ / "source";
    fs::create_directories(source_);
    workspace::testing::write_text(source_ / "book.md", std::string(kManuscript));
    // Two pixels of three bytes each make the six bytes. A properly encoded picture is needed
    // because pandoc and LibreOffice handle it and the published books holding it are validated.
    workspace::testing::write_text(source_ / "lighthouse.png",
                                   publish::encode_png(publish::DecodedImage{2, 1, std::string("\x10\x20\x30\x40\x50\x60", 6)}));
  }

  // Pandoc runs inside source_ because book.md names lighthouse.png without a folder. A failure is
  // recorded with pandoc's log, but the path is still returned: ASSERT_ macros cannot be used in a
  // function that returns a value.
  fs::path pandoc(const std::string& name, const std::string& options = "") {
    const fs::path out = source_ / name;
    EXPECT_EQ(run("cd '" + source_.string() + "' && pandoc " + options + " book.md -o '" + out.string() + "'", base_ / "pandoc.log"), 0)
        << workspace::testing::read_text(base_ / "pandoc.log");
    return out;
  }

  fs::path soffice_convert(const fs::path& document, const std::string& format, const fs::path& folder) {
    fs::create_directories(folder);
    // A profile under base_ keeps the run apart from the user's own LibreOffice, whose lock could
    // otherwise get in the way.
    const std::string command = "soffice -env:UserInstallation=file://" + (base_ / "profile").string() +
                                " --headless --convert-to " + format + " --outdir '" + folder.string() + "' '" +
                                document.string() + "'";
    EXPECT_EQ(run(command, base_ / "soffice.log"), 0) << workspace::testing::read_text(base_ / "soffice.log");
    // The extension is what stands before the first colon, without an opening shell quote.
    // "'txt:Text (encoded):UTF8'" starts at 1 and has its colon at 4, so 3 characters give "txt";
    // "docx" has no colon and is taken whole. LibreOffice names its output by the document's stem
    // and this extension.
    const std::string extension = format.substr(format.starts_with('\'') ? 1 : 0, format.find(':') - (format.starts_with('\'') ? 1 : 0));
    return folder / (document.stem().string() + "." + extension.substr(0, extension.find(':')));
  }

  // The file imported into a new project of its own; the project's root.
  fs::path import_file(const fs::path& file, records::ImportSourceKind kind, records::DocxSplitOption split,
                       const std::string& name) {
    Result<ImportPlan, ImportReadError> plan = ProjectImporter().read_import_plan(file, kind, split);
    EXPECT_TRUE(plan) << (plan ? "" : plan.message());
    // Without a plan there is nothing to import: the empty path goes back and shown_ and assets_
    // stay as they were.
    if (!plan) return {};
    shown_ = json::to_compact(*plan);
    assets_ = plan->assets.size();
    const store::ProgressSink quiet = [](std::uint32_t, std::uint32_t, std::string_view) {};
    EXPECT_EQ(workspace::testing::outcome(import_new_project_with_progress(*workspace_, "main", projects(), name, *plan, quiet)),
              "ok");
    return projects() / name;
  }

  // Every chapter of the source is one card holding its text, nothing of the book is there twice,
  // and the picture, shown twice, is stored once.
  void expect_chapters(const fs::path& root, const std::string& format) {
    constexpr std::size_t pictures_stored = 1;
    const model::Project project = on_disk(root);
    std::map<std::string, std::string> bodies;
    std::size_t words = 0;
    for (const model::Card& card : project.cards) {
      // Bodies of cards with the same title are joined, so a chapter is judged by all its text
      // even if several cards carry its title.
      bodies[card.title] += card.body;
      words += word_count(card.body);
    }
    for (const auto& [title, pieces] : kChapters) {
      // This must come before bodies[title], which would add an empty entry for a missing chapter.
      // The assertion leaves only this method; the calling test goes on to publishing.
      ASSERT_TRUE(bodies.contains(title)) << format << ": " << shown_;
      for (const std::string& piece : pieces) EXPECT_THAT(bodies[title], HasSubstr(piece)) << format << ": " << title;
    }
    // The chapters must also be cut in the right place: text of a neighbour in a card means that a
    // boundary was missed.
    EXPECT_THAT(bodies["The Harbour"], Not(HasSubstr("The storm came"))) << format;
    EXPECT_THAT(bodies["The Storm"], Not(HasSubstr("Mara watched"))) << format;
    // The manuscript counts 89 words by word_count, its marks and front matter included, so the
    // bodies together must stay under 129. The 40 leave room for marks an import writes
    // differently, while text repeated at length goes over.
    EXPECT_LT(words, word_count(kManuscript) + 40) << format << ": " << shown_;
    EXPECT_EQ(assets_, pictures_stored) << format << ": " << shown_;
    std::size_t pictures = 0;
    // assets_ tells what the plan carries, this what reached the disk. The iterator throws if the
    // attachments folder does not exist, which fails the test as well.
    for (const auto& entry : fs::directory_iterator(root / "attachments")) pictures += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(pictures, pictures_stored) << format;
  }

  // The project's board published in every format, each judged by its validator.
  void expect_publishes(const fs::path& root, const std::string& format) {
    const model::Project project = on_disk(root);
    const model::Board* board = nullptr;
    for (const model::Board& candidate : project.boards) {
      std::size_t placed = 0;
      for (const model::Column& column : candidate.columns) placed += column.placements.size();
      // The first board with a placed card is taken, since an empty one would publish nothing
      // worth checking. The pointer leads into project, which has to live until the entries are
      // collected.
      if (placed > 0 && board == nullptr) board = &candidate;
    }
    ASSERT_NE(board, nullptr) << format;
    const records::PublishOptions options;
    const std::vector<publish::ManuscriptEntry> entries = publish::collect_manuscript_entries(project, *board, options);
    publish::PublishRenderContext context = publish::publish_render_context(options, root.string(), std::nullopt, std::nullopt);
    context.book_identity = project.id + "/" + board->id;
    const fs::path out = base_ / ("published-" + format);
    fs::create_directories(out);
    for (const auto& [kind, extension] : {std::pair{publish::PublishFormat::epub, "epub"}, std::pair{publish::PublishFormat::docx, "docx"},
                                          std::pair{publish::PublishFormat::html, "html"}, std::pair{publish::PublishFormat::pdf, "pdf"}}) {
      const fs::path file = out / (std::string("book.") + extension);
      auto written = publish::publish_manuscript_file(file.string(), kind, entries, context);
      ASSERT_TRUE(written.ok()) << format << " as " << extension << ": " << (written ? "" : written.message());
    }
    // The checks run after the loop, when all four files are written. epubcheck and qpdf report
    // problems through a non-zero exit status; the DOCX is judged by whether LibreOffice can open
    // it and turn it into text, and the page by its text alone.
    EXPECT_EQ(run("java -jar /usr/share/java/epubcheck.jar --quiet '" + (out / "book.epub").string() + "'", base_ / "epubcheck.log"), 0)
        << format << ": " << workspace::testing::read_text(base_ / "epubcheck.log");
    EXPECT_EQ(run("qpdf --check '" + (out / "book.pdf").string() + "'", base_ / "qpdf.log"), 0)
        << format << ": " << workspace::testing::read_text(base_ / "qpdf.log");
    const fs::path text = soffice_convert(out / "book.docx", "'txt:Text (encoded):UTF8'", out / "text");
    const std::string docx_text = workspace::testing::read_text(text);
    const std::string html = workspace::testing::read_text(out / "book.html");
    // One piece each in Japanese, Russian and English shows that the text outlived both the import
    // and the publishing, whatever its script.
    for (const std::string piece : {"港の灯りが見える。", "Русский текст у причала.", "They left at dawn"}) {
      EXPECT_THAT(docx_text, HasSubstr(piece)) << format;
      EXPECT_THAT(html, HasSubstr(piece)) << format;
    }
  }

  fs::path source_;
  std::string shown_;
  std::size_t assets_ = 0;
};

// The chapters are expected as separate cards although SingleCard is passed: the split option does
// not join the chapters of an EPUB.
TEST_F(RoundTrip, AnEpubWrittenByPandoc) {
  const fs::path root = import_file(pandoc("book.epub"), records::ImportSourceKind::Epub, records::DocxSplitOption::SingleCard, "FromEpub");
  expect_chapters(root, "epub");
  expect_publishes(root, "epub");
}

// Heading2 matches the "##" of the chapters. A cut at the first level would put The Harbour and
// The Storm into one card of Part One.
TEST_F(RoundTrip, AWordDocumentWrittenByPandoc) {
  const fs::path root = import_file(pandoc("book.docx"), records::ImportSourceKind::Docx, records::DocxSplitOption::Heading2, "FromDocx");
  expect_chapters(root, "docx");
  expect_publishes(root, "docx");
}

// The document passes through two programs: pandoc writes the ODT and LibreOffice saves it as DOCX
// in a folder of its own. The importer thus meets Word markup written by another tool than in the
// test above.
TEST_F(RoundTrip, AnOdtDocumentSavedAsWordByLibreOffice) {
  const fs::path docx = soffice_convert(pandoc("book.odt"), "docx", source_ / "office");
  const fs::path root = import_file(docx, records::ImportSourceKind::Docx, records::DocxSplitOption::Heading2, "FromOffice");
  expect_chapters(root, "odt-docx");
  expect_publishes(root, "odt-docx");
}

TEST_F(RoundTrip, AWebPageWrittenByPandoc) {
  // A page is cut at its first-level headings: the chapters of a part stay in the part's card.
  const fs::path root =
      import_file(pandoc("book.html", "-s"), records::ImportSourceKind::Html, records::DocxSplitOption::SingleCard, "FromHtml");
  // expect_chapters does not fit here, since it looks for cards titled by chapter. The pieces of
  // The Harbour and The Storm are looked for in Part One instead, and the text of The Voyage in
  // Part Two.
  const model::Project project = on_disk(root);
  std::map<std::string, std::string> bodies;
  for (const model::Card& card : project.cards) bodies[card.title] += card.body;
  ASSERT_TRUE(bodies.contains("Part One")) << shown_;
  ASSERT_TRUE(bodies.contains("Part Two")) << shown_;
  for (const std::string title : {"The Harbour", "The Storm"}) {
    for (const std::string& piece : kChapters.at(title)) EXPECT_THAT(bodies["Part One"], HasSubstr(piece)) << title;
  }
  EXPECT_THAT(bodies["Part Two"], HasSubstr(kChapters.at("The Voyage").front()));
  EXPECT_EQ(assets_, 1u) << shown_;
  expect_publishes(root, "html");
}

}  // namespace
}  // namespace norvi::import
