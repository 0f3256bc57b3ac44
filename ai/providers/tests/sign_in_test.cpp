/*
 * Takes the OAuth sign-in from the address opened in the browser to the stored tokens, against a
 * fake cloud server and a browser that only records addresses. begin_oauth_sign_in keeps a pending
 * entry and opens an address with its state and challenge; exchange_oauth_code finds that entry by
 * the state, posts the code with the verifier and saves the result through the provider list and
 * the credential store. A test therefore starts first, reads the state back from the recorded
 * address and then exchanges. Expiry follows a clock that the tests move by hand. The fetch of
 * recommended models uses the same service address and the same address check.
 */
#include "ai/providers/sign_in.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "ai/providers/credentials.hpp"
#include "ai/providers/tests/provider_test_support.hpp"
#include "ai/testing/fake_provider_server.hpp"
#include "core/json/read.hpp"
#include "core/json/writer.hpp"
#include "platform/deep_links.hpp"
#include "platform/testing/fakes.hpp"

namespace norvi::ai {
namespace {

using testing::FakeProviderServer;
using testing::ProviderFixture;

// True for an empty text as well, so the callers check the length too. The padding sign "=" is not
// in the set, so padded output fails.
bool base64url_only(const std::string& text) {
  return text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") == std::string::npos;
}

// A sign-in state whose service is the fake cloud and whose browser records the addresses.
struct SignInFixture {
  // The clock reads this object's now through the captured this, so the fixture has to stay where
  // it was built. The browser is shared with the sign-in state, which lets a test read the opened
  // addresses and make the browser fail afterwards.
  explicit SignInFixture(std::string cloud_url) {
    AiOAuthOptions options;
    options.cloud_url = std::move(cloud_url);
    options.browser = browser;
    options.now = [this] { return now; };
    sign_in = std::make_unique<AiOAuthState>(std::move(options));
    config = providers.load();
  }

  // The start's query values, as sent.
  platform::SignInCallback started(std::size_t at) const {
    // Both at() calls throw on a missing start or parameter, so a test fails there and does not go
    // on with empty values.
    const auto link = platform::parse_link(browser->opened.at(at));
    const auto pairs = platform::form_pairs(link->query.value_or(""));
    // The callback type serves as a plain pair here: the first member carries the challenge, the
    // second the state.
    return {pairs.at("code_challenge"), pairs.at("state")};
  }

