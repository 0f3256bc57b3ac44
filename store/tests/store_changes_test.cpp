#include "store/store_changes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

using testing::make_card;

// Cards named "<id>:<title>".
std::vector<model::Card> cards(const std::vector<std::string>& names) {
  std::vector<model::Card> out;
  for (const std::string& name : names) {
    const std::size_t colon = name.find(':');
    out.push_back(make_card(name.substr(0, colon), name.substr(colon + 1)));
  }
  return out;
}

struct ChangesCase {
  const char* name;
  std::vector<std::string> before;
  std::vector<std::string> after;
  std::vector<bool> changed;
  std::vector<int> earlier;  // per card of `after`: the place of its version in `before`, or -1
  std::vector<int> gone;     // places in `before`
  bool aligned;
};

void PrintTo(const ChangesCase& c, std::ostream* out) { *out << c.name; }

class EntityChangesTest : public ::testing::TestWithParam<ChangesCase> {};

TEST_P(EntityChangesTest, PairsEachEntityWithItsEarlierVersion) {
  const ChangesCase& c = GetParam();
  const std::vector<model::Card> before = cards(c.before);
  const std::vector<model::Card> after = cards(c.after);
  const EntityChanges<model::Card> changes = entity_changes(before, after);

  EXPECT_EQ(changes.changed, c.changed);
  std::vector<int> earlier;
  for (const model::Card* card : changes.earlier) earlier.push_back(card ? static_cast<int>(card - before.data()) : -1);
  EXPECT_EQ(earlier, c.earlier);
  std::vector<int> gone;
  for (const model::Card* card : changes.gone) gone.push_back(static_cast<int>(card - before.data()));
  EXPECT_EQ(gone, c.gone);
  EXPECT_EQ(changes.aligned, c.aligned);

  // Told by the description of the change and its places, as the change road hands them on: the
  // same pairs, the same entities written.
  model::Project was;
  was.cards = before;
  model::Project now;
  now.cards = after;
  const model::ProjectChange described = model::describe_change(was, now);
  ASSERT_TRUE(described.card_places.has_value());
  const EntityChanges<model::Card> told =
      entity_changes(before, after, nullptr, {}, &described.cards, &*described.card_places);
  EXPECT_EQ(told.changed, changes.changed);
  EXPECT_EQ(told.earlier, changes.earlier);
  EXPECT_EQ(told.gone, changes.gone);
  EXPECT_EQ(told.aligned, changes.aligned);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EntityChangesTest,
    ::testing::Values(
        ChangesCase{"same", {"a:A", "b:B"}, {"a:A", "b:B"}, {false, false}, {0, 1}, {}, true},
        ChangesCase{"one_edited", {"a:A", "b:B"}, {"a:A", "b:Bee"}, {false, true}, {0, 1}, {}, true},
        ChangesCase{"first_and_last_edited", {"a:A", "b:B", "c:C"}, {"a:Ay", "b:B", "c:Cee"}, {true, false, true},
                    {0, 1, 2}, {}, true},
        ChangesCase{"reordered", {"a:A", "b:B"}, {"b:B", "a:A"}, {false, false}, {1, 0}, {}, false},
        ChangesCase{"added", {"a:A"}, {"a:A", "b:B"}, {false, true}, {0, -1}, {}, false},
        ChangesCase{"removed", {"a:A", "b:B"}, {"b:B"}, {false}, {1}, {0}, false},
        ChangesCase{"replaced", {"a:A", "b:B"}, {"a:A", "c:C"}, {false, true}, {0, -1}, {1}, false},
        // Of two earlier entities with one id the later one counts, for both later ones.
        ChangesCase{"an_id_twice_before", {"a:A", "a:Other"}, {"a:A", "a:Other"}, {true, false}, {1, 1}, {}, false},
        ChangesCase{"an_id_twice_after", {"a:A", "b:B"}, {"a:A", "a:A"}, {false, false}, {0, 0}, {1}, false},
        ChangesCase{"empty", {}, {}, {}, {}, {}, true}),
    [](const ::testing::TestParamInfo<ChangesCase>& info) { return std::string(info.param.name); });

// A list found to hold each id once is known again by its ids; one that repeats an id, or
// differs from it in one id, is still looked at, however often it comes.
TEST(EntityChanges, ListsSeenBeforeAreToldApartAsOnTheirFirstSave) {
  const std::vector<model::Card> unique = cards({"a:A", "b:B", "c:C"});
  const std::vector<model::Card> repeating = cards({"a:A", "b:B", "a:C"});
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(entity_changes(unique, unique).aligned);
    EXPECT_FALSE(entity_changes(repeating, repeating).aligned);
    EXPECT_EQ(entity_changes(repeating, repeating).earlier[0], &repeating[2]);
  }
}

}  // namespace
}  // namespace norvi::store
