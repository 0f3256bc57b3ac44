/*
 * Checks how Final Draft XML and plain-text Fountain scripts become import plans, by writing small
 * scripts to a temporary folder and comparing the resulting cards with expected title and body
 * pairs. XML cases are put together with script_paragraph and read by import_final_draft; the
 * Fountain cases go through ProjectImporter, apart from a missing file given to import_fountain
 * directly. cards_of flattens a plan for the comparison and checks the formatting of each card on
 * the way. Failures are compared by their exact message, so a change of wording breaks these
 * tests.
 */
#include "import/screenplay_import.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/importer.hpp"
#include "import/tests/docx_fixture.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write;
using Cards = std::vector<std::pair<std::string, std::string>>;  // title, body

// Looks only at the first column of the first board; at() throws when either is missing, which
// fails the test. The pairs keep the order of the cards and any repeated titles, so both are part
// of each comparison.
Cards cards_of(const records::ImportPlan& plan) {
  Cards out;
  for (const records::ImportCard& card : plan.boards.at(0).columns.at(0).cards) {
    EXPECT_EQ(card.formatting, model::CardFormatting::Screenplay);
    out.emplace_back(card.title, card.body);
  }
  return out;
}

// An empty type leaves the attribute out altogether, which is how a paragraph without a type is
// made. texts goes in as raw XML: it may hold further elements, even whole paragraphs, and must be
// well-formed.
std::string script_paragraph(std::string_view type, std::string_view texts) {
  return "<Paragraph" + (type.empty() ? std::string() : " Type=\"" + std::string(type) + "\"") + ">" + std::string(texts) +
         "</Paragraph>";
}

TEST(Screenplays, ScreenplayXmlIsCutAtItsSceneHeadings) {
  TempFolder folder;
  const fs::path file = folder.path() / "Film.fdx";
  // Each paragraph tries one rule: the ends of " CUT TO: " are trimmed, the three runs of the
  // heading join into one title, an untyped paragraph is kept as text, one of blanks alone is
  // dropped, and "SCENE HEADING" counts as a heading despite its case. The title page stands last
  // in the file but becomes the first card.
  write(file, "<?xml version=\"1.0\"?><FinalDraft><Content>" + script_paragraph("Action", "<Text>A door.</Text>") +
                  script_paragraph("Transition", "<Text> CUT TO: </Text>") +
                  script_paragraph("Scene Heading", "<Text>INT. </Text><Text>HOUSE</Text><Text> - DAY</Text>") +
                  script_paragraph("", "<Text>No type.</Text>") + script_paragraph("Action", "<Text>  </Text>") +
                  script_paragraph("SCENE HEADING", "<Text>EXT. YARD</Text>") + script_paragraph("Dialogue", "<Text>Hi.</Text>") +
                  "</Content><TitlePage><Content>" + script_paragraph("Text", "<Text>By Ann</Text>") +
                  "</Content></TitlePage></FinalDraft>");
  Result<records::ImportPlan> plan = import_final_draft(file);
  ASSERT_TRUE(plan) << plan.message();
  EXPECT_EQ(plan->source, records::ImportSourceKind::FinalDraft);
  EXPECT_EQ(plan->title, "Film");
  // Text before the first scene heading gets a card named "Opening", so nothing ahead of the first
  // scene is lost.
  EXPECT_EQ(cards_of(*plan), (Cards{{"Title Page", "By Ann"},
                                    {"Opening", "A door.\n\nCUT TO:"},
                                    {"INT. HOUSE - DAY", "No type."},
                                    {"EXT. YARD", "Hi."}}));

  // A paragraph of blanks counts as none, so this file gives an error and not a plan without
  // cards.
  const fs::path empty = folder.path() / "empty.fdx";
  write(empty, "<FinalDraft>" + script_paragraph("Action", "<Text> </Text>") + "</FinalDraft>");
  EXPECT_EQ(import_final_draft(empty).message(), "the Final Draft file contains no screenplay paragraphs");
  const fs::path broken = folder.path() / "broken.fdx";
  write(broken, "<FinalDraft><Paragraph></FinalDraft>");
  EXPECT_EQ(import_final_draft(broken).message(), "ill-formed document: expected `</Paragraph>`, but `</FinalDraft>` was found");
}

