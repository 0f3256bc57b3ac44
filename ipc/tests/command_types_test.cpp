// The commands of the table as the web UI's declaration gives them: the argument keys in the
// body's order, each argument's type in the form read, and the answer's type in the form written.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/json/typescript.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/commands.hpp"
#include "ipc/tests/fake_app_handle.hpp"

namespace {

using namespace norvi;
using namespace norvi::ipc;

struct Described {
  bool described = false;
  std::string args;
  std::string answer;
};

Described describe(json::TsDeclarations& types, std::string_view name) {
  Services services;
  norvi::ipc::testing::FakeAppHandle app;
  TaskPool tasks{1};
  for (const Command& command : command_table()) {
    if (command.name != name) continue;
    ArgumentKeyProbe probe;
    probe.types = &types;
    argument_key_probe() = &probe;
    CommandContext context{services, app, tasks, &app, "main", command.name};
    bool answered_ok = true;
    command.handler(Invoke{Request{std::string(name), "main", "{}"}, Responder([&](bool ok, std::string) {
                             answered_ok = ok;
                           })},
                    context);
    argument_key_probe() = nullptr;
    EXPECT_FALSE(answered_ok) << name << " ran while described";
    return {probe.described, json::TsDeclarations::object_body(probe.arguments, ""), probe.answer};
  }
  ADD_FAILURE() << name << " is not registered";
  return {};
}

TEST(CommandTypes, ArgumentsAndAnswersOfRegisteredCommands) {
  struct Case {
    std::string_view command;
    std::string args;
    std::string answer;
  };
  const Case cases[] = {
      {"begin_project_history_group", "{ label: string }", "null"},
      {"undo_project", "{}", "WorkspaceState"},
      {"create_board", "{ name: string; role?: 'story' | 'notes' | 'tasks' | null }", "WorkspaceState"},
      {"reorder_column", "{ board: string; column: string; index: number }", "WorkspaceState"},
      {"set_project_cover", "{ fileName: string; bytes: number[] }", "WorkspaceState"},
      {"load_card_bodies", "{ cards: string[] }", "[string, string][]"},
      // Answers written elsewhere as JSON text, and arguments kept as any JSON value.
      {"app_info", "{}", "unknown"},
      {"set_board_sessions", "{ sessions: unknown }", "null"},
  };
  json::TsDeclarations types;
  for (const Case& c : cases) {
    const Described d = describe(types, c.command);
    EXPECT_TRUE(d.described) << c.command;
    EXPECT_EQ(d.args, c.args) << c.command;
    EXPECT_EQ(d.answer, c.answer) << c.command;
  }
  EXPECT_NE(types.text().find("export type WorkspaceState =\n  | { kind: 'no-project-open' }"), std::string::npos);
}

TEST(CommandTypes, AFunctionNotMadeByTheWrappersIsNotDescribed) {
  json::TsDeclarations types;
  EXPECT_FALSE(describe(types, "choose_open_file").described);
}

}  // namespace
