/*
 * Takes a mark of a project's record files, built from the rows of `kRecordFiles` in two passes.
 * Single files are entered by their stamp. Entity folders are entered either as one change count
 * each, taken from the kept caches through `kept_changes_seen`, or, without caches, as one stamp
 * per file listed.
 */
#include "store/record_marks.hpp"

#include <optional>
#include <string>

#include "store/folder_files_cache.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

template <class Content>
StoreResult<std::uint64_t> kept_changes_seen(FolderFilesCaches& kept, const fs::path& folder,
                                             std::string_view extension) {
  std::uint64_t seen = 0;
  // The callback itself always succeeds, so a failure here comes from `with`, and `seen` is then
  // not handed out.
  StoreStatus refreshed = kept.with<Content>(folder, extension, [&](const FolderFilesCache<Content>& files) {
    seen = files.changes_seen();
    return StoreStatus{};
  });
  if (!refreshed) return refreshed.error();
  return seen;
}

// The template's body is visible only in this source file, so a further content type needs its own
// instantiation here to link.
template StoreResult<std::uint64_t> kept_changes_seen<CardFileContent>(FolderFilesCaches&, const fs::path&,
                                                                       std::string_view);
template StoreResult<std::uint64_t> kept_changes_seen<BoardFileContent>(FolderFilesCaches&, const fs::path&,
                                                                        std::string_view);
template StoreResult<std::uint64_t> kept_changes_seen<UnreadFileContent>(FolderFilesCaches&, const fs::path&,
                                                                         std::string_view);

StoreResult<RecordMark> mark_record_files(const fs::path& root, FolderFilesCaches* kept) {
  RecordMark mark;
  // The single files first: a folder without its manifest is no project, whatever else it holds.
  for (const RecordFiles& files : kRecordFiles) {
    if (files.entities) continue;
    const fs::path path = root / files.folder / files.name;
    std::optional<FileStamp> stamp = file_stamp(path);
    if (!stamp && files.kind == model::ProjectFileKind::manifest) return ProjectStoreError::not_a_project(root);
    // A file that is gone gets no entry, while one that gives no stamp but is not gone is entered
    // with an empty one, which keeps the two cases apart.
    if (stamp || !name_is_gone(path)) {
      mark.files.emplace(std::string(files.folder) + "/" + std::string(files.name), stamp);
    }
  }
  for (const RecordFiles& files : kRecordFiles) {
    if (!files.entities) continue;
    const fs::path folder = root / files.folder;
    if (kept != nullptr) {
      // For an entity row `name` holds the extension of its files, not a file name.
      StoreResult<std::uint64_t> seen = files.changes_seen(*kept, folder, files.name);
      if (!seen) return seen.error();
      mark.folders.emplace(std::string(files.folder), *seen);
      continue;
    }
    StoreStatus listed = each_entity_file_at(folder, files.name, [&](int folder_fd, std::string_view, std::string_view name,
                                                                      bool) {
      mark.files.emplace(std::string(files.folder) + "/" + std::string(name), file_stamp_at(folder_fd, name.data()));
    });
    if (!listed) return listed.error();
  }
  return mark;
}

}  // namespace norvi::store
