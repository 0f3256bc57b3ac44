/*
 * Exchanges a refresh token for a new credential and, when a provider has refused a sign-in, does
 * so under a lock and stores the outcome. The plain refresh only builds a credential from the
 * endpoint's answer; the renewal wraps it with a look at what is stored now, the attention mark
 * and the write.
 */
#include "ai/providers/token_refresh.hpp"

#include <chrono>
#include <mutex>

#include "ai/providers/credentials.hpp"
#include "ai/providers/provider_errors.hpp"
#include "core/json/read.hpp"

namespace norvi::ai {

std::int64_t now_unix_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds < 0 ? 0 : seconds;
}

Result<RefreshResponse> read_refresh_response(std::string_view body) { return json::from_text<RefreshResponse>(body); }

Result<OAuthCredential> refresh_oauth_token(const AiConfigState& state, const AiProviderConfig& entry,
                                            const OAuthCredential& old) {
  // Tested before the endpoint lookup, so this message wins even for a kind that has no endpoint.
  if (!old.refresh_token) return make_error(std::string(kCannotRefresh));
  // Encoding keeps a character such as & or = inside the token from splitting the form into other
  // fields.
  const std::string form = "grant_type=refresh_token&refresh_token=" + platform::percent_encode(*old.refresh_token);
  const std::optional<std::string> endpoint = state.token_endpoints().of(entry.kind);
  if (!endpoint) return make_error(std::string(kNoRefreshForKind));

  platform::HttpRequest request;
  request.url = *endpoint;
  request.headers = {{"content-type", "application/x-www-form-urlencoded"}};
  request.body = form;
  request.carries_secret = true;
  const platform::HttpResult sent = state.client().send(request);
  // Only a request that got no usable response lands here; an HTTP error status arrives as a
  // response and is judged below.
  if (const auto* error = std::get_if<platform::HttpError>(&sent)) {
    return make_error(request_rejected_message(*error, request.url));
  }
  const platform::HttpResponse& response = std::get<platform::HttpResponse>(sent);
  if (response.status < 200 || response.status > 299) {
    return make_error("OAuth refresh failed with status " + platform::status_with_reason(response.status) + ".");
  }
  Result<RefreshResponse> read = read_refresh_response(response.body);
  // An empty access token would leave the provider "connected" with nothing to send: it is a
  // failure of the answer like any other unusable token response.
  if (!read || read->access_token.empty()) {
    return make_error(request_rejected_message(platform::HttpError{platform::HttpErrorKind::decode}, request.url));
  }
  OAuthCredential renewed;
  renewed.v = 1;
  renewed.kind = "oauth";
  renewed.access_token = read->access_token;
  renewed.refresh_token = read->refresh_token ? read->refresh_token : old.refresh_token;
  // With the clock at 1000 and an expires_in of 3600 the expiry is 4600; without the field it
  // stays unset.
  if (read->expires_in) renewed.expires_at = now_unix_seconds() + *read->expires_in;
  return renewed;
}

Result<OAuthCredential> renew_refused_sign_in(AiConfigState& state, const AiProviderConfig& entry,
                                              const OAuthCredential& used) {
  // One refresh at a time per provider: a caller that waited for another one's refresh uses the
  // credential that one stored instead of renewing it once more.
  const std::shared_ptr<std::mutex> refresh_lock = state.refresh_lock(entry.id);
  // The lock is held over the load, the request and the store, so a waiting caller sees the
  // finished result.
  std::lock_guard refreshing(*refresh_lock);
  Result<ProviderCredential> current = load_credential(state, entry);
  // Two callers are refused with token "a": the first stores "b", and the second finds "b" here
  // and returns it without a request. If nothing usable loads, the refresh goes on with the
  // credential passed in.
  if (current && is_sign_in(*current) && std::get<OAuthCredential>(**current).access_token != used.access_token) {
    return std::get<OAuthCredential>(**current);
  }
  Result<OAuthCredential> refreshed = refresh_oauth_token(state, entry, used);
  if (!refreshed) {
    (void)state.mark_needs_attention(entry.id);
    return make_error(refreshed.message() + " " + std::string(kReconnect));
  }
  if (Status stored = store_credential(state, entry.id, records::write_oauth_credential_compact(*refreshed)); !stored) {
    return make_error(stored.message());
  }
  return refreshed;
}

}  // namespace norvi::ai
