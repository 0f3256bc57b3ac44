// The workspace state answered through the card form cache: over a run of edits, undo, redo,
// changes made to the files outside the program, deletions and renames, every answer has the
// bytes a fresh writing of the window's state gives (for a page that keeps the cards of its
// answers: once the cards it holds are put in place of their numbers), and a change of one card
// writes only that card afresh.

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/records/card_form_cache.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/tests/command_harness.hpp"
#include "workspace/project_session.hpp"

namespace norvi::ipc::testing {
namespace {

// A page that keeps the cards and boards of its answers, as the web page's bridge does: a
// number in a state's cards is the card at that place of the answer the call named, and so for
// its boards.
struct KeepingPage {
  std::map<std::uint64_t, std::map<std::string, json::Array>> lists;  // by answer, then "cards" or "boards"
  std::uint64_t newest = 0;

  json::Value take(const std::string& text, const AnswerCards& cards) {
    json::Value value = json::parse_json_value(text).value();
    if (cards.answer == 0) return value;
    json::Value* state = cards.at.empty() ? &value : value.as_object().find(cards.at);
    for (const char* kind : {"cards", "boards"}) {
      json::Array& list = state->as_object().find("project")->as_object().find(kind)->as_array();
      if (cards.base != 0) {
        const json::Array& base = lists.at(cards.base).at(kind);
        for (json::Value& item : list) {
          if (item.is_number()) item = base.at(item.as_unsigned());
        }
      }
      lists[cards.answer][kind] = list;
    }
    newest = std::max(newest, cards.answer);
    return value;
  }
};

// How many of the state's cards (or boards) an answer names by number.
std::size_t named_items(const std::string& text, const char* kind) {
  const json::Value value = json::parse_json_value(text).value();
  std::size_t named = 0;
  for (const json::Value& item : value.find("project")->find(kind)->as_array()) named += item.is_number() ? 1 : 0;
  return named;
}
std::size_t named_cards(const std::string& text) { return named_items(text, "cards"); }

class StateAnswerTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    root_ = make_project("Novel");
    ASSERT_TRUE(open(root_).ok);
    const model::Project project = current();
    board_ = project.boards.front().id;
    column_ = project.boards.front().columns.front().id;
  }

  model::Project current() { return workspace_->session_for_window("main").open()->project(); }

  // The state the window holds, written afresh (no cached forms).
  std::string fresh_state() { return json::to_compact(workspace_->session_for_window("main")); }

  // Calls the command and checks that its answer, when it is the state, and the state asked for
  // right after are both the fresh writing's bytes.
  // With `keeping_`, as a page that keeps its cards asks and takes them up.
  void step(const std::string& command, const std::string& args) {
    SCOPED_TRACE(command + " " + args);
    if (keeping_) {
      auto [answer, cards] = call_holding(command, args, page_.newest);
      ASSERT_TRUE(answer.ok) << answer;
      const json::Value taken = page_.take(answer.text, cards);
      if (answer.text.starts_with(R"({"kind":)")) {
        EXPECT_EQ(taken, json::parse_json_value(fresh_state()).value());
      }
      auto [state, state_cards] = call_holding("workspace_state", "{}", page_.newest);
      ASSERT_TRUE(state.ok) << state;
      EXPECT_NE(state_cards.answer, 0u);
      EXPECT_EQ(page_.take(state.text, state_cards), json::parse_json_value(fresh_state()).value());
      return;
    }
    const Answer answer = call(command, args);
    ASSERT_TRUE(answer.ok) << answer;
    if (answer.text.starts_with(R"({"kind":)")) {
      EXPECT_EQ(answer.text, fresh_state());
    }
    const Answer state = call("workspace_state");
    ASSERT_TRUE(state.ok) << state;
    EXPECT_EQ(state.text, fresh_state());
  }

  std::string card_titled(const std::string& title) {
    for (const model::Card& card : current().cards) {
      if (card.title == title) return card.id;
    }
    ADD_FAILURE() << "no card " << title;
    return "";
  }

  std::string update(const std::string& card, const std::string& title, const std::string& body) {
    return R"({"card":")" + card + R"(","title":")" + title + R"(","body":")" + body + R"(","fields":{}})";
  }

  // The card file holding `text`, rewritten with `text` replaced by `by`, as another program would.
  void edit_file_outside(const std::string& text, const std::string& by) {
    for (const auto& entry : fs::directory_iterator(root_ / "cards")) {
      std::ifstream in(entry.path());
      std::stringstream content;
      content << in.rdbuf();
      std::string bytes = content.str();
      const std::size_t at = bytes.find(text);
      if (at == std::string::npos) continue;
      bytes.replace(at, text.size(), by);
      in.close();
      std::ofstream(entry.path(), std::ios::trunc) << bytes;
      return;
    }
    ADD_FAILURE() << "no card file holds " << text;
  }

