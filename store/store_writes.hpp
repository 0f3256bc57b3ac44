#pragma once

// Writing project files: the saved JSON files, saving the changes between two projects, whole
// project writes, and taking one entity's file out of the folder.

#include <filesystem>
#include <string_view>

#include "core/model/project.hpp"
#include "core/model/project_change.hpp"
#include "platform/trash.hpp"
#include "store/project_store.hpp"
#include "store/store_files.hpp"
#include "store/store_log.hpp"

namespace norvi::store {

// ".norvi/project.json" with "schemaVersion" 6 / ".norvi/fields.json", pretty, one final LF.
StoreStatus write_manifest_file(const std::filesystem::path& root, const model::Project& project);
StoreStatus write_fields_file(const std::filesystem::path& root, const model::Project& project);

class StoreCaches;

// After the author's files were written: `indexed`, the index step's outcome, fails nothing. A
// failure is told to `log` (naming the index file) and, with `caches`, marks the index behind,
// so that the next save takes in every card; a success clears the mark.
void index_follows_files(const std::filesystem::path& root, const Status& indexed, const StoreLog& log,
                         StoreCaches* caches);

// Writes what differs between `before` and `after` (manifest, field catalogue, then the board,
// filter and card files that are new or changed, under their title-derived names, removing a
// renamed entity's previous file), then updates the index rows in one transaction. The files are
// the author's and the index only derived from them: an index step that fails (its file on a
// medium gone read-only, say) fails no save; it is told to `log`, and with `caches` the next
// save brings the index to every card (index_follows_files). `caches`,
// where given, are the store's (store_caches.hpp); where a watch keeps the cards folder, the
// folder is not listed to find the changed cards' files. `change`, where given, says what
// differs (model::describe_change of the two projects) instead of the projects being compared.
StoreStatus save_changes(const std::filesystem::path& root, const model::Project& before,
                         const model::Project& after, const StoreLog& log = {}, StoreCaches* caches = nullptr,
                         const model::ProjectChange* change = nullptr);

// With `caches` switched on, assigns the file stems of the project's cards now and keeps them
// (the stems cache of store_caches.hpp), unless the stems kept are those of these cards
// already, so that the first save after an opening does not assign them all then.
void keep_card_stems(const std::filesystem::path& root, const model::Project& project, StoreCaches& caches);

// The files a whole-project write put down, per kind: entity id -> path.
struct WrittenProject {
  IdPaths boards;
  IdPaths filters;
  IdPaths cards;
};

// Writes every file of the project whatever is there already.
StoreResult<WrittenProject> write_project_files(const std::filesystem::path& root,
                                                const model::Project& project,
                                                const ProgressSink& progress);
// Every card file, with progress after each card.
StoreResult<IdPaths> write_cards_files(const std::filesystem::path& root,
                                       const std::vector<model::Card>& cards,
                                       const ProgressSink& progress);

// How an entity's file leaves the folder. Trashing without a recycle bin (null) fails.
enum class Removal { Trash, Delete };

// One file to the recycle bin (made absolute first); without a recycle bin (null) it fails.
StoreStatus move_file_to_trash(const std::filesystem::path& path, platform::Trash* trash);

// The card's file (found by the id inside it) to the recycle bin or removed for good, then
// its index rows purged (a purge that fails fails nothing: index_follows_files).
StoreStatus remove_card_file(const std::filesystem::path& root, std::string_view card_id,
                             Removal removal, platform::Trash* trash, const StoreLog& log = {},
                             StoreCaches* caches = nullptr);
// The same for a board or filter file; no index work.
StoreStatus remove_board_file(const std::filesystem::path& root, std::string_view board_id,
                              Removal removal, platform::Trash* trash);
StoreStatus remove_filter_file(const std::filesystem::path& root, std::string_view filter_id,
                               Removal removal, platform::Trash* trash);

}  // namespace norvi::store
