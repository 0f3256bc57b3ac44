// Chat runs from start to end against the fake provider server streaming each family's
// events: the tool rounds and what goes back to the model, the round limit, a refused token in
// the third round, the provider's own failures, cancels while a chunk or an approval is awaited,
// a confirm racing a cancel, and one run at a time per window.

#include <gtest/gtest.h>

#include <thread>

#include "ai/chat/chat_loops.hpp"
#include "ai/chat/tests/chat_test_support.hpp"
#include "core/records/ai_provider.hpp"

namespace norvi::ai::testing {
namespace {

// Writes a credential in the compact form a provider's secret is stored in. Just the access token
// varies, so a test can tell the old token from the renewed one in the authorization header; the
// refresh token is the same for each caller.
std::string oauth_secret(std::string access) {
  OAuthCredential credential;
  credential.access_token = std::move(access);
  credential.refresh_token = "refresh-1";
  return records::write_oauth_credential_compact(credential);
}

// The arguments come as two pieces, for "Dawn" `{"title":` and `"Dawn"}`, neither of which is JSON
// alone, so a call made here works only if the pieces are joined in order before they are read.
// The title is pasted in unescaped and must hold no quote or backslash.
ScriptedCall create_card(std::string id, std::string title) {
  return {std::move(id), "create_card", {"{\"title\":", "\"" + title + "\"}"}};
}

// The "type" values of the events, with the tool events' call ids.
std::vector<std::string> kinds(const std::vector<json::Value>& events) {
  std::vector<std::string> out;
  for (const json::Value& event : events) {
    std::string kind = event.find("type")->as_string();
    if (const json::Value* id = event.find("toolCallId")) kind += ":" + id->as_string();
    // A run of text deltas counts as one entry, so the expected lists do not depend on how many
    // pieces the text came in: "Let me " and "look." give a single "textDelta". Text after a tool
    // event is a new entry, as the last kind is then another one.
    if (kind != "textDelta" || out.empty() || out.back() != "textDelta") out.push_back(kind);
  }
  return out;
}

// The numbers must be 1, 2, 3 and so on without a gap. The list has to begin at the first event of
// a run and hold that run alone; a list taken from the middle of several runs is compared
// neighbour by neighbour instead.
void expect_increasing_sequences(const std::vector<json::Value>& events) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].find("sequence")->as_unsigned(), i + 1);
  }
}

// Adds nothing to ChatTest; it gives these tests a suite name of their own over the shared
// fixture.
class ChatRuns : public ChatTest {};

