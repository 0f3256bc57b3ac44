// Every row of the kinds table, as the rules that read it see it: a new kind's row is checked
// here without a line of its own.

#include "ai/providers/provider_kinds.hpp"

#include <gtest/gtest.h>

#include "ai/providers/sign_in.hpp"
#include "ai/providers/tests/provider_test_support.hpp"
#include "ai/providers/token_refresh.hpp"

namespace norvi::ai {
namespace {

using testing::entry;
using testing::ProviderFixture;

TEST(ProviderKinds, EveryRowIsTheOneItsKindFinds) {
  for (const ProviderKindRow& row : kProviderKinds) {
    SCOPED_TRACE(std::string(row.label));
    EXPECT_EQ(kind_row(row.kind).kind, row.kind);
    EXPECT_FALSE(row.label.empty());
    EXPECT_FALSE(row.chat_label.empty());
    // A kind signed in to holds tokens that can be refreshed.
    if (!row.sign_in_name.empty()) {
      EXPECT_FALSE(row.token_endpoint.empty());
    }
  }
}

TEST(ProviderKinds, ANewEntryTakesItsRowsDefaults) {
  ProviderFixture fixture;
  auto state = fixture.load();
  for (const ProviderKindRow& row : kProviderKinds) {
    SCOPED_TRACE(std::string(row.label));
    const AiProviderConfig fresh = provider_or_default(*state, row.kind, std::string("p"));
    EXPECT_EQ(fresh.endpoint, row.endpoint);
    EXPECT_EQ(fresh.model, row.model);
    EXPECT_EQ(default_endpoint(row.kind, " \t"), row.endpoint);
  }
}

TEST(ProviderKinds, OnlyAKindWithoutCredentialIsUsableAndLoadsWithoutASecret) {
  for (const ProviderKindRow& row : kProviderKinds) {
    SCOPED_TRACE(std::string(row.label));
    ProviderFixture fixture;
    auto state = fixture.load();
    AiProviderConfig keyless = entry("p", row.kind, "https://x.test");
    keyless.has_key = false;
    keyless.connection_status = AiConnectionStatus::Disconnected;
    EXPECT_EQ(usable_provider(keyless), !row.needs_credential);
    EXPECT_EQ(save_provider(*state, keyless, std::nullopt).ok(), !row.needs_credential);
    EXPECT_EQ(load_credential(*state, keyless).ok(), !row.needs_credential);
    AiProviderConfig keyed = keyless;
    keyed.has_key = true;
    EXPECT_TRUE(usable_provider(keyed));
    keyed.auth_method = AiAuthMethod::OAuth;
    keyed.connection_status = AiConnectionStatus::Disconnected;
    EXPECT_EQ(usable_provider(keyed), !row.needs_credential);
  }
}

TEST(ProviderKinds, TheTokenEndpointOfEachKindIsItsRowsUnlessReplaced) {
  for (const ProviderKindRow& row : kProviderKinds) {
    SCOPED_TRACE(std::string(row.label));
    TokenEndpoints endpoints;
    EXPECT_EQ(endpoints.of(row.kind).value_or(""), row.token_endpoint);
    endpoints.replaced[row.kind] = "http://127.0.0.1:1/token";
    EXPECT_EQ(endpoints.of(row.kind).value_or(""), "http://127.0.0.1:1/token");
  }
}

TEST(ProviderKinds, SignInStartsOnlyForAKindWithASignInName) {
  for (const ProviderKindRow& row : kProviderKinds) {
    SCOPED_TRACE(std::string(row.label));
    AiOAuthOptions options;
    options.cloud_url = "ftp://nowhere.test";
    AiOAuthState sign_in(options);
    // A kind with a sign-in gets as far as the address check; any other is refused first.
    EXPECT_EQ(begin_oauth_sign_in(sign_in, row.kind, std::nullopt).message(),
              row.sign_in_name.empty() ? kNoSignInForKind : kCloudAddressRefused);
  }
}

}  // namespace
}  // namespace norvi::ai
