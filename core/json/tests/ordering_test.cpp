/*
 * Checks that the ordering helpers sort keys by bytes and collapse repeated keys to one entry.
 */
#include "core/json/ordering.hpp"

#include <gtest/gtest.h>

namespace norvi::json {
namespace {

struct Board {
  std::string id;
  int version;
};

TEST(Ordering, ByteOrderAndTheLaterOfEqualKeys) {
  std::vector<Board> boards = {{"b", 1}, {"a9", 1}, {"a10", 1}, {"Z", 1}, {"card", 1}, {"cards", 1}, {"b", 2}};
  auto index = key_ordered_index(boards, [](const Board& b) -> const std::string& { return b.id; });
  std::vector<std::string> keys;
  for (const auto& [key, board] : index) keys.emplace_back(key);
  // Bytes decide: Z sorts before lower case, a10 before a9 because 1 is below 9, and a prefix
  // before the longer key.
  EXPECT_EQ(keys, (std::vector<std::string>{"Z", "a10", "a9", "b", "card", "cards"}));
  // Entry 3 is b, taken from the last board with that id.
  EXPECT_EQ(index[3].second->version, 2);
  EXPECT_TRUE(key_ordered_index(std::vector<Board>{}, [](const Board& b) -> const std::string& { return b.id; }).empty());
  EXPECT_EQ(key_ordered_set({"f2", "f1", "f2"}), (std::vector<std::string>{"f1", "f2"}));
}

}  // namespace
}  // namespace norvi::json
