/*
 * Checks what a new project gets from a template: story columns, fields, board settings and, for
 * the novel template, three more boards and a guide card. scaffold runs the model's calls in the
 * order they depend on each other, and most tests compare its result with literal lists. Ids
 * aren't scripted here, so expectations read them from the created objects.
 */
#include "core/model/templates.hpp"
#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace norvi::model {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<std::string> keys_of(const std::vector<FieldSchema>& fields) {
  std::vector<std::string> keys;
  for (const FieldSchema& field : fields) keys.push_back(field.key);
  return keys;
}

std::vector<std::string> column_names(const Board& board) {
  std::vector<std::string> names;
  for (const Column& column : board.columns) names.push_back(column.name);
  return names;
}

// A new project made the way the workspace makes one from a template.
Project scaffold(std::string_view template_id) {
  Project project = Project::create("Book");
  Board story = new_story_board();
  // An id that isn't found skips this block and leaves the story board with its one default
  // column.
  if (const ShippedTemplate* shipped = find_shipped_template(template_id)) {
    // Clearing the columns leaves the tree naming a column that is gone, so it has to be replaced
    // as well; columns_root does that from the new ids, collected in column order.
    story.columns.clear();
    std::vector<std::string> ids;
    for (const std::string& name : shipped->story_columns) {
      story.columns.push_back(Column::create(name));
      ids.push_back(story.columns.back().id);
    }
    story.sections = SectionNode::columns_root(ids);
    project.screenplay_mode = shipped->screenplay_mode;
  }
  // Read before the move below, after which story may no longer hold its id.
  project.default_board_id = story.id;
  project.boards.push_back(std::move(story));
  // Runs once the story board is in the project, because it also sets that board's emphasized
  // fields.
  default_project_fields(project, template_id);
  // The guide card comes second, since it needs the Characters board that template_boards adds.
  if (template_id == "shipped:Novel") {
    template_boards(project);
    add_characters_guide_card(project);
  }
  return project;
}

TEST(StoryBoard, IsAStoryKanbanWithOneColumnInItsTree) {
  Board board = new_story_board();
  EXPECT_EQ(board.name, "Story");
  EXPECT_EQ(board.role, BoardRole::Story);
  EXPECT_EQ(board.kind, BoardKind::Kanban);
  EXPECT_EQ(board.settings.always_open_cards_as_tabs, true);
  ASSERT_EQ(board.columns.size(), 1u);
  EXPECT_EQ(board.columns[0].name, "Story");
  ASSERT_TRUE(board.sections);
  EXPECT_EQ(board.sections->name, "");
  // The root is itself a strip that holds the one column, with no group above it.
  EXPECT_THAT(board.sections->strip()->column_ids, ElementsAre(board.columns[0].id));
}

TEST(ShippedTemplates, DefaultFieldsPerTemplate) {
  struct Case {
    const char* id;
    std::vector<std::string> keys;
    std::vector<std::string> columns;
  };
  const Case cases[] = {
      {"shipped:Short story", {"status", "pov", "ready"}, {"Idea", "Draft", "Polish"}},
      {"shipped:Screenplay", {"status", "location", "ready"}, {"Act One", "Act Two", "Act Three"}},
      {"shipped:Nonfiction",
       {"status", "section", "ready"},
       {"Research", "Outline", "Draft", "Revision"}},
  };
  for (const Case& c : cases) {
    Project project = scaffold(c.id);
    EXPECT_EQ(keys_of(project.fields), c.keys) << c.id;
    // Index 2 is ready in each of these templates, so a change in field order breaks this check
    // too.
    EXPECT_EQ(project.fields[2].kind, FieldKind::flag());
    ASSERT_EQ(project.boards.size(), 1u);
    const BoardSettings& settings = project.boards[0].settings;
    // Status alone shows on the card face, while the emphasized list has the template's fields in
    // project order.
    EXPECT_THAT(settings.card_face_fields, ElementsAre("status"));
    EXPECT_EQ(settings.emphasized_fields, c.keys);
    EXPECT_EQ(column_names(project.boards[0]), c.columns);
    EXPECT_THAT(project.cards, IsEmpty());
  }
  EXPECT_TRUE(scaffold("shipped:Screenplay").screenplay_mode);
}

TEST(ShippedTemplates, UnknownIdsChangeNothing) {
  // Ids are matched whole and by case: neither "shipped:novel" nor "Novel" without its prefix
  // finds the novel template.
  for (const char* id : {"", "shipped:novel", "user:Mine", "Novel"}) {
    Project project = Project::create("x");
    // A field and a board are there beforehand, so a change to either would show up in the
    // comparison.
    project.fields = {{"keep", "Keep", FieldKind::text()}};
    project.boards.push_back(new_story_board());
    const Project before = project;
    default_project_fields(project, id);
    EXPECT_EQ(project, before) << id;
  }
}

