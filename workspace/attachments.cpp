/*
 * Places files below the project's attachments folder under names that collide with nothing there.
 * A caller turns a given name into a stored one, prepares the folder and hands both to
 * write_under_free_name, which stages the bytes in a temporary file and renames it to the first
 * free name. Resolved paths are checked before the bytes are written. No state is kept between
 * calls, so the folder is listed afresh each time.
 */
#include "workspace/attachments.hpp"

#include <cstdint>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "aids/text/file_stems.hpp"
#include "platform/files.hpp"
#include "workspace/paths.hpp"

namespace norvi::workspace::detail {

namespace fs = std::filesystem;

WorkspaceResult<fs::path> prepare_attachments_folder(const fs::path& root) {
  const fs::path folder = root / kAttachmentsFolder;
  if (Status made = platform::create_folders_inside(folder, root); !made) {
    // This one failure is told apart by its message text, to be reported with the folder's path;
    // other failures pass their own text on.
    if (made.message() == platform::kFolderLeadsOutside) return outside_project(folder);
    return WorkspaceError::message(made.message());
  }
  return folder;
}

bool inside_attachments(const fs::path& root, const fs::path& file) {
  const fs::path folder = root / kAttachmentsFolder;
  // Both tests are needed: if the folder itself were a link out of the project, a file in it would
  // still resolve inside that folder.
  return platform::resolves_inside(folder, root) && platform::resolves_inside(file, folder);
}

platform::WriteBound attachment_bound(std::string_view file_name) {
  return {model::ProjectFileKind::attachment, platform::named_for_refusal("the attachment", file_name)};
}

WorkspaceError outside_project(const fs::path& file) {
  return WorkspaceError::message(fmt::format("{} lies outside the project folder", file.string()));
}

std::string stored_file_name(std::string_view given) {
  return aids::portable_file_name_from(final_component(given));
}

WorkspaceResult<std::string> write_under_free_name(const fs::path& root, const fs::path& folder, std::string_view name,
                                                   std::string_view bytes, model::OutsideNamePlace place) {
  const NameParts parts = split_file_name(name);
  // The number and extension form the tail, so shortening takes from the stem alone. For
  // "map.png", copy 1 gives "map.png" and copy 2 gives "map-2.png".
  const auto candidate = [&](std::uint64_t copy) {
    std::string tail = copy < 2 ? std::string() : fmt::format("-{}", copy);
    if (parts.extension) tail += "." + *parts.extension;
    return model::fitted_file_name(place, parts.stem, tail);
  };
  Result<std::string> first = candidate(1);
  if (!first) return WorkspaceError::message(first.message());
  // The bytes go to a temporary file of their own first, which is then renamed to the first free
  // name.
  if (!inside_attachments(root, folder / *first)) return outside_project(folder / *first);
  Result<fs::path> written = platform::write_temp_file_inside(root, folder / *first, bytes, attachment_bound(*first));
  if (!written) return written.error();
  const fs::path& staged = *written;
  // A name another file has but for letter case or normalization is taken too: macOS and Windows
  // take the two for one, and a copy there would lose one of them.
  std::set<std::string> taken_keys;
  // The staged file lies in this same folder, so it is left out of the names that count as taken.
  for (const platform::FolderEntry& entry : platform::list_folder(folder).entries) {
    if (folder / entry.name != staged) taken_keys.insert(aids::path_key(entry.name));
  }
  for (std::uint64_t copy = 1;; ++copy) {
    Result<std::string> chosen = candidate(copy);
    if (!chosen) {
      (void)platform::remove_file_inside(root, staged);
      return WorkspaceError::message(chosen.message());
    }
    const fs::path target = folder / *chosen;
    // The keys catch names that differ only in case or normalization; path_taken asks the disk
    // again, which also finds entries made since the listing.
    if (taken_keys.contains(aids::path_key(*chosen)) || platform::path_taken(target)) continue;
    const std::error_code renamed = platform::rename_no_replace(staged, target);
    if (!renamed) return std::move(chosen).value();
    // A file that appeared after the test above only moves the loop to the next number, with the
    // staged bytes kept for it. Another error ends the attempt, so the staged file is removed.
    if (renamed != std::errc::file_exists) {
      (void)platform::remove_file_inside(root, staged);
      return WorkspaceError::message(renamed.message());
    }
  }
}

NameParts split_file_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot starts no extension, so ".notes" is all stem. "a.tar.gz" splits into "a.tar" and
  // "gz", and "plan." has an empty extension rather than none, which lets a rebuilt name keep its
  // dot.
  if (dot == std::string_view::npos || dot == 0) return NameParts{std::string(name), std::nullopt};
  return NameParts{std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

}  // namespace norvi::workspace::detail
