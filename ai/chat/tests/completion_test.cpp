/*
 * Sends one-shot completions through complete_text to a fake provider server on the loopback
 * interface, and checks both the request that arrived and the text or message that came back.
 * Model calls and token refreshes go to the same server, which hands out its scripted answers in
 * order, so a test queues them in the order the requests will be made. The usual path is to add a
 * provider entry with its secret, queue the answers, call complete, then read the received
 * requests, the stored credential or the entry's connection status. Refresh tests also count
 * requests, because an extra or a missing one would take the answer meant for another step.
 */
#include "ai/chat/completion.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "ai/chat/sse_stream.hpp"
#include "ai/providers/system_texts.hpp"
#include "ai/providers/tests/provider_test_support.hpp"
#include "ai/testing/fake_provider_server.hpp"
#include "core/json/writer.hpp"

namespace norvi::ai {
namespace {

using testing::entry;
using testing::FakeProviderServer;
using testing::parsed;
using testing::ProviderFixture;
using testing::ScriptedAnswer;

// Gives a sign-in credential in its stored text form, so it can go where a plain API key would.
// The default refresh token contains +, / and =, which a form body has to escape: "r+/=1" must
// arrive as r%2B%2F%3D1. Passing nullopt makes a credential that cannot be refreshed.
std::string oauth_secret(std::string access, std::optional<std::string> refresh = "r+/=1") {
  OAuthCredential credential;
  credential.access_token = std::move(access);
  credential.refresh_token = std::move(refresh);
  return records::write_oauth_credential_compact(credential);
}

constexpr std::string_view kOpenAiAnswer = R"({"choices":[{"message":{"role":"assistant","content":"Done."}}]})";

class OneShot : public ::testing::Test {
 protected:
  // The secret is stored before the entry is added; nullopt leaves the id without one. A failed
  // ASSERT here leaves this helper but not the test that called it.
  void add(const AiProviderConfig& config, std::optional<std::string> secret) {
    if (secret) fixture.put_secret(config.id, *secret);
    ASSERT_TRUE(state->upsert(config).ok());
  }
  // The defaults serve tests that look at the result alone; those that check the request body rely
  // on "Task." and "Hi" appearing in it.
  Result<std::string> complete(std::string_view id, std::string_view system = "Task.", std::string_view message = "Hi") {
    return complete_text(*state, id, system, message);
  }

