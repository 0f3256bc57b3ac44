// Opening the index file, and setting a damaged one aside.

#include "store/search_index_db.hpp"

#include "platform/files.hpp"
#include "store/search_index_sql.hpp"

#include <system_error>

namespace norvi::store::search_index_db {

Result<SearchIndexConnection> open_connection(const fs::path& path, const fs::path& open_path, OpenMode mode,
                                              bool* damaged) {
  auto db = sqlite::open(open_path, mode == OpenMode::CreateWithSchema ? sqlite::OpenMode::ReadWriteCreate
                                                                        : sqlite::OpenMode::ReadWrite);
  if (!db) {
    if (damaged) *damaged = sqlite::is_damage_code(db.error().code);
    return access_error(path, db.message());
  }
  sqlite::keep_journal_file(*db);
  SearchIndexConnection index(std::move(db).value(), path);
  if (mode == OpenMode::CreateWithSchema) {
    const auto run_schema = [&]() -> Outcome {
      if (Outcome failed = execute_batch(index, kSchema)) return failed;
      return execute_batch(index, kCardFilesSchema);
    };
    Outcome failed = run_schema();
    // Creating the tables in a new file while another connection writes can trip over the same
    // read-then-write lock upgrade; run the script again holding the write lock from the start.
    if (failed && index.database().busy()) failed = in_transaction(index, run_schema);
    if (failed) {
      if (damaged) *damaged = failed->damaged;
      return failed->error;
    }
  }
  return index;
}

Result<SearchIndexConnection> open_index(const fs::path& root, bool* damaged) {
  const fs::path absolute = absolute_root(root);
  const fs::path folder = root / kIndexFolder;
  const fs::path path = search_index_path(root);
  const fs::path open_path = search_index_path(absolute);
  // Checked before the folder is made too: a side folder that links elsewhere receives nothing.
  const auto outside = [&] { return !platform::resolves_inside(open_path, absolute); };
  if (outside()) return access_error(path, "the index lies outside the project folder");
  if (Status made = platform::create_folders_inside(absolute / kIndexFolder, absolute); !made) {
    if (made.message() == platform::kFolderLeadsOutside) return access_error(path, "the index lies outside the project folder");
    return access_error(folder, made.message());
  }
  if (outside()) return access_error(path, "the index lies outside the project folder");
  return open_connection(path, open_path, OpenMode::CreateWithSchema, damaged);
}

// Moves a damaged index file (and its journal) aside as "<name>.corrupt", so the next open
// starts a new file.
Outcome set_aside_damaged_index(const fs::path& root) {
  const fs::path absolute = absolute_root(root);
  const fs::path path = search_index_path(absolute);
  for (const fs::path& file : {path, with_suffix(path, kJournalSuffix)}) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) continue;
    ec = platform::rename_inside(absolute, file, with_suffix(file, kCorruptSuffix));
    if (ec) return plain_failure(access_error(file, ec.message()));
  }
  return std::nullopt;
}

}  // namespace norvi::store::search_index_db

namespace norvi::store {

namespace fs = std::filesystem;
using namespace search_index_db;

fs::path search_index_path(const fs::path& root) { return root / kIndexFolder / kIndexFile; }

Result<SearchIndexConnection> open_search_index(const fs::path& root) { return open_index(root, nullptr); }

}  // namespace norvi::store
