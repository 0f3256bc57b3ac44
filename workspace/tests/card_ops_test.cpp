// Cards through the real workspace, store and history: creating, editing with drafts, the
// writing activity of edits, placing, moving, trashing and splitting.

#include <future>
#include <thread>

#include "core/model/ids.hpp"
#include "core/records/side_word_count.hpp"
#include "workspace/card_ops.hpp"
#include "workspace/field_ops.hpp"
#include "workspace/search_index.hpp"
#include "workspace/side_files.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Each test drives the card operations on a fresh project and then looks at the outcome from
// several sides: project_of gives what a window holds, on_disk gives what a new read of the folder
// finds, and the helpers read the card files and the word-count file directly. The helpers fetch
// the project or file anew on each call, so a result reflects the state at that moment and not at
// SetUp.
class CardOpsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    fs::create_directories(base_ / "data");  // the desktop's data folder, which holds the recycle bin
    root_ = create("Novel");
    const model::Project project = project_of("main");
    // Calling front() here relies on a new project coming with at least one board that has at
    // least one column; on an empty vector it would be undefined behaviour.
    board_ = project.boards.front().id;
    column_ = project.boards.front().columns.front().id;
  }

  // Creates a card in the first column and answers its id (the card the answer adds).
  std::string new_card(std::string_view title, std::string_view window = "main") {
    // The answer of create_card is a whole state and not an id, so the new card is found by
    // comparing the cards before and after. Titles can't serve for this, because tests create
    // cards of the same title, such as the two called Ghost.
    const model::Project before = project_of(window);
    WorkspaceResult<WorkspaceState> created = workspace::create_card(*workspace_, window, board_, column_, title);
    EXPECT_EQ(outcome(created), "ok");
    const model::Project after = open_state(*created).project();
    for (const model::Card& card : after.cards) {
      if (before.card_by_id(card.id) == nullptr) return card.id;
    }
    ADD_FAILURE() << "no new card";
    return {};
  }

  // Leaving out the fields argument does not mean that they are kept: an update replaces the whole
  // map, so the default {} clears what the card had. The edit goes through window main.
  WorkspaceResult<WorkspaceState> edit(const std::string& card, std::string_view title, std::string_view body,
                                       const model::CardFields& fields = {}) {
    return workspace::update_card(*workspace_, "main", card, title, body, fields);
  }

  // A second kanban board with two columns; answers {board, first column, second column}.
  std::array<std::string, 3> add_board(std::string_view name) {
    model::Board board = model::Board::new_kanban(std::string(name));
    board.columns.push_back(model::Column{model::new_record_id(), "One", {}});
    board.columns.push_back(model::Column{model::new_record_id(), "Two", {}});
    // The ids are read at positions 0 and 1, so they belong to One and Two only as long as
    // new_kanban starts a board without columns of its own.
    std::array<std::string, 3> ids{board.id, board.columns[0].id, board.columns[1].id};
    EXPECT_EQ(outcome(workspace_->run_change("main", [&](model::Project& project) -> WorkspaceStatus {
                project.push_board(board);
                return {};
              }, ChangeOptions::recorded("Create board"))),
              "ok");
    return ids;
  }

  std::vector<std::string> column_cards(std::string_view board, std::string_view column) {
    // The project must be a named local: the loop walks placements inside it through pointers, and
    // a temporary would be gone before the first pass. The board and column ids must exist, since
    // the lookups are dereferenced unchecked.
    const model::Project project = project_of("main");
    std::vector<std::string> ids;
    for (const model::Placement& placement : project.board_by_id(board)->column_by_id(column)->placements) {
      ids.push_back(placement.card);
    }
    return ids;
  }

  // The card file that carries the id, or an empty path.
  fs::path card_file(std::string_view id) {
    // The search goes by content, so it still finds a file whose name no longer follows the title.
    // Directory order is unspecified and the first hit wins, so a test must not write one card's
    // id into the text of another card.
    for (const auto& entry : fs::directory_iterator(root_ / "cards")) {
      if (read_text(entry.path()).find(std::string(id)) != std::string::npos) return entry.path();
    }
    return {};
  }

  // An empty text gives a default state without days. Text that does not parse marks the test as
  // failed and also gives a default state, so the caller can go on without dereferencing an error.
  records::WordCountState word_counts() {
    const std::string text = read_text(root_ / ".norvi" / "word-count.json");
    if (text.empty()) return {};
    Result<records::WordCountState> state = records::parse_word_count_state_json(text);
    EXPECT_TRUE(state.ok());
    return state ? *state : records::WordCountState{};
  }

  // Counting uses the history up: afterwards the project stands at its oldest reachable state, so
  // checks on the edited content have to come first. The bound of 100 ends the loop if an undo
  // keeps failing while can_undo stays true.
  int undo_steps() {
    int steps = 0;
    while (history_of("main").can_undo && steps < 100) {
      EXPECT_EQ(outcome(workspace_->undo_project("main")), "ok");
      ++steps;
    }
    return steps;
  }

  // The project's folder, with the card files under cards and the word counts under .norvi.
  fs::path root_;
  std::string board_;
  std::string column_;
};