TEST_F(ChatRuns, OpenAiToolRoundThenAnswer) {
  add_provider(AiProviderKind::OpenAi);
  server_.answer(streamed_answer(openai_stream({"Let me ", "look."}, {{"call_1", "list_boards", {"{", "}"}},
                                                                      create_card("call_2", "Dawn")}),
                                 9));
  server_.answer(streamed_answer(openai_stream({"Added ", "Dawn."}), 11));
  const std::vector<json::Value> events = run_to_end();

  // No "pendingMutation" stands between the start of call_2 and its completion: with the provider
  // added this way a change is applied without asking the author. The second text delta is the
  // answer to the second request, sent once both calls had their results.
  EXPECT_EQ(kinds(events), (std::vector<std::string>{"progress", "progress", "textDelta", "toolStarted:call_1",
                                                     "toolCompleted:call_1", "toolStarted:call_2",
                                                     "toolCompleted:call_2", "textDelta", "completed"}));
  EXPECT_EQ(answer_text(events), "Let me look.Added Dawn.");
  expect_increasing_sequences(events);
  EXPECT_EQ(events[0].find("runId")->as_string().size(), 25u);
  EXPECT_EQ(events[0].find("conversationId")->as_string(), "conv-1");

  const std::vector<json::Value> sent = bodies();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(server_.received()[0].path, "/v1/chat/completions");
  EXPECT_EQ(server_.received()[0].header("authorization").value_or(""), "Bearer sk-test");
  EXPECT_TRUE(sent[0].find("stream")->as_bool());
  EXPECT_EQ(sent[0].find("tools")->as_array().size(), kToolCount);
  const json::Array& messages = sent[1].find("messages")->as_array();
  const std::size_t first_size = sent[0].find("messages")->as_array().size();
  // One tool round adds three messages for its two calls: the assistant's message holding the text
  // and both calls, then one tool message for each call in the order of the calls.
  ASSERT_EQ(messages.size(), first_size + 3);
  // The whole message is compared as text, so the order of the keys counts too. The arguments go
  // back as a string of JSON, not as an object: the pieces "{" and "}" stand joined as "{}", and
  // the quotes of the second call's arguments are escaped.
  EXPECT_EQ(text(messages[first_size]),
            R"({"content":"Let me look.","role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"list_boards"},"id":"call_1","type":"function"},{"function":{"arguments":"{\"title\":\"Dawn\"}","name":"create_card"},"id":"call_2","type":"function"}]})");
  EXPECT_EQ(messages[first_size + 1].find("tool_call_id")->as_string(), "call_1");
  EXPECT_EQ(messages[first_size + 2].find("role")->as_string(), "tool");
  EXPECT_EQ(card_titles(project_of("main")).back(), "Dawn");

  // The run's change is one history step.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_EQ(card_titles(project_of("main")), (std::vector<std::string>{"Opening", "Storm", "Ending"}));
  // The applied change told every window to read its state again, before its completion.
  const std::vector<SentEvent> all = events_->all();
  // The search stops at the first refresh, and the event right after it must name call_2. A
  // refresh sent for list_boards, which ran before and changes nothing, would be found first and
  // fail the check.
  const auto refresh = std::find_if(all.begin(), all.end(), [](const SentEvent& e) { return e.name == "workspace-refresh"; });
  ASSERT_NE(refresh, all.end());
  EXPECT_NE(std::next(refresh)->payload.find("\"toolCallId\":\"call_2\""), std::string::npos);
}

TEST_F(ChatRuns, AnthropicTextBlockThenToolUseGoesBackAsBlocksTextFirst) {
  add_provider(AiProviderKind::Anthropic);
  server_.answer(streamed_answer(anthropic_stream({"Checking"}, {{"tu_1", "list_boards", {}}}), 13));
  server_.answer(streamed_answer(anthropic_stream({"Three cards."})));
  const std::vector<json::Value> events = run_to_end();
  EXPECT_EQ(kinds(events), (std::vector<std::string>{"progress", "progress", "textDelta", "toolStarted:tu_1",
                                                     "toolCompleted:tu_1", "textDelta", "completed"}));
  // The call was scripted without a single piece of arguments. That must count as an empty object
  // and let the tool run, not as arguments that cannot be read; the same "{}" goes back to the
  // model as the block's input below.
  EXPECT_EQ(text(*events[3].find("arguments")), "{}");
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].path, "/v1/messages");
  EXPECT_EQ(received[0].header("x-api-key").value_or(""), "sk-test");
  EXPECT_EQ(received[0].header("anthropic-version").value_or(""), "2023-06-01");
  const json::Value second = parse(received[1].body);
  EXPECT_EQ(second.find("max_tokens")->as_unsigned(), 4096u);
  const json::Array& messages = second.find("messages")->as_array();
  ASSERT_EQ(messages.size(), 3u);
  // The model's own words before the call go back with it.
  EXPECT_EQ(text(messages[1]),
            R"({"content":[{"text":"Checking","type":"text"},{"id":"tu_1","input":{},"name":"list_boards","type":"tool_use"}],"role":"assistant"})");
  const json::Value& result = messages[2].find("content")->as_array()[0];
  EXPECT_EQ(result.find("tool_use_id")->as_string(), "tu_1");
  // A result that is no failure leaves the field out altogether rather than sending it as false.
  EXPECT_EQ(result.find("is_error"), nullptr);
}