  std::shared_ptr<platform::testing::RecordingLinks> browser =
      std::make_shared<platform::testing::RecordingLinks>();
  // Starts at the clock's epoch and moves only when a test adds to it, so no test has to wait for
  // an expiry.
  std::chrono::steady_clock::time_point now{};
  std::unique_ptr<AiOAuthState> sign_in;
  ProviderFixture providers;
  std::shared_ptr<AiConfigState> config;
};

TEST(SignInValues, TokensAndTheChallenge) {
  const std::string state = random_base64url_token(32);
  const std::string verifier = random_base64url_token(64);
  // Base64 without padding takes one character for every six bits, rounded up: 32 bytes are 256
  // bits and give 43 characters, 64 bytes are 512 bits and give 86.
  EXPECT_EQ(state.size(), 43u);
  EXPECT_EQ(verifier.size(), 86u);
  EXPECT_TRUE(base64url_only(state) && base64url_only(verifier));
  EXPECT_NE(random_base64url_token(32), state);
  // RFC 7636, appendix B.
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const std::string challenge = code_challenge(verifier);
  // A SHA-256 digest is 32 bytes long, so the challenge has 43 characters whatever the length of
  // the verifier.
  EXPECT_EQ(challenge.size(), 43u);
  EXPECT_TRUE(base64url_only(challenge));
}

TEST(SignInValues, OnlyHttpsOrLoopbackServiceAddresses) {
  struct Case {
    std::string address;
    std::optional<std::string> used;
  };
  const Case cases[] = {
      {"https://cloud.example/v1//", "https://cloud.example/v1"},
      {"HTTPS://cloud.example", "HTTPS://cloud.example"},
      {"http://127.0.0.1:8788/", "http://127.0.0.1:8788"},
      {"http://localhost:9", "http://localhost:9"},
      {"http://[::1]:9", "http://[::1]:9"},
      {"http://cloud.example", std::nullopt},
      {"http://127.0.0.1.cloud.example", std::nullopt},
      {"http://127.0.0.1@cloud.example", std::nullopt},
      {"ftp://127.0.0.1", std::nullopt},
      {"", std::nullopt},
      {"///", std::nullopt},
  };
  for (const Case& c : cases) {
    const Result<std::string> checked = checked_cloud_url(c.address);
    if (c.used) {
      // Folds success and failure into one string, so a wrong refusal prints its message in place
      // of the address.
      EXPECT_EQ(checked.ok() ? *checked : checked.message(), *c.used) << c.address;
    } else {
      EXPECT_EQ(checked.ok() ? *checked : checked.message(), kCloudAddressRefused) << c.address;
    }
  }
}

TEST(SignInStart, OpensTheServiceWithStateAndChallengeOnly) {
  SignInFixture fixture("http://127.0.0.1:8788//");
  const std::pair<AiProviderKind, std::string> kinds[] = {
      {AiProviderKind::OpenAi, "openai"}, {AiProviderKind::Anthropic, "anthropic"}, {AiProviderKind::Gemini, "gemini"}};
  for (const auto& [kind, name] : kinds) ASSERT_TRUE(begin_oauth_sign_in(*fixture.sign_in, kind, std::nullopt).ok());
  ASSERT_EQ(fixture.browser->opened.size(), 3u);
  for (std::size_t at = 0; at < 3; ++at) {
    const std::string& opened = fixture.browser->opened[at];
    const auto [challenge, state] = fixture.started(at);
    // State and challenge are read out of the address and put back into the expected text, so
    // equality shows that the address carries nothing else, in particular not the verifier. The
    // two slashes at the end of the configured address have become one separator.
    EXPECT_EQ(opened, "http://127.0.0.1:8788/oauth/ai/start?provider=" + kinds[at].second + "&state=" + state +
                          "&code_challenge=" + challenge);
    EXPECT_EQ(state.size(), 43u);
    EXPECT_EQ(challenge.size(), 43u);
  }
  EXPECT_NE(fixture.started(0).state, fixture.started(1).state);
  EXPECT_EQ(fixture.sign_in->pending_count(), 3u);

  for (AiProviderKind kind : {AiProviderKind::Azure, AiProviderKind::Ollama, AiProviderKind::OpenAiCompatible}) {
    EXPECT_EQ(begin_oauth_sign_in(*fixture.sign_in, kind, std::nullopt).message(), kNoSignInForKind);
  }
  fixture.browser->fail = true;
  EXPECT_EQ(begin_oauth_sign_in(*fixture.sign_in, AiProviderKind::Gemini, "p").message(),
            std::string(kBrowserFailed) + "no browser");
  // The failing browser still recorded the address, hence four. The refused kinds before it opened
  // nothing, or the count would be higher.
  EXPECT_EQ(fixture.browser->opened.size(), 4u);
  // The start whose browser failed is not kept as pending; the three earlier ones are untouched.
  EXPECT_EQ(fixture.sign_in->pending_count(), 3u);
}

TEST(SignInStart, ARefusedServiceAddressOpensNothing) {
  SignInFixture fixture("http://cloud.example");
  EXPECT_EQ(begin_oauth_sign_in(*fixture.sign_in, AiProviderKind::OpenAi, std::nullopt).message(),
            kCloudAddressRefused);
  // The address check comes before anything else takes effect: no browser is opened and no pending
  // entry is left.
  EXPECT_TRUE(fixture.browser->opened.empty());
  EXPECT_EQ(fixture.sign_in->pending_count(), 0u);
}

TEST(SignInCompletion, ExchangesTheVerifierAndStoresTheTokens) {
  FakeProviderServer cloud;
  SignInFixture fixture(cloud.base_url("/"));
  ASSERT_TRUE(begin_oauth_sign_in(*fixture.sign_in, AiProviderKind::Anthropic, std::nullopt).ok());
  // A second start, so that the exchange has to pick the right one by its state; taking the latest
  // would give Gemini.
  ASSERT_TRUE(begin_oauth_sign_in(*fixture.sign_in, AiProviderKind::Gemini, std::nullopt).ok());
  const auto [challenge, state] = fixture.started(0);

  cloud.answer_json(200, R"({"access_token":"at-1","refresh_token":"rt-1","expires_in":3600,"scope":"x"})");
  // The expiry stored with the tokens is wall-clock time, unlike the expiry of a pending sign-in,
  // so the fixture's own clock is no use here. The time is taken before the exchange to give a
  // lower bound.
  const std::int64_t before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const Result<AiProviderConfig> signed_in = exchange_oauth_code(*fixture.sign_in, *fixture.config, "the code", state);
  ASSERT_TRUE(signed_in.ok()) << signed_in.message();

  const auto received = cloud.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].path, "/oauth/ai/token");
  EXPECT_EQ(received[0].header("content-type").value_or(""), "application/json");
  const auto body = json::from_text<json::Value>(received[0].body);
  ASSERT_TRUE(body.ok());
  const json::Object& sent = body->as_object();
  // Code, state and verifier are all that is sent; the provider is not repeated, and the kind of
  // the new entry comes from the pending start.
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent.find("code")->as_string(), "the code");
  EXPECT_EQ(sent.find("state")->as_string(), state);
  // The verifier is the one whose challenge the browser carried.
  EXPECT_EQ(code_challenge(sent.find("code_verifier")->as_string()), challenge);

  EXPECT_EQ(signed_in->kind, AiProviderKind::Anthropic);
  EXPECT_EQ(signed_in->id.size(), 12u);
  EXPECT_EQ(signed_in->model, "claude-3-5-haiku-latest");
  EXPECT_TRUE(signed_in->has_key);
  EXPECT_EQ(signed_in->auth_method, AiAuthMethod::OAuth);
  EXPECT_EQ(signed_in->connection_status, AiConnectionStatus::Connected);
  EXPECT_EQ(fixture.config->snapshot(), std::vector<AiProviderConfig>{*signed_in});
  const auto credential = records::read_oauth_credential(fixture.providers.secret(signed_in->id).value_or(""));
  ASSERT_TRUE(credential.ok());
  EXPECT_EQ(credential->access_token, "at-1");
  EXPECT_EQ(credential->refresh_token.value_or(""), "rt-1");
  EXPECT_GE(credential->expires_at.value_or(0), before + 3600);
  // expires_in of 3600 is added to the time of the exchange, which lies somewhat after the earlier
  // reading; the 60 seconds leave room for a slow run.
  EXPECT_LE(credential->expires_at.value_or(0), before + 3600 + 60);

  // Completed once: the same state again sends nothing; the other start is still pending.
  EXPECT_EQ(exchange_oauth_code(*fixture.sign_in, *fixture.config, "c", state).message(), kSignInExpired);
  EXPECT_EQ(exchange_oauth_code(*fixture.sign_in, *fixture.config, "c", "never-started").message(), kSignInExpired);
  EXPECT_EQ(cloud.request_count(), 1u);
  EXPECT_EQ(fixture.sign_in->pending_count(), 1u);
}