TEST_F(CardOpsTest, CreateCardRefusesBlankTitlesAndUnknownColumnsFirst) {
  struct Case {
    std::string window, board, column, title, answer;
  };
  // The first two rows pair a bad title with a bad window, board and column, so their answer shows
  // which check runs first. U+3000 is the ideographic space, which must count as blank just like a
  // space or a tab. 1001 characters is one more than the limit.
  const std::vector<Case> cases = {
      {"other", "x", "y", " \t\u3000", "Card title name is required"},  // before the window is looked at
      {"other", "x", "y", std::string(1001, 'w'), "Card title name is too long (at most 1000 characters)"},
      {"other", board_, column_, "Title", "no project is open in this window"},
      {"main", "no-such-board", column_, "Title", "column not found"},
      {"main", board_, "no-such-column", "Title", "column not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.substr(0, 20) + "/" + c.board);
    EXPECT_EQ(outcome(workspace::create_card(*workspace_, c.window, c.board, c.column, c.title)), c.answer);
  }
  // A refusal must leave no trace, neither a card nor a step in the history.
  EXPECT_TRUE(project_of("main").cards.empty());
  EXPECT_FALSE(history_of("main").can_undo);
}

// The path of a card's file is the file that carries its id, which is named after its title only
// as a rule: a second card of one title, a title Windows reserves, a file renamed by hand.
TEST_F(CardOpsTest, ACardsFilePathIsTheFileThatCarriesItsId) {
  const std::string first = new_card("Ghost");
  const std::string second = new_card("Ghost");
  const std::string device = new_card("con");
  const std::string renamed = new_card("Harbor");
  // The new name holds a plain e followed by a combining accent. The answered path has to carry
  // the name as the directory lists it, because a composed spelling would be a different path in
  // the comparison below.
  fs::rename(card_file(renamed), root_ / "cards" / "Cafe\u0301 notes.md");
  for (const std::string& id : {first, second, device, renamed}) {
    WorkspaceResult<std::string> path = workspace::card_file_path(*workspace_, "main", id);
    ASSERT_EQ(outcome(path), "ok") << id;
    EXPECT_EQ(fs::path(*path), card_file(id)) << id;
  }
  EXPECT_NE(*workspace::card_file_path(*workspace_, "main", first), *workspace::card_file_path(*workspace_, "main", second));
  // Windows reserves con as a device name, with or without an extension, so the title alone can't
  // name the file and the name gets a suffix.
  EXPECT_EQ(fs::path(*workspace::card_file_path(*workspace_, "main", device)).filename(), "con-card.md");
  EXPECT_EQ(outcome(workspace::card_file_path(*workspace_, "main", "no-such-card")), "card not found");
  // The session still knows the card when its file is gone, so the answer differs from the one for
  // an unknown id.
  fs::remove(card_file(first));
  EXPECT_EQ(outcome(workspace::card_file_path(*workspace_, "main", first)), "card " + first + " has no markdown file");
  EXPECT_EQ(outcome(workspace::card_file_path(*workspace_, "other", first)), "no project is open in this window");
}

TEST_F(CardOpsTest, CreateCardTrimsAppendsAndTakesTheBoardsScaffoldAndScreenplayMode) {
  const std::string first = new_card("  First  ");
  // The settings change after the first card exists, which shows that scaffold and screenplay mode
  // are applied at creation only: First keeps its empty body and normal formatting.
  ASSERT_EQ(outcome(workspace_->run_change("main", [&](model::Project& project) -> WorkspaceStatus {
              project.board_by_id(board_)->settings.body_scaffold_markdown = "## Goal\n\n## Conflict";
              project.screenplay_mode = true;
              return {};
            }, ChangeOptions::recorded("Board settings"))),
            "ok");
  const std::string second = new_card("Second");

  const model::Project shown = project_of("main");
  EXPECT_THAT(card_titles(shown), ElementsAre("First", "Second"));
  EXPECT_THAT(column_cards(board_, column_), ElementsAre(first, second));
  EXPECT_EQ(shown.card_by_id(first)->formatting, model::CardFormatting::Normal);
  EXPECT_EQ(shown.card_by_id(second)->formatting, model::CardFormatting::Screenplay);
  // Bodies are checked on disk because the cards in a window's state carry only a word count and
  // an excerpt, with an empty body.
  const model::Project saved = on_disk(root_);
  EXPECT_EQ(saved.card_by_id(first)->body, "");
  EXPECT_EQ(saved.card_by_id(second)->body, "## Goal\n\n## Conflict");
}

TEST_F(CardOpsTest, DraftsAndTheFinalUpdateOfACardAreOneUndoStep) {
  const std::string card = new_card("Chapter");
  // The title is sent with spaces around it on purpose. It is trimmed before it is compared, so
  // these edits count as edits under the unchanged title Chapter and can join the step of the
  // creation.
  for (const char* body : {"It", "It was", "It was a dark", "It was a dark and stormy night."}) {
    ASSERT_EQ(outcome(edit(card, "  Chapter ", body)), "ok");
  }
  const model::Project saved = on_disk(root_);
  EXPECT_EQ(saved.card_by_id(card)->title, "Chapter");
  EXPECT_EQ(saved.card_by_id(card)->body, "It was a dark and stormy night.");
  // The creation and every edit under one title fold into a single step.
  EXPECT_EQ(undo_steps(), 1);
  EXPECT_TRUE(project_of("main").cards.empty());
}

TEST_F(CardOpsTest, RenamingACardStartsANewStep) {
  const std::string card = new_card("Chapter");
  ASSERT_EQ(outcome(edit(card, "Chapter", "Words.")), "ok");
  ASSERT_EQ(outcome(edit(card, "Chapter One", "Words.")), "ok");
  // The title now equals the stored one, so this edit joins the step that the rename began. The
  // history is then creation with "Words." as one step and rename with "More words." as the next,
  // and a single undo goes back past both later edits.
  ASSERT_EQ(outcome(edit(card, "Chapter One", "More words.")), "ok");
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_EQ(project_of("main").card_by_id(card)->title, "Chapter");
  EXPECT_EQ(on_disk(root_).card_by_id(card)->body, "Words.");
}

TEST_F(CardOpsTest, AnUnchangedUpdateWritesNothing) {
  const std::string card = new_card("Chapter");
  ASSERT_EQ(outcome(edit(card, "Chapter", "Two words.")), "ok");
  const std::string counts = read_text(root_ / ".norvi" / "word-count.json");
  const fs::file_time_type written = fs::last_write_time(card_file(card));
  const int saves = log_->saves();

  // The leading space disappears in trimming, so title, body and fields all equal what is stored.
  // The save counter, the time of the card file and the text of the word-count file each have to
  // stay as they were.
  ASSERT_EQ(outcome(edit(card, " Chapter", "Two words.")), "ok");
  EXPECT_EQ(log_->saves(), saves);
  EXPECT_EQ(fs::last_write_time(card_file(card)), written);
  EXPECT_EQ(read_text(root_ / ".norvi" / "word-count.json"), counts);
}

TEST_F(CardOpsTest, AnUpdateReplacesTheWholeFieldMapAndKeepsEverythingElse) {
  const std::string card = new_card("Chapter");
  ASSERT_EQ(outcome(workspace::create_project_field(*workspace_, "main", "Mood", model::FieldKind::text())), "ok");
  ASSERT_EQ(outcome(workspace::update_card_face_style(*workspace_, "main", card, "rose", "dawn")), "ok");
  // A value given under the field's label lands under its key.
  ASSERT_EQ(outcome(edit(card, "Chapter", "Body.", {{"Mood", std::string("grim")}, {"extra", true}})), "ok");
  model::Card saved = *on_disk(root_).card_by_id(card);
  // The key extra belongs to no field of the project and is still kept, next to the value whose
  // label Mood was turned into the key mood.
  EXPECT_EQ(saved.fields, (model::CardFields{{"extra", true}, {"mood", std::string("grim")}}));
  EXPECT_EQ(saved.face_color_id, "rose");

  // An empty map removes both values, while the face style stays, because an update carries only
  // title, body and fields. A caller that wants to keep a field has to send it again.
  ASSERT_EQ(outcome(edit(card, "Chapter", "Body.", {})), "ok");
  saved = *on_disk(root_).card_by_id(card);
  EXPECT_TRUE(saved.fields.empty());
  EXPECT_EQ(saved.face_gradient_id, "dawn");
  EXPECT_THAT(column_cards(board_, column_), ElementsAre(card));
}

TEST_F(CardOpsTest, EditsRecordTheirWordsWithTheFirstBoardHoldingTheCard) {
  const auto [second_board, one, two] = add_board("Zebra");  // named to stand after the first board
  const std::string card = new_card("Chapter");
  // The card now stands on two boards, so the session has to choose one to record; it takes the
  // first in the project's order and not the one used last.
  ASSERT_EQ(outcome(workspace::place_card(*workspace_, "main", second_board, one, card)), "ok");
  ASSERT_EQ(outcome(edit(card, "Chapter", "one two three")), "ok");
  ASSERT_EQ(outcome(edit(card, "Chapter", "one two")), "ok");

  records::WordCountState counts = word_counts();
  ASSERT_EQ(counts.days.size(), 1u);
  ASSERT_EQ(counts.days[0].sessions.size(), 1u);
  EXPECT_EQ(counts.days[0].sessions[0].net_words, 2);  // +3, then -1
  EXPECT_EQ(counts.days[0].sessions[0].board_id, board_);
  EXPECT_EQ(counts.days[0].end_words, 3);  // the title's word and two body words
  // Both edits fall into one session, so its end is the time of the last write.
  EXPECT_EQ(counts.last_write_at, counts.days[0].sessions[0].ended_at);

  // An edit of a card on no board continues the session, which keeps its board.
  ASSERT_EQ(outcome(workspace::unplace_card(*workspace_, "main", board_, card)), "ok");
  ASSERT_EQ(outcome(workspace::unplace_card(*workspace_, "main", second_board, card)), "ok");
  // The body goes from two words to four, so the day ends at 5: one for the title and four for the
  // body. With the card on no board there is no board to record, and the id already in the session
  // must not be blanked.
  ASSERT_EQ(outcome(edit(card, "Chapter", "one two three four")), "ok");
  counts = word_counts();
  ASSERT_EQ(counts.days[0].sessions.size(), 1u);
  EXPECT_EQ(counts.days[0].sessions[0].board_id, board_);
  EXPECT_EQ(counts.days[0].end_words, 5);
}

TEST_F(CardOpsTest, AnEditCountsAndShowsTheOtherCardsAsTheirFilesAreNow) {
  const std::string alpha = new_card("Alpha");
  const std::string beta = new_card("Beta");
  ASSERT_EQ(outcome(edit(beta, "Beta", "one two")), "ok");
  ASSERT_EQ(outcome(edit(alpha, "Alpha", "x")), "ok");
  // The day's total covers the whole project: two one-word titles, the body x and the two words of
  // Beta's body make 5.
  EXPECT_EQ(word_counts().days.at(0).end_words, 1 + 1 + 1 + 2);

  // Another program rewrites the other card's body; the next edit counts it as it is now and
  // answers its summary as a fresh read gives it.
  const fs::path beta_file = card_file(beta);
  std::string text = read_text(beta_file);
  // The search runs from the end to reach the body and not an earlier occurrence in the file. The
  // 7 in the replacement is the length of "one two".
  const std::size_t at = text.rfind("one two");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 7, "one two three four five");
  write_text(beta_file, text);

  WorkspaceResult<WorkspaceState> edited = edit(alpha, "Alpha", "x y");
  ASSERT_EQ(outcome(edited), "ok");
  // Only Alpha was edited, from one body word to two, yet the total also takes in Beta's five
  // words: 1 + 1 + 2 + 5 = 9. A count kept from the earlier read would give 6.
  EXPECT_EQ(word_counts().days.at(0).end_words, 1 + 1 + 2 + 5);
  const model::Card* shown = open_state(*edited).project().card_by_id(beta);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->body_word_count, 5);
  EXPECT_EQ(shown->body_excerpt, "one two three four five");
  EXPECT_TRUE(shown->body.empty());
  // The state an edit answers must be the same as the one the window gets when it asks afterwards,
  // including the refreshed summary of the other card.
  EXPECT_EQ(*edited, workspace_->session_for_window("main"));
}

