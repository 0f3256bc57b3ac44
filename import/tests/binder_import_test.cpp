/*
 * Checks the import of Scrivener projects by writing small ones to a temporary folder and reading
 * them back. The helpers item, children and write_binder build the binder XML, and write_content
 * puts a document's text in the folder named by its UUID, which is how the two are joined. Plans
 * are compared as the text that binder_layout makes of them, so one string covers boards, columns,
 * cards and fields together. The tests cover the shape of the result, the limits on which files
 * are read, and the messages of failed imports.
 */
#include "import/binder_import.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "import/importer.hpp"
#include "import/tests/docx_fixture.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write;

// Boards, columns and cards on lines: "Board | Column: [title=body {field=value}] ...".
std::string binder_layout(const records::ImportPlan& plan) {
  // A board without columns would leave no trace here, and a field value that is not a string
  // makes std::get throw.
  std::string out;
  for (const records::ImportBoard& board : plan.boards) {
    for (const records::ImportColumn& column : board.columns) {
      out += board.name + " | " + column.name + ":";
      for (const records::ImportCard& card : column.cards) {
        out += " [" + card.title + "=" + card.body;
        for (const auto& [key, value] : card.fields) out += " {" + key + "=" + std::get<std::string>(value) + "}";
        out += "]";
      }
      out += "\n";
    }
  }
  return out;
}

// Nothing is escaped: `inner` is meant to carry markup, and goes after the title, so that
// synopsis, label, notes and children can be passed through it.
std::string item(std::string_view id, std::string_view title, std::string_view inner = "",
                 std::string_view type = "Text") {
  return "<BinderItem UUID=\"" + std::string(id) + "\" Type=\"" + std::string(type) + "\"><Title>" +
         std::string(title) + "</Title>" + std::string(inner) + "</BinderItem>";
}

std::string children(std::string_view items) { return "<Children>" + std::string(items) + "</Children>"; }

// The binder file has the same name whatever the project folder is called.
void write_binder(const fs::path& project, std::string_view items) {
  write(project / "Novel.scrivx",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project Version=\"2.0\"><Binder>" + std::string(items) +
            "</Binder></Project>");
}

void write_content(const fs::path& project, std::string_view id, std::string_view name, std::string_view text) {
  write(project / "Files" / "Data" / id / name, text);
}

records::ImportPlan read(const fs::path& path) {
  Result<records::ImportPlan, ImportReadError> plan =
      ProjectImporter().read_import_plan(path, records::ImportSourceKind::Scrivener, records::DocxSplitOption::SingleCard);
  // EXPECT_TRUE records the failure but does not stop, so an empty plan is returned in place of
  // dereferencing a failed result.
  EXPECT_TRUE(plan) << plan.message();
  return plan ? *plan : records::ImportPlan{};
}

TEST(BinderProject, TopLevelItemsBecomeBoardsAndTheirFoldersColumns) {
  TempFolder folder;
  const fs::path project = folder.path() / "Novel.scriv";
  // "Folder" is written in three cases, and each counts as a folder. D3 has no title and becomes
  // "Untitled"; X, a top-level item without one, becomes the board "Story". C3 holds nothing, so
  // its column gets a card of its own title. The folder P inside Chapter 2 adds no column: its
  // document D4 joins that chapter's cards.
  write_binder(project,
               item("M", "Manuscript",
                    children(item("C1", "Chapter 1",
                                  children(item("D1", "Arrival",
                                                "<Synopsis> She comes home. </Synopsis><Label>Draft</Label>"
                                                "<Notes>check dates</Notes>") +
                                           item("D2", "Letter", "<Synopsis>   </Synopsis>") +
                                           "<BinderItem UUID=\"D3\" Type=\"Text\"/>"),
                                  "folder") +
                             item("C2", "Chapter 2",
                                  children(item("P", "Part", children(item("D4", "Deep")), "Folder") +
                                           item("D5", "Parent", children(item("D6", "Child")))),
                                  "FOLDER") +
                             item("C3", "Empty folder", "", "Folder"))) +
                   item("R", "Research") +
                   item("T", "Trash", children(item("D7", "Loose") + item("C4", "Kept", children(item("D8", "Old")), "Folder"))) +
                   "<BinderItem UUID=\"X\"/>");
  // Covers the steps of the rich text reader in one line: the font table is left out, the byte e9
  // becomes é, bold becomes "**" and the paragraph mark becomes a blank line.
  write_content(project, "D1", "content.rtf",
                "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs24 Caf\\'e9 {\\b au} lait\\par Second line}");
  write_content(project, "D1", "content.txt", "not read: the rich text comes first");
  // Plain text is trimmed and its asterisks are escaped, so they show as typed and do not turn
  // into emphasis.
  write_content(project, "D2", "content.txt", "  Dear *you*  ");
  // D5 has a child, so it yields the card "Child" and none for itself.
  write_content(project, "D5", "content.rtf", "{\\rtf1 a parent's own text is not imported}");
  write_content(project, "D6", "content.rtf", "{\\rtf1 child}");
  write_content(project, "M", "content.rtf", "{\\rtf1 nor is a top-level item's}");
  write(project / "notes.txt", "another file of the project");

  // Letter shows no synopsis because a blank one is dropped. Loose lies directly under Trash, so
  // it goes to a "Story" column, and Research gets an empty one.
  const std::string expected =
      "Manuscript | Chapter 1: [Arrival=Caf\u00e9 **au** lait\n\nSecond line {label=Draft} {notes=check dates} "
      "{synopsis=She comes home.}] [Letter=Dear \\*you\\*] [Untitled=]\n"
      "Manuscript | Chapter 2: [Deep=] [Child=child]\n"
      "Manuscript | Empty folder: [Empty folder=]\n"
      "Research | Story:\n"
      "Trash | Story: [Loose=]\n"
      "Trash | Kept: [Old=]\n"
      "Story | Story:\n";
  // The project folder, its binder file and any other file of the folder name the same project.
  for (const fs::path& chosen : {project, project / "Novel.scrivx", project / "notes.txt"}) {
    const records::ImportPlan plan = read(chosen);
    EXPECT_EQ(plan.source, records::ImportSourceKind::Scrivener);
    // Choosing notes.txt still gives "Novel", so the title comes from the project and not from the
    // chosen file.
    EXPECT_EQ(plan.title, "Novel") << chosen;
    EXPECT_EQ(binder_layout(plan), expected) << chosen;
    EXPECT_TRUE(plan.skipped.empty());
    EXPECT_TRUE(plan.assets.empty());
    EXPECT_FALSE(plan.suggested_docx_split);
  }
}

