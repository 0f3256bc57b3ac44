// A project folder's history belongs to that folder: a copy of it (cp -a) or the folder moved
// elsewhere, opened in the same data and cache folders as the original, reads and writes only
// its own files. Through the real commands, workspace, store and history on temporary folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "ipc/tests/command_harness.hpp"
#include "platform/files.hpp"
#include "platform/testing/read_file.hpp"

namespace norvi::ipc::testing {
namespace {

// Every file of a folder outside ".norvi" (the project's own files), by relative path.
using FolderFiles = std::map<std::string, std::string>;

FolderFiles project_files(const fs::path& root) {
  FolderFiles files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == ".norvi") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    auto bytes = platform::testing::read_file(it->path());
    files[fs::relative(it->path(), root).generic_string()] = bytes ? *bytes : std::string("<unreadable>");
  }
  return files;
}

// The titles of a project's cards by id.
using CardTitles = std::map<std::string, std::string>;

CardTitles titles_of(const model::Project& project) {
  CardTitles titles;
  for (const model::Card& card : project.cards) titles[card.id] = std::string(card.title);
  return titles;
}

class FolderHistoryTest : public CommandTest {
 protected:
  // The cards a fresh store, keeping nothing between calls, reads from the folder.
  CardTitles titles_on_disk(const fs::path& root) {
    auto fresh = store::make_project_store(std::make_shared<FolderTrash>(base_ / "fresh-trash"), {},
                                           platform::system_folder_watcher(), store::StoreCaching::off);
    auto loaded = fresh->load_project(root);
    EXPECT_TRUE(loaded.ok()) << root << ": " << (loaded ? "" : loaded.error().message());
    return loaded ? titles_of(*loaded) : CardTitles();
  }

  // The cards of the state the window's session holds, which its answers show.
  CardTitles titles_answered(const std::string& window = "main") {
    const workspace::WorkspaceState state = workspace_->session_for_window(window);
    EXPECT_NE(state.open(), nullptr) << window;
    return state.open() != nullptr ? titles_of(state.open()->project()) : CardTitles();
  }

  fs::path root_of(const std::string& window) {
    const workspace::WorkspaceState state = workspace_->session_for_window(window);
    return state.open() != nullptr ? fs::path(state.open()->root) : fs::path();
  }

  std::string add_card(const std::string& title, const std::string& window = "main") {
    const model::Project before = workspace_->session_for_window(window).open()->project();
    const Answer made = call("create_card",
                             args_of({{"board", before.boards.front().id},
                                      {"column", before.boards.front().columns.front().id},
                                      {"title", title}}),
                             window);
    EXPECT_TRUE(made.ok) << made;
    return workspace_->session_for_window(window).open()->project().cards.back().id;
  }

  void step(const std::string& command, const std::string& window = "main") {
    const Answer answer = call(command, "{}", window);
    EXPECT_TRUE(answer.ok) << command << ": " << answer;
  }

  void close(const std::string& window = "main") { EXPECT_TRUE(call("close_project", "{}", window).ok); }

