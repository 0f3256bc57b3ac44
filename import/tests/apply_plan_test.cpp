/*
 * Checks how an import plan is put into an existing project by apply_import_plan and turned into a
 * new one by project_from_import_plan. The tests build plans in memory, apply them and compare
 * names, card titles and counts. Between them they cover the two ways into an existing project: a
 * plan of one column follows the caller's target, while a larger plan finds its boards and columns
 * by name. They also hold both functions to the same error messages for a faulty plan.
 */
#include "import/apply_plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/templates.hpp"
#include "import/tests/plan_test_support.hpp"

namespace norvi::import {
namespace {

using records::ImportBoard;
using records::ImportCard;
using records::ImportColumn;
using records::ImportPlan;
using records::ImportSectionColumns;
using records::ImportSectionItems;
using records::ImportSectionNode;
using testing::card;

ImportPlan plan_of(std::vector<ImportBoard> boards) {
  ImportPlan plan;
  plan.title = "Plan";
  plan.boards = std::move(boards);
  return plan;
}

// Titles come in placement order, so a comparison also checks the order of the cards. A placement
// must refer to a card of the project, because the lookup is dereferenced unchecked.
std::vector<std::string> titles_in(const model::Project& project, const model::Column& column) {
  std::vector<std::string> titles;
  for (const model::Placement& placement : column.placements) titles.push_back(project.card_by_id(placement.card)->title);
  return titles;
}

// The section must hold a column strip, not further sections, and its ids must belong to the
// board; neither lookup is checked.
std::vector<std::string> column_names(const model::Board& board, const model::SectionNode& section) {
  std::vector<std::string> names;
  for (const std::string& id : section.strip()->column_ids) names.push_back(board.column_by_id(id)->name);
  return names;
}

TEST(ApplyPlan, OneColumnPlansGoToTheTargetColumnWhateverTheyAreCalled) {
  model::Project project = model::Project::create("P");
  model::Board first = model::Board::new_kanban("First");
  first.columns = {model::Column::create("A")};
  model::Board second = model::Board::new_kanban("Second");
  second.columns = {model::Column::create("X"), model::Column::create("Y")};
  model::Board empty = model::Board::new_kanban("Empty");
  project.boards = {first, second, empty};
  // Copied before the first apply, so the id does not depend on references into vectors that
  // applying may change.
  const std::string y = project.boards[1].columns[1].id;
  // Neither name occurs in the project, so the cards can land in the right place only through the
  // target arguments. The blanks in " one " show that card titles are trimmed.
  const ImportPlan plan = plan_of({ImportBoard{"Whatever", {ImportColumn{"Col", {card(" one "), card("two")}}}, std::nullopt}});

  ASSERT_EQ(*apply_import_plan(plan, project, project.boards[1].id, y), 2u);
  EXPECT_EQ(titles_in(project, project.boards[1].columns[1]), (std::vector<std::string>{"one", "two"}));
  // A column of another board is ignored; no board id and no default board: the first board.
  ASSERT_TRUE(apply_import_plan(plan, project, std::nullopt, y));
  EXPECT_EQ(titles_in(project, project.boards[0].columns[0]), (std::vector<std::string>{"one", "two"}));
  // A board without columns gets a "Story" column first.
  ASSERT_TRUE(apply_import_plan(plan, project, project.boards[2].id, std::nullopt));
  ASSERT_EQ(project.boards[2].columns.size(), 1u);
  EXPECT_EQ(project.boards[2].columns[0].name, "Story");
  // Three applies have added a column and cards, but no board named "Whatever".
  EXPECT_EQ(project.boards.size(), 3u);

  // With no board at all to aim at, one named "Story" is made first.
  model::Project bare = model::Project::create("Bare");
  ASSERT_TRUE(apply_import_plan(plan, bare, std::nullopt, std::nullopt));
  ASSERT_EQ(bare.boards.size(), 1u);
  EXPECT_EQ(bare.boards[0].name, "Story");
  EXPECT_EQ(bare.cards.size(), 2u);
}

TEST(ApplyPlan, BoardsAndColumnsAreMatchedByTheirExactNames) {
  model::Project project = model::Project::create("P");
  project.boards = {model::new_story_board()};
  const std::string story_column = project.boards[0].columns[0].id;
  // The first board matches the project's own, and the second "Notes" matches the one this same
  // plan has just added. "STORY" and " Story" differ by case and by a blank, so both become new
  // boards: 1 existing + 3 new = 4.
  const ImportPlan plan = plan_of({
      ImportBoard{"Story", {ImportColumn{"Story", {card("s1")}}, ImportColumn{"Act Two", {card("s2")}}}, std::nullopt},
      ImportBoard{"Notes", {ImportColumn{"Ideas", {card("n1")}}}, std::nullopt},
      ImportBoard{"STORY", {}, std::nullopt},
      ImportBoard{" Story", {ImportColumn{"Story", {}}}, std::nullopt},
      ImportBoard{"Notes", {ImportColumn{"Ideas", {card("n2")}}}, std::nullopt},
  });
  ASSERT_EQ(*apply_import_plan(plan, project, std::nullopt, std::nullopt), 4u);
  ASSERT_EQ(project.boards.size(), 4u);
  const model::Board& story = project.boards[0];
  // Looked up by the id saved before the apply, which proves that the existing column was filled
  // and not replaced by one of the same name.
  EXPECT_EQ(titles_in(project, *story.column_by_id(story_column)), (std::vector<std::string>{"s1"}));
  ASSERT_EQ(story.columns.size(), 2u);
  EXPECT_EQ(story.columns[1].name, "Act Two");
  EXPECT_EQ(column_names(story, *story.sections), (std::vector<std::string>{"Story"}));  // the new column stays outside
  EXPECT_EQ(project.boards[1].name, "Notes");
  EXPECT_EQ(project.boards[1].role, std::nullopt);
  EXPECT_EQ(titles_in(project, project.boards[1].columns[0]), (std::vector<std::string>{"n1", "n2"}));
  // The name did not match "Story" exactly, yet the new board still gets the story role and its
  // settings: the role ignores case, the matching does not.
  EXPECT_EQ(project.boards[2].role, model::BoardRole::Story);
  EXPECT_EQ(project.boards[2].settings.always_open_cards_as_tabs, true);
  // The plan gave this board no columns, so it received the default one.
  EXPECT_EQ(project.boards[2].columns[0].name, "Story");
  EXPECT_EQ(project.boards[3].name, " Story");
  // The leading blank is kept when applying to an existing project, and it is enough to deny the
  // board the role.
  EXPECT_EQ(project.boards[3].role, std::nullopt);
}

TEST(ApplyPlan, SectionTreesNameColumnsAndTheRestJoinTheFirstStrip) {
  model::Project project = model::Project::create("P");
  // The tree names "Two" before "One", adds "Missing", which is no column of the plan, and leaves
  // out "Three".
  ImportBoard board{"Book",
                    {ImportColumn{"One", {}}, ImportColumn{"Two", {}}, ImportColumn{"Two", {}}, ImportColumn{"Three", {}}},
                    ImportSectionNode{"", ImportSectionItems{{ImportSectionNode{"Part", ImportSectionColumns{{"Two", "Missing", "One"}}},
                                                              ImportSectionNode{"Empty", ImportSectionColumns{{}}}}}}};
  ASSERT_TRUE(apply_import_plan(plan_of({board, ImportBoard{"Other", {}, std::nullopt}}), project, std::nullopt, std::nullopt));
  const model::Board& book = project.boards[0];
  ASSERT_EQ(book.columns.size(), 3u);  // two plan columns of one name fill one column
  const auto& parts = book.sections->sections()->items;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "Part");
  // The strip keeps the tree's order, drops "Missing" and takes "Three" at its end, as the first
  // strip of the tree.
  EXPECT_EQ(column_names(book, parts[0]), (std::vector<std::string>{"Two", "One", "Three"}));
  // A strip that names no columns stays in the tree and stays empty.
  EXPECT_TRUE(parts[1].strip()->column_ids.empty());
}

TEST(ApplyPlan, AFaultyPlanChangesNothing) {
  const struct {
    ImportPlan plan;
    std::string message;
  } cases[] = {
      {[] { ImportPlan p = plan_of({}); p.title = " "; return p; }(), "import title is required"},
      {plan_of({ImportBoard{" ", {}, std::nullopt}, ImportBoard{"B", {ImportColumn{"", {}}}, std::nullopt}}),
       "every imported board needs a name"},
      {plan_of({ImportBoard{"B", {ImportColumn{"\t", {}}}, std::nullopt}}), "every imported column needs a name"},
      {plan_of({ImportBoard{"B", {ImportColumn{"C", {card("ok"), card("  ")}}}, std::nullopt}}), "every imported card needs a title"},
  };
  for (const auto& c : cases) {
    model::Project project = model::Project::create("P");
    const model::Project before = project;
    Result<std::uint64_t> applied = apply_import_plan(c.plan, project, std::nullopt, std::nullopt);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.message(), c.message);
    EXPECT_EQ(project, before);
    EXPECT_EQ(project_from_import_plan(c.plan, "N").message(), c.message);
  }
  model::Project project = model::Project::create("P");
  // A plan without boards is no error: it adds 0 cards and does not create the default board
  // either.
  EXPECT_EQ(*apply_import_plan(plan_of({}), project, std::nullopt, std::nullopt), 0u);
  EXPECT_TRUE(project.boards.empty());
}