TEST_F(ChatRuns, GeminiWithCrlfBlocksSendsTheKeyInItsHeaderOnly) {
  // The plus, the slash and the space in this key would be written differently in a URL. The
  // header must carry them unchanged, and the exact comparison of the query below leaves no room
  // for the key there.
  add_provider(AiProviderKind::Gemini, "k+/ 1");
  // With "\r\n\r\n" between the events, the blocks are cut by the first of the two searches in
  // SseCutter::feed. The call has an empty id, so the round must work without one from the
  // provider.
  server_.answer(streamed_answer(gemini_stream({"On it."}, {{"", "get_card_body", {"{\"card\":\"Nowhere\"}"}}}, "\r\n\r\n"), 5));
  server_.answer(streamed_answer(gemini_stream({"Not found."}, {}, "\r\n\r\n")));
  const std::vector<json::Value> events = run_to_end();
  ASSERT_EQ(events.back().find("type")->as_string(), "completed");
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].path, "/v1beta/models/model-1:streamGenerateContent");
  EXPECT_EQ(received[0].query, "alt=sse");
  EXPECT_EQ(received[0].header("x-goog-api-key").value_or(""), "k+/ 1");
  EXPECT_FALSE(received[0].header("authorization").has_value());
  // The failed tool went back to the model as its response; the author saw its summary.
  const json::Value& failed = events[4];
  // Index 4 follows from the order of the events: two of progress, the text delta, the tool's
  // start, then its end. The run still completes, because a failed tool is an answer for the model
  // and not a failure of the run.
  EXPECT_EQ(failed.find("type")->as_string(), "toolFailed");
  EXPECT_EQ(failed.find("errorSummary")->as_string(), tool_error_summary("Card not found"));
  const json::Value second = parse(received[1].body);
  const json::Array& contents = second.find("contents")->as_array();
  const json::Value& response = contents.back().find("parts")->as_array()[0];
  EXPECT_TRUE(response.find("functionResponse")->find("response")->find("error")->as_bool());
  // The model turn holds the text the model sent before its call, then the call.
  const json::Array& model_parts = contents[contents.size() - 2].find("parts")->as_array();
  ASSERT_EQ(model_parts.size(), 2u);
  EXPECT_EQ(text(model_parts[0]), R"({"text":"On it."})");
  EXPECT_EQ(model_parts[1].find("functionCall")->find("name")->as_string(), "get_card_body");
  // A tool without parameters declares none (an empty "properties" is refused by the service).
  for (const json::Value& declaration :
       second.find("tools")->as_array()[0].find("functionDeclarations")->as_array()) {
    const json::Value* parameters = declaration.find("parameters");
    if (parameters != nullptr) {
      EXPECT_FALSE(parameters->find("properties")->as_object().empty()) << text(declaration);
    }
  }
  // Looks through every event sent to a window, not just the chat's, for the beginning of the key.
  for (const SentEvent& event : events_->all()) EXPECT_EQ(event.payload.find("k+/"), std::string::npos);
}

TEST_F(ChatRuns, OpenAiTextBeforeTheCallsStaysBesideThemAndUnreadableArgumentsAreRefusedAtOnce) {
  add_provider(AiProviderKind::OpenAi);
  // The two calls are unreadable in different ways. The pieces of c1 join to `{"card":"Storm`,
  // which breaks off inside a string and is no JSON; the `[1]` of c2 is valid JSON but an array,
  // where a tool takes an object. Both must get the same words back.
  server_.answer(streamed_answer(
      openai_stream({"Let me ", "look."}, {{"c1", "rename_card", {"{\"card\":", "\"Storm"}}, {"c2", "list_boards", {"[1]"}}}), 7));
  server_.answer(streamed_answer(openai_stream({"Sorry."})));
  const std::vector<json::Value> events = run_to_end();
  ASSERT_EQ(events.back().find("type")->as_string(), "completed");
  // Nothing was put to the author.
  for (const json::Value& event : events) EXPECT_NE(event.find("type")->as_string(), "pendingMutation") << text(event);
  const std::vector<json::Value> sent = bodies();
  ASSERT_EQ(sent.size(), 2u);
  const json::Array& messages = sent[1].find("messages")->as_array();
  const std::size_t first_size = sent[0].find("messages")->as_array().size();
  ASSERT_EQ(messages.size(), first_size + 3);
  EXPECT_EQ(messages[first_size].find("content")->as_string(), "Let me look.");
  // Each call gets a result of its own, refused or not, right after the assistant's message. The
  // content of a tool message is JSON held in a string, which is why it is parsed a second time
  // here.
  for (std::size_t at : {first_size + 1, first_size + 2}) {
    const json::Value result = parse(messages[at].find("content")->as_string());
    EXPECT_TRUE(result.find("error")->as_bool());
    EXPECT_EQ(result.find("message")->as_string(), kUnreadableToolArguments);
  }
  EXPECT_EQ(card_titles(project_of("main")), (std::vector<std::string>{"Opening", "Storm", "Ending"}));
}