  ProviderFixture fixture;
  FakeProviderServer server;
  // Must stay declared after fixture and server: members are initialised in declaration order, and
  // this initialiser calls both.
  std::shared_ptr<AiConfigState> state = [this] {
    AiStateOptions options = fixture.options();
    // Each kind's token endpoint is replaced, so a refresh reaches the fake server instead of the
    // real service. Tests pick out OpenAI refreshes by this path.
    options.token_endpoints.replaced[AiProviderKind::OpenAi] = server.base_url("/oauth/token");
    options.token_endpoints.replaced[AiProviderKind::Anthropic] = server.base_url("/v1/oauth/token");
    options.token_endpoints.replaced[AiProviderKind::Gemini] = server.base_url("/token");
    return load_ai_state(options);
  }();
};

TEST_F(OneShot, OpenAiFamilyAddressesHeadersAndBody) {
  struct Case {
    AiProviderKind kind;
    std::optional<std::string> secret;
    std::string query;
    std::string header;
    // nullopt means the header must be absent, not empty.
    std::optional<std::string> value;
  };
  // A plain secret is sent exactly as stored: " sk-2" keeps its leading space, so two spaces
  // follow Bearer. From a stored sign-in credential only the access token is sent, and for Azure
  // it goes into api-key just as a key would. Ollama works without a secret and then sends no
  // authorization header.
  const Case cases[] = {
      {AiProviderKind::OpenAi, "sk-1", "", "authorization", "Bearer sk-1"},
      {AiProviderKind::OpenAiCompatible, " sk-2", "", "authorization", "Bearer  sk-2"},
      {AiProviderKind::Ollama, std::nullopt, "", "authorization", std::nullopt},
      {AiProviderKind::Ollama, "k", "", "authorization", "Bearer k"},
      {AiProviderKind::Azure, "az", "api-version=2024-02-15-preview", "api-key", "az"},
      {AiProviderKind::Azure, oauth_secret("tok"), "api-version=2024-02-15-preview", "api-key", "tok"},
      {AiProviderKind::OpenAi, oauth_secret("tok"), "", "authorization", "Bearer tok"},
  };
  // Every case gets its own id, p0, p1 and so on, so no entry or secret carries over from the case
  // before.
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "p" + std::to_string(n++);
    add(entry(id, c.kind, server.base_url("/v1"), "gpt-x"), c.secret);
    server.answer_json(200, std::string(kOpenAiAnswer));
    Result<std::string> text = complete(id, "  Summarise.  ", "Long text");
    ASSERT_TRUE(text.ok()) << text.message();
    EXPECT_EQ(*text, "Done.");
    // The server keeps the requests of earlier cases too, so the last one belongs to this case.
    const auto request = server.received().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/chat/completions");
    EXPECT_EQ(request.query, c.query);
    EXPECT_EQ(request.header(c.header), c.value) << id;
    EXPECT_FALSE(request.header("x-api-key").has_value());
    if (c.kind != AiProviderKind::Azure) {
      EXPECT_FALSE(request.header("api-key").has_value());
    }
    EXPECT_EQ(request.header("content-type").value_or(""), "application/json");

    const json::Value body = parsed(request.body);
    ASSERT_TRUE(body.is_object());
    // Exactly model and messages: any further member in the body fails the test.
    EXPECT_EQ(body.as_object().size(), 2u);
    EXPECT_EQ(body.find("model")->as_string(), "gpt-x");
    const json::Array& messages = body.find("messages")->as_array();
    ASSERT_EQ(messages.size(), 3u);
    // The instruction was given as "  Summarise.  " and must be trimmed before it is wrapped. The
    // expected message is written out and parsed again, so both sides of the comparison have come
    // through the parser.
    EXPECT_EQ(messages[0], parsed(json::to_compact_text(json::Value(json::Object::from_members(
                               {{"role", "system"}, {"content", voice_and_language_wrap("Summarise.")}})))));
    EXPECT_EQ(messages[1], parsed(R"({"role":"system","content":"Minimal screen context: {}"})"));
    EXPECT_EQ(messages[2], parsed(R"({"role":"user","content":"Long text"})"));
  }
}

TEST_F(OneShot, AnthropicRequest) {
  add(entry("k", AiProviderKind::Anthropic, server.base_url("/v1"), "claude"), "ak");
  add(entry("o", AiProviderKind::Anthropic, server.base_url("/v1"), "claude"), oauth_secret("at"));
  add(entry("none", AiProviderKind::Anthropic, server.base_url("/v1")), std::nullopt);
  server.answer_json(200, R"({"content":[{"type":"text","text":"Hello"}]})");
  // An empty text block is a successful empty answer, unlike the null content that is refused as
  // an unsupported response in the status test.
  server.answer_json(200, R"({"content":[{"type":"text","text":""}]})");
  ASSERT_EQ(complete("k").value(), "Hello");
  ASSERT_EQ(complete("o").value(), "");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].path, "/v1/messages");
  EXPECT_EQ(received[0].header("anthropic-version").value_or(""), "2023-06-01");
  EXPECT_EQ(received[0].header("x-api-key").value_or(""), "ak");
  EXPECT_FALSE(received[0].header("authorization").has_value());
  EXPECT_EQ(received[1].header("authorization").value_or(""), "Bearer at");
  EXPECT_FALSE(received[1].header("x-api-key").has_value());
  EXPECT_EQ(received[1].header("anthropic-version").value_or(""), "2023-06-01");
  const json::Value body = parsed(received[0].body);
  // The four members are model, max_tokens, system and messages.
  EXPECT_EQ(body.as_object().size(), 4u);
  EXPECT_EQ(body.find("model")->as_string(), "claude");
  EXPECT_EQ(*body.find("max_tokens"), json::Value(4096));
  // Here the screen context is joined to the system text after a line break, while the OpenAI
  // family gets it as a system message of its own.
  EXPECT_EQ(body.find("system")->as_string(), voice_and_language_wrap("Task.") + "\nMinimal screen context: {}");
  EXPECT_EQ(*body.find("messages"), parsed(R"([{"role":"user","content":"Hi"}])"));

  // Without a credential store entry the load fails first; with an empty store answer for
  // anthropic the request is never sent.
  EXPECT_EQ(complete("none").message(), kCredentialMissing);
  // Still the two requests from above, so the missing credential was noticed before anything was
  // sent.
  EXPECT_EQ(server.request_count(), 2u);
}

