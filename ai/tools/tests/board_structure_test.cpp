// The board-structure actions on a project value: references, the section tree made on demand,
// the order checks and the refusals a model reads.

#include "ai/tools/board_structure.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ai/tools/preparation.hpp"
#include "core/json/value.hpp"

namespace norvi::ai {
namespace {

using ::testing::HasSubstr;

// Runs board-structure calls on a small project in memory and compares the answer and the
// resulting columns and section tree. The tests start from plot() and mostly send JSON through
// apply_structure, which changes the project in place and returns "ok" or the refusal. The last
// test uses the preparation check instead, which must find the same kind of refusal without
// changing anything. This constant is the tail shared by the refusals that send the model back to
// the outline.
constexpr std::string_view kHint = ". Re-read get_board_outline for the current ids and order, then retry.";

// A kanban board "Plot" without a section tree: columns "One" (cards a, b, c) and "Two".
model::Project plot() {
  // The ids of boards, columns and cards are set by hand, so two calls give equal projects; the
  // last test compares against a second call.
  model::Project project;
  model::Board board = model::Board::new_kanban("Plot");
  board.id = "plot";
  board.columns.push_back(model::Column{"c1", "One", {}});
  board.columns.push_back(model::Column{"c2", "Two", {}});
  for (std::string_view title : {"a", "b", "c"}) {
    model::Card card = model::Card::with_title(title);
    card.id = std::string(title) + "-id";
    // The placement copies the id before the card is moved into the project on the next line.
    board.columns[0].placements.push_back(model::Placement{card.id});
    project.cards.push_back(std::move(card));
  }
  project.boards.push_back(std::move(board));
  model::Board timeline = model::Board::new_timeline("Days");
  timeline.id = "days";
  project.boards.push_back(std::move(timeline));
  return project;
}

// Parses the arguments and passes them to the action itself, without the preparation check or any
// approval.
std::string apply_structure(model::Project& project, AiTool tool, std::string_view arguments) {
  Result<json::Value> parsed = json::parse_json_value(arguments);
  EXPECT_TRUE(parsed.ok()) << arguments;
  workspace::WorkspaceStatus done = apply_board_structure_action(project, tool, *parsed);
  return done ? "ok" : done.error().text();
}

TEST(BoardStructure, Refusals) {
  struct Case {
    AiTool tool;
    std::string_view arguments;
    std::string expected;
  };
  // A null sectionId counts as given and is refused, not ignored. For the card order, "a-id" and
  // "A" reach the same card, one by id and one by title, so it is listed twice; ["zzz"] is refused
  // as unknown rather than for its count of one against three. Without a section tree,
  // set_section_order is answered as if the board were one section holding columns.
  const Case cases[] = {
      {tool::add_column, R"({"name":"X"})", "boardId is required"},
      {tool::add_column, R"({"board":"Nowhere","name":"X"})", "board not found"},
      {tool::add_column, R"({"board":"days","name":"X"})", "columns and sections exist only on kanban boards"},
      {tool::add_column, R"({"board":"plot","name":"  "})", "name is required"},
      {tool::add_column, R"({"board":"plot","name":"X","sectionId":null})", "sectionId is required"},
      {tool::rename_column, R"({"board":"plot","column":"Three","name":"X"})",
       "column “Three” is not on this board" + std::string(kHint)},
      {tool::set_column_card_order, R"({"board":"plot","column":"One","cardIds":[]})",
       "list every card in that column exactly once (3 expected, 0 given)" + std::string(kHint)},
      {tool::set_column_card_order, R"({"board":"plot","column":"One","cardIds":["a-id","A","c"]})",
       "card “a-id” is listed twice" + std::string(kHint)},
      {tool::set_column_card_order, R"({"board":"plot","column":"One","cardIds":"a"})", "cardIds must be an array of ids"},
      {tool::set_column_card_order, R"({"board":"plot","column":"One","cardIds":["a",""]})",
       "cardIds must contain only ids"},
      {tool::set_column_card_order, R"({"board":"plot","column":"One","cardIds":["zzz"]})",
       "card “zzz” is not in this project" + std::string(kHint)},
      {tool::insert_section, R"({"board":"plot","section":"x"})", "section “x” is not on this board" + std::string(kHint)},
      {tool::set_section_order, R"({"board":"plot","sectionIds":[]})",
       "that section holds columns, not sibling sections" + std::string(kHint)},
      {tool::get_board_outline, R"({"board":"plot"})", "tool is not a board structure action"},
  };
  for (const Case& c : cases) {
    // Each row gets its own project, so a row that wrongly succeeded could not disturb the others.
    model::Project project = plot();
    EXPECT_EQ(apply_structure(project, c.tool, c.arguments), c.expected) << c.arguments;
  }
}

TEST(BoardStructure, TheTreeIsMadeOnDemandAndColumnsFollowIt) {
  model::Project project = plot();
  // The board has no tree yet. The call makes one, puts the existing columns c1 and c2 into a
  // first section and adds the new section after it, hence two items.
  EXPECT_EQ(apply_structure(project, tool::add_section, R"({"board":"Plot"})"), "ok");
  const model::Board& board = project.boards.front();
  ASSERT_TRUE(board.sections.has_value());
  // This pointer leads into the tree, which the next calls change; the id is therefore copied out
  // and later checks start again from the project.
  const model::SectionItems* top = board.sections->sections();
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->items.size(), 2u);
  EXPECT_EQ(top->items[0].strip()->column_ids, (std::vector<std::string>{"c1", "c2"}));
  const std::string second = top->items[1].id;
  // The new name is stored trimmed, as "Act II", which is what lets the references below find it.
  EXPECT_EQ(apply_structure(project, tool::rename_section, R"({"board":"plot","section":")" + second + R"(","name":" Act II "})"),
            "ok");
  // Column and section references ignore case, and the section's trailing blank is dropped. The
  // index is written as 2.0 and lies past the end of an empty section, yet the call succeeds.
  EXPECT_EQ(apply_structure(project, tool::move_column_to_section, R"({"board":"plot","column":"one","section":"act ii ","index":2.0})"),
            "ok");
  EXPECT_EQ(project.boards.front().sections->sections()->items[1].strip()->column_ids, std::vector<std::string>{"c1"});
  // The board's column list follows the order of the tree: with c1 moved to the second section, c2
  // comes first.
  EXPECT_EQ(project.boards.front().columns.front().id, "c2");
  EXPECT_EQ(apply_structure(project, tool::add_column, R"({"board":"plot","name":" Three ","section":"Act II"})"), "ok");
  EXPECT_EQ(project.boards.front().columns.back().name, "Three");
  // The moved c1 and the new "Three" make two.
  EXPECT_EQ(project.boards.front().sections->sections()->items[1].strip()->column_ids.size(), 2u);
  // The relation is not trimmed, so " above" is refused, while "Above" passes in the next call
  // because case is ignored.
  EXPECT_EQ(apply_structure(project, tool::insert_section, R"({"board":"plot","section":"Act II","relation":" above"})"),
            "relation must be above, below, or child");
  EXPECT_EQ(apply_structure(project, tool::insert_section, R"({"board":"plot","section":"Act II","relation":"Above"})"), "ok");
  // "Above" adds a sibling at the same level: two sections become three.
  EXPECT_EQ(project.boards.front().sections->sections()->items.size(), 3u);
}

TEST(BoardStructure, ColumnsGoWithTheirPlacementsButCardsStay) {
  model::Project project = plot();
  EXPECT_EQ(apply_structure(project, tool::delete_column, R"({"board":"plot","column":"One"})"), "ok");
  EXPECT_EQ(project.boards.front().columns.size(), 1u);
  // Deleting the column drops the placements of a, b and c, but the three cards stay in the
  // project.
  EXPECT_EQ(project.cards.size(), 3u);
  // "Two" is now the only column left and cannot go.
  EXPECT_EQ(apply_structure(project, tool::delete_column, R"({"board":"plot","column":"Two"})"),
            "every board must keep at least one column");
  model::Project ordered = plot();
  // The list may come under "cards" as well as "cardIds", and its entries may mix titles in any
  // case with ids: "C", "a" and "b-id" name all three cards once.
  EXPECT_EQ(apply_structure(ordered, tool::set_column_card_order, R"({"board":"plot","column":"c1","cards":["C","a","b-id"]})"),
            "ok");
  EXPECT_EQ(std::string_view(ordered.boards.front().columns.front().placements.front().card), "c-id");
}

TEST(BoardStructure, ThePreparationCheckLeavesTheSnapshotAlone) {
  const model::Project project = plot();
  Result<json::Value> arguments = json::parse_json_value(R"({"board":"plot","section":"ghost","name":"X"})");
  // No value means the action could be applied; value_or turns that into "passed", so that the
  // matcher would fail with readable text.
  EXPECT_THAT(prepare_tool_action(project, tool::rename_section, *arguments).value_or("passed"),
              HasSubstr("section “ghost” is not on this board"));
  EXPECT_EQ(prepare_tool_action(project, tool::add_section, *json::parse_json_value(R"({"board":"plot"})")),
            std::nullopt);
  // The passed add_section check made no section tree in the project: it still equals a fresh one.
  EXPECT_EQ(project, plot());
}

}  // namespace
}  // namespace norvi::ai
