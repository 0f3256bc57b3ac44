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
#include "core/records/history_records.hpp"
#include "history/blob_store.hpp"
#include "history/history_error.hpp"
#include "history/history_recorder.hpp"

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

// The objects of a snapshot. Of two records with one id the later in the project's list is
// kept. The JSON writers cannot fail, so neither can this.
SnapshotObjects snapshot_objects(const ProjectSnapshot& snapshot);

// The same for a project and side files held apart.
SnapshotObjects snapshot_objects(const model::Project& project, const SideFiles& side_files);

// What a store knows of the cards it last named in one history folder: per card id the two
// versions named last (a step names the state before and the state after), each with its blob
// id and byte count, so that a card equal to one named before is named again without being
// written out and hashed; and the order in which the last project's cards were named, so that a
// project whose card ids stand as they did is not sorted again. Kept beside a BlobMemo and valid
// only for the memo's generation (emptied when the memo forgets the folder).
struct CardMemo {
  struct Named {
    model::Card card;
    std::string blob;
    std::uint64_t size = 0;
    std::uint64_t serial = 0;  // told apart from every other version memorised
  };
  struct Versions {
    Named latest;
    std::optional<Named> earlier;
  };
  std::unordered_map<std::string, Versions> cards;
  // Positions in the last project's card list, ascending by id, the later of equal ids only,
  // beside those ids and the versions memorised under each (none where not looked up yet; the
  // versions of an id stay where they are until the memo is emptied).
  std::vector<std::size_t> order;
  std::vector<base::SharedText> ordered_ids;
  std::vector<Versions*> ordered_versions;
  // The ids of that list, in its order.
  std::vector<base::SharedText> listed_ids;
  // Per place in the list of the project looked up last, the version its card was found to be
  // (serial 0 where none): a project whose cards stand where they stood is compared with these,
  // which lie one after another as its cards do, before its cards are looked up by id.
  std::vector<Named> listed;
  // The shells and boards read back from blobs lately, by blob id (a blob id names one content,
  // so each stays what the blob holds), so that undo and redo do not read them again; a few of
  // each are kept.
  static constexpr std::size_t kReadRecordsKept = 16;
  std::map<std::string, records::HistoryShell, std::less<>> shells_read;
  std::map<std::string, model::Board, std::less<>> boards_read;
  // The shell and the boards written out last (the latest of each board id) beside their
  // bytes, so that a state whose shell or board equals the one written before is not written
  // out again.
  template <class Record>
  struct Written {
    Record record;
    std::string bytes;
  };
  std::optional<Written<records::HistoryShell>> shell_written;
  std::unordered_map<std::string, std::optional<Written<model::Board>>> boards_written;
  std::uint64_t generation = 0;
  // The serial of the version memorised last.
  std::uint64_t named_serial = 0;
  // Counts the times `order_of` sorted the ids afresh.
  std::uint64_t order_serial = 0;
  // The state named last: its objects (shared with the manifests that name the same state) and,
  // per place in the order, its card's entry there, beside the entries of the other objects; so
  // that a state whose cards stand in the same order is named as that one with the entries that
  // differ set, and one that differs in nothing is that very map.
  struct LastNamed {
    SharedObjectMap objects;
    std::uint64_t order_serial = 0;
    std::vector<ObjectMap::const_iterator> cards;
    std::size_t cards_from = 0;  // the place of the first card entry in the map's order
    std::vector<ObjectMap::const_iterator> others;
    // Per place, the serial of the memorised version whose blob the card's entry names.
    std::vector<std::uint64_t> serials;
  };
  std::optional<LastNamed> last_named;

  // Empties the memo when `blobs` was emptied since it was filled.
  void follow(const BlobMemo& blobs);
  // The blob of the card when it equals one of the versions memorised under its id; none
  // otherwise. A version equal to the card takes the card's texts, so that the next comparison
  // with a card holding them needs no reading of their bytes.
  const Named* find(const model::Card& card);
  // The same for the card standing at `at` in the order `order_of` answered last, without
  // looking its id up again once it was found.
  const Named* find_at(std::size_t at, const model::Card& card);
  // The same for the card at `place` in the list (at `at` in the order), compared first with
  // the version found last at that place.
  const Named* find_listed(std::size_t place, std::size_t at, const std::vector<model::Card>& list);
  // The same for every card of the list that stands in `order_in_list` (the answer of
  // order_of), per place in that order; the places `skipped` marks are not looked up.
  std::vector<const Named*> find_all_listed(const std::vector<model::Card>& list,
                                            const std::vector<std::size_t>& order_in_list,
                                            const std::vector<char>* skipped = nullptr);
  // Memorises the card as the latest version under its id.
  void remember(const model::Card& card, std::string blob, std::uint64_t size);
  // The positions of the project's cards in ascending order of their ids, of equal ids the
  // later one only: the order memorised when the ids still stand so, else sorted afresh (and
  // memorised).
  const std::vector<std::size_t>& order_of(const std::vector<model::Card>& cards_in_list);
};

// A snapshot as the names of its stored objects, and the byte count of their contents.
struct NamedSnapshot {
  SharedObjectMap objects;
  std::uint64_t size = 0;
};

// Stores the objects of a project and its side files as write_snapshot_objects does (the same
// blobs), without writing out or hashing again the cards `cards` knows and the other objects
// whose bytes `blobs` holds; answers their names. `blobs` is checked against the folder first.
// `cards_since_last`, when given, are the changes of the cards from the project these memos
// named last: while the card ids stand where they stood then, every card they do not name is
// taken as named then, without being compared again.
HistoryResult<NamedSnapshot> store_named_objects(const std::filesystem::path& root, const model::Project& project,
                                                 const SideFiles& side_files, CardMemo& cards, BlobMemo& blobs,
                                                 const model::RecordChanges* cards_since_last = nullptr);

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
                                                    const BlobMemo* memo = nullptr);

// The same state, with the cards that `cards` names with the manifest's blobs taken from
// `current` and the other objects whose bytes `blobs` holds taken from it: only the objects
// that differ are unpacked. Once the folder changed since the memo last noted it, an object is
// taken so only while its blob's file is there. When `current` is the state of manifest
// `left_id` as named last, and a delta or the memo's last change links the two states, the
// cards that differ are found from it instead of from every card's blob.
HistoryResult<ProjectSnapshot> materialize_snapshot_from(const std::filesystem::path& root,
                                                         std::string_view manifest_id, const model::Project& current,
                                                         CardMemo& cards, BlobMemo& blobs,
                                                         std::string_view left_id = {});

// The side-file keys a manifest records (from its object names; no blob is read).
HistoryResult<SideFileKeys> snapshot_side_file_keys(const std::filesystem::path& root, std::string_view manifest_id);

}  // namespace norvi::history
