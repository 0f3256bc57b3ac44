#pragma once

// One recorded project state (ProjectSnapshot) as the named objects of the blob store, and back:
//
//   "card/<id>"    the card's compact JSON, body included
//   "board/<id>"   the board's compact JSON
//   "filter/<id>"  the saved filter's compact JSON
//   "fields"       the field catalogue as a compact JSON array
//   "shell"        the HistoryShell: id, settings block, the ids of cards, boards and filters
//   "aux/<key>"    a side file's bytes (keys below "attachments/" and ".norvi/comments/")
//
// with the rules that let undo and redo leave settings alone, and the writing of a snapshot's
// side files back into the project folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/result.hpp"
#include "core/model/project.hpp"
#include "core/model/project_change.hpp"
#include "core/model/project_layout.hpp"
#include "core/model/read_budgets.hpp"
#include "core/records/history_records.hpp"
#include "history/blobs/blob_store.hpp"
#include "history/files/history_error.hpp"
#include "history/snapshots/project_snapshot.hpp"

namespace norvi::history {

inline constexpr std::string_view kShellObjectName = "shell";
inline constexpr std::string_view kFieldsObjectName = "fields";
inline constexpr std::string_view kCardObjectPrefix = "card/";
inline constexpr std::string_view kBoardObjectPrefix = "board/";
inline constexpr std::string_view kFilterObjectPrefix = "filter/";
inline constexpr std::string_view kSideFileObjectPrefix = "aux/";

// The folders of the project whose files a snapshot carries, in this order.
inline constexpr std::string_view kAttachmentsFolder = model::layout::kAttachmentsFolder;
inline constexpr std::string_view kCommentsFolder = model::layout::kCommentsPath;

// Each of those folders with the kind its files are read as.
struct SideFileFolder {
  std::string_view folder;
  model::ProjectFileKind kind;
};
inline constexpr SideFileFolder kSideFileFolders[] = {
    {kAttachmentsFolder, model::ProjectFileKind::attachment},
    {kCommentsFolder, model::ProjectFileKind::comment_file},
};

// The objects of a snapshot. Of two records with one id the later in the project's list is
// kept. The JSON writers cannot fail, so neither can this.
SnapshotObjects snapshot_objects(const ProjectSnapshot& snapshot);

// The same for a project and side files held apart.
SnapshotObjects snapshot_objects(const model::Project& project, const SideFiles& side_files);

// What a store knows of the state it named last in one history folder: per card id (ascending)
// the card beside the blob its entry names and its byte count, so that a card equal to it is
// named again without being written out and hashed; the state's objects; and where each card of
// its list stands among the ids, so that a project whose card ids stand as they did is neither
// looked up nor sorted again. Kept beside a BlobCache and emptied with it.
struct CardCache {
  struct Named {
    model::Card card;
    std::string blob;
    std::uint64_t size = 0;
  };
  // The cards of the state named last, ascending by id (the later of equal ids in its list).
  std::vector<Named> cards;
  // Per place in that state's card list, the card's place in `cards`; empty when the list held
  // an id twice.
  std::vector<std::size_t> listed_at;
  // The blob of the shell that lists that state's cards, when known: a state read back whose
  // shell is that blob lists its cards as `listed_at` has them, without their ids being compared.
  std::string listed_shell;
  // The objects of that state; none when unknown.
  SharedObjectMap objects;
  // The shells and boards read back from blobs lately, by blob id (a blob id names one content,
  // so each stays what the blob holds), so that undo and redo do not read them again; a few of
  // each are kept.
  static constexpr std::size_t kReadRecordsKept = 16;
  std::map<std::string, records::HistoryShell, std::less<>> shells_read;
  std::map<std::string, model::Board, std::less<>> boards_read;
  // The shell and the boards written out last (the latest of each board id) beside their
  // bytes, so that a state whose shell or board equals the one written before is not written
  // out again; a board also beside the blob its bytes were stored as, so that reading back a
  // state that names that blob takes the board written (its texts shared with the project's)
  // instead of reading it.
  template <class Record>
  struct Written {
    Record record;
    std::string bytes;
    std::string blob;  // empty until the bytes are stored
  };
  std::optional<Written<records::HistoryShell>> shell_written;
  // The card ids of the shell written last as the texts of the last project it was found to
  // describe (empty when unknown), so that a project whose cards hold those very texts (the
  // states of a step share them) is not compared with it id by id.
  std::vector<base::SharedText> shell_card_texts;
  std::unordered_map<std::string, std::optional<Written<model::Board>>> boards_written;

