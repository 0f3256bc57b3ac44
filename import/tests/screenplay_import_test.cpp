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

Cards cards_of(const records::ImportPlan& plan) {
  Cards out;
  for (const records::ImportCard& card : plan.boards.at(0).columns.at(0).cards) {
    EXPECT_EQ(card.formatting, model::CardFormatting::Screenplay);
    out.emplace_back(card.title, card.body);
  }
  return out;
}

std::string script_paragraph(std::string_view type, std::string_view texts) {
  return "<Paragraph" + (type.empty() ? std::string() : " Type=\"" + std::string(type) + "\"") + ">" + std::string(texts) +
         "</Paragraph>";
}

TEST(Screenplays, ScreenplayXmlIsCutAtItsSceneHeadings) {
  TempFolder folder;
  const fs::path file = folder.path() / "Film.fdx";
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
  EXPECT_EQ(cards_of(*plan), (Cards{{"Title Page", "By Ann"},
                                    {"Opening", "A door.\n\nCUT TO:"},
                                    {"INT. HOUSE - DAY", "INT. HOUSE - DAY\n\nNo type."},
                                    {"EXT. YARD", "EXT. YARD\n\nHi."}}));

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
  write(file, "<FinalDraft><Content>" +
                  script_paragraph("Action", "<Text>  Nobody</Text><Text Style=\"Italic\"> sees it.</Text><Text> </Text>") +
                  script_paragraph("Dialogue", "<Text>One </Text><Text>two</Text>") + "</Content></FinalDraft>");
  Result<records::ImportPlan> plan = import_final_draft(file);
  ASSERT_TRUE(plan) << plan.message();
  EXPECT_EQ(cards_of(*plan), (Cards{{"Opening", "Nobody sees it.\n\nOne two"}}));
}

TEST(Screenplays, PlainTextScreenplaysKnowTheirHeadingsByTheirStart) {
  TempFolder folder;
  const struct {
    std::string text;
    Cards cards;
  } cases[] = {
      {"Title: Test\n\nINT. ROOM - NIGHT\n\nShe waits.\n\n", {{"Opening", "Title: Test"}, {"INT. ROOM - NIGHT", "INT. ROOM - NIGHT\n\nShe waits."}}},
      {"Title: Test\r\n\r\nINT. ROOM - NIGHT\r\nShe waits.\r\n", {{"Opening", "Title: Test"}, {"INT. ROOM - NIGHT", "INT. ROOM - NIGHT\nShe waits."}}},
      {".FLASHBACK\nx\n  ...and then\nint. room\nINT ROOM\nINT./EXT. CAR\nEST. CITY",
       {{"FLASHBACK", ".FLASHBACK\nx"}, {"and then", "...and then\nint. room\nINT ROOM"}, {"INT./EXT. CAR", "INT./EXT. CAR"},
        {"EST. CITY", "EST. CITY"}}},
      {"", {{"scene", ""}}},
      {"\n", {{"Opening", ""}}},
  };
  for (const auto& c : cases) {
    const fs::path file = folder.path() / "scene.fountain";
    write(file, c.text);
    Result<records::ImportPlan, ImportReadError> plan =
        ProjectImporter().read_import_plan(file, records::ImportSourceKind::Fountain, records::DocxSplitOption::SingleCard);
    ASSERT_TRUE(plan) << plan.message();
    EXPECT_EQ(plan->source, records::ImportSourceKind::Fountain);
    EXPECT_EQ(cards_of(*plan), c.cards) << c.text;
  }
  EXPECT_EQ(import_fountain(folder.path() / "gone.fountain").message(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace norvi::import
