// Filling an empty board from a proposal of cards through the real workspace, store and history.

#include "history/files/history_files.hpp"
#include "workspace/board_ops.hpp"
#include "workspace/card_ops.hpp"
#include "workspace/generated_board_ops.hpp"
#include "workspace/project_settings.hpp"
#include "workspace/side_files.hpp"
#include "workspace/tests/board_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Proposed = records::GeneratedBoardApplyCard;

// Runs generate_board_from_story against a two-column board built in a real project folder. SetUp
// leaves an empty board with "Act 1" first and "Act 2" added after it, and keeps its id in
// target_. The tests call generate() for that board, read the layout back through placed(), and
// compare the saved project, the word-count file, the history and the log. Column order matters,
// because cards whose column matches nothing are expected in the first one.
class GeneratedBoardTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    root_ = create("Novel");
    ASSERT_EQ(outcome(create_board(*workspace_, "main", "Target", std::nullopt)), "ok");
    // The board is found by name since create("Novel") may already have given the project others;
    // its id then stays valid through the column changes below.
    for (const model::Board& board : project_of("main").boards) {
      if (board.name == "Target") target_ = board.id;
    }
    const std::string first = project_of("main").board_by_id(target_)->columns.front().id;
    ASSERT_EQ(outcome(rename_column(*workspace_, "main", target_, first, "Act 1")), "ok");
    ASSERT_EQ(outcome(add_column(*workspace_, "main", target_, "Act 2", std::nullopt)), "ok");
  }

  WorkspaceResult<records::GeneratedBoardResult> generate(const std::vector<Proposed>& cards,
                                                          const std::optional<std::string>& gaps = std::nullopt) {
    return generate_board_from_story(*workspace_, "main", target_, cards, gaps);
  }
  // "title@column" for each card of the target board, column by column.
  std::vector<std::string> placed() {
    // The project is a local copy that outlives both loops, because the column and placement
    // references point into it. Each placement must name an existing card: the lookup is
    // dereferenced unchecked.
    const model::Project project = project_of("main");
    std::vector<std::string> cards;
    for (const model::Column& column : project.board_by_id(target_)->columns) {
      for (const model::Placement& placement : column.placements) {
        cards.push_back(project.card_by_id(placement.card)->title + "@" + column.name);
      }
    }
    return cards;
  }
  records::WordCountState word_counts() { return read_word_count_state(root_); }

  fs::path root_;
  std::string target_;
};

TEST_F(GeneratedBoardTest, CardsGoToTheirColumnsWithTheirBodiesAndGapsComeLast) {
  // The scaffold has to be set before generating, as it becomes the body of cards proposed without
  // one. The lambda is called on the spot and changes a copy of the current settings, so the other
  // settings go back as they were.
  ASSERT_EQ(outcome(update_board_settings(*workspace_, "main", target_, [&] {
              model::BoardSettings settings = project_of("main").board_by_id(target_)->settings;
              settings.body_scaffold_markdown = "## Beats";
              return settings;
            }())),
            "ok");
  // A field id the project does not define; it must still reach the saved card unchanged.
  const model::CardFields fields{{"no-such-field", model::FieldValue(std::string("kept"))}};
  // Titles, columns and bodies are trimmed, but column names match by exact case: " Act 2 " finds
  // "Act 2", while "act 2" and "Nowhere" fall back to "Act 1". The blank body and the absent one
  // both take the scaffold.
  WorkspaceResult<records::GeneratedBoardResult> made = generate(
      {Proposed{"  Opening ", " Act 2 ", std::string("  The town wakes.  "), fields},
       Proposed{"Opening", "act 2", std::string(" \n "), {}}, Proposed{"Turn", "Nowhere", std::nullopt, {}}},
      std::string("  Who is the mentor?  "));
  ASSERT_EQ(outcome(made), "ok");
  EXPECT_THAT(placed(), ElementsAre("Opening@Act 1", "Turn@Act 1", "Gaps@Act 1", "Opening@Act 2"));
  ASSERT_EQ(made->applied_cards.size(), 4u);
  // The id is made during the call, so it is compared with itself and only title and column are
  // really checked. applied_cards follows the proposal's order, not the board's, with the gaps
  // card last.
  EXPECT_EQ(made->applied_cards[0], (records::AppliedCard{made->applied_cards[0].card_id, "Opening", "Act 2"}));
  EXPECT_EQ(made->applied_cards[3].title, "Gaps");
  EXPECT_EQ(made->applied_cards[3].column, "Act 1");
  // Two proposals with the same title make two cards; they are not merged.
  EXPECT_NE(made->applied_cards[0].card_id, made->applied_cards[1].card_id);
  EXPECT_EQ(open_state(made->workspace).project(), project_of("main"));

  model::Project saved = on_disk(root_);
  ASSERT_EQ(saved.cards.size(), 4u);
  EXPECT_EQ(saved.card_by_id(made->applied_cards[0].card_id)->body, "The town wakes.");
  EXPECT_EQ(saved.card_by_id(made->applied_cards[0].card_id)->fields, fields);
  EXPECT_EQ(saved.card_by_id(made->applied_cards[1].card_id)->body, "## Beats");
  EXPECT_EQ(saved.card_by_id(made->applied_cards[2].card_id)->body, "## Beats");
  EXPECT_EQ(saved.card_by_id(made->applied_cards[3].card_id)->body, "Who is the mentor?");
  EXPECT_EQ(saved.card_by_id(made->applied_cards[3].card_id)->formatting, model::CardFormatting::Normal);

  // The words of the new cards, as one activity on the target board.
  const records::WordCountState counts = word_counts();
  ASSERT_EQ(counts.days.size(), 1u);
  // Title plus body for each card in turn: Opening 1 + 3, the second Opening 1 + 2, Turn 1 + 2,
  // Gaps 1 + 4, together 15. "## Beats" counts as two words, so scaffold text counts too.
  EXPECT_EQ(counts.days.front().net_words, 1 + 3 + 1 + 2 + 1 + 2 + 1 + 4);
  EXPECT_EQ(counts.days.front().sessions.front().board_id, target_);
}