  void clear();
  // Whether the card ids of the list stand where those of the state named last stood, each once.
  bool lists_as_named(const std::vector<model::Card>& list) const;
};

// A snapshot as the names of its stored objects, and the byte count of their contents.
struct NamedSnapshot {
  SharedObjectMap objects;
  std::uint64_t size = 0;
};

// The blob and byte count of a card's object as a record of an earlier naming holds them (the
// blob a view of the record's text, which outlives the naming it vouches for).
struct VouchedBlob {
  std::string_view blob;
  std::uint64_t size = 0;
};
// What vouches for the objects of a project's cards: per place in its list, the blob a record of
// an earlier naming holds for the card, none where nothing vouches for it. When one recorded
// state vouches for every card of the list, each id once, also that state's folded map and, per
// place, the place among the state's card entries (which ascend by id) of the entry that names
// the card's vouched blob: the list's order by id is then known without sorting it.
struct VouchedCardBlobs {
  std::vector<std::optional<VouchedBlob>> at;
  SharedObjectMap state;
  std::vector<std::size_t> ranks;  // empty unless `state` is given
};

// Stores the objects of a project and its side files as write_snapshot_objects does (the same
// blobs), without writing out or hashing again the cards `cards` knows and the other objects
// whose bytes `blobs` holds; answers their names and leaves `cards` naming this state. `blobs`
// is checked against the folder first (`cards` is emptied with it). `cards_since_last`, when
// given, are the changes of the cards from the state these caches named last: when they add and
// remove none, the state is named as that one with the entries of the cards they name replaced,
// its other cards not compared again. `learn`, when given, is called once before any blob is
// looked up, to fill what `blobs` holds as recorded (BlobCache::held): beside the writing out
// and digesting of the cards named afresh, which look at nothing it changes. `vouched`, when
// given (one per card of the list), names the cards that `cards` does not know: a card whose
// vouched blob `blobs` holds as recorded is named so without being written out or digested;
// any other is named afresh. Cards that the state `blobs` holds as recorded vouches for, every
// one of its cards, are named by that state's card entries, which are not made again.
HistoryResult<NamedSnapshot> store_named_objects(const std::filesystem::path& root, const model::Project& project,
                                                 const SideFiles& side_files, CardCache& cards, BlobCache& blobs,
                                                 const model::RecordChanges* cards_since_last = nullptr,
                                                 const std::function<void()>& learn = {},
                                                 const VouchedCardBlobs* vouched = nullptr);

// The byte count of every object content (names not counted): what the recorder compares to
// tell a large change.
std::uint64_t snapshot_size(const ProjectSnapshot& snapshot);
std::uint64_t snapshot_objects_size(const SnapshotObjects& objects);

// Rebuilds the project and its side files from the objects the shell lists, in the shell's
// order. Errors: "history snapshot missing shell", "history snapshot missing <name>" or the
// JSON reader's text.
Result<ProjectSnapshot> project_from_snapshot(SnapshotObjects objects);

// Side-file keys alone.
using SideFileKeys = std::set<std::string>;

// The side-file key of an "aux/" object name (every leading "aux/" removed), or none for an
// object of another kind.
std::optional<std::string> side_file_key_of_object(std::string_view object_name);

// Gives `destination` the settings block of `source`, and each of its boards the settings of
// the first same-id board of `source`. The id and the lists stay the destination's.
void apply_history_shell(const model::Project& source, model::Project& destination);

// The side-file keys that the settings of the project name: its cover image and the background
// images of its boards ("\\" read as "/").
SideFileKeys settings_side_file_keys(const model::Project& project);

// Whether the recorded state equals the current one once the recorded state takes the current
// settings block and board settings: equal projects otherwise, and equal side files apart from
// those the settings of either state name (a cover written with its setting goes with it).
bool history_shell_matches(const ProjectSnapshot& recorded, const ProjectSnapshot& current);

// Whether the project folder holds the recorded state as far as its files can tell it apart:
// history_shell_matches, with the cards, boards and saved filters of both states taken in one
// order (the folder keeps no order of its own for them), card bodies taken as their files
// store them (without line ends around them or white space at their end), and a board's one
// unnamed strip of all its columns taken as no section tree (reading a board file without one
// makes it up with a new id each time).
bool files_hold_state(const ProjectSnapshot& recorded, const ProjectSnapshot& current);

// Whether a side-file key may become a path below `root`: it begins with "attachments/" or
// ".norvi/comments/", has no empty, "." or ".." segment and no root, and resolves inside the
// root (symbolic links included). HistoryError::Malformed "invalid side file key \"<key>\"".
HistoryStatus check_side_file_key(const std::filesystem::path& root, std::string_view key);

// Puts a snapshot's side files back into the project folder: every file of `files` is written
// (atomically), and every key of `replaced` (the side files of the state the project leaves)
// that `files` lacks is deleted when a regular file lies there. Files that neither names, such
// as attachments added by hand since, stay, and so do the files of `kept` (those the settings
// that stay in force name): neither deleted nor rewritten. A key whose way from the root passes
// a symbolic link is left alone, with a notice. Every key is checked before anything changes.
HistoryStatus restore_side_files(const std::filesystem::path& root, SideFiles files,
                                 const SideFileKeys& replaced, const SideFileKeys& kept = {});

// Stores the snapshot's objects and a manifest, as a delta against `base` where the chain rule
// allows; answers the manifest's blob id.
HistoryResult<std::string> write_snapshot(const std::filesystem::path& root, ProjectSnapshot snapshot,
                                          const std::optional<std::string>& base);

// The state a manifest records; a snapshot that does not rebuild is HistoryError::Malformed.
HistoryResult<ProjectSnapshot> materialize_snapshot(const std::filesystem::path& root, std::string_view manifest_id,
                                                    const BlobCache* cache = nullptr);

// The same state, with the cards that `cards` names with the manifest's blobs taken from it and
// the other objects whose bytes `blobs` holds taken from it: only the objects that differ are
// unpacked. Once the folder changed since the cache last noted it, an object is taken so only
// while its blob's file is there. `cards` is left naming the state read.
HistoryResult<ProjectSnapshot> materialize_snapshot_from(const std::filesystem::path& root,
                                                         std::string_view manifest_id, CardCache& cards,
                                                         BlobCache& blobs);

// The side-file keys a manifest records (from its object names; no blob is read).
HistoryResult<SideFileKeys> snapshot_side_file_keys(const std::filesystem::path& root, std::string_view manifest_id);

}  // namespace norvi::history
