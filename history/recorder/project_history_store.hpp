#pragma once

// The history recorder the workspace uses, and the history browser of the history views:
// operations, cursors, checkpoints and content addressed blobs below ".norvi/history", with the
// operations index in the per-user cache.
// Every call reads the cursor and operations from the folder, so a new object of the same
// origin continues where an earlier one stopped. Per project folder the object keeps what
// it last stored and read (object blobs, the cards and records behind them, folded manifests,
// the compressed runs and digest states of the last full manifest) and the operation files the index
// last took in; both are checked against the folder (the blobs folder's modification time, the
// time and names of "operations") before use, so that another window or installation writing
// into the same folder is seen as if the folder were read afresh. An operation file rewritten
// in place, which nothing that writes a history does, is not seen until the folder changes.
// HistoryCaching::none stores and reads everything every time, the same files written.
// The operations index's connections are kept in `index_connections`, which the store is handed
// by their owner (the project store's caches, store::history_index_connections); without one
// each closes after its use.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/project.hpp"
#include "history/browse/history_browser.hpp"
#include "history/recorder/history_recorder.hpp"
#include "history/snapshots/snapshot_objects.hpp"

namespace norvi::sqlite {
class ConnectionCache;
}

namespace norvi::history {

struct NamedSnapshot;
// What the store keeps of one project folder: history_caches.hpp, the recorder's own.
struct FolderCache;
struct CardObjectsRead;

enum class HistoryCaching { none, on };

class ProjectHistoryStore final : public HistoryRecorder, public HistoryBrowser {
 public:
  explicit ProjectHistoryStore(std::string origin_id, HistoryCaching caching = HistoryCaching::on,
                               std::shared_ptr<sqlite::ConnectionCache> index_connections = nullptr);
  ~ProjectHistoryStore() override;

  const std::string& origin_id() const { return origin_id_; }

  HistoryStatus ensure_history(const std::filesystem::path& root, const model::Project& project) override;
  // With the history's caches on, the objects of the cards are recorded beside the stamps of
  // their files in the operations index (CardObjectRecord); a card whose file has the stamp
  // recorded, read on the same basis (the field catalogue its values were read with), is named
  // as recorded when the state the cursor names holds that blob, the others afresh.
  HistoryStatus ensure_loaded_history(const std::filesystem::path& root, const model::Project& project,
                                      const CardFileStamps& stamps) override;
  // Reads the card objects' record, and holds what the state the cursor names records, for the
  // next ensure_loaded_history of the folder; a call between that keeps or writes anything for
  // the folder drops it (the record is written by the preparations alone).
  void read_before_loading(const std::filesystem::path& root) override;
  HistoryStatus record_external_changes(const std::filesystem::path& root, const model::Project& project) override;
  HistoryResult<ProjectSnapshot> snapshot_project(const std::filesystem::path& root,
                                                  const model::Project& project) override;
  HistoryResult<HistoryAvailability> record_operation(const std::filesystem::path& root, std::string_view label,
                                                      ProjectSnapshot before, ProjectSnapshot after) override;
  HistoryResult<HistoryAvailability> record_change(const std::filesystem::path& root, std::string_view label,
                                                   const model::Project& before, const model::Project& after,
                                                   const model::ProjectChange* change = nullptr) override;
  HistoryResult<HistoryAvailability> history_status(const std::filesystem::path& root) override;
  HistoryResult<std::optional<model::Project>> undo(const std::filesystem::path& root,
                                                    const model::Project& current) override;
  HistoryResult<std::optional<model::Project>> redo(const std::filesystem::path& root,
                                                    const model::Project& current) override;
  HistoryStatus write_checkpoint(const std::filesystem::path& root, const model::Project& project) override;
  HistoryStatus align_cursor(const std::filesystem::path& root, const model::Project& project) override;
  void forget_project(const std::filesystem::path& root) override;
  // Whether the object keeps anything of the folder.
  bool remembers(const std::filesystem::path& root);

