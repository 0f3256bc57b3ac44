// The memory pass over real conversation files: the quiet hour, the thresholds, the order, the
// evidence note, the summary rebuild, and a remember that races the pass.

#include "ai/memory/memory_pass.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <thread>

#include "ai/conversations/conversation_store.hpp"
#include "ai/conversations/tests/support.hpp"
#include "ai/memory/memory_facts.hpp"
#include "ai/memory/memory_store.hpp"
#include "aids/words/timestamps.hpp"
#include "core/base/text.hpp"
#include "core/json/read.hpp"
#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"

namespace norvi::ai::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::int64_t kNow = 1'767'225'600'000;  // 2026-01-01T00:00:00.000Z
constexpr std::int64_t kHour = 3'600'000;

class MemoryPassTest : public ProjectFolderTest {
 protected:
  // A conversation whose author wrote `messages` (each an assistant reply between them), last
  // updated `age_ms` before kNow, listed in the index.
  void conversation(const std::string& id, const std::vector<std::string>& messages, std::int64_t age_ms = kHour,
                    const std::string& type = "chat") {
    StoredConversation stored;
    stored.id = id;
    stored.title = "Title " + id;
    stored.type = type;
    stored.updated_at = aids::format_iso_timestamp_ms(kNow - age_ms);
    int n = 0;
    for (const std::string& text : messages) {
      stored.items.emplace_back(records::ConversationMessage{"m" + std::to_string(++n), "user", text, stored.updated_at, {}});
      stored.items.emplace_back(records::ConversationMessage{"a" + std::to_string(n), "assistant",
                                                             "Always glad to keep notes", stored.updated_at, {}});
    }
    ASSERT_TRUE(write_conversation(root_, stored));
    std::vector<std::string> ids = read_conversation_index(root_);
    ids.push_back(id);
    ASSERT_TRUE(write_conversation_index(root_, ids));
  }
  std::string pass(std::int64_t now = kNow) {
    Result<json::Value> report = extract_project_memory(root_, &log_, now);
    return report ? json::to_compact(*report) : "error: " + report.message();
  }
  std::map<std::string, std::string> statuses() {
    std::map<std::string, std::string> out;
    Result<MemoryState> state = read_memory_state(root_);
    if (!state) return out;
    for (const auto& [id, record] : state->extracted) out[id] = record.status;
    return out;
  }
  std::string handbook() { return read_bytes(memories() / "MEMORY.md"); }

  RecordingLog log_;
};

const std::string kPad(480, '.');

TEST_F(MemoryPassTest, AProjectWithoutConversationsWritesNoSummaryUnlessMarked) {
  EXPECT_EQ(pass(), R"({"extracted":0,"skipped":0})");
  EXPECT_FALSE(fs::exists(memories() / "memory_summary.md"));
  write_bytes(memories() / "MEMORY.md", "- Old fact\n");
  MemoryState marked;
  marked.dirty_for_consolidate = true;
  ASSERT_TRUE(write_memory_state(root_, marked));
  EXPECT_EQ(pass(), R"({"extracted":0,"skipped":0})");
  EXPECT_EQ(read_bytes(memories() / "memory_summary.md"), "Project memory (preferences and decisions):\n- Old fact\n");
  EXPECT_FALSE(read_memory_state(root_)->dirty_for_consolidate);
}

TEST_F(MemoryPassTest, AConversationQuietForLessThanAnHourIsLeftForALaterPass) {
  conversation("c", {"I prefer short chapters " + kPad, "ok"}, 59 * 60 * 1000);
  EXPECT_EQ(pass(), R"({"extracted":0,"skipped":1})");
  EXPECT_TRUE(statuses().empty());
  EXPECT_EQ(pass(kNow + kHour), R"({"extracted":1,"skipped":0})");
  EXPECT_THAT(statuses(), ElementsAre(std::pair<const std::string, std::string>("c", "extracted")));
  // Once decided, never again.
  EXPECT_EQ(pass(kNow + 2 * kHour), R"({"extracted":0,"skipped":1})");
}

TEST_F(MemoryPassTest, TheAuthorsMessagesMustBeTwoAndHold500Characters) {
  conversation("short", {std::string(250, 'a'), std::string(249, 'b')});
  conversation("enough", {std::string(250, 'a'), std::string(250, 'b')});
  conversation("single", {"keep " + std::string(900, 'c')});
  conversation("blank", {std::string(300, ' '), std::string(300, '\n')});
  EXPECT_EQ(pass(), R"({"extracted":0,"skipped":4})");
  EXPECT_EQ(statuses(), (std::map<std::string, std::string>{{"blank", "skipped_no_signal"},
                                                           {"enough", "skipped_no_signal"},
                                                           {"short", "skipped_short"},
                                                           {"single", "skipped_short"}}));
  // A conversation recorded as short stays so, even after the author wrote more (the index then
  // names it twice: it is one file, examined once).
  conversation("short", {std::string(250, 'a'), "remember " + std::string(400, 'b')});
  EXPECT_EQ(pass(), R"({"extracted":0,"skipped":4})");
}

