// The change road: sharing between windows, unchanged results, refusals, failed saves and
// failed history entries, and poisoned locks.

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/base/read_ahead.hpp"
#include "core/model/project_copy.hpp"
#include "history/files/history_files.hpp"
#include "history/files/history_index.hpp"
#include "history/snapshots/snapshot_objects.hpp"
#include "workspace/board_ops.hpp"
#include "workspace/card_ops.hpp"
#include "workspace/card_word_counts.hpp"
#include "workspace/field_ops.hpp"
#include "workspace/find_replace.hpp"
#include "workspace/new_projects.hpp"
#include "workspace/project_settings.hpp"
#include "workspace/search_index.hpp"
#include "workspace/tests/workspace_test_support.hpp"
#include "workspace/ui_session.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A failed stat is noted as a test failure and not thrown: the zeroed struct then gives inode 0,
// and the test goes on.
ino_t inode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

// The inode of every file of the project folder outside the history: a rewritten file gets a
// new one.
std::map<std::string, ino_t> project_files(const fs::path& root) {
  // Paths relative to the root are the keys, so two maps of one folder compare equal just when no
  // file was added, removed or given a new inode between them.
  std::map<std::string, ino_t> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    // Directories are passed over, and so is the history, which a test checks through its own
    // calls. The search index and the other files under .norvi stay in the map.
    if (!entry.is_regular_file() || relative.starts_with(".norvi/history")) continue;
    files[relative] = inode_of(entry.path());
  }
  return files;
}

// One project is held by three windows: main, a second project window and a window for one board.
// A card is added from main and the board renamed from the second window, so each change has to
// reach windows that did not make it.
TEST_F(WorkspaceTest, WindowsOnOneFolderShareEveryChange) {
  const fs::path root = create("Novel");
  // A second project window opened the folder under another spelling, and a board window was
  // opened from the first.
  ASSERT_EQ(outcome(workspace_->open_project_session("project-aaaaaaaaaa", root.string() + "//./")), "ok");
  // The board's id is read before any change and serves twice below: as the end of the board
  // window's name and as the board that window shows.
  const std::string board = project_of("main").boards.front().id;
  ASSERT_EQ(outcome(workspace_->board_window_session("main", "board-" + board, board)), "ok");

  ASSERT_EQ(outcome(add_card("main", "Opening", "It was a dark and stormy night.")), "ok");
  ASSERT_EQ(outcome(rename_first_board("project-aaaaaaaaaa", "Plot")), "ok");

  for (const std::string& window : std::vector<std::string>{"main", "project-aaaaaaaaaa", "board-" + board}) {
    SCOPED_TRACE(window);
    const model::Project shown = project_of(window);
    EXPECT_THAT(card_titles(shown), ElementsAre("Opening"));
    EXPECT_EQ(shown.boards.front().name, "Plot");
    // Sessions and states carry summaries, never bodies.
    EXPECT_EQ(shown.cards.front().body, "");
    EXPECT_EQ(shown.cards.front().body_excerpt, "It was a dark and stormy night.");
    // It, was, a, dark, and, stormy, night: seven words. The count travels with the summary, so a
    // window can show it although the body it holds is empty.
    EXPECT_EQ(shown.cards.front().body_word_count, 7);
  }
  const model::Project saved = on_disk(root);
  EXPECT_EQ(saved.boards.front().name, "Plot");
  EXPECT_EQ(saved.cards.front().body, "It was a dark and stormy night.");
  // Two changes give two saves, however many windows show them. A save for each window, or one on
  // opening a further window, would raise the count.
  EXPECT_EQ(log_->saves(), 2);
  EXPECT_TRUE(history_of("main").can_undo);
}

// A body given with lines or spaces its file does not keep is held, shared and recorded as the
// file keeps it: the windows hold what a reopening reads, and the next step starts from the
// very state the step before recorded.
TEST_F(WorkspaceTest, ABodyWrittenIsHeldAndRecordedAsItsFileKeepsIt) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Seed", "The first words.")), "ok");
  const std::string id = project_of("main").cards.front().id;
  // The inner rule captures by copy, so it keeps its own id and body. Only the body is set, which
  // leaves the card's title, and so anything derived from it, out of what the two steps compare.
  const auto set_body = [&](std::string label, std::string body) {
    return workspace_->run_change("main", [=](model::Project& project) -> WorkspaceStatus {
      project.card_by_id(id)->set_body(body);
      return {};
    }, ChangeOptions::recorded(label));
  };
  // The file keeps this body as "The tide is out.", without the line break before it and the two
  // after it. The session has to show that form at once, not only after a reopening.
  ASSERT_EQ(outcome(set_body("First", "\nThe tide is out.\n\n")), "ok");
  const model::Card held = *project_of("main").card_by_id(id);
  const model::Card read = *on_disk(root).card_by_id(id);
  EXPECT_EQ(held.body_excerpt, read.body_excerpt);
  EXPECT_EQ(held.body_word_count, read.body_word_count);
  ASSERT_EQ(outcome(set_body("Second", "The tide is in.  \n")), "ok");
  auto operations = history::list_operations(root);
  ASSERT_EQ(outcome(operations), "ok");
  std::map<std::string, records::HistoryOperation> by_label;
  // A later operation with the same label would replace an earlier one in the map, so the two
  // steps carry different labels. The count checks that follow make sure both are there before
  // at() is used.
  for (const records::HistoryOperation& operation : *operations) by_label[operation.label] = operation;
  ASSERT_EQ(by_label.count("First"), 1u);
  ASSERT_EQ(by_label.count("Second"), 1u);
  // Blobs are named by their content, so equal names mean equal states. Had First recorded the
  // body as typed, line breaks included, while Second started from the trimmed one, the two names
  // would differ.
  EXPECT_EQ(by_label.at("Second").before_blob, by_label.at("First").after_blob);
  // Undone, the step gives back the body the first one left, as its file keeps it.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_EQ(on_disk(root).card_by_id(id)->body, "The tide is out.");
  EXPECT_EQ(project_of("main").card_by_id(id)->body_excerpt, "The tide is out.");
}