TEST_F(ChatRuns, TheTwentySixthToolAnswerIsPaused) {
  add_provider(AiProviderKind::OpenAi);
  // Every request gets the same answer, one more tool call, so the model never finishes by itself
  // and the bound on the rounds is what ends the run.
  server_.answer_by_default(streamed_answer(openai_stream({}, {{"c", "list_boards", {"{}"}}})));
  const std::vector<json::Value> events = run_to_end();
  // One request more than there are rounds: the results of the last round are still sent to the
  // model. Its answer asks for a tool again, and that call is not started, so the starts counted
  // below stop at kMaxToolRounds.
  EXPECT_EQ(server_.request_count(), kMaxToolRounds + 1);
  std::size_t started = 0;
  for (const json::Value& event : events) started += event.find("type")->as_string() == "toolStarted";
  EXPECT_EQ(started, kMaxToolRounds);
  ASSERT_GE(events.size(), 2u);
  // The pause reaches the window as ordinary answer text just before the end, and the run counts
  // as completed, not failed.
  EXPECT_EQ(events[events.size() - 2].find("text")->as_string(), kPausedText);
  EXPECT_EQ(events.back().find("type")->as_string(), "completed");
}

TEST_F(ChatRuns, ARefusedTokenInTheThirdRoundIsRenewedWithoutRunningTheEarlierToolsAgain) {
  add_provider(AiProviderKind::OpenAi, "");
  fixture_.put_secret("p1", oauth_secret("old"));
  // The answers are given in the order they are queued here, and the indexes into the received
  // requests below follow it: 0 and 1 are the tool rounds, 2 is the refused request, 3 asks for
  // the new token and 4 is the retry.
  server_.answer(streamed_answer(openai_stream({}, {create_card("a", "One")})));
  server_.answer(streamed_answer(openai_stream({}, {create_card("b", "Two")})));
  server_.answer_json(401, "{}");
  server_.answer_json(200, R"({"access_token":"new","expires_in":3600})");
  server_.answer(streamed_answer(openai_stream({"Both added."})));
  const std::vector<json::Value> events = run_to_end();
  EXPECT_EQ(events.back().find("type")->as_string(), "completed");
  // "One" and "Two" stand here once each. Starting the whole run again after the renewal would
  // have added them a second time.
  EXPECT_EQ(card_titles(project_of("main")),
            (std::vector<std::string>{"Opening", "Storm", "Ending", "One", "Two"}));
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(received[2].header("authorization").value_or(""), "Bearer old");
  EXPECT_EQ(received[3].path, "/oauth/token");
  EXPECT_EQ(received[4].header("authorization").value_or(""), "Bearer new");
  // The retry sends the refused request again: both tool rounds stand in its conversation.
  EXPECT_EQ(received[4].body, received[2].body);
  EXPECT_EQ(records::read_oauth_credential(fixture_.secret("p1").value()).value().access_token, "new");
  // A single undo takes both cards away, five titles down to three: the changes of all rounds of a
  // run, also across the renewed token, are one history step.
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  EXPECT_EQ(card_titles(project_of("main")).size(), 3u);
}