TEST_F(GeneratedBoardTest, RefusalsAndAnEmptyProposalChangeNothing) {
  const auto files = folder_files(root_);
  struct Case {
    std::string board;
    std::vector<Proposed> cards;
    std::string answer;
  };
  // The unknown board is refused even with no cards to place. In the second case a valid card
  // precedes the blank title, so a refusal that came after placing "One" would show up as a
  // changed folder. The last case succeeds without adding a card.
  const std::vector<Case> cases{
      {"nope", {}, "board not found"},
      {target_, {Proposed{"One", "", {}, {}}, Proposed{"  ", "", {}, {}}, Proposed{"Three", "", {}, {}}},
       "Card title name is required"},
      {target_, {}, "ok"},
  };
  for (const Case& c : cases) {
    // The gaps text is blank in every case, so the empty proposal must not gain a "Gaps" card from
    // it.
    WorkspaceResult<records::GeneratedBoardResult> made =
        generate_board_from_story(*workspace_, "main", c.board, c.cards, std::string(" \t"));
    EXPECT_EQ(outcome(made), c.answer);
    if (made) {
      EXPECT_TRUE(made->applied_cards.empty());
    }
  }
  EXPECT_EQ(outcome(generate_board_from_story(*workspace_, "nobody", target_, {}, std::nullopt)),
            kNoProjectOpenText);
  // Compared before the successful generate below, which does change the folder.
  EXPECT_EQ(folder_files(root_), files);
  EXPECT_TRUE(project_of("main").cards.empty());

  // A board with a card is no longer empty; a board without columns cannot take cards.
  ASSERT_EQ(outcome(generate({Proposed{"First", "", {}, {}}})), "ok");
  EXPECT_EQ(outcome(generate({Proposed{"Again", "", {}, {}}})), "The target board is no longer empty.");
  ASSERT_EQ(outcome(workspace_->run_change("main", [](model::Project& project) -> WorkspaceStatus {
              project.push_board(model::Board::new_timeline("Time"));
              return {};
            }, ChangeOptions::recorded("Timeline"))),
            "ok");
  const std::string timeline = project_of("main").boards.back().id;
  EXPECT_EQ(outcome(generate_board_from_story(*workspace_, "main", timeline, {Proposed{"X", "", {}, {}}},
                                              std::nullopt)),
            "Target board has no columns");
}

