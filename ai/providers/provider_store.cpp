/*
 * Keeps the provider list in memory and on disk in step, and pairs its changes with the credential
 * store. Each change locks the list, copies it, edits it and writes the whole file, and the copy
 * goes back if the write fails. Saving with a new key stores the secret before the list entry, and
 * disconnecting removes the entry before the secret, so a failed list write can leave a working
 * provider behind. Token refreshes use separate locks, one for each provider id.
 */
#include "ai/providers/provider_store.hpp"

#include <algorithm>
#include <system_error>

#include "ai/providers/credentials.hpp"
#include "core/model/ids.hpp"
#include "core/model/read_budgets.hpp"
#include "core/model/text_rules.hpp"
#include "platform/files.hpp"

namespace norvi::ai {

namespace {

constexpr std::size_t kNewProviderIdLength = 12;
// The providers file lists a handful of providers; one past this is kept aside as unreadable.
constexpr std::uint64_t kProvidersFileBytes = 16 * 1024 * 1024;

// A poisoned lock is a programming error, as everywhere else: the holder failed while changing
// the list, so nothing can be trusted to go on.
using Guard = std::lock_guard<std::mutex>;

}  // namespace

// The client reads its limits from options_, not from the moved-from parameter. This relies on
// options_ being declared before client_, since members are initialised in declaration order.
AiConfigState::AiConfigState(AiStateOptions options, std::vector<AiProviderConfig> providers)
    : options_(std::move(options)), client_(options_.limits), providers_(std::move(providers)) {}

std::vector<AiProviderConfig> AiConfigState::snapshot() const {
  Guard lock(mutex_);
  return providers_;
}

// The caller must hold mutex_: providers_ is read here without locking, and std::mutex cannot be
// locked again by the same thread.
Status AiConfigState::write_locked() const {
  if (!options_.file) return make_error(std::string(kNoConfigFolder));
  const std::filesystem::path& file = *options_.file;
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return make_error(error.message());
  // The config folder the file is kept in is the root of the write and of the move aside.
  const std::filesystem::path& folder = file.parent_path();
  // This must run before the write, which would otherwise replace a file that could not be parsed
  // and lose its contents. The parser passed in decides what counts as readable.
  const std::optional<std::string> kept = platform::keep_unreadable_aside_inside(
      folder, file, kProvidersFileBytes,
      [](std::string_view text) { return records::parse_ai_providers_json(text).ok(); });
  if (kept && options_.log) (void)options_.log->append_log_line(*kept);
  return platform::write_file_inside(folder, file, records::write_ai_providers(providers_));
}

Status AiConfigState::write_or_restore_locked(std::vector<AiProviderConfig> before) {
  Status written = write_locked();
  if (!written) providers_ = std::move(before);
  return written;
}

// The copy is taken before the edit, so a failed write can restore both the contents and the
// order.
Status AiConfigState::upsert(const AiProviderConfig& entry) {
  Guard lock(mutex_);
  std::vector<AiProviderConfig> before = providers_;
  auto found = std::find_if(providers_.begin(), providers_.end(),
                            [&](const AiProviderConfig& stored) { return stored.id == entry.id; });
  if (found != providers_.end()) {
    *found = entry;
  } else {
    providers_.push_back(entry);
  }
  return write_or_restore_locked(std::move(before));
}

Status AiConfigState::remove(std::string_view provider_id) {
  Guard lock(mutex_);
  std::vector<AiProviderConfig> before = providers_;
  // No match is not an error: the unchanged list is written and that write's status returned.
  std::erase_if(providers_, [&](const AiProviderConfig& stored) { return stored.id == provider_id; });
  return write_or_restore_locked(std::move(before));
}

Status AiConfigState::mark_needs_attention(std::string_view provider_id) {
  Guard lock(mutex_);
  auto found = std::find_if(providers_.begin(), providers_.end(),
                            [&](const AiProviderConfig& stored) { return stored.id == provider_id; });
  // An unknown id returns before the copy and the write, so the file is not touched.
  if (found == providers_.end()) return make_error(std::string(kProviderNotFound));
  std::vector<AiProviderConfig> before = providers_;
  found->connection_status = AiConnectionStatus::NeedsAttention;
  return write_or_restore_locked(std::move(before));
}

// The map has its own mutex, held only for the lookup, so waiting for a refresh does not block
// readers of the list. Entries are never erased, so later calls with the same id get the same
// mutex, and the shared pointer keeps it alive for its holder.
std::shared_ptr<std::mutex> AiConfigState::refresh_lock(std::string_view provider_id) {
  Guard lock(refresh_mutex_);
  auto found = refresh_locks_.find(provider_id);
  if (found == refresh_locks_.end()) {
    found = refresh_locks_.emplace(std::string(provider_id), std::make_shared<std::mutex>()).first;
  }
  return found->second;
}

std::shared_ptr<AiConfigState> load_ai_state(AiStateOptions options) {
  std::vector<AiProviderConfig> providers;
  if (options.file) {
    if (Result<std::string> bytes = platform::read_text_file(*options.file, model::read_budget(model::DataFileKind::ai_providers))) {
      // A failed read or parse leaves the list empty; the file itself stays until a later change
      // writes the list.
      if (auto read = records::parse_ai_providers_json(*bytes)) providers = std::move(read).value();
    }
  }
  // The options are moved only here, after their file path has been used.
  return std::make_shared<AiConfigState>(std::move(options), std::move(providers));
}

std::filesystem::path ai_providers_path(const std::filesystem::path& config_folder) {
  return config_folder / std::string(kProvidersFileName);
}

std::string default_endpoint(AiProviderKind kind, std::string_view endpoint) {
  // White space goes first, then the slashes: " host/v1// " becomes "host/v1", and "/" alone
  // becomes empty and takes the kind's default.
  std::string_view text = model::trim_white_space(endpoint);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  if (!text.empty()) return std::string(text);
  // This can still be empty, as for Azure, whose row has no base address.
  return std::string(kind_row(kind).endpoint);
}

std::string default_model(AiProviderKind kind) { return std::string(kind_row(kind).model); }

std::optional<AiProviderConfig> find_provider(const std::vector<AiProviderConfig>& providers,
                                              std::string_view provider_id) {
  for (const AiProviderConfig& entry : providers) {
    if (entry.id == provider_id) return entry;
  }
  return std::nullopt;
}

AiProviderConfig provider_or_default(const AiConfigState& state, AiProviderKind kind,
                                     const std::optional<std::string>& provider_id) {
  if (provider_id) {
    if (auto stored = find_provider(state.snapshot(), *provider_id)) return *stored;
  }
  // With no key and a disconnected sign-in, this entry passes usable_provider only for a kind that
  // needs no credential. An unknown id that was given is kept, so a later save is stored under it.
  AiProviderConfig entry;
  entry.id = provider_id ? *provider_id : model::new_record_id().substr(0, kNewProviderIdLength);
  entry.kind = kind;
  entry.endpoint = default_endpoint(kind, "");
  entry.model = default_model(kind);
  entry.has_key = false;
  entry.auth_method = AiAuthMethod::OAuth;
  entry.connection_status = AiConnectionStatus::Disconnected;
  return entry;
}

Status save_provider(AiConfigState& state, AiProviderConfig entry, const std::optional<std::string>& key) {
  entry.endpoint = default_endpoint(entry.kind, entry.endpoint);
  // An absent key and an empty one both mean that no new key was given; the entry's own credential
  // fields then decide whether it is usable.
  const bool new_key = key && !key->empty();
  if (new_key) {
    entry.has_key = true;
    entry.auth_method = AiAuthMethod::ApiKey;
    entry.connection_status = AiConnectionStatus::Connected;
  }
  // Checked before anything is stored, so a refused entry changes neither the secret nor the list.
  if (!usable_provider(entry)) return make_error(std::string(kUsableCredentialRequired));
  if (!new_key) return state.upsert(entry);

  // The account's secret as it was, put back when the list cannot take the entry: a failed save
  // leaves the entry of that id working with its old key, and a new id with no key at all.
  Result<std::optional<std::string>> before = state.credentials().read_secret(kCredentialService, entry.id);
  // Without the old secret a failed save could not be undone, so the save stops before overwriting
  // it.
  if (!before) return make_error(before.message());
  if (Status stored = store_credential(state, entry.id, *key); !stored) return stored;
  Status listed = state.upsert(entry);
  if (!listed) {
    if (*before) {
      (void)store_credential(state, entry.id, **before);
    } else {
      (void)delete_credential(state, entry.id);
    }
  }
  // The caller gets the list's error; the result of putting the secret back is ignored.
  return listed;
}

Status disconnect_provider(AiConfigState& state, std::string_view provider_id) {
  // The entry goes first: while the list cannot be written, the provider keeps its key.
  if (Status removed = state.remove(provider_id); !removed) return removed;
  (void)delete_credential(state, provider_id);
  // Once the entry is gone the call succeeds, even if deleting the secret failed.
  return {};
}

}  // namespace norvi::ai
