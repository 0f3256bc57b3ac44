// The files other systems leave beside a project's own change nothing a reader of the project
// answers: a Mac copying a folder to a FAT, exFAT or SMB volume writes an AppleDouble "._Name"
// (binary, 00 05 16 07) beside every file and folder and a ".DS_Store" in each folder, Windows
// its "Thumbs.db" and "desktop.ini". Every kind of project file, from the budget table, has its
// folder filled so and is read by a command that lists it, which answers as it did before, and
// the project opened again has no step more in its history; a kind added there without a row
// here fails by its name.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "core/model/read_budgets.hpp"
#include "ipc/tests/command_harness.hpp"

namespace norvi::ipc::testing {
namespace {

using model::ProjectFileKind;

// The folder (relative to the project) a kind's files are listed in, the name of one such file
// (planted when the project made none there), and the command that reads them.
struct ListedPlace {
  std::string folder;
  std::string file;
  std::string command;
  std::string args = "{}";
};

const std::map<ProjectFileKind, ListedPlace>& listed_places() {
  static const std::map<ProjectFileKind, ListedPlace> places = {
      {ProjectFileKind::card, {"cards", "Scene.md", "open_project"}},
      {ProjectFileKind::board, {"boards", "Plot.json", "open_project"}},
      {ProjectFileKind::filter, {"filters", "Open.json", "open_project"}},
      {ProjectFileKind::manifest, {".norvi", "project.json", "open_project"}},
      {ProjectFileKind::fields, {".norvi", "fields.json", "open_project"}},
      {ProjectFileKind::side_file, {".norvi", "spelling.json", "get_spelling_state"}},
      {ProjectFileKind::comment_file, {".norvi/comments", "Scene.json", "list_inline_comments", R"({"cardId":null})"}},
      {ProjectFileKind::conversation, {".norvi/conversations", "talk.json", "list_conversations"}},
      {ProjectFileKind::conversation_index, {".norvi/conversations", "index.json", "list_conversations"}},
      {ProjectFileKind::memory_facts, {".norvi/memories", "MEMORY.md", "get_project_memory_summary"}},
      {ProjectFileKind::memory_summary, {".norvi/memories", "memory_summary.md", "get_project_memory_summary"}},
      {ProjectFileKind::memory_state, {".norvi/memories", "state.json", "run_project_memory_pass"}},
      {ProjectFileKind::memory_evidence, {".norvi/memories/evidence", "note.md", "run_project_memory_pass"}},
      {ProjectFileKind::history_record, {".norvi/history/operations", "step.json", "list_history_timeline"}},
      {ProjectFileKind::attachment, {"attachments", "Picture.png", "workspace_state"}},
  };
  return places;
}

void write_system_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a Mac and Windows leave in `folder`: an AppleDouble file beside each entry and beside
// `file`, and the two systems' folder files.
void leave_system_files(const fs::path& folder, const std::string& file) {
  static const std::string apple_double =
      std::string("\x00\x05\x16\x07\x00\x02\x00\x00Mac OS X        ", 24) + std::string(58, '\0');
  fs::create_directories(folder);
  std::vector<std::string> names{file};
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  for (const std::string& name : names) write_system_file(folder / ("._" + name), apple_double);
  write_system_file(folder / ".DS_Store", std::string("\x00\x00\x00\x01" "Bud1", 8));
  write_system_file(folder / "Thumbs.db", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  write_system_file(folder / "desktop.ini", "[.ShellClassInfo]\r\nIconResource=folder.ico,0\r\n");
}

class SystemFilesTest : public CommandTest {};

TEST_F(SystemFilesTest, EveryKindOfProjectFileIsReadAsBeforeBesideTheFilesOtherSystemsLeave) {
  for (const model::ReadBudget& budget : model::kReadBudgets) {
    const auto place = listed_places().find(budget.kind);
    if (place == listed_places().end()) {
      ADD_FAILURE() << "the kind \"" << budget.name << "\" has no folder here where a command lists it";
      continue;
    }
    const ListedPlace& at = place->second;
    SCOPED_TRACE(std::string(budget.name) + " in " + at.folder + " by " + at.command);
    std::string name(budget.name);
    for (char& c : name) c = c == ' ' ? '-' : c;
    const fs::path root = make_project(name);
    const auto read = [&] { return at.command == "open_project" ? open(root) : call(at.command, at.args); };
    ASSERT_TRUE(open(root).ok);
    // A step in the history, which a change found outside the program would follow.
    ASSERT_TRUE(workspace_->run_change("main", [](model::Project& project) -> workspace::WorkspaceStatus {
      project.name += " kept";
      return {};
    }, workspace::ChangeOptions::recorded("Rename")).ok());
    const Answer before = read();
    const Answer steps_before = call("list_history_timeline");
    leave_system_files(root / at.folder, at.file);
    leave_system_files(root, ".norvi");
    const Answer after = read();
    EXPECT_EQ(after.ok, before.ok) << after.text;
    if (at.command != "open_project") {
      EXPECT_EQ(after.text, before.text);
    }
    // Nor does the history take them for a change made outside the program.
    workspace_->close_project_session("main");
    ASSERT_TRUE(open(root).ok);
    EXPECT_EQ(call("list_history_timeline").text, steps_before.text);
    workspace_->close_project_session("main");
  }
}

}  // namespace
}  // namespace norvi::ipc::testing
