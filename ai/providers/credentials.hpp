#pragma once

// The secret of each provider entry in the credential store (service
// "com.norvi-works.desktop.ai", account the entry's id): an API key exactly as typed, or the
// compact JSON of a sign-in credential. How a request of each family carries it is the family's
// (ai/chat/families/).

#include <optional>
#include <string>
#include <string_view>

#include "platform/http/http_client.hpp"
#include "ai/providers/provider_store.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/ai_provider.hpp"

namespace norvi::ai {

inline constexpr std::string_view kCredentialService = "com.norvi-works.desktop.ai";

// What an entry's stored secret is: none (only ever for ollama), an API key or a sign-in
// credential.
using ProviderCredential = std::optional<records::StoredSecret>;

inline constexpr std::string_view kCredentialMissing = "The AI credential is missing. Go to Settings → AI.";

Status store_credential(const AiConfigState& state, std::string_view account, std::string_view secret);
// "The AI credential is missing. Go to Settings → AI." without a secret (none for ollama);
// the invalid-credential message for a sign-in credential that cannot be used.
Result<ProviderCredential> load_credential(const AiConfigState& state, const AiProviderConfig& entry);
Status delete_credential(const AiConfigState& state, std::string_view account);

// The key of an API key, the access token of a sign-in credential.
const std::string& credential_token(const records::StoredSecret& secret);
bool is_sign_in(const ProviderCredential& credential);

// A POST of the JSON body (compact, with the JSON content type) to the address, which carries a
// secret and so follows no redirect.
platform::HttpRequest json_post_request(std::string url, const json::Value& body);

}  // namespace norvi::ai
