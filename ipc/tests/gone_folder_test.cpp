// A project folder moved, renamed, removed, unmounted or replaced by another project while its
// window is open: every command of the window says so in the same words, nothing is written there
// (not even by a writer that no command check stands before), and a folder that comes back works
// again.

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/model/project_layout.hpp"
#include "ipc/commands.hpp"
#include "ipc/tests/command_harness.hpp"
#include "platform/testing/file_tree.hpp"
#include "workspace/errors.hpp"
#include "workspace/search_index.hpp"
#include "workspace/ui_session.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// What became of the folder, and what the window is then told.
struct Fate {
  const char* name;
  bool replaced;  // another project is at the path, else the project is not there
  std::function<void(const fs::path& root, const fs::path& other)> happen;
};

const std::vector<Fate>& fates() {
  static const std::vector<Fate> kFates{
      {"removed", false, [](const fs::path& root, const fs::path&) { fs::remove_all(root); }},
      {"renamed", false, [](const fs::path& root, const fs::path&) { fs::rename(root, root.string() + " moved"); }},
      // An unmounted drive leaves its empty mount point behind.
      {"unmounted", false,
       [](const fs::path& root, const fs::path&) {
         fs::remove_all(root);
         fs::create_directory(root);
       }},
      {"replaced", true,
       [](const fs::path& root, const fs::path& other) {
         fs::remove_all(root);
         fs::rename(other, root);
       }},
  };
  return kFates;
}

class GoneFolderTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    root_ = make_project("Novel");
    other_ = make_project("Other");
    ASSERT_TRUE(open(root_).ok);
    const model::Project project = workspace_->session_for_window("main").open()->project();
    board_ = project.boards.front().id;
    column_ = project.boards.front().columns.front().id;
    const Answer made = create_card("First");
    ASSERT_TRUE(made.ok) << made;
    card_ = workspace_->session_for_window("main").open()->project().cards.back().id;
    wait_for_session_writes(*workspace_);
  }

  Answer create_card(const std::string& title) {
    return call("create_card", args_of({{"board", board_}, {"column", column_}, {"title", title}}));
  }

  // The command's handler called as it is, past the dispatcher's check of the window's folder: a
  // write that no command check stands before (one written behind a call, a background job's).
  Answer run_handler(const std::string& command, const std::string& args = "{}") {
    const Command* found = find_command(command);
    EXPECT_NE(found, nullptr) << command;
    if (found == nullptr) return {};
    Answer answer;
    Responder responder([&](bool ok, std::string text) { answer = Answer{ok, std::move(text)}; });
    CommandContext context = *context_;
    context.window_label = "main";
    context.command = found->name;
    try {
      found->handler(Invoke{{command, "main", args}, responder}, context);
    } catch (const std::exception& error) {
      answer = Answer{false, error.what()};
    }
    return answer;
  }

  std::string told(const Fate& fate) const {
    return fate.replaced ? workspace::folder_replaced_text(root_) : workspace::folder_gone_text(root_);
  }

  // What is at the project's path after the fate, to compare with afterwards: each entry with a
  // hash of what it holds.
  std::map<std::string, std::size_t> at_root() const {
    std::map<std::string, std::size_t> print;
    for (const auto& [name, held] : platform::testing::file_tree(root_)) print[name] = std::hash<std::string>{}(held);
    return print;
  }

  // Runs `body` once per fate, each time on a program started anew and a project that met it;
  // `untouched` checks that the path still holds what it held after the fate (nothing made where
  // nothing was, another project's files byte for byte), as it must after the body too.
  void after_each_fate(const std::function<void(const Fate&, const std::function<void()>& untouched)>& body) {
    for (const Fate& fate : fates()) {
      SCOPED_TRACE(fate.name);
      TearDown();
      SetUp();
      fate.happen(root_, other_);
      const bool existed = fs::exists(root_);
      const auto before = at_root();
      const std::function<void()> untouched = [&] {
        wait_for_session_writes(*workspace_);
        EXPECT_EQ(fs::exists(root_), existed);
        EXPECT_EQ(at_root(), before);
      };
      body(fate, untouched);
      untouched();
    }
  }

  fs::path root_;
  fs::path other_;
  std::string board_;
  std::string column_;
  std::string card_;
};

