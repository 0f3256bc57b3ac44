/*
 * Drives the AI commands by name through the command harness, with loopback HTTP servers, an
 * in-memory credential store and a recording browser in place of the real ones. A test scripts the
 * server's answers first, then calls a command, then checks the answer along with the requests
 * received, the stored secrets, the usage events and the window events. The first fixture covers
 * providers, sign-in and one-shot requests. The second adds tool state and chat runs, whose events
 * arrive from another thread and must be waited for.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "ai/chat/chat_runs.hpp"
#include "ai/providers/credentials.hpp"
#include "ai/providers/provider_store.hpp"
#include "ai/providers/sign_in.hpp"
#include "ipc/ai_commands.hpp"
#include "platform/deep_links.hpp"
#include "ai/testing/fake_provider_server.hpp"
#include "ai/testing/sse_scripts.hpp"
#include "ai/tools/catalogue.hpp"
#include "ai/tools/dispatch.hpp"
#include "core/base/network_words.hpp"
#include "core/json/writer.hpp"
#include "ipc/commands.hpp"
#include "ipc/tests/command_harness.hpp"
#include "platform/files.hpp"
#include "platform/testing/read_file.hpp"

namespace norvi::ipc::testing {
namespace {

using ai::testing::FakeProviderServer;

// The `+`, `/` and `=` would change under URL encoding, but the letters of "CANARY" would not, so
// searches look for that word alone. The token below contains it too, and one search finds either
// secret.
constexpr std::string_view kCanary = "sk-CANARY+/key=7";
// A sign-in token the cloud service answers; it is as secret as a key.
constexpr std::string_view kTokenCanary = "at-CANARY-token";

// Wires the AI services to fakes the tests can inspect: `cloud_` stands for the program's own
// service, while provider servers are made by the tests that need them.
class AiCommands : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ai::AiStateOptions options;
    options.file = ai::ai_providers_path(base_ / "config");
    options.credentials = credentials_;
    options.log = diagnostics_;
    options.limits.stall = std::chrono::seconds(5);
    services_->ai_config = ai::load_ai_state(options);
    ai::AiOAuthOptions sign_in;
    // Requests to the program's service land on `cloud_`. The commands' own "cloudUrl" argument
    // names another host, so a request that followed the argument would be missing from `cloud_`'s
    // count.
    sign_in.cloud_url = cloud_.base_url("/");
    sign_in.browser = browser_;
    services_->ai_sign_in = std::make_shared<ai::AiOAuthState>(std::move(sign_in));
    // Tests below assert on the usage events in diagnostics_->queue(), so telemetry is switched on
    // for all of them.
    preferences_->set_telemetry(true);
  }

  // The state value of the n-th start the browser was asked to open.
  std::string started_state(std::size_t at) const {
    // at() throws when the browser was opened fewer times than asked for, and again below when the
    // address carries no state, so a missing start fails the test instead of giving an empty
    // state.
    const auto link = platform::parse_link(browser_->opened.at(at));
    return platform::form_pairs(link->query.value_or("")).at("state");
  }
  // `provider_id` is pasted in as raw JSON: the default is the literal null, and a real id must
  // bring its own quotes, as in R"("o")".
  std::string start(const std::string& kind, const std::string& provider_id = "null") {
    Answer started = call("start_ai_oauth", R"({"kind":")" + kind + R"(","providerId":)" + provider_id +
                                                R"(,"cloudUrl":"http://cloud.elsewhere.example"})");
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns a string.
    EXPECT_TRUE(started.ok) << started;
    EXPECT_EQ(started.text, "null");
    // The newest start is the last address opened. If none was opened, size() - 1 wraps round to a
    // huge index and at() throws.
    return started_state(browser_->opened.size() - 1);
  }
  // Arguments for complete_ai_oauth with a fixed code; only the state ties the completion to an
  // earlier start.
  std::string completion(const std::string& state) {
    return R"({"code":"c-1","state":")" + state + R"(","cloudUrl":"http://cloud.elsewhere.example"})";
  }
  std::vector<std::string> event_names() const {
    std::vector<std::string> names;
    for (const auto& event : diagnostics_->queue()) names.push_back(event.name);
    return names;
  }

  std::string config_json(std::string id, std::string kind, std::string endpoint, bool has_key = false) {
    // The parts are joined without JSON escaping, so callers must pass text free of quotes and
    // backslashes. The model "m/1" contains a slash on purpose of the path checks: in a Gemini
    // address it must appear as "m%2F1".
    return R"({"id":")" + id + R"(","kind":")" + kind + R"(","endpoint":")" + endpoint +
           R"(","model":"m/1","hasKey":)" + (has_key ? "true" : "false") + "}";
  }
  // A key of nullopt leaves the "key" argument out, while an empty string sends it as "". The key
  // goes through the JSON writer, so it may hold characters that need escaping.
  Answer save(const std::string& config, std::optional<std::string_view> key) {
    std::string args = R"({"config":)" + config;
    if (key) args += R"(,"key":)" + json::to_compact_text(json::Value(*key));
    return call("save_ai_provider", args + "}");
  }

  // Shared with the AI state built in SetUp, so a test can read what was stored or make writes
  // fail.
  std::shared_ptr<platform::testing::MemoryCredentialStore> credentials_ =
      std::make_shared<platform::testing::MemoryCredentialStore>();
  // The cloud service.
  FakeProviderServer cloud_;
  std::shared_ptr<platform::testing::RecordingLinks> browser_ = std::make_shared<platform::testing::RecordingLinks>();
};

// The page's "cloudUrl" is read and not used: the browser and the exchange go to the program's
// own service address.
TEST_F(AiCommands, SignInThroughTheCommandUsesTheProgramsServiceAddress) {
  const std::string state = start("gemini");
  // rfind with position 0 matches only at the start of the text, so this checks the address's
  // prefix and leaves the state value after it free.
  EXPECT_EQ(browser_->opened[0].rfind(cloud_.base_url("/oauth/ai/start?provider=gemini&state="), 0), 0u);
  cloud_.answer_json(200, R"({"access_token":"at-1","refresh_token":"rt-1"})");
  Answer completed = call("complete_ai_oauth", completion(state));
  ASSERT_TRUE(completed.ok) << completed;
  ASSERT_EQ(cloud_.request_count(), 1u);
  EXPECT_EQ(cloud_.received()[0].path, "/oauth/ai/token");
  const auto listed = call("ai_providers");
  // The completion answers the new provider in the same form the list uses, and it is the only
  // provider, so the list is that text in brackets.
  EXPECT_EQ(listed.text, "[" + completed.text + "]");
  EXPECT_NE(completed.text.find(R"("kind":"gemini","endpoint":"https://generativelanguage.googleapis.com)"),
            std::string::npos)
      << completed;
  EXPECT_NE(completed.text.find(R"("hasKey":true,"authMethod":"oauth","connectionStatus":"connected")"),
            std::string::npos);
  EXPECT_EQ(event_names(), std::vector<std::string>{"sign_in_result"});
  EXPECT_EQ(json::to_compact_text(json::Value(diagnostics_->queue()[0].props)), R"({"result":"ok"})");
  // The command road tells no window.
  EXPECT_TRUE(app_.events_named(kAiOAuthCompleteEvent).empty());

  // A state can be completed once. The second use is refused before any exchange, which the
  // unchanged request count of 1 at the end confirms.
  Answer again = call("complete_ai_oauth", completion(state));
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.text, ai::kSignInExpired);
  // The failed completion adds two events, its sign-in result and the command failure, after the
  // one from the success. Index 1 is therefore the failed result.
  EXPECT_EQ(event_names(), (std::vector<std::string>{"sign_in_result", "sign_in_result", "command_failed"}));
  EXPECT_EQ(json::to_compact_text(json::Value(diagnostics_->queue()[1].props)), R"({"result":"fail"})");
  EXPECT_EQ(cloud_.request_count(), 1u);
}

TEST_F(AiCommands, AStartThatCannotSignInIsACommandFailure) {
  // This kind has no browser sign-in, so the start is refused for the kind itself, before the
  // browser matters.
  Answer refused = call("start_ai_oauth", R"({"kind":"ollama","providerId":null,"cloudUrl":""})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, ai::kNoSignInForKind);
  browser_->fail = true;
  Answer no_browser = call("start_ai_oauth", R"({"kind":"openAi","providerId":"p","cloudUrl":""})");
  EXPECT_EQ(no_browser.text, std::string(ai::kBrowserFailed) + "no browser");
  // A start that fails records just the command failure; sign_in_result belongs to completions.
  EXPECT_EQ(event_names(), (std::vector<std::string>{"command_failed", "command_failed"}));
  // "cloudUrl" must be present although its value goes unused: leaving it out fails the call, here
  // and in the completion below.
  EXPECT_FALSE(call("start_ai_oauth", R"({"kind":"openAi","providerId":null})").ok);
  EXPECT_FALSE(call("complete_ai_oauth", R"({"code":"c","state":"s"})").ok);
  EXPECT_EQ(cloud_.request_count(), 0u);
}

TEST_F(AiCommands, TheDeepLinkRoadTellsEveryWindowAfterShowingTheMainOne) {
  const std::string state = start("openAi");
  cloud_.answer_json(200, R"({"access_token":"at-1"})");
  // `app_` is passed twice because the harness plays two parts for this function, and its record
  // of shown and focused windows and of events is what the test reads.
  finish_oauth_from_deep_link(*services_, app_, app_, "c-1", state);
  EXPECT_EQ(app_.shown(), std::vector<std::string>{"main"});
  EXPECT_EQ(app_.focused(), std::vector<std::string>{"main"});
  // One event for each of the three windows.
  const auto completed = app_.events_named(kAiOAuthCompleteEvent);
  ASSERT_EQ(completed.size(), 3u);
  // The event carries the same provider JSON as the list, where it is the single entry.
  EXPECT_EQ("[" + completed[0].payload + "]", call("ai_providers").text);

  // Reusing the spent state takes the failure path, which reports through the error event and not
  // through a command answer.
  finish_oauth_from_deep_link(*services_, app_, app_, "c-1", state);
  const auto failed = app_.events_named(kAiOAuthErrorEvent);
  ASSERT_EQ(failed.size(), 3u);
  EXPECT_EQ(failed[0].payload, R"("OAuth sign-in expired or did not start in this app.")");
  // Three completion events and three error events make six, so neither call emitted anything
  // else.
  EXPECT_EQ(app_.events().size(), 6u);
  // No usage event on this road.
  EXPECT_TRUE(diagnostics_->queue().empty());
}

TEST_F(AiCommands, RecommendedModelsComeFromTheProgramsService) {
  cloud_.answer_json(200, R"({"models":[{"id":"m","kind":"openAi"}]})");
  Answer models = call("recommended_models", R"({"cloudUrl":"http://cloud.elsewhere.example"})");
  ASSERT_TRUE(models.ok) << models;
  // The service's JSON reaches the page with the same content, without fields added or dropped.
  EXPECT_EQ(models.text, R"({"models":[{"id":"m","kind":"openAi"}]})");
  EXPECT_EQ(cloud_.received().at(0).path, "/recommended-models");
  // The argument is required even though the address comes from the program, as with the sign-in
  // commands.
  EXPECT_FALSE(call("recommended_models").ok);
}

TEST_F(AiCommands, SaveListAndDisconnectAProvider) {
  Answer saved = save(config_json("p1", "openAi", " http://x.test/v1/ "), "sk-1");
  ASSERT_TRUE(saved.ok) << saved;
  EXPECT_EQ(saved.text, "null");
  // The secret is filed under the provider's id, so two providers of the same kind keep separate
  // keys.
  EXPECT_EQ(credentials_->secret(ai::kCredentialService, "p1").value_or(""), "sk-1");
  Answer listed = call("ai_providers");
  ASSERT_TRUE(listed.ok);
  EXPECT_EQ(listed.text,
            R"([{"id":"p1","kind":"openAi","endpoint":"http://x.test/v1","model":"m/1","hasKey":true,)"
            R"("authMethod":"apiKey","connectionStatus":"connected","alwaysAllowEditing":false,)"
            R"("alwaysAllowDestructiveActions":false}])");
  const auto queue = diagnostics_->queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].name, "setting_changed");
  // The event names the setting that changed and carries neither the provider id nor the endpoint.
  EXPECT_EQ(json::to_compact_text(json::Value(queue[0].props)), R"({"scope":"app","setting_id":"ai_provider"})");

  // Disconnecting removes both halves, the stored secret and the list entry.
  ASSERT_TRUE(call("disconnect_ai_provider", R"({"providerId":"p1"})").ok);
  EXPECT_FALSE(credentials_->secret(ai::kCredentialService, "p1").has_value());
  EXPECT_EQ(call("ai_providers").text, "[]");
}

TEST_F(AiCommands, ARefusedSaveRecordsNothing) {
  // An empty key does not count as a credential for this kind. The refusal queues no event at all,
  // not even a command failure.
  Answer refused = save(config_json("p1", "openAi", ""), "");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "A usable AI credential is required; add one in Settings → AI.");
  EXPECT_TRUE(diagnostics_->queue().empty());
  // An ollama provider is accepted with no key, and this successful save is what brings the queue
  // to one event.
  ASSERT_TRUE(save(config_json("o", "ollama", ""), std::nullopt).ok);
  EXPECT_EQ(diagnostics_->queue().size(), 1u);
}

TEST_F(AiCommands, TheOneShotChatOffersTheCatalogueInEveryFamilyAndGeminiKeysStayOutOfTheAddress) {
  // One provider family: `base` is appended to the server's address to form the endpoint, `answer`
  // is a reply in the family's own format, and `path` is where the request must arrive.
  struct Case {
    std::string kind;
    std::string base;
    std::string answer;
    std::string path;
  };
  FakeProviderServer server;
  const Case cases[] = {
      {"anthropic", "/v1", R"({"content":[{"type":"text","text":"board"}]})", "/v1/messages"},
      {"gemini", "/v1beta", R"({"candidates":[{"content":{"parts":[{"text":"board"}]}}]})",
       "/v1beta/models/m%2F1:generateContent"},
  };
  for (const Case& c : cases) {
    // The kind doubles as the provider id, so each case saves and calls a provider of its own on
    // the shared server.
    ASSERT_TRUE(save(config_json(c.kind, c.kind, server.base_url(c.base)), "key-" + c.kind).ok);
    server.answer_json(200, c.answer);
    Answer chatted = call("ai_chat", R"({"providerId":")" + c.kind + R"(","message":"Make a board","context":{}})");
    ASSERT_TRUE(chatted.ok) << chatted;
    EXPECT_EQ(chatted.text, R"("board")");
    const auto request = server.received().back();
    EXPECT_EQ(request.path, c.path);
    // An empty query shows that the key is not sent as an address parameter; for Gemini the header
    // check below shows where it went instead.
    EXPECT_EQ(request.query, "");
    const json::Value body = json::parse_json_value(request.body).value();
    ASSERT_NE(body.find("tools"), nullptr) << c.kind;
    if (c.kind == "gemini") {
      EXPECT_EQ(request.header("x-goog-api-key").value_or(""), "key-gemini");
      // Gemini groups all functions in one entry of "tools", so the catalogue is counted inside
      // functionDeclarations. Counting "tools" itself would give 1. The Anthropic form lists each
      // tool directly.
      const json::Array& declared = body.find("tools")->as_array()[0].find("functionDeclarations")->as_array();
      EXPECT_EQ(declared.size(), ai::kToolCount);
    } else {
      EXPECT_EQ(body.find("tools")->as_array().size(), ai::kToolCount);
    }
  }
}

TEST_F(AiCommands, OneShotCommandsAnswerTheModelsText) {
  FakeProviderServer server;
  ASSERT_TRUE(save(config_json("p", "openAi", server.base_url("/v1")), "sk-2").ok);
  server.answer_json(200, R"({"choices":[{"message":{"content":"  summary \n"}}]})");
  Answer completed = call("ai_complete", R"({"providerId":"p","system":"Summarise.","message":"Long text"})");
  ASSERT_TRUE(completed.ok) << completed;
  // The model's text is returned untrimmed: the leading spaces and the newline are still there.
  EXPECT_EQ(completed.text, R"("  summary \n")");

  server.answer_json(200, R"({"choices":[{"message":{"content":"board"}}]})");
  Answer chatted = call("ai_chat", R"({"providerId":"p","message":"Make a board","context":null})");
  ASSERT_TRUE(chatted.ok) << chatted;
  EXPECT_EQ(chatted.text, R"("board")");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].path, "/v1/chat/completions");
  EXPECT_NE(received[1].body.find("# Chat skill recipes"), std::string::npos);
  // A JSON null is a valid context and is written into the prompt as the word null.
  EXPECT_NE(received[1].body.find("Minimal screen context: null"), std::string::npos);
  // The one-shot chat offers the whole tool catalogue; the plain completion offers none.
  const json::Value chat_body = json::parse_json_value(received[1].body).value();
  ASSERT_NE(chat_body.find("tools"), nullptr);
  EXPECT_EQ(chat_body.find("tools")->as_array().size(), ai::kToolCount);
  EXPECT_EQ(*chat_body.find("tools")->as_array()[0].find("type"), json::Value("function"));
  // received[0] is the ai_complete request, sent first, and received[1] the chat.
  EXPECT_EQ(json::parse_json_value(received[0].body).value().find("tools"), nullptr);

  // An id that matches no saved provider gives the same message as having no provider at all,
  // although "p" is configured.
  EXPECT_EQ(call("ai_complete", R"({"providerId":"nope","system":"","message":"m"})").text,
            "No AI provider is configured. Go to Settings → AI.");
  // Leaving "context" out differs from sending null: the first is an argument error naming the
  // field, the second was accepted above.
  Answer no_context = call("ai_chat", R"({"providerId":"p","message":"m"})");
  EXPECT_FALSE(no_context.ok);
  EXPECT_NE(no_context.text.find("`context`"), std::string::npos) << no_context;
  // The two refused calls above sent nothing; the count is still the earlier completion and chat.
  EXPECT_EQ(server.request_count(), 2u);
}

// Every command that answers a failed request with the author's words, taken from the command
// table, against each way a request fails on loopback: a refused port, a host name that does not
// resolve, an answer that is not JSON, a server error and a refused key. The message says what
// the table says of the fault, never the client's or the decoder's own text, which the log keeps.
TEST_F(AiCommands, EveryCommandThatReachesAServiceTellsItsFailureInTheAuthorsWords) {
  FakeProviderServer server;
  // The inner server takes a port and gives it up when its block ends, which leaves a port number
  // where a connection is refused.
  int closed_port = 0;
  {
    FakeProviderServer closed;
    closed_port = closed.port();
  }
  // The program's own service at `base`.
  const auto sign_in_at = [&](const std::string& base) {
    ai::AiOAuthOptions sign_in;
    sign_in.cloud_url = base;
    sign_in.browser = browser_;
    services_->ai_sign_in = std::make_shared<ai::AiOAuthState>(std::move(sign_in));
  };
  // How each command is called with its service at `base` (ending in "/").
  const std::map<std::string_view, std::function<Answer(const std::string&)>> calls = {
      {"ai_complete",
       [&](const std::string& base) {
         EXPECT_TRUE(save(config_json("p", "openAi", base + "v1"), "sk-2").ok);
         return call("ai_complete", R"({"providerId":"p","system":"Summarise.","message":"Long text"})");
       }},
      {"ai_chat",
       [&](const std::string& base) {
         EXPECT_TRUE(save(config_json("p", "openAi", base + "v1"), "sk-2").ok);
         return call("ai_chat", R"({"providerId":"p","message":"Make a board","context":null})");
       }},
      {"recommended_models",
       [&](const std::string& base) {
         sign_in_at(base);
         return call("recommended_models", R"({"cloudUrl":""})");
       }},
      {"complete_ai_oauth",
       [&](const std::string& base) {
         sign_in_at(base);
         // start() runs before the completion is sent, so the fault hits the token exchange and
         // not the opening of the browser.
         return call("complete_ai_oauth", completion(start("gemini")));
       }},
  };
  // One way a request can fail, with the wording expected for it. `base` is where the service is
  // said to be, and `answer` is set only where a server does reply.
  struct Fault {
    const char* what;
    std::string base;
    std::optional<ai::testing::ScriptedAnswer> answer;
    base::NetworkFault fault;
    std::string host;  // named in the reason where its words have a form for it
    // What a provider's own road says of this fault instead, where it has words of its own.
    std::string_view own_words = {};
  };
  const std::vector<Fault> faults = {
      {"refused", "http://127.0.0.1:" + std::to_string(closed_port) + "/", std::nullopt,
       base::NetworkFault::unreachable, "127.0.0.1"},
      {"unknown host", "https://no-such-host.invalid/", std::nullopt, base::NetworkFault::address_unknown,
       "no-such-host.invalid"},
      {"garbage", server.base_url("/"), ai::testing::ScriptedAnswer{200, {}, "<html>not json"},
       base::NetworkFault::unreadable, "127.0.0.1"},
      {"server error", server.base_url("/"), ai::testing::ScriptedAnswer{500, {}, R"({"error":"boom"})"},
       base::NetworkFault::service_trouble, ""},
      {"refused key", server.base_url("/"), ai::testing::ScriptedAnswer{401, {}, R"({"error":"who"})"},
       base::NetworkFault::access_refused, "", "AI provider rejected the API key. Reconnect this provider in Settings → AI."},
  };
  // The texts of libcurl, the HTTP client and the JSON reader that must not reach the author.
  const std::vector<std::string_view> raw = {"resolve", "Couldn't", "Failed to connect", "error sending request",
                                             "error decoding", "HTTP status", "Internal Server Error",
                                             "Unauthorized", "unexpected", "/v1", "/oauth", "/recommended"};
  std::vector<std::string> logged;
  // The callback writes into the local `logged`, which is why it is taken out again at the end of
  // the test.
  base::set_network_failure_log([&](std::string_view line) { logged.emplace_back(line); });
  for (const Command& command : command_table()) {
    // The command table decides what is tested: commands without this trait bit are skipped.
    if ((command.traits & kAnswersNetworkFailure) == 0) continue;
    const auto way = calls.find(command.name);
    // A command given the trait later fails here until `calls` has an entry for it, so the test
    // cannot silently leave it out.
    ASSERT_NE(way, calls.end()) << command.name << " has no way to be called here";
    for (const Fault& fault : faults) {
      if (fault.answer) {
        // A default answer stays in force for each request until replaced, so it does not matter
        // how many requests a command makes.
        server.answer_by_default(*fault.answer);
      }
      // Emptied before the call, so that the check at the end of the loop sees only lines logged
      // for this command and this fault.
      logged.clear();
      const Answer answer = way->second(fault.base);
      const std::string where = std::string(command.name) + ", " + fault.what + ": " + answer.text;
      ASSERT_FALSE(answer.ok) << where;
      // The provider's own wording is accepted only when it is the entire answer, and the shared
      // wording and log checks are then skipped. Commands that talk to the program's service still
      // have to pass them.
      if (!fault.own_words.empty() && answer.text == fault.own_words) continue;
      const base::NetworkWords words = base::network_words(fault.fault);
      std::string reason(words.reason);
      // The variant with a host is used only when the fault names one and the wording has a place
      // for it; otherwise the plain reason stands.
      if (!fault.host.empty() && !words.reason_at.empty()) {
        reason = words.reason_at;
        // 6 is the length of "{host}", so the placeholder is replaced whole, for instance by
        // 127.0.0.1.
        reason.replace(reason.find("{host}"), 6, fault.host);
      }
      // The leading ": " requires some introduction before the reason, while its text may differ
      // between commands.
      EXPECT_NE(answer.text.find(": " + reason + ". " + std::string(words.advice)), std::string::npos) << where;
      for (std::string_view text : raw) EXPECT_EQ(answer.text.find(text), std::string::npos) << where;
      EXPECT_FALSE(logged.empty()) << where;
    }
  }
  base::set_network_failure_log(nullptr);
}

// The key goes to the credential store and into requests, and nowhere else: not into the
// provider file, the log, usage events, window events or any error text.
TEST_F(AiCommands, AKeyNeverLeavesTheCredentialStoreAndTheRequests) {
  FakeProviderServer server;
  int closed_port = 0;
  {
    FakeProviderServer closed;
    closed_port = closed.port();
  }
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port) + "/v1";
  std::vector<std::string> texts;
  // Collects every command's answer, success or failure, so the search for secrets at the end
  // covers them all.
  auto keep = [&](const Answer& answer) { texts.push_back(answer.text); };

  // One provider for each of four families, as each sends its key in a different header, then one
  // whose port refuses connections and one with an ftp endpoint.
  keep(save(config_json("o", "openAi", server.base_url("/v1")), kCanary));
  keep(save(config_json("g", "gemini", server.base_url("/v1beta")), kCanary));
  keep(save(config_json("a", "anthropic", server.base_url("/v1")), kCanary));
  keep(save(config_json("z", "azure", server.base_url("/v1")), kCanary));
  keep(save(config_json("gr", "gemini", refused), kCanary));
  keep(save(config_json("bad", "openAi", "ftp://h/x"), kCanary));
  // Five statuses for four providers make 20 calls. The server repeats the key in its error body,
  // so an answer or log line that quoted the body would be caught.
  for (int status : {400, 401, 404, 429, 503}) {
    for (const char* id : {"o", "g", "a", "z"}) {
      server.answer_json(status, std::string(R"({"error":")") + std::string(kCanary) + "\"}");
      keep(call("ai_complete", std::string(R"({"providerId":")") + id + R"(","system":"s","message":"m"})"));
    }
  }
  keep(call("ai_complete", R"({"providerId":"gr","system":"s","message":"m"})"));
  keep(call("ai_complete", R"({"providerId":"bad","system":"s","message":"m"})"));
  keep(call("disconnect_ai_provider", R"({"providerId":"o"})"));

  // Sign-in tokens: answered by the service, refused in every way it can refuse them, and
  // completed on both roads.
  const std::string token = std::string(kTokenCanary);
  // The bodies are a full token answer, one with a fractional expires_in, and one with the token
  // repeated after the JSON ends. Each is served with three statuses, which makes nine
  // completions.
  for (const std::string& body :
       {R"({"access_token":")" + token + R"(","refresh_token":"rt-)" + token + R"(","expires_in":60})",
        R"({"access_token":")" + token + R"(","expires_in":1.5})", R"({"access_token":")" + token + "\"} " + token}) {
    for (int status : {200, 400, 500}) {
      cloud_.answer_json(status, body);
      keep(call("complete_ai_oauth", completion(start("anthropic"))));
    }
  }
  cloud_.answer_json(200, R"({"access_token":")" + token + R"("})");
  finish_oauth_from_deep_link(*services_, app_, app_, "c", start("openAi"));
  cloud_.answer_json(200, R"({"access_token":")" + token + R"("})");
  // Passes an existing id form instead of null, so the completion is also tried for a named
  // provider.
  keep(call("complete_ai_oauth", completion(start("gemini", R"("o")"))));
  int signed_in = 0;
  for (const auto& provider : services_->ai_config->snapshot()) {
    // The comparison adds 1 for each provider whose secret contains the token. It searches rather
    // than compares, so the secret may hold more than the token, and a provider with no secret
    // counts as 0.
    signed_in += credentials_->secret(ai::kCredentialService, provider.id).value_or("").find(token) != std::string::npos;
  }
  // Eleven completions ran, nine in the loop and two after it, and three providers hold the token.
  // This also proves that the token really entered the program.
  EXPECT_EQ(signed_in, 3);

  // A failing credential store is one more source of error text, met while the key is in hand.
  credentials_->fail_write = "store refused";
  keep(save(config_json("x", "openAi", ""), kCanary));

  // The requests did carry it, each the way its family does.
  bool bearer = false, goog = false, x_api_key = false, api_key = false;
  for (const auto& request : server.received()) {
    // Each flag stays true once any request matched, so the order and number of requests do not
    // matter.
    bearer |= request.header("authorization") == "Bearer " + std::string(kCanary);
    goog |= request.header("x-goog-api-key") == std::string(kCanary);
    x_api_key |= request.header("x-api-key") == std::string(kCanary);
    api_key |= request.header("api-key") == std::string(kCanary);
    // No address carries it.
    EXPECT_EQ(request.query.find("CANARY"), std::string::npos) << request.query;
  }
  // Without this the searches below could pass simply because the key was never used.
  EXPECT_TRUE(bearer && goog && x_api_key && api_key);

  for (const std::string& text : texts) EXPECT_EQ(text.find("CANARY"), std::string::npos) << text;
  for (const std::string& opened : browser_->opened) EXPECT_EQ(opened.find("CANARY"), std::string::npos);
  for (const std::string& line : diagnostics_->log()) EXPECT_EQ(line.find("CANARY"), std::string::npos) << line;
  for (const auto& event : diagnostics_->queue()) {
    EXPECT_EQ(json::to_compact_text(json::Value(event.props)).find("CANARY"), std::string::npos);
  }
  for (const auto& event : app_.events()) EXPECT_EQ(event.payload.find("CANARY"), std::string::npos);
  // Walks the whole test folder, which includes the provider file under "config", so any other
  // file written there is searched as well.
  for (const auto& item : fs::recursive_directory_iterator(base_)) {
    if (!item.is_regular_file()) continue;
    const Result<std::string> bytes = platform::testing::read_file(item.path());
    // A file that cannot be read also fails the test, since nothing could be said about its
    // content.
    EXPECT_TRUE(bytes.ok() && bytes->find("CANARY") == std::string::npos) << item.path();
  }
  // Every failure said something, and what the refused Gemini request said names no address.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "The AI provider could not answer: Norvi could not reach 127.0.0.1. Check that the computer is connected to the internet, then try again. Check Settings → AI."),
            texts.end());
}

// The chat runs of `start_ai_chat` and `cancel_ai_chat`, against a provider streaming from the
// fake server.
class AiChatCommands : public AiCommands {
 protected:
  void SetUp() override {
    AiCommands::SetUp();
    services_->ai_tools = ai::new_ai_tool_state(workspace_);
    services_->ai_chats = std::make_shared<ai::ChatRunRegistry>();
    // The save queues a usage event of its own, so tests in this fixture do not start with an
    // empty queue.
    ASSERT_TRUE(save(config_json("p1", "openAi", server_.base_url("/v1")), "sk-1").ok);
  }
  void TearDown() override {
    // Runs are shut down first because they read from `server_` and send events to `app_`; both
    // must still be there while a run ends.
    services_->ai_chats->shutdown();
    server_.stop();
    AiCommands::TearDown();
  }

  std::vector<std::string> chat_payloads() {
    std::vector<std::string> out;
    for (const auto& event : app_.events_named("ai-chat")) out.push_back(event.payload);
    return out;
  }
  // Waits for the last chat event to have the given type, for example "type":"completed". A run
  // works on its own thread, so looking once right after the start could come too early.
  bool ended_with(std::string_view type) {
    const std::string needle = "\"type\":\"" + std::string(type) + "\"";
    return eventually([&] {
      const std::vector<std::string> payloads = chat_payloads();
      return !payloads.empty() && payloads.back().find(needle) != std::string::npos;
    });
  }

  FakeProviderServer server_;
};

constexpr const char* kStart = R"({"conversationId":"conv-1","providerId":"p1","message":"Hi","context":{}})";

TEST_F(AiChatCommands, TheOneShotChatRunsTheAnswersToolCallOnTheCallingWindowsProject) {
  // The project is opened in "second" only. The board id can appear in the tool's result only if
  // the tool ran for the calling window and not for the main one.
  ASSERT_TRUE(open(make_project("Novel"), "second").ok);
  const std::string board = json::parse_json_value(call("workspace_state", "{}", "second").text)
                                .value()
                                .find("project")
                                ->find("boards")
                                ->as_array()
                                .front()
                                .find("id")
                                ->as_string();
  ASSERT_TRUE(save(config_json("a1", "anthropic", server_.base_url("/v1")), "ak").ok);
  // Both answers are scripted before the call: the first request gets the tool call, and the
  // second, which carries the tool's result, gets the final text.
  server_.answer_json(200, R"({"content":[{"type":"tool_use","id":"tu_1","name":"list_boards","input":{}}]})");
  server_.answer_json(200, R"({"content":[{"type":"text","text":"board"}]})");
  const Answer chatted =
      call("ai_chat", R"({"providerId":"a1","message":"Make a board","context":{}})", "second");
  ASSERT_TRUE(chatted.ok) << chatted;
  EXPECT_EQ(chatted.text, R"("board")");
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 2u);
  const json::Value second = json::parse_json_value(received[1].body).value();
  // The tool result travels back as the last message of the second request, and its tool_use_id
  // must repeat the "tu_1" of the call it answers.
  const json::Value& result = second.find("messages")->as_array().back().find("content")->as_array().front();
  EXPECT_EQ(result.find("tool_use_id")->as_string(), "tu_1");
  EXPECT_NE(result.find("content")->as_string().find(board), std::string::npos);
}

TEST_F(AiChatCommands, AStartedRunStreamsItsAnswerToTheCallingWindow) {
  server_.answer(ai::testing::streamed_answer(ai::testing::openai_stream({"Hel", "lo"}), 7));
  const Answer started = call("start_ai_chat", kStart);
  ASSERT_TRUE(started.ok) << started;
  // The command answers the run id at once; the text itself comes only through events.
  const std::string run_id = json::parse_json_value(started.text).value().as_string();
  EXPECT_EQ(run_id.size(), 25u);
  ASSERT_TRUE(ended_with("completed"));
  const std::vector<std::string> payloads = chat_payloads();
  // The sequence starts at 1 and rises with the position, so payloads[0] has sequence 1 and
  // payloads[2] has sequence 3.
  ASSERT_EQ(payloads.size(), 5u);
  EXPECT_EQ(payloads[0], R"({"conversationId":"conv-1","runId":")" + run_id +
                             R"(","sequence":1,"type":"progress","phase":"preparing","label":"Preparing context"})");
  EXPECT_EQ(payloads[2], R"({"conversationId":"conv-1","runId":")" + run_id +
                             R"(","sequence":3,"type":"textDelta","text":"Hel"})");
  // The call named no window, so the harness's default "main" is the caller and each event must go
  // there.
  for (const auto& event : app_.events_named("ai-chat")) EXPECT_EQ(event.window, "main");
  const auto queue = diagnostics_->queue();
  ASSERT_FALSE(queue.empty());
  // The last event is read because the queue already holds the one from saving the provider in
  // SetUp.
  EXPECT_EQ(queue.back().name, "ai_job_started");
  EXPECT_EQ(json::to_compact_text(json::Value(queue.back().props)), R"({"job_kind":"chat","provider":"p1"})");
}

TEST_F(AiChatCommands, ASecondStartInTheWindowIsRefusedAndCancelEndsTheFirst) {
  ai::testing::ScriptedAnswer held =
      ai::testing::streamed_answer(ai::testing::sse_blocks({R"({"choices":[{"delta":{"content":"..."}}]})"}));
  // Keeps the first answer unfinished, so its run is certain to be active when the second start
  // comes.
  held.hold_open = true;
  server_.answer(held);
  const Answer first = call("start_ai_chat", kStart);
  ASSERT_TRUE(first.ok) << first;
  const Answer second = call("start_ai_chat", kStart);
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.text, ai::kChatRunBusy);

  const std::string run_id = json::parse_json_value(first.text).value().as_string();
  const Answer cancelled = call("cancel_ai_chat", R"({"runId":")" + run_id + R"("})");
  ASSERT_TRUE(cancelled.ok);
  EXPECT_EQ(cancelled.text, "null");
  // The cancel command answers before the run has ended, so the closing event has to be waited
  // for.
  ASSERT_TRUE(ended_with("cancelled"));
  // Cancelling a run that does not exist is answered like any other cancel, so a page may cancel
  // late; a missing runId is still an error.
  EXPECT_EQ(call("cancel_ai_chat", R"({"runId":"run-unknown"})").text, "null");
  EXPECT_FALSE(call("cancel_ai_chat", "{}").ok);
}

}  // namespace
}  // namespace norvi::ipc::testing