TEST_F(OneShot, GeminiRequest) {
  // The model name holds a slash and a space to show that it is escaped as one path segment:
  // "models/gem ini" becomes models%2Fgem%20ini. The key holds + and / to show that the header
  // carries it unescaped.
  add(entry("k", AiProviderKind::Gemini, server.base_url("/v1beta"), "models/gem ini"), "AIza+/x");
  add(entry("o", AiProviderKind::Gemini, server.base_url("/v1beta"), "gem"), oauth_secret("gt"));
  const std::string answer = R"({"candidates":[{"content":{"parts":[{"text":"Gem says"}]}}]})";
  server.answer_json(200, answer);
  server.answer_json(200, answer);
  ASSERT_EQ(complete("k").value(), "Gem says");
  ASSERT_EQ(complete("o").value(), "Gem says");
  const auto received = server.received();
  EXPECT_EQ(received[0].path, "/v1beta/models/models%2Fgem%20ini:generateContent");
  // The key travels in its header, never in the address.
  EXPECT_EQ(received[0].query, "");
  EXPECT_EQ(received[0].header("x-goog-api-key").value_or(""), "AIza+/x");
  EXPECT_FALSE(received[0].header("authorization").has_value());
  EXPECT_FALSE(received[1].header("x-goog-api-key").has_value());
  EXPECT_EQ(received[1].path, "/v1beta/models/gem:generateContent");
  EXPECT_EQ(received[1].query, "");
  EXPECT_EQ(received[1].header("authorization").value_or(""), "Bearer gt");
  const json::Value body = parsed(received[0].body);
  EXPECT_EQ(body.as_object().size(), 2u);
  EXPECT_EQ(*body.find("systemInstruction"),
            json::Value(json::Object::from_members(
                {{"parts", json::Array{json::Object::from_members({{"text", voice_and_language_wrap("Task.")}})}}})));
  // The context comes before the user's message in the same text part, with a blank line between;
  // the system instruction holds the wrapped task alone.
  EXPECT_EQ(*body.find("contents"),
            parsed(R"([{"role":"user","parts":[{"text":"Minimal screen context: {}\n\nHi"}]}])"));
}

