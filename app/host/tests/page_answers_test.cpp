// How the answers of the page's calls reach the main thread: made there they go at once; made on
// workers they arrive on the main thread in the order they were made, failures and big answers
// included and whole.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/host/host.hpp"
#include "platform/qt/tests/qt_test_app.hpp"

namespace norvi::app {
namespace {

struct Arrival {
  std::string name;
  std::string text;
  bool on_main = false;
};

class PageAnswers : public ::testing::Test {
 protected:
  void SetUp() override { platform::testing::ensure_qt_app(); }

  // An answer sink that notes what reached it and on which thread.
  std::function<void(QString)> sink(std::string name) {
    return [this, name](QString text) {
      arrivals_.push_back({name, text.toStdString(), QThread::currentThread() == qApp->thread()});
    };
  }

  std::vector<Arrival> arrivals_;
};

TEST_F(PageAnswers, AnAnswerMadeOnTheMainThreadGoesAtOnce) {
  ipc::Responder responder = page_responder(sink("call"));
  responder.resolve(R"({"a":1})");
  ASSERT_EQ(arrivals_.size(), 1u);
  EXPECT_EQ(arrivals_[0].text, R"({"ok":true,"value":{"a":1}})");
  EXPECT_TRUE(arrivals_[0].on_main);
}

TEST_F(PageAnswers, AnswersMadeOnWorkersArriveOnTheMainThreadInTheirOrderAndWhole) {
  std::string big;
  for (int i = 0; big.size() < 4'000'000; ++i) big += "\"Scène " + std::to_string(i) + "\" — “quoted” \\ 🌊 ";
  const std::string big_json = ipc::quote_json(big);

  struct Case {
    std::string name;
    bool ok;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"first", true, "[]", R"({"ok":true,"value":[]})"},
      {"failed", false, R"(Card not found: "x")", R"({"ok":false,"error":"Card not found: \"x\""})"},
      {"empty", true, "", R"({"ok":true,"value":null})"},
      {"big", true, big_json, R"({"ok":true,"value":)" + big_json + "}"},
      {"last", true, "7", R"({"ok":true,"value":7})"},
  };
  std::vector<ipc::Responder> responders;
  for (const Case& c : cases) responders.push_back(page_responder(sink(c.name)));

  // Each answer from a worker of its own, one after another, as a pool's tasks finish.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::thread([&, i] {
      if (cases[i].ok) {
        responders[i].resolve(cases[i].text);
      } else {
        responders[i].reject(cases[i].text);
      }
      // A second answer of the same call is ignored.
      responders[i].resolve("\"again\"");
    }).join();
  }
  EXPECT_TRUE(arrivals_.empty()) << "nothing reaches the page before the main thread runs its events";
  QCoreApplication::processEvents();

  ASSERT_EQ(arrivals_.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Arrival& arrival = arrivals_[i];
    EXPECT_EQ(arrival.name, cases[i].name);
    EXPECT_TRUE(arrival.on_main) << arrival.name;
    if (cases[i].name == "big") {
      EXPECT_EQ(arrival.text.size(), cases[i].expected.size());
      EXPECT_TRUE(arrival.text == cases[i].expected) << "the big answer arrived changed";
    } else {
      EXPECT_EQ(arrival.text, cases[i].expected);
    }
  }
}

TEST_F(PageAnswers, AStateAnswerThatKeptItsCardsSaysSoInTheEnvelopeWholeOrHanded) {
  const ipc::AnswerCards cards{7, 5, "state"};
  const std::string cards_member = R"(,"cards":{"answer":7,"base":5,"at":"state"})";
  page_responder(sink("whole"))
      .resolve(R"({"state":{"kind":"no-project-open"}})", cards);
  ipc::HandedAnswers handed;
  const std::string large = "[" + std::string(ipc::kHandedAnswerBytes, ' ') + "]";
  page_responder(sink("handed"), &handed, "main").resolve(large, cards);
  page_responder(sink("plain"), &handed, "main").resolve(large);
  ASSERT_EQ(arrivals_.size(), 3u);
  EXPECT_EQ(arrivals_[0].text, R"({"ok":true,"value":{"state":{"kind":"no-project-open"}})" + cards_member + "}");
  EXPECT_TRUE(arrivals_[1].text.starts_with(R"({"ok":true,"fetch":"norvi-app://app/__answer/main/)")) << arrivals_[1].text;
  EXPECT_TRUE(arrivals_[1].text.ends_with(R"(")" + cards_member + "}")) << arrivals_[1].text;
  EXPECT_EQ(arrivals_[2].text.find("cards"), std::string::npos);
  EXPECT_EQ(handed.held_count(), 2u);
}

}  // namespace
}  // namespace norvi::app
