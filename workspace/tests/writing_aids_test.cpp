// Find and replace across the project, inline comments with their history steps, the
// word-count snapshot and the side files of the writing aids, on real project folders.

#include "aids/comments/comment_store.hpp"
#include "workspace/aid_states.hpp"
#include "workspace/find_replace.hpp"
#include "workspace/inline_comments.hpp"
#include "workspace/side_files.hpp"
#include "workspace/tests/workspace_test_support.hpp"
#include "workspace/word_counts.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::SizeIs;

// Scope and fields are both opened fully, so titles are searched along with bodies. Case
// sensitivity stays at its default, under which "lamp" also finds "Lamp"; a test that needs exact
// case sets the option on the request it gets back.
records::FindRequest find_everywhere(std::string query) {
  records::FindRequest request;
  request.query = std::move(query);
  request.scope.whole_project = true;
  request.fields.all = true;
  return request;
}

// Adds reads of card bodies straight from disk. The project held in memory carries card summaries
// without their text, so a check on project_of alone could not tell whether a body was changed.
class WritingAidsTest : public WorkspaceTest {
 protected:
  // Reads through real_store_ and not store_, whose saves a test can make fail. A failed read is
  // reported as a test failure and gives an empty string, so the calling test runs on to its other
  // checks.
  std::string body_on_disk(const fs::path& root, std::string_view id) {
    store::StoreResult<store::CardDocument> read = real_store_->read_card(root, id);
    EXPECT_EQ(outcome(read), "ok");
    return read.ok() ? read->body.str() : std::string();
  }
  // Bodies come in the order of the project's cards, which lets tests compare them by position.
  // The root must be the folder of the project open in window "main", since the ids come from that
  // window and the texts from the folder.
  std::vector<std::string> bodies_on_disk(const fs::path& root) {
    std::vector<std::string> bodies;
    for (const model::Card& card : project_of("main").cards) bodies.push_back(body_on_disk(root, card.id));
    return bodies;
  }
};

TEST_F(WritingAidsTest, FindSeesBodiesThatAreNotInMemoryAndChangesNothing) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Harbour", "The lamp of the lighthouse.")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Storm", "No lamp tonight.")), "ok");
  // Without this check the test could pass on bodies that happened to be loaded, and would no
  // longer show that the find reads them itself.
  ASSERT_TRUE(project_of("main").cards[0].body.empty());  // summaries only between operations
  const records::HistoryAvailability history = history_of("main");

  WorkspaceResult<records::FindMatchPage> found =
      workspace::find_in_project(*workspace_, "main", find_everywhere("lamp"));
  ASSERT_EQ(outcome(found), "ok");
  EXPECT_EQ(found->total, 2u);
  ASSERT_THAT(found->matches, SizeIs(2));
  EXPECT_EQ(found->matches[0].card_title, "Harbour");
  // Offsets count from zero within the body: "The " takes 0 to 3, so "lamp" starts at 4, and after
  // "No " it starts at 3. Neither title contains the word, which leaves exactly two matches.
  EXPECT_EQ(found->matches[0].start, 4u);
  EXPECT_EQ(found->matches[1].start, 3u);
  EXPECT_EQ(history_of("main"), history);

  // The status is set by hand and stays so for the rest of the test. Find and replace must both
  // refuse rather than answer from a half-built index.
  workspace_->index_states().set_status(root, SearchIndexStatus::Building);
  EXPECT_EQ(outcome(workspace::find_in_project(*workspace_, "main", find_everywhere("lamp"))), "INDEX_NOT_READY");
  EXPECT_EQ(outcome(workspace::replace_in_project(*workspace_, "main",
                                                  {find_everywhere("lamp"), "torch", true, std::nullopt})),
            "INDEX_NOT_READY");
  // This window has no project, so the answer is the missing project and not the index, although
  // the other project's index is still marked as building.
  EXPECT_EQ(outcome(workspace::find_in_project(*workspace_, "card-nobody", find_everywhere("lamp"))),
            std::string(kNoProjectOpenText));
}

