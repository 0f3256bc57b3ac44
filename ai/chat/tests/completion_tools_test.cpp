// The one tool round of the one-shot completion, for every family, against the fake provider
// server (which refuses what the family's service would refuse) with the real workspace, store
// and history of the tools' test project: the request declares the catalogue in the family's
// form, the answer's calls run through the tool dispatch and its approvals, and their results
// go back in the family's own form.

#include <gtest/gtest.h>

#include <functional>

#include "ai/chat/completion.hpp"
#include "ai/chat/tests/chat_test_support.hpp"
#include "ai/providers/provider_kinds.hpp"
#include "ai/tools/catalogue.hpp"
#include "core/json/writer.hpp"

namespace norvi::ai::testing {
namespace {

// One family's whole answers and where its requests keep the tools and the results.
struct FamilyCase {
  // Selects the provider to add and, through kind_row, the label that names the family in a
  // failure's trace.
  AiProviderKind kind;
  // An answer that calls list_boards and create_card {"title": "Dawn"}.
  std::string calls;
  // An answer of text only.
  std::string done;
  // The names the request declares.
  std::function<std::vector<std::string>(const json::Value& body)> declared;
  // The results the request carries back, in the calls' order, as compact JSON text.
  std::function<std::vector<std::string>(const json::Value& body)> results;
};

// The key must be present, since the pointer from find is dereferenced at once. The result refers
// into value, so value has to outlive it.
const json::Array& array_at(const json::Value& value, std::string_view key) { return value.find(key)->as_array(); }

// Built anew on each call. The order matters: the last test takes the OpenAI readers by index 0.
std::vector<FamilyCase> family_cases() {
  return {
      {AiProviderKind::OpenAi,
       R"({"choices":[{"message":{"role":"assistant","content":null,"tool_calls":[)"
       R"({"id":"c1","type":"function","function":{"name":"list_boards","arguments":"{}"}},)"
       R"({"id":"c2","type":"function","function":{"name":"create_card","arguments":"{\"title\":\"Dawn\"}"}}]}}]})",
       R"({"choices":[{"message":{"role":"assistant","content":"Done."}}]})",
       [](const json::Value& body) {
         std::vector<std::string> names;
         // OpenAI nests the name one level deeper than the other two families, under "function".
         for (const json::Value& tool : array_at(body, "tools")) {
           EXPECT_EQ(tool.find("type")->as_string(), "function");
           names.push_back(tool.find("function")->find("name")->as_string());
         }
         return names;
       },
       [](const json::Value& body) {
         std::vector<std::string> out;
         // Each result is a message of its own here, so the whole list is walked. Its content is
         // already JSON text and is taken as it is.
         for (const json::Value& message : array_at(body, "messages")) {
           if (message.find("role")->as_string() == "tool") out.push_back(message.find("content")->as_string());
         }
         return out;
       }},
      {AiProviderKind::Anthropic,
       R"({"content":[{"type":"text","text":"Checking"},{"type":"tool_use","id":"c1","name":"list_boards","input":{}},)"
       R"({"type":"tool_use","id":"c2","name":"create_card","input":{"title":"Dawn"}}],"stop_reason":"tool_use"})",
       R"({"content":[{"type":"text","text":"Done."}],"stop_reason":"end_turn"})",
       [](const json::Value& body) {
         std::vector<std::string> names;
         for (const json::Value& tool : array_at(body, "tools")) {
           EXPECT_TRUE(tool.find("input_schema")->is_object());
           names.push_back(tool.find("name")->as_string());
         }
         return names;
       },
       [](const json::Value& body) {
         std::vector<std::string> out;
         // The results of the round share one message, which has to be the last of the request.
         const json::Value& last = array_at(body, "messages").back();
         EXPECT_EQ(last.find("role")->as_string(), "user");
         for (const json::Value& block : array_at(last, "content")) {
           if (block.find("type")->as_string() == "tool_result") out.push_back(block.find("content")->as_string());
         }
         return out;
       }},
      {AiProviderKind::Gemini,
       R"({"candidates":[{"content":{"role":"model","parts":[{"functionCall":{"name":"list_boards","args":{}}},)"
       R"({"functionCall":{"name":"create_card","args":{"title":"Dawn"}}}]}}]})",
       R"({"candidates":[{"content":{"role":"model","parts":[{"text":"Done."}]},"finishReason":"STOP"}]})",
       [](const json::Value& body) {
         std::vector<std::string> names;
         // The first entry of "tools" holds the whole list of declarations, hence the two nested
         // lookups.
         for (const json::Value& declaration : array_at(array_at(body, "tools").front(), "functionDeclarations")) {
           names.push_back(declaration.find("name")->as_string());
         }
         return names;
       },
       [](const json::Value& body) {
         std::vector<std::string> out;
         const json::Value& last = array_at(body, "contents").back();
         EXPECT_EQ(last.find("role")->as_string(), "user");
         for (const json::Value& part : array_at(last, "parts")) {
           if (const json::Value* response = part.find("functionResponse")) {
             // The response is a JSON object, not a string, so it is written out. Compact text has
             // no space after the colon, which the search for "applied":true relies on.
             out.push_back(json::to_compact_text(*response->find("response")));
           }
         }
         return out;
       }},
  };
}