  fs::path root_;
  std::string board_;
  std::string column_;
  bool keeping_ = false;
  KeepingPage page_;
};

class StateAnswerRun : public StateAnswerTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    StateAnswerTest::SetUp();
    keeping_ = GetParam();
  }
};

INSTANTIATE_TEST_SUITE_P(Pages, StateAnswerRun, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "KeepingCards" : "Whole"; });

TEST_P(StateAnswerRun, EveryAnswerHasTheFreshBytesOverEditsUndoRedoOutsideChangesDeletionsAndRenames) {
  for (const char* title : {"One", "Two", "Three", "Four"}) {
    step("create_card", args_of({{"board", board_}, {"column", column_}, {"title", title}}));
  }
  const std::string one = card_titled("One");
  const std::string two = card_titled("Two");
  const std::string three = card_titled("Three");
  step("update_card", update(one, "One", "The tide is out."));
  step("update_card", update(two, "Two", "Lamps \\\"along\\\" the quay\\n\\nand a second paragraph."));
  step("create_project_field", R"({"label":"Mood","kind":{"type":"text"}})");
  step("update_card_field", R"({"card":")" + three + R"(","field":"mood","value":"grim"})");
  step("update_card_face_style", R"({"card":")" + three + R"(","faceColorId":"rose","faceGradientId":null})");
  step("undo_project", "{}");
  step("undo_project", "{}");
  step("redo_project", "{}");
  edit_file_outside("Lamps", "Boats");
  step("update_card", update(one, "One", "The tide comes in."));
  step("open_project", args_of({{"root", root_.string()}}));
  edit_file_outside("tide comes", "tide turns");
  step("open_project", args_of({{"root", root_.string()}}));
  step("update_card", update(two, "Second", "Boats along the quay."));  // a rename
  step("trash_card", R"({"card":")" + one + R"("})");
  step("undo_project", "{}");
  step("redo_project", "{}");
  step("create_card", args_of({{"board", board_}, {"column", column_}, {"title", "One"}}));  // a new card, a kept title
  EXPECT_EQ(current().cards.size(), 4u);
}

TEST_F(StateAnswerTest, AChangeOfOneCardWritesOnlyThatCardAfresh) {
  for (const char* title : {"One", "Two", "Three", "Four", "Five"}) {
    ASSERT_TRUE(call("create_card", args_of({{"board", board_}, {"column", column_}, {"title", title}})).ok);
  }
  ASSERT_TRUE(call("workspace_state").ok);
  const records::CardFormCache& forms = services_->answers->card_forms();
  const std::uint64_t before = forms.fresh_count();
  ASSERT_TRUE(call("workspace_state").ok);
  EXPECT_EQ(forms.fresh_count(), before);
  const Answer changed = call("update_card", update(card_titled("Three"), "Three", "Words."));
  ASSERT_TRUE(changed.ok) << changed;
  EXPECT_EQ(changed.text, fresh_state());
  EXPECT_EQ(forms.fresh_count(), before + 1);
}

TEST_F(StateAnswerTest, AKeepingPageIsWrittenOnlyTheCardsItDoesNotHold) {
  for (const char* title : {"One", "Two", "Three", "Four", "Five"}) {
    ASSERT_TRUE(call("create_card", args_of({{"board", board_}, {"column", column_}, {"title", title}})).ok);
  }
  auto [first, first_cards] = call_holding("workspace_state", "{}", 0);
  ASSERT_TRUE(first.ok) << first;
  EXPECT_EQ(first.text, fresh_state());  // nothing held: every card whole
  EXPECT_EQ(first_cards.base, 0u);
  page_.take(first.text, first_cards);

  auto [changed, changed_cards] = call_holding("update_card", update(card_titled("Three"), "Three", "Words."), page_.newest);
  ASSERT_TRUE(changed.ok) << changed;
  EXPECT_EQ(changed_cards.base, first_cards.answer);
  EXPECT_EQ(named_cards(changed.text), current().cards.size() - 1);
  EXPECT_EQ(named_items(changed.text, "boards"), current().boards.size());  // a card's text moves no board
  EXPECT_LT(changed.text.size(), fresh_state().size());
  EXPECT_EQ(page_.take(changed.text, changed_cards), json::parse_json_value(fresh_state()).value());

  // A card moved to the top of its column changes that board alone, which is written whole.
  ASSERT_TRUE(call("create_board", args_of({{"name", "Second"}})).ok);
  auto [listed, listed_cards] = call_holding("workspace_state", "{}", page_.newest);
  page_.take(listed.text, listed_cards);
  auto [moved, moved_cards] = call_holding(
      "move_card",
      R"({"board":")" + board_ + R"(","card":")" + card_titled("Three") + R"(","column":")" + column_ + R"(","index":0})",
      page_.newest);
  ASSERT_TRUE(moved.ok) << moved;
  EXPECT_EQ(named_items(moved.text, "boards"), current().boards.size() - 1);
  EXPECT_EQ(page_.take(moved.text, moved_cards), json::parse_json_value(fresh_state()).value());

  // Another window cannot name this window's cards, and a window that is gone keeps none.
  ASSERT_TRUE(workspace_->open_project_session("board-other", root_).ok());
  auto [other, other_cards] = call_holding("workspace_state", "{}", changed_cards.answer, "board-other");
  EXPECT_NE(other_cards.answer, 0u);
  EXPECT_EQ(other_cards.base, 0u);
  EXPECT_EQ(named_cards(other.text), 0u);
  services_->answers->card_lists().forget_window("main");
  auto [again, again_cards] = call_holding("workspace_state", "{}", changed_cards.answer);
  EXPECT_EQ(again_cards.base, 0u);
  EXPECT_EQ(again.text, fresh_state());
}