// Every command of the registry, from the window whose folder met its fate: one that acts on the
// window's project answers the fate's words whatever its arguments; one declared beside the
// project runs as ever, and neither tells of a folder that "is not a Norvi project".
TEST_F(GoneFolderTest, EveryCommandOfTheWindowTellsWhatBecameOfTheFolder) {
  after_each_fate([&](const Fate& fate, const std::function<void()>& untouched) {
    for (const Command& command : command_table()) {
      // Closing and leaving are tried last, below.
      if (command.name == "close_project" || command.name == "exit_app") continue;
      const Answer answer = call(std::string(command.name));
      if ((command.traits & kBesideTheProject) == 0) {
        EXPECT_FALSE(answer.ok) << command.name;
        EXPECT_EQ(answer.text, told(fate)) << command.name;
      } else {
        EXPECT_NE(answer.text, told(fate)) << command.name;
      }
      EXPECT_THAT(answer.text, Not(HasSubstr("is not a Norvi project"))) << command.name;
    }
    // The window keeps what it shows, and closes without writing there.
    const Answer state = call("workspace_state");
    EXPECT_TRUE(state.ok) << state;
    EXPECT_THAT(state.text, HasSubstr(card_));
    untouched();
    EXPECT_TRUE(call("close_project").ok);
  });
}

// The writers of every entry of the layout, run past the command check: a folder that is gone gets
// nothing back of the project (no ".norvi", no folder of records), and another project in its
// place keeps its files byte for byte. An entry without a row fails.
TEST_F(GoneFolderTest, NoWriterWritesIntoAFolderGoneOrReplaced) {
  using Steps = std::function<void()>;
  const std::map<std::string_view, Steps> writers{
      {".norvi", [&] { run_handler("set_board_sessions", R"({"sessions":{"b1":{"tabs":[]}}})"); }},
      {".norvi/project.json",
       [&] {
         run_handler("update_project_settings",
                     R"({"name":"Renamed","alwaysOpenCardsAsTabs":false,"industryScreenplayTypography":false,)"
                     R"("lineBreaks":"hard","paragraphIndent":false,"pageWidth":"wide"})");
       }},
      {".norvi/fields.json",
       [&] { run_handler("create_project_field", R"({"label":"Mood","kind":{"type":"flag"}})"); }},
      {".norvi/search.sqlite",
       [&] {
         run_handler("search_cards", R"({"query":"First"})");
         run_handler("dismiss_mention", R"({"dismissal":{"sourceCard":")" + card_ + R"(","trackableCard":")" +
                                            card_ + R"(","term":"First","start":0,"end":5}})");
         (void)workspace::rebuild_search_index(*workspace_, "main");
       }},
      {".norvi/ui-session.json",
       [&] { run_handler("update_board_sessions", R"({"changes":{"b1":{"tabs":[]}}})"); }},
      {".norvi/word-count.json",
       [&] { run_handler("set_word_count_settings", R"({"settings":{"countTitle":false,"dailyGoalWords":null}})"); }},
      {".norvi/spelling.json", [&] { run_handler("learn_spelling_word", R"({"word":"Harbour"})"); }},
      {".norvi/grammar-highlighting.json",
       [&] { run_handler("set_grammar_highlighting_state", R"({"state":{"disabledCardIds":[]}})"); }},
      {".norvi/expansions.json",
       [&] {
         run_handler("set_project_expansions_state", R"({"state":{"expansions":[{"trigger":"a","replacement":"A"}]}})");
       }},
      {".norvi/comments",
       [&] {
         run_handler("create_inline_comment",
                     R"({"input":{"cardId":")" + card_ +
                         R"(","tag":"note","body":"","anchor":{"excerpt":"a","start":0,"end":1}}})");
       }},
      {".norvi/memories", [&] { run_handler("run_project_memory_pass"); }},
      {".norvi/conversations", [&] { run_handler("create_conversation", R"({"input":{"title":"Plans"}})"); }},
      {".norvi/history", [&] { run_handler("create_snapshot_tag", R"({"label":"Draft"})"); }},
      {"boards", [&] { run_handler("create_board", R"({"name":"Plot"})"); }},
      {"filters", [&] { run_handler("create_filter", R"({"name":"Loose","criteria":[{"type":"notOnAnyBoard"}]})"); }},
      {"cards",
       [&] {
         run_handler("persist_card_draft", R"({"card":")" + card_ + R"(","title":"First","body":"One two"})");
         run_handler("create_card", args_of({{"board", board_}, {"column", column_}, {"title", "Second"}}));
       }},
      {"attachments",
       [&] { run_handler("set_card_image", R"({"card":")" + card_ + R"(","fileName":"a.png","bytes":[1,2]})"); }},
  };
  after_each_fate([&](const Fate&, const std::function<void()>& untouched) {
    for (const model::layout::ProjectEntry& entry : model::layout::kProjectEntries) {
      SCOPED_TRACE(std::string(entry.path));
      const auto writer = writers.find(entry.path);
      ASSERT_NE(writer, writers.end()) << "no writer in this test writes " << entry.path;
      writer->second();
      untouched();
    }
  });
}

