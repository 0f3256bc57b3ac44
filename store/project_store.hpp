#pragma once

// The project store: the one component that reads and writes a project folder's project files
// (".norvi/project.json", ".norvi/fields.json", "boards", "filters", "cards") and its search
// index (".norvi/search.sqlite"). What it answers and writes depends on nothing but its
// arguments and the folder: between calls it keeps only derived data, in caches it owns
// (store/store_caches.hpp), which an operation takes up again only after checking that it
// still holds. It takes no lock; every operation takes the
// project's root folder first. The workspace orders the changes of one project.
//
// Files are replaced whole through a temporary file in the same folder and a rename, so a
// reader sees the old content or the new one, never a torn file. Every path the store builds
// stays inside the project root: a "boards", "filters", "cards" or ".norvi" entry that is a
// symbolic link leading out of the root, or a file where a folder should be, is refused with
// an access error and nothing is written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "aids/text/mentions.hpp"                 // MentionPosting
#include "core/model/project.hpp"
#include "core/model/project_change.hpp"
#include "core/model/project_folder.hpp"          // ProjectOpenError, ProjectLoader
#include "core/records/project_wire_project.hpp"  // CardSearchHit
#include "core/records/side_mentions.hpp"         // MentionDismissal
#include "platform/files.hpp"
#include "platform/folder_watch.hpp"
#include "platform/trash.hpp"
#include "store/store_documents.hpp"

namespace norvi::sqlite {
class ConnectionCache;
}

namespace norvi::store {

struct RecordMark;  // store/record_marks.hpp

// Whether a store keeps derived data between calls (see store_caches.hpp).
enum class StoreCaching { on, off };

// The error of every store operation; `text()` is what the user finally sees.
class ProjectStoreError {
 public:
  enum class Kind { NotAProject, Access, Invalid, Migration };

  // "{root} is not a Norvi project (no .norvi/project.json)"
  static ProjectStoreError not_a_project(std::filesystem::path root);
  // "cannot access {path}: {message}"
  static ProjectStoreError access(std::filesystem::path path, std::string message);
  // "{path} is not valid {what}: {detail}"; what is one of "JSON", "YAML frontmatter",
  // "a card file", "a Norvi manifest", "a board file", "card frontmatter".
  static ProjectStoreError invalid(std::string what, std::filesystem::path path, std::string detail);
  // The format migration's own text.
  static ProjectStoreError migration(std::string text);
  // An index error of the search index ("cannot access <index or .norvi path>: <text>") taken
  // back apart into its path and message.
  static ProjectStoreError from_index_error(const std::filesystem::path& root, const Error& error);

  Kind kind() const { return kind_; }
  const std::filesystem::path& path() const { return path_; }  // empty for Migration
  const std::string& what() const { return what_; }            // Invalid only
  const std::string& message() const { return message_; }      // OS text, detail or migration text

  std::string text() const;
  Error to_error() const { return Error{text()}; }
  model::ProjectOpenError to_open_error() const;

  friend bool operator==(const ProjectStoreError&, const ProjectStoreError&) = default;

 private:
  ProjectStoreError(Kind kind, std::filesystem::path path, std::string what, std::string message)
      : kind_(kind), path_(std::move(path)), what_(std::move(what)), message_(std::move(message)) {}

  Kind kind_;
  std::filesystem::path path_;
  std::string what_;
  std::string message_;
};

inline std::string error_text(const ProjectStoreError& error) { return error.text(); }

// A value or a ProjectStoreError.
template <typename T>
using StoreResult = Result<T, ProjectStoreError>;
using StoreStatus = StoreResult<void>;

// Called between card file writes of a whole-project write with (cards done, cards in all,
// label). It cannot stop the write. An empty function means no progress is reported.
using ProgressSink = std::function<void(std::uint32_t done, std::uint32_t total, std::string_view label)>;

// The file a card of a loaded project was read from: its name in the cards folder and the stamp
// taken before it was read (store_files.hpp), given only where the file was read whole and its
// times lay more than `kStampSettleNs` before that moment, so that any later change of it shows
// in a new stamp.
struct LoadedCardFile {
  std::string name;
  platform::FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const LoadedCardFile&) const = default;
};
// Per card of a loaded project, in the order of its list; none where the store vouches for no
// file (read otherwise, not settled, or rewritten by the load itself).
using LoadedCardFiles = std::vector<std::optional<LoadedCardFile>>;

// The store's operations, in their fixed order.
class ProjectStore {
 public:
  virtual ~ProjectStore() = default;