TEST_F(StateAnswerTest, AnUndoAndARedoNameEveryCardThePageHoldsUnchanged) {
  for (const char* title : {"One", "Two", "Three", "Four", "Five"}) {
    ASSERT_TRUE(call("create_card", args_of({{"board", board_}, {"column", column_}, {"title", title}})).ok);
  }
  auto [edited, edited_cards] = call_holding("update_card", update(card_titled("Two"), "Two edited", "Words."), 0);
  ASSERT_TRUE(edited.ok) << edited;
  page_.take(edited.text, edited_cards);
  for (const char* command : {"undo_project", "redo_project"}) {
    SCOPED_TRACE(command);
    const json::Array held = page_.lists.at(page_.newest).at("cards");
    auto [moved, moved_cards] = call_holding(command, "{}", page_.newest);
    ASSERT_TRUE(moved.ok) << moved;
    // Every card the page holds unchanged is named, whatever else the step changed.
    const json::Value fresh = json::parse_json_value(fresh_state()).value();
    std::size_t unchanged = 0;
    for (const json::Value& card : fresh.find("project")->find("cards")->as_array()) {
      unchanged += std::find(held.begin(), held.end(), card) != held.end() ? 1 : 0;
    }
    EXPECT_GE(unchanged, 3u);
    EXPECT_EQ(named_cards(moved.text), unchanged);
    EXPECT_EQ(page_.take(moved.text, moved_cards), fresh);
  }
}

TEST_F(StateAnswerTest, APageNamingAListNoLongerKeptIsAnsweredWhole) {
  auto [first, first_cards] = call_holding("workspace_state", "{}", 0);
  ASSERT_NE(first_cards.answer, 0u);
  for (std::size_t i = 0; i < records::AnsweredCardLists::kListsPerWindow; ++i) {
    ASSERT_TRUE(call_holding("workspace_state", "{}", 0).first.ok);
  }
  auto [late, late_cards] = call_holding("workspace_state", "{}", first_cards.answer);
  ASSERT_TRUE(late.ok) << late;
  EXPECT_EQ(late_cards.base, 0u);
  EXPECT_EQ(late.text, fresh_state());
  // Answers that carry no state say nothing of cards, and a window whose project is closed
  // keeps none.
  auto [status, status_cards] = call_holding("search_index_status", "{}", late_cards.answer);
  EXPECT_EQ(status_cards.answer, 0u);
  auto [closed, closed_cards] = call_holding("close_project", "{}", late_cards.answer);
  ASSERT_TRUE(closed.ok) << closed;
  EXPECT_EQ(closed_cards.answer, 0u);
  EXPECT_EQ(services_->answers->card_lists().kept_count("main"), 0u);
}

// The folder's files as another program leaves them between a close and the next opening.
struct FolderChange {
  const char* name;
  std::function<void(const fs::path& root)> change;
};

// The card file holding `text`, or an empty path.
fs::path card_file_holding(const fs::path& root, const std::string& text) {
  for (const auto& entry : fs::directory_iterator(root / "cards")) {
    std::ifstream in(entry.path());
    std::stringstream content;
    content << in.rdbuf();
    if (content.str().find(text) != std::string::npos) return entry.path();
  }
  return {};
}

