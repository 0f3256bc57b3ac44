/*
 * Writes Markdown notes into temporary folders and checks the cards, boards and skip lists made
 * from them. One test covers a single note, where front matter may supply the title; another a
 * vault, whose order comes from a manuscript index and then from the note keys; the last an export
 * folder, whose folders become boards and columns. Two helpers flatten a plan into text, so that a
 * whole layout or skip list can be compared at once.
 */
#include "import/markdown_import.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "import/importer.hpp"
#include "import/tests/docx_fixture.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write;

// Writes a board as "Notes { Notes: [idea] }" with nothing between one board and the next, so the
// expected text has "}" directly followed by the next name.
std::string markdown_layout(const records::ImportPlan& plan) {
  std::string out;
  for (const records::ImportBoard& board : plan.boards) {
    out += board.name + " {";
    for (const records::ImportColumn& column : board.columns) {
      out += " " + column.name + ":";
      for (const records::ImportCard& card : column.cards) out += " [" + card.title + "]";
    }
    out += " }";
  }
  return out;
}

// Cuts the root and the slash after it from each path, which keeps the expected entries free of
// the temporary folder's name. Each skipped path must therefore lie below root.
std::vector<std::string> skipped(const records::ImportPlan& plan, const fs::path& root) {
  std::vector<std::string> out;
  for (const records::ImportSkip& skip : plan.skipped) out.push_back(skip.path.substr(root.string().size() + 1) + ": " + skip.reason);
  return out;
}

TEST(MarkdownNotes, FrontMatterGivesTheTitleAndLeavesTheBody) {
  TempFolder folder;
  const struct {
    std::string text;
    // Only a string counts as a title. The number 12 and the broken YAML both fall back to the
    // file name, "note", while an empty string is a title that was given and becomes "Untitled".
    std::string title;
    // Front matter needs "---" and a line feed to open, then a later line starting with "---" to
    // close. A close right after the opening does not count, so "---\n---\nkept" stays whole. With
    // "front\n----\nrest" the first three dashes of the longer line close it, leaving "-\nrest".
    // Text with CRLF line ends is kept as it stands. Broken YAML is still removed from the body.
    std::string body;
    // A link's target is the part before "|", and a repeated target is listed once, at its first
    // place.
    std::vector<std::string> links;
  } cases[] = {
      {"---\ntitle: Chapter One\ntags: [a]\n---\n\n\nText with [[Mara]] and [[Ove|him]] and [[Mara]].", "Chapter One",
       "Text with [[Mara]] and [[Ove|him]] and [[Mara]].", {"Mara", "Ove"}},
      {"---\ntitle: 12\n---\nBody", "note", "Body", {}},
      {"---\ntitle: \"\"\n---\nBody", "Untitled", "Body", {}},
      {"---\ntitle: Never closed\nBody", "note", "---\ntitle: Never closed\nBody", {}},
      {"---\n---\nkept", "note", "---\n---\nkept", {}},
      {"---\n---\nfront\n----\nrest", "note", "-\nrest", {}},
      {"---\r\ntitle: x\r\n---\r\nBody", "note", "---\r\ntitle: x\r\n---\r\nBody", {}},
      {"---\ntitle: [broken\n---\nBody", "note", "Body", {}},
  };
  // Every case overwrites the same note.md, which is why "note" is the fallback title throughout.
  for (const auto& c : cases) {
    write(folder.path() / "note.md", c.text);
    Result<records::ImportCard> card = obsidian_note_to_card(folder.path() / "note.md");
    ASSERT_TRUE(card) << c.text;
    EXPECT_EQ(card->title, c.title) << c.text;
    EXPECT_EQ(card->body, c.body) << c.text;
    EXPECT_EQ(card->links, c.links) << c.text;
  }
  // Outer spaces, each leading "./" and each ".md" ending go, and the backslash becomes a slash.
  // The ending is matched in lower case only, as the next check shows.
  EXPECT_EQ(normalize_note_key("  ././Folder\\Scene 1.md.md "), "Folder/Scene 1");
  EXPECT_EQ(normalize_note_key("Notes.MD"), "Notes.MD");
}

