#pragma once

// The folders the program keeps files in only while each still is what it took up (a project
// folder holding the project that was opened): every write of platform/files.hpp under such a
// root (a file written, a temporary file, a folder made, a rename, a delete) first asks the
// folder's check, and is refused with the check's words when it says no, before anything is made.
// A root no one keeps is written as before.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace norvi::platform {

// Why nothing may be written under the folder now, or none when it may.
using FolderRefusal = std::function<std::optional<std::string>()>;

// Keeps `root` checked by `refusal` while it lives. Of several kept at one root, the one taken
// up last answers (a folder opened again after it was replaced holds what was opened last).
// `refusal` runs under the keeping's own lock, on the writing thread: it must not write.
class KeptFolder {
 public:
  KeptFolder(std::filesystem::path root, FolderRefusal refusal);
  ~KeptFolder();
  KeptFolder(const KeptFolder&) = delete;
  KeptFolder& operator=(const KeptFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::optional<std::string> refusal() const { return refusal_(); }

 private:
  std::filesystem::path root_;
  FolderRefusal refusal_;
};

// The refusal of the folder kept last at `root` (the same path, spelled with or without a final
// separator), or none when none is kept there or it may be written.
std::optional<std::string> kept_folder_refusal(const std::filesystem::path& root);

// The refusal as an error code, for the steps that answer one (a rename, a delete): its message is
// kFolderNotKept, the check's own words being for the writes that answer a text.
inline constexpr std::string_view kFolderNotKept =
    "the project folder is no longer there, or now holds another project";
std::error_code folder_not_kept();

}  // namespace norvi::platform