// Replaces `was` with `now` in the one card file of the folder that holds it, as another program
// would, with a later modification time.
void rewrite_card_file(const fs::path& root, std::string_view was, std::string_view now) {
  // All matching files are gathered before one is changed. No match, or two, fails the assertion
  // and leaves the folder untouched; the assertion returns from this helper only, which is why the
  // helper returns void.
  std::vector<fs::path> holding;
  for (const auto& entry : fs::directory_iterator(root / "cards")) {
    if (read_text(entry.path()).find(was) != std::string::npos) holding.push_back(entry.path());
  }
  ASSERT_EQ(holding.size(), 1u) << was;
  std::string text = read_text(holding.front());
  text.replace(text.find(was), was.size(), now);
  // The old time is taken before the write and two seconds are added to it afterwards. The file's
  // time then surely differs from the one last seen, even when the write falls within the same
  // tick of a coarse file clock.
  const auto stamp = fs::last_write_time(holding.front());
  write_text(holding.front(), text);
  fs::last_write_time(holding.front(), stamp + std::chrono::seconds(2));
}

// Whatever a step changed, the session holds what reading the folder afresh gives, card by card
// and column by column, a card's body summarized as its file keeps it; and the state the
// history's cursor names, which a step names from the one it names before, holds each card as
// its file does. A long project's cards are copied, summarized and given their bodies on a few
// threads, each a run of them: `filler` cards more, none on a board, make it so long.
class ChangeRoadSteps : public WorkspaceTest, public ::testing::WithParamInterface<std::size_t> {};

