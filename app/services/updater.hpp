#pragma once

// Updates of the installed program on Linux: the update manifest on the download host, the
// package it names for this platform, its minisign signature checked against the configured
// public key, and the program folder replaced by the package's contents in one rename.
//
// The manifest is a JSON object:
//   {"version": "2026.2.0", "notes": "<address of the release notes>",
//    "platforms": {"<platform key>": {"url": "<address of the package>",
//                                     "signature": "<Base64 of the .minisig file>"}}}
// The package is a ZIP archive of the whole program folder.
//
// The manifest itself is not signed; what it offers is taken only as far as the signature
// vouches for it. The signature's trusted comment (signed with the signature, by the same key)
// names the program, the version and the package's file name, one space between each:
//   norvi <version> <file name>
// e.g. "norvi 2026.2.0 norvi-2026.2.0-linux-x86_64.zip", as
//   minisign -S -s <key> -t "norvi 2026.2.0 norvi-2026.2.0-linux-x86_64.zip" -m norvi-2026.2.0-linux-x86_64.zip
// writes it. The version is the manifest's "version" exactly; the file name is the last part of
// the package's "url" (before any "?" or "#"). A package is installed only when its signed
// version is that of the manifest and newer than the running one, so an older signed package
// served under a newer manifest version is refused.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/config/app_config.hpp"
#include "core/base/result.hpp"

namespace norvi::app {

// The configured settings (the first endpoint is the manifest's address), or those of NORVI_TEST_UPDATE_ENDPOINT and NORVI_TEST_UPDATER_PUBKEY
// where the test harness set them.
UpdaterSettings updater_settings_from_environment(UpdaterSettings configured);

struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string url;
  std::string signature;  // Base64 of the .minisig file
};

// Only https, or http to the loopback interface.
Status check_update_address(const std::string& url);

// The offer of the manifest for `target` when its version is newer than `running_version`.
Result<std::optional<UpdateOffer>> check_for_update(const UpdaterSettings& settings, const std::string& running_version,
                                                    const std::string& target);

// The trusted comment of `signature` (Base64 of a .minisig file) when it signs `data` with the
// key of `pubkey` (Base64 of a minisign public-key file) and the comment's own signature holds.
Result<std::string> verify_update_signature(std::string_view data, const std::string& signature,
                                            const std::string& pubkey);

// The package of the offer, downloaded and verified: its signature holds and its trusted comment
// names the offer's version, newer than `running_version`, and the offer's file name.
Result<std::string> download_update(const UpdateOffer& offer, const UpdaterSettings& settings,
                                    const std::string& running_version);

// The folder that an update replaces: the one holding the running program's file `program`.
// A folder of the system's (under /usr, or one named "bin") is refused: the package manager
// updates those.
Result<std::filesystem::path> program_folder_of(const std::filesystem::path& program);

// Unpacks the package beside `folder` and swaps it in by one rename; the old contents are then
// removed. The package must hold `program_name` as an executable file. On failure the folder is
// as it was.
Status install_update(std::string_view package, const std::filesystem::path& folder, const std::string& program_name);

inline constexpr std::size_t kMaxUpdatePackageBytes = std::size_t{768} << 20;

}  // namespace norvi::app
