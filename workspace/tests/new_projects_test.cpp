// New projects from nothing, from the shipped and the user templates, and the tutorial.

#include "core/json/read.hpp"
#include "core/records/side_word_count.hpp"
#include "core/model/project_folder.hpp"
#include "workspace/new_projects.hpp"
#include "workspace/project_seed.hpp"
#include "workspace/search_index.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A file that fails to parse is reported as a test failure here, then a default state is returned,
// so the caller's comparisons still run without dereferencing a failed result.
records::WordCountState word_counts_of(const fs::path& root) {
  Result<records::WordCountState> state = records::parse_word_count_state_json(read_text(root / ".norvi/word-count.json"));
  EXPECT_TRUE(state.ok()) << state.message();
  return state.ok() ? *state : records::WordCountState{};
}

// The path lastSelection, then id, is walked one step at a time, with a null at any step carried
// to the end. A missing or non-string id comes back as an empty string, which makes the caller's
// check fail instead of crashing the test.
std::string last_selected_board(const fs::path& root) {
  Result<json::Value> session = json::parse_json_value(read_text(root / ".norvi/ui-session.json"));
  EXPECT_TRUE(session.ok());
  const json::Value* selection = session ? session->find("lastSelection") : nullptr;
  const json::Value* id = selection ? selection->find("id") : nullptr;
  return id && id->is_string() ? id->as_string() : "";
}

TEST_F(WorkspaceTest, ABlankProjectHasOneStoryBoardAndNothingElse) {
  // The spaces around the name are part of the case: "  Blank  " has to become "Blank" both as the
  // project's name and as its folder, which the folder listing at the end checks.
  const fs::path root = create("  Blank  ");
  const model::Project project = project_of("main");
  EXPECT_EQ(project.name, "Blank");
  // ASSERT rather than EXPECT, because front() on an empty vector is undefined behaviour; the test
  // has to stop here if there is no board.
  ASSERT_EQ(project.boards.size(), 1u);
  EXPECT_EQ(project.boards.front().name, "Story");
  ASSERT_EQ(project.boards.front().columns.size(), 1u);
  EXPECT_EQ(project.boards.front().columns.front().name, "Story");
  EXPECT_EQ(project.default_board_id, project.boards.front().id);
  EXPECT_THAT(project.cards, IsEmpty());
  EXPECT_THAT(project.fields, IsEmpty());
  // The whole project read back from the folder is compared with the one the window holds, so a
  // value that is set in memory but not written shows up here.
  EXPECT_EQ(on_disk(root), project);
  EXPECT_EQ(word_counts_of(root), records::WordCountState{});
  EXPECT_EQ(last_selected_board(root), project.boards.front().id);
  EXPECT_TRUE(fs::is_directory(root / ".norvi/history"));
  EXPECT_FALSE(fs::exists(root / "attachments"));
  // The history folder exists from the start, yet creating the project is not itself a step that
  // can be undone.
  EXPECT_FALSE(history_of("main").can_undo);
  // Nothing is left beside the new folder.
  EXPECT_THAT(names_in(projects()), ElementsAre("Blank"));
}

