#pragma once

// Path rules of the workspace: comparing folders by their components, a project root as it is
// kept and as it is shown, telling whether a name is taken, checking names and stored paths
// before they become paths, and building a new folder beside its place before it is renamed
// there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.hpp"

#include "core/base/text.hpp"
#include "platform/files.hpp"

namespace norvi::workspace {

// A text that two paths share exactly when `same_path` holds for them: the prefix (drive, UNC
// share or verbatim form), whether there is a root, and the components without empty and "."
// ones. "\" and "/" both separate.
std::string path_key(std::string_view path);

// Equality of two paths by their components under the Windows rules: "\" and "/" both
// separate, repeated separators, "." components and a trailing separator do not count, the
// drive or UNC prefix and the root must match, names compare exactly.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The folder resolved through the file system (kept as given when that fails), verbatim
// prefixes rewritten ("\\?\UNC\" to "\\", "\\?\C:" to "C:").
std::filesystem::path normalize_project_root(const std::filesystem::path& path);

// The root as the windows see it: its text, bytes that are not UTF-8 replaced by U+FFFD.
std::string root_display_text(const std::filesystem::path& root);

using platform::path_taken;
using platform::rename_no_replace;

// A relative path from outside ("attachments/cover.png", "a\b"): no root, no drive, no ".."
// and no empty component; "\" and "/" both separate. Answers it with "/" separators, or none.
std::optional<std::filesystem::path> checked_relative_path(std::string_view text);

using platform::is_file_name_part;

using base::equals_ignoring_ascii_case;

// The text after the last "\" or "/".
std::string_view final_component(std::string_view text);

// A folder built beside its final place (a hidden sibling, made at once) and renamed there when complete. The
// sibling is removed when the object goes away uncommitted, so a failure leaves nothing.
class StagingFolder {
 public:
  explicit StagingFolder(std::filesystem::path target);
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder();

  const std::filesystem::path& path() const { return staging_; }
  // Renames the sibling to the target, never replacing anything there: "{target} already
  // exists" when something appeared meanwhile, else the rename's error.
  Status commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path staging_;
  bool committed_ = false;
};

}  // namespace norvi::workspace
