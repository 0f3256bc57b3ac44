/*
 * Builds small Word packages and folders in temporary places, reads them through ProjectImporter
 * and compares the resulting plans. The Word tests cover where a document is cut into cards, how
 * notes and pictures follow their text, and what happens to files that cannot be read. The last
 * test takes the folder walk on its own, since its order decides the order of cards and its
 * handling of links decides whether it ends.
 */
#include "import/importer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/json/writer.hpp"
#include "import/folder_walk.hpp"
#include "import/tests/docx_fixture.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using records::DocxSplitOption;
using records::ImportSourceKind;
using testing::paragraph;
using testing::picture;
using testing::relationships_xml;
using testing::TempFolder;
using testing::write_docx;

// The relationship target is relative to the word/ folder, so "media/p.gif" leads to the part
// word/media/p.gif. The content is just the three bytes "GIF", enough because the picture is
// carried over as bytes; in base64 they read "R0lG".
const std::vector<std::pair<std::string, std::string>> kOnePicture = {
    {"word/_rels/document.xml.rels", relationships_xml({{"rPic", "media/p.gif"}})}, {"word/media/p.gif", "GIF"}};

// Looks only at the first column of the first board, where these Word plans put their cards. A
// plan without one makes at() throw, which fails the test.
std::vector<std::string> titles(const records::ImportPlan& plan) {
  std::vector<std::string> out;
  for (const records::ImportCard& card : plan.boards.at(0).columns.at(0).cards) out.push_back(card.title);
  return out;
}

TEST(Importer, AWordDocumentBecomesAStoryPlanCutAsAsked) {
  TempFolder folder;
  // Holds two first-level headings, a footnote reference, a picture and a closing page break.
  // Either way of cutting therefore has something to find, and the page break has no text after
  // it.
  const std::string body = paragraph("Opening", "Heading1") + "<w:p><w:r><w:t>See</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>" +
                           paragraph("Middle", "Heading1") + "<w:p>" + picture("rPic") + "</w:p>" +
                           "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
  std::vector<std::pair<std::string, std::string>> parts = kOnePicture;
  parts.emplace_back("word/footnotes.xml",
                     R"(<w:footnotes xmlns:w="w"><w:footnote w:id="1"><w:p><w:r><w:t>A note.</w:t></w:r></w:p></w:footnote></w:footnotes>)");
  // The name has two dots, and only the last extension is dropped: the title becomes "My
  // Book.final".
  const fs::path file = write_docx(folder.path() / "My Book.final.docx", body, parts);

  ProjectImporter importer;
  Result<records::ImportPlan, ImportReadError> plan =
      importer.read_import_plan(file, ImportSourceKind::Docx, DocxSplitOption::PageBreak);
  ASSERT_TRUE(plan);
  // The page break ends the document, so cutting there yields one card and no empty second one.
  // The headings stay in the body as Markdown, and the card takes the file's title. The suggested
  // split is heading1 although a page break was asked for, so the suggestion comes from the
  // document and not from the request.
  EXPECT_EQ(json::to_compact(*plan),
            R"({"source":"docx","title":"My Book.final","boards":[{"name":"Story","columns":[{"name":"Story","cards":[)"
            R"({"title":"My Book.final","body":"# Opening\n\nSee[^1]\n\n# Middle\n\n![](attachments/import-image-001.gif)\n\n[^1]: A note.",)"
            R"("fields":{},"links":[],"formatting":"normal"}]}]}],"warnings":[],"skipped":[],"suggestedDocxSplit":"heading1",)"
            R"("fieldSchemas":[],"assets":[{"fileName":"import-image-001.gif","contentBase64":"R0lG"}]})");

  // Cut at headings, the same file gives two cards. The heading text moves into the title and
  // leaves the body, and the note's definition goes with the card that refers to it.
  Result<records::ImportPlan, ImportReadError> by_heading =
      importer.read_import_plan(file, ImportSourceKind::Docx, DocxSplitOption::Heading1);
  ASSERT_TRUE(by_heading);
  EXPECT_EQ(titles(*by_heading), (std::vector<std::string>{"Opening", "Middle"}));
  EXPECT_EQ(by_heading->boards[0].columns[0].cards[0].body, "See[^1]\n\n[^1]: A note.");
}

