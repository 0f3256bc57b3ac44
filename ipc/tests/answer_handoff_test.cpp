// Answers held for their window: read once, by that window only, before they expire.

#include <gtest/gtest.h>

#include <string>

#include "ipc/answer_handoff.hpp"

namespace norvi::ipc {
namespace {

using Clock = HandedAnswers::Clock;

// Time is passed in as an argument, so expiry is tested without sleeping. The life is a half-open
// span: one millisecond before its end the answer is still read, at exactly its end it is not.
TEST(HandedAnswersTest, AHeldAnswerIsReadOnceByItsWindowBeforeItExpires) {
  const Clock::time_point now = Clock::now();
  struct Case {
    const char* name;
    const char* reader;
    Clock::duration later;
    bool read;
  };
  const Case cases[] = {
      {"its window, at once", "main", Clock::duration::zero(), true},
      {"its window, just before the end of its life", "main", kHandedAnswerLife - std::chrono::milliseconds(1), true},
      {"its window, once expired", "main", kHandedAnswerLife, false},
      {"another window", "card-abc", Clock::duration::zero(), false},
      {"a window of a similar label", "mai", Clock::duration::zero(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store for each case keeps a reading in one from affecting the next.
    HandedAnswers handed;
    const std::string token = handed.hold("main", R"({"kind":"no-project-open"})", now);
    // Asking whether an answer is held must not use it up, since the take that follows expects to
    // find it.
    EXPECT_EQ(handed.held_for(c.reader, token, now + c.later), c.read);
    HandedAnswers::Bytes bytes = handed.take(c.reader, token, now + c.later);
    ASSERT_EQ(bytes != nullptr, c.read);
    if (c.read) {
      EXPECT_EQ(*bytes, R"({"kind":"no-project-open"})");
      // The time is the same as for the first reading, so only that reading can explain the null.
      EXPECT_EQ(handed.take("main", token, now + c.later), nullptr) << "a second reading";
    }
  }
}

TEST(HandedAnswersTest, TokensDifferAndAWindowThatIsGoneLeavesNothingHeld) {
  HandedAnswers handed;
  const std::string first = handed.hold("main", "1");
  const std::string second = handed.hold("main", "2");
  const std::string other = handed.hold("board-b1", "3");
  EXPECT_NE(first, second);
  EXPECT_GE(first.size(), 40u);
  EXPECT_EQ(handed.take("main", "not-a-token"), nullptr);
  handed.forget_window("main");
  // Both answers of "main" went at once, read or not, and the one for "board-b1" stayed.
  EXPECT_EQ(handed.held_count(), 1u);
  EXPECT_EQ(handed.take("main", first), nullptr);
  ASSERT_NE(handed.take("board-b1", other), nullptr);
  // Taking an answer also removes its entry, which brings the count from one to zero.
  EXPECT_EQ(handed.held_count(), 0u);
}

}  // namespace
}  // namespace norvi::ipc