// The setup makes three named cards, the filler, a second board and a text field. Then the steps
// run in turn on that one project, and after each the same two comparisons are made: session
// against folder, and the cursor's recorded state against folder.
TEST_P(ChangeRoadSteps, EachStepLeavesTheSessionAsAFreshReadOfTheFolder) {
  const std::size_t filler = GetParam();
  const fs::path root = create("Novel", std::nullopt, "main");
  for (const char* title : {"Harbour", "Lighthouse", "Tide"}) {
    ASSERT_EQ(outcome(add_card("main", title, std::string(title) + " words.")), "ok");
  }
  // The filler is added in one change, so it costs one save and one history step, whatever its
  // number. With a filler of 0 the block is skipped, as a change that alters nothing would test
  // nothing here.
  if (filler != 0) {
    ASSERT_EQ(outcome(workspace_->run_change("main",
                                             [&](model::Project& project) -> WorkspaceStatus {
                                               for (std::size_t i = 0; i < filler; ++i) {
                                                 model::Card card = model::Card::with_title("Filler " + std::to_string(i));
                                                 card.set_body("Filler " + std::to_string(i) + " says little.");
                                                 project.cards.push_back(std::move(card));
                                               }
                                               return {};
                                             },
                                             ChangeOptions::recorded("Create cards"))),
              "ok");
  }
  ASSERT_EQ(outcome(create_board(*workspace_, "main", "Second", std::nullopt)), "ok");
  ASSERT_EQ(outcome(create_project_field(*workspace_, "main", "Mood", model::FieldKind::text())), "ok");
  const model::Project start = project_of("main");
  ASSERT_EQ(start.cards.size(), 3u + filler);
  ASSERT_EQ(start.boards.size(), 2u);
  const std::string first = start.cards[0].id, second = start.cards[1].id, third = start.cards[2].id;
  // The order of the two boards is not taken for granted: the new one is found by its name and the
  // other is then the board the cards were added to. The assertion on the name catches the case
  // where neither is called Second.
  const bool second_last = start.boards[1].name == "Second";
  const model::Board& from_board = start.boards[second_last ? 0 : 1];
  const model::Board& to_board = start.boards[second_last ? 1 : 0];
  ASSERT_EQ(to_board.name, "Second");
  ASSERT_FALSE(to_board.columns.empty());
  const std::string from = from_board.id, to = to_board.id, to_column = to_board.columns.front().id;
  // The steps below name a field by its key, which need not be the name it was created with, so
  // the key is read back from the field just added, the last in the list.
  const std::string mood = start.fields.back().key;

  struct Step {
    const char* what;
    std::function<WorkspaceResult<WorkspaceState>()> run;
  };
  Workspace& workspace = *workspace_;
  // The order matters, as each step starts from what the one before left. The undo right after the
  // delete brings the first card back, and the single redo after two undos does not reach the
  // delete again, so that card is there for the checks after the loop.
  const std::vector<Step> steps = {
      {"a body edit its file trims", [&] { return update_card(workspace, "main", first, "Harbour", "\n\nGulls.\n\n\n", {}); }},
      {"a rename", [&] { return update_card(workspace, "main", second, "Beacon", "Lighthouse words.", {}); }},
      {"a field change", [&] { return update_card_field(workspace, "main", second, mood, std::string("grim")); }},
      {"fields given with the edit",
       [&] { return update_card(workspace, "main", third, "Tide", "Tide words.", {{mood, std::string("calm")}}); }},
      {"a move across boards", [&] { return move_card_to_board(workspace, "main", from, third, to, to_column, 0); }},
      {"a delete", [&] { return trash_card(workspace, "main", first); }},
      {"undo", [&] { return workspace.undo_project("main"); }},
      {"undo again", [&] { return workspace.undo_project("main"); }},
      {"redo", [&] { return workspace.redo_project("main"); }},
      {"an edit after undo", [&] { return update_card(workspace, "main", second, "Beacon", "Brighter.", {}); }},
      {"an edit just after a card file was rewritten behind the program's back",
       [&] {
         // The rewritten file belongs to the third card, while the edit is made to the second. The
         // session can match the folder afterwards only if the step also takes in a file that it
         // did not write itself.
         rewrite_card_file(root, "Tide words.", "Tide words, rewritten elsewhere.");
         return update_card(workspace, "main", second, "Beacon", "Brighter still.", {});
       }},
      {"undo after it", [&] { return workspace.undo_project("main"); }},
      {"redo after it", [&] { return workspace.redo_project("main"); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_EQ(outcome(step.run()), "ok");
    model::Project read = on_disk(root);
    // The fresh read carries whole bodies and the session only excerpts and word counts.
    // Summarizing the read cards gives both the same form, so that whole cards can be compared
    // with one equality.
    records::summarize_cards(read);
    const model::Project held = project_of("main");
    // Equal sizes make the loop below enough: each held card is looked up in the read project, and
    // with ids that do not repeat no read card can be left over unnoticed.
    ASSERT_EQ(held.cards.size(), read.cards.size());
    for (const model::Card& card : held.cards) {
      const model::Card* same = read.card_by_id(card.id);
      ASSERT_NE(same, nullptr) << card.title;
      EXPECT_EQ(card, *same) << card.title;
    }
    ASSERT_EQ(held.boards.size(), read.boards.size());
    for (const model::Board& board : held.boards) {
      const model::Board* same = read.board_by_id(board.id);
      ASSERT_NE(same, nullptr) << board.name;
      EXPECT_EQ(board.columns, same->columns) << board.name;
    }
    EXPECT_EQ(held.fields, read.fields);

    // The second comparison follows the history: the cursor gives the name of its head blob, and
    // the blob is turned back into a whole project. This shows what a later undo or redo would
    // start from.
    auto cursor = history::read_current_cursor(kOriginId, root);
    ASSERT_EQ(outcome(cursor), "ok");
    auto head = history::cursor_head_blob(root, *cursor);
    ASSERT_EQ(outcome(head), "ok");
    // The result holds an optional, so the call can succeed and still name no state. After a
    // recorded step there must be one, and it is checked before the double dereference.
    ASSERT_TRUE(head->has_value());
    auto recorded = history::materialize_snapshot(root, **head);
    ASSERT_EQ(outcome(recorded), "ok");
    // The folder is read once more because the project read above has been summarized, and the
    // recorded state has to be compared with the full bodies.
    const model::Project stored = on_disk(root);
    ASSERT_EQ(recorded->project.cards.size(), stored.cards.size());
    for (const model::Card& card : stored.cards) {
      const model::Card* same = recorded->project.card_by_id(card.id);
      ASSERT_NE(same, nullptr) << card.title;
      EXPECT_EQ(same->title, card.title);
      EXPECT_EQ(same->fields, card.fields) << card.title;
      EXPECT_EQ(same->body, card.body) << card.title;
    }
  }
  const model::Project last = project_of("main");
  const model::Card* kept = last.card_by_id(first);
  ASSERT_NE(kept, nullptr);
  // The first step gave this card "\n\nGulls.\n\n\n". After the delete and its undo the excerpt
  // must still be the trimmed word, with no line breaks brought back from the history.
  EXPECT_EQ(std::string_view(kept->body_excerpt), "Gulls.");
}

// The long project holds cards enough for two runs.
INSTANTIATE_TEST_SUITE_P(ShortAndLong, ChangeRoadSteps, ::testing::Values(std::size_t{0}, 2 * model::kCardsPerRun + 3));

// The total after an edit, counted from the other cards' summaries, is the full count: in a few
// cards and in more than a walk reads ahead.
TEST_F(WorkspaceTest, TheTotalAfterAnEditIsTheFullCount) {
  const std::vector<std::string> titles = {"One two", "Three", "Four five six"};
  // The counts are 3 and twice the read-ahead distance plus 5, so the second project is longer
  // than the distance and its cards do not divide evenly by it.
  for (const std::size_t count : {titles.size(), 2 * base::kReadAhead + 5}) {
    model::Project project;
    for (std::size_t i = 0; i < count; ++i) {
      // Every second title gets an x at its end, which changes the text but not the number of
      // words: the titles run "One two", "Threex", "Four five six", "One twox". Neighbouring cards
      // so differ in their counts.
      const std::string title = titles[i % titles.size()] + std::string(i % 2, 'x');
      model::Card card = model::Card::with_title(title);
      card.set_body(title + " and more words here");
      card.fields.insert_or_assign("mood", std::string("very grim"));
      project.cards.push_back(std::move(card));
    }
    records::WordCountSettings settings;
    // The mood field counts toward the total only because its key is listed here. Without it the
    // change of that field below would have no effect on either sum.
    settings.count_field_keys = {"mood"};
    // The edits stay in the project, so each round has one more edited card among the others. For
    // the second card, "Threex", the body goes from five words to seven and the mood from two to
    // one, so the total rises by one.
    for (model::Card& edited : project.cards) {
      edited.set_body("a fresh body of seven words now");
      edited.fields.insert_or_assign("mood", std::string("calm"));
      // The edited card is a reference into the project's own list, so both sums see it with its
      // new body and field. The full count is the measure for the shorter one.
      ASSERT_EQ(detail::sum_card_words_after_edit(project, settings, edited), detail::sum_card_words(project, settings))
          << edited.title << " of " << count;
    }
  }
}

// The board is renamed to the name it already has. The answer, the files, the number of saves and
// the history are each compared with what they were before, since any of them could change without
// the others.
TEST_F(WorkspaceTest, AnUnchangedResultSavesAndRecordsNothing) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Opening", "Words.")), "ok");
  const WorkspaceState before = workspace_->session_for_window("main");
  const auto files = project_files(root);
  const int saves = log_->saves();

  WorkspaceResult<WorkspaceState> same = rename_first_board("main", project_of("main").boards.front().name);
  ASSERT_EQ(outcome(same), "ok");
  // The states are compared as the response text made from them, so the check covers what a caller
  // is actually sent.
  EXPECT_EQ(records::workspace_state_response(*same), records::workspace_state_response(before));
  EXPECT_EQ(project_files(root), files);
  EXPECT_EQ(log_->saves(), saves);
  // One undo step (the card), none for the unchanged rename.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  // A step recorded for the rename would have been the one undone above, and the card's step would
  // still be left to undo here.
  EXPECT_FALSE(history_of("main").can_undo);
}

TEST_F(WorkspaceTest, ARefusingRuleLeavesTheSessionAsItWas) {
  const fs::path root = create("Novel");
  const model::Project before = project_of("main");
  WorkspaceResult<WorkspaceState> refused =
      workspace_->run_change("main", [](model::Project& project) -> WorkspaceStatus {
        // The rule alters a board and adds a card before it refuses. Work already done on the
        // project it was handed must be dropped as a whole, from the session as well as from the
        // folder.
        project.boards.front().name = "Half done";
        project.cards.push_back(model::Card::with_title("Stray"));
        return Error{"board not found"};
      }, ChangeOptions::recorded("Rename board"));
  EXPECT_EQ(outcome(refused), "board not found");
  EXPECT_EQ(project_of("main"), before);
  EXPECT_EQ(on_disk(root).boards.front().name, before.boards.front().name);
  EXPECT_FALSE(history_of("main").can_undo);
}

// A step that takes the window's project and ends without handing it a new one gives it back
// as a session holds it: summaries only. A body left in it would stand for the card's file from
// then on, and hide a change made to that file outside (here read back by a find).
TEST_F(WorkspaceTest, AStepThatEndsWithoutANewProjectLeavesNoBodyInTheSession) {
  // Each case is one way for a step to end without a new project. The flag tells whether that
  // ending counts as a success, and the store is passed in so that a case can make saves fail.
  struct Case {
    const char* name;
    bool answers_ok;
    std::function<std::string(Workspace&, HookedStore&)> step;
  };
  const std::vector<Case> cases = {
      {"a refusing rule", false,
       [](Workspace& workspace, HookedStore&) {
         return outcome(workspace.run_change("main", [](model::Project& project) -> WorkspaceStatus {
           project.cards.front().title = "Half done";
           return Error{"card not found"};
         }, ChangeOptions::recorded("Rename")));
       }},
      {"an unchanged result", true,
       [](Workspace& workspace, HookedStore&) {
         return outcome(workspace.run_change(
             "main", [](model::Project&) { return WorkspaceStatus{}; }, ChangeOptions::recorded("Rename")));
       }},
      {"a failed save", false,
       [](Workspace& workspace, HookedStore& store) {
         // Saves fail only while the step runs. The switch is set back before the case returns,
         // since the next round creates a project and adds a card, which need a working store.
         store.fail_saves = true;
         std::string said = outcome(workspace.run_change("main", [](model::Project& project) {
           project.cards.front().set_body("Lost words.");
           return WorkspaceStatus{};
         }, ChangeOptions::recorded("Rename")));
         store.fail_saves = false;
         return said;
       }},
      {"a failed undo", false,
       [](Workspace& workspace, HookedStore& store) {
         store.fail_saves = true;
         // The step to be undone is the adding of the card. Since the save fails, the card has to
         // stay, both in the folder and in the session.
         std::string said = outcome(workspace.undo_project("main"));
         store.fail_saves = false;
         return said;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works in a project of its own, so a body left behind by one cannot affect the
    // next.
    const fs::path root = create(std::string("Novel ") + c.name);
    ASSERT_EQ(outcome(add_card("main", "Harbour", "The lamp of the lighthouse.")), "ok");
    const std::string said = c.step(*workspace_, *store_);
    EXPECT_EQ(said == "ok", c.answers_ok) << said;

    // The path relies on the card's title still being Harbour on disk: a title from a refused or
    // failed step must not have reached the file name.
    const fs::path file = root / "cards" / "Harbour.md";
    std::string text = read_text(file);
    ASSERT_NE(text.find("The lamp of the lighthouse."), std::string::npos);
    // 27 is the length of the sentence searched for, its full stop included, so exactly that
    // sentence is replaced.
    text.replace(text.find("The lamp of the lighthouse."), 27, "A candle in the window.");
    write_text(file, text);
    records::FindRequest request;
    request.query = "candle";
    request.scope.whole_project = true;
    request.fields.all = true;
    WorkspaceResult<records::FindMatchPage> found = workspace::find_in_project(*workspace_, "main", request);
    ASSERT_EQ(outcome(found), "ok");
    // The word candle stands only in the rewritten file. One match shows that the find read the
    // file; a body still held in the session would have given none.
    EXPECT_EQ(found->matches.size(), 1u);
  }
}

// An answered state holds the very project its window's session holds: the steps after it (a
// change, an undo, a redo, each taking the session's project) leave what it answered as it was.
TEST_F(WorkspaceTest, AnAnsweredStateKeepsItsProjectThroughTheStepsAfterIt) {
  create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Harbour", "The lamp of the lighthouse.")), "ok");
  const auto retitle = [&](std::string title) {
    return workspace_->run_change("main", [title](model::Project& project) {
      project.cards.front().title = title;
      return WorkspaceStatus{};
    }, ChangeOptions::recorded("Edit card \u00b7 " + title));
  };
  // Each entry pairs a step with the title expected after it. The undo after Quay and Market must
  // give Quay, so the two retitles have to stay separate history steps. The fifth entry changes
  // nothing and only asks for the session's state.
  const std::vector<std::pair<std::string, std::function<WorkspaceResult<WorkspaceState>()>>> steps = {
      {"Quay", [&] { return retitle("Quay"); }},
      {"Market", [&] { return retitle("Market"); }},
      {"Quay", [&] { return workspace_->undo_project("main"); }},
      {"Market", [&] { return workspace_->redo_project("main"); }},
      {"Market", [&] { return WorkspaceResult<WorkspaceState>(workspace_->session_for_window("main")); }},
      {"Lamps", [&] { return retitle("Lamps"); }},
  };
  std::vector<std::pair<std::string, WorkspaceState>> answered = {{"Harbour", workspace_->session_for_window("main")}};
  for (const auto& [title, step] : steps) {
    WorkspaceResult<WorkspaceState> state = step();
    ASSERT_EQ(outcome(state), "ok") << title;
    answered.emplace_back(title, std::move(state).value());
    // Every state answered so far is checked again after each step, not just the newest. After the
    // redo, for example, the list must still read Harbour, Quay, Market, Quay, Market.
    for (const auto& [held_title, held] : answered) {
      ASSERT_EQ(open_state(held).project().cards.size(), 1u) << held_title << " after " << title;
      EXPECT_EQ(open_state(held).project().cards.front().title, held_title) << "after " << title;
      EXPECT_TRUE(open_state(held).project().cards.front().body.empty());
    }
  }
  EXPECT_EQ(project_of("main").cards.front().title, "Lamps");
}

// A failed save puts the files written so far back and keeps the previous project everywhere.
TEST_F(WorkspaceTest, AFailedSavePutsTheFilesBack) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Opening", "The first body.")), "ok");
  ASSERT_EQ(outcome(workspace_->open_project_session("project-bbbbbbbbbb", root)), "ok");
  const model::Project before = project_of("main");
  const std::vector<std::string> files_before = names_in(root / "cards");

  // The change touches everything a save could leave half written: a card file that gets a new
  // name, a new body, an added card and a renamed board.
  store_->fail_saves = true;
  WorkspaceResult<WorkspaceState> failed =
      workspace_->run_change("main", [](model::Project& project) -> WorkspaceStatus {
        model::Card& card = project.cards.front();
        card.title = "Renamed";  // a new file name
        card.set_body("A second body.");
        model::Card extra = model::Card::with_title("Extra");
        extra.set_body("More.");
        // The id goes into the column before the card is moved into the list, as a moved-from card
        // can no longer be relied on to hold it.
        project.boards.front().append_card_to_column(extra.id, project.boards.front().columns.front().id);
        project.cards.push_back(std::move(extra));
        project.boards.front().name = "Changed";
        return {};
      }, ChangeOptions::recorded("Edit card \u00b7 Renamed"));
  store_->fail_saves = false;

  // The caller gets the store's own message, with the path and the system's reason, and the log
  // must carry the same failure.
  EXPECT_EQ(outcome(failed), "cannot access " + (root / "cards").string() + ": No space left on device");
  EXPECT_EQ(project_of("main"), before);
  EXPECT_EQ(project_of("project-bbbbbbbbbb"), before);
  EXPECT_EQ(names_in(root / "cards"), files_before);
  const model::Project saved = on_disk(root);
  EXPECT_THAT(card_titles(saved), ElementsAre("Opening"));
  EXPECT_EQ(saved.cards.front().body, "The first body.");
  EXPECT_EQ(saved.boards.front().name, before.boards.front().name);
  EXPECT_THAT(log_->lines(), ::testing::Contains(HasSubstr("save failed: cannot access")));

  // The history holds only the card's creation: one undo empties the project.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_TRUE(project_of("main").cards.empty());
  EXPECT_FALSE(history_of("main").can_undo);
}

// Here the save succeeds and only the history entry fails, so the new card is already in the
// folder when the step has to be taken back. The folder and both windows must return to the single
// card.
TEST_F(WorkspaceTest, AFailedHistoryEntryRollsTheChangeBackInEveryWindow) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Opening", "Body.")), "ok");
  ASSERT_EQ(outcome(workspace_->open_project_session("project-bbbbbbbbbb", root)), "ok");
  const model::Project before = project_of("main");
  const std::vector<std::string> files_before = names_in(root / "cards");

  recorder_->fail_record_change = true;
  WorkspaceResult<WorkspaceState> failed = add_card("main", "Doomed", "Never kept.");
  recorder_->fail_record_change = false;

  EXPECT_EQ(outcome(failed), "cannot write project history: disk quota exceeded");
  EXPECT_EQ(project_of("main"), before);
  EXPECT_EQ(project_of("project-bbbbbbbbbb"), before);
  EXPECT_EQ(names_in(root / "cards"), files_before);
  EXPECT_THAT(card_titles(on_disk(root)), ElementsAre("Opening"));
  // The store is asked directly whether the search still finds the dropped card: putting back the
  // files alone would leave a hit for a card that no longer exists.
  ASSERT_EQ(outcome(real_store_->search_cards(root, "Never")), "ok");
  EXPECT_TRUE(real_store_->search_cards(root, "Never")->empty());
}

TEST_F(WorkspaceTest, AFailedHistoryEntryWhoseFilesCannotBePutBackStaysShownAsTheFolderHoldsIt) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Opening", "Body.")), "ok");
  ASSERT_EQ(outcome(workspace_->open_project_session("project-bbbbbbbbbb", root)), "ok");

  // The disk fills between the change's save and its entry: neither the entry nor the files'
  // putting back can be written.
  recorder_->fail_record_change = true;
  // The hook runs while the entry is failing, after the change's own save. Setting the switch
  // earlier would make that first save fail, and the test would never reach the putting back.
  recorder_->while_failing = [&] { store_->fail_saves = true; };
  WorkspaceResult<WorkspaceState> failed = add_card("main", "Kept on disk", "Written before the entry failed.");
  recorder_->fail_record_change = false;
  recorder_->while_failing = nullptr;
  store_->fail_saves = false;

  // The step's own failure is answered, and every window shows what the folder holds.
  EXPECT_EQ(outcome(failed), "cannot write project history: disk quota exceeded");
  // The order of the cards is left open, because the one that stayed was never recorded or saved a
  // second time; what counts is that the folder and both windows hold the same two.
  EXPECT_THAT(card_titles(on_disk(root)), ::testing::UnorderedElementsAre("Opening", "Kept on disk"));
  EXPECT_THAT(card_titles(project_of("main")), ::testing::UnorderedElementsAre("Opening", "Kept on disk"));
  EXPECT_THAT(card_titles(project_of("project-bbbbbbbbbb")), ::testing::UnorderedElementsAre("Opening", "Kept on disk"));
  EXPECT_THAT(log_->lines(), ::testing::Contains(HasSubstr("could not be recorded stays")));

  // The next change starts from it: the folder holds both changes, whole.
  ASSERT_EQ(outcome(add_card("main", "Next", "After.")), "ok");
  EXPECT_THAT(card_titles(on_disk(root)), ::testing::UnorderedElementsAre("Opening", "Kept on disk", "Next"));
  EXPECT_THAT(card_titles(project_of("main")), ::testing::UnorderedElementsAre("Opening", "Kept on disk", "Next"));
}