TEST_F(MemoryPassTest, SignalWordsAreFoundInTheFirst400CharactersInAnyCase) {
  const std::vector<std::string> texts = {
      "NEVERTHELESS the plan holds",   // inside a longer word
      "we kept the map",               // the past form does not hold "keep"
      "don\u2019t rush",               // a typographic apostrophe
      std::string(400, 'x') + " remember",  // after the examined part
      "Reading Order matters",
      "Do Not name the town",
  };
  std::vector<std::string> cut;
  for (const std::string& text : texts) cut.push_back(base::take_chars(text, kMemoryExaminedChars));
  EXPECT_THAT(memory_signal_words(cut),
              ElementsAre("NEVERTHELESS the plan holds", "Reading Order matters", "Do Not name the town"));
}

TEST_F(MemoryPassTest, TwelveSignalMessagesGiveAnEightLineNoteAndEightFacts) {
  std::vector<std::string> messages;
  for (int i = 1; i <= 12; ++i) messages.push_back("Always rule " + std::to_string(i) + " " + std::string(40, '.'));
  messages.push_back(std::string(100, 'p'));
  conversation("conversation-x", messages, kHour, "generate_outline");
  EXPECT_EQ(pass(), R"({"extracted":1,"skipped":0})");
  std::string note = "# Title conversation-x\n\nFrom conversation `conversation-x` (generate_outline)\n\n";
  std::string facts;
  for (int i = 1; i <= 8; ++i) {
    note += "- Always rule " + std::to_string(i) + " " + std::string(40, '.') + "\n";
    facts += "- Always rule " + std::to_string(i) + " " + std::string(40, '.') + "\n";
  }
  EXPECT_EQ(read_bytes(memories() / "evidence" / "conversation-x.md"), note);
  EXPECT_EQ(handbook(), facts);
  EXPECT_EQ(read_bytes(memories() / "memory_summary.md"),
            "Project memory (preferences and decisions):\n" + facts);
  EXPECT_FALSE(read_memory_state(root_)->dirty_for_consolidate);
}

TEST_F(MemoryPassTest, ARememberedFactIsAtMostTheFirst400CharactersOfItsMessage) {
  conversation("c", {"Keep " + std::string(600, 'k'), "ok"});
  EXPECT_EQ(pass(), R"({"extracted":1,"skipped":0})");
  EXPECT_EQ(handbook(), "- Keep " + std::string(395, 'k') + "\n");
}

TEST_F(MemoryPassTest, TheNewestConversationIsExaminedFirst) {
  conversation("older", {"Always A " + kPad, std::string(20, 'x')}, 3 * kHour);
  conversation("newer", {"Always B " + kPad, std::string(20, 'x')}, 2 * kHour);
  EXPECT_EQ(pass(), R"({"extracted":2,"skipped":0})");
  EXPECT_THAT(handbook(), ::testing::StartsWith("- Always B"));
}

TEST_F(MemoryPassTest, TheSummaryTakesFortyUnindentedBulletLines) {
  std::string text = "  - indented\nnot a bullet\n";
  for (int i = 1; i <= 45; ++i) text += "-fact " + std::to_string(i) + "\r\n";
  EXPECT_EQ(collect_bullet_lines(text).size(), 40u);
  EXPECT_EQ(collect_bullet_lines(text).front(), "-fact 1");
  EXPECT_EQ(collect_bullet_lines(text).back(), "-fact 40");
  write_bytes(memories() / "MEMORY.md", "  - indented only\n");
  MemoryState marked;
  marked.dirty_for_consolidate = true;
  ASSERT_TRUE(write_memory_state(root_, marked));
  pass();
  EXPECT_EQ(read_bytes(memories() / "memory_summary.md"), "\n");
}

TEST_F(MemoryPassTest, AKeyInASignalMessageReachesNeitherTheEvidenceNorTheHandbook) {
  const std::string key = "sk-4f9Qx7LmT2vB8nR1cZ0aY6";
  conversation("c", {"remember my key is " + key + " " + kPad, "Always use past tense " + kPad});
  EXPECT_EQ(pass(), R"({"extracted":1,"skipped":0})");
  for (const fs::path& file : {memories() / "evidence" / "c.md", memories() / "MEMORY.md",
                               memories() / "memory_summary.md"}) {
    EXPECT_THAT(read_bytes(file), ::testing::Not(HasSubstr(key))) << file;
  }
  EXPECT_THAT(handbook(), HasSubstr("- Always use past tense"));
  // Only credentials: nothing is drawn from the conversation.
  conversation("d", {"always keep the apikey 123 " + kPad, "x"});
  EXPECT_EQ(pass(), R"({"extracted":0,"skipped":2})");
  EXPECT_EQ(statuses()["d"], "skipped_no_signal");
  EXPECT_FALSE(fs::exists(memories() / "evidence" / "d.md"));
}

