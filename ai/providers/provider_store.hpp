#pragma once

// The configured AI providers: the ordered list behind the AI config lock, mirrored in
// "ai-providers.json" in the roaming configuration folder; the secrets live only in the
// credential store (ai/providers/credentials.hpp). The state also holds the one HTTP client
// every AI request uses.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/http_client.hpp"
#include "ai/providers/provider_kinds.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/ai_provider.hpp"
#include "platform/credential_store.hpp"
#include "platform/diagnostic_log.hpp"

namespace norvi::ai {

using records::AiAuthMethod;
using records::AiConnectionStatus;
using records::AiProviderConfig;
using records::AiProviderKind;
using records::OAuthCredential;

inline constexpr std::string_view kProvidersFileName = "ai-providers.json";

struct AiStateOptions {
  // The file of the list; none when the configuration folder is not known.
  std::optional<std::filesystem::path> file;
  std::shared_ptr<platform::CredentialStore> credentials;
  // Where the keeping aside of an unreadable file is reported; may be empty.
  std::shared_ptr<platform::DiagnosticLog> log;
  platform::HttpLimits limits = {};
  // Tests point them at a loopback server.
  TokenEndpoints token_endpoints = {};
};

class AiConfigState {
 public:
  explicit AiConfigState(AiStateOptions options, std::vector<AiProviderConfig> providers = {});

  const platform::HttpClient& client() const { return client_; }
  platform::CredentialStore& credentials() const { return *options_.credentials; }
  const TokenEndpoints& token_endpoints() const { return options_.token_endpoints; }

  // A copy of the list, taken under the lock.
  std::vector<AiProviderConfig> snapshot() const;

  // Each change below is kept only when the file takes it: a failed write leaves the list as it
  // was.
  // Replaces the first entry with the same id in place, or appends; then writes the file.
  Status upsert(const AiProviderConfig& entry);
  // Removes every entry with the id and writes the file (also when none was removed).
  Status remove(std::string_view provider_id);
  // "AI provider was not found." when no entry has the id; else marks the first and writes.
  Status mark_needs_attention(std::string_view provider_id);

  // The lock a token refresh of one provider holds, so that refreshes never overlap.
  std::shared_ptr<std::mutex> refresh_lock(std::string_view provider_id);

 private:
  // Writes the list (the lock is held): temporary file and rename; an unreadable file on disk is
  // first kept aside as "ai-providers.json.corrupt" and logged.
  Status write_locked() const;
  // Writes the list (the lock is held); on failure puts `before` back.
  Status write_or_restore_locked(std::vector<AiProviderConfig> before);

  AiStateOptions options_;
  platform::HttpClient client_;
  mutable std::mutex mutex_;
  std::vector<AiProviderConfig> providers_;
  std::mutex refresh_mutex_;
  std::map<std::string, std::shared_ptr<std::mutex>, std::less<>> refresh_locks_;
};

// Reads the list from the file (missing, unreadable or invalid: an empty list; nothing is
// logged or written then) and builds the state.
std::shared_ptr<AiConfigState> load_ai_state(AiStateOptions options);

// The file's place in the roaming configuration folder.
std::filesystem::path ai_providers_path(const std::filesystem::path& config_folder);

// The endpoint trimmed of Unicode white space and of trailing "/"; when nothing is left, the
// kind's default base address (ai/providers/provider_kinds.hpp).
std::string default_endpoint(AiProviderKind kind, std::string_view endpoint);
// The kind's default model, empty for a kind without one.
std::string default_model(AiProviderKind kind);

// The stored entry with that id, else a new one (not added): the given id or 12 random
// characters, the kind's defaults, oauth, disconnected.
AiProviderConfig provider_or_default(const AiConfigState& state, AiProviderKind kind,
                                     const std::optional<std::string>& provider_id);

// The work of `save_ai_provider`: normalises the endpoint, checks that the entry can
// authenticate, stores a non-empty key and upserts the entry. When the list cannot be written,
// the account's previous secret is put back (none: the new key is deleted).
Status save_provider(AiConfigState& state, AiProviderConfig entry, const std::optional<std::string>& key);
// The work of `disconnect_ai_provider`: removes the entries and writes the file, then deletes
// the credential (failures ignored); a failed write keeps both.
Status disconnect_provider(AiConfigState& state, std::string_view provider_id);

// The first entry with that id in a list.
std::optional<AiProviderConfig> find_provider(const std::vector<AiProviderConfig>& providers,
                                              std::string_view provider_id);

inline constexpr std::string_view kUsableCredentialRequired =
    "A usable AI credential is required; add one in Settings → AI.";
inline constexpr std::string_view kProviderNotFound = "AI provider was not found.";
inline constexpr std::string_view kNoProviderConfigured = "No AI provider is configured. Go to Settings → AI.";
inline constexpr std::string_view kNoConfigFolder = "Cannot locate the application configuration folder";

}  // namespace norvi::ai
