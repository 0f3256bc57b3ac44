// The applier's changes on a project value: argument readers, Story rules, boards, notes,
// field values and timeline placements.

#include "ai/tools/applier.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/json/value.hpp"

namespace norvi::ai {
namespace {

// A Story board "Draft" (columns "Todo", " Done ") holding card "Opening", a Notes board
// "Ideas" holding "Harbour", a timeline "Days", and a field "mood" labelled "Mood".
model::Project sample() {
  model::Project project;
  // The factory's ids are replaced by fixed ones, so that arguments and checks can name them.
  model::Board story = model::Board::new_with_role("Draft", model::BoardRole::Story);
  story.id = "draft";
  story.columns.push_back(model::Column{"todo", "Todo", {}});
  // The blanks are part of the column's name; the placement test needs them to show that names are
  // compared untrimmed.
  story.columns.push_back(model::Column{"done", " Done ", {}});
  model::Board notes = model::Board::new_with_role("Ideas", model::BoardRole::Notes);
  notes.id = "ideas";
  notes.columns.push_back(model::Column{"n1", "Story", {}});
  // The loop writes through pointers to the local boards, so it must run before they are moved
  // into the project. It also fixes the card order the tests index by: cards[0] is "Opening",
  // cards[1] is "Harbour".
  for (auto [title, board] : {std::pair{"Opening", &story}, std::pair{"Harbour", &notes}}) {
    model::Card card = model::Card::with_title(title);
    card.id = std::string(title) + "-id";
    card.set_body(std::string("Draft"));
    board->columns.front().placements.push_back(model::Placement{card.id});
    project.cards.push_back(std::move(card));
  }
  project.boards.push_back(std::move(story));
  project.boards.push_back(std::move(notes));
  model::Board days = model::Board::new_timeline("Days");
  days.id = "days";
  project.boards.push_back(std::move(days));
  // Key and label differ in case, which lets a test see a label turned into its key.
  project.fields.push_back(model::FieldSchema{"mood", "Mood", model::FieldKind{}});
  return project;
}

// The first board with the name wins. A missing name records a failure but still returns a board,
// because a reference is needed; the result points into the project, so look it up again after a
// change to the boards.
const model::Board& named(const model::Project& project, std::string_view name) {
  for (const model::Board& board : project.boards) {
    if (board.name == name) return board;
  }
  ADD_FAILURE() << "no board " << name;
  return project.boards.front();
}

// Changes the given project in place, so later calls in a test see what earlier ones did. The
// answer is "ok" or the refusal text the model would read.
std::string apply(model::Project& project, AiTool tool, std::string_view arguments) {
  Result<json::Value> parsed = json::parse_json_value(arguments);
  EXPECT_TRUE(parsed.ok()) << arguments;
  workspace::WorkspaceStatus done = apply_ai_project_change(project, tool, *parsed);
  return done ? "ok" : done.error().text();
}

TEST(AiApplier, Refusals) {
  struct Case {
    AiTool tool;
    std::string_view arguments;
    std::string expected;
  };
  // Several rows pin which argument is looked at. A blank "cardId" is refused although "card"
  // names a real card, and a board of 12 is reported as a missing boardId. The role "story " fails
  // for its trailing blank, and atLine must be a number, not "12". "Harbour" and "harbour" are the
  // same card, so they cannot be combined.
  const Case cases[] = {
      {tool::list_boards, "{}", "tool is not an editable project action"},
      {tool::rename_card, R"({"cardId":"  ","card":"Opening","title":"X"})", "cardId is required"},
      {tool::rename_card, R"({"card":"Opening","title":" "})", "title is required"},
      {tool::write_card_body, R"({"card":"Opening","body":"x"})",
       "Norvi cannot write or revise a Story body. The author edits the manuscript."},
      {tool::create_note_with_body, R"({"title":"N","body":"b","board":"Draft"})",
       "Norvi cannot write or revise a Story body. Choose a non-Story board."},
      {tool::create_note_with_body, R"({"title":"N","body":"b","board":12})", "boardId is required"},
      {tool::create_board, R"({"name":"Chapter 3"})",
       "Do not create a board named like a chapter. Use add_column on the Story board (or the board the author "
       "named) for chapter groupings."},
      {tool::create_board, R"({"name":"Cast","role":"story "})", "invalid board role"},
      {tool::create_card, R"({"title":"X","board":"Nowhere"})", "board not found"},
      {tool::unplace_card, R"({"card":"Harbour","board":"Draft"})", "card was not on that board"},
      {tool::set_card_fields, R"({"card":"Harbour"})", "fields is required"},
      {tool::place_card_on_timeline, R"({"card":"Harbour","board":"Ideas"})", "board is not a timeline"},
      {tool::split_card, R"({"card":"Harbour","atLine":"12"})", "atLine is required"},
      {tool::combine_cards, R"({"first":"Harbour","second":"nobody"})", "second not found"},
      {tool::combine_cards, R"({"first":"Harbour","second":"harbour"})", "cannot combine a card with itself"},
  };
  for (const Case& c : cases) {
    // A fresh project for each row keeps one row's effects out of the next.
    model::Project project = sample();
    EXPECT_EQ(apply(project, c.tool, c.arguments), c.expected) << c.arguments;
  }
  model::Project project = sample();
  const std::string invalid = apply(project, tool::set_card_fields, R"({"card":"Harbour","fields":"x"})");
  // Only the prefix is fixed here; the detail after it may vary.
  EXPECT_THAT(invalid, ::testing::StartsWith("invalid fields: "));
}

TEST(AiApplier, BoardsNotesAndBodies) {
  model::Project project = sample();
  // The name is trimmed to "Ideas", which is taken, so the board becomes "Ideas 2"; the role
  // "Issues" is read as Tasks.
  EXPECT_EQ(apply(project, tool::create_board, R"({"name":" Ideas ","role":"Issues"})"), "ok");
  EXPECT_EQ(named(project, "Ideas 2").role, model::BoardRole::Tasks);
  ASSERT_EQ(named(project, "Ideas 2").columns.size(), 1u);
  // A new board starts with one column, named "Story" even on a Tasks board.
  EXPECT_EQ(named(project, "Ideas 2").columns.front().name, "Story");
  // The kind is read without regard to case, and a Story timeline starts with cards opening as
  // tabs.
  EXPECT_EQ(apply(project, tool::create_board, R"({"name":"Acts","role":"story","kind":"TimeLine"})"), "ok");
  EXPECT_TRUE(named(project, "Acts").is_timeline());
  EXPECT_EQ(named(project, "Acts").settings.always_open_cards_as_tabs, true);

  EXPECT_EQ(apply(project, tool::append_card_body, R"({"card":"harbour","body":" More "})"), "ok");
  // The added text is trimmed and joined after a blank line: "Draft" and " More " give
  // "Draft\n\nMore".
  EXPECT_EQ(std::string_view(project.cards[1].body), "Draft\n\nMore");
  // Writing replaces the whole body with the trimmed text. It is allowed here because Harbour sits
  // on a Notes board; the same call on Opening is refused above.
  EXPECT_EQ(apply(project, tool::write_card_body, R"({"card":"Harbour","body":" Fresh "})"), "ok");
  EXPECT_EQ(std::string_view(project.cards[1].body), "Fresh");

  // Without a board a note goes to the first Notes board.
  EXPECT_EQ(apply(project, tool::create_note_with_body, R"({"title":"Gulls","body":"Loud"})"), "ok");
  // The new card is the last in the project and the last placement in the first column, so both
  // ends must carry the same id.
  EXPECT_EQ(std::string_view(named(project, "Ideas").columns.front().placements.back().card),
            std::string_view(project.cards.back().id));
  // "columnId" of another type stands for no column: the first column is taken.
  EXPECT_EQ(apply(project, tool::place_card_on_board, R"({"card":"Gulls","board":"Draft","columnId":3,"column":"Done"})"),
            "ok");
  // Opening was there already and Gulls makes two. The "column" text was not consulted, since
  // "Done" alone is refused by the next call.
  EXPECT_EQ(named(project, "Draft").columns[0].placements.size(), 2u);
  EXPECT_EQ(apply(project, tool::place_card_on_board, R"({"card":"Gulls","board":"Draft","column":"Done"})"),
            "column not found");
  // Only the name with its blanks, exactly as stored, finds the column.
  EXPECT_EQ(apply(project, tool::place_card_on_board, R"({"card":"Gulls","board":"Draft","column":" Done "})"), "ok");
}

TEST(AiApplier, ANotesBoardIsMadeWhenThereIsNone) {
  model::Project project = sample();
  // Without its role this board no longer counts as a Notes board, even under the name "Notes":
  // the choice goes by role.
  project.boards[1].role.reset();
  project.boards[1].name = "Notes";
  EXPECT_EQ(apply(project, tool::create_note_with_body, R"({"title":"Gulls","body":"Loud"})"), "ok");
  // The plain name is taken by the board without a role, so the new one gets a number.
  EXPECT_EQ(named(project, "Notes 2").role, model::BoardRole::Notes);
  EXPECT_EQ(apply(project, tool::create_note_with_body, R"({"title":"Terns","body":"Quiet"})"), "ok");
  // The second note goes to the board made for the first, rather than to a "Notes 3".
  EXPECT_EQ(named(project, "Notes 2").columns.front().placements.size(), 2u);
}

TEST(AiApplier, FieldsAndTimelines) {
  model::Project project = sample();
  // "Mood" is a label and is stored under its key "mood"; "other" matches no field of the project
  // and is kept under the name given.
  EXPECT_EQ(apply(project, tool::set_card_fields, R"({"card":"Harbour","fields":{"Mood":"calm","other":true}})"),
            "ok");
  EXPECT_EQ(project.cards[1].fields.at("mood"), model::FieldValue(std::string("calm")));
  EXPECT_EQ(project.cards[1].fields.at("other"), model::FieldValue(true));
  // A beforeCard that names no card is not an error: the card is still placed.
  EXPECT_EQ(apply(project, tool::place_card_on_timeline, R"({"card":"Harbour","board":"Days","beforeCard":"nobody"})"),
            "ok");
  EXPECT_EQ(apply(project, tool::place_card_on_timeline, R"({"card":"Opening","board":"Days","beforeCard":"Harbour"})"),
            "ok");
  // This checks that the card is on the timeline, not where it stands.
  EXPECT_TRUE(project.boards[2].contains_card("Opening-id"));
  // "Ideas" is a board and not a card, so creating on a timeline also gets past a beforeCard that
  // matches nothing.
  EXPECT_EQ(apply(project, tool::create_card_on_timeline, R"({"title":"Dawn","board":"Days","beforeCard":"Ideas"})"),
            "ok");
}

}  // namespace
}  // namespace norvi::ai