TEST_F(WritingAidsTest, AReplaceIsOneHistoryStepThatUndoBringsBack) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Lamp room", "lamp, lamp and lamp")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Dock", "One lamp.")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Sea", "Nothing here.")), "ok");
  const std::vector<std::string> before = bodies_on_disk(root);

  WorkspaceResult<records::ReplaceResult<WorkspaceState>> replaced =
      workspace::replace_in_project(*workspace_, "main", {find_everywhere("lamp"), "torch", true, std::nullopt});
  ASSERT_EQ(outcome(replaced), "ok");
  // One match in the title "Lamp room", three in its body and one in the Dock body make 5. The
  // replacement goes in as typed: "Lamp room" becomes "torch room", without taking over the
  // capital.
  EXPECT_EQ(replaced->replaced, 5u);
  EXPECT_THAT(bodies_on_disk(root), ElementsAre("torch, torch and torch", "One torch.", "Nothing here."));
  EXPECT_EQ(card_titles(project_of("main"))[0], "torch room");

  // A single undo has to restore two bodies and a title. Were each card a step of its own, one
  // undo would leave part of the replacement in place.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_EQ(bodies_on_disk(root), before);
  EXPECT_EQ(card_titles(project_of("main"))[0], "Lamp room");

  // Nothing to change: the count is answered, nothing recorded (redo stays possible).
  const records::HistoryAvailability history = history_of("main");
  records::FindRequest exact = find_everywhere("lamp");
  // With exact case the title's "Lamp" drops out, leaving 3 + 1 = 4 matches. Each is replaced by
  // the same text, so the count is not zero although no card changes.
  exact.options.case_sensitive = true;
  WorkspaceResult<records::ReplaceResult<WorkspaceState>> same =
      workspace::replace_in_project(*workspace_, "main", {exact, "lamp", true, std::nullopt});
  ASSERT_EQ(outcome(same), "ok");
  EXPECT_EQ(same->replaced, 4u);
  EXPECT_EQ(history_of("main"), history);
}

TEST_F(WritingAidsTest, AReplaceThatCannotBeSavedChangesNoCard) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "One", "the lamp")), "ok");
  ASSERT_EQ(outcome(add_card("main", "Two", "a lamp")), "ok");
  const std::vector<std::string> before = bodies_on_disk(root);
  // The failure is switched on only after the cards and the earlier bodies are in place, and off
  // again before the checks, so that just the replace meets it.
  store_->fail_saves = true;
  EXPECT_NE(
      outcome(workspace::replace_in_project(*workspace_, "main", {find_everywhere("lamp"), "x", true, std::nullopt})),
      "ok");
  store_->fail_saves = false;
  EXPECT_EQ(bodies_on_disk(root), before);
  // The failed replace must not leave the project unsearchable either: find still answers and sees
  // the word in both cards.
  EXPECT_EQ(outcome(workspace::find_in_project(*workspace_, "main", find_everywhere("lamp"))), "ok");
  EXPECT_THAT(workspace::find_in_project(*workspace_, "main", find_everywhere("lamp"))->matches, SizeIs(2));
}