TEST(ShippedTemplates, NovelAddsReferenceBoardsAndTheGuideCard) {
  Project project = scaffold("shipped:Novel");
  // The first three keys are the story fields; the others come with the added boards. aliases is
  // emphasized on both Settings and Notes but stands here once, because a key already in the
  // project isn't added again.
  EXPECT_THAT(keys_of(project.fields),
              ElementsAreArray({"status", "pov", "ready", "aliases", "timeperiod", "look",
                                "smell", "sound", "mood", "weather", "uses", "role", "goal",
                                "want", "wound", "flaw", "belief", "secret", "occupation",
                                "arc"}));
  EXPECT_EQ(project.fields[3], (FieldSchema{"aliases", "Aliases", FieldKind::list()}));
  EXPECT_EQ(project.fields[4], (FieldSchema{"timeperiod", "Time period", FieldKind::text()}));
  EXPECT_THAT(testing::board_names(project),
              ElementsAre("Story", "Settings", "Characters", "Notes"));
  std::vector<std::string> ids;
  for (const Board& board : project.boards) ids.push_back(board.id);
  // The story board must be listed first, although scaffold pushes it without touching
  // board_order.
  EXPECT_EQ(project.board_order, ids);

  const Board& settings = project.boards[1];
  EXPECT_THAT(column_names(settings), ElementsAre("Primary", "Secondary", "Mentioned"));
  EXPECT_THAT(settings.settings.card_face_fields, ElementsAre("timeperiod", "mood", "weather"));
  EXPECT_THAT(settings.settings.emphasized_fields,
              ElementsAre("aliases", "timeperiod", "look", "smell", "sound", "mood", "weather",
                          "uses"));
  EXPECT_EQ(settings.settings.body_scaffold_markdown,
            "## Description\n\n## Sensory details\n\n## Story notes\n");
  // Unlike the story board, the added Settings board has neither a role nor a section tree.
  EXPECT_FALSE(settings.role);
  EXPECT_FALSE(settings.sections);
  const Board& notes = project.boards[3];
  EXPECT_THAT(notes.settings.emphasized_fields, ElementsAre("aliases", "status"));
  EXPECT_EQ(notes.settings.body_scaffold_markdown, "## Note\n\n## Follow-up\n");

  ASSERT_EQ(project.cards.size(), 1u);
  const Card& guide = project.cards[0];
  EXPECT_EQ(guide.title, "How to use Characters");
  // The length in bytes pins the text without repeating it; rewording the guide usually means a
  // new number here. The excerpt must hold the same text uncut.
  EXPECT_EQ(guide.body.size(), 367u);
  EXPECT_EQ(guide.body_excerpt, guide.body);
  EXPECT_EQ(guide.formatting, CardFormatting::Normal);
  EXPECT_THAT(guide.fields, IsEmpty());
  const Board& characters = project.boards[2];
  EXPECT_THAT(column_names(characters), ElementsAre("Main", "Supporting", "Minor / Mentioned"));
  // The guide sits in the first column, Main, which is why the project has no unplaced card.
  EXPECT_THAT(testing::cards_of(characters.columns[0]), ElementsAre(guide.id));
  EXPECT_EQ(project.unplaced_cards().size(), 0u);
}

TEST(TemplateBoard, ListsTakenKeysWithoutAddingFields) {
  Project project;
  project.fields = {{"mood", "Feeling", FieldKind::flag()}};
  // "Mood" yields the key mood, which is taken, so the old field keeps its label Feeling and its
  // kind. "?!" yields no key and is dropped, and "Smell" is added as smell. aliases is added
  // without being asked for and goes first in the emphasized list, before smell and mood in the
  // order given. The face list may name the older mood field.
  template_board(project, "Places", {"One"}, {"Mood", "?!", "Smell"}, {"mood"}, {"smell", "mood"},
                 "");
  EXPECT_THAT(keys_of(project.fields), ElementsAre("mood", "aliases", "smell"));
  EXPECT_EQ(project.fields[0].label, "Feeling");
  const Board& board = project.boards.back();
  EXPECT_THAT(board.settings.card_face_fields, ElementsAre("mood"));
  EXPECT_THAT(board.settings.emphasized_fields, ElementsAre("aliases", "smell", "mood"));
}

TEST(GuideCard, NeedsABoardNamedCharactersWithAColumn) {
  Project project;
  // Each board meets half of the condition: the first has a column but a lower-case name, the
  // second has the right name but is given no column. The call then adds no card at all, rather
  // than one without a placement.
  project.boards.push_back(Board::new_kanban("characters"));
  project.boards.back().columns.push_back(Column::create("Main"));
  project.boards.push_back(Board::new_kanban("Characters"));
  add_characters_guide_card(project);
  EXPECT_THAT(project.cards, IsEmpty());
}

}  // namespace
}  // namespace norvi::model