  // 0: the folder read into a project; an older format is migrated and the folder rewritten
  // and reindexed; otherwise makes sure the index has its mention postings.
  virtual StoreResult<model::Project> load_project(const std::filesystem::path& root) const = 0;
  // 0, with `meanwhile` called on the project loaded (not on a failure) and the files its cards
  // were read from, beside what the store makes of it for the calls after an opening, which
  // shares nothing it changes with the caller's work; returns once both are done. This form
  // calls it after `load_project`, vouching for no file.
  using LoadedMeanwhile = std::function<void(const model::Project&, const LoadedCardFiles&)>;
  virtual StoreResult<model::Project> load_project_meanwhile(const std::filesystem::path& root,
                                                             const LoadedMeanwhile& meanwhile) const {
    StoreResult<model::Project> loaded = load_project(root);
    if (loaded) meanwhile(*loaded, LoadedCardFiles(loaded->cards.size()));
    return loaded;
  }
  // 0b: the folder read again while it is open, as `load_project` reads it, except that a card
  // file that does not read as a card (a note without front matter, another program's file)
  // is left as it is and is no card of the project; each such file is named in the log.
  virtual StoreResult<model::Project> reload_project(const std::filesystem::path& root) const = 0;
  // 1: the current file of that card.
  virtual StoreResult<CardDocument> read_card(const std::filesystem::path& root,
                                              std::string_view card_id) const = 0;
  // 1b: `read_card` of each id, in order, from one listing of the cards folder.
  virtual std::vector<StoreResult<CardDocument>> read_cards(const std::filesystem::path& root,
                                                            const std::vector<std::string>& card_ids) const = 0;
  // 2: fills every empty card body of `project` from the folder (a whole load), a body that is
  // not empty with its summary; on failure the project is unchanged.
  virtual StoreStatus hydrate_card_bodies(const std::filesystem::path& root,
                                          model::Project& project) const = 0;
  // 3: writes every file of the project, then rebuilds the whole index.
  virtual StoreStatus write_project(const std::filesystem::path& root,
                                    const model::Project& project) const = 0;
  // 4: writes every file of the project, reporting progress; no index work.
  virtual StoreStatus write_project_with_progress(const std::filesystem::path& root,
                                                  const model::Project& project,
                                                  const ProgressSink& progress) const = 0;
  // 5: the full rebuild of the full-text rows and mention postings.
  virtual StoreStatus rebuild_index(const std::filesystem::path& root,
                                    const model::Project& project) const = 0;
  // 6: whether the index holds "mentions_built"; never fails.
  virtual bool index_ready(const std::filesystem::path& root) const = 0;
  // 7: writes what changed between the two projects and updates the index rows. `change`, when
  // given, is what changed (model::describe_change of the two projects), taken as it is instead
  // of being found again by comparing them; without it the store compares.
  virtual StoreStatus save_changes(const std::filesystem::path& root, const model::Project& before,
                                   const model::Project& after,
                                   const model::ProjectChange* change = nullptr) const = 0;
  // 8, 9: the card's file to the recycle bin / removed for good; its index rows removed.
  virtual StoreStatus trash_card_files(const std::filesystem::path& root,
                                       std::string_view card_id) const = 0;
  virtual StoreStatus delete_card_files(const std::filesystem::path& root,
                                        std::string_view card_id) const = 0;
  // 10, 11: removed for good.
  virtual StoreStatus delete_board_file(const std::filesystem::path& root,
                                        std::string_view board_id) const = 0;
  virtual StoreStatus delete_filter_file(const std::filesystem::path& root,
                                         std::string_view filter_id) const = 0;
  // 12, 13: to the recycle bin.
  virtual StoreStatus trash_board_file(const std::filesystem::path& root,
                                       std::string_view board_id) const = 0;
  virtual StoreStatus trash_filter_file(const std::filesystem::path& root,
                                        std::string_view filter_id) const = 0;
  // Another file of the project (an attachment the author replaced) to the recycle bin.
  virtual StoreStatus trash_project_file(const std::filesystem::path& file) const = 0;
  // 14-18: the index queries and the author's dismissals.
  virtual StoreResult<std::vector<records::CardSearchHit>> search_cards(
      const std::filesystem::path& root, std::string_view query) const = 0;
  virtual StoreResult<std::vector<aids::MentionPosting>> mentions_for_source(
      const std::filesystem::path& root, std::string_view card_id) const = 0;
  virtual StoreResult<std::vector<aids::MentionPosting>> appears_in(
      const std::filesystem::path& root, std::string_view card_id) const = 0;
  virtual StoreStatus dismiss_mention(const std::filesystem::path& root,
                                      const records::MentionDismissal& dismissal) const = 0;
  virtual StoreStatus undismiss_mention(const std::filesystem::path& root,
                                        const records::MentionDismissal& dismissal) const = 0;
  // The mark of the project's record files now (store/record_marks.hpp), its folders told of
  // through what the store keeps of them, where it keeps anything.
  virtual StoreResult<RecordMark> mark_record_files(const std::filesystem::path& root) const = 0;
  // Gives up what the store keeps between calls for the project at `root` (store_caches.hpp),
  // once no window has it open; answers stay the same, the next calls read it anew.
  virtual void forget_project(const std::filesystem::path& root) const = 0;
  // The connections of the history's operations indexes that the store's caches keep for the
  // history recorder (store_caches.hpp); they keep none with StoreCaching::off.
  virtual sqlite::ConnectionCache& history_index_connections() const = 0;
};

// The store on the real file system; trashing goes through `trash`. `log`, when given,
// receives a line for the diagnostic log (an unreadable field catalogue kept aside, a damaged
// search index set aside and built anew). `watcher` sets the watches that tell the store which
// files of a folder changed since it read them (without one, it looks at every file).
// `caching` switches the store's caches (store_caches.hpp) on or off; either way the store
// answers and writes the same.
std::shared_ptr<ProjectStore> make_project_store(
    std::shared_ptr<platform::Trash> trash, std::function<void(std::string_view)> log = {},
    std::shared_ptr<const platform::FolderWatcher> watcher = platform::system_folder_watcher(),
    StoreCaching caching = StoreCaching::on);

// The store's history index connections for the history recorder
// (history::ProjectHistoryStore), sharing the store's ownership so that they last as long as
// the recorder holds them.
std::shared_ptr<sqlite::ConnectionCache> history_index_connections(const std::shared_ptr<const ProjectStore>& store);

// `load_project` in the form the tutorial seeding takes.
model::ProjectLoader project_loader(std::shared_ptr<const ProjectStore> store);

}  // namespace norvi::store