TEST(Importer, AFolderOfWordDocumentsSkipsTheUnreadableOnesAndKeepsPictureNamesApart) {
  TempFolder folder;
  // Has the right extension but is no Zip archive, so it must be listed as skipped without failing
  // the folder. notes.txt is not a Word file at all and is passed over without an entry.
  std::ofstream(folder.path() / "a.docx") << "not a package";
  std::ofstream(folder.path() / "notes.txt") << "ignored";
  fs::create_directories(folder.path() / "sub");
  // The upper-case extension must still count as a Word document.
  write_docx(folder.path() / "b.DOCX", paragraph("One", "Heading1") + paragraph("Two", "Heading1") + "<w:p>" + picture("rPic") + "</w:p>",
             kOnePicture);
  // Has no heading to cut at, so it becomes one card named after its file, "c". Its picture has
  // the same name and bytes as the one in b.DOCX.
  write_docx(folder.path() / "sub" / "c.docx", "<w:p>" + picture("rPic") + "</w:p><w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>",
             kOnePicture);

  Result<records::ImportPlan, ImportReadError> plan =
      ProjectImporter().read_import_plan(folder.path(), ImportSourceKind::Docx, DocxSplitOption::Heading1);
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->skipped.size(), 1u);
  EXPECT_EQ(plan->skipped[0].path, (folder.path() / "a.docx").string());
  EXPECT_EQ(plan->skipped[0].reason, "invalid Zip archive: Not a zip archive");
  // One document has headings and the other only a page break; the headings decide the suggestion
  // for the whole folder.
  EXPECT_EQ(plan->suggested_docx_split, DocxSplitOption::Heading1);
  EXPECT_EQ(titles(*plan), (std::vector<std::string>{"One", "Two", "c"}));
  const auto& cards = plan->boards[0].columns[0].cards;
  EXPECT_EQ(cards[1].body, "![](attachments/import-image-001.gif)");
  // Both documents would call their picture import-image-001.gif. The second gets the suffix -2,
  // and its card's body must follow, or it would show the first document's picture.
  EXPECT_EQ(cards[2].body, "![](attachments/import-image-001-2.gif)");
  ASSERT_EQ(plan->assets.size(), 2u);
  EXPECT_EQ(plan->assets[1].file_name, "import-image-001-2.gif");

  // No Word document at all: one empty column, no skipped entries.
  TempFolder empty;
  std::ofstream(empty.path() / "notes.txt") << "x";
  Result<records::ImportPlan, ImportReadError> none =
      ProjectImporter().read_import_plan(empty.path(), ImportSourceKind::Docx, DocxSplitOption::Heading1);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->boards.at(0).columns.at(0).cards.empty());
  EXPECT_TRUE(none->skipped.empty());
  // With nothing to judge by, the suggestion falls back to a single card, even though Heading1 was
  // requested.
  EXPECT_EQ(none->suggested_docx_split, DocxSplitOption::SingleCard);
}

TEST(Importer, AFailedReadNamesTheSource) {
  TempFolder folder;
  const fs::path file = folder.path() / "gone.docx";
  Result<records::ImportPlan, ImportReadError> plan =
      ProjectImporter().read_import_plan(file, ImportSourceKind::Docx, DocxSplitOption::SingleCard);
  ASSERT_FALSE(plan);
  // The error carries the path as a field of its own, besides the message that includes it.
  EXPECT_EQ(plan.error().path, file.string());
  EXPECT_EQ(plan.message(), "cannot import " + file.string() + ": No such file or directory (os error 2)");
}

TEST(FolderWalk, ListsFilesInComponentOrderAndEndsLinkLoops) {
  TempFolder folder;
  const fs::path root = folder.path();
  for (const char* name : {"B.md", "a.md", "Chapter 10.md", "Chapter 2.md", "a b.md"}) std::ofstream(root / name) << "x";
  fs::create_directories(root / "a");
  fs::create_directories(root / ".hidden");
  std::ofstream(root / "a" / "z.md") << "x";
  std::ofstream(root / ".hidden" / "h.md") << "x";
  // Points back to the folder being walked. Following it without a check would go round forever,
  // so it must add no entries.
  fs::create_directory_symlink(root, root / "a" / "loop");
  // Leads to a folder that is also reached directly, but is no loop. Its file is therefore listed
  // twice, once under each path.
  fs::create_directory_symlink(root / ".hidden", root / "link");
  // Has no target; the walk leaves it out and still succeeds.
  fs::create_symlink(root / "missing", root / "dangling");

  Result<std::vector<fs::path>> files = collect_folder_files(root);
  ASSERT_TRUE(files) << files.message();
  std::vector<std::string> relative;
  for (const fs::path& file : *files) relative.push_back(file.string().substr(root.string().size() + 1));
  // Paths are compared component by component: "a/z.md" comes before "a b.md" because "a" is
  // shorter than "a b.md". Compared as whole strings it would come last of the three, since a
  // space and a dot both sort before a slash. Names go by bytes, so capitals come before small
  // letters and "Chapter 10" before "Chapter 2".
  EXPECT_EQ(relative, (std::vector<std::string>{".hidden/h.md", "B.md", "Chapter 10.md", "Chapter 2.md", "a/z.md", "a b.md",
                                                "a.md", "link/h.md"}));

  Result<std::vector<fs::path>> missing = collect_folder_files(root / "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.message(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace norvi::import
