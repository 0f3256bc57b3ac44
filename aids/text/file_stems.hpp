#pragma once

#include <string>
#include <string_view>

namespace norvi::aids {

// How the names of files that other programs leave beside a project's entity files begin: those
// of sync tools and of the system (".DS_Store", "._Name.md", ".syncthing.Name.md.tmp"; a
// "Name.md.icloud" is no entity file by its extension), of editors (".~lock.Name.md#",
// ".Name.md.swp") and the owner file an Office program keeps beside a file it has open
// ("~$Name.md"). A file whose stem begins so is never an entity file, whatever it holds.
inline constexpr std::string_view kPassedOverStemStarts[] = {".", "~$"};
// Whether a file of that stem is one of those.
bool passed_over_stem(std::string_view stem);

// The stem of the file that holds a card, board or filter with this title: never empty, at
// most 64 characters and short enough for the file's name with its extension
// (base::stem_fitting), without characters that file systems refuse, never a reserved device
// name and never one that `passed_over_stem` passes over.
std::string sanitize_file_stem(std::string_view title);

// The key under which two spellings of the same folder path compare equal: backslashes as
// slashes, fully lower-cased. Only for comparing, never used as a path.
std::string path_key(std::string_view path);

}  // namespace norvi::aids