// The runs of a paragraph keep the spaces between them: only the paragraph's ends are trimmed.
TEST(Screenplays, ScreenplayXmlRunsKeepTheirSpaces) {
  TempFolder folder;
  const fs::path file = folder.path() / "Runs.fdx";
  // "  Nobody", " sees it." and " " are joined first and trimmed after, giving "Nobody sees it.";
  // trimming each run would give "Nobodysees it.". The italic style leaves no mark in the body.
  write(file, "<FinalDraft><Content>" +
                  script_paragraph("Action", "<Text>  Nobody</Text><Text Style=\"Italic\"> sees it.</Text><Text> </Text>") +
                  script_paragraph("Dialogue", "<Text>One </Text><Text>two</Text>") + "</Content></FinalDraft>");
  Result<records::ImportPlan> plan = import_final_draft(file);
  ASSERT_TRUE(plan) << plan.message();
  EXPECT_EQ(cards_of(*plan), (Cards{{"Opening", "Nobody sees it.\n\nOne two"}}));
}

// A paragraph nested in another (a note in an action, a scene's summary) is a line of its own
// after it, never glued to the outer text and then repeated; text that Markdown would read as
// marks stays text; a heading with nothing after it is still a scene.
TEST(Screenplays, ScreenplayXmlNestedParagraphsAreLinesOfTheirOwn) {
  TempFolder folder;
  const fs::path file = folder.path() / "Nested.fdx";
  write(file, "<FinalDraft><Content>" +
                  script_paragraph("Scene Heading", "<Text>INT. LAB</Text><SceneProperties><Summary>" +
                                                        script_paragraph("Action", "<Text>They test it.</Text>") +
                                                        "</Summary></SceneProperties>") +
                  script_paragraph("Action", "<Text>She mixes 2*3*4 drops.</Text>" +
                                                 script_paragraph("Action", "<Text># note: keep</Text>")) +
                  script_paragraph("Scene Heading", "<Text>EXT. ROOF</Text>") + "</Content></FinalDraft>");
  Result<records::ImportPlan> plan = import_final_draft(file);
  ASSERT_TRUE(plan) << plan.message();
  // The summary sits inside the heading's paragraph, yet the title stays "INT. LAB" and the
  // summary opens the scene's body.
  EXPECT_EQ(cards_of(*plan), (Cards{{"INT. LAB", "They test it.\n\nShe mixes 2\\*3\\*4 drops.\n\n\\# note: keep"},
                                    {"EXT. ROOF", ""}}));
}

TEST(Screenplays, PlainTextScreenplaysKnowTheirHeadingsByTheirStart) {
  TempFolder folder;
  // A "Title:" line is plain text here and lands in "Opening", and both kinds of line ending give
  // the same cards. Leading dots force a heading and are removed with the blanks before them, so "
  // ...and then" becomes "and then". "int. room" and "INT ROOM" stay text: the start must be in
  // capitals and have its dot. An empty file gives one card titled "scene", as the file is named,
  // while a lone line break gives an empty "Opening".
  const struct {
    std::string text;
    Cards cards;
  } cases[] = {
      {"Title: Test\n\nINT. ROOM - NIGHT\n\nShe waits.\n\n", {{"Opening", "Title: Test"}, {"INT. ROOM - NIGHT", "She waits."}}},
      {"Title: Test\r\n\r\nINT. ROOM - NIGHT\r\nShe waits.\r\n", {{"Opening", "Title: Test"}, {"INT. ROOM - NIGHT", "She waits."}}},
      {".FLASHBACK\nx\n  ...and then\nint. room\nINT ROOM\nINT./EXT. CAR\nEST. CITY",
       {{"FLASHBACK", "x"}, {"and then", "int. room\nINT ROOM"}, {"INT./EXT. CAR", ""}, {"EST. CITY", ""}}},
      {"", {{"scene", ""}}},
      {"\n", {{"Opening", ""}}},
  };
  for (const auto& c : cases) {
    const fs::path file = folder.path() / "scene.fountain";
    write(file, c.text);
    // Going through ProjectImporter also covers the choice of the reader by the source kind.
    Result<records::ImportPlan, ImportReadError> plan =
        ProjectImporter().read_import_plan(file, records::ImportSourceKind::Fountain, records::DocxSplitOption::SingleCard);
    ASSERT_TRUE(plan) << plan.message();
    EXPECT_EQ(plan->source, records::ImportSourceKind::Fountain);
    EXPECT_EQ(cards_of(*plan), c.cards) << c.text;
  }
  // The message carries the system's own text and number for a missing file, so a failed read is
  // told apart from an empty script.
  EXPECT_EQ(import_fountain(folder.path() / "gone.fountain").message(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace norvi::import