TEST(ApplyPlan, ANewProjectTrimsNamesAndDefinesTheFields) {
  // Once trimmed, the two names differ only in case.
  ImportPlan plan = plan_of({ImportBoard{" story ", {ImportColumn{" Act ", {card("c")}}}, std::nullopt},
                             ImportBoard{"Story", {}, std::nullopt}});
  plan.source = records::ImportSourceKind::Fountain;
  // The key "pov" comes twice with different labels, to show which definition is kept.
  plan.field_schemas = {{"pov", "POV"}, {"pov", "Again"}, {"place", "Place"}};
  Result<model::Project> built = project_from_import_plan(plan, "Film");
  ASSERT_TRUE(built);
  EXPECT_TRUE(built->screenplay_mode);
  // The second "pov" defines no new field and the first label stays, so three schemas give two
  // fields.
  ASSERT_EQ(built->fields.size(), 2u);
  EXPECT_EQ(built->fields[0].label, "POV");
  ASSERT_EQ(built->boards.size(), 2u);  // equal names are not merged
  EXPECT_EQ(built->boards[0].name, "story");
  EXPECT_EQ(built->boards[0].columns[0].name, "Act");
  // Unlike the field definitions, the list for the card face keeps the repeated key.
  EXPECT_EQ(built->boards[0].settings.card_face_fields, (std::vector<std::string>{"pov", "pov", "place"}));
  EXPECT_EQ(built->boards[1].columns[0].name, "Story");
  EXPECT_EQ(built->default_board_id, built->boards[0].id);

  // Here a plan without boards does yield a "Story" board, where applying it to an existing
  // project adds none.
  Result<model::Project> empty = project_from_import_plan(plan_of({}), "Empty");
  ASSERT_EQ(empty->boards.size(), 1u);
  EXPECT_EQ(empty->boards[0].name, "Story");
}

}  // namespace
}  // namespace norvi::import
