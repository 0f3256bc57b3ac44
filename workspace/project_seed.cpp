/*
 * Turns a shipped seed folder into a project of its own, and supplies the folder copying and
 * manifest naming this takes. The seed is looked for in the resource folder first, then relative
 * to the running program. Seeding copies the tree into a hidden sibling of the target, writes the
 * new name into its manifest, loads it as a check and only then renames it into place. That order
 * matters: the loaded project must already carry its name, and the target must not appear until
 * everything before it has succeeded. Failures travel back as error values whose text mostly names
 * the path concerned.
 */
#include "workspace/project_seed.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/model/ids.hpp"
#include "core/model/project_layout.hpp"
#include "platform/files.hpp"

namespace norvi::workspace {
namespace fs = std::filesystem;
namespace layout = model::layout;
using model::Project;
using model::ProjectLoader;
using model::ProjectOpenError;

namespace {

using platform::path_taken;
using platform::rename_no_replace;

constexpr std::string_view kTutorialFolderName = "Getting Started Tutorial";

// Names an author's copy of a project does not take over from the tutorial seed.
constexpr std::array<std::string_view, 9> kSkippedNames{
    layout::kHistoryFolder,  layout::kCommentsFolder, layout::kMemoriesFolder,
    layout::kConversationsFolder, layout::kSearchIndexFile, layout::kUiSessionFile,
    layout::kWordCountFile, "README.md", ".gitignore"};

// The comparison is exact, case included, and copy_tree applies it at every depth, so a
// "README.md" in a nested folder is left out as well.
bool is_skipped_name(std::string_view name) {
  for (std::string_view skipped : kSkippedNames) {
    if (skipped == name) return true;
  }
  return false;
}

std::string shown(const fs::path& path) { return path.string(); }

// Reads the program's own path from the /proc link, so the answer does not depend on the working
// directory; where that link cannot be read there is none.
std::optional<fs::path> executable_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

// A folder that already exists is no error here, so callers that need a fresh one must check
// beforehand.
Status create_folder(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return make_error(fmt::format("create {}: {}", shown(path), ec.message()));
  return {};
}

Result<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // errno is taken before any other call can overwrite it.
    std::error_code ec(errno, std::generic_category());
    return make_error(fmt::format("read {}: {}", shown(path), ec.message()));
  }
  std::ostringstream content;
  content << in.rdbuf();
  // Tests the input stream, not `content`: inserting an empty file's buffer sets the fail bit on
  // `content`, yet an empty file is a valid result.
  if (in.bad()) return make_error(fmt::format("read {}: read failed", shown(path)));
  return content.str();
}

// Writes beside the target, flushes and renames over it, so that no reader sees half a file; the
// file is kept inside the project folder `root`.
Status replace_file(const fs::path& root, const fs::path& path, std::string_view content) {
  if (Status written = platform::write_file_inside(root, path, content); !written) {
    return make_error(fmt::format("write {}: {}", shown(path), written.message()));
  }
  return {};
}

// Copies the folder's files and folders into `target`, below the new project folder `root`.
Status copy_tree(const fs::path& source, const fs::path& target, const fs::path& root) {
  auto entries = platform::list_folder(source);
  if (!entries || entries.missing) return make_error(fmt::format("read {}: {}", shown(source), entries.message()));
  for (const platform::FolderEntry& entry : entries.entries) {
    if (is_skipped_name(entry.name) || platform::left_by_other_programs(entry.name)) continue;
    const fs::path from = source / entry.name;
    const fs::path to = target / entry.name;
    // Links are never followed: the copy holds only what lies inside the seed.
    if (entry.kind == platform::FolderEntryKind::folder) {
      // Made before descending, so a folder with nothing to copy still appears in the target.
      // `root` stays the same through the recursion while the other two paths descend.
      if (Status made = create_folder(to); !made) return made;
      if (Status copied = copy_tree(from, to, root); !copied) return copied;
    } else if (entry.kind == platform::FolderEntryKind::file) {
      Result<std::string> content = read_whole_file(from);
      if (!content) return content.error();
      if (Status written = platform::write_file_inside(root, to, *content); !written) {
        return make_error(fmt::format("copy {} \u2192 {}: {}", shown(from), shown(to), written.message()));
      }
    }
  }
  return {};
}

}  // namespace

std::optional<fs::path> default_resource_dir() {
  // An empty variable counts as unset. A set one is returned without checking that the folder
  // exists; tutorial_seed_path does the checking.
  if (const char* configured = std::getenv("NORVI_RESOURCES_DIR");
      configured != nullptr && *configured != '\0') {
    return fs::path(configured);
  }
  if (std::optional<fs::path> dir = executable_dir()) {
    std::error_code ec;
    if (fs::is_directory(*dir / "resources", ec)) return *dir / "resources";
  }
  return std::nullopt;
}

