// The files other systems and programs leave beside a project's own change nothing a reader of
// the project answers: a Mac copying a folder to a FAT, exFAT or SMB volume writes an AppleDouble
// "._Name" (binary, 00 05 16 07) beside every file and folder and a ".DS_Store" in each folder,
// Windows its "Thumbs.db" and "desktop.ini", editors their lock, swap and backup files, sync tools
// and browsers their partial downloads. Every kind of project file, from the budget table, has its
// folder filled with each of them and is read by what lists it, which answers as it did before,
// and the project opened again has no step more in its history; a kind added there without a row
// here fails by its name.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "ai/tools/conversation_ops.hpp"
#include "core/json/writer.hpp"
#include "core/model/read_budgets.hpp"
#include "ipc/tests/command_harness.hpp"

namespace norvi::ipc::testing {
namespace {

using model::ProjectFileKind;

// The folder (relative to the project) a kind's files are listed in, the name of one such file
// (planted when the project made none there), and the command that reads them ("search_project_memory"
// is the assistant's tool, the one reader that lists the memory's evidence notes).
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
      {ProjectFileKind::memory_evidence, {".norvi/memories/evidence", "note.md", "search_project_memory"}},
      {ProjectFileKind::history_record, {".norvi/history/operations", "step.json", "list_history_timeline"}},
      {ProjectFileKind::attachment, {"attachments", "Picture.png", "workspace_state"}},
  };
  return places;
}

void write_system_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What another system or program leaves in a folder: beside each of its files (`beside` names it
// after the file's name) or once in the folder (`once`), holding `bytes`, or as a link to nowhere
// (an editor's lock). Each holds the words "Mac OS X", which the memory search is asked for.
struct Litter {
  std::string what;
  std::string (*beside)(const std::string& file) = nullptr;
  std::string once;
  std::string bytes;
  bool dangling_link = false;
};

const std::string& apple_double() {
  static const std::string bytes =
      std::string("\x00\x05\x16\x07\x00\x02\x00\x00Mac OS X        ", 24) + std::string(58, '\0');
  return bytes;
}

const std::vector<Litter>& litter() {
  static const std::vector<Litter> table = {
      {"a Mac's AppleDouble file", [](const std::string& f) { return "._" + f; }, "", apple_double()},
      {"a Mac's folder file", nullptr, ".DS_Store", std::string("\x00\x00\x00\x01" "Bud1 Mac OS X", 17)},
      {"Windows' thumbnails", nullptr, "Thumbs.db", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 Mac OS X", 17)},
      {"Windows' folder settings", nullptr, "desktop.ini", "[.ShellClassInfo]\r\nInfoTip=Mac OS X\r\n"},
      {"an Office owner file", [](const std::string& f) { return "~$" + f; }, "", std::string("\x05" "Ana Mac OS X", 13)},
      {"a LibreOffice lock", [](const std::string& f) { return ".~lock." + f + "#"; }, "", "Ana,mac,Mac OS X,01.01.2027;"},
      {"an Emacs lock", [](const std::string& f) { return ".#" + f; }, "", "ana@mac.1234:Mac OS X", true},
      {"an Emacs auto-save file", [](const std::string& f) { return "#" + f + "#"; }, "", "Mac OS X draft"},
      {"a backup copy", [](const std::string& f) { return f + "~"; }, "", "Mac OS X backup"},
      {"a Vim swap file", [](const std::string& f) { return "." + f + ".swp"; }, "", std::string("b0VIM 9.0\0Mac OS X", 19)},
      {"a browser's partial download", [](const std::string& f) { return f + ".part"; }, "", "Mac OS X"},
      {"a browser's unfinished download", [](const std::string& f) { return f + ".crdownload"; }, "", "Mac OS X"},
      {"a Syncthing download", [](const std::string& f) { return ".syncthing." + f + ".tmp"; }, "", "Mac OS X"},
      {"an old Syncthing download", [](const std::string& f) { return "~syncthing~" + f + ".tmp"; }, "", "Mac OS X"},
      {"an iCloud placeholder", [](const std::string& f) { return "." + f + ".icloud"; }, "", "bplist00 Mac OS X"},
  };
  return table;
}

// Leaves `kind` in `folder`: beside each entry and beside `file`, or once.
void leave_litter(const fs::path& folder, const std::string& file, const Litter& kind) {
  fs::create_directories(folder);
  std::vector<std::string> names;
  if (kind.beside != nullptr) {
    names.push_back(kind.beside(file));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      names.push_back(kind.beside(entry.path().filename().string()));
    }
  } else {
    names.push_back(kind.once);
  }
  for (const std::string& name : names) {
    const fs::path path = folder / name;
    if (fs::exists(fs::symlink_status(path))) continue;
    if (kind.dangling_link) {
      fs::create_symlink(kind.bytes, path);
    } else {
      write_system_file(path, kind.bytes);
    }
  }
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
    for (const Litter& kind : litter()) {
      SCOPED_TRACE(std::string(budget.name) + " in " + at.folder + " by " + at.command + " beside " + kind.what);
      std::string name = std::string(budget.name) + " " + kind.what;
      for (char& c : name) c = c == ' ' || c == '\'' ? '-' : c;
      const fs::path root = make_project(name);
      const auto read = [&]() -> Answer {
        if (at.command == "open_project") return open(root);
        if (at.command == "search_project_memory") {
          auto found = ai::search_project_memory(*workspace_, "main", "Mac OS X");
          return found ? Answer{true, json::to_compact_text(*found)} : Answer{false, found.message()};
        }
        return call(at.command, at.args);
      };
      ASSERT_TRUE(open(root).ok);
      // A step in the history, which a change found outside the program would follow.
      ASSERT_TRUE(workspace_->run_change("main", [](model::Project& project) -> workspace::WorkspaceStatus {
        project.name += " kept";
        return {};
      }, workspace::ChangeOptions::recorded("Rename")).ok());
      const Answer before = read();
      const Answer steps_before = call("list_history_timeline");
      for (const fs::path& folder : {root / at.folder, root / ".norvi/history/operations", root / ".norvi"}) {
        leave_litter(folder, at.file, kind);
      }
      leave_litter(root, ".norvi", kind);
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
}

}  // namespace
}  // namespace norvi::ipc::testing