class OneShotToolRound : public ChatTest {
 protected:
  // A null state stands for the fixture's own tools_. The tests read the project of "main"
  // afterwards, so the window named here has to be the same one.
  Result<std::string> ask(AiToolState* state = nullptr) {
    return complete_with_provider(*config_, "p1", "Prompt", "Go", parse(R"({"purpose":"generate-board-from-story"})"),
                                  ai_tool_catalogue(), ai::OneShotTools{state ? state : tools_.get(), "main"});
  }
};

TEST_F(OneShotToolRound, EveryFamilyDeclaresTheCatalogueRunsTheCallsAndSendsTheResultsBack) {
  // Kept in catalogue order: comparing two vectors goes position by position, so a family that
  // reorders, drops or repeats a definition fails.
  std::vector<std::string> catalogue_names;
  for (const json::Value& definition : ai_tool_catalogue()) catalogue_names.push_back(definition.find("name")->as_string());
  for (const FamilyCase& c : family_cases()) {
    SCOPED_TRACE(std::string(kind_row(c.kind).label));
    add_provider(c.kind);
    // The server's request log grows through all the passes, so indexes count from here: the first
    // family has before = 0 and reads sent[0] and sent[1], the second has 2 and reads sent[2] and
    // sent[3].
    const std::size_t before = server_.request_count();
    // Both answers are queued before the call, because ask returns when the completion is over:
    // the calls answer the first request, the text the second.
    server_.answer_json(200, c.calls);
    server_.answer_json(200, c.done);
    Result<std::string> text = ask();
    ASSERT_TRUE(text.ok()) << text.message();
    EXPECT_EQ(*text, "Done.");
    const std::vector<json::Value> sent = bodies();
    // An ASSERT, because the lines below index sent[before + 1] and would read past the end of a
    // shorter list.
    ASSERT_EQ(sent.size(), before + 2);
    // Both requests declare the whole catalogue in the family's form.
    EXPECT_EQ(c.declared(sent[before]), catalogue_names);
    EXPECT_EQ(c.declared(sent[before + 1]), catalogue_names);
    // The read ran on the window's project and the change was applied through the dispatch.
    const std::vector<std::string> results = c.results(sent[before + 1]);
    ASSERT_EQ(results.size(), 2u);
    // Results keep the calls' order: index 0 is list_boards, which must mention the fixture's
    // board, and index 1 is create_card.
    EXPECT_NE(results[0].find(board_), std::string::npos) << results[0];
    EXPECT_NE(results[1].find(R"("applied":true)"), std::string::npos) << results[1];
    EXPECT_EQ(card_titles(project_of("main")).back(), "Dawn");
    // Takes "Dawn" away before the next family. Left in place, it would satisfy the back() check
    // above even if that family's call had added nothing.
    ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  }
}