TEST(BinderProject, ReadsOnlyTheDocumentFilesInsideTheProject) {
  TempFolder folder;
  const fs::path project = folder.path() / "Book.scriv";
  write(folder.path() / "secret" / "content.txt", "outside text");
  write(folder.path() / "Files" / "Data" / "content.txt", "outside text");
  write(folder.path() / "content.txt", "outside text");
  // Ids are used as folder names, so these try to lead elsewhere. The absolute one matters because
  // joining a path with an absolute path discards the left side: it would reach the content.txt
  // written just above.
  write_binder(project, item("M", "Manuscript",
                             children(item("../../secret", "Climbing") + item(folder.path().string(), "Absolute") +
                                      item("..", "Parent") + item("L", "Linked") + item("B", "Broken") +
                                      item("Ok", "Inside"))));
  fs::create_directories(project / "Files" / "Data" / "L");
  // The link itself lies where a document is expected; its target does not.
  fs::create_symlink(folder.path() / "secret" / "content.txt", project / "Files" / "Data" / "L" / "content.txt");
  // A raw E9 byte, not the escaped form, makes the file invalid UTF-8.
  write_content(project, "B", "content.rtf", "{\\rtf1 caf\xE9}");
  write_content(project, "B", "content.txt", "the other file is not tried");
  write_content(project, "Ok", "content.txt", "inside text");

  const records::ImportPlan plan = read(project);
  // Items whose text cannot be had still become cards with an empty body, and the import as a
  // whole succeeds.
  EXPECT_EQ(binder_layout(plan),
            "Manuscript | Story: [Climbing=] [Absolute=] [Parent=] [Linked=] [Broken=] [Inside=inside text]\n");
  // The three ids that are not plain folder names leave no entry; the link and the undecodable
  // file do, in binder order.
  ASSERT_EQ(plan.skipped.size(), 2u);
  EXPECT_EQ(plan.skipped[0].path, (project / "Files" / "Data" / "L" / "content.txt").string());
  EXPECT_EQ(plan.skipped[0].reason, "the file lies outside the project folder");
  EXPECT_EQ(plan.skipped[1].path, (project / "Files" / "Data" / "B" / "content.rtf").string());
  EXPECT_EQ(plan.skipped[1].reason,
            "stream did not contain valid UTF-8: it looks like text in a single-byte encoding such as Windows-1252 or Latin-1 (the byte 0xE9 on line 1 is not UTF-8); save it as UTF-8 text");
}

TEST(BinderProject, AProjectThatCannotBeReadNamesTheReason) {
  TempFolder folder;
  struct Case {
    std::string_view binder;  // "" writes no binder file
    std::string_view message;
  } cases[] = {
      {"", "no .scrivx binder was found"},
      {"<Project><Collections/></Project>", "the Scrivener binder is missing"},
      {"<Project><Binder><Title>x</Title></Binder></Project>",
       "the Scrivener binder contains no top-level items"},
      {"<Project><Binder>", "XML ended before all elements were closed"},
      {"<Binder>\xFF</Binder>",
       "stream did not contain valid UTF-8: it looks like text in a single-byte encoding such as Windows-1252 or Latin-1 (the byte 0xFF on line 1 is not UTF-8); save it as UTF-8 text"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path project = folder.path() / ("P" + std::to_string(n++) + ".scriv");
    // Written in all cases, so the project folder exists even when no binder is written and the
    // error is about the binder.
    write(project / "Files" / "Data" / "A" / "content.rtf", "{\\rtf1 text}");
    // The binder lies in a subfolder with an upper-case extension, yet is found: the later
    // messages come from its content.
    if (!c.binder.empty()) write(project / "Sub" / "P.SCRIVX", c.binder);
    EXPECT_EQ(import_binder_project(project).message(), c.message) << c.binder;
  }

  // No folder at all, unlike the first case above: the system's own error is reported, with the
  // path in front.
  const fs::path missing = folder.path() / "Missing.scriv";
  Result<records::ImportPlan, ImportReadError> plan =
      ProjectImporter().read_import_plan(missing, records::ImportSourceKind::Scrivener, records::DocxSplitOption::SingleCard);
  ASSERT_FALSE(plan);
  EXPECT_EQ(error_text(plan.error()), "cannot import " + missing.string() + ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace norvi::import