TEST_F(WorkspaceTest, AFailedHistoryEntryKeepsAChangeThatCameAfterIt) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(workspace_->open_project_session("project-bbbbbbbbbb", root)), "ok");

  // The promise lets the failing step wait until the other window's change is on disk, which fixes
  // the order: First saved, Later saved, then First's failure handled. A promise takes one value,
  // so a second call of the hook would throw.
  std::promise<void> other_saved;
  std::thread other;
  recorder_->fail_record_change = true;
  recorder_->while_failing = [&] {
    // Between this change's save and its failing entry, another window saves a change.
    recorder_->fail_record_change = false;
    store_->after_save = [&] { other_saved.set_value(); };
    // The other change needs its own thread because main's step is still under way in this one.
    // Only its save is awaited inside the hook; the thread is joined after main's step has
    // answered.
    other = std::thread([&] { EXPECT_EQ(outcome(add_card("project-bbbbbbbbbb", "Later", "Kept.")), "ok"); });
    other_saved.get_future().wait();
  };
  WorkspaceResult<WorkspaceState> failed = add_card("main", "First", "Also kept.");
  other.join();
  store_->after_save = nullptr;

  EXPECT_EQ(outcome(failed), "cannot write project history: disk quota exceeded");
  // First stays although its entry failed: Later was saved on top of it, and going back to the
  // state before First would have lost Later too.
  EXPECT_THAT(card_titles(project_of("main")), ElementsAre("First", "Later"));
  EXPECT_THAT(card_titles(project_of("project-bbbbbbbbbb")), ElementsAre("First", "Later"));
  EXPECT_THAT(card_titles(on_disk(root)), ::testing::UnorderedElementsAre("First", "Later"));
}

