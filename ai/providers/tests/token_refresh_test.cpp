/*
 * Covers the reading of a token answer on its own, then whole refreshes against a fake token
 * endpoint. The second test shares one server, whose queued answers are used up in order, so each
 * refresh must follow the answer meant for it.
 */
#include "ai/providers/token_refresh.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "ai/providers/tests/provider_test_support.hpp"
#include "ai/testing/fake_provider_server.hpp"

namespace norvi::ai {
namespace {

using testing::entry;
using testing::FakeProviderServer;
using testing::ProviderFixture;

TEST(RefreshResponse, Reading) {
  struct Case {
    std::string body;
    bool ok;
  };
  // Optional fields may be null, an unknown key is skipped even when nested, and an array is read
  // by position. An empty access token still reads here; refresh_oauth_token is what refuses it.
  const Case cases[] = {
      {R"({"access_token":"a","refresh_token":null,"expires_in":null,"scope":"x","id_token":{"deep":[1]}})", true},
      {R"(["a","r",60])", true},
      {R"({"access_token":""})", true},
      {R"({"access_token":null})", false},
      {R"({"refresh_token":"r"})", false},
      {R"({"access_token":"a","expires_in":3600.5})", false},
      {R"({"access_token":"a","expires_in":1e3})", false},
      {R"({"access_token":"a","access_token":"b"})", false},
      {R"({"access_token":"a"} x)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(read_refresh_response(c.body).ok(), c.ok) << c.body;
}

TEST(TokenRefresh, NewCredentialKeepsOrReplacesTheRefreshToken) {
  ProviderFixture fixture;
  FakeProviderServer server;
  AiStateOptions options = fixture.options();
  options.token_endpoints.replaced[AiProviderKind::Gemini] = server.base_url("/token");
  const auto state = load_ai_state(options);
  OAuthCredential old;
  old.access_token = "old";
  // These characters pass percent-encoding unchanged, so the body check below can compare the
  // token literally.
  old.refresh_token = "Az09-._~";

  server.answer_json(200, R"({"access_token":"n1"})");
  // 299 is the highest status that still counts as success.
  server.answer_json(299, R"({"access_token":"n2","refresh_token":"r2","expires_in":3600})");
  const AiProviderConfig gemini = entry("g", AiProviderKind::Gemini, "");
  const auto kept = refresh_oauth_token(*state, gemini, old);
  ASSERT_TRUE(kept.ok()) << kept.message();
  EXPECT_EQ(kept->access_token, "n1");
  EXPECT_EQ(kept->refresh_token.value_or(""), "Az09-._~");
  EXPECT_FALSE(kept->expires_at.has_value());
  // Read before the call, so the expiry cannot fall below it plus 3600; two seconds of slack cover
  // a slow call.
  const std::int64_t before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto replaced = refresh_oauth_token(*state, gemini, old);
  ASSERT_TRUE(replaced.ok()) << replaced.message();
  EXPECT_EQ(replaced->refresh_token.value_or(""), "r2");
  ASSERT_TRUE(replaced->expires_at.has_value());
  EXPECT_GE(*replaced->expires_at, before + 3600);
  EXPECT_LE(*replaced->expires_at, before + 3602);
  EXPECT_EQ(server.received()[0].path, "/token");
  EXPECT_EQ(server.received()[0].body, "grant_type=refresh_token&refresh_token=Az09-._~");

  server.answer_json(401, "{}");
  EXPECT_EQ(refresh_oauth_token(*state, gemini, old).message(), "OAuth refresh failed with status 401 Unauthorized.");
  EXPECT_EQ(refresh_oauth_token(*state, entry("z", AiProviderKind::Azure, ""), old).message(), kNoRefreshForKind);
  OAuthCredential without = old;
  without.refresh_token.reset();
  // The missing refresh token is reported ahead of the unsupported kind, and neither case sends a
  // request, which keeps the count at three.
  EXPECT_EQ(refresh_oauth_token(*state, entry("z", AiProviderKind::Azure, ""), without).message(), kCannotRefresh);
  EXPECT_EQ(server.request_count(), 3u);
}

}  // namespace
}  // namespace norvi::ai