TEST_F(WorkspaceTest, EveryShippedTemplateScaffoldsItsStoryBoard) {
  // The columns are those of the first board. Both they and the board names are compared as whole
  // vectors, so their order counts as well as their content.
  struct Case {
    std::string id;
    std::vector<std::string> columns;
    std::string starter;
    std::string guide_heading;
    bool screenplay;
    std::vector<std::string> boards;
  };
  const std::vector<Case> cases{
      {"shipped:Novel", {"Chapter 1", "Chapter 2"}, "Scene 1 - Start Here", "# How to use this Novel template",
       false, {"Story", "Settings", "Characters", "Notes"}},
      {"shipped:Short story", {"Idea", "Draft", "Polish"}, "Start Here", "# How to use this Short story template",
       false, {"Story"}},
      {"shipped:Screenplay", {"Act One", "Act Two", "Act Three"}, "Start Here",
       "# How to use this Screenplay template", true, {"Story"}},
      {"shipped:Nonfiction", {"Research", "Outline", "Draft", "Revision"}, "Start Here",
       "# How to use this Nonfiction template", false, {"Story"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The prefix is 8 characters long, so "shipped:Novel" gives "Novel". That also becomes the
    // project's folder name, which the check of the Characters board after the loop relies on.
    const std::string name = c.id.substr(std::string("shipped:").size());
    // Every pass creates its project in the same window, so project_of has to come after this call
    // to see the project of the current template.
    const fs::path root = create(name, c.id);
    const model::Project project = project_of("main");
    std::vector<std::string> boards;
    for (const model::Board& board : project.boards) boards.push_back(board.name);
    EXPECT_EQ(boards, c.boards);
    const model::Board& story = project.boards.front();
    EXPECT_EQ(project.default_board_id, story.id);
    std::vector<std::string> columns;
    for (const model::Column& column : story.columns) columns.push_back(column.name);
    EXPECT_EQ(columns, c.columns);
    ASSERT_TRUE(story.sections.has_value());
    // Only the number of columns the sections hold is compared, not which ones: 2 for the novel, 4
    // for nonfiction.
    EXPECT_EQ(story.sections->collect_column_ids().size(), c.columns.size());
    EXPECT_EQ(project.screenplay_mode, c.screenplay);
    ASSERT_FALSE(project.fields.empty());
    EXPECT_EQ(project.fields.front().key, "status");

    // The starter card sits at the end of the first column, its guide in its file.
    ASSERT_EQ(story.columns.front().placements.size(), 1u);
    // A placement holds just a card id, so the card itself is looked up in the project; the
    // pointer is null when the id matches no card.
    const model::Card* starter = project.card_by_id(story.columns.front().placements.front().card);
    ASSERT_NE(starter, nullptr);
    EXPECT_EQ(starter->title, c.starter);
    WorkspaceResult<std::string> body = workspace::load_card_body(*workspace_, "main", starter->id);
    ASSERT_EQ(outcome(body), "ok");
    // The added line break makes the heading match as the complete first line; a heading with more
    // words after it would fail.
    EXPECT_THAT(*body, StartsWith(c.guide_heading + "\n"));
    EXPECT_THAT(*body, ::testing::HasSubstr("Help \u2192 New Tutorial Project"));

    // Exactly one board counts towards the manuscript. For the novel this means Settings,
    // Characters and Notes are left out of it.
    EXPECT_THAT(word_counts_of(root).settings.manuscript_board_ids, ElementsAre(story.id));
    EXPECT_EQ(last_selected_board(root), story.id);
  }
  // The novel's Characters board has its guide card.
  const model::Project novel = on_disk(projects() / "Novel");
  const auto characters = std::find_if(novel.boards.begin(), novel.boards.end(),
                                       [](const model::Board& board) { return board.name == "Characters"; });
  ASSERT_NE(characters, novel.boards.end());
  ASSERT_FALSE(characters->columns.front().placements.empty());
  // The guide is looked for in the last placement of the first column, so cards placed before it
  // would not disturb this check.
  EXPECT_EQ(novel.card_by_id(characters->columns.front().placements.back().card)->title, "How to use Characters");
}

TEST_F(WorkspaceTest, CreatingRefusesTakenNamesAndUnknownTemplates) {
  // A plain file is enough to take the name; the refusal is not limited to existing project
  // folders.
  write_text(projects() / "Taken", "a plain file");
  EXPECT_EQ(outcome(create_project(*workspace_, "main", projects(), "Taken", std::nullopt)),
            (projects() / "Taken").string() + " already exists");
  EXPECT_EQ(outcome(create_project(*workspace_, "main", projects(), " ", std::nullopt)), "Project name is required");
  // These ids differ in letter case, lack the prefix, or have a user part that is empty, a dot or
  // contains a slash. They all get the same answer, while "user:Gone" below is well formed and so
  // gets as far as naming the folder it did not find.
  for (const char* id : {"shipped:novel", "Novel", "user:", "user:../escape", "user:a/b", "user:."}) {
    EXPECT_EQ(outcome(create_project(*workspace_, "main", projects(), "X", id)), "template not found") << id;
  }
  EXPECT_EQ(outcome(create_project(*workspace_, "main", projects(), "X", std::string("user:Gone"))),
            (templates_folder() / "Gone").string() + " is not a Norvi project (no .norvi/project.json)");
  // After all the refusals the window still has no project and the folder holds only the file
  // written above, so a refused call leaves nothing half made.
  EXPECT_FALSE(workspace_->session_for_window("main").is_open());
  EXPECT_THAT(names_in(projects()), ElementsAre("Taken"));
}

TEST_F(WorkspaceTest, AUserTemplateGivesNewProjectsItsCards) {
  const fs::path source = create("Source", std::string("shipped:Short story"));
  ASSERT_EQ(outcome(add_card("main", "Keeper", "The template's own words.")), "ok");
  // Without a file here, the later checks that the template and the new project have no
  // attachments would prove nothing.
  write_text(source / "attachments" / "picture.png", "not really a picture");

  // The name is trimmed to "Mine" before use, which is why the next save, with the plain name,
  // collides with it.
  ASSERT_EQ(outcome(save_as_template(*workspace_, "main", "  Mine ")), "ok");
  EXPECT_EQ(outcome(save_as_template(*workspace_, "main", "Mine")), "template Mine already exists");
  EXPECT_EQ(outcome(save_as_template(*workspace_, "main", "")), "Template name is required");
  EXPECT_FALSE(fs::exists(templates_folder() / "Mine" / "attachments"));
  EXPECT_FALSE(fs::exists(templates_folder() / "Mine" / ".norvi" / "history"));
  EXPECT_THAT(names_in(templates_folder()), ElementsAre("Mine"));
  // The template keeps the source's id and name; only its folder carries the template's name.
  const model::Project source_project = project_of("main");
  EXPECT_EQ(on_disk(templates_folder() / "Mine").id, source_project.id);

  // The new project opens in a second window, so the source stays open in "main".
  const fs::path root = create("From mine", std::string("user:Mine"), "project-3333333333");
  const model::Project made = project_of("project-3333333333");
  // The template still carries the source's id, so a project made from it needs a fresh one to be
  // told apart from the source.
  EXPECT_NE(made.id, source_project.id);
  EXPECT_EQ(made.name, "From mine");
  // The titles must match including duplicates, but their order may differ from the source's.
  EXPECT_THAT(card_titles(made), ::testing::UnorderedElementsAreArray(card_titles(source_project)));
  const model::Card* keeper = nullptr;
  for (const model::Card& card : made.cards) {
    if (card.title == "Keeper") keeper = &card;
  }
  ASSERT_NE(keeper, nullptr);
  EXPECT_EQ(*workspace::load_card_body(*workspace_, "project-3333333333", keeper->id), "The template's own words.");
  EXPECT_FALSE(fs::exists(root / "attachments"));
  // The id is compared with the new project's own first board, so a setting that pointed at a
  // board this project lacks would fail.
  EXPECT_THAT(word_counts_of(root).settings.manuscript_board_ids, ElementsAre(made.boards.front().id));
}

TEST_F(WorkspaceTest, TheTemplateListHasTheShippedTemplatesAndTheUsersLoadableOnes) {
  WorkspaceResult<std::vector<TemplateSummary>> shipped_only = list_templates(*workspace_);
  ASSERT_EQ(outcome(shipped_only), "ok");
  const std::vector<TemplateSummary> shipped{
      {"shipped:Novel", "Novel", "Shipped templates"},
      {"shipped:Short story", "Short story", "Shipped templates"},
      {"shipped:Screenplay", "Screenplay", "Shipped templates"},
      {"shipped:Nonfiction", "Nonfiction", "Shipped templates"},
  };
  EXPECT_EQ(*shipped_only, shipped);

  create("Source");
  ASSERT_EQ(outcome(save_as_template(*workspace_, "main", "Mine")), "ok");
  // A folder without a project and a loose file are both passed over; neither appears in the list
  // or turns it into an error.
  fs::create_directories(templates_folder() / "Not a project");
  write_text(templates_folder() / "plain file", "x");
  std::vector<TemplateSummary> expected = shipped;
  expected.push_back({"user:Mine", "Mine", "My templates"});
  EXPECT_EQ(*list_templates(*workspace_), expected);

  // This workspace is built from the store and recorder alone. The list then fails as a whole
  // instead of falling back to the shipped templates.
  Workspace without_folders(store_, recorder_);
  EXPECT_EQ(outcome(list_templates(without_folders)), "could not locate the Norvi data folder");
}

TEST_F(WorkspaceTest, TheTutorialIsACleanCopyOfTheSeed) {
  const fs::path seed = tutorial_seed();
  ASSERT_TRUE(has_project_manifest(seed)) << seed;
  // Loading builds a search index, so the seed is read from a copy and never opened itself.
  const fs::path seed_copy = base_ / "seed-copy";
  fs::copy(seed, seed_copy, fs::copy_options::recursive);
  const model::Project seed_project = on_disk(seed_copy);

  WorkspaceResult<WorkspaceState> made =
      create_tutorial_project(*workspace_, "main", projects(), "Getting Started Tutorial", seed);
  ASSERT_EQ(outcome(made), "ok");
  const fs::path root = projects() / "Getting Started Tutorial";
  const model::Project project = open_state(*made).project();
  EXPECT_EQ(project.name, "Getting Started Tutorial");
  // Unlike a project made from a user template, the tutorial keeps the id of what it was copied
  // from.
  EXPECT_EQ(project.id, seed_project.id);
  EXPECT_EQ(card_titles(project), card_titles(seed_project));
  // The seed's copy must be renamed in the folder too, not just in the window's state.
  EXPECT_EQ(on_disk(root).name, "Getting Started Tutorial");
  EXPECT_FALSE(open_state(*made).history.can_undo);
  EXPECT_EQ(word_counts_of(root), records::WordCountState{});
  EXPECT_FALSE(last_selected_board(root).empty());
  EXPECT_FALSE(fs::exists(root / ".norvi" / "comments"));

  EXPECT_EQ(outcome(create_tutorial_project(*workspace_, "main", projects(), "Getting Started Tutorial", seed)),
            root.string() + " already exists");
  // The suggestion depends on what is already in the folder: with the plain name taken, it moves
  // on to the number 2, and the next call shows that name is free to use.
  EXPECT_EQ(suggest_tutorial_folder_name(projects()), "Getting Started Tutorial 2");
  EXPECT_EQ(outcome(create_tutorial_project(*workspace_, "main", projects(), "Getting Started Tutorial 2", seed)),
            "ok");

  // The folder exists but is empty, so the refusal comes from the missing manifest, not from a
  // missing path, and the target folder is not created.
  const fs::path not_a_seed = base_ / "empty-seed";
  fs::create_directories(not_a_seed);
  EXPECT_EQ(outcome(create_tutorial_project(*workspace_, "main", projects(), "Third", not_a_seed)),
            "tutorial seed is not a Norvi project (missing .norvi/project.json): " + not_a_seed.string());
  EXPECT_FALSE(fs::exists(projects() / "Third"));
}

}  // namespace
}  // namespace norvi::workspace