std::string bytes_of_file(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// `file` rewritten with `text` replaced by `by`; with `same_time`, its modification time put back.
void rewrite(const fs::path& file, const std::string& text, const std::string& by, bool same_time) {
  ASSERT_FALSE(file.empty());
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  std::string bytes = bytes_of_file(file);
  const std::size_t at = bytes.find(text);
  ASSERT_NE(at, std::string::npos) << file;
  bytes.replace(at, text.size(), by);
  std::ofstream(file, std::ios::trunc) << bytes;
  if (same_time) {
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
}

// Reopening in the same program (the answers' card forms and the store's and the history's
// caches warm from the opening before) answers what an opening with every cache off answers,
// whatever changed in the folder meanwhile.
TEST_F(StateAnswerTest, AReopeningAnswersWhatALoadWithEveryCacheOffGives) {
  const FolderChange changes[] = {
      {"untouched", [](const fs::path&) {}},
      {"a card rewritten in place, its time put back",
       [](const fs::path& root) { rewrite(card_file_holding(root, "tide"), "tide", "tids", true); }},
      {"a longer body",
       [](const fs::path& root) { rewrite(card_file_holding(root, "Lamps"), "Lamps", "Lamps and lanterns", false); }},
      {"a card file renamed",
       [](const fs::path& root) {
         const fs::path file = card_file_holding(root, "Gulls");
         ASSERT_FALSE(file.empty());
         fs::rename(file, file.parent_path() / ("Renamed" + file.extension().string()));
       }},
      {"a card file removed",
       [](const fs::path& root) {
         const fs::path file = card_file_holding(root, "Nets");
         ASSERT_FALSE(file.empty());
         fs::remove(file);
       }},
      {"a board file edited",
       [](const fs::path& root) {
         const auto board = fs::directory_iterator(root / "boards");
         ASSERT_NE(board, fs::directory_iterator());
         rewrite(board->path(), R"("name": ")", R"("name": "Edited )", false);
       }},
  };
  const std::pair<const char*, const char*> cards[] = {
      {"One", "The tide is out."}, {"Two", "Lamps along the quay."}, {"Three", "Gulls over the roofs."},
      {"Four", "Nets drying on the wall."}, {"Five", "A bell in the fog."}};
  for (const auto& [title, body] : cards) {
    ASSERT_TRUE(call("create_card", args_of({{"board", board_}, {"column", column_}, {"title", title}})).ok);
    ASSERT_TRUE(call("update_card", update(card_titled(title), title, body)).ok);
  }
  for (const FolderChange& change : changes) {
    SCOPED_TRACE(change.name);
    auto [shown, shown_cards] = call_holding("workspace_state", "{}", page_.newest);
    ASSERT_TRUE(shown.ok) << shown;
    page_.take(shown.text, shown_cards);
    ASSERT_TRUE(call_holding("close_project", "{}", page_.newest).first.ok);
    change.change(root_);
    auto [opened, opened_cards] = call_holding("open_project", args_of({{"root", root_.string()}}), page_.newest);
    ASSERT_TRUE(opened.ok) << opened;
    const json::Value answered = page_.take(opened.text, opened_cards);

    auto store = store::make_project_store(nullptr, {}, nullptr, store::StoreCaching::off);
    auto loaded = store->load_project(root_);
    ASSERT_TRUE(loaded.ok()) << loaded.error().text();
    const workspace::ProjectSession off = workspace::new_project_session(root_, std::move(loaded).value());
    EXPECT_EQ(*answered.find("project"), json::parse_json_value(json::to_compact(*off.project)).value());
    EXPECT_EQ(answered, json::parse_json_value(fresh_state()).value());
  }
  // The cards as the changes left them: one renamed, one gone.
  EXPECT_EQ(current().cards.size(), 4u);
}

// The answer caches belong to the services they were made with: switched off, they keep
// nothing and every state goes whole; another services' caches know none of these lists.
TEST_F(StateAnswerTest, TheAnswerCachesAreTheServicesOwnAndSwitchOffWithTheStoreSwitch) {
  auto [kept, kept_cards] = call_holding("workspace_state", "{}", 0);
  ASSERT_TRUE(kept.ok) << kept;
  ASSERT_NE(kept_cards.answer, 0u);
  services_->answers = std::make_shared<AnswerCaches>();
  auto [elsewhere, elsewhere_cards] = call_holding("workspace_state", "{}", kept_cards.answer);
  ASSERT_TRUE(elsewhere.ok) << elsewhere;
  EXPECT_EQ(elsewhere_cards.base, 0u);
  EXPECT_EQ(elsewhere.text, fresh_state());

  services_->answers = std::make_shared<AnswerCaches>(store::StoreCaching::off);
  ASSERT_TRUE(call("create_card", args_of({{"board", board_}, {"column", column_}, {"title", "One"}})).ok);
  auto [whole, whole_cards] = call_holding("workspace_state", "{}", 0);
  ASSERT_TRUE(whole.ok) << whole;
  EXPECT_EQ(whole_cards.answer, 0u);
  EXPECT_EQ(whole.text, fresh_state());
  EXPECT_EQ(services_->answers->card_forms().fresh_count(), 0u);
  EXPECT_EQ(services_->answers->card_lists().kept_count("main"), 0u);
}

}  // namespace
}  // namespace norvi::ipc::testing
