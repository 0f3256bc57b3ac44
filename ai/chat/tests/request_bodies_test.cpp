/*
 * Feeds small JSON contexts to the functions that build each family's messages, system text and
 * tool declarations, and compares the outcome with exact expected values. The message tests write
 * the built list as one compact text, with object members in alphabetical order, so a single
 * string comparison covers order, roles and absent members; the tool tests compare parsed values
 * instead. Together they fix where the screen context goes: a system message for OpenAI, the
 * system text for Anthropic, the last user turn for Gemini. Apart from the constant kHistory each
 * test has its own input, so they can run in any order.
 */
#include "ai/chat/families/anthropic.hpp"
#include "ai/chat/families/gemini.hpp"
#include "ai/chat/families/open_ai.hpp"

#include <gtest/gtest.h>

#include "ai/providers/system_texts.hpp"
#include "ai/providers/tests/provider_test_support.hpp"
#include "core/json/writer.hpp"

namespace norvi::ai {
namespace {

using testing::parsed;

std::string compact(const std::vector<json::Value>& values) { return json::to_compact_text(json::Value(json::Array(values))); }

// Four entries: a user text, an assistant text, one tool call and its result.
constexpr std::string_view kHistory =
    R"({"surface":"chat","conversationHistory":[{"role":"user","content":"Hi"},{"role":"assistant","content":"Hello"},)"
    R"({"role":"assistant","content":null,"toolCalls":[{"id":"a","name":"list_boards","arguments":""}]},)"
    R"({"role":"tool","toolCallId":"a","name":"list_boards","content":"[]"}]})";

TEST(OpenAiMessages, SummariesScreenContextHistoryAndTheNewMessage) {
  // Mixes entries to keep with entries to drop. Calls need both an id and a name, so x and z stay;
  // a result needs a kept call that has no result yet, so the second one for x and those for y and
  // w go.
  const json::Value context = parsed(
      R"({"memorySummary":"  remembered\n","rollingSummary":"\n\nso far\n","surface":"panel","conversationHistory":[)"
      R"({"role":"assistant","toolCalls":[{"id":"x","name":"list_boards"},{"id":"","name":"skip"},{"id":"y","name":""},)"
      R"({"id":"z","name":"search_cards","arguments":{"q":1}}]},)"
      R"({"role":"tool","toolCallId":"x"},{"role":"tool","toolCallId":"x","content":"again"},)"
      R"({"role":"tool","toolCallId":"y","content":"dropped"},{"role":"tool","toolCallId":"w","content":"early"},)"
      R"({"role":"user","content":" "},{"role":"User","content":"case"},{"role":"system","content":"sys"},)"
      R"({"role":"assistant","content":""},7]})");
  // The context's own members come first, then the history, then the new message. Summaries are
  // trimmed, but the user text " " is kept. Arguments that are absent or not a string become "{}",
  // and a result without content becomes "". Roles match by exact case, so "User" is dropped, as
  // are the empty assistant text and the 7. Call z is sent although it has no result.
  EXPECT_EQ(compact(openai_messages("S", "M", context)),
            R"([{"content":"S","role":"system"},)"
            R"({"content":"Project memory (preferences and prior decisions; re-read live boards before asserting placements):\nremembered","role":"system"},)"
            R"({"content":"Conversation summary so far: so far","role":"system"},)"
            R"({"content":"Minimal screen context: {\"surface\":\"panel\"}","role":"system"},)"
            R"({"content":null,"role":"assistant","tool_calls":[)"
            R"({"function":{"arguments":"{}","name":"list_boards"},"id":"x","type":"function"},)"
            R"({"function":{"arguments":"{}","name":"search_cards"},"id":"z","type":"function"}]},)"
            R"({"content":"","role":"tool","tool_call_id":"x"},)"
            R"({"content":" ","role":"user"},{"content":"sys","role":"system"},{"content":"M","role":"user"}])");
}

// Absent summaries add no message, while the screen context is written even when empty. The empty
// prompt and the empty new message are kept too.
TEST(OpenAiMessages, AnEmptyContextGivesThreeMessages) {
  EXPECT_EQ(compact(openai_messages("", "", parsed("{}"))),
            R"([{"content":"","role":"system"},{"content":"Minimal screen context: {}","role":"system"},)"
            R"({"content":"","role":"user"}])");
}

// The result of a call travels in a user message, and the empty arguments text becomes an empty
// input object. The "surface" member does not show up here because the system text carries it.
TEST(AnthropicMessages, HistoryBecomesTextToolUseAndToolResultMessages) {
  EXPECT_EQ(compact(anthropic_messages("Next", parsed(kHistory))),
            R"([{"content":"Hi","role":"user"},{"content":"Hello","role":"assistant"},)"
            R"({"content":[{"id":"a","input":{},"name":"list_boards","type":"tool_use"}],"role":"assistant"},)"
            R"({"content":[{"content":"[]","tool_use_id":"a","type":"tool_result"}],"role":"user"},)"
            R"({"content":"Next","role":"user"}])");
}

TEST(AnthropicMessages, EdgeCases) {
  struct Case {
    std::string context;
    std::string expected;
  };
  // The first three cases choose the history. A context that is not an object has none. A
  // conversationHistory that is present but null still keeps outlineConversation from being used;
  // when it is absent, outlineConversation is read. Any role other than the exact "assistant" is
  // sent as "user" there, "Assistant" included.
  const Case cases[] = {
      {R"("text")", R"([{"content":"m","role":"user"}])"},
      {R"({"conversationHistory":null,"outlineConversation":[{"role":"user","content":"x"}]})",
       R"([{"content":"m","role":"user"}])"},
      {R"({"outlineConversation":[{"role":"system","content":"x"},{"role":"Assistant","content":"y"}]})",
       R"([{"content":"x","role":"user"},{"content":"y","role":"user"},{"content":"m","role":"user"}])"},
      {R"({"conversationHistory":[{"role":"assistant","content":"t","toolCalls":[{"id":"","name":"n"}]},)"
       R"({"role":"assistant","toolCalls":[{"id":"b","name":"n","arguments":"[1]"},{"id":"c","name":"n","arguments":"{"}]},)"
       R"({"role":"tool","toolCallId":"c","content":5},{"role":"tool","toolCallId":"c","content":"twice"}]})",
       R"([{"content":[{"id":"b","input":[1],"name":"n","type":"tool_use"},{"id":"c","input":{},"name":"n","type":"tool_use"}],)"
       R"("role":"assistant"},{"content":[{"content":"","tool_use_id":"c","type":"tool_result"}],"role":"user"},)"
       R"({"content":"m","role":"user"}])"},
  };
  // In the last case the entry whose one call has an empty id gives no message, its text "t"
  // included. Call b keeps its parsed arguments [1], while the unparsable "{" of call c becomes
  // {}. The content 5 is not a string and becomes "", and the second result for c is dropped.
  for (const Case& c : cases) EXPECT_EQ(compact(anthropic_messages("m", parsed(c.context))), c.expected) << c.context;
}

// "assistant" turns into "model", and the result text "[]" is parsed, so it arrives as an array
// under "result". The screen context is put before the new message in the same text part.
TEST(GeminiContents, HistoryAndTheLastUserTurn) {
  EXPECT_EQ(compact(gemini_contents("Next", parsed(kHistory))),
            R"([{"parts":[{"text":"Hi"}],"role":"user"},{"parts":[{"text":"Hello"}],"role":"model"},)"
            R"({"parts":[{"functionCall":{"args":{},"name":"list_boards"}}],"role":"model"},)"
            R"({"parts":[{"functionResponse":{"name":"list_boards","response":{"result":[]}}}],"role":"user"},)"
            R"({"parts":[{"text":"Minimal screen context: {\"surface\":\"chat\"}\n\nNext"}],"role":"user"}])");
}