  HistoryResult<std::vector<HistoryEntry>> list_timeline(const std::filesystem::path& root) override;
  HistoryResult<ProjectSnapshot> project_at_history_point(const std::filesystem::path& root,
                                                          std::string_view entry) override;
  HistoryResult<HistoryEntry> create_snapshot_tag(const std::filesystem::path& root, std::string_view name,
                                                  const model::Project& project) override;
  HistoryResult<std::vector<HistorySearchHit>> search_history(const std::filesystem::path& root,
                                                              std::string_view phrase) override;
  HistoryStatus copy_history_to_project(const std::filesystem::path& root, std::string_view entry,
                                        const std::filesystem::path& target, const ProjectSnapshot& written) override;

 private:
  struct Standing;
  // The cache of the project folder; none without caching.
  FolderCache* cache_for(const std::filesystem::path& root);
  // The card objects' record, read beside what a cache that has noted nothing yet learns of the
  // state the cursor names, and where its rows stand in that state.
  CardObjectsRead read_card_objects_and_hold(const std::filesystem::path& root, FolderCache& cache);
  // ensure_loaded_history with the card objects' record read.
  HistoryStatus prepare_loaded(const std::filesystem::path& root, const model::Project& project,
                               const CardFileStamps& stamps, const CardObjectsRead& read);
  // What read_before_loading read for the folder, taken out (none when a call that keeps or
  // writes anything for it came first, or the folder is another now).
  std::optional<CardObjectsRead> take_read_before_loading(const std::filesystem::path& root);

  // Whether a preparation stores the state's manifest in full, or (for a step, which names the
  // state in a manifest of its own) only its objects, unless the first checkpoint needs it.
  enum class Manifest { full, step };
  // ensure_history with the side files already read, and what vouches for the cards' objects
  // (see store_named_objects).
  HistoryStatus ensure_history(const std::filesystem::path& root, const model::Project& project,
                               const VouchedCardBlobs* vouched);
  // ensure_history with the side files already read; answers the blob the state was stored as
  // (empty when only its objects were), and gives `named` (when given) the names of the state's
  // objects. `first`, when given, runs once the folder is made, before the state is stored; its
  // failure ends the preparation. `cards_since_first`, when given, are the changes of the cards
  // from the state `first` named to this one.
  HistoryResult<std::string> prepare(const std::filesystem::path& root, const model::Project& project,
                                     const SideFiles& side_files, NamedSnapshot* named = nullptr,
                                     const std::function<HistoryStatus()>& first = {},
                                     Manifest in_full = Manifest::full,
                                     const model::RecordChanges* cards_since_first = nullptr,
                                     const VouchedCardBlobs* vouched = nullptr);
  // record_operation on states held apart, so that neither is copied; `change`, when given,
  // what changed between the two projects.
  HistoryResult<HistoryAvailability> record_states(const std::filesystem::path& root, std::string_view label,
                                                   const model::Project& before, const SideFiles& before_files,
                                                   const model::Project& after, const SideFiles& after_files,
                                                   const model::ProjectChange* change = nullptr);
  // The project prepared and stored in full, with the cursor; the side files read from disk
  // unless given.
  HistoryResult<Standing> take_standing(const std::filesystem::path& root, const model::Project& project);
  HistoryResult<Standing> take_standing(const std::filesystem::path& root, const model::Project& project,
                                        SideFiles side_files);
  // record_external_changes for a cursor that names no state: the cursor moves to the newest
  // step whose state can be read, and a difference from that state is recorded after it.
  HistoryStatus continue_from_newest_step(const std::filesystem::path& root, const model::Project& project,
                                          const Standing& standing);
  // The cursor learns the current state when the files hold the recorded one (settings apart);
  // any other difference is recorded as one step of outside changes.
  HistoryStatus record_difference(const std::filesystem::path& root, const records::HistoryCursor& cursor,
                                  ProjectSnapshot recorded, ProjectSnapshot current, const std::string& current_blob);
  // write_checkpoint with the side files given.
  HistoryStatus checkpoint(const std::filesystem::path& root, const model::Project& project,
                           const SideFiles& side_files);

  std::string origin_id_;
  HistoryCaching caching_;
  std::shared_ptr<sqlite::ConnectionCache> index_connections_;
  std::mutex caches_mutex_;
  std::map<std::filesystem::path, std::unique_ptr<FolderCache>> caches_;
};

}  // namespace norvi::history
