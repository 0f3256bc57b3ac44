#pragma once

// Upgrading project folders written in older formats to the current format.
//
// Two levels:
// - `run_migrations` works on a folder's documents in memory (`ProjectDocuments`): it applies
//   the fixed steps, one per format version, until the documents are at
//   `PROJECT_FORMAT_VERSION`. It reads and writes no file.
// - `migrate_project_folder` is what opening a project calls before it reads the folder: it
//   reads the documents, runs the steps and, when any ran, rewrites the folder in the current
//   form. Every file is replaced atomically; an entity's old file is removed only once its new
//   file is written, and no file is replaced while it still holds an entity not yet written
//   elsewhere; the manifest (with the new "schemaVersion") is written last, so a migration that
//   is interrupted leaves a folder that still reads as the old version and migrates again on
//   the next open. When it answers an empty list the folder was current and nothing was
//   touched; otherwise the caller rebuilds the search index after loading.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "store/project_store.hpp"
#include "store/store_documents.hpp"
#include "store/store_files.hpp"

namespace norvi::store {

// The format version the steps end at, and the highest version a folder may have.
inline constexpr std::uint32_t PROJECT_FORMAT_VERSION = 6;

// `ProjectDocuments` and `CardDocument` are those of store_documents.hpp. Their "fields"
// document is {"fields": []} when the folder has no ".norvi/fields.json".
json::Value empty_fields_document();

// The folder's format version: the manifest's "schemaVersion" when it is a non-negative JSON
// integer, else 0. Kept at 64 bits so that a stored integer beyond 32 bits is refused as too
// new with its own value.
std::uint64_t read_schema_version(const json::Value& manifest);

namespace migration_error {
struct TooNew {
  std::uint64_t found = 0;  // as stored, also beyond 32 bits
  std::uint32_t supported = PROJECT_FORMAT_VERSION;
};
struct NoMigration {
  std::uint32_t version = 0;
};
struct NotAdvanced {
  std::string step;
  std::uint32_t version = 0;
};
struct CannotRead {
  std::string step;
  std::string path;  // ".norvi/project.json", "boards/<stem> columns", ...
  std::string message;
};
}  // namespace migration_error

struct MigrationError {
  std::variant<migration_error::TooNew, migration_error::NoMigration, migration_error::NotAdvanced,
               migration_error::CannotRead>
      reason;

  // "this project uses format version {}; this build of Norvi understands up to version {}",
  // "no migration upgrades project format version {}",
  // "migration \"{}\" left the project at version {}",
  // "migration \"{}\" cannot read {}: {}".
  std::string text() const;
};

// A step's result: nothing on success.
using MigrationStatus = std::optional<MigrationError>;

// One step of the registry.
struct ProjectMigration {
  std::uint32_t from;
  std::string_view step_name;
  MigrationStatus (*step)(ProjectDocuments&);

  std::uint32_t from_version() const { return from; }
  std::string_view name() const { return step_name; }
  MigrationStatus apply(ProjectDocuments& documents) const { return step(documents); }
};

// The steps, in the order the runner searches them (0 to 1 first).
std::span<const ProjectMigration> migration_registry();

// The names of the steps applied, in order (empty: already current, nothing changed), or why
// the documents cannot be upgraded. On failure the documents may be partly changed.
using MigrationRun = std::variant<std::vector<std::string>, MigrationError>;

// Upgrades the documents in place to `PROJECT_FORMAT_VERSION`; refuses a newer version
// before changing anything.
MigrationRun run_migrations(ProjectDocuments& documents);
// The same over an explicit registry (guards of the runner are tested with it).
MigrationRun run_migrations(ProjectDocuments& documents, std::span<const ProjectMigration> registry);

// The steps.
MigrationStatus migrate_preview_to_v1(ProjectDocuments& documents);
MigrationStatus migrate_v1_to_v2(ProjectDocuments& documents);
MigrationStatus migrate_v2_to_v3(ProjectDocuments& documents);
MigrationStatus migrate_v3_to_v4(ProjectDocuments& documents);
MigrationStatus migrate_v4_to_v5(ProjectDocuments& documents);
MigrationStatus migrate_v5_to_v6(ProjectDocuments& documents);

// Shared by the steps.
// Moves the member `from` to `to`; when `to` exists already it keeps its value and the moved
// one is dropped. Nothing happens without a member `from`.
void rename_json_key(json::Object& object, std::string_view from, std::string_view to);
// `CannotRead` with the message "expected an object".
MigrationError expected_object_error(std::string_view step, std::string path);
// `base` when unused, else "base-2", "base-3", ...; the answer is added to `used`.
std::string unique_item_id(const std::string& base, std::set<std::string>& used);

// Reads a folder into documents the way opening a project does: the manifest (required), the
// field catalogue when present, every board, filter (only those whose "id" is a text; others
// are skipped) and card file directly inside "boards", "filters" and "cards". Nothing is
// written. `known_board`, when given, is asked first for each board file (its stem and path)
// and answers the document already read from it, or none to have the file read. `cards`, when
// given, puts the "cards" folder's documents by stem into its map itself (the folder's listing
// and files as the caller just took them), in place of listing the folder and reading its files;
// its failure is the answer.
template <class Document>
using KnownDocument =
    std::function<std::optional<Document>(std::string_view stem, const std::filesystem::path& path)>;
using KnownBoardDocument = KnownDocument<json::Value>;
using CardDocumentsSource = std::function<StoreStatus(std::map<std::string, CardDocument>& into)>;
StoreResult<ProjectDocuments> read_project_documents(const std::filesystem::path& root,
                                                     const KnownBoardDocument& known_board = {},
                                                     const CardDocumentsSource& cards = {});

// Called with each file's path just before the folder migration replaces it (boards, filters,
// cards, ".norvi/fields.json" and last ".norvi/project.json"); a failure stops the migration
// there as a failed write would. Lets tests interrupt a migration.
using MigrationWriteGate = std::function<Status(const std::filesystem::path& target)>;

// The names of the steps applied (empty: the folder was current; nothing was written), or
// the error that keeps the folder from opening: `NotAProject` without ".norvi/project.json",
// `Access` for a file that cannot be read or written, `Invalid` for a file that cannot be
// parsed or decoded, `Migration` with the `MigrationError` text. Any failure before the
// manifest write leaves the manifest as it was.
StoreResult<std::vector<std::string>> migrate_project_folder(
    const std::filesystem::path& root, const MigrationWriteGate& before_write = {});

}  // namespace norvi::store