TEST_F(CardOpsTest, AChangeOfAnUncountedFieldLeavesTheWordCountFileAlone) {
  const std::string card = new_card("Chapter");
  ASSERT_EQ(outcome(workspace::create_project_field(*workspace_, "main", "Notes", model::FieldKind::text())), "ok");
  const std::string untouched = read_text(root_ / ".norvi" / "word-count.json");
  ASSERT_EQ(outcome(workspace::update_card_field(*workspace_, "main", card, "notes", std::string("many words here"))),
            "ok");
  EXPECT_EQ(read_text(root_ / ".norvi" / "word-count.json"), untouched);
  EXPECT_EQ(on_disk(root_).card_by_id(card)->fields.at("notes"), model::FieldValue(std::string("many words here")));

  records::WordCountState counted;
  // Writing a fresh state drops any recorded days, so what follows measures a single change. The
  // notes field now counts: going from "many words here" to "fewer words" is 2 - 3 = -1. The three
  // words entered while the field was not counted must not show up as a gain.
  counted.settings.count_field_keys = {"notes"};
  ASSERT_EQ(outcome(write_word_count_state(root_, counted)), "ok");
  ASSERT_EQ(outcome(workspace::update_card_field(*workspace_, "main", card, "notes", std::string("fewer words"))),
            "ok");
  ASSERT_EQ(word_counts().days.size(), 1u);
  EXPECT_EQ(word_counts().days[0].net_words, -1);
}

