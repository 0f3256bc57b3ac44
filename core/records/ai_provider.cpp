/*
 * Turns provider entries and sign-in credentials into JSON text and back, and decides whether a
 * stored secret is a plain API key or a credential.
 */
#include "core/records/ai_provider.hpp"

#include "core/model/text_rules.hpp"

namespace norvi::records {

std::string write_ai_providers(const std::vector<AiProviderConfig>& providers) {
  return json::to_pretty(providers);
}

Result<std::vector<AiProviderConfig>> parse_ai_providers_json(std::string_view text) {
  return json::from_text<std::vector<AiProviderConfig>>(text);
}

std::string write_oauth_credential_compact(const OAuthCredential& credential) {
  return json::to_compact(credential);
}

Result<OAuthCredential> read_oauth_credential(std::string_view text) {
  auto read = json::from_text<OAuthCredential>(text);
  if (!read) return make_error(std::string(kInvalidStoredCredential));
  return std::move(read).value();
}

Result<StoredSecret> classify_stored_secret(std::string_view secret) {
  std::string_view rest = model::trim_start_white_space(secret);
  // The trimmed view serves only this test; a key is returned with its surrounding white space.
  if (rest.empty() || rest.front() != '{') return StoredSecret(ApiKeySecret{std::string(secret)});
  auto credential = read_oauth_credential(rest);
  // Text that reads well can still carry another version or kind, so the values are compared too.
  if (!credential || credential->v != 1 || credential->kind != "oauth" || credential->access_token.empty()) {
    return make_error(std::string(kInvalidStoredCredential));
  }
  return StoredSecret(std::move(credential).value());
}

}  // namespace norvi::records