TEST_F(OneShotToolRound, AChangeThatNeedsApprovalIsNotMadeAndTheModelIsToldSo) {
  for (const FamilyCase& c : family_cases()) {
    SCOPED_TRACE(std::string(kind_row(c.kind).label));
    // The false is what differs from the test above: the same create_card call now needs an
    // approval. The completion does not wait for one but goes on to its second request.
    add_provider(c.kind, "sk-test", false);
    const std::size_t before = server_.request_count();
    server_.answer_json(200, c.calls);
    server_.answer_json(200, c.done);
    Result<std::string> text = ask();
    ASSERT_TRUE(text.ok()) << text.message();
    const std::vector<std::string> results = c.results(bodies()[before + 1]);
    ASSERT_EQ(results.size(), 2u);
    // The refusal is a JSON object, which Gemini's form carries without a wrapper, so one parse
    // serves the three families.
    const json::Value refused = parse(results[1]);
    EXPECT_TRUE(refused.find("cancelled")->as_bool());
    EXPECT_EQ(refused.find("error")->as_string(), kApprovalNotAsked);
    // Nothing was changed and nothing stays held for the window.
    EXPECT_EQ(card_titles(project_of("main")), (std::vector<std::string>{"Opening", "Storm", "Ending"}));
    EXPECT_FALSE(tools_->pending(refused.find("proposalId")->as_string()).has_value());
  }
}

TEST_F(OneShotToolRound, AToolThatWasNotOfferedOrNowhereToRunEndsTheCompletion) {
  for (const FamilyCase& c : family_cases()) {
    SCOPED_TRACE(std::string(kind_row(c.kind).label));
    add_provider(c.kind);
    // Renames the first call in a copy, as c is const. The second call, create_card, is still an
    // offered one; the title check at the end shows that it is not run either.
    std::string unknown = c.calls;
    unknown.replace(unknown.find("list_boards"), std::string_view("list_boards").size(), "rm_rf");
    const std::size_t before = server_.request_count();
    server_.answer_json(200, unknown);
    EXPECT_EQ(ask().message(), kDisallowedTool);
    // One request more, not two: the completion ends on the disallowed call instead of sending a
    // result back for it.
    EXPECT_EQ(server_.request_count(), before + 1);
    server_.answer_json(200, c.calls);
    // The tool is in the catalogue this time, but the empty OneShotTools gives it no state to run
    // on. The message is the same as for an unknown tool.
    EXPECT_EQ(complete_with_provider(*config_, "p1", "Prompt", "Go", parse("{}"), ai_tool_catalogue(), {}).message(),
              kDisallowedTool);
    EXPECT_EQ(card_titles(project_of("main")), (std::vector<std::string>{"Opening", "Storm", "Ending"}));
  }
}

TEST_F(OneShotToolRound, ACallWithoutAnIdIsNotRunAndAnAnswerOfSuchCallsOnlyIsItsText) {
  add_provider(AiProviderKind::OpenAi);
  // The first call has an id, the second none. OpenAI pairs a result with its call by that id, so
  // a result for the second could not be matched.
  server_.answer_json(200, R"({"choices":[{"message":{"role":"assistant","content":null,"tool_calls":[)"
                           R"({"id":"c1","type":"function","function":{"name":"list_boards","arguments":"{}"}},)"
                           R"({"type":"function","function":{"name":"create_card","arguments":"{\"title\":\"Dawn\"}"}}]}}]})");
  server_.answer_json(200, R"({"choices":[{"message":{"content":"Done."}}]})");
  ASSERT_EQ(ask().value(), "Done.");
  const json::Value second = bodies().back();
  // Two calls came in and one result goes back, that of c1.
  EXPECT_EQ(family_cases()[0].results(second).size(), 1u);
  EXPECT_EQ(card_titles(project_of("main")), (std::vector<std::string>{"Opening", "Storm", "Ending"}));

  // Calls that cannot be answered leave the answer as it came: its text, or none to read.
  server_.answer_json(200, R"({"choices":[{"message":{"content":"Only text.","tool_calls":[)"
                           R"({"type":"function","function":{"name":"list_boards","arguments":"{}"}}]}}]})");
  // With no call left to run, the first answer is also the last, and its content is returned.
  EXPECT_EQ(ask().value(), "Only text.");
  server_.answer_json(200, R"({"choices":[{"message":{"content":null,"tool_calls":[)"
                           R"({"type":"function","function":{"name":"list_boards","arguments":"{}"}}]}}]})");
  EXPECT_EQ(ask().message(), unsupported_response_error());
  // Two requests for the first completion and one for each of the other two: 2 + 1 + 1 = 4.
  EXPECT_EQ(server_.request_count(), 4u);
}

}  // namespace
}  // namespace norvi::ai::testing
