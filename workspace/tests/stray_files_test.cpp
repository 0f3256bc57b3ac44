// Files of other programs, or notes that are no cards, dropped into the cards folder of an open
// project: the author's changes are still saved; such a file is left as it is and is no card.

#include <algorithm>
#include <functional>
#include <mutex>

#include "workspace/card_ops.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;

// A file another program leaves in the cards folder, and whether the store's log names it (a
// file the listing takes for no card at all is named nowhere).
struct StrayFile {
  const char* name;
  std::string bytes;
  bool named;
};

std::vector<StrayFile> stray_files() {
  return {
      {"README.md", "# Notes from my editor\n\nPlease look at chapter 3.\n", true},
      {"~$Harbour.md", std::string("\x06") + "author" + std::string(155, '\0'), false},
      {"open.md", "---\nid: a\ntitle: A\n", true},
      {"yaml.md", "---\nid: [\n---\n", true},
      {"noid.md", "---\ntitle: A\n---\n\nbody\n", true},
      {"bytes.md", "---\nid: b\ntitle: caf\xE9\n---\n", true},
      {"._Harbour.md", std::string("\0\x05\x16\x07", 4), false},
  };
}

// A command that writes the project, run after the stray file came.
struct WritingCommand {
  const char* name;
  std::function<WorkspaceResult<WorkspaceState>(Workspace&, const model::Project&)> run;
};

std::vector<WritingCommand> writing_commands() {
  return {
      {"update_card",
       [](Workspace& workspace, const model::Project& project) {
         const model::Card& card = project.cards.front();
         return update_card(workspace, "main", card.id, card.title, "The author keeps writing.", card.fields);
       }},
      {"create_card",
       [](Workspace& workspace, const model::Project& project) {
         const model::Board& board = project.boards.front();
         return create_card(workspace, "main", board.id, board.columns.front().id, "New one");
       }},
      {"undo_project", [](Workspace& workspace, const model::Project&) { return workspace.undo_project("main"); }},
  };
}

class StrayFilesTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // The store names what it passes over in its log.
    real_store_ = store::make_project_store(std::make_shared<platform::testing::FolderTrash>(trash_files()),
                                            [this](std::string_view line) {
                                              std::lock_guard lock(lines_mutex_);
                                              store_lines_.emplace_back(line);
                                            });
    store_ = std::make_shared<HookedStore>(real_store_);
    workspace_ = make_workspace();
  }

  std::size_t lines_naming(std::string_view name) {
    std::lock_guard lock(lines_mutex_);
    return static_cast<std::size_t>(std::count_if(store_lines_.begin(), store_lines_.end(), [&](const std::string& line) {
      return line.find(name) != std::string::npos;
    }));
  }

  std::mutex lines_mutex_;
  std::vector<std::string> store_lines_;
};

TEST_F(StrayFilesTest, AFileThatIsNoCardStopsNoSaveAndIsLeftAsItIs) {
  int projects = 0;
  for (const StrayFile& stray : stray_files()) {
    for (const WritingCommand& command : writing_commands()) {
      SCOPED_TRACE(std::string(stray.name) + " then " + command.name);
      const fs::path root = create("Novel " + std::to_string(++projects));
      ASSERT_EQ(outcome(add_card("main", "Ours", "Original text.")), "ok");
      ASSERT_EQ(outcome(add_card("main", "Second", "More text.")), "ok");
      const std::size_t cards = project_of("main").cards.size();
      const std::size_t named_before = lines_naming(stray.name);
      write_text(root / "cards" / stray.name, stray.bytes);

      // Twice: the file is named once, and the second write finds nothing new.
      for (int time = 0; time < 2; ++time) {
        WorkspaceResult<WorkspaceState> written = command.run(*workspace_, project_of("main"));
        ASSERT_EQ(outcome(written), "ok");
      }
      EXPECT_EQ(read_text(root / "cards" / stray.name), stray.bytes);
      const model::Project shown = project_of("main");
      const std::size_t expected = std::string_view(command.name) == "create_card"   ? cards + 2
                                   : std::string_view(command.name) == "undo_project" ? cards - 2
                                                                                      : cards;
      EXPECT_EQ(shown.cards.size(), expected);
      EXPECT_EQ(lines_naming(stray.name) - named_before, stray.named ? 1u : 0u);
      // The folder as read while it is open: the change is there, the file no card.
      store::StoreResult<model::Project> read = real_store_->reload_project(root);
      ASSERT_EQ(outcome(read), "ok");
      EXPECT_EQ(read->cards.size(), expected);
      if (std::string_view(command.name) == "update_card") {
        EXPECT_EQ(read->cards.front().body, "The author keeps writing.");
      }
      workspace_->close_project_session("main");
    }
  }
}

}  // namespace
}  // namespace norvi::workspace