TEST(SignInCompletion, AnExistingEntryKeepsItsSettingsAndLosesItsKey) {
  FakeProviderServer cloud;
  SignInFixture fixture(cloud.base_url());
  AiProviderConfig stored = testing::entry("p1", AiProviderKind::OpenAi, " https://api.example/v1/ ", "gpt-x");
  stored.always_allow_editing = true;
  ASSERT_TRUE(save_provider(*fixture.config, stored, std::string("sk-old")).ok());
  // Started for Gemini but with the id of an OpenAI entry: the stored entry decides, so its kind,
  // model and endpoint stay.
  ASSERT_TRUE(begin_oauth_sign_in(*fixture.sign_in, AiProviderKind::Gemini, std::string("p1")).ok());

  cloud.answer_json(200, R"({"access_token":"at-2"})");
  const auto signed_in = exchange_oauth_code(*fixture.sign_in, *fixture.config, "c", fixture.started(0).state);
  ASSERT_TRUE(signed_in.ok()) << signed_in.message();
  EXPECT_EQ(signed_in->id, "p1");
  EXPECT_EQ(signed_in->kind, AiProviderKind::OpenAi);
  EXPECT_EQ(signed_in->model, "gpt-x");
  EXPECT_EQ(signed_in->endpoint, "https://api.example/v1");
  EXPECT_TRUE(signed_in->always_allow_editing);
  EXPECT_EQ(signed_in->auth_method, AiAuthMethod::OAuth);
  // The tokens are stored under the entry's id, where "sk-old" was, and so replace it. Members the
  // answer left out are written as null.
  EXPECT_EQ(fixture.providers.secret("p1").value_or(""),
            R"({"v":1,"kind":"oauth","access_token":"at-2","refresh_token":null,"expires_at":null})");
}