TEST_F(OneShot, StatusesAndTransportFailuresBecomeMessages) {
  add(entry("p", AiProviderKind::OpenAi, server.base_url("/v1")), "sk");
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  // The rows with status 200 tell two failures apart. A body that is not JSON gives the unreadable
  // answer's message, which names the host; valid JSON without a usable text, such as [1] or a
  // null content, gives the unsupported response's message.
  const Case cases[] = {
      {400, "{}",
       "The AI request was rejected (often because too much card text was loaded at once). Ask about fewer cards or "
       "a shorter passage, then try again. Check Settings → AI."},
      {401, R"({"error":"bad key"})", "AI provider rejected the API key. Reconnect this provider in Settings → AI."},
      {404, "{}", "The AI provider could not answer: the service does not know the address asked for. Check the address, then try again. Check Settings → AI."},
      {429, "{}", "The AI provider could not answer: the service is receiving too many requests. Wait a minute, then try again. Check Settings → AI."},
      {503, "{}", "The AI provider could not answer: the service is having trouble. Try again later. Check Settings → AI."},
      {200, "not json", "The AI provider could not answer: the answer of 127.0.0.1 could not be read. Try again; if it keeps happening, the service may be having trouble or its address may be wrong. Check Settings → AI."},
      {200, "[1]", "The provider returned an unsupported response. Check Settings → AI."},
      {200, R"({"choices":[{"message":{"content":null,"tool_calls":[]}}]})",
       "The provider returned an unsupported response. Check Settings → AI."},
  };
  for (const Case& c : cases) {
    server.answer_json(c.status, c.body);
    EXPECT_EQ(complete("p").message(), c.message) << c.status;
  }
  // A 401 with an API key never marks the entry.
  EXPECT_EQ(state->snapshot()[0].connection_status, AiConnectionStatus::Connected);

  // The body starts with a complete valid answer followed by 2000 spaces, so the part that arrives
  // may already read as JSON. The broken connection must still be reported, not "Done.".
  ScriptedAnswer cut;
  cut.body = std::string(kOpenAiAnswer) + std::string(2000, ' ');
  cut.cut_short = true;
  server.answer(cut);
  EXPECT_EQ(complete("p").message(), "The AI provider could not answer: the connection broke off before the answer arrived. Try again. Check Settings → AI.");

  int closed_port = 0;
  {
    // Lives just long enough to give a port number; once the block ends nothing is meant to listen
    // there, and the connection fails.
    FakeProviderServer closed;
    closed_port = closed.port();
  }
  add(entry("gone", AiProviderKind::Gemini, "http://127.0.0.1:" + std::to_string(closed_port) + "/v1beta"), "AIzaKEY");
  EXPECT_EQ(complete("gone").message(), "The AI provider could not answer: Norvi could not reach 127.0.0.1. Check that the computer is connected to the internet, then try again. Check Settings → AI.");
  add(entry("bad", AiProviderKind::OpenAi, "not an address"), "sk");
  EXPECT_EQ(complete("bad").message(), "The AI provider could not answer: the address is not a usable web address. Check the address, then try again. Check Settings → AI.");
  // An id that was never added gives the message for no configured provider, before any address or
  // secret matters.
  EXPECT_EQ(complete("nobody").message(), kNoProviderConfigured);
}

TEST_F(OneShot, ARefusedSignInTokenIsRefreshedStoredAndTheRequestRetried) {
  add(entry("o", AiProviderKind::OpenAi, server.base_url("/v1")), oauth_secret("old"));
  // The three answers in order: the refusal of the old token, the token endpoint's reply, and the
  // answer to the repeated request.
  server.answer_json(401, "{}");
  server.answer_json(200, R"({"access_token":"new","expires_in":3600,"token_type":"bearer"})");
  server.answer_json(200, std::string(kOpenAiAnswer));
  Result<std::string> text = complete("o");
  ASSERT_TRUE(text.ok()) << text.message();
  EXPECT_EQ(*text, "Done.");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].header("authorization").value_or(""), "Bearer old");
  EXPECT_EQ(received[1].path, "/oauth/token");
  EXPECT_EQ(received[1].body, "grant_type=refresh_token&refresh_token=r%2B%2F%3D1");
  EXPECT_EQ(received[1].header("content-type").value_or(""), "application/x-www-form-urlencoded");
  // The refused access token must not travel with the refresh request.
  EXPECT_FALSE(received[1].header("authorization").has_value());
  EXPECT_EQ(received[2].header("authorization").value_or(""), "Bearer new");
  const auto stored = records::read_oauth_credential(fixture.secret("o").value()).value();
  EXPECT_EQ(stored.access_token, "new");
  // The token reply named no new refresh token, so the old one has to survive the rewrite; losing
  // it would make the next refresh impossible.
  EXPECT_EQ(stored.refresh_token.value_or(""), "r+/=1");
  ASSERT_TRUE(stored.expires_at.has_value());
  EXPECT_EQ(state->snapshot()[0].connection_status, AiConnectionStatus::Connected);
}

