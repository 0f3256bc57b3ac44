#include "ai/providers/sign_in.hpp"

#include <curl/curl.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <exception>
#include <vector>

#include "ai/providers/credentials.hpp"
#include "core/base/base64.hpp"
#include "core/json/read.hpp"
#include "core/records/ai_provider.hpp"

namespace norvi::ai {

namespace {

std::string_view without_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

std::string base64url(std::string_view bytes) {
  std::string text = base::base64_encode(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& c : text) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return text;
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The lower-cased part of a URL, or none.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string out(text);
  curl_free(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

AiOAuthState::AiOAuthState(AiOAuthOptions options) : options_(std::move(options)), client_(options_.limits) {}

Result<std::string> AiOAuthState::cloud_url() const { return checked_cloud_url(options_.cloud_url); }

void AiOAuthState::drop_expired_locked() {
  const auto now = options_.now();
  std::erase_if(sessions_, [&](const auto& item) { return now - item.second.started >= options_.pending_lifetime; });
}

void AiOAuthState::add(const std::string& state, PendingOAuthSession session) {
  session.started = options_.now();
  std::lock_guard lock(mutex_);
  drop_expired_locked();
  sessions_.insert_or_assign(state, std::move(session));
}

std::optional<PendingOAuthSession> AiOAuthState::take(const std::string& state) {
  std::lock_guard lock(mutex_);
  drop_expired_locked();
  const auto found = sessions_.find(state);
  if (found == sessions_.end()) return std::nullopt;
  PendingOAuthSession session = std::move(found->second);
  sessions_.erase(found);
  return session;
}

std::size_t AiOAuthState::pending_count() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

std::string random_base64url_token(std::size_t byte_count) {
  std::vector<unsigned char> bytes(byte_count);
  if (byte_count > 0 && RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    std::fputs("norvi: the random source failed while drawing a sign-in value\n", stderr);
    std::terminate();
  }
  std::string token = base64url(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return token;
}

std::string code_challenge(std::string_view code_verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(code_verifier.data()), code_verifier.size(), digest);
  return base64url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

Result<std::string> checked_cloud_url(std::string_view address) {
  const std::string base(without_trailing_slashes(address));
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) {
    return make_error(std::string(kCloudAddressRefused));
  }
  const auto scheme = url_part(url.get(), CURLUPART_SCHEME);
  const auto host = url_part(url.get(), CURLUPART_HOST);
  if (!scheme || !host) return make_error(std::string(kCloudAddressRefused));
  if (*scheme == "https") return base;
  const bool loopback = *host == "127.0.0.1" || *host == "[::1]" || *host == "localhost";
  // No user part: "http://127.0.0.1@elsewhere" names another host to some readers.
  const bool plain = !url_part(url.get(), CURLUPART_USER).has_value();
  if (*scheme == "http" && loopback && plain) return base;
  return make_error(std::string(kCloudAddressRefused));
}

Status begin_oauth_sign_in(AiOAuthState& sign_in, AiProviderKind kind, std::optional<std::string> provider_id) {
  const std::string_view provider = kind_row(kind).sign_in_name;
  if (provider.empty()) return make_error(std::string(kNoSignInForKind));
  Result<std::string> base = sign_in.cloud_url();
  if (!base) return make_error(base.message());

  const std::string state = random_base64url_token(32);
  PendingOAuthSession session;
  session.code_verifier = random_base64url_token(64);
  session.cloud_url = *base;
  session.provider_id = std::move(provider_id);
  session.kind = kind;
  const std::string address = *base + "/oauth/ai/start?provider=" + std::string(provider) +
                              "&state=" + platform::percent_encode(state) +
                              "&code_challenge=" + platform::percent_encode(code_challenge(session.code_verifier));
  sign_in.add(state, std::move(session));
  if (Status opened = sign_in.browser().open_in_browser(address); !opened) {
    (void)sign_in.take(state);
    return make_error(std::string(kBrowserFailed) + opened.message());
  }
  return {};
}

Result<AiProviderConfig> store_oauth_sign_in(AiConfigState& config, AiProviderConfig entry, std::string access_token,
                                             std::optional<std::string> refresh_token,
                                             std::optional<std::int64_t> expires_at) {
  entry.endpoint = default_endpoint(entry.kind, entry.endpoint);
  OAuthCredential credential;
  credential.access_token = std::move(access_token);
  credential.refresh_token = std::move(refresh_token);
  credential.expires_at = expires_at;
  if (Status stored = store_credential(config, entry.id, records::write_oauth_credential_compact(credential));
      !stored) {
    return make_error(stored.message());
  }
  entry.has_key = true;
  entry.auth_method = AiAuthMethod::OAuth;
  entry.connection_status = AiConnectionStatus::Connected;
  if (Status saved = config.upsert(entry); !saved) return make_error(saved.message());
  return entry;
}

Result<AiProviderConfig> exchange_oauth_code(AiOAuthState& sign_in, AiConfigState& config, std::string_view code,
                                             std::string_view state) {
  std::optional<PendingOAuthSession> session = sign_in.take(std::string(state));
  if (!session) return make_error(std::string(kSignInExpired));

  json::Object body;
  body.set("code", std::string(code));
  body.set("code_verifier", session->code_verifier);
  body.set("state", std::string(state));
  platform::HttpRequest request;
  request.url = session->cloud_url + "/oauth/ai/token";
  request.headers = {{"content-type", "application/json"}};
  // Written in this key order, which is also the order of an object's keys.
  request.body = json::to_compact_text(json::Value(std::move(body)));
  request.carries_secret = true;
  const platform::HttpResult sent = sign_in.client().send(request);
  if (const auto* error = std::get_if<platform::HttpError>(&sent)) {
    return make_error(platform::failure_message("Could not complete AI sign-in", *error, request.url));
  }
  const platform::HttpResponse& response = std::get<platform::HttpResponse>(sent);
  if (response.status >= 400 && response.status <= 599) {
    return make_error(platform::failure_message("Could not complete AI sign-in", platform::status_error(response.status),
                                                request.url));
  }
  if (response.status < 200 || response.status > 299) {
    return make_error("Could not complete AI sign-in (" + platform::status_with_reason(response.status) +
                      "). Try again in Settings → AI.");
  }
  Result<TokenResponse> tokens = json::from_text<TokenResponse>(response.body);
  // An empty access token would leave the provider connected with nothing to send.
  if (!tokens || tokens->access_token.empty()) {
    return make_error(platform::failure_message("Could not complete AI sign-in",
                                                platform::HttpError{platform::HttpErrorKind::decode, 0, "invalid tokens"},
                                                request.url));
  }
  AiProviderConfig entry = provider_or_default(config, session->kind, session->provider_id);
  std::optional<std::int64_t> expires_at;
  if (tokens->expires_in) expires_at = now_unix_seconds() + *tokens->expires_in;
  return store_oauth_sign_in(config, std::move(entry), std::move(tokens->access_token),
                             std::move(tokens->refresh_token), expires_at);
}

Result<json::Value> fetch_recommended_models(const AiOAuthState& sign_in) {
  Result<std::string> base = sign_in.cloud_url();
  if (!base) return make_error(base.message());
  platform::HttpRequest request;
  request.method = "GET";
  request.url = *base + "/recommended-models";
  request.carries_secret = false;
  const platform::HttpResult sent = sign_in.client().send(request);
  if (const auto* error = std::get_if<platform::HttpError>(&sent)) {
    return make_error(platform::failure_message("Could not load the recommended models", *error, request.url));
  }
  const platform::HttpResponse& response = std::get<platform::HttpResponse>(sent);
  if (response.status >= 400 && response.status <= 599) {
    return make_error(platform::failure_message("Could not load the recommended models",
                                                platform::status_error(response.status), request.url));
  }
  Result<json::Value> models = json::from_text<json::Value>(response.body);
  if (!models) {
    return make_error(platform::failure_message("Could not load the recommended models",
                                                platform::HttpError{platform::HttpErrorKind::decode}, request.url));
  }
  return std::move(models).value();
}

}  // namespace norvi::ai