// A call without an id is still sent here, because the declared form pairs by name and carries no
// ids. A turn with calls has the role "model" even if the history says "user".
TEST(GeminiContents, ToolNamesComeFromTheCallWhenTheResultHasNone) {
  const json::Value context = parsed(
      R"({"conversationHistory":[{"role":"user","toolCalls":[{"id":"a","name":"list_boards"},{"name":"x"}]},)"
      R"({"role":"tool","toolCallId":"a","content":"plain words"},{"role":"tool","toolCallId":"a","content":"{}"},)"
      R"({"role":"tool","toolCallId":"b","name":"","content":"1"},{"role":"tool","name":"n","content":"42"},)"
      R"({"role":"tool","name":"n"}]})");
  // The first result for a takes the name of its call, and its text is no JSON, so it stays a
  // string. The second for a is a repeat and is dropped; b has neither a name nor a known call and
  // is dropped too. The two results named n have no id, so they do not count as repeats.
  EXPECT_EQ(compact(gemini_contents("", context)),
            R"([{"parts":[{"functionCall":{"args":{},"name":"list_boards"}},{"functionCall":{"args":{},"name":"x"}}],"role":"model"},)"
            R"({"parts":[{"functionResponse":{"name":"list_boards","response":{"result":"plain words"}}}],"role":"user"},)"
            R"({"parts":[{"functionResponse":{"name":"n","response":{"result":42}}}],"role":"user"},)"
            R"({"parts":[{"functionResponse":{"name":"n","response":{"result":""}}}],"role":"user"},)"
            R"({"parts":[{"text":"Minimal screen context: {}\n\n"}],"role":"user"}])");
  // A null context gives no history, and its screen context is written as the word null.
  EXPECT_EQ(compact(gemini_contents("m", json::Value())),
            R"([{"parts":[{"text":"Minimal screen context: null\n\nm"}],"role":"user"}])");
}