TEST_F(ChatRuns, FailuresEndTheRunWithTheirMessage) {
  struct Case {
    AiProviderKind kind;
    std::string secret;
    std::function<void(FakeProviderServer&)> script;
    std::string message;
  };
  // Each case ends in "failed" with exactly these words. "List_boards" differs from the real tool
  // by its capital alone, so names are matched by case. The case with an empty secret scripts no
  // answer, as its failure is the missing credential and not something the server said.
  const std::vector<Case> cases = {
      {AiProviderKind::OpenAi, "sk", [](FakeProviderServer& s) { s.answer_json(401, "{}"); },
       "AI provider rejected the API key. Reconnect this provider in Settings → AI."},
      {AiProviderKind::Anthropic, "sk", [](FakeProviderServer& s) { s.answer(streamed_answer(anthropic_error_stream("Overloaded"), 17)); },
       "Overloaded"},
      {AiProviderKind::Gemini, "k",
       [](FakeProviderServer& s) {
         // A finish reason and no text: since nothing of the answer arrived, provider_stopped
         // gives the failure's words alone, without the wrapping that
         // answer_stopped_by_provider_message puts around them.
         s.answer(streamed_answer(R"(data: {"candidates":[{"finishReason":"SAFETY"}]})" "\n\n"));
       },
       "The AI provider blocked this answer (SAFETY)."},
      {AiProviderKind::OpenAi, "sk",
       [](FakeProviderServer& s) { s.answer(streamed_answer(openai_stream({}, {{"x", "List_boards", {}}}))); },
       std::string(kDisallowedTool)},
      {AiProviderKind::Anthropic, "", [](FakeProviderServer&) {}, std::string(kCredentialMissing)},
      {AiProviderKind::OpenAi, "sk", [](FakeProviderServer& s) { s.answer_json(503, "{}"); },
       request_rejected_message(platform::status_error(503))},
  };
  for (const Case& c : cases) {
    (void)config_->remove("p1");
    (void)delete_credential(*config_, "p1");
    // The provider is made anew under the same id for each case, with that case's kind and secret.
    // The removals above have nothing to remove in the first pass, so their results are ignored.
    add_provider(c.kind, c.secret);
    c.script(server_);
    // The list of chat events grows over all cases. Without this count, a run that sent nothing
    // would be judged by the last event of the case before it.
    const std::size_t before = events_->chat().size();
    Result<std::string> id = start();
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(20)));
    const std::vector<json::Value> events = events_->chat();
    ASSERT_GT(events.size(), before);
    EXPECT_EQ(events.back().find("type")->as_string(), "failed") << c.message;
    EXPECT_EQ(events.back().find("message")->as_string(), c.message);
  }
}

