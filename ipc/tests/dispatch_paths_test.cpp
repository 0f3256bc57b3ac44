// Every call is answered exactly once, whatever path it takes: a synchronous or asynchronous
// command, an argument error, a missing service, a name not registered.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "ipc/commands.hpp"
#include "ipc/tests/fake_app_handle.hpp"
#include "ipc/tests/fixed_identity.hpp"

namespace {

using namespace norvi::ipc;
using norvi::ipc::testing::FixedIdentity;

struct Outcome {
  bool handled = false;
  bool ok = false;
  std::string text;
  std::thread::id thread;
  std::shared_ptr<std::atomic<int>> answers;
};

struct Host {
  Services services{std::make_shared<FixedIdentity>()};
  norvi::ipc::testing::FakeAppHandle app;
  TaskPool tasks{2};
  CommandContext context{services, app, tasks, &app};

  // As the host calls: the dispatcher first, the host's own answer for an unknown name.
  Outcome call(const std::string& command, const std::string& args, const std::string& window = "main") {
    Outcome outcome;
    outcome.answers = std::make_shared<std::atomic<int>>(0);
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto answers = outcome.answers;
    Responder responder([answers, promise](bool ok, std::string text) {
      if (answers->fetch_add(1) == 0) promise->set_value(Outcome{true, ok, std::move(text), std::this_thread::get_id(), {}});
    });
    auto future = promise->get_future();
    outcome.handled = invoke_handler(Invoke{{command, window, args}, responder}, context);
    if (!outcome.handled) responder.reject(command_not_found(command));
    if (future.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
      ADD_FAILURE() << command << " never answered";
      return outcome;
    }
    Outcome answered = future.get();
    answered.handled = outcome.handled;
    answered.answers = outcome.answers;
    return answered;
  }
};

TEST(DispatchPaths, EveryRegisteredNameAnswersExactlyOnce) {
  Host host;
  for (const Command& command : command_table()) {
    for (const char* args : {"{}", "not json at all", R"({"root":7,"label":null,"parent":[],"name":{}})"}) {
      Outcome outcome = host.call(std::string(command.name), args);
      EXPECT_TRUE(outcome.handled) << command.name;
      EXPECT_FALSE(outcome.text.empty()) << command.name;
      EXPECT_EQ(outcome.answers->load(), 1) << command.name << " " << args;
    }
  }
  // Answers after the tasks have drained would show here.
  host.tasks.spawn([] {});
  Outcome last = host.call("app_info", "{}");
  EXPECT_TRUE(last.ok);
}

TEST(DispatchPaths, AsynchronousCommandsAnswerTheirArgumentErrorsOnThePool) {
  Host host;
  Outcome outcome = host.call("open_project", "{}");
  EXPECT_TRUE(outcome.handled);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.text, "invalid args `root` for command `open_project`: command open_project missing required key root");
  EXPECT_NE(outcome.thread, std::this_thread::get_id());

  outcome = host.call("create_project", R"({"parent":"/tmp","name":"x","template":5})");
  EXPECT_EQ(outcome.text,
            "invalid args `template` for command `create_project`: invalid type: integer `5`, expected a string");

  // A synchronous command answers on the calling thread, before the dispatcher returns.
  outcome = host.call("app_info", "{}");
  EXPECT_EQ(outcome.thread, std::this_thread::get_id());
  EXPECT_EQ(outcome.text, R"({"name":"Norvi","version":"2026.1.12"})");
}

TEST(DispatchPaths, NamesNotRegisteredAreAnsweredByTheHost) {
  Host host;
  const std::string names[] = {"", "App_info", "app_info ", std::string("app_info\0", 9), "UNDO_PROJECT",
                               "open_projects", std::string(35, 'a')};
  for (const auto& name : names) {
    Outcome outcome = host.call(name, "{}");
    EXPECT_FALSE(outcome.handled) << name;
    EXPECT_EQ(outcome.text, "Command " + name + " not found");
    EXPECT_EQ(outcome.answers->load(), 1);
  }
  EXPECT_EQ(host.call("", "{}").text, "Command  not found");
}

TEST(DispatchPaths, MissingServicesAreNamed) {
  Host host;
  Outcome outcome = host.call("undo_project", "{}");
  EXPECT_EQ(outcome.text,
            "state not managed for field `workspace` on command `undo_project`. The host must provide it before using "
            "this command");
  outcome = host.call("start_ai_oauth", R"({"kind":"openAi","providerId":null,"cloudUrl":""})");
  EXPECT_EQ(outcome.text,
            "state not managed for field `ai_sign_in` on command `start_ai_oauth`. The host must provide it before "
            "using this command");
}

}  // namespace