fs::path tutorial_seed_path(const std::optional<fs::path>& resource_dir) {
  if (resource_dir) {
    fs::path seed = *resource_dir / "tutorial";
    std::error_code ec;
    if (fs::is_directory(seed, ec) && has_project_manifest(seed)) return seed;
  }
  // Development fallback: the build tree's program folder, next to the source resources.
  return executable_dir().value_or(fs::current_path()) / ".." / "resources" / "tutorial";
}

std::string suggest_tutorial_folder_name(const fs::path& parent) {
  std::string name(kTutorialFolderName);
  // With the plain name and "Getting Started Tutorial 2" both taken, n reaches 3 and that name is
  // returned. Nothing is reserved, so seed_tutorial_project tests the place again.
  for (unsigned long n = 2; path_taken(parent / name); ++n) {
    name = fmt::format("{} {}", kTutorialFolderName, n);
  }
  return name;
}

bool has_project_manifest(const fs::path& folder) {
  std::error_code ec;
  // The error code overload makes a missing or unreadable path answer false instead of throwing.
  return fs::is_regular_file(folder / layout::kSideFolder / layout::kManifestFile, ec);
}

Status copy_tutorial_seed(const fs::path& seed, const fs::path& target) {
  if (Status made = create_folder(target); !made) return made;
  return copy_project_tree(seed, target);
}

Status copy_project_tree(const fs::path& source, const fs::path& target) {
  // The target is passed twice: as the folder to fill, and as the fixed root that every file write
  // must stay inside.
  return copy_tree(source, target, target);
}

Status write_manifest_name(const fs::path& folder, std::string_view name) {
  const fs::path path = folder / layout::kSideFolder / layout::kManifestFile;
  Result<std::string> text = read_whole_file(path);
  if (!text) return text.error();
  Result<json::Value> document = json::parse_json_value(*text);
  if (!document) return make_error(fmt::format("parse {}: {}", shown(path), document.message()));
  // Valid JSON can still be a list or a number, so this must come before as_object() is used.
  if (!document->is_object()) {
    return make_error(fmt::format("parse {}: the manifest is not a JSON object", shown(path)));
  }
  document->as_object().set("name", json::Value(std::string(name)));
  return replace_file(folder, path, json::to_pretty_text(*document) + "\n");
}

Result<Project> seed_tutorial_project(const fs::path& seed, const fs::path& target,
                                      std::string_view project_name, const ProjectLoader& load) {
  if (!has_project_manifest(seed)) {
    return make_error(fmt::format(
        "tutorial seed is not a Norvi project (missing .norvi/project.json): {}", shown(seed)));
  }
  if (path_taken(target)) return make_error(fmt::format("{} already exists", shown(target)));
  // A target within the seed would put the staging folder into the very tree being copied.
  if (platform::resolves_inside(target, seed)) {
    return make_error(fmt::format("{} is inside the tutorial seed {}", shown(target), shown(seed)));
  }

  // The project is built beside its place and moved there only once it opens.
  fs::path parent = target.parent_path();
  // For a target "/p/Novel" this gives "/p/.Novel.seeding-" plus a new id. Sharing the parent lets
  // the last step be a plain rename.
  fs::path staging = parent / fmt::format(".{}.seeding-{}", target.filename().string(),
                                          model::new_record_id());
  // Removal is best effort, so the caller gets the error that stopped the work. Parent folders
  // created on the way stay.
  auto abandon = [&](Error error) -> Result<Project> {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return error;
  };
  if (Status copied = copy_tutorial_seed(seed, staging); !copied) return abandon(copied.error());
  if (Status named = write_manifest_name(staging, project_name); !named) {
    return abandon(named.error());
  }
  std::variant<Project, ProjectOpenError> loaded = load(staging);
  if (auto* failure = std::get_if<ProjectOpenError>(&loaded)) {
    return abandon(make_error(failure->text()));
  }
  // The target was free at the start but may have been taken during the copy, hence a rename that
  // refuses to replace.
  if (std::error_code ec = rename_no_replace(staging, target)) {
    if (ec == std::errc::file_exists) {
      return abandon(make_error(fmt::format("{} already exists", shown(target))));
    }
    return abandon(make_error(
        fmt::format("rename {} \u2192 {}: {}", shown(staging), shown(target), ec.message())));
  }
  // The error alternative was ruled out above, so this get cannot throw; the project is the one
  // loaded from the staging folder.
  return std::get<Project>(std::move(loaded));
}

}  // namespace norvi::workspace
