#pragma once

// How the importers word a failure of the file system: the system's description followed by
// " (os error <number>)"; and reading a whole source file with that wording.

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "core/base/result.hpp"
#include "platform/files.hpp"

namespace norvi::import {

inline std::string os_error_text(int error_number) {
  return fmt::format("{} (os error {})", platform::system_error_text(error_number), error_number);
}

inline std::string os_error_text(const std::error_code& error) { return os_error_text(error.value()); }

// Why a folder the importer was given could not be listed (a missing one included), as above.
inline std::string listing_error_text(const platform::FolderListing& listing) {
  return os_error_text(listing.missing ? ENOENT : listing.error_number);
}

// The whole file's bytes, or the system's failure in the form above.
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace norvi::import
