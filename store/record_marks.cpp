#include "store/record_marks.hpp"

#include <optional>
#include <string>

namespace norvi::store {

namespace fs = std::filesystem;

StoreResult<RecordMark> mark_record_files(const fs::path& root) {
  RecordMark mark;
  for (const RecordFiles& files : kRecordFiles) {
    const fs::path folder = root / files.folder;
    if (!files.entities) {
      const fs::path path = folder / files.name;
      std::optional<FileStamp> stamp = file_stamp(path);
      if (!stamp && files.kind == model::ProjectFileKind::manifest) return ProjectStoreError::not_a_project(root);
      if (stamp || !name_is_gone(path)) {
        mark.files.emplace(std::string(files.folder) + "/" + std::string(files.name), stamp);
      }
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