TEST(MarkdownNotes, AVaultFollowsItsManuscriptIndexThenItsKeys) {
  TempFolder folder;
  const fs::path vault = folder.path() / "Vault";
  write(vault / "b.md", "b");
  write(vault / "a.md", "a");
  write(vault / "Folder" / "Scene 1.md", "one");
  write(vault / "Scene 2.md", "two");
  write(vault / "x.md", "first x");
  // Both this file and x.md have the key "x" once their endings are removed. The later one in the
  // walk takes the place, so one card remains, titled "x.md" after this file's name.
  write(vault / "x.md.md", "second x");
  write(vault / ".obsidian" / "app.json", "{}");
  write(vault / ".trash" / "old.md", "old");
  write(vault / "image.png", "PNG");
  write(vault / "bad.md", "\xFF");
  // "Scene 1" finds Folder/Scene 1.md by its last part. The entry under "Path" has no effect, so b
  // keeps its place in key order, and "gone" matches no note and is passed over without an error.
  write(vault / ".longform" / "index.yaml", "draft:\n  Scenes:\n    - Scene 2\n    - file: Scene 1\n    - Path: b\n    - gone\n");
  Result<records::ImportPlan> plan = import_obsidian_vault(vault);
  ASSERT_TRUE(plan) << plan.message();
  std::vector<std::string> titles;
  for (const records::ImportCard& card : plan->boards[0].columns[0].cards) titles.push_back(card.title + "=" + card.body);
  // After the two indexed scenes the rest follow by key: ".trash/old", "a", "b", "x". Notes in the
  // dot folder .trash are imported like others.
  EXPECT_EQ(titles, (std::vector<std::string>{"Scene 2=two", "Scene 1=one", "old=old", "a=a", "b=b", "x.md=second x"}));
  EXPECT_EQ(skipped(*plan, vault), (std::vector<std::string>{"bad.md: stream did not contain valid UTF-8: it looks like text in a single-byte encoding such as Windows-1252 or Latin-1 (the byte 0xFF on line 1 is not UTF-8); save it as UTF-8 text",
                                                             "image.png: unsupported attachment"}));
  const fs::path file = folder.path() / "single.md";
  write(file, "x");
  EXPECT_EQ(import_obsidian_vault(file).message(), "an Obsidian vault must be a folder");
}

TEST(MarkdownNotes, AnExportFolderGivesBoardsAndColumnsFromItsFolders) {
  TempFolder folder;
  const fs::path root = folder.path() / "Export";
  write(root / "Book" / "Part 1" / "Opening.md", "open");
  // Lies one folder deeper than columns go, so its card joins the column "Part 1" and "Scenes"
  // gets none of its own.
  write(root / "Book" / "Part 1" / "Scenes" / "a.markdown", "deep");
  write(root / "Book" / "Part 2" / "End.md", "end");
  // Sits directly in a top folder, so its column takes the board's name. A file in the root
  // itself, such as loose.md, goes to the board and column "Story".
  write(root / "Notes" / "idea.md", "idea");
  write(root / "loose.md", "loose");
  write(root / "cover.png", "PNG");
  write(root / "Book" / "cover.png", "PNG");
  write(root / "Book" / ".DS_Store", "x");
  // Dot entries directly in the root, this one and .hidden, are passed over silently. The
  // .DS_Store inside Book is reported as skipped, as the list below shows.
  write(root / ".DS_Store", "x");
  write(root / ".hidden" / "x.png", "x");
  Result<records::ImportPlan> plan = import_ulysses_source(root);
  ASSERT_TRUE(plan) << plan.message();
  EXPECT_EQ(plan->title, "Export");
  EXPECT_EQ(markdown_layout(*plan),
            "Book { Part 1: [Opening] [a] Part 2: [End] }Notes { Notes: [idea] }Story { Story: [loose] }");
  EXPECT_EQ(skipped(*plan, root), (std::vector<std::string>{"Book/.DS_Store: unsupported export item",
                                                            "Book/cover.png: unsupported export item",
                                                            "cover.png: unsupported export item"}));
  TempFolder empty;
  Result<records::ImportPlan> none = import_ulysses_source(empty.path());
  ASSERT_TRUE(none);
  // An empty export gives no board at all, unlike an empty Word folder, which still gives a board
  // with one empty column.
  EXPECT_TRUE(none->boards.empty());

  // A single text file is accepted in place of a folder. Its title comes from the file name, and
  // the heading stays in the body.
  const fs::path text = folder.path() / "notes.txt";
  write(text, "# Heading\n\nwords");
  Result<records::ImportPlan, ImportReadError> single =
      ProjectImporter().read_import_plan(text, records::ImportSourceKind::Ulysses, records::DocxSplitOption::SingleCard);
  ASSERT_TRUE(single);
  EXPECT_EQ(markdown_layout(*single), "Story { Story: [notes] }");
  EXPECT_EQ(single->boards[0].columns[0].cards[0].body, "# Heading\n\nwords");
}

}  // namespace
}  // namespace norvi::import
