#pragma once

// The renewal of a refused access token at the OAuth token endpoint of the provider that issued
// it (the kinds table names it): refresh_oauth_token stores and changes nothing, and
// renew_refused_sign_in, which the chat and the one-shot completion call before they retry once,
// stores the new credential.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "ai/providers/provider_store.hpp"
#include "core/base/result.hpp"
#include "core/json/record.hpp"

namespace norvi::ai {

struct RefreshResponse {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::int64_t> expires_in;
  friend bool operator==(const RefreshResponse&, const RefreshResponse&) = default;
};

Result<RefreshResponse> read_refresh_response(std::string_view body);

// Whole seconds since 1970-01-01 UTC, 0 when the clock stands before it: the base of a token's
// expiry.
std::int64_t now_unix_seconds();

// The new credential (the old refresh token kept when the answer has none; the expiry the
// current time plus "expires_in"), or a message for the author.
Result<OAuthCredential> refresh_oauth_token(const AiConfigState& state, const AiProviderConfig& entry,
                                            const OAuthCredential& old);

// The renewal of a sign-in token the provider refused: refreshed at the provider's token
// endpoint and stored, or the credential another caller stored meanwhile. A failed refresh marks
// the provider as needing attention and answers its text with the reconnect hint; a credential
// that cannot be stored answers the store's message.
Result<OAuthCredential> renew_refused_sign_in(AiConfigState& state, const AiProviderConfig& entry,
                                              const OAuthCredential& used);

inline constexpr std::string_view kReconnect = "Reconnect this provider in Settings → AI.";
inline constexpr std::string_view kCannotRefresh = "The OAuth session cannot be refreshed.";
inline constexpr std::string_view kNoRefreshForKind = "This provider does not support OAuth refresh.";

}  // namespace norvi::ai

namespace norvi::json {

template <>
struct RecordDecl<ai::RefreshResponse> {
  using R = ai::RefreshResponse;
  static constexpr std::string_view name = "RefreshResponse";
  static constexpr auto fields = std::tuple{
      field("access_token", &R::access_token),
      field("refresh_token", &R::refresh_token).optional(),
      field("expires_in", &R::expires_in).optional(),
  };
};

}  // namespace norvi::json
