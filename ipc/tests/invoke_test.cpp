/*
 * Checks that a Responder passes on one answer, whichever of its copies or threads gives it, and
 * that bridge_answer wraps a result as JSON. Copies share the answered state, so later answers are
 * dropped without an error.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ipc/invoke.hpp"

namespace {

using namespace norvi::ipc;

TEST(Responder, AnswersOnceWhateverCopyAnswers) {
  std::vector<std::string> answers;
  Responder responder([&](bool ok, std::string text) { answers.push_back((ok ? "ok:" : "error:") + text); });
  Responder copy = responder;
  EXPECT_FALSE(responder.answered());
  copy.reject("first");
  responder.resolve("\"second\"");
  copy.reject("third");
  EXPECT_TRUE(responder.answered());
  EXPECT_EQ(answers, std::vector<std::string>{"error:first"});
}

TEST(Responder, RacingAnswersStillAnswerOnce) {
  std::atomic<int> answers{0};
  Responder responder([&](bool, std::string) { ++answers; });
  std::vector<std::thread> threads;
  // Each thread captures its own copy, and the lambda is mutable so that resolve can be called on
  // it.
  for (int i = 0; i < 8; ++i) threads.emplace_back([responder]() mutable { responder.resolve("1"); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(answers.load(), 1);
}

TEST(BridgeAnswer, WrapsValuesAndQuotesMessages) {
  // A value is already JSON and goes in as it is, while an error message is plain text and is
  // quoted and escaped.
  EXPECT_EQ(bridge_answer(true, R"({"a":1})"), R"({"ok":true,"value":{"a":1}})");
  EXPECT_EQ(bridge_answer(true, "null"), R"({"ok":true,"value":null})");
  EXPECT_EQ(bridge_answer(false, "Command x not found"), R"({"ok":false,"error":"Command x not found"})");
  EXPECT_EQ(bridge_answer(false, "line\n\"quoted\" \\ tab\t\x01 \xC3\xA9"),
            R"({"ok":false,"error":"line\n\"quoted\" \\ tab\t\u0001 )"
            "\xC3\xA9"
            R"("})");
}

}  // namespace
