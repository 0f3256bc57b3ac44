/*
 * Keeps each provider's secret under its account id in the credential store that the AI state
 * hands out, reads it back as a typed credential, and builds the JSON POST that the provider
 * requests start from.
 */
#include "ai/providers/credentials.hpp"

#include "core/json/writer.hpp"

namespace norvi::ai {

Status store_credential(const AiConfigState& state, std::string_view account, std::string_view secret) {
  return state.credentials().write_secret(kCredentialService, account, secret);
}

Result<ProviderCredential> load_credential(const AiConfigState& state, const AiProviderConfig& entry) {
  Result<std::optional<std::string>> read = state.credentials().read_secret(kCredentialService, entry.id);
  if (!read) return make_error(read.message());
  // A failed read has already returned, so an empty value here means that nothing is stored. That
  // is an error only for a kind whose row needs a credential.
  if (!read->has_value()) {
    if (!kind_row(entry.kind).needs_credential) return ProviderCredential();
    return make_error(std::string(kCredentialMissing));
  }
  Result<records::StoredSecret> secret = records::classify_stored_secret(**read);
  if (!secret) return make_error(secret.message());
  return ProviderCredential(std::move(secret).value());
}

Status delete_credential(const AiConfigState& state, std::string_view account) {
  return state.credentials().delete_secret(kCredentialService, account);
}

const std::string& credential_token(const records::StoredSecret& secret) {
  if (const auto* key = std::get_if<records::ApiKeySecret>(&secret)) return key->key;
  // std::get throws for a third alternative, so a new kind of secret needs its own branch.
  return std::get<records::OAuthCredential>(secret).access_token;
}

bool is_sign_in(const ProviderCredential& credential) {
  return credential.has_value() && std::holds_alternative<records::OAuthCredential>(*credential);
}

platform::HttpRequest json_post_request(std::string url, const json::Value& body) {
  platform::HttpRequest request;
  request.url = std::move(url);
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = json::to_compact_text(body);
  request.carries_secret = true;
  return request;
}

}  // namespace norvi::ai
