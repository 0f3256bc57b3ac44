#pragma once

// Signing in to OpenAI, Anthropic or Gemini through the cloud service, without an API key: the
// authorization-code flow with a proof key (PKCE, S256). The start keeps a secret code verifier
// under a random state value and opens the browser at the service with only the verifier's
// SHA-256 challenge; the completion takes the pending sign-in by its state value, exchanges the
// code and the verifier for tokens at the service and stores them as the provider's credential.
//
// The service's address is the program's own (NORVI_CLOUD_URL or its default), never one a page
// sends; it must be https, or http on the loopback interface. A pending sign-in lives in memory
// only and expires after a while. No message of this area quotes a token, the verifier or the
// code.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/http_client.hpp"
#include "ai/providers/provider_store.hpp"
#include "ai/providers/token_refresh.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "platform/links.hpp"

namespace norvi::ai {

// One sign-in started and not yet completed.
struct PendingOAuthSession {
  std::string code_verifier;
  // The cloud service's address the start used, without trailing "/".
  std::string cloud_url;
  std::optional<std::string> provider_id;
  AiProviderKind kind = AiProviderKind::OpenAi;
  std::chrono::steady_clock::time_point started;
};

// The cloud service's answer to the code exchange: the fields and reading rules of a refresh
// answer.
using TokenResponse = RefreshResponse;

struct AiOAuthOptions {
  // The cloud service's base address as configured (checked when used).
  std::string cloud_url;
  // Opens the service's start page in the author's browser.
  std::shared_ptr<platform::LinkOpener> browser;
  platform::HttpLimits limits = {.connect = std::chrono::seconds(10), .stall = std::chrono::seconds(60),
                       .total = std::chrono::seconds(120)};
  // How long a started sign-in can be completed.
  std::chrono::seconds pending_lifetime = std::chrono::minutes(15);
  // The clock of the pending sign-ins' ages; tests move it.
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// The sign-in state of the process: the pending sign-ins by state value, behind the OAuth
// session lock, and the HTTP client of the code exchange and of the recommended models.
class AiOAuthState {
 public:
  explicit AiOAuthState(AiOAuthOptions options);

  const platform::HttpClient& client() const { return client_; }
  // The configured address without trailing "/", or why it cannot be used.
  Result<std::string> cloud_url() const;

  // Records a session under the state value (dropping the expired ones first).
  void add(const std::string& state, PendingOAuthSession session);
  // Takes the session out; none when there is none or it has expired.
  std::optional<PendingOAuthSession> take(const std::string& state);
  std::size_t pending_count() const;

  platform::LinkOpener& browser() const { return *options_.browser; }

 private:
  void drop_expired_locked();

  AiOAuthOptions options_;
  platform::HttpClient client_;
  mutable std::mutex mutex_;
  std::map<std::string, PendingOAuthSession, std::less<>> sessions_;
};

// `byte_count` bytes of the system's cryptographic random source as base64url without padding.
std::string random_base64url_token(std::size_t byte_count);
// The S256 challenge of a code verifier: base64url of its SHA-256 digest, without padding.
std::string code_challenge(std::string_view code_verifier);
// The address without trailing "/" when it is https, or http to 127.0.0.1, ::1 or localhost;
// else kCloudAddressRefused.
Result<std::string> checked_cloud_url(std::string_view address);

// Records a pending sign-in and opens the browser at the service's start page.
Status begin_oauth_sign_in(AiOAuthState& sign_in, AiProviderKind kind, std::optional<std::string> provider_id);

// Completes the sign-in started under `state`: the code exchange at the address the start used,
// then the credential and the entry stored.
Result<AiProviderConfig> exchange_oauth_code(AiOAuthState& sign_in, AiConfigState& config, std::string_view code,
                                             std::string_view state);

// Stores the tokens as the entry's credential and saves the entry signed in and connected.
Result<AiProviderConfig> store_oauth_sign_in(AiConfigState& config, AiProviderConfig entry, std::string access_token,
                                             std::optional<std::string> refresh_token,
                                             std::optional<std::int64_t> expires_at);

// The service's recommended models, as it answered them.
Result<json::Value> fetch_recommended_models(const AiOAuthState& sign_in);

inline constexpr std::string_view kNoSignInForKind = "This AI provider does not support sign-in.";
inline constexpr std::string_view kSignInExpired = "OAuth sign-in expired or did not start in this app.";
inline constexpr std::string_view kBrowserFailed = "Could not open the sign-in browser: ";
inline constexpr std::string_view kCloudAddressRefused =
    "The cloud service address must use https (NORVI_CLOUD_URL).";

}  // namespace norvi::ai
