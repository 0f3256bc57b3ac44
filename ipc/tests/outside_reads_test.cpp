// Every kind of file the program reads from a project folder is read within its bound and only
// as a regular file: a FIFO, a link to a device or a file one byte past the bound, put where the
// program reads that kind, leaves the command that reads it answering (with the reader's refusal
// or without the file), never hanging or reading without end. The kinds come from the budget
// table itself, so that a kind added there without a row here fails.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>

#include "core/model/read_budgets.hpp"
#include "ipc/tests/command_harness.hpp"
#include "platform/files.hpp"
#include "platform/testing/planted_files.hpp"

namespace norvi::ipc::testing {
namespace {

using model::ProjectFileKind;
using platform::testing::kEveryPlanting;
using platform::testing::name_of;
using platform::testing::plant;

// Where a kind is read, relative to the project folder, and the command that reads it there
// (the project is opened first, except for the kinds that opening itself reads).
struct ReadPlace {
  std::string path;
  std::string command;
  std::string args = "{}";
  // What the command answers when it refuses the file, beside the reader's own refusals.
  std::string refusal = "";
  // For a file the project must name before a command reads it: names it in the open project
  // and answers the command's arguments.
  std::string (*prepare)(workspace::Workspace&) = nullptr;
};

// The cover is read when the board's publication is previewed.
std::string name_planted_cover(workspace::Workspace& workspace) {
  std::string board;
  auto changed = workspace.run_change("main", [&](model::Project& project) -> workspace::WorkspaceStatus {
    project.cover_image = "attachments/Planted.png";
    board = project.boards.front().id;
    return {};
  }, workspace::ChangeOptions::recorded("Cover"));
  EXPECT_TRUE(changed.ok());
  return R"({"board":")" + board + R"(","options":{"columns":[],"includeFields":[]}})";
}

const std::map<ProjectFileKind, ReadPlace>& read_places() {
  static const std::map<ProjectFileKind, ReadPlace> places = {
      {ProjectFileKind::card, {"cards/Planted.md", "open_project"}},
      {ProjectFileKind::board, {"boards/Planted.json", "open_project"}},
      {ProjectFileKind::filter, {"filters/Planted.json", "open_project"}},
      {ProjectFileKind::manifest, {".norvi/project.json", "open_project", "{}", "is not a Norvi project"}},
      {ProjectFileKind::fields, {".norvi/fields.json", "open_project"}},
      {ProjectFileKind::side_file, {".norvi/spelling.json", "get_spelling_state"}},
      {ProjectFileKind::comment_file, {".norvi/comments/meta.json", "get_inline_comments_meta"}},
      {ProjectFileKind::conversation, {".norvi/conversations/planted.json", "list_conversations"}},
      {ProjectFileKind::conversation_index, {".norvi/conversations/index.json", "list_conversations"}},
      {ProjectFileKind::memory_facts, {".norvi/memories/MEMORY.md", "get_project_memory_summary"}},
      {ProjectFileKind::memory_summary, {".norvi/memories/memory_summary.md", "get_project_memory_summary"}},
      {ProjectFileKind::memory_state, {".norvi/memories/state.json", "run_project_memory_pass"}},
      {ProjectFileKind::memory_evidence, {".norvi/memories/evidence/planted.md", "run_project_memory_pass"}},
      {ProjectFileKind::history_record, {".norvi/history/operations/planted.json", "list_history_timeline"}},
      {ProjectFileKind::attachment,
       {"attachments/Planted.png", "preview_publish_html", "{}", "", &name_planted_cover}},
  };
  return places;
}

class OutsideReadsTest : public CommandTest {};

TEST_F(OutsideReadsTest, EveryKindOfProjectFileIsReadOnlyAsARegularFileWithinItsBound) {
  for (const model::ReadBudget& budget : model::kReadBudgets) {
    const auto place = read_places().find(budget.kind);
    if (place == read_places().end()) {
      ADD_FAILURE() << "the kind \"" << budget.name << "\" has no place here where a command reads it";
      continue;
    }
    for (const platform::testing::Planted how : kEveryPlanting) {
      SCOPED_TRACE(std::string(budget.name) + " as " + name_of(how) + " at " + place->second.path);
      const std::string name = std::string(budget.name) + "-" + std::to_string(static_cast<int>(how));
      std::string folder_name;
      for (char c : name) folder_name.push_back(c == ' ' ? '-' : c);
      const fs::path root = make_project(folder_name);
      if (place->second.command != "open_project") {
        ASSERT_TRUE(open(root).ok);
      }
      const std::string args = place->second.prepare ? place->second.prepare(*workspace_) : place->second.args;
      plant(root / place->second.path, how, budget.max_bytes);
      // The harness fails a call that does not answer; an answer either way is the reader's
      // refusal or the file left out.
      const Answer answer =
          place->second.command == "open_project" ? open(root) : call(place->second.command, args);
      if (!answer.ok) {
        const std::string refusal = place->second.refusal.empty() ? "is larger than" : place->second.refusal;
        EXPECT_THAT(answer.text, ::testing::AnyOf(::testing::HasSubstr(std::string(platform::kNotRegularFile)),
                                                ::testing::HasSubstr("is larger than"),
                                                ::testing::HasSubstr(refusal)))
            << answer;
      }
      workspace_->close_project_session("main");
    }
  }
}

}  // namespace
}  // namespace norvi::ipc::testing
