/*
 * Checks that CardFields behaves like a value although its copies share one map until one of them
 * writes. Compile-time checks rule out writing through the read interface, which would reach the
 * other copies. A table of writes is then run on shared and on unshared values, directly and
 * inside copied cards and projects. The remaining tests cover writing in place after other threads
 * have let go, reading, and comparing.
 */
#include "core/model/card_fields.hpp"

#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.hpp"

namespace norvi::model {
namespace {

using Map = CardFields::Map;

// Nothing reached through a value's reads can write into the map its copies share.
template <class T>
concept IndexWritable = requires(T fields) { fields["mood"] = FieldValue(std::string("x")); };
template <class T>
concept ValueWritable = requires(T fields) { fields.begin()->second = FieldValue(std::string("x")); };
template <class T>
concept MapWritable = requires(T fields) { fields.map().clear(); };
// Tested on a non-const reference, since that is where an overload giving write access would be
// picked. The concepts only ask whether the expression compiles; nothing is run.
static_assert(!IndexWritable<CardFields&>);
static_assert(!ValueWritable<CardFields&>);
static_assert(!MapWritable<CardFields&>);
static_assert(!std::is_convertible_v<CardFields&, Map&>);

const Map kBefore = {{"mood", std::string("grim")}, {"pages", 3.0}};

// One way of writing, with the whole map expected when it starts from kBefore. A row must really
// change the map, because the test below expects the written copy to stop sharing.
struct Write {
  const char* what;
  std::function<void(CardFields&)> write;
  Map after;
};

const std::vector<Write>& writes() {
  static const std::vector<Write> table = {
      {"a new key", [](CardFields& f) { f.insert_or_assign("done", true); },
       {{"done", true}, {"mood", std::string("grim")}, {"pages", 3.0}}},
      {"a key's value", [](CardFields& f) { f.insert_or_assign("mood", std::string("warm")); },
       {{"mood", std::string("warm")}, {"pages", 3.0}}},
      {"a key placed when missing", [](CardFields& f) { f.try_emplace("tags", std::vector<std::string>{"a"}); },
       {{"mood", std::string("grim")}, {"pages", 3.0}, {"tags", std::vector<std::string>{"a"}}}},
      {"a key inserted", [](CardFields& f) { f.insert({"done", false}); },
       {{"done", false}, {"mood", std::string("grim")}, {"pages", 3.0}}},
      {"a key placed", [](CardFields& f) { f.emplace("done", true); },
       {{"done", true}, {"mood", std::string("grim")}, {"pages", 3.0}}},
      {"a key removed", [](CardFields& f) { EXPECT_EQ(f.erase("pages"), 1u); }, {{"mood", std::string("grim")}}},
      {"every key removed", [](CardFields& f) { f.clear(); }, {}},
  };
  return table;
}

TEST(CardFields, AWriteToOneCopyNeverShowsInAnother) {
  for (const Write& w : writes()) {
    const CardFields original(kBefore);
    CardFields copy = original;
    // Shows that the map is shared before the write; without this the later checks would also pass
    // for a class that copies at once.
    EXPECT_TRUE(copy.shares_with(original)) << w.what;
    w.write(copy);
    EXPECT_EQ(original, kBefore) << w.what;
    EXPECT_EQ(copy, w.after) << w.what;
    EXPECT_FALSE(copy.shares_with(original)) << w.what;

    // The same through copies of a card and of a project that hold it.
    Card card;
    card.id = "c";
    card.fields = kBefore;
    Project project;
    project.cards.push_back(card);
    // Copying the project copies its cards, so the fields are shared through two levels here.
    Project later = project;
    Card edited = card;
    w.write(edited.fields);
    w.write(later.cards[0].fields);
    EXPECT_EQ(card.fields, kBefore) << w.what;
    EXPECT_EQ(project.cards[0].fields, kBefore) << w.what;
    EXPECT_EQ(edited.fields, w.after) << w.what;
    EXPECT_EQ(later.cards[0].fields, w.after) << w.what;
    // Cards must compare as their fields do. The rows all change the map, so the right side is
    // false and the two cards must differ.
    EXPECT_EQ(project.cards[0] == later.cards[0], Map(kBefore) == w.after) << w.what;
  }
}

TEST(CardFields, AWriteToAValueNobodySharesChangesItAlone) {
  for (const Write& w : writes()) {
    // No copy exists here, so this is the path on which a write has nobody to separate from.
    CardFields fields(kBefore);
    w.write(fields);
    EXPECT_EQ(fields, w.after) << w.what;
    // A copy made after the write holds what was written, and it goes on sharing only until
    // either writes again.
    CardFields copy = fields;
    copy.insert_or_assign("extra", 1.0);
    EXPECT_EQ(fields, w.after) << w.what;
    // No row uses the key "extra", so the copy is exactly one entry larger.
    EXPECT_EQ(copy.size(), w.after.size() + 1) << w.what;
  }
}

TEST(CardFields, AValueLetGoOfOnOtherThreadsIsWrittenInPlaceByItsLastHolder) {
  CardFields fields(kBefore);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The lambda holds its own copy, which shares the map and is dropped when the thread is done.
    threads.emplace_back([copy = fields] { EXPECT_EQ(copy, kBefore); });
  }
  // After the joins no other copy is left, so fields is the only holder again.
  for (std::thread& thread : threads) thread.join();
  const void* held = fields.holder();
  fields.insert_or_assign("extra", 1.0);
  // The same address before and after means that the write did not make a new map.
  EXPECT_EQ(fields.holder(), held);
  EXPECT_EQ(fields.size(), Map(kBefore).size() + 1);
}

TEST(CardFields, ReadLikeAConstantMap) {
  const CardFields fields(kBefore);
  EXPECT_EQ(fields.size(), 2u);
  EXPECT_TRUE(fields.contains("mood"));
  EXPECT_EQ(fields.count("absent"), 0u);
  EXPECT_EQ(std::get<std::string>(fields.at("mood")), "grim");
  EXPECT_THROW((void)fields.at("absent"), std::out_of_range);
  ASSERT_NE(fields.find("pages"), fields.end());
  std::vector<std::string> keys;
  for (const auto& [key, value] : fields) keys.push_back(key);
  // The keys come out in sorted order.
  EXPECT_EQ(keys, (std::vector<std::string>{"mood", "pages"}));
  // A key that is not there removes nothing and leaves the map shared.
  CardFields copy = fields;
  // The erase must look for the key before it separates the copy, or a removal that does nothing
  // would still cost a new map.
  EXPECT_EQ(copy.erase("absent"), 0u);
  EXPECT_TRUE(copy.shares_with(fields));
}

TEST(CardFields, CompareByValue) {
  // Two values built separately share nothing, so equality has to come from the contents.
  EXPECT_EQ(CardFields(kBefore), CardFields(kBefore));
  EXPECT_EQ(CardFields(), CardFields(Map{}));
  EXPECT_NE(CardFields(kBefore), CardFields({{"mood", std::string("grim")}}));
  CardFields emptied(kBefore);
  emptied.erase("mood");
  emptied.erase("pages");
  EXPECT_TRUE(emptied.empty());
  // A map emptied by erasing equals one that never held anything.
  EXPECT_EQ(emptied, CardFields());
}

}  // namespace
}  // namespace norvi::model