// A word-count file that cannot be written does not undo or hide the saved edit.
TEST_F(CardOpsTest, AnUnwritableWordCountFileDoesNotFailTheEdit) {
  const std::string card = new_card("Chapter");
  fs::remove(root_ / ".norvi" / "word-count.json");
  // A folder at that path makes the write fail without touching permissions, which would not stop
  // a test that runs as an administrator.
  fs::create_directories(root_ / ".norvi" / "word-count.json");  // a folder where the file goes
  ASSERT_EQ(outcome(edit(card, "Chapter", "Several words now.")), "ok");
  EXPECT_EQ(on_disk(root_).card_by_id(card)->body, "Several words now.");
  // The failure reaches the log only, since the card is already saved and the answer to the edit
  // stays ok.
  EXPECT_THAT(log_->lines(), ::testing::Contains(HasSubstr("word-count write failed")));
}

TEST_F(CardOpsTest, UpdateRefusals) {
  const std::string card = new_card("Chapter");
  // The window is unknown here as well, so the answer shows that the title is checked before the
  // window.
  EXPECT_EQ(outcome(workspace::update_card(*workspace_, "other", card, "   ", "b", {})), "Card title name is required");
  EXPECT_EQ(outcome(workspace::update_card(*workspace_, "main", card, std::string(1001, 'w'), "b", {})),
            "Card title name is too long (at most 1000 characters)");
  // The limit applies after trimming: 1002 characters come in, 1000 remain, and that is still
  // allowed.
  EXPECT_EQ(outcome(workspace::update_card(*workspace_, "main", card, " " + std::string(1000, 'w') + " ", "b", {})),
            "ok");
  EXPECT_EQ(outcome(workspace::update_card(*workspace_, "other", card, "T", "b", {})),
            "no project is open in this window");
  EXPECT_EQ(outcome(edit("missing", "T", "b")), "card not found");
}