TEST(SystemTexts, SummariesAndScreenContext) {
  const json::Value context =
      parsed(R"({"conversationHistory":[],"memorySummary":" \n ","rollingSummary":"\n s \n","surface":"home"})");
  // A summary of white space alone adds no line, and the other one is trimmed. Gemini's text
  // leaves out the screen context, which its last user turn carries.
  EXPECT_EQ(gemini_system_text("Base", context), "Base\nConversation summary so far: s");
  EXPECT_EQ(anthropic_system_text("Base", context),
            "Base\nConversation summary so far: s\nMinimal screen context: {\"surface\":\"home\"}");
  EXPECT_EQ(anthropic_system_text("B", parsed(R"({"conversationHistory":[],"memorySummary":"m"})")),
            "B\nProject memory (preferences and prior decisions; re-read live boards before asserting placements):\nm"
            "\nMinimal screen context: {}");
  EXPECT_EQ(anthropic_system_text("B", json::Value()), "B\nMinimal screen context: null");
  // A summary that is not a string is ignored.
  EXPECT_EQ(gemini_system_text("B", parsed(R"({"memorySummary":5})")), "B");
  // Summaries and history are removed from an object; any other value comes back unchanged.
  EXPECT_EQ(screen_context(parsed(R"("s")")), parsed(R"("s")"));
}