TEST_F(GeneratedBoardTest, OneUndoStepAndScreenplayCards) {
  ASSERT_EQ(outcome(workspace::set_screenplay_mode(*workspace_, "main", true)), "ok");
  // Taken after screenplay mode is switched on, so the single undo has to bring back this state
  // and not the one before the switch.
  const auto files = folder_files(root_);
  // One proposed card plus a gaps card: if they were separate history steps, one undo would leave
  // a card behind.
  WorkspaceResult<records::GeneratedBoardResult> made = generate({Proposed{"Scene", "", {}, {}}}, std::string("Gap"));
  ASSERT_EQ(outcome(made), "ok");
  for (const model::Card& card : project_of("main").cards) {
    EXPECT_EQ(card.formatting, model::CardFormatting::Screenplay) << card.title;
  }
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_TRUE(project_of("main").cards.empty());
  const auto after_undo = folder_files(root_);
  // The word-count file keeps the activity; everything else is as before.
  for (const auto& [path, text] : files) {
    // at() throws when a file from before is missing, which fails the test as well. Files that
    // exist only afterwards are not compared.
    if (path != ".norvi/word-count.json") {
      EXPECT_EQ(after_undo.at(path), text) << path;
    }
  }
}

// The step's state after holds the new cards as the project does (their excerpts and word
// counts included), also when a checkpoint of the state before comes first (the states differ
// by more than a megabyte): the next step starts from it and stores only what it changed.
TEST_F(GeneratedBoardTest, TheStepAfterStartsFromTheGeneratedState) {
  constexpr std::size_t kCards = 40;
  std::string body;
  // 6000 times five characters is 30,000 bytes a body, and 40 such cards make 1.2 million bytes,
  // enough to pass the megabyte.
  for (std::size_t i = 0; i < 6000; ++i) body += "word ";
  std::vector<Proposed> proposed;
  for (std::size_t i = 0; i < kCards; ++i) proposed.push_back(Proposed{"Scene " + std::to_string(i), body, {}, {}});
  ASSERT_EQ(outcome(generate(proposed)), "ok");
  const fs::path blobs = root_ / ".norvi" / "history" / "blobs";
  const auto blob_count = [&] {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(blobs), fs::directory_iterator()));
  };
  const std::size_t before_edit = blob_count();
  const model::Card one = project_of("main").cards.front();
  // Only the title changes; body and fields are passed back as they were, so the edit touches a
  // single card.
  ASSERT_EQ(outcome(workspace::update_card(*workspace_, "main", one.id, "Scene edited", body, one.fields)), "ok");
  // At most nine new entries are allowed, far below the 40 cards. The counts are unsigned, so a
  // shrinking folder would wrap to a huge number and fail too.
  EXPECT_LT(blob_count() - before_edit, kCards / 4);

  auto operations = history::list_operations(root_);
  ASSERT_TRUE(operations) << operations.error().message();
  const auto generate_step = std::find_if(operations->begin(), operations->end(), [](const auto& operation) {
    return operation.label == "Generate board from Story";
  });
  ASSERT_NE(generate_step, operations->end());
  // The edit is found through its parent id, which does not depend on the order in which
  // operations are listed.
  const auto next = std::find_if(operations->begin(), operations->end(),
                                 [&](const auto& operation) { return operation.parent_id == generate_step->id; });
  ASSERT_NE(next, operations->end());
  // Sharing the blob shows that the edit began from exactly the state the generation recorded. Any
  // difference in what was stored for the new cards would give the edit a starting state of its
  // own.
  EXPECT_EQ(next->before_blob, generate_step->after_blob);
}

TEST_F(GeneratedBoardTest, AWordCountFileThatCannotBeWrittenIsLoggedAndTheChangeAnswered) {
  const fs::path file = side_file_path(root_, kWordCountFile);
  fs::remove(file);
  // A directory now stands where the file belongs, and its child keeps it from being empty, so a
  // file cannot be renamed over it. The old file must go first, since directories cannot be
  // created beneath a file.
  fs::create_directories(file / "in-the-way");
  WorkspaceResult<records::GeneratedBoardResult> made = generate({Proposed{"Scene one", "", {}, {}}});
  ASSERT_EQ(outcome(made), "ok");
  EXPECT_EQ(made->applied_cards.size(), 1u);
  // An empty column name also falls back to the first column.
  EXPECT_THAT(placed(), ElementsAre("Scene one@Act 1"));
  EXPECT_TRUE(history_of("main").can_undo);
  EXPECT_THAT(log_->lines(), Contains(HasSubstr("word-count write failed: ")));
}

}  // namespace
}  // namespace norvi::workspace