TEST_F(CardOpsTest, ADraftRacingAnUpdateLosesNeither) {
  const std::string card = new_card("Chapter");
  // The second window opens the same folder, so both windows write the same card file and the same
  // word counts.
  ASSERT_EQ(outcome(workspace_->open_project_session("card-" + card, root_)), "ok");
  // The two bodies differ in length and in words, so a mixture of them would match neither of the
  // accepted texts.
  const std::string draft = "draft " + std::string(2000, 'x');
  const std::string final_body = "final body of the card";
  for (int round = 0; round < 5; ++round) {
    auto from_draft = std::async(std::launch::async, [&] {
      return outcome(
          workspace::update_card(*workspace_, "card-" + card, card, "Chapter", draft + std::to_string(round), {}));
    });
    auto from_update = std::async(std::launch::async, [&] {
      return outcome(
          workspace::update_card(*workspace_, "main", card, "Chapter", final_body + std::to_string(round), {}));
    });
    // Waiting for both before the next round keeps the order of rounds, so only a body ending in 4
    // can remain. It also keeps the captured round variable alive and unchanged while the tasks
    // use it.
    ASSERT_EQ(from_draft.get(), "ok");
    ASSERT_EQ(from_update.get(), "ok");
  }
  // Whichever came last stands, identically in memory, on disk and in both windows, and the
  // recorded words add up to the card's count.
  const std::string body = on_disk(root_).card_by_id(card)->body;
  EXPECT_TRUE(body == draft + "4" || body == final_body + "4") << body;
  EXPECT_EQ(project_of("main"), project_of("card-" + card));
  // The title's word was there before the first edit.
  const std::int64_t words = model::count_words(body);
  EXPECT_EQ(word_counts().days.at(0).end_words, 1 + words);
  // Each edit records the difference to the body it replaces, so the differences add up to the
  // last body's count. If the draft comes first with 2 words and the update follows with 5, the
  // records are +2 and +3. An edit measured against an outdated body would break the sum.
  EXPECT_EQ(word_counts().days.at(0).net_words, words);
}

TEST_F(CardOpsTest, AHugeBodyIsKeptWhole) {
  const std::string card = new_card("Chapter");
  std::string huge;
  while (huge.size() < 10 * 1024 * 1024) huge += "word \xC3\xA9t\xC3\xA9\n";
  // The text ends without a line break, so one added on saving or loading would show in the
  // comparison. The accented letters take two bytes each, which would expose a cut in the middle
  // of a character.
  huge += "end";
  ASSERT_EQ(outcome(edit(card, "Chapter", huge)), "ok");
  WorkspaceResult<std::string> loaded = workspace::load_card_body(*workspace_, "main", card);
  ASSERT_EQ(outcome(loaded), "ok");
  // The comparison sits inside EXPECT_TRUE so that a failure prints two sizes instead of two texts
  // of ten megabytes.
  EXPECT_TRUE(*loaded == huge) << "a body of " << huge.size() << " bytes came back as " << loaded->size();
}

// Bytes that are not UTF-8 would leave a card file the store cannot read back.
TEST_F(CardOpsTest, TextThatIsNotUtf8IsRefusedAndTheCardStaysReadable) {
  const std::string card = new_card("Chapter");
  ASSERT_EQ(outcome(edit(card, "Chapter", "Kept body.")), "ok");
  // The bytes FF and FE never occur in UTF-8, and C3 opens a two-byte sequence that the end of the
  // string cuts short.
  const std::string broken = "valid \xFF\xFE then \xC3";
  // The calls run in order while the list is built, and together they cover each place text can
  // enter: body, title, field value and the title of a new card.
  const std::vector<WorkspaceResult<WorkspaceState>> refused = {
      edit(card, "Chapter", broken),
      edit(card, broken, "Body."),
      edit(card, "Chapter", "Body.", {{"mood", std::string(broken)}}),
      workspace::create_card(*workspace_, "main", board_, column_, broken),
  };
  for (const auto& result : refused) EXPECT_EQ(outcome(result), "card text is not valid UTF-8");
  EXPECT_EQ(on_disk(root_).card_by_id(card)->body, "Kept body.");
  EXPECT_EQ(project_of("main").cards.size(), 1u);
}