TEST(SystemTexts, DatesAndTheChatPrompt) {
  // Times before 1970 are held at the first day instead of giving 1969-12-31.
  EXPECT_EQ(utc_date_text(-5), "1970-01-01");
  EXPECT_EQ(utc_date_text(0), "1970-01-01");
  // Day 11016 of the epoch: 10957 days up to 2000, then 31 + 28. The year 2000 is a leap year
  // because 400 divides it.
  EXPECT_EQ(utc_date_text(951'782'400), "2000-02-29");
  // The last second of a year and the one after it, so that an error of one second or a local time
  // zone would show.
  EXPECT_EQ(utc_date_text(1'798'761'599), "2026-12-31");
  EXPECT_EQ(utc_date_text(1'798'761'600), "2027-01-01");

  const std::string prompt = chat_system_prompt_at(1'798'761'600);
  EXPECT_NE(prompt.find("The current date is 2027-01-01.\r\n"), std::string::npos);
  EXPECT_EQ(prompt.find("{{CURRENT_DATE}}"), std::string::npos);
  // rfind from position 0 can match at the very start alone, which makes it a test of the prefix.
  EXPECT_EQ(prompt.rfind("# Role\r\n", 0), 0u);
  // The section texts end their lines in \r\n while the joins between them are plain \n, so both
  // kinds stand side by side here.
  EXPECT_NE(prompt.find("\r\n\n\n# Chat skill recipes\n\n# Insert on timeline\r\n"), std::string::npos);
  EXPECT_NE(prompt.find("\n\n# Research note"), std::string::npos);
  const std::string sections[] = {"# Role", "# Environment", "# Norvi nomenclature", "# Board versus column",
                                  "# Board structure and order", "# Project memory", "# Tools", "# Ask or act",
                                  "# Live project state", "# Replies", "# Story bodies and card citations",
                                  "# Chat skill recipes", "# Insert on timeline", "# Research note",
                                  "# Fill character or setting", "# Add Issues finding", "# Explain board"};
  // Each search starts at the previous heading, so the loop checks the order of the sections as
  // well as their presence.
  std::size_t at = 0;
  for (const std::string& section : sections) {
    // Most headings end in \r\n, but "# Chat skill recipes" ends in \n. Including the line end
    // keeps a heading from matching the start of a longer one.
    const std::size_t found = prompt.find(section + "\r\n", at) != std::string::npos ? prompt.find(section + "\r\n", at)
                                                                                     : prompt.find(section + "\n", at);
    ASSERT_NE(found, std::string::npos) << section;
    at = found;
  }
  EXPECT_EQ(prompt.back(), '.');

  const std::string wrapped = voice_and_language_wrap("  \n ");
  EXPECT_EQ(wrapped.rfind("# Norvi voice and authorship\r\n", 0), 0u);
  // Nothing of the blank text remains between the two guides, just four line feeds.
  EXPECT_NE(wrapped.find(".\n\n\n\n# Norvi language guide\r\n"), std::string::npos);
}

TEST(ToolDefinitions, EachFamilyWrapsTheDefinitionsInItsForm) {
  const json::Array definitions{
      parsed(R"({"name":"get_board_outline","description":"o","parameters":{"type":"object","properties":{"board":{"type":"string"}},"required":["board"]}})"),
      parsed(R"({"name":"get_screen_context","description":"s","parameters":{"type":"object","properties":{},"required":[]}})")};
  // OpenAI takes each definition unchanged under "function", so the expected value is built from
  // the definitions themselves.
  EXPECT_EQ(json::Value(openai_tool_definition(definitions)),
            parsed(R"([{"type":"function","function":)" + json::to_compact_text(definitions[0]) +
                   R"(},{"type":"function","function":)" + json::to_compact_text(definitions[1]) + "}]"));
  // Anthropic's form has no wrapper and renames "parameters" to "input_schema"; the empty
  // properties and required lists stay.
  EXPECT_EQ(json::Value(anthropic_tool_definition(definitions)),
            parsed(R"([{"name":"get_board_outline","description":"o","input_schema":{"type":"object","properties":{"board":{"type":"string"}},"required":["board"]}},)"
                   R"({"name":"get_screen_context","description":"s","input_schema":{"type":"object","properties":{},"required":[]}}])"));
  // Gemini refuses an empty "properties": a tool without parameters declares none.
  EXPECT_EQ(json::Value(gemini_function_declarations(definitions)),
            parsed(R"([{"functionDeclarations":[)"
                   R"({"name":"get_board_outline","description":"o","parameters":{"type":"object","properties":{"board":{"type":"string"}},"required":["board"]}},)"
                   R"({"name":"get_screen_context","description":"s"}]}])"));
}

// An object passes through as it is and any other value is wrapped under "result": 3 becomes
// {"result":3}, and null is wrapped as well.
TEST(ToolDefinitions, GeminiFunctionResponsesAreObjects) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"applied":true})", R"({"applied":true})"},
      {R"([{"id":"b1"}])", R"({"result":[{"id":"b1"}]})"},
      {R"("text")", R"({"result":"text"})"},
      {"3", R"({"result":3})"},
      {"null", R"({"result":null})"},
  };
  for (const auto& [result, response] : cases) {
    EXPECT_EQ(gemini_function_response(parsed(std::string(result))), parsed(std::string(response))) << result;
  }
}

}  // namespace
}  // namespace norvi::ai