TEST_F(WorkspaceTest, ASettingsChangeMovesTheCursorWithoutAnUndoStep) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(workspace::set_screenplay_mode(*workspace_, "main", true)), "ok");
  EXPECT_FALSE(history_of("main").can_undo);
  EXPECT_TRUE(on_disk(root).screenplay_mode);

  // The cursor names the saved state, so reopening finds no change made outside the program.
  workspace_->close_project_session("main");
  // A new workspace holds nothing from the old one, so the opening has only the files and the
  // history to go by.
  workspace_ = make_workspace();
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  // A cursor left at the state before the setting would make the opening see a difference and
  // record it, and there would be something to undo.
  EXPECT_FALSE(history_of("main").can_undo);

  // A failed alignment does not fail the change.
  recorder_->fail_align = true;
  // Unlike a failed entry for a recorded change, which takes the change back, a failed move of the
  // cursor leaves the new setting in the session and on disk.
  WorkspaceResult<WorkspaceState> changed = workspace::set_screenplay_mode(*workspace_, "main", false);
  recorder_->fail_align = false;
  ASSERT_EQ(outcome(changed), "ok");
  EXPECT_FALSE(open_state(*changed).project().screenplay_mode);
  EXPECT_FALSE(on_disk(root).screenplay_mode);
}

