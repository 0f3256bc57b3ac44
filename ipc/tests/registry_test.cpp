// The registry: every command name the windows may call, with its kind and its handler. The
// table in ipc/commands.cpp is the one list of names; these tests check what must hold of any
// entry, so that a new command cannot break the lookup or the answers by accident.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "ipc/commands.hpp"
#include "ipc/tests/command_harness.hpp"

namespace norvi::ipc::testing {
namespace {

// The byte lengths the dispatcher's length index covers (ipc/dispatcher.cpp).
constexpr std::size_t kShortest = 7;
constexpr std::size_t kLongest = 36;

TEST(Registry, HoldsEveryNameOnceWithAHandlerAndAKind) {
  std::set<std::string_view> seen;
  for (const Command& command : command_table()) {
    EXPECT_TRUE(seen.insert(command.name).second) << "registered twice: " << command.name;
    EXPECT_NE(command.handler, nullptr) << command.name;
    EXPECT_TRUE(command.kind == CommandKind::synchronous || command.kind == CommandKind::asynchronous)
        << command.name;
  }
  EXPECT_FALSE(seen.empty());
}

TEST(Registry, NamesFollowTheNamingRules) {
  for (const Command& command : command_table()) {
    const auto name = command.name;
    EXPECT_GE(name.size(), kShortest) << name;
    EXPECT_LE(name.size(), kLongest) << name;
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
        << name;
    EXPECT_NE(name.front(), '_') << name;
    EXPECT_NE(name.back(), '_') << name;
  }
}

TEST(Registry, NoHandlerServesTwoNames) {
  std::map<CommandHandler, std::string_view> owners;
  for (const Command& command : command_table()) {
    auto [it, fresh] = owners.emplace(command.handler, command.name);
    EXPECT_TRUE(fresh) << command.name << " shares its handler with " << it->second;
  }
}

TEST(Registry, EveryNameIsFoundByItselfOnly) {
  for (const Command& command : command_table()) {
    const Command* found = find_command(command.name);
    ASSERT_NE(found, nullptr) << command.name;
    EXPECT_EQ(found, &command) << command.name;
    std::string upper(command.name);
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    EXPECT_EQ(find_command(upper), nullptr) << upper;
    EXPECT_EQ(find_command(std::string(command.name) + '\0'), nullptr) << command.name;
    EXPECT_EQ(find_command(std::string(command.name) + ' '), nullptr) << command.name;
  }
}

// Where one name begins another ("move_card" and "move_card_to_board"), each reaches its own
// entry with its own kind.
TEST(Registry, PrefixNamesReachTheirOwnCommand) {
  for (const Command& shorter : command_table()) {
    for (const Command& longer : command_table()) {
      if (&shorter == &longer || !longer.name.starts_with(shorter.name)) continue;
      EXPECT_EQ(find_command(shorter.name), &shorter) << shorter.name;
      EXPECT_EQ(find_command(longer.name), &longer) << longer.name;
    }
  }
}

}  // namespace
}  // namespace norvi::ipc::testing
