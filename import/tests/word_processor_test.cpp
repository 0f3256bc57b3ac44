// Documents written by real tools: a small flat document kept with the tests is turned into a
// .docx by LibreOffice (headless), a short Markdown book into a web page and into an EPUB book by
// pandoc, and each is imported end to end into a project.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/json/read.hpp"
#include "import/import_ops.hpp"
#include "import/html_import.hpp"
#include "import/importer.hpp"
#include "import/tests/word_compare.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// NORVI_SOURCE_DIR wins when it is set. Otherwise the root is found from this file's own path by
// going up three times: from the file to tests, to import, to the root. That works only if the
// path the compiler recorded can be reached from where the test runs.
fs::path fixture(std::string_view name) {
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  const fs::path root = source ? fs::path(source) : fs::path(__FILE__).parent_path().parent_path().parent_path();
  return root / "import" / "tests" / "fixtures" / std::string(name);
}

// The document converted by LibreOffice into `folder`, with a profile of its own so that runs in
// parallel do not share one.
fs::path convert_to_docx(const fs::path& document, const fs::path& folder) {
  const std::string command = "soffice -env:UserInstallation=file://" + (folder / "profile").string() +
                              " --headless --convert-to docx --outdir '" + folder.string() + "' '" +
                              document.string() + "' > '" + (folder / "soffice.log").string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << workspace::testing::read_text(folder / "soffice.log");
  // LibreOffice keeps the stem, so two_chapters.fodt becomes two_chapters.docx. The path is
  // returned even after a failed conversion, which is why callers check that the file exists.
  return folder / (document.stem().string() + ".docx");
}

class WordProcessorDocument : public workspace::testing::WorkspaceTest {};

// The plan is checked first, then applied to a project, then undone. A failure thus shows whether
// the reading, the writing or the undo went wrong.
TEST_F(WordProcessorDocument, ItsChaptersAndPictureLandAsCardsAndOneUndoTakesThemBack) {
  const fs::path docx = convert_to_docx(fixture("two_chapters.fodt"), base_);
  ASSERT_TRUE(fs::exists(docx));

  Result<ImportPlan, ImportReadError> plan =
      ProjectImporter().read_import_plan(docx, records::ImportSourceKind::Docx, records::DocxSplitOption::Heading1);
  ASSERT_TRUE(plan) << plan.message();
  const std::string shown = json::to_compact(*plan);
  // The plan also proposes a split of its own, which for this document is the same level the test
  // asked for.
  EXPECT_EQ(plan->suggested_docx_split, records::DocxSplitOption::Heading1) << shown;
  const auto& cards = plan->boards.at(0).columns.at(0).cards;
  // The count is asserted before cards[0] and cards[1] are used, since indexing past the end would
  // be undefined.
  ASSERT_EQ(cards.size(), 2u) << shown;
  EXPECT_EQ(cards[0].title, "Chapter One");
  EXPECT_EQ(cards[1].title, "Chapter Two");
  // MatchesRegex has to match the whole body, so any extra text fails. The note's number is left
  // open, as only its form matters; the picture stays an img tag because it carries a width.
  EXPECT_THAT(cards[0].body, MatchesRegex("It was a \\*\\*dark\\*\\* night\\.\\[\\^[0-9]+\\]\n\n"
                                          "<img src=\"attachments/import-image-001\\.png\" width=\"96\" alt=\"\">\n\n"
                                          "\\[\\^[0-9]+\\]: A note on the night\\."))
      << shown;
  // Only what Markdown would misread is escaped: the brackets, the "<", and the "|" in a cell,
  // which would otherwise end the cell. The star in "2 * 3" has blanks on both sides and cannot
  // open emphasis, so it stays bare.
  EXPECT_EQ(cards[1].body,
            "Rows of 2 * 3 \\[cells\\] \\<kept>.\n\n"
            "| Name | Value |\n| --- | --- |\n| a\\|b | 1 |")
      << shown;
  ASSERT_EQ(plan->assets.size(), 1u);
  EXPECT_EQ(plan->assets[0].file_name, "import-image-001.png");

  // The project has to exist before the plan is applied, because apply_import_file adds to the one
  // open under "main".
  const fs::path root = create();
  WorkspaceResult<ImportResult> imported = apply_import_file(*workspace_, "main", *plan, std::nullopt, std::nullopt);
  ASSERT_EQ(workspace::testing::outcome(imported), "ok");
  EXPECT_EQ(card_titles(on_disk(root)), (std::vector<std::string>{"Chapter One", "Chapter Two"}));
  // The letters PNG are part of every PNG signature, so finding them shows that picture data was
  // written and not just an empty file.
  EXPECT_THAT(workspace::testing::read_text(root / "attachments" / "import-image-001.png"), HasSubstr("PNG"));

  // One step has to take back the cards and the attachment together; a picture left behind would
  // be an orphan in the project.
  ASSERT_EQ(workspace::testing::outcome(workspace_->undo_project("main")), "ok");
  EXPECT_TRUE(on_disk(root).cards.empty());
  EXPECT_FALSE(fs::exists(root / "attachments" / "import-image-001.png"));
}

