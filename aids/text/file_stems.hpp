#pragma once

#include <string>
#include <string_view>

namespace norvi::aids {

// The stem of the file that holds a card, board or filter with this title: never empty, at
// most 64 characters and short enough for the file's name with its extension
// (base::stem_fitting), without characters that file systems refuse and never a reserved
// device name.
std::string sanitize_file_stem(std::string_view title);

// The key under which two spellings of the same folder path compare equal: backslashes as
// slashes, fully lower-cased. Only for comparing, never used as a path.
std::string path_key(std::string_view path);

}  // namespace norvi::aids