TEST(SignInCompletion, FailuresLeaveNothingPending) {
  FakeProviderServer cloud;
  SignInFixture fixture(cloud.base_url());
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  const std::string invalid =
      "Could not complete AI sign-in: the answer of 127.0.0.1 could not be read. Try again; if it keeps happening, "
      "the service may be having trouble or its address may be wrong.";
  // A redirect is reported as a failure and not followed. A 200 is still refused when the access
  // token is missing or empty, when expires_in is not a whole number, when a member appears twice
  // or when the body is not JSON.
  const Case cases[] = {
      {400, R"({"error":"bad"})",
       "Could not complete AI sign-in: the service refused the request. Check the settings, then try again."},
      {302, "", "Could not complete AI sign-in (302 Found). Try again in Settings → AI."},
      {200, R"({"refresh_token":"r"})", invalid},
      {200, R"({"access_token":"a","expires_in":1.5})", invalid},
      {200, R"({"access_token":"a","access_token":"b"})", invalid},
      {200, R"({"access_token":""})", invalid},
      {200, "<html></html>", invalid},
  };
  for (const Case& c : cases) {
    // Each row needs a start of its own, because the exchange uses up the pending entry even when
    // it fails.
    ASSERT_TRUE(begin_oauth_sign_in(*fixture.sign_in, AiProviderKind::OpenAi, std::nullopt).ok());
    cloud.answer_json(c.status, c.body);
    // The browser keeps the addresses of all rows, so the current start is the last one.
    const auto state = fixture.started(fixture.browser->opened.size() - 1).state;
    EXPECT_EQ(exchange_oauth_code(*fixture.sign_in, *fixture.config, "c", state).message(), c.message) << c.body;
    EXPECT_EQ(fixture.sign_in->pending_count(), 0u);
  }
  EXPECT_TRUE(fixture.config->snapshot().empty());

  // The credential store refuses: the entry is not saved.
  ASSERT_TRUE(begin_oauth_sign_in(*fixture.sign_in, AiProviderKind::OpenAi, std::nullopt).ok());
  cloud.answer_json(200, R"({"access_token":"a"})");
  // Here the service answers properly and the failure comes afterwards, while the tokens are being
  // stored; its text is passed on without the sign-in wording.
  fixture.providers.credentials->fail_write = "store refused";
  const auto state = fixture.started(fixture.browser->opened.size() - 1).state;
  EXPECT_EQ(exchange_oauth_code(*fixture.sign_in, *fixture.config, "c", state).message(), "store refused");
  EXPECT_TRUE(fixture.config->snapshot().empty());
}

