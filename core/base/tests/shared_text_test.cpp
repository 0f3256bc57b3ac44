/*
 * Checks SharedText, a text value whose copies share one holder of the bytes. The first tests
 * cover ownership: copying, reassigning, moving and clearing, on one thread and then on several at
 * once. The rest treat it as a plain value and check that equality, ordering, conversions and
 * container lookups agree with std::string. Sharing is observed through shares_with and holder,
 * the contents through str and comparisons.
 */
#include "core/base/shared_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace norvi::base {
namespace {

TEST(SharedText, ACopyKeepsItsTextWhenTheOriginalIsGivenAnother) {
  SharedText original = std::string("first text");
  SharedText copy = original;
  EXPECT_TRUE(copy.shares_with(original));
  // Assignment points `original` at a new text and leaves the shared bytes alone; writing into
  // them would change `copy` too.
  original = std::string("second text");
  EXPECT_EQ(copy, "first text");
  EXPECT_EQ(original, "second text");
  original.clear();
  EXPECT_TRUE(original.empty());
  EXPECT_EQ(copy.str(), "first text");
}

TEST(SharedText, AssignedToItselfOrMovedItKeepsOneHolderOfItsText) {
  SharedText text = std::string("a text long enough to live outside any small-string buffer");
  const SharedText& alias = text;
  // `text` is the only holder here, so an assignment that let go of the old text before taking the
  // new one would free the very bytes it is about to keep.
  text = alias;
  EXPECT_EQ(text, "a text long enough to live outside any small-string buffer");
  SharedText moved = std::move(text);
  EXPECT_TRUE(text.empty());
  // A moved-from text has no holder at all and still reads as empty.
  EXPECT_EQ(text.holder(), nullptr);
  EXPECT_EQ(moved, "a text long enough to live outside any small-string buffer");
  SharedText other = std::string("another");
  other = std::move(moved);
  EXPECT_EQ(other, "a text long enough to live outside any small-string buffer");
  // The temporary shares the text that `other` already holds, so this moves between two holders of
  // the same bytes, and one hold must remain afterwards.
  other = SharedText(other);
  EXPECT_EQ(other, "a text long enough to live outside any small-string buffer");
}

TEST(SharedText, CopiesMadeAndDroppedOnManyThreadsLeaveTheTextToItsLastHolder) {
  // Copies travel between threads: each thread copies, reassigns and drops its holders of one
  // text while the original is let go of; a count that lost a change would free the text under
  // a holder still reading it, or never.
  const std::string bytes(200, 'x');
  SharedText original = bytes;
  std::vector<SharedText> last(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < last.size(); ++t) {
    // `start` is copied on the main thread while the lambda is built, so the clear() below cannot
    // race with that copy. `t` is captured by value because the loop goes on changing it.
    threads.emplace_back([&, t, start = original] {
      std::vector<SharedText> held;
      for (int round = 0; round < 2000; ++round) {
        held.push_back(start);
        if (held.size() > 16) {
          // The size is 17 here, so the indexes 0 to 15 exist. The assignment drops one hold and
          // takes another, and the erase brings the size back to 16.
          held[round % 16] = held.back();
          held.erase(held.begin());
        }
      }
      for (const SharedText& copy : held) EXPECT_TRUE(copy.shares_with(start));
      // Each thread writes its own slot, and the slots are read only after the joins, so they need
      // no lock. These copies outlive the threads' own holders.
      last[t] = held.front();
    });
  }
  original.clear();
  for (std::thread& thread : threads) thread.join();
  for (const SharedText& copy : last) EXPECT_EQ(copy.str(), bytes);
}

TEST(SharedText, EqualTextsFromDifferentSourcesCompareEqual) {
  const std::string bytes = "caf\xC3\xA9 au lait";
  struct Case {
    SharedText a;
    SharedText b;
    bool equal;
  };
  // The empty rows matter most: a default-made text must equal one built from an empty string or
  // literal.
  const Case cases[] = {
      {SharedText(bytes), SharedText(std::string_view(bytes)), true},
      {SharedText(bytes), SharedText(bytes.c_str()), true},
      {SharedText(), SharedText(std::string()), true},
      {SharedText(""), SharedText(), true},
      {SharedText(bytes), SharedText(bytes + " "), false},
      {SharedText("a"), SharedText(), false},
  };
  for (const Case& c : cases) {
    // Both operand orders are tried, then the comparisons with std::string and std::string_view,
    // which must give the same answer.
    EXPECT_EQ(c.a == c.b, c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(c.b == c.a, c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(c.a == c.b.str(), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(c.a == std::string_view(c.b), c.equal) << c.a << " / " << c.b;
  }
}

TEST(SharedText, ReadsAsTheTextItHolds) {
  const SharedText text = std::string("one two");
  const std::string& as_string = text;
  // The view points into the bytes that `text` keeps, so it is good only while they are held.
  const std::string_view as_view = text;
  EXPECT_EQ(as_string, "one two");
  EXPECT_EQ(as_view, "one two");
  EXPECT_EQ(text.size(), 7u);
  EXPECT_EQ(std::string(text.begin(), text.end()), "one two");
  EXPECT_EQ(SharedText().str(), "");
}

TEST(SharedText, OrdersAsItsBytesDo) {
  // Ids held as shared texts are sorted and looked up in maps keyed by plain strings.
  const std::vector<std::string> bytes = {"b", "", "ab", "a", "\xC3\xA9", "B", "a\x01"};
  std::vector<SharedText> texts(bytes.begin(), bytes.end());
  std::vector<std::string> sorted = bytes;
  // Bytes compare as unsigned values, giving "", "B", "a", "a\x01", "ab", "b", "\xC3\xA9"; a
  // signed comparison would put the last one before "B".
  std::sort(texts.begin(), texts.end());
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(texts.size(), sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(texts[i], sorted[i]);
  for (const std::string& a : bytes) {
    for (const std::string& b : bytes) {
      EXPECT_EQ(SharedText(a) < SharedText(b), a < b) << a << " / " << b;
      EXPECT_EQ(SharedText(a) < b, a < b) << a << " / " << b;
      EXPECT_EQ(a < SharedText(b), a < b) << a << " / " << b;
    }
  }
  // std::less<> lets contains compare a SharedText with the string keys directly, through the
  // mixed `<` checked above. The map below has the default comparator, so there the SharedText is
  // converted to a std::string key.
  const std::set<std::string, std::less<>> keys(bytes.begin(), bytes.end());
  EXPECT_TRUE(keys.contains(SharedText("ab")));
  EXPECT_FALSE(keys.contains(SharedText("abc")));
  const std::map<std::string, int> plain{{"ab", 1}};
  EXPECT_EQ(plain.count(SharedText("ab")), 1u);
}

}  // namespace
}  // namespace norvi::base