TEST_F(WritingAidsTest, CommentChangesAreHistoryStepsOfTheirOwn) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Harbour", "The lamp of the lighthouse.")), "ok");
  const std::string card = project_of("main").cards[0].id;
  // Comments are kept in a file per card, named after the card's id. The path is built here by
  // hand so that the test can see the file itself and not just what the listing reports.
  const fs::path file = aids::comments_folder(root) / (card + ".json");

  // The range is half open: "lamp" takes the four characters from 4 up to, but not including, 8.
  WorkspaceResult<records::InlineComment> made = workspace::create_inline_comment(
      *workspace_, "main", {card, records::CommentTag::idea, "brighter?", {"lamp", 4, 8}});
  ASSERT_EQ(outcome(made), "ok");
  EXPECT_TRUE(fs::exists(file));
  EXPECT_THAT(*workspace::list_inline_comments(*workspace_, "main", std::nullopt), SizeIs(1));
  EXPECT_EQ(workspace::get_inline_comments_meta(*workspace_, "main")->last_tag, records::CommentTag::idea);

  // Only the third value is given, which marks the comment resolved. This is the second history
  // step after the creation, and the undos below rely on that order.
  ASSERT_EQ(
      outcome(workspace::update_inline_comment(*workspace_, "main", made->id, {std::nullopt, std::nullopt, true})),
      "ok");
  EXPECT_TRUE(workspace::list_inline_comments(*workspace_, "main", card)->at(0).resolved);

  // An unknown id writes nothing and records nothing.
  const records::HistoryAvailability history = history_of("main");
  WorkspaceResult<std::optional<records::InlineComment>> none = workspace::update_inline_comment(
      *workspace_, "main", "comment-none", {std::string("x"), std::nullopt, std::nullopt});
  ASSERT_EQ(outcome(none), "ok");
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(history_of("main"), history);

  // The first undo takes back the resolving and leaves the comment, the second takes back its
  // creation. If the two shared a step, the list would be empty here and at(0) would throw.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_FALSE(workspace::list_inline_comments(*workspace_, "main", card)->at(0).resolved);
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_TRUE(workspace::list_inline_comments(*workspace_, "main", std::nullopt)->empty());
  // One redo brings back the creation alone; the resolving would need another.
  ASSERT_EQ(outcome(workspace_->redo_project("main")), "ok");
  EXPECT_THAT(*workspace::list_inline_comments(*workspace_, "main", std::nullopt), SizeIs(1));

  // The card id becomes part of a file name, so "../x" would lead out of the comments folder. It
  // is refused as an id before any text or range matters.
  EXPECT_EQ(outcome(workspace::create_inline_comment(*workspace_, "main",
                                                     {"../x", records::CommentTag::note, "", {"a", 0, 1}})),
            "invalid card id");
  EXPECT_EQ(outcome(workspace::list_inline_comments(*workspace_, "nobody", std::nullopt)),
            std::string(kNoProjectOpenText));
}

TEST_F(WritingAidsTest, CommentsInsideAnOpenGroupRecordNothingOfTheirOwn) {
  create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Harbour", "The lamp.")), "ok");
  const std::string card = project_of("main").cards[0].id;
  // Taken before the group opens, so the comparison covers the opening of the group as well as the
  // comment made inside it. The group stays open to the end of the test.
  const records::HistoryAvailability history = history_of("main");
  ASSERT_EQ(outcome(workspace_->begin_project_history_group("main", "Edit")), "ok");
  ASSERT_EQ(outcome(workspace::create_inline_comment(*workspace_, "main",
                                                     {card, records::CommentTag::note, "", {"lamp", 4, 8}})),
            "ok");
  EXPECT_EQ(history_of("main"), history);
  // Leaving the history alone does not mean the comment is held back: it can be listed while the
  // group is still open.
  EXPECT_THAT(*workspace::list_inline_comments(*workspace_, "main", card), SizeIs(1));
}

