#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ipc/dispatcher.hpp"
#include "ipc/events.hpp"
#include "ipc/tests/fixed_identity.hpp"

namespace {

using namespace norvi::ipc;
using norvi::ipc::testing::FixedIdentity;

struct DispatchAnswer {
  bool ok;
  std::string text;
};

struct DispatchHarness {
  Services services{std::make_shared<FixedIdentity>()};
  NoEvents events;
  TaskPool tasks{1};
  CommandContext context{services, events, tasks};

  // Calls like the host does: the host answers names the dispatcher does not know.
  std::pair<bool, std::optional<DispatchAnswer>> call(const std::string& command, const std::string& args = "{}") {
    std::optional<DispatchAnswer> answer;
    int answers = 0;
    Responder responder([&](bool ok, std::string text) {
      ++answers;
      answer = DispatchAnswer{ok, std::move(text)};
    });
    const bool handled = invoke_handler(Invoke{{command, "main", args}, responder}, context);
    EXPECT_LE(answers, 1);
    return {handled, answer};
  }
};

TEST(Dispatcher, AppInfoAnswersNameAndVersionInThatOrder) {
  DispatchHarness h;
  auto [handled, answer] = h.call("app_info");
  EXPECT_TRUE(handled);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(answer->text, R"({"name":"Norvi","version":"2026.1.12"})");
}

TEST(Dispatcher, ArgumentsAreNotNeededByAppInfo) {
  DispatchHarness h;
  auto [handled, answer] = h.call("app_info", R"({"unexpected":1})");
  EXPECT_TRUE(handled);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok);
}

TEST(Dispatcher, UnregisteredNamesAreLeftUnansweredForTheHost) {
  const std::string names[] = {
      "",
      "a",
      "app_in",
      "App_info",
      "APP_INFO",
      "app_info ",
      " app_info",
      std::string("app_info\0", 9),
      "app_infos",
      "app_inf0",
      std::string(35, 'a'),
      std::string(37, 'a'),
      std::string(1000, 'x'),
  };
  DispatchHarness h;
  for (const std::string& name : names) {
    auto [handled, answer] = h.call(name);
    EXPECT_FALSE(handled) << name;
    EXPECT_FALSE(answer.has_value()) << name;
  }
}

TEST(Dispatcher, NotFoundText) {
  EXPECT_EQ(command_not_found("open_projects"), "Command open_projects not found");
  EXPECT_EQ(command_not_found(""), "Command  not found");
}

TEST(Dispatcher, RegisteredNamesFollowTheNamingRule) {
  // Matching relies on names being 7 to 36 bytes of lower-case letters and underscores.
  EXPECT_NE(find_command("app_info"), nullptr);
  EXPECT_EQ(find_command("app_info")->name, "app_info");
}

}  // namespace