TEST_F(CardOpsTest, MoveCardWithinAColumn) {
  const std::string a = new_card("A"), b = new_card("B"), c = new_card("C");
  struct Case {
    std::uint64_t index;
    std::vector<std::string> column;
  };
  // The index counts positions in the column without the moved card. With A taken out, B and C
  // remain, so index 1 puts A between them. An index past the end, such as 1000, means the end.
  const std::vector<Case> cases = {{2, {b, c, a}}, {0, {a, b, c}}, {1, {b, a, c}}, {1000, {b, c, a}}};
  for (const Case& step : cases) {
    SCOPED_TRACE(step.index);
    // Put the column back to A, B, C first.
    ASSERT_EQ(outcome(workspace::move_card(*workspace_, "main", board_, a, column_, 0)), "ok");
    ASSERT_EQ(outcome(workspace::move_card(*workspace_, "main", board_, a, column_, step.index)), "ok");
    EXPECT_THAT(column_cards(board_, column_), ElementsAreArray(step.column));
  }
  // A move to the place the card has saves and records nothing.
  const int saves = log_->saves();
  // The last round left the column as B, C, A, so 1000 is cut down to the place A already has.
  ASSERT_EQ(outcome(workspace::move_card(*workspace_, "main", board_, a, column_, 1000)), "ok");
  EXPECT_EQ(log_->saves(), saves);
}

TEST_F(CardOpsTest, MovesAndPlacementsAcrossBoards) {
  const auto [other, one, two] = add_board("Other");
  const std::string a = new_card("A"), b = new_card("B");
  // Placing twice in one board's columns leaves a single placement in the target column.
  ASSERT_EQ(outcome(workspace::place_card(*workspace_, "main", other, one, a)), "ok");
  ASSERT_EQ(outcome(workspace::place_card(*workspace_, "main", other, two, b)), "ok");
  ASSERT_EQ(outcome(workspace::move_card(*workspace_, "main", other, a, two, 0)), "ok");
  EXPECT_THAT(column_cards(other, one), ElementsAre());
  EXPECT_THAT(column_cards(other, two), ElementsAre(a, b));
  EXPECT_THAT(column_cards(board_, column_), ElementsAre(a, b));  // the other board is untouched

  // B already stood in the second column of the target board. That placement has to go too,
  // because a card has at most one place per board. The index 5 is cut down to 0 in the empty
  // column.
  ASSERT_EQ(outcome(workspace::move_card_to_board(*workspace_, "main", board_, b, other, one, 5)), "ok");
  EXPECT_THAT(column_cards(board_, column_), ElementsAre(a));
  EXPECT_THAT(column_cards(other, one), ElementsAre(b));
  EXPECT_THAT(column_cards(other, two), ElementsAre(a));

  // place_card always appends; again on the same column moves it to the end.
  ASSERT_EQ(outcome(workspace::place_card(*workspace_, "main", other, one, a)), "ok");
  EXPECT_THAT(column_cards(other, one), ElementsAre(b, a));
  ASSERT_EQ(outcome(workspace::unplace_card(*workspace_, "main", other, a)), "ok");
  EXPECT_THAT(column_cards(other, one), ElementsAre(b));
  const model::Project saved = on_disk(root_);
  EXPECT_EQ(saved.board_by_id(other)->columns, project_of("main").board_by_id(other)->columns);
  EXPECT_EQ(saved.board_by_id(board_)->columns, project_of("main").board_by_id(board_)->columns);
}

