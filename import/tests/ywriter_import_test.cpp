/*
 * Writes small yWriter projects to a temporary folder and checks the plan the importer builds from
 * them, once through ProjectImporter and then through import_ywriter_project for the error
 * messages.
 */
#include "import/ywriter_import.hpp"

#include <gtest/gtest.h>

#include <string>

#include "import/importer.hpp"
#include "import/tests/docx_fixture.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write;

// Flattens the first board into one line per column, with cards as " [title=body]", so that a
// single comparison covers order, titles and bodies. at(0) throws if the plan has no board.
std::string ywriter_layout(const records::ImportPlan& plan) {
  std::string out;
  for (const records::ImportColumn& column : plan.boards.at(0).columns) {
    out += column.name + ":";
    for (const records::ImportCard& card : column.cards) out += " [" + card.title + "=" + card.body + "]";
    out += "\n";
  }
  return out;
}

TEST(NovelToolProject, ChaptersListTheirScenesInTheirOwnOrder) {
  TempFolder folder;
  const fs::path file = folder.path() / "Novel.yw7";
  write(file,
        "<?xml version=\"1.0\"?><YWRITER7><SCENES>"
        "<SCENE><ID>1</ID><Title>A</Title><Content>first</Content></SCENE>"
        "<SCENE><ID>2</ID><Title>B</Title><Desc>x</Desc><Description>described</Description></SCENE>"
        "<SCENE><ID>3</ID><Content>untitled</Content></SCENE>"
        "<SCENE><ID>4</ID><Description>only described</Description></SCENE>"
        "<SCENE><Title>no id</Title></SCENE>"
        "</SCENES><CHAPTERS>"
        "<CHAPTER><Title> One </Title><Scenes><Scene>2</Scene><Scene> 1 </Scene><Scene>2</Scene><Scene>9</Scene></Scenes>"
        "<Scene><Title> Inline </Title><Content> text </Content></Scene></CHAPTER>"
        "<CHAPTER><Scenes><Scene>1</Scene><Scene>3</Scene><Scene>4</Scene></Scenes></CHAPTER>"
        "</CHAPTERS></YWRITER7>");
  Result<records::ImportPlan, ImportReadError> plan =
      ProjectImporter().read_import_plan(file, records::ImportSourceKind::Ywriter, records::DocxSplitOption::SingleCard);
  ASSERT_TRUE(plan) << plan.message();
  EXPECT_EQ(plan->title, "Novel");
  // The first chapter keeps its own order, 2 before 1; the repeated 2 and the unknown 9 add
  // nothing, and the inline scene comes last. Scene 1 does not appear again in the second chapter,
  // and scene 4, with neither title nor content, gives no card.
  EXPECT_EQ(ywriter_layout(*plan), "One: [B=described] [A=first] [Inline=text]\nChapter: [Untitled Scene=untitled]\n");

  const fs::path none = folder.path() / "none.yw7";
  write(none, "<YWRITER7><SCENES/></YWRITER7>");
  EXPECT_EQ(import_ywriter_project(none).message(), "the yWriter file contains no chapters");
  const fs::path broken = folder.path() / "broken.yw7";
  write(broken, "<YWRITER7>");
  // The XML reader's message reaches the caller unchanged.
  EXPECT_EQ(import_ywriter_project(broken).message(), "XML ended before all elements were closed");
}

}  // namespace
}  // namespace norvi::import