TEST_F(WorkspaceTest, AChangeInsideAGroupIsSharedAtOnceAndRecordedAtItsEnd) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(workspace_->open_project_session("project-bbbbbbbbbb", root)), "ok");
  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "Bulk edit")), "ok");
  ASSERT_EQ(outcome(add_card("main", "One", "1")), "ok");
  EXPECT_THAT(card_titles(project_of("project-bbbbbbbbbb")), ElementsAre("One"));
  EXPECT_THAT(card_titles(on_disk(root)), ElementsAre("One"));
  // The card is already saved and shown in both windows, but while the group is open it adds no
  // step to undo.
  EXPECT_FALSE(history_of("main").can_undo);
  // Another window's change is recorded on its own.
  ASSERT_EQ(outcome(rename_first_board("project-bbbbbbbbbb", "Plot")), "ok");
  // The group belongs to the window that began it, so the rename from the other window gets its
  // step at once. The history is shared, so main sees that step as well.
  EXPECT_TRUE(history_of("main").can_undo);
}

TEST_F(WorkspaceTest, EveryProjectOperationNeedsASession) {
  // A project is open in main throughout, so the refusals below come from the window that is asked
  // and not from a workspace without projects.
  create("Novel");
  const std::vector<std::pair<std::string, std::function<std::string()>>> operations{
      {"recorded change", [&] { return outcome(rename_first_board("nowhere", "X")); }},
      {"aligned change", [&] { return outcome(workspace::set_screenplay_mode(*workspace_, "nowhere", true)); }},
      {"undo", [&] { return outcome(workspace_->undo_project("nowhere")); }},
      {"redo", [&] { return outcome(workspace_->redo_project("nowhere")); }},
      {"begin group", [&] { return outcome(workspace_->begin_project_history_group("nowhere", "G")); }},
      {"end group", [&] { return outcome(workspace_->end_project_history_group("nowhere")); }},
      {"index status", [&] { return outcome(search_index_status(*workspace_, "nowhere")); }},
      {"rebuild", [&] { return outcome(rebuild_search_index(*workspace_, "nowhere")); }},
      {"search", [&] { return outcome(workspace::search_cards(*workspace_, "nowhere", "x")); }},
      {"card body", [&] { return outcome(workspace::load_card_body(*workspace_, "nowhere", "x")); }},
      {"get sessions", [&] { return outcome(get_board_sessions(*workspace_, "nowhere")); }},
      {"set sessions", [&] { return outcome(set_board_sessions(*workspace_, "nowhere", json::Value())); }},
      {"save template", [&] { return outcome(save_as_template(*workspace_, "nowhere", "T")); }},
      {"cover", [&] { return outcome(workspace::set_project_cover(*workspace_, "nowhere", "a.png", {})); }},
      {"clear cover", [&] { return outcome(workspace::clear_project_cover(*workspace_, "nowhere")); }},
      {"card window", [&] { return outcome(workspace_->card_window_session("nowhere", "card-x", "x")); }},
      {"settings",
       [&] {
         return outcome(workspace::update_project_settings(*workspace_, "nowhere", "N", std::nullopt, false, true,
                                                           "hard", true, "wide", std::nullopt, std::nullopt));
       }},
  };
  for (const auto& [name, run] : operations) EXPECT_EQ(run(), "no project is open in this window") << name;
  // Asking for the session of a window without a project is not an error: it answers with a state
  // that says so. Closing such a window, just below, must pass without an exception.
  EXPECT_EQ(records::workspace_state_response(workspace_->session_for_window("nowhere")),
            "{\"kind\":\"no-project-open\"}");
  workspace_->close_project_session("nowhere");
}

