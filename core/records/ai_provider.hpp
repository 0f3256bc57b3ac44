#pragma once

// AI provider entries ("ai-providers.json", command results and arguments), the sign-in
// credential kept as a provider's secret, and how a stored secret is told apart.
//
// Every record here is read and written through the record framework (json::from_text,
// json::from_value, json::to_compact, json::to_pretty); the functions below are the file and
// secret forms that need more than one call.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/base/result.hpp"

namespace norvi::records {

enum class AiProviderKind { OpenAi, Anthropic, Gemini, Azure, Ollama, OpenAiCompatible };
enum class AiAuthMethod { ApiKey, OAuth };
enum class AiConnectionStatus { Disconnected, Connected, NeedsAttention };
// The class of an AI tool; only written (a tool proposal's "class").
enum class AiToolClass { Read, Edit, Destructive, Memory };

struct AiProviderConfig {
  std::string id;  // also the account under which the entry's secret is stored
  AiProviderKind kind = AiProviderKind::OpenAi;
  std::string endpoint;  // as the user gave it, possibly empty
  std::string model;
  bool has_key = false;
  AiAuthMethod auth_method = AiAuthMethod::ApiKey;
  AiConnectionStatus connection_status = AiConnectionStatus::Disconnected;
  bool always_allow_editing = false;
  bool always_allow_destructive_actions = false;
  friend bool operator==(const AiProviderConfig&, const AiProviderConfig&) = default;
};

// A sign-in credential. Its tokens are secrets: the compact text goes only into the credential
// store, and no message of this area ever quotes any part of it.
struct OAuthCredential {
  std::uint8_t v = 1;
  std::string kind = "oauth";
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::int64_t> expires_at;  // seconds since 1970-01-01 UTC
  friend bool operator==(const OAuthCredential&, const OAuthCredential&) = default;
};

// What a stored secret holds: an API key (the whole secret, unchanged) or a sign-in credential.
struct ApiKeySecret {
  std::string key;
  friend bool operator==(const ApiKeySecret&, const ApiKeySecret&) = default;
};
using StoredSecret = std::variant<ApiKeySecret, OAuthCredential>;

inline constexpr std::string_view kInvalidStoredCredential =
    "The stored AI credential is invalid. Reconnect in Settings → AI.";

// "ai-providers.json": the entries as one pretty JSON array, no line feed after it.
std::string write_ai_providers(const std::vector<AiProviderConfig>& providers);
// The whole text of "ai-providers.json"; one bad entry fails the whole text.
Result<std::vector<AiProviderConfig>> parse_ai_providers_json(std::string_view text);

// The credential's compact text, both optional members written (null when absent).
std::string write_oauth_credential_compact(const OAuthCredential& credential);
// Reads a credential text. Any failure is kInvalidStoredCredential: the reader's own message
// could quote a token.
Result<OAuthCredential> read_oauth_credential(std::string_view text);

// A secret whose first character after Unicode white space is "{" is a sign-in credential: it
// must read, carry "v" 1, "kind" "oauth" and a non-empty access token, else the answer is
// kInvalidStoredCredential (never an API key). Any other secret, the empty one included, is
// the API key exactly as stored.
Result<StoredSecret> classify_stored_secret(std::string_view secret);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct EnumDecl<records::AiProviderKind> {
  static constexpr std::array<std::string_view, 6> names = {"openAi", "anthropic", "gemini",
                                                            "azure",  "ollama",    "openAiCompatible"};
};
template <>
struct EnumDecl<records::AiAuthMethod> {
  static constexpr std::array<std::string_view, 2> names = {"apiKey", "oauth"};
};
template <>
struct EnumDecl<records::AiConnectionStatus> {
  static constexpr std::array<std::string_view, 3> names = {"disconnected", "connected", "needsAttention"};
};
template <>
struct EnumDecl<records::AiToolClass> {
  static constexpr std::array<std::string_view, 4> names = {"read", "edit", "destructive", "memory"};
};

template <>
struct RecordDecl<records::AiProviderConfig> {
  using R = records::AiProviderConfig;
  static constexpr std::string_view name = "AiProviderConfig";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("kind", &R::kind),
      field("endpoint", &R::endpoint),
      field("model", &R::model),
      field("hasKey", &R::has_key),
      field("authMethod", &R::auth_method).defaulted(),
      field("connectionStatus", &R::connection_status).defaulted(),
      field("alwaysAllowEditing", &R::always_allow_editing).defaulted(),
      field("alwaysAllowDestructiveActions", &R::always_allow_destructive_actions).defaulted(),
  };
};

template <>
struct RecordDecl<records::OAuthCredential> {
  using R = records::OAuthCredential;
  static constexpr std::string_view name = "OAuthCredential";
  static constexpr auto fields = std::tuple{
      field("v", &R::v),
      field("kind", &R::kind),
      field("access_token", &R::access_token),
      field("refresh_token", &R::refresh_token).optional().write_null(),
      field("expires_at", &R::expires_at).optional().write_null(),
  };
};

}  // namespace norvi::json