TEST_F(OneShot, RefreshFailuresMarkTheProvider) {
  struct Case {
    std::vector<std::pair<int, std::string>> answers;
    std::optional<std::string> refresh_token;
    std::string message;
    // Whether the entry must end as NeedsAttention.
    bool marked;
  };
  // Each row queues one answer per expected request. Without a refresh token the run ends after
  // the first 401. An empty access_token or a fractional expires_in such as 3600.5 makes the token
  // reply unreadable. When the repeated request fails after a good refresh, the entry is marked
  // even for a 503, whereas a 500 on the first request starts no refresh and leaves it unmarked.
  const Case cases[] = {
      {{{401, "{}"}, {400, "{}"}}, "r", "OAuth refresh failed with status 400 Bad Request. Reconnect this provider in Settings → AI.", true},
      {{{401, "{}"}}, std::nullopt, "The OAuth session cannot be refreshed. Reconnect this provider in Settings → AI.", true},
      {{{401, "{}"}, {200, R"({"access_token":""})"}},
       "r", "The AI provider could not answer: the answer of 127.0.0.1 could not be read. Try again; if it keeps happening, the service may be having trouble or its address may be wrong. Check Settings → AI. Reconnect this provider in Settings → AI.", true},
      {{{401, "{}"}, {200, R"({"access_token":"a","expires_in":3600.5})"}},
       "r", "The AI provider could not answer: the answer of 127.0.0.1 could not be read. Try again; if it keeps happening, the service may be having trouble or its address may be wrong. Check Settings → AI. Reconnect this provider in Settings → AI.", true},
      {{{401, "{}"}, {200, R"({"access_token":"n"})"}, {401, "{}"}},
       "r", "AI provider authentication failed. Reconnect this provider in Settings → AI.", true},
      {{{401, "{}"}, {200, R"({"access_token":"n"})"}, {503, "{}"}},
       "r", "The AI provider could not answer: the service is having trouble. Try again later. Check Settings → AI.", true},
      {{{500, "{}"}}, "r", "The AI provider could not answer: the service is having trouble. Try again later. Check Settings → AI.", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh id per row keeps a mark left by one row from showing up in the next.
    const std::string id = "o" + std::to_string(n++);
    add(entry(id, AiProviderKind::Anthropic, server.base_url("/v1")), oauth_secret("old", c.refresh_token));
    for (const auto& [status, body] : c.answers) server.answer_json(status, body);
    EXPECT_EQ(complete(id).message(), c.message) << id;
    // Entries pile up over the loop, so the row's own is looked up by id.
    const auto stored = find_provider(state->snapshot(), id).value();
    EXPECT_EQ(stored.connection_status == AiConnectionStatus::NeedsAttention, c.marked) << id;
  }
}

TEST_F(OneShot, AFailedStoreOfTheRenewedCredentialEndsWithoutRetry) {
  add(entry("o", AiProviderKind::Gemini, server.base_url("/v1beta")), oauth_secret("old"));
  server.answer_json(401, "{}");
  server.answer_json(200, R"({"access_token":"n"})");
  // Set after the old credential is in place, so the write that fails is that of the renewed one.
  // The store's own words become the result.
  fixture.credentials->fail_write = "keyring locked";
  EXPECT_EQ(complete("o").message(), "keyring locked");
  // The refused request and the refresh; the completion is not sent again with a token that could
  // not be stored.
  EXPECT_EQ(server.request_count(), 2u);
  EXPECT_EQ(state->snapshot()[0].connection_status, AiConnectionStatus::Connected);
}

TEST_F(OneShot, RefreshesOfOneProviderDoNotOverlap) {
  add(entry("o", AiProviderKind::OpenAi, server.base_url("/v1")), oauth_secret("old"));
  // Both first requests are refused only once both have arrived.
  ScriptedAnswer refused;
  refused.status = 401;
  refused.body = "{}";
  // The delay gives both threads time to send their request with the old token before either
  // learns of the refusal.
  refused.hold = std::chrono::milliseconds(300);
  server.answer(refused);
  server.answer(refused);
  ScriptedAnswer slow_refresh;
  slow_refresh.body = R"({"access_token":"new"})";
  // Keeps the first refresh under way long enough for the other thread to want one as well.
  slow_refresh.hold = std::chrono::milliseconds(300);
  server.answer(slow_refresh);
  // One answer for each repeated request and none for a second refresh, which would take one of
  // these instead.
  server.answer_json(200, std::string(kOpenAiAnswer));
  server.answer_json(200, std::string(kOpenAiAnswer));
  // Placeholders, since a Result needs a value or an error from the start. Each thread writes its
  // own, and they are read after both joins.
  Result<std::string> first = make_error("");
  Result<std::string> second = make_error("");
  std::thread a([&] { first = complete("o"); });
  std::thread b([&] { second = complete("o"); });
  a.join();
  b.join();
  EXPECT_TRUE(first.ok()) << first.message();
  EXPECT_TRUE(second.ok()) << second.message();
  int refreshes = 0;
  // The comparison adds 1 for a request to the token endpoint and 0 for any other.
  for (const auto& request : server.received()) refreshes += request.path == "/oauth/token";
  EXPECT_EQ(refreshes, 1);
}

// The tool round of every family, with the tools' dispatch: completion_tools_test.cpp.

}  // namespace
}  // namespace norvi::ai