TEST(SignInCompletion, APendingSignInExpires) {
  FakeProviderServer cloud;
  SignInFixture fixture(cloud.base_url());
  ASSERT_TRUE(begin_oauth_sign_in(*fixture.sign_in, AiProviderKind::OpenAi, std::nullopt).ok());
  ASSERT_TRUE(begin_oauth_sign_in(*fixture.sign_in, AiProviderKind::OpenAi, std::nullopt).ok());
  fixture.now += std::chrono::minutes(14);
  cloud.answer_json(200, R"({"access_token":"a"})");
  // After 14 minutes a start is still good, and completing the first one leaves the second
  // pending.
  EXPECT_TRUE(exchange_oauth_code(*fixture.sign_in, *fixture.config, "c", fixture.started(0).state).ok());
  fixture.now += std::chrono::minutes(1);
  // Now exactly 15 minutes old, the second start has expired, so the limit itself is already too
  // late. It is dropped from the pending ones, and nothing is sent for it: the server has still
  // seen one request.
  EXPECT_EQ(exchange_oauth_code(*fixture.sign_in, *fixture.config, "c", fixture.started(1).state).message(),
            kSignInExpired);
  EXPECT_EQ(fixture.sign_in->pending_count(), 0u);
  EXPECT_EQ(cloud.request_count(), 1u);
}

TEST(RecommendedModels, PassesTheServicesAnswerOn) {
  FakeProviderServer cloud;
  SignInFixture fixture(cloud.base_url("//"));
  // Answers are queued and used up in order, one for each fetch below.
  cloud.answer_json(200, "[]");
  cloud.answer_json(200, R"({"openAi":["gpt-x"],"a":1})");
  cloud.answer_json(404, "{}");
  cloud.answer({.status = 200, .body = "<html>", .content_type = "text/html"});
  const auto empty = fetch_recommended_models(*fixture.sign_in);
  ASSERT_TRUE(empty.ok()) << empty.message();
  EXPECT_EQ(json::to_compact_text(*empty), "[]");
  // The value passes through unchanged, but the text has its members in name order: "a" comes
  // before "openAi" although it was sent after it.
  EXPECT_EQ(json::to_compact_text(fetch_recommended_models(*fixture.sign_in).value()), R"({"a":1,"openAi":["gpt-x"]})");
  EXPECT_EQ(fetch_recommended_models(*fixture.sign_in).message(),
            "Could not load the recommended models: the service does not know the address asked for. Check the "
            "address, then try again.");
  EXPECT_EQ(fetch_recommended_models(*fixture.sign_in).message(),
            "Could not load the recommended models: the answer of 127.0.0.1 could not be read. Try again; if it keeps "
            "happening, the service may be having trouble or its address may be wrong.");
  for (const auto& request : cloud.received()) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/recommended-models");
    EXPECT_TRUE(request.body.empty());
  }

  int closed_port = 0;
  {
    // The server lives just long enough to be given a port. Once it is gone nothing should be
    // listening there, so the fetch meets a refused connection and not a wrong answer.
    FakeProviderServer closed;
    closed_port = closed.port();
  }
  SignInFixture unreachable("http://127.0.0.1:" + std::to_string(closed_port));
  EXPECT_EQ(fetch_recommended_models(*unreachable.sign_in).message(),
            "Could not load the recommended models: Norvi could not reach 127.0.0.1. Check that the computer is "
            "connected to the internet, then try again.");
  SignInFixture refused("http://cloud.example");
  EXPECT_EQ(fetch_recommended_models(*refused.sign_in).message(), kCloudAddressRefused);
}

}  // namespace
}  // namespace norvi::ai