TEST_F(WorkspaceTest, AHolderThatFailedPoisonsTheWorkspaceLock) {
  create("Novel");
  // The exception leaves the step while it holds the workspace lock, so the change may be half
  // made. From then on every use of the lock is refused, even though the store works again.
  store_->throw_on_hydrate = true;
  EXPECT_THROW((void)add_card("main", "Card", "Body"), std::runtime_error);
  store_->throw_on_hydrate = false;
  EXPECT_EQ(outcome(add_card("main", "Card", "Body")), "workspace lock poisoned");
  EXPECT_EQ(outcome(search_index_status(*workspace_, "main")), "workspace lock poisoned");
  // This call returns a plain state with no place for an error, so the poisoned lock shows as an
  // exception here and as an error text in the calls above.
  EXPECT_THROW(workspace_->session_for_window("main"), PoisonedLock);
}

// A load that throws while the opening holds the history's write lock leaves that lock as it
// found it: the next opening, and the steps after it, are recorded.
TEST_F(WorkspaceTest, ALoadThatThrowsLeavesTheHistoryWriteLockSound) {
  const fs::path root = create("Novel");
  // The project is closed first so that the opening has to load it again and runs into the
  // throwing store.
  workspace_->close_project_session("main");
  store_->throw_on_load = true;
  EXPECT_THROW((void)workspace_->open_project_session("main", root), std::runtime_error);
  store_->throw_on_load = false;
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  const std::size_t cards = project_of("main").cards.size();
  ASSERT_EQ(outcome(add_card("main", "Card", "Body")), "ok");
  EXPECT_EQ(outcome(workspace_->undo_project("main")), "ok");
  // The count is back to what it was before the card, so the card's step was really recorded after
  // the failed opening and could be undone.
  EXPECT_EQ(project_of("main").cards.size(), cards);
}

