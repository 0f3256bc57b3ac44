/*
 * Swaps the Base64 text of a plan's pictures for files on disk and reads them back by token.
 * stage_plan_assets clears out old files, decodes the pictures still held as text and passes their
 * bytes to stage_asset, whose token goes into the asset; asset_bytes later accepts either form.
 * The token doubles as the file name, so is_staged_token decides both what may be read and what
 * the clean-up may remove.
 */
#include "import/staged_assets.hpp"

#include <chrono>
#include <system_error>
#include <utility>

#include "core/base/base64.hpp"
#include "core/model/ids.hpp"
#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"

namespace norvi::import {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTokenPrefix = "staged-";
constexpr auto kStaleAfter = std::chrono::hours(24);

// Removes the staged files of the folder last written before `older_than`; links and anything
// else are left alone.
void remove_stale(const fs::path& folder, fs::file_time_type older_than) {
  auto entries = platform::list_folder(folder);
  // A folder that cannot be listed ends the clean-up silently, so staging still goes on.
  if (!entries) return;
  for (const platform::FolderEntry& entry : entries.entries) {
    if (!is_staged_token(entry.name) || entry.kind != platform::FolderEntryKind::file) continue;
    std::error_code status_error;
    // On failure last_write_time returns the earliest time there is, which would count as stale;
    // the error is tested after the call so that such a file stays.
    if (fs::last_write_time(folder / entry.name, status_error) < older_than && !status_error) {
      (void)platform::remove_file_inside(folder, folder / entry.name);
    }
  }
}

}  // namespace

fs::path staged_assets_folder(const fs::path& cache_folder) { return cache_folder / "norvi-import"; }

bool is_staged_token(std::string_view token) {
  if (!token.starts_with(kTokenPrefix)) return false;
  const std::string_view id = token.substr(kTokenPrefix.size());
  // The alphabet has no path separator or dot, so an accepted token names a direct child of the
  // folder.
  return id.size() == model::kRecordIdLength && id.find_first_not_of(model::kRecordIdAlphabet) == std::string_view::npos;
}

Result<std::string> stage_asset(const fs::path& folder, std::string_view bytes) {
  const std::string token = std::string(kTokenPrefix) + model::RandomIdSource().next_id();
  if (Status made = platform::create_own_folder(folder); !made) return made.error();
  if (Status written = platform::write_file_inside(folder, folder / token, bytes); !written) return written.error();
  return token;
}

Result<std::string> read_staged_asset(const fs::path& folder, std::string_view token) {
  if (!is_staged_token(token)) return make_error("the import's picture \"" + std::string(token) + "\" is unknown");
  const fs::path file = folder / std::string(token);
  // Tested before reading, so that a removed file gives the advice to preview again and not a read
  // error.
  if (!platform::path_taken(file)) return make_error(std::string(kStagedPictureGone));
  Result<std::string> bytes =
      platform::read_regular_file(file, model::read_budget(model::ProjectFileKind::attachment));
  if (!bytes) return make_error("the import's picture could not be read: " + bytes.message());
  return bytes;
}

Status stage_plan_assets(const fs::path& folder, records::ImportPlan& plan) {
  if (plan.assets.empty()) return {};
  remove_stale(folder, fs::file_time_type::clock::now() - kStaleAfter);
  for (records::ImportAsset& asset : plan.assets) {
    // An asset that already has a token is passed over, so a plan staged before keeps its files.
    if (asset.staged) continue;
    Result<std::string> bytes = base::base64_decode(asset.content_base64);
    if (!bytes) return make_error("import asset " + asset.file_name + " is not valid base64: " + bytes.message());
    // Swapping with a temporary frees the buffer, which clear() need not do, so text and decoded
    // bytes are not both held during the write.
    std::string().swap(asset.content_base64);
    Result<std::string> token = stage_asset(folder, *bytes);
    if (!token) return token.error();
    asset.staged = std::move(token).value();
  }
  return {};
}

Result<std::string> asset_bytes(const fs::path& folder, const records::ImportAsset& asset) {
  // The token wins over any Base64 text.
  if (asset.staged) return read_staged_asset(folder, *asset.staged);
  Result<std::string> bytes = base::base64_decode(asset.content_base64);
  if (!bytes) return make_error("import asset " + asset.file_name + " is not valid base64: " + bytes.message());
  return bytes;
}

}  // namespace norvi::import