namespace norvi::ai {
namespace {

using testing::whole_answer;

// U+FFFD in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

// Every provider kind of the kinds table, in its family's whole answer: a cut character and a
// lone surrogate read as U+FFFD and the rest of the answer is kept (an answer's text is no JSON:
// an escape the model wrote in it stays as written); a body that is empty or ends inside an
// escape is the unreadable answer's message, and a text past the reply's bound, or one the
// provider stopped at its length limit, is refused with the words a streamed reply stops with.
TEST_F(OneShot, EveryFamilyReadsCutCharactersAsReplacementsAndBoundsItsText) {
  // Built by the function that words rejected requests, from a decoding error, so this test does
  // not repeat the sentence.
  const std::string unreadable =
      request_rejected_message(platform::HttpError{platform::HttpErrorKind::decode}, server.base_url("/"));
  const std::string too_long = "The reply was stopped: its text grew past 8 MB, the most that is kept of one reply.";
  struct Case {
    std::string name;
    // A function of the family, because each family wraps the same text in a different JSON shape.
    std::function<std::string(AiFamily)> body;
    std::string expected;  // the text, or the failure's message
    bool ok;
  };
  const std::string full(kMaxReplyTextBytes, 'x');
  // In the first row <lone> and <cut> are markers that whole_answer turns into broken characters.
  // The "(" expected after the second replacement belongs to the cut sequence: only the broken
  // part is replaced and the character after it is kept. The bound is inclusive:
  // kMaxReplyTextBytes characters pass and one more is refused.
  const std::vector<Case> cases = {
      {"cut characters", [](AiFamily f) { return whole_answer(f, "Fire<lone> spreads<cut> twice\\ud83d"); },
       "Fire" + kReplacement + " spreads" + kReplacement + "( twice\\ud83d", true},
      {"an empty body", [](AiFamily) { return std::string(); }, unreadable, false},
      {"a body cut inside an escape",
       [](AiFamily f) {
         const std::string whole = whole_answer(f, "ab\x01");
         return whole.substr(0, whole.find("\\u0001") + 4);
       },
       unreadable, false},
      {"a body cut after a lone surrogate",
       [](AiFamily f) {
         const std::string whole = whole_answer(f, "ab<lone>");
         return whole.substr(0, whole.find("\\ud800") + 6);
       },
       unreadable, false},
      {"a text at the bound", [&](AiFamily f) { return whole_answer(f, full); }, full, true},
      {"a text past the bound", [&](AiFamily f) { return whole_answer(f, full + "y"); }, too_long, false},
      {"a text the provider stopped at its length limit", [](AiFamily f) { return whole_answer(f, "Once upon", true); },
       std::string(kAnswerAtLengthLimit), false},
      {"the same with no text", [](AiFamily f) { return whole_answer(f, "", true); },
       std::string(kAnswerAtLengthLimit), false},
  };
  // Goes through the kinds table itself, so a kind added there is tested without a change here.
  for (const ProviderKindRow& row : kProviderKinds) {
    const std::string id = "p" + std::to_string(static_cast<int>(row.kind));
    add(entry(id, row.kind, server.base_url("/v1")), "key");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(row.label) + ": " + c.name);
      server.answer_json(200, c.body(row.family));
      const Result<std::string> text = complete(id);
      // At most 200 characters are printed, as the text may be as long as the reply's bound.
      ASSERT_EQ(text.ok(), c.ok) << (text.ok() ? text->substr(0, 200) : text.message());
      // Compares inside EXPECT_TRUE because EXPECT_EQ would print both texts in full on a
      // mismatch, which for the bound cases means megabytes.
      EXPECT_TRUE(text.ok() ? *text == c.expected : text.message() == c.expected);
    }
  }
}

}  // namespace
}  // namespace norvi::ai
