// Remembering and forgetting facts, and reading and searching the memory, on real folders.

#include "ai/memory/memory_facts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ai/conversations/tests/support.hpp"
#include "ai/memory/memory_search.hpp"
#include "ai/memory/memory_store.hpp"
#include "core/json/read.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai::testing {
namespace {

using ::testing::HasSubstr;

class MemoryFactsTest : public ProjectFolderTest {
 protected:
  // The answer as compact JSON, or "error: " and the message.
  static std::string text_of(const Result<json::Value>& answer) {
    return answer ? json::to_compact(*answer) : "error: " + answer.message();
  }
  std::string remember(std::string_view fact) { return text_of(remember_fact(root_, fact)); }
  std::string forget(std::string_view fact) { return text_of(forget_fact(root_, fact)); }
  std::string search(std::string_view query) { return text_of(search_project_memory(root_, query)); }
  std::string read_view(std::string_view target) { return text_of(read_project_memory_view(root_, target)); }
  std::string handbook() { return read_bytes(memories() / "MEMORY.md"); }
  std::string summary() { return read_bytes(memories() / "memory_summary.md"); }
};

TEST_F(MemoryFactsTest, TheFirstFactWritesTheHandbookTheSummaryAndTheMark) {
  EXPECT_EQ(remember("  Past tense throughout  "), R"({"alreadyPresent":false,"fact":"Past tense throughout","ok":true})");
  EXPECT_EQ(handbook(), "- Past tense throughout\n");
  EXPECT_EQ(summary(), "Preferences:\n- Past tense throughout\n");
  EXPECT_EQ(read_bytes(memories() / "state.json"),
            "{\n  \"schemaVersion\": 1,\n  \"extracted\": {},\n  \"dirtyForConsolidate\": true\n}\n");
  ASSERT_TRUE(update_memory_state(root_));
  const std::string state = read_bytes(memories() / "state.json");
  // Known already (also as a part of a stored fact): nothing is written, the mark stays clear.
  EXPECT_EQ(remember("Past tense throughout"), R"({"alreadyPresent":true,"fact":"Past tense throughout","ok":true})");
  EXPECT_EQ(remember("tense"), R"({"alreadyPresent":true,"fact":"tense","ok":true})");
  EXPECT_EQ(read_bytes(memories() / "state.json"), state);
  EXPECT_EQ(handbook(), "- Past tense throughout\n");
}

TEST_F(MemoryFactsTest, AHandbookWithoutAFinalLineFeedGetsOneBeforeTheNewFact) {
  write_bytes(memories() / "MEMORY.md", "- One");
  write_bytes(memories() / "memory_summary.md", "Mine\n- Two\n\n");
  EXPECT_EQ(remember("Two"), R"({"alreadyPresent":false,"fact":"Two","ok":true})");
  EXPECT_EQ(handbook(), "- One\n- Two\n");
  EXPECT_EQ(summary(), "Mine\n- Two\n");
}

TEST_F(MemoryFactsTest, RefusalsWriteNothing) {
  struct Case {
    std::string fact;
    std::string answer;
  };
  const std::string refused = "error: Refusing to store credentials or secrets in project memory.";
  std::string multibyte;
  for (int i = 0; i < 8000; ++i) multibyte += "\u00e9";
  const std::vector<Case> cases = {
      {" \n\t ", "error: remember requires a non-empty fact."},
      {std::string(8001, 'x'), "error: Project memory refuses long manuscript dumps. Store preferences and decisions, not Story bodies."},
      {"Use API_KEY 1", refused},
      {"the api-key goes here", refused},
      {"ApiKey stays", refused},
      {"secret password is swordfish", refused},
      {"Secret: Bearer abc", refused},
      {"secret sk-1", refused},
      {"key sk-ant-xyz", refused},
      {"key sk-proj-xyz", refused},
      {"remember my key is sk-4f9Qx7LmT2vB8nR1cZ0aY6", refused},
      {"the maps key AIzaSyA1b2C3d4E5f6G7h8I9j0KlMnOpQrStUv", refused},
  };
  for (const Case& c : cases) EXPECT_EQ(remember(c.fact), c.answer) << c.fact;
  EXPECT_FALSE(fs::exists(memories()));
  // Stories hold secrets, passwords and hyphenated words without being credentials.
  for (const std::string& fact : std::vector<std::string>{"The secret door opens at dawn", "Her password is never spoken aloud",
                           "Use task-management-of-the-crew-2024 as a chapter theme", "SK-ANT- in capitals",
                           std::string(8000, 'x'), multibyte}) {
    EXPECT_THAT(remember(fact), HasSubstr("\"alreadyPresent\":false")) << fact.substr(0, 40);
  }
}

TEST_F(MemoryFactsTest, ForgettingRemovesEveryLineThatMentionsTheFactInAnyCase) {
  write_bytes(memories() / "MEMORY.md", "- Keep the lamp\r\n- keep tense\n- Other\n\n\n");
  write_bytes(memories() / "memory_summary.md", "Preferences:\n- Keep the lamp\n- Other\n");
  EXPECT_EQ(forget("KEEP"), R"({"fact":"KEEP","ok":true,"removed":true})");
  EXPECT_EQ(handbook(), "- Other\n");
  EXPECT_EQ(summary(), "Preferences:\n- Other\n");
  EXPECT_TRUE(read_memory_state(root_)->dirty_for_consolidate);
  EXPECT_EQ(forget("nothing"), R"({"fact":"nothing","ok":true,"removed":false})");
  EXPECT_EQ(forget("other"), R"({"fact":"other","ok":true,"removed":true})");
  EXPECT_EQ(handbook(), "\n");
  EXPECT_EQ(forget("  "), "error: forget requires a non-empty fact.");
}

// A handbook an older Mac editor saved ends its lines in a carriage return alone, or mixes them
// with line feeds: each is a line of its own, so forgetting one fact keeps the others.
TEST_F(MemoryFactsTest, LinesEndedByACarriageReturnAloneAreLinesOfTheirOwn) {
  write_bytes(memories() / "MEMORY.md", "- Keep the lamp\r- Past tense\r\n- Other\r");
  write_bytes(memories() / "memory_summary.md", "Preferences:\r- Keep the lamp\r- Other\r");
  EXPECT_EQ(forget("lamp"), R"({"fact":"lamp","ok":true,"removed":true})");
  EXPECT_EQ(handbook(), "- Past tense\n- Other\n");
  EXPECT_EQ(summary(), "Preferences:\n- Other\n");
  EXPECT_EQ(memory_text_lines("a\rb\r\nc\n\rd"), (std::vector<std::string_view>{"a", "b", "c", "", "d"}));
}

TEST_F(MemoryFactsTest, TheReadViewShowsEachSourceCut) {
  EXPECT_EQ(read_view("  "), R"({"body":"","source":"summary","truncated":false})");
  write_bytes(memories() / "MEMORY.md", std::string(6001, 'h'));
  write_bytes(memories() / "memory_summary.md", "  sum  \n");
  write_bytes(memories() / "evidence" / "conversation-a.md", "# Note");
  write_bytes(root_ / ".norvi" / "outside.md", "# Outside");
  EXPECT_EQ(read_view("SuMmArY"), R"({"body":"sum","source":"summary","truncated":false})");
  EXPECT_EQ(read_view("Memory"), R"({"body":")" + std::string(6000, 'h') + R"(","source":"handbook","truncated":true})");
  EXPECT_EQ(read_view("HANDBOOK"), read_view("memory"));
  EXPECT_EQ(read_view(" conversation-a "), R"({"body":"# Note","id":"conversation-a","source":"evidence","truncated":false})");
  for (std::string target : {"conversation-b", "../outside", "..", "/etc/passwd", "C:x", "a\\b", "con versation-a"}) {
    EXPECT_EQ(read_view(target), "error: Memory evidence \u201c" + std::string(model::trim_white_space(target)) +
                                     "\u201d was not found. Use search_project_memory first.")
        << target;
  }
}

TEST_F(MemoryFactsTest, TheSearchFindsLinesAndNotesHoldingEveryWord) {
  EXPECT_EQ(search(" \n "), R"({"hits":[],"note":"Empty query."})");
  EXPECT_EQ(search("lamp"), R"({"hits":[],"truncated":false})");
  write_bytes(memories() / "memory_summary.md", "Preferences:\n- The LAMP stays lit\n");
  write_bytes(memories() / "MEMORY.md", "- first\n\n- the lamp stays lit\n- lamp only\n");
  write_bytes(memories() / "evidence" / "conversation-a.md", "# Chat\n\n- keep the lamplight lit\n");
  write_bytes(memories() / "evidence" / "conversation-b.MD", "lamp lit");
  write_bytes(memories() / "evidence" / "conversation-c.txt", "lamp lit");
  EXPECT_EQ(search("LIT  lamp"),
            R"({"hits":[{"line":2,"snippet":"- The LAMP stays lit","source":"summary"},)"
            R"({"line":3,"snippet":"- the lamp stays lit","source":"handbook"},)"
            R"({"id":"conversation-a","snippet":"# Chat\n\n- keep the lamplight lit\n","source":"evidence"}],"truncated":false})");
}

TEST_F(MemoryFactsTest, TheSearchStopsAtItsTwelfthHit) {
  for (int lines : {12, 13, 11}) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "- lamp " + std::to_string(i) + "\n";
    write_bytes(memories() / "MEMORY.md", text);
    Result<json::Value> answer = search_project_memory(root_, "lamp");
    ASSERT_TRUE(answer);
    const json::Array& hits = answer->find("hits")->as_array();
    EXPECT_EQ(hits.size(), std::min(lines, 12)) << lines;
    EXPECT_EQ(answer->find("truncated")->as_bool(), lines >= 12) << lines;
    EXPECT_EQ(hits.back().find("line")->as_unsigned(), static_cast<std::uint64_t>(std::min(lines, 12)));
  }
  write_bytes(memories() / "MEMORY.md", "- " + std::string(500, 'q'));
  Result<json::Value> long_line = search_project_memory(root_, "q");
  ASSERT_TRUE(long_line);
  EXPECT_EQ(long_line->find("hits")->as_array()[0].find("snippet")->as_string(), "- " + std::string(398, 'q'));
}

}  // namespace
}  // namespace norvi::ai::testing