TEST(PoisoningMutex, OnlyAHolderLeftByAnExceptionPoisons) {
  PoisoningMutex mutex("history group lock poisoned");
  {
    PoisoningMutex::Guard guard = mutex.lock();
    // Unlocking early leaves the guard without the lock when its scope ends. Neither this way nor
    // the plain end of a scope may count as a failure.
    guard.unlock();
  }
  { PoisoningMutex::Guard guard = mutex.lock(); }
  EXPECT_FALSE(mutex.poisoned());
  try {
    PoisoningMutex::Guard guard = mutex.lock();
    // The guard is destroyed while the exception unwinds the block, still holding the lock. That
    // alone sets the poisoned state; the exception being caught just after does not clear it.
    throw std::logic_error("holder failed");
  } catch (const std::logic_error&) {
  }
  EXPECT_TRUE(mutex.poisoned());
  try {
    (void)mutex.lock();
    // Reached only if the lock is granted after all. The exception expected instead carries the
    // text given to the mutex when it was made, so a caller can tell which lock failed.
    ADD_FAILURE() << "locking a poisoned mutex succeeded";
  } catch (const PoisonedLock& poisoned) {
    EXPECT_STREQ(poisoned.what(), "history group lock poisoned");
  }
}

}  // namespace
}  // namespace norvi::workspace
