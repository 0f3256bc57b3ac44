#include "history/blobs/object_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace norvi::history {
namespace {

using Reference = std::map<std::string, std::string>;

// Every entry, the size, and a lookup of every name held and of names around them, against
// the same entries in a std::map.
void expect_same(const ObjectMap& map, const Reference& reference) {
  ASSERT_EQ(map.size(), reference.size());
  EXPECT_EQ(map.empty(), reference.empty());
  EXPECT_EQ(map.to_std_map(), reference);
  std::size_t walked = 0;
  for (auto it = map.begin(); it != map.end(); ++it) ++walked;
  EXPECT_EQ(walked, reference.size());
  for (const auto& [name, blob] : reference) {
    for (const std::string& probe : {name, name + "\x01", name.substr(0, name.size() - 1)}) {
      const auto want = reference.lower_bound(probe);
      const auto got = map.lower_bound(probe);
      if (want == reference.end()) {
        EXPECT_TRUE(got == map.end()) << probe;
      } else {
        ASSERT_FALSE(got == map.end()) << probe;
        EXPECT_EQ(got->first, want->first) << probe;
        EXPECT_EQ(got->second, want->second) << probe;
      }
      EXPECT_EQ(map.contains(probe), reference.contains(probe)) << probe;
    }
    EXPECT_EQ(map.at(name), blob);
  }
}

std::string card_name(std::uint32_t n) { return fmt::format("card/{:04}", n); }

// A long run of mixed changes in random places (so that runs fill, split and empty), with copies
// taken along the way: every map, the copies included, holds what a std::map given the same
// changes holds, whatever is changed in the others afterwards.
TEST(ObjectMapTest, ChangesAndCopiesHoldWhatAStdMapHolds) {
  std::mt19937 random(17);
  ObjectMap map;
  Reference reference;
  std::vector<std::pair<ObjectMap, Reference>> copies;
  for (int step = 0; step < 6000; ++step) {
    const std::string name = card_name(random() % 900);
    const std::string blob = fmt::format("{:064}", random() % 5);
    switch (random() % 6) {
      case 0:
      case 1: {
        const auto [it, added] = map.insert_or_assign(name, blob);
        const bool want_added = reference.insert_or_assign(name, blob).second;
        EXPECT_EQ(added, want_added);
        EXPECT_EQ(it->first, name);
        EXPECT_EQ(it->second, blob);
        break;
      }
      case 2: {
        const auto [it, added] = map.emplace(name, blob);
        const auto [want, want_added] = reference.emplace(name, blob);
        EXPECT_EQ(added, want_added);
        EXPECT_EQ(it->first, want->first);
        EXPECT_EQ(it->second, want->second);
        break;
      }
      case 3:
      case 4:
        EXPECT_EQ(map.erase(name), reference.erase(name));
        break;
      default: {
        // Past every name held, as a map filled in order is.
        const std::string last = reference.empty() ? std::string("card/") : reference.rbegin()->first;
        const std::string after = last + "+";
        const auto it = map.emplace_hint(map.end(), after, blob);
        reference.emplace_hint(reference.end(), after, blob);
        EXPECT_EQ(it->first, after);
        break;
      }
    }
    if (step % 500 == 0) copies.emplace_back(map, reference);
    if (step % 1500 == 0) {
      SCOPED_TRACE(step);
      expect_same(map, reference);
    }
  }
  expect_same(map, reference);
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(i);
    expect_same(copies[i].first, copies[i].second);
  }
}