// The words of a document a word processor wrote are the words of its cards, as pandoc reads them.
TEST_F(WordProcessorDocument, ItsCardsHoldTheWordsPandocReads) {
  // The expected words come from pandoc itself, so without it there is nothing to compare with and
  // the test is skipped.
  if (!testing::has_pandoc()) GTEST_SKIP() << "pandoc is not installed";
  const fs::path docx = convert_to_docx(fixture("two_chapters.fodt"), base_);
  ASSERT_TRUE(fs::exists(docx));
  // The choice of split may move heading words between titles and bodies but must not lose or
  // repeat any. expect_same_words counts both places, so the same expectation holds for each
  // split.
  for (const records::DocxSplitOption split : {records::DocxSplitOption::SingleCard, records::DocxSplitOption::Heading1}) {
    Result<ImportPlan, ImportReadError> plan = ProjectImporter().read_import_plan(docx, records::ImportSourceKind::Docx, split);
    ASSERT_TRUE(plan) << plan.message();
    testing::expect_same_words(*plan, testing::pandoc_words(docx.string()));
  }
}

TEST_F(WordProcessorDocument, APageWrittenByPandocLandsWithItsPicture) {
  // The page gets a folder of its own with the picture beside it, because the page refers to the
  // picture by a relative name.
  const fs::path page = base_ / "book" / "book.html";
  fs::create_directories(page.parent_path());
  const std::string command = "pandoc -s --metadata pagetitle=Book '" + fixture("short_book.md").string() + "' -o '" +
                              page.string() + "' > '" + (base_ / "pandoc.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << workspace::testing::read_text(base_ / "pandoc.log");
  // These bytes are no real image. The picture is only linked from the page, so pandoc does not
  // need it, and the import is expected to copy it unread, as the comparison of the stored file
  // below shows.
  workspace::testing::write_text(page.parent_path() / "lighthouse.png", "\x89PNG picture");

  Result<ImportPlan, ImportReadError> plan =
      ProjectImporter().read_import_plan(page, records::ImportSourceKind::Html, records::DocxSplitOption::SingleCard);
  ASSERT_TRUE(plan) << plan.message();
  const std::string shown = json::to_compact(*plan);
  const auto& columns = plan->boards.at(0).columns;
  ASSERT_EQ(columns.size(), 2u) << shown;
  EXPECT_EQ(columns[0].name, "Frontmatter");
  // The line break before the first heading makes a card of its own under the page's title.
  ASSERT_EQ(columns[1].cards.size(), 3u) << shown;
  EXPECT_EQ(columns[1].cards[0].title, "Book");
  EXPECT_EQ(columns[1].cards[1].title, "The Harbour");
  // The label fn1 comes from the id pandoc gives the note in the page, not from the name used in
  // the Markdown source.
  EXPECT_THAT(columns[1].cards[1].body, HasSubstr("Mara watched the *ships* turn toward the **evening** wind.[^fn1]"));
  EXPECT_THAT(columns[1].cards[1].body, HasSubstr("![The lighthouse](attachments/lighthouse.png)"));
  EXPECT_THAT(columns[1].cards[1].body, HasSubstr("- rope\n- lantern"));
  EXPECT_THAT(columns[1].cards[2].body, HasSubstr("the water was < calm > than before."));
  ASSERT_EQ(plan->assets.size(), 1u);

  const fs::path root = create();
  ASSERT_EQ(workspace::testing::outcome(apply_import_file(*workspace_, "main", *plan, std::nullopt, std::nullopt)), "ok");
  std::vector<std::string> titles = card_titles(on_disk(root));
  // Sorting leaves the order of the cards on disk out of the check. The four titles are the one
  // card of Frontmatter and the three of the second column.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Book", "Dedication", "The Harbour", "The Voyage"}));
  EXPECT_EQ(workspace::testing::read_text(root / "attachments" / "lighthouse.png"), "\x89PNG picture");
  ASSERT_EQ(workspace::testing::outcome(workspace_->undo_project("main")), "ok");
  EXPECT_TRUE(on_disk(root).cards.empty());
  EXPECT_FALSE(fs::exists(root / "attachments" / "lighthouse.png"));
}

TEST_F(WordProcessorDocument, AnEpubWrittenByPandocLandsWithItsChaptersAndPicture) {
  const fs::path folder = base_ / "epub";
  fs::create_directories(folder);
  // Here the picture has to be in place before pandoc runs, since it is packed into the book. The
  // text starts with the full eight-byte PNG signature.
  workspace::testing::write_text(folder / "lighthouse.png", "\x89PNG\r\n\x1a\n picture");
  const fs::path book = folder / "book.epub";
  // The command changes into folder so that the picture is found by its relative name. The
  // fixture's path therefore has to be absolute.
  const std::string command = "cd '" + folder.string() + "' && pandoc --metadata title='The Harbour' --metadata author='Mara Lind' '" +
                              fixture("short_book.md").string() + "' -o '" + book.string() + "' > '" +
                              (base_ / "pandoc.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << workspace::testing::read_text(base_ / "pandoc.log");

  Result<ImportPlan, ImportReadError> plan =
      ProjectImporter().read_import_plan(book, records::ImportSourceKind::Epub, records::DocxSplitOption::SingleCard);
  ASSERT_TRUE(plan) << plan.message();
  const std::string shown = json::to_compact(*plan);
  EXPECT_EQ(plan->title, "The Harbour") << shown;
  std::vector<std::string> titles;
  // The column's name is put before each title because "The Harbour" occurs twice: as the book's
  // title page and as a chapter.
  for (const records::ImportColumn& column : plan->boards.at(0).columns) {
    for (const records::ImportCard& card : column.cards) titles.push_back(column.name + ": " + card.title);
  }
  // The title page is in the book's reading order though its contents name it not: it is read too.
  EXPECT_EQ(titles, (std::vector<std::string>{"Frontmatter: Cover", "Frontmatter: The Harbour", "Frontmatter: Dedication",
                                              "Story: The Harbour", "Story: The Voyage"}))
      << shown;
  // The cover's card holds the metadata given on the command line, written as lines of text.
  EXPECT_EQ(plan->boards[0].columns[0].cards[0].body, "Title: The Harbour\nAuthor: Mara Lind");
  // The picture is called file0.png because pandoc renames media when it packs them into an EPUB.
  // The import keeps the name found in the book, so the link and the asset below agree.
  EXPECT_THAT(plan->boards[0].columns[1].cards[0].body,
              HasSubstr("Mara watched the *ships* turn toward the **evening** wind.[^fn1]\n\n![The lighthouse](attachments/file0.png)"));
  ASSERT_EQ(plan->assets.size(), 1u) << shown;
  EXPECT_EQ(plan->assets[0].file_name, "file0.png");

  const fs::path root = create();
  ASSERT_EQ(workspace::testing::outcome(apply_import_file(*workspace_, "main", *plan, std::nullopt, std::nullopt)), "ok");
  // Three cards of front matter and two chapters make five; the undo must remove them all along
  // with the picture.
  EXPECT_EQ(on_disk(root).cards.size(), 5u);
  EXPECT_TRUE(fs::exists(root / "attachments" / "file0.png"));
  ASSERT_EQ(workspace::testing::outcome(workspace_->undo_project("main")), "ok");
  EXPECT_TRUE(on_disk(root).cards.empty());
  EXPECT_FALSE(fs::exists(root / "attachments" / "file0.png"));
}

}  // namespace
}  // namespace norvi::import