TEST_F(WritingAidsTest, TheSnapshotCountsTheCardTheBoardOrTheLatestDay) {
  const fs::path root = create("Novel");
  ASSERT_EQ(outcome(add_card("main", "Harbour", "one two three")), "ok");
  const model::Project project = project_of("main");
  const std::string card = project.cards[0].id;
  const std::string board = project.boards[0].id;

  // The state is written straight to the project's file, and the snapshot has to pick it up from
  // there. The days are not in date order: the first entry is the later of the two ordinary ones,
  // so taking the last entry would give a wrong total.
  records::WordCountState state;
  state.settings.daily_goal_words = 500;
  // The day far ahead came from a machine whose clock runs ahead: it is not the latest day yet.
  state.days = {records::WritingDay{"2026-02-02", 0, 900, 900, false, {}},
                records::WritingDay{"2026-01-01", 0, 1200, 1200, false, {}},
                records::WritingDay{"2999-01-01", 900, 7000, 6100, false, {}}};
  ASSERT_EQ(outcome(write_word_count_state(root, state)), "ok");

  // On failure this reports and returns an empty snapshot, so the checks below compare against
  // defaults instead of reading a result that is not there.
  auto snapshot = [&](records::WordCountContext context) {
    WorkspaceResult<records::WordCountSnapshot> s = workspace::get_word_count_snapshot(*workspace_, "main", context);
    EXPECT_EQ(outcome(s), "ok");
    return s.ok() ? *s : records::WordCountSnapshot{};
  };
  // With neither board nor card named, the total comes from the latest day that is not ahead of
  // the clock, here 900.
  EXPECT_EQ(snapshot({std::nullopt, std::nullopt, std::nullopt}).total, 900);
  // The title counts too: one word in "Harbour" and three in the body make 4.
  EXPECT_EQ(snapshot({board, card, std::nullopt}).total, 4);
  // An unknown card falls back to the board, whose one card gives the same 4. An unknown board,
  // next, gives 0 and does not fall back to the day's 900.
  EXPECT_EQ(snapshot({board, std::string("no-card"), std::nullopt}).total, 4);
  EXPECT_EQ(snapshot({std::string("no-board"), std::nullopt, std::nullopt}).total, 0);
  // Line breaks and tabs part words just as spaces do, so "a\nb\tc" is three words.
  const records::WordCountSnapshot selection = snapshot({std::nullopt, std::nullopt, std::string("a\nb\tc")});
  EXPECT_EQ(selection.selection_words, 3);
  EXPECT_EQ(selection.daily_goal_words, 500);
  EXPECT_TRUE(selection.show_daily_goal_progress);
}

