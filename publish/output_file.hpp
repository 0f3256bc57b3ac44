#pragma once

// The published file itself: its failures name it as the project's files are named,
// "cannot access <path>: <the system's or the library's text>".

#include <filesystem>
#include <string_view>

#include "core/base/result.hpp"

namespace norvi::publish {

Error output_file_error(const std::filesystem::path& path, std::string_view message);

// Writes the bytes beside the file and renames them over it (platform::write_file_atomically).
Status write_output_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace norvi::publish