TEST_F(MemoryPassTest, AnUnreadableConversationHidesNoneOfTheOthers) {
  conversation("good", {"Always X " + kPad, std::string(20, 'x')});
  write_bytes(conversations() / "bad.json", "{");
  ASSERT_TRUE(write_conversation_index(root_, {"bad", "good"}));
  EXPECT_EQ(pass(), R"({"extracted":1,"skipped":0})");
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_THAT(log_.lines()[0], HasSubstr("bad.json"));
}

// One bad conversation file of each sort is passed over with a log line naming why, and the
// good one beside it is still examined: a file whose id names no file of the folder (read as the
// conversation its name says, with nothing to log), a FIFO (which
// must not hold the pass), a link to an endless device and a file one byte past its bound.
TEST_F(MemoryPassTest, OneBadConversationFileOfEachSortStopsNoneOfTheOthers) {
  const std::uint64_t bound = model::read_budget(model::ProjectFileKind::conversation);
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> place;
    std::string report;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"an id outside the folder",
       [&](const fs::path& file) {
         StoredConversation stray;
         stray.id = "../outside";
         stray.title = "Stray";
         stray.type = "chat";
         stray.updated_at = aids::format_iso_timestamp_ms(kNow - kHour);
         write_bytes(file, records::write_conversation(stray));
       },
       // Its file's name is its id: it is the conversation "bad", of no signal, and nothing of
       // its inner id forms a path.
       R"({"extracted":1,"skipped":1})", ""},
      {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       R"({"extracted":1,"skipped":0})", std::string(platform::kNotRegularFile)},
      {"a link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
       R"({"extracted":1,"skipped":0})", std::string(platform::kNotRegularFile)},
      {"a file one byte past its bound",
       [&](const fs::path& file) {
         write_bytes(file, "{");
         fs::resize_file(file, bound + 1);
       },
       R"({"extracted":1,"skipped":0})", platform::too_large_text(bound)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(memories());
    fs::remove_all(conversations());
    const std::size_t before = log_.lines().size();
    conversation("good", {"Always X " + kPad, std::string(20, 'x')});
    c.place(conversations() / "bad.json");
    ASSERT_TRUE(write_conversation_index(root_, {"bad", "good"}));
    EXPECT_EQ(pass(), c.report);
    EXPECT_EQ(statuses()["good"], "extracted");
    if (c.logged.empty()) {
      EXPECT_EQ(log_.lines().size(), before);
      EXPECT_EQ(statuses().count("../outside"), 0u);
      continue;
    }
    ASSERT_EQ(log_.lines().size(), before + 1);
    EXPECT_THAT(log_.lines()[before], HasSubstr(c.logged));
  }
}

TEST_F(MemoryPassTest, AStateThatDoesNotParseStopsThePass) {
  conversation("c", {"Always X " + kPad, std::string(20, 'x')});
  write_bytes(memories() / "state.json", "nope");
  EXPECT_THAT(pass(), ::testing::StartsWith("error: memory state decode "));
}

// Facts remembered by a chat while the pass runs all end in the handbook and the summary, and
// every conversation's status is kept.
TEST_F(MemoryPassTest, ARememberRacingThePassLosesNothing) {
  for (int i = 0; i < 20; ++i) conversation("c" + std::to_string(i), {"Always rule " + std::to_string(i), std::string(500, 'z')});
  std::thread chat([&] {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(remember_fact(root_, "Chat fact " + std::to_string(i)));
  });
  EXPECT_EQ(pass(), R"({"extracted":20,"skipped":0})");
  chat.join();
  pass();
  const std::string facts = handbook();
  const std::string summary = read_bytes(memories() / "memory_summary.md");
  for (int i = 0; i < 20; ++i) {
    EXPECT_THAT(facts, HasSubstr("- Chat fact " + std::to_string(i) + "\n"));
    EXPECT_THAT(summary, HasSubstr("- Chat fact " + std::to_string(i) + "\n"));
    EXPECT_THAT(facts, HasSubstr("- Always rule " + std::to_string(i) + "\n"));
  }
  EXPECT_EQ(statuses().size(), 20u);
}

}  // namespace
}  // namespace norvi::ai::testing