TEST_F(WritingAidsTest, WordCountAndSpellingFilesAreWrittenOnlyByChanges) {
  const fs::path root = create("Novel");
  const fs::path word_count = side_file_path(root, kWordCountFile);
  // Clears away any file left by the setup, so that its absence after the read shows that reading
  // creates nothing. Removing a file that does not exist is no error.
  fs::remove(word_count);
  EXPECT_EQ(*workspace::get_word_count_state(*workspace_, "main"), records::WordCountState{});
  EXPECT_FALSE(fs::exists(word_count));

  records::WordCountSettingsPatch patch;
  patch.daily_goal_words = 300;
  ASSERT_EQ(outcome(workspace::set_word_count_settings(*workspace_, "main", patch)), "ok");
  // The patch is emptied first; otherwise it would name the goal of 300 again, and the check that
  // unnamed settings survive would prove nothing.
  patch = {};
  patch.count_title = false;
  WorkspaceResult<records::WordCountState> patched = workspace::set_word_count_settings(*workspace_, "main", patch);
  EXPECT_EQ(patched->settings.daily_goal_words, 300);  // a patch leaves what it does not name
  EXPECT_FALSE(patched->settings.count_title);
  // Goals are replaced as a whole, unlike the patch above: leaving the daily goal out clears the
  // 300.
  WorkspaceResult<records::WordCountState> goals = workspace::set_writing_goals(*workspace_, "main", {});
  EXPECT_EQ(goals->settings.daily_goal_words, std::nullopt);
  ASSERT_EQ(outcome(workspace::flag_import_day(*workspace_, "main", "2026-01-05", 10, 40)), "ok");
  // The day's net is the second count less the first, 40 - 10 = 30.
  EXPECT_EQ(workspace::get_word_count_state(*workspace_, "main")->days.at(0).net_words, 30);

  // An unreadable file reads as the default and is kept aside before the next write.
  write_text(side_file_path(root, kSpellingFile), "{\"learnedWords\": [1]}");
  // The text is well-formed JSON, but a learned word must be a string and not a number. The wrong
  // shape is enough for the whole file to count as unreadable.
  EXPECT_EQ(*workspace::get_spelling_state(*workspace_, "main"), records::SpellingProjectState{});
  WorkspaceResult<records::SpellingProjectState> learned =
      workspace::learn_spelling_word(*workspace_, "main", "Elsinore");
  ASSERT_EQ(outcome(learned), "ok");
  EXPECT_THAT(learned->learned_words, ElementsAre("Elsinore"));
  EXPECT_EQ(read_text(side_file_path(root, std::string(kSpellingFile) + ".corrupt")), "{\"learnedWords\": [1]}");
  // Learned words are compared without regard to case, so the second spelling adds nothing and the
  // first one stays.
  EXPECT_THAT(workspace::learn_spelling_word(*workspace_, "main", "ELSINORE")->learned_words, ElementsAre("Elsinore"));
  EXPECT_THAT(workspace::ignore_spelling_word(*workspace_, "main", "Yorick")->ignored_words, ElementsAre("Yorick"));

  // Each state every window holds a copy of: a window's change of the state it read is stored
  // only while the stored one is still that; a change made from a state another window changed
  // since is refused and leaves the file as it was.
  const auto stored_only_over_expected = [&](std::string_view file, auto get, auto set, auto change, auto other) {
    // The state as first read serves as the expected one for both writes. It still matches at the
    // first write; that write makes it stale, so the second is refused. This holds only if change
    // really alters the state.
    const auto read = *get(*workspace_, "main");
    const auto mine = change(read);
    ASSERT_EQ(outcome(set(*workspace_, "main", mine, read)), "ok") << file;
    const std::string written = read_text(side_file_path(root, file));
    EXPECT_EQ(outcome(set(*workspace_, "main", other(read), read)), std::string(workspace::kStateChangedMeanwhileText))
        << file;
    // The file is compared as text and then read back as a state, so neither a rewrite of the file
    // nor a differing answer from the getter would go unnoticed.
    EXPECT_EQ(read_text(side_file_path(root, file)), written) << file;
    EXPECT_EQ(*get(*workspace_, "main"), mine) << file;
  };
  stored_only_over_expected(
      kSpellingFile, workspace::get_spelling_state,
      [](Workspace& w, std::string_view window, const records::SpellingProjectState& state,
         const records::SpellingProjectState& expected) {
        return workspace::set_spelling_state(w, window, state, expected);
      },
      [](records::SpellingProjectState s) {
        s.ignored_words.push_back("Ophelia");
        return s;
      },
      [](records::SpellingProjectState s) {
        // By now "Elsinore" is learned, so clearing the list is a real change. Were it let
        // through, it would lose that word and the "Ophelia" just stored.
        s.learned_words.clear();
        return s;
      });
  stored_only_over_expected(
      kGrammarHighlightingFile, workspace::get_grammar_highlighting_state,
      [](Workspace& w, std::string_view window, const records::GrammarHighlightingState& state,
         const records::GrammarHighlightingState& expected) {
        return workspace::set_grammar_highlighting_state(w, window, state, expected);
      },
      [](records::GrammarHighlightingState s) {
        // Flipping the flag, rather than setting it, gives a different state whatever the default
        // is.
        s.enabled = !s.enabled;
        return s;
      },
      [](records::GrammarHighlightingState s) {
        s.categories["nouns"] = true;
        return s;
      });

  records::GrammarHighlightingState grammar{true, {{"nouns", true}, {"verbs", false}}};
  // No expected state is passed here, and the write goes through over the state stored by the
  // check above.
  EXPECT_EQ(*workspace::set_grammar_highlighting_state(*workspace_, "main", grammar), grammar);
  EXPECT_EQ(*workspace::get_grammar_highlighting_state(*workspace_, "main"), grammar);
  // Two expansions share "sig" on purpose: both must come back, neither merged nor dropped.
  records::ProjectExpansionsState expansions{{{"sig", "Yours"}, {"sig", "Again"}}};
  EXPECT_EQ(*workspace::set_project_expansions_state(*workspace_, "main", expansions), expansions);
  EXPECT_EQ(*workspace::get_project_expansions_state(*workspace_, "main"), expansions);
  EXPECT_EQ(outcome(workspace::get_spelling_state(*workspace_, "nobody")), std::string(kNoProjectOpenText));
}

}  // namespace
}  // namespace norvi::workspace