// Maps holding the same entries are equal however their entries were put in (in order, in
// reverse, from a std::map, through a copy changed and changed back); one differing blob or
// one more entry makes them differ.
TEST(ObjectMapTest, EqualityFollowsTheEntriesNotHowTheyWerePutIn) {
  Reference entries;
  for (std::uint32_t n = 0; n < 700; ++n) entries.emplace(card_name(n), fmt::format("{:064}", n % 7));
  ObjectMap in_order;
  for (const auto& [name, blob] : entries) in_order.emplace_hint(in_order.end(), name, blob);
  ObjectMap reversed;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) reversed.emplace(it->first, it->second);
  const ObjectMap converted(entries);
  ObjectMap changed_back = in_order;
  changed_back.insert_or_assign(card_name(350), "x");
  changed_back.erase(card_name(10));
  changed_back.insert_or_assign(card_name(350), entries.at(card_name(350)));
  changed_back.emplace(card_name(10), entries.at(card_name(10)));

  struct Case {
    const char* what;
    const ObjectMap& map;
  };
  const std::vector<Case> equal = {{"reversed", reversed}, {"converted", converted}, {"changed back", changed_back}};
  for (const Case& c : equal) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.map == in_order);
    EXPECT_TRUE(in_order == c.map);
    expect_same(c.map, entries);
  }

  ObjectMap one_blob = reversed;
  one_blob.insert_or_assign(card_name(699), "y");
  ObjectMap one_more = converted;
  one_more.emplace("shell", "s");
  ObjectMap one_less = changed_back;
  one_less.erase(card_name(0));
  for (const ObjectMap* other : {&one_blob, &one_more, &one_less}) EXPECT_FALSE(*other == in_order);
  // The copies changed left the maps they were taken from alone.
  expect_same(reversed, entries);
  expect_same(converted, entries);
}

// The rows a map shares with another hold the same entries at the places given in both (what
// a reader takes from them without comparing), and a copy changed in a few places shares all
// but the runs of those places.
TEST(ObjectMapTest, SharedRowsHoldTheSameEntriesInBothMaps) {
  Reference entries;
  for (std::uint32_t n = 0; n < 700; ++n) entries.emplace(card_name(n), fmt::format("{:064}", n));
  ObjectMap base;
  for (const auto& [name, blob] : entries) base.emplace_hint(base.end(), name, blob);

  struct Case {
    const char* what;
    ObjectMap map;
    std::size_t at_least_shared;  // entries in the rows, at the fewest
    std::size_t at_most_shared;
  };
  ObjectMap one_blob = base;
  one_blob.insert_or_assign(card_name(350), "x");
  ObjectMap added = base;
  for (std::uint32_t n = 0; n < 140; ++n) added.emplace(card_name(100) + fmt::format("-{:03}", n), "new");
  ObjectMap removed = base;
  removed.erase(card_name(0));
  removed.erase(card_name(699));
  const std::vector<Case> cases = {
      {"a copy", base, 700, 700},
      {"one blob changed", one_blob, 700 - 64, 699},
      {"a run split by what was added", added, 700 - 128, 699},
      {"the first and the last removed", removed, 700 - 128, 698},
      {"built apart", ObjectMap(entries), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ObjectMap::value_type> here(c.map.begin(), c.map.end());
    const std::vector<ObjectMap::value_type> there(base.begin(), base.end());
    std::size_t shared = 0;
    std::size_t after = 0;
    for (const ObjectMap::SharedRow& row : c.map.shared_rows(base)) {
      EXPECT_GE(row.here, after) << "rows come in the map's order";
      after = row.here + row.count;
      ASSERT_LE(row.here + row.count, here.size());
      ASSERT_LE(row.there + row.count, there.size());
      for (std::size_t i = 0; i < row.count; ++i) EXPECT_EQ(here[row.here + i], there[row.there + i]);
      shared += row.count;
    }
    EXPECT_GE(shared, c.at_least_shared);
    EXPECT_LE(shared, c.at_most_shared);
  }
}

TEST(ObjectMapTest, AnEmptyMapHoldsNothing) {
  const ObjectMap map;
  EXPECT_TRUE(map.begin() == map.end());
  EXPECT_TRUE(map.find("card/a") == map.end());
  EXPECT_TRUE(map.lower_bound("") == map.end());
  EXPECT_THROW((void)map.at("card/a"), std::out_of_range);
  ObjectMap emptied = {{"card/a", "1"}};
  EXPECT_EQ(emptied.erase("card/a"), 1U);
  EXPECT_EQ(emptied.erase("card/a"), 0U);
  EXPECT_TRUE(emptied == map);
  EXPECT_TRUE(emptied.begin() == emptied.end());
}

}  // namespace
}  // namespace norvi::history