// A reply's text and a call's arguments are kept up to their bounds, which keep the
// conversation they are stored in readable: past one the run ends with words that say so, and
// the window holds the text that came before, up to the bound.
TEST_F(ChatRuns, AReplyOrACallPastItsBoundEndsTheRunKeepingWhatCameBefore) {
  const std::string mebibyte(1 << 20, 'a');
  struct Case {
    const char* what;
    std::string body;
    std::string message;
    std::size_t text_kept;
  };
  // One piece more than fills the bound. The expected words name 8 MB, so nine pieces of one
  // mebibyte are sent: the ninth does not fit, `fitting` marks the turn too long, and no text past
  // kMaxReplyTextBytes reaches the window.
  const std::size_t text_pieces = kMaxReplyTextBytes / mebibyte.size() + 1;
  const std::size_t argument_pieces = kMaxToolArgumentsBytes / mebibyte.size() + 1;
  // A kept size of 8 is the length of "Writing.", the text sent before the calls. With a bound of
  // 64 MB for arguments there are 65 pieces for one call; in the case of two calls each gets 65 /
  // 2 + 1 = 33, within its own bound, but 66 together. The last two cases pass the bound of 128 in
  // call_at, by the number of calls and by a place far beyond it.
  const std::vector<Case> cases = {
      {"the text", openai_stream(std::vector<std::string>(text_pieces, mebibyte)),
       "The reply was stopped: its text grew past 8 MB, the most that is kept of one reply.", kMaxReplyTextBytes},
      {"a call's arguments",
       openai_stream({"Writing."}, {{"c1", "create_card", std::vector<std::string>(argument_pieces, mebibyte)}}),
       "The reply was stopped: a tool call's arguments grew past 64 MB, the most that is kept of one call.", 8},
      // Two calls, each within its own bound, whose arguments together pass the reply's.
      {"the calls' arguments together",
       openai_stream({"Writing."}, {{"c1", "create_card", std::vector<std::string>(argument_pieces / 2 + 1, mebibyte)},
                                    {"c2", "create_card", std::vector<std::string>(argument_pieces / 2 + 1, mebibyte)}}),
       "The reply was stopped: its tool calls' arguments grew past 64 MB, the most that is kept of one reply.", 8},
      {"more calls than are run", openai_stream({"Writing."}, std::vector<ScriptedCall>(kMaxToolCallsPerReply + 1, {"c", "create_card", {"{}"}})),
       "The reply was stopped: it asked for more than 128 tool calls, the most that are run of one reply.", 8},
      // A call at a place in the billions makes no room for the places before it.
      {"a call at a place in the billions",
       sse_blocks({R"({"choices":[{"index":0,"delta":{"content":"Writing."}}]})",
                   R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":4000000000,"id":"c","type":"function","function":{"name":"create_card","arguments":"{}"}}]}}]})",
                   R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})", "[DONE]"}),
       "The reply was stopped: it asked for more than 128 tool calls, the most that are run of one reply.", 8},
  };
  add_provider(AiProviderKind::OpenAi);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_.answer(streamed_answer(c.body));
    const std::size_t before = events_->chat().size();
    Result<std::string> id = start();
    ASSERT_TRUE(id.ok());
    ASSERT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(60)));
    const std::vector<json::Value> all = events_->chat();
    // Cut down to the events of this case, as answer_text would otherwise count the text of the
    // earlier cases too.
    const std::vector<json::Value> events(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().find("type")->as_string(), "failed");
    EXPECT_EQ(events.back().find("message")->as_string(), c.message);
    EXPECT_EQ(answer_text(events).size(), c.text_kept);
  }
  // No call past its bound was run.
  EXPECT_EQ(card_titles(project_of("main")).size(), 3u);
}

TEST_F(ChatRuns, CancelWhileAChunkIsAwaitedEndsTheRunAtOnce) {
  add_provider(AiProviderKind::OpenAi);
  answer_thinking_then_hold();
  Result<std::string> id = start();
  ASSERT_TRUE(id.ok());
  // The cancel must come after some text has arrived and while the body is still open, so the test
  // waits for the delta first.
  ASSERT_TRUE(events_->wait_for_type("textDelta"));
  chats_.cancel(*id);
  // Two seconds are enough only if the cancel itself ends the wait. The check of live() in the
  // body sink of send_streamed runs when a chunk arrives, and none is coming; the http_cancel
  // handed to the client is what reaches a silent connection.
  EXPECT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(2)));
  // Cancelling a run that has already ended must do nothing: the list below still holds a single
  // "cancelled".
  chats_.cancel(*id);
  const std::vector<json::Value> events = events_->chat();
  EXPECT_EQ(kinds(events), (std::vector<std::string>{"progress", "progress", "textDelta", "cancelled"}));
  expect_increasing_sequences(events);
}