TEST_F(CardOpsTest, PlacingRefusalsComeInTheirOrder) {
  const std::string a = new_card("A");
  struct Case {
    std::string what;
    WorkspaceResult<WorkspaceState> result;
    std::string answer;
  };
  // The calls run while the list is built, before any answer is compared. Rows with several
  // unknown ids fix the order of the checks: card first, then board, then column.
  const std::vector<Case> cases = {
      {"move, unknown card and board", workspace::move_card(*workspace_, "main", "nb", "nc", column_, 0),
       "card not found"},
      {"move, unknown board", workspace::move_card(*workspace_, "main", "nb", a, column_, 0), "board not found"},
      {"move, unknown column", workspace::move_card(*workspace_, "main", board_, a, "ncol", 0), "column not found"},
      {"between, unknown card", workspace::move_card_to_board(*workspace_, "main", "x", "nc", "y", "z", 0),
       "card not found"},
      {"between, unknown source", workspace::move_card_to_board(*workspace_, "main", "x", a, board_, column_, 0),
       "board not found"},
      {"between, unknown column", workspace::move_card_to_board(*workspace_, "main", board_, a, board_, "z", 0),
       "column not found"},
      {"place, unknown card", workspace::place_card(*workspace_, "main", "x", "y", "nc"), "card not found"},
      {"place, unknown board", workspace::place_card(*workspace_, "main", "x", column_, a), "board not found"},
      {"place, unknown column", workspace::place_card(*workspace_, "main", board_, "y", a), "column not found"},
      {"unplace, unknown board", workspace::unplace_card(*workspace_, "main", "x", a), "board not found"},
      {"no project", workspace::move_card(*workspace_, "other", board_, a, column_, 0),
       "no project is open in this window"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.result), c.answer) << c.what;
  // After all the refusals the card still has its one placement.
  EXPECT_THAT(column_cards(board_, column_), ElementsAre(a));
}

TEST_F(CardOpsTest, TrashingSendsTheFileToTheRecycleBinAndUndoBringsItBack) {
  const auto [other, one, two] = add_board("Other");
  const std::string a = new_card("A"), b = new_card("B");
  ASSERT_EQ(outcome(edit(a, "A", "The body of A.")), "ok");
  ASSERT_EQ(outcome(workspace::place_card(*workspace_, "main", other, one, a)), "ok");
  // The path is taken before the card is trashed, because card_file searches the cards folder and
  // would find nothing afterwards.
  const fs::path file = card_file(a);
  ASSERT_FALSE(file.empty());

  ASSERT_EQ(outcome(workspace::trash_card(*workspace_, "main", a)), "ok");
  EXPECT_FALSE(fs::exists(file));
  // The file keeps its name under Trash/files, the layout of the freedesktop trash, inside the
  // data folder that SetUp creates.
  EXPECT_TRUE(fs::exists(base_ / "data" / "Trash" / "files" / file.filename()));
  EXPECT_THAT(card_titles(project_of("main")), ElementsAre("B"));
  EXPECT_THAT(column_cards(board_, column_), ElementsAre(b));
  EXPECT_THAT(column_cards(other, one), ElementsAre());
  EXPECT_EQ(outcome(workspace::trash_card(*workspace_, "main", a)), "card not found");

  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  // Undo brings the card back to its old place ahead of B and does not append it.
  EXPECT_THAT(column_cards(board_, column_), ElementsAre(a, b));
  EXPECT_EQ(on_disk(root_).card_by_id(a)->body, "The body of A.");
}

TEST_F(CardOpsTest, TrashingACardWhoseFileWasRemovedFromOutsideReadsItAsGone) {
  const std::string a = new_card("A");
  fs::remove(card_file(a));
  // The session still listed the card, but a missing file makes it unknown, and the next line
  // checks that the window drops it as well. card_file_path answers the same situation
  // differently, by naming the card that has no file.
  EXPECT_EQ(outcome(workspace::trash_card(*workspace_, "main", a)), "card not found");
  EXPECT_EQ(project_of("main").card_by_id(a), nullptr);
}

TEST_F(CardOpsTest, AFailedSaveAfterTrashingPutsTheCardFileBack) {
  const std::string a = new_card("A");
  ASSERT_EQ(outcome(edit(a, "A", "Kept.")), "ok");
  // The card file goes to the recycle bin before the project is saved. When that save fails, the
  // file has to come back, or the card would be lost although the operation was refused.
  store_->fail_saves = true;
  EXPECT_THAT(outcome(workspace::trash_card(*workspace_, "main", a)), HasSubstr("No space left on device"));
  store_->fail_saves = false;
  EXPECT_THAT(card_titles(project_of("main")), ElementsAre("A"));
  EXPECT_EQ(on_disk(root_).card_by_id(a)->body, "Kept.");
}