// A folder that comes back (its drive connected again, renamed back) is the window's again: its
// commands run and write there without the project being opened anew.
TEST_F(GoneFolderTest, AFolderThatComesBackWorksAgain) {
  const fs::path away = root_.string() + " away";
  fs::rename(root_, away);
  EXPECT_EQ(call("get_spelling_state").text, workspace::folder_gone_text(root_));
  EXPECT_EQ(create_card("Lost").text, workspace::folder_gone_text(root_));
  fs::rename(away, root_);
  const Answer spelling = call("get_spelling_state");
  EXPECT_TRUE(spelling.ok) << spelling;
  const Answer made = create_card("Back");
  EXPECT_TRUE(made.ok) << made;
  EXPECT_THAT(made.text, HasSubstr("Back"));
}

// A job that began while the window was open (the index worker) holds the folder's standing: after
// the window closed, what it writes still asks the folder, and lands nowhere gone or replaced.
TEST_F(GoneFolderTest, AJobHoldingTheFolderWritesNothingThereAfterItsWindowClosed) {
  for (const Fate& fate : fates()) {
    SCOPED_TRACE(fate.name);
    TearDown();
    SetUp();
    const std::shared_ptr<const workspace::FolderStanding> held = workspace_->folder_standing("main");
    ASSERT_NE(held, nullptr);
    const model::Project project = workspace_->session_for_window("main").open()->project();
    ASSERT_TRUE(call("close_project").ok);
    fate.happen(root_, other_);
    const bool existed = fs::exists(root_);
    const auto before = at_root();
    EXPECT_FALSE(workspace_->store().rebuild_index(root_, project).ok());
    EXPECT_EQ(fs::exists(root_), existed);
    EXPECT_EQ(at_root(), before);
  }
}

// Opening a project again where its folder is no longer found (a recent project, the last one)
// tells so in the words of a folder gone and makes nothing there; a folder that is there but holds
// no project, chosen anew, is told that it is none.
TEST_F(GoneFolderTest, ReopeningAFolderThatIsGoneTellsItIsNoLongerThere) {
  for (const Fate& fate : fates()) {
    if (fate.replaced) continue;  // another project is there to open
    SCOPED_TRACE(fate.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(call("close_project").ok);
    fate.happen(root_, other_);
    const bool existed = fs::exists(root_);
    const auto before = at_root();
    const Answer opened = open(root_);
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.text, workspace::folder_missing_text(root_));
    EXPECT_EQ(fs::exists(root_), existed);
    EXPECT_EQ(at_root(), before);
    EXPECT_FALSE(workspace_->session_for_window("main").is_open());
  }
  struct Chosen {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string told;
  };
  const fs::path chosen = base_ / "Chosen";
  const std::vector<Chosen> cases{
      {"nothing there", [](const fs::path&) {}, workspace::folder_missing_text(chosen)},
      {"an empty folder", [](const fs::path& at) { fs::create_directory(at); },
       chosen.string() + " is not a Norvi project (no .norvi/project.json)"},
      {"a folder of other files",
       [](const fs::path& at) {
         fs::create_directory(at);
         std::ofstream(at / "notes.txt") << "notes";
       },
       chosen.string() + " is not a Norvi project (no .norvi/project.json)"},
  };
  for (const Chosen& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(chosen);
    c.make(chosen);
    const Answer opened = open(chosen);
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.text, c.told);
  }
}

}  // namespace
}  // namespace norvi::ipc::testing