TEST_F(ChatRuns, CancelDuringAnApprovalWaitClosesTheRunsHistoryGroup) {
  // The last argument makes changes wait for the author's approval, so the run stops at
  // "pendingMutation" until it is confirmed, withdrawn or cancelled.
  add_provider(AiProviderKind::OpenAi, "sk-test", false);
  server_.answer(streamed_answer(openai_stream({}, {create_card("a", "Held")})));
  Result<std::string> id = start();
  ASSERT_TRUE(id.ok());
  ASSERT_TRUE(events_->wait_for_type("pendingMutation"));
  // The author's own edit lands in the run's group while it is open.
  ASSERT_EQ(outcome(rename_first_board("main", "Plot")), "ok");
  chats_.cancel(*id);
  ASSERT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(2)));
  EXPECT_EQ(kinds(events_->chat()).back(), "cancelled");
  EXPECT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(card_titles(project_of("main")).size(), 3u);
  // The group ended: the next edit is a history step of its own.
  ASSERT_EQ(outcome(add_card("main", "Later", "")), "ok");
  ASSERT_EQ(outcome(workspace_->undo_project("main")), "ok");
  // The undo took back just the card "Later". Had the run's group still been open, the rename
  // would have belonged to the same step and the board would have lost the name "Plot" as well.
  EXPECT_EQ(project_of("main").boards.front().name, "Plot");
}

TEST_F(ChatRuns, AClosingWindowsProposalsAreWithdrawnAndTheRunGoesOn) {
  add_provider(AiProviderKind::OpenAi, "sk-test", false);
  server_.answer(streamed_answer(openai_stream({}, {create_card("a", "Held")})));
  server_.answer(streamed_answer(openai_stream({"Left it."})));
  ASSERT_TRUE(start().ok());
  ASSERT_TRUE(events_->wait_for_type("pendingMutation"));
  // Withdraws the proposal the run is waiting on, as happens for a window that closes. Unlike a
  // cancel this leaves the run alive: it takes the withdrawal as the tool's result and sends its
  // second request.
  forget_window_proposals(*tools_, "main");
  ASSERT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(5)));
  const std::vector<json::Value> events = events_->chat();
  EXPECT_EQ(kinds(events), (std::vector<std::string>{"progress", "progress", "toolStarted:a", "pendingMutation:a",
                                                     "toolCompleted:a", "textDelta", "completed"}));
  // The withdrawn call ends as completed with a "cancelled" mark in its summary, not as a failed
  // tool, and no card was added.
  EXPECT_TRUE(events[4].find("resultSummary")->find("cancelled")->as_bool());
  EXPECT_EQ(card_titles(project_of("main")).size(), 3u);
  expect_increasing_sequences(events);
  // The window may chat again at once.
  server_.answer(streamed_answer(openai_stream({"Hi"})));
  ASSERT_TRUE(start().ok());
  EXPECT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(10)));
}

TEST_F(ChatRuns, AConfirmRacingACancelEndsTheRunOnceAndNothingFollows) {
  add_provider(AiProviderKind::OpenAi, "sk-test", false);
  // Needed when the confirm wins: the run then goes on to a second request, which must find an
  // answer. When the cancel wins it may never be asked for, so it is the default and not a queued
  // answer that would be left over for the next round.
  server_.answer_by_default(streamed_answer(openai_stream({"Done."})));
  for (int round = 0; round < 4; ++round) {
    server_.answer(streamed_answer(openai_stream({}, {create_card("a", "Raced")})));
    const std::size_t before = events_->chat().size();
    Result<std::string> id = start();
    ASSERT_TRUE(id.ok());
    // The events of earlier rounds are still in the list, so the wait is for one pending event
    // more than there were rounds before: in round 2 it ends at the third.
    ASSERT_TRUE(events_->wait_for([&](const std::vector<SentEvent>& all) {
      std::size_t pending = 0;
      for (const SentEvent& e : all) pending += e.payload.find("\"type\":\"pendingMutation\"") != std::string::npos;
      return pending > static_cast<std::size_t>(round);
    }));
    const json::Value pending = events_->chat().back();
    const std::string proposal = pending.find("proposal")->find("id")->as_string();
    // The result is ignored because both are right here: the confirm may find its proposal or come
    // after the cancel withdrew it.
    std::thread confirming([&] { (void)confirm_tool_mutation(*tools_, "main", proposal, false, std::nullopt); });
    // Every other round gives the confirming thread a chance to go first, so that both orders of
    // the race are likely to be tried.
    if (round % 2 == 0) std::this_thread::yield();
    chats_.cancel(*id);
    // The thread reads `proposal` by reference, so it has to end before this round's variables do.
    confirming.join();
    ASSERT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(5)));
    // A late event would come after the window is idle; this short wait lets it arrive and be
    // counted below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<json::Value> events = events_->chat();
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(before));
    std::size_t ends = 0;
    for (const json::Value& event : events) {
      const std::string& type = event.find("type")->as_string();
      ends += type == "completed" || type == "failed" || type == "cancelled";
    }
    EXPECT_EQ(ends, 1u);
    const std::string last = events.back().find("type")->as_string();
    EXPECT_TRUE(last == "cancelled" || last == "completed") << last;
    // Starts at the second event, as each is compared with the one before it. A gap or a repeated
    // number would mean that the two threads mixed up the run's events.
    for (std::size_t i = 1; i < events.size(); ++i) {
      EXPECT_EQ(events[i].find("sequence")->as_unsigned(), events[i - 1].find("sequence")->as_unsigned() + 1);
    }
  }
}