TEST_F(CardOpsTest, SplitPlacesTheNewCardAfterTheSourceAndUndoesAsOneStep) {
  const std::string a = new_card("A"), b = new_card("B"), c = new_card("C");
  ASSERT_EQ(outcome(workspace::create_project_field(*workspace_, "main", "Mood", model::FieldKind::text())), "ok");
  ASSERT_EQ(outcome(edit(b, "B", "First half. Second half.", {{"mood", std::string("tense")}})), "ok");
  ASSERT_EQ(outcome(workspace::update_card_face_style(*workspace_, "main", b, "teal", std::nullopt)), "ok");
  ASSERT_EQ(outcome(workspace::update_card_formatting(*workspace_, "main", b, model::CardFormatting::Screenplay)),
            "ok");

  WorkspaceResult<records::SplitCardResult> split =
      workspace::split_card(*workspace_, "main", b, "First half.", " Second half.", board_);
  ASSERT_EQ(outcome(split), "ok");
  EXPECT_EQ(split->source_card_id, b);
  EXPECT_EQ(split->original_body, "First half. Second half.");
  const std::string made = split->new_card_id;
  EXPECT_THAT(column_cards(board_, column_), ElementsAre(a, b, made, c));
  const model::Project saved = on_disk(root_);
  EXPECT_EQ(saved.card_by_id(b)->body, "First half.");
  const model::Card& created = *saved.card_by_id(made);
  // The title is not inherited from the source, unlike the fields, face colour and formatting
  // checked below.
  EXPECT_EQ(created.title, "Untitled");
  EXPECT_EQ(created.body, " Second half.");
  EXPECT_EQ(created.fields, saved.card_by_id(b)->fields);
  EXPECT_EQ(created.face_color_id, "teal");
  EXPECT_EQ(created.formatting, model::CardFormatting::Screenplay);
  EXPECT_EQ(created.card_image, std::nullopt);

  // One undo has to reverse both halves of the split, the shortened source and the added card;
  // otherwise the second half of the text would be missing or present twice.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_THAT(column_cards(board_, column_), ElementsAre(a, b, c));
  EXPECT_EQ(on_disk(root_).card_by_id(b)->body, "First half. Second half.");
  EXPECT_EQ(on_disk(root_).card_by_id(made), nullptr);
}

TEST_F(CardOpsTest, SplitEdges) {
  const std::string a = new_card("A");
  ASSERT_EQ(outcome(edit(a, "A", "Body")), "ok");
  // Only an entirely empty first part counts as the document start.
  EXPECT_EQ(outcome(workspace::split_card(*workspace_, "main", a, "", "Body", board_)),
            "cannot split at document start");
  EXPECT_EQ(outcome(workspace::split_card(*workspace_, "main", "missing", "x", "y", board_)), "card not found");
  // A blank prefix is text; without a placement board the new card is on no board.
  WorkspaceResult<records::SplitCardResult> split =
      workspace::split_card(*workspace_, "main", a, " ", "", std::nullopt);
  ASSERT_EQ(outcome(split), "ok");
  EXPECT_THAT(column_cards(board_, column_), ElementsAre(a));
  EXPECT_EQ(on_disk(root_).card_by_id(split->new_card_id)->body, "");
}

TEST_F(CardOpsTest, UndoSplitCardDeletesTheSplitOffFileForGood) {
  const std::string a = new_card("A");
  ASSERT_EQ(outcome(edit(a, "A", "One. Two.")), "ok");
  WorkspaceResult<records::SplitCardResult> split =
      workspace::split_card(*workspace_, "main", a, "One.", " Two.", board_);
  ASSERT_EQ(outcome(split), "ok");
  const fs::path made_file = card_file(split->new_card_id);
  ASSERT_FALSE(made_file.empty());

  // Both ids are unknown here, and the answer names the source, which is looked up first.
  EXPECT_EQ(outcome(workspace::undo_split_card(*workspace_, "main", "missing", "missing", "x")),
            "source card not found");
  EXPECT_EQ(outcome(workspace::undo_split_card(*workspace_, "main", a, "missing", "x")), "new card not found");
  // The source gets the body that the caller passes in, so the original_body answered by the split
  // has to be kept until then.
  ASSERT_EQ(outcome(workspace::undo_split_card(*workspace_, "main", a, split->new_card_id, split->original_body)),
            "ok");
  EXPECT_FALSE(fs::exists(made_file));
  // Unlike trash_card, this leaves nothing in the recycle bin, because the text of the removed
  // card is back in the source.
  EXPECT_FALSE(fs::exists(base_ / "data" / "Trash" / "files" / made_file.filename()));
  EXPECT_EQ(on_disk(root_).card_by_id(a)->body, "One. Two.");
  EXPECT_THAT(column_cards(board_, column_), ElementsAre(a));
}

TEST_F(CardOpsTest, TwoWindowsSeeEveryCardChange) {
  ASSERT_EQ(outcome(workspace_->open_project_session("project-aaaaaaaaaa", root_)), "ok");
  // The card is created in the second window and edited and split in main, so changes have to
  // travel in both directions for the two projects to be equal.
  const std::string a = new_card("A", "project-aaaaaaaaaa");
  ASSERT_EQ(outcome(edit(a, "A", "Seen everywhere.")), "ok");
  ASSERT_EQ(outcome(workspace::split_card(*workspace_, "main", a, "Seen", " everywhere.", board_)), "ok");
  const model::Project main = project_of("main");
  EXPECT_EQ(main, project_of("project-aaaaaaaaaa"));
  EXPECT_EQ(main.cards.size(), 2u);
  // After the split the excerpt shows the first part only, which proves that the summary was
  // refreshed while the body itself stays out of the window's state.
  EXPECT_EQ(main.card_by_id(a)->body_excerpt, "Seen");
  EXPECT_EQ(main.card_by_id(a)->body, "");
}

}  // namespace
}  // namespace norvi::workspace