  static void copy_folder(const fs::path& from, const fs::path& to) {
    const std::string command = "cp -a '" + from.string() + "' '" + to.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The window shows what its folder holds, and the folder holds the expected cards.
  void expect_shows_its_folder(const std::string& window, const CardTitles& expected) {
    const fs::path root = root_of(window);
    EXPECT_EQ(titles_answered(window), expected) << window << " shows " << root;
    EXPECT_EQ(titles_on_disk(root), expected) << root;
  }
};

CardTitles with(CardTitles titles, const std::string& id, const std::string& title) {
  titles[id] = title;
  return titles;
}

TEST_F(FolderHistoryTest, ACopyAndItsOriginalUndoAndRedoOnlyTheirOwnFiles) {
  const fs::path original = make_project("Original");
  ASSERT_TRUE(open(original).ok);
  const CardTitles empty = titles_answered();
  const CardTitles one = with(empty, add_card("First"), "First");
  const CardTitles two = with(one, add_card("Second"), "Second");
  close();

  const fs::path copy = base_ / "Copy";
  copy_folder(original, copy);
  const FolderFiles original_files = project_files(original);

  // The copy: one undo answers the state without the last card, on its own files only.
  ASSERT_TRUE(open(copy).ok);
  expect_shows_its_folder("main", two);
  step("undo_project");
  expect_shows_its_folder("main", one);
  EXPECT_EQ(project_files(original), original_files) << "the copy's undo changed the original";
  const FolderFiles copy_after_undo = project_files(copy);
  close();

  // The original still has both cards and its own undo and redo.
  ASSERT_TRUE(open(original).ok);
  expect_shows_its_folder("main", two);
  step("undo_project");
  expect_shows_its_folder("main", one);
  step("undo_project");
  expect_shows_its_folder("main", empty);
  EXPECT_EQ(project_files(copy), copy_after_undo) << "the original's undo changed the copy";
  step("redo_project");
  expect_shows_its_folder("main", one);
  const FolderFiles original_after = project_files(original);
  close();

  // The copy reopened keeps its undone state and its redo; a new card there is its own.
  ASSERT_TRUE(open(copy).ok);
  expect_shows_its_folder("main", one);
  step("redo_project");
  expect_shows_its_folder("main", two);
  const CardTitles three = with(two, add_card("Third"), "Third");
  expect_shows_its_folder("main", three);
  step("undo_project");
  expect_shows_its_folder("main", two);
  EXPECT_EQ(project_files(original), original_after) << "the copy's steps changed the original";
  close();

  // Both reopened once more show what their last steps left.
  ASSERT_TRUE(open(original).ok);
  expect_shows_its_folder("main", one);
  close();
  ASSERT_TRUE(open(copy).ok);
  expect_shows_its_folder("main", two);
  step("redo_project");
  expect_shows_its_folder("main", three);
}

TEST_F(FolderHistoryTest, ACopyAndItsOriginalOpenSideBySideKeepApart) {
  const fs::path original = make_project("Original");
  ASSERT_TRUE(open(original).ok);
  const CardTitles empty = titles_answered();
  const CardTitles one = with(empty, add_card("First"), "First");
  close();
  const fs::path copy = base_ / "Copy";
  copy_folder(original, copy);

  // Steps taken in turn in two windows, one on each folder.
  const std::string other = "project-abcdefghij";
  ASSERT_TRUE(open(original, "main").ok);
  ASSERT_TRUE(open(copy, other).ok);
  const CardTitles original_two = with(one, add_card("Only in the original", "main"), "Only in the original");
  const CardTitles copy_two = with(one, add_card("Only in the copy", other), "Only in the copy");
  expect_shows_its_folder("main", original_two);
  expect_shows_its_folder(other, copy_two);

  step("undo_project", other);
  expect_shows_its_folder(other, one);
  expect_shows_its_folder("main", original_two);
  step("undo_project", "main");
  expect_shows_its_folder("main", one);
  step("undo_project", "main");
  expect_shows_its_folder("main", empty);
  expect_shows_its_folder(other, one);
  step("redo_project", other);
  expect_shows_its_folder(other, copy_two);
  step("redo_project", "main");
  expect_shows_its_folder("main", one);
  expect_shows_its_folder(other, copy_two);
}

TEST_F(FolderHistoryTest, AMovedFolderReopensWithItsHistory) {
  const fs::path before = make_project("Before");
  ASSERT_TRUE(open(before).ok);
  const CardTitles empty = titles_answered();
  const CardTitles one = with(empty, add_card("First"), "First");
  const CardTitles two = with(one, add_card("Second"), "Second");
  step("undo_project");
  close();

  const fs::path moved = base_ / "Moved";
  fs::rename(before, moved);
  ASSERT_TRUE(open(moved).ok);
  expect_shows_its_folder("main", one);
  step("redo_project");
  expect_shows_its_folder("main", two);
  step("undo_project");
  step("undo_project");
  expect_shows_its_folder("main", empty);
  close();

  // Nothing written after the move made the old folder again.
  ASSERT_FALSE(fs::exists(before));
  // A folder at the old place again, copied from the moved one, is a folder of its own.
  copy_folder(moved, before);
  ASSERT_TRUE(open(before).ok);
  expect_shows_its_folder("main", empty);
  step("redo_project");
  expect_shows_its_folder("main", one);
  EXPECT_EQ(titles_on_disk(moved), empty);
  close();
  ASSERT_TRUE(open(moved).ok);
  expect_shows_its_folder("main", empty);
  step("redo_project");
  step("redo_project");
  expect_shows_its_folder("main", two);
  EXPECT_EQ(titles_on_disk(before), one);
}

}  // namespace
}  // namespace norvi::ipc::testing