TEST_F(ChatRuns, OneRunAtATimePerWindow) {
  add_provider(AiProviderKind::OpenAi);
  // The block carries some text but no end of the answer, and the connection is held open, so the
  // first run stays busy until it is cancelled.
  ScriptedAnswer held = streamed_answer(sse_blocks({R"({"choices":[{"delta":{"content":"..."}}]})"}));
  held.hold_open = true;
  server_.answer(held);
  Result<std::string> first = start();
  ASSERT_TRUE(first.ok());
  // The first run must have taken the held answer before another is queued; otherwise the run of
  // the other window could receive it and hang.
  ASSERT_TRUE(server_.wait_for_requests(1, std::chrono::seconds(10)));
  Result<std::string> second = start();
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.message(), kChatRunBusy);
  // Another window is free to chat.
  server_.answer(streamed_answer(openai_stream({"Hi"})));
  Result<std::string> other = start("Hello", "board-b1");
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE(chats_.wait_window_idle("board-b1", std::chrono::seconds(10)));
  // Once the first is cancelled, the window starts again.
  chats_.cancel(*first);
  server_.answer(streamed_answer(openai_stream({"Again"})));
  // There is no wait for an idle window between the cancel and this start: a cancelled run must
  // not keep its window busy.
  Result<std::string> third = start();
  ASSERT_TRUE(third.ok()) << third.message();
  EXPECT_NE(*third, *first);
  EXPECT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(10)));
  EXPECT_EQ(kinds(events_->chat()).back(), "completed");
}

TEST(ToolErrors, SummariesAndHints) {
  struct Case {
    std::string message;
    std::string summary;
    bool hint;
  };
  // The texts are matched from their beginning and by case: "Card not" is too short and "card not
  // found" has a small letter, so both pass unchanged and without a hint. The last two cases show
  // that summary and hint are chosen apart: both messages name get_board_outline, yet just the one
  // about a line out of range gets a hint.
  const std::vector<Case> cases = {
      {"Card not found: x", "That card could not be found.", true},
      {"Board not found", "That board could not be found.", true},
      {"Card not", "Card not", false},
      {"card not found", "card not found", false},
      {"line 9 out of range; Re-read get_board_outline", "That split line is out of range for the card.", true},
      {"Re-read get_board_outline first", "That board structure change did not match the board, so nothing changed.", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool_error_summary(c.message), c.summary);
    const json::Value hinted = tool_error_with_hint(c.message);
    EXPECT_TRUE(hinted.find("error")->as_bool());
    // The model gets the full message, "Card not found: x" with its detail, while the author's
    // summary leaves the detail out.
    EXPECT_EQ(hinted.find("message")->as_string(), c.message);
    EXPECT_EQ(hinted.find("hint") != nullptr, c.hint) << c.message;
  }
}

}  // namespace
}  // namespace norvi::ai::testing
