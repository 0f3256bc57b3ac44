#pragma once

// The small file routines every part of the project store shares: the folder layout, listing
// entity files by stem and by the id inside them, reading text and JSON documents, writing a
// file whole, file stems, and removing an entity's previous file after a rename.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/value.hpp"
#include "core/model/project_layout.hpp"
#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"
#include "store/project_store.hpp"

namespace norvi::store {

// Entity folders (named in core/model/project_layout.hpp) and their file extensions.
using model::layout::kBoardsFolder;
using model::layout::kCardsFolder;
using model::layout::kFiltersFolder;
using model::layout::kSideFolder;
inline constexpr std::string_view kJsonExtension = "json";
inline constexpr std::string_view kCardExtension = "md";

// The format version every write states in the manifest.
inline constexpr std::uint32_t kProjectFormatVersion = 6;

std::filesystem::path manifest_path(const std::filesystem::path& root);  // .norvi/project.json
std::filesystem::path fields_path(const std::filesystem::path& root);    // .norvi/fields.json
std::filesystem::path board_file_path(const std::filesystem::path& root, std::string_view stem);
std::filesystem::path filter_file_path(const std::filesystem::path& root, std::string_view stem);
std::filesystem::path card_file_path(const std::filesystem::path& root, std::string_view stem);

// The file at `path`, or, where nothing is there, the one entry of its folder whose name has the
// same composed form (aids::composed): a file copied from a Mac keeps the decomposed name the
// Mac gave it while the card that refers to it holds the name composed, or the other way round.
// `path` itself when there is no such entry, or more than one. Every reader of a file a card
// refers to (an attachment, a picture, the cover) finds it through this.
std::filesystem::path as_found_in_folder(const std::filesystem::path& path);

// The `Access` error for a failed file-system operation on `path`.
ProjectStoreError io_error_at_path(const std::filesystem::path& path, std::string message);

// root/name, refused with `Access` when it resolves outside the root (a link leading out of
// the project folder). Missing folders are fine.
StoreResult<std::filesystem::path> project_folder(const std::filesystem::path& root,
                                                  std::string_view name);

// Creates ".norvi", "boards", "filters" and "cards" in that order when missing; a failure (a
// file in the way, a folder leading outside the root) is `Access` for that folder.
StoreStatus ensure_project_folders(const std::filesystem::path& root);

// The whole file as UTF-8 text; `Access` when it cannot be read, is no regular file ("is not a
// regular file"), is larger than the bound of its kind (model/read_budgets.hpp) or is not UTF-8
// ("stream did not contain valid UTF-8", with what the bytes look like instead: base::
// not_utf8_message). A byte-order mark before the text (the file saved by another editor) is no
// part of it. Every card, board, filter, manifest and catalogue file is read through this.
StoreResult<std::string> read_utf8_file(const std::filesystem::path& path, model::ProjectFileKind kind);

// The detail of a file's text that does not read as what it should be, followed by "; " and what
// the text looks like instead when base::foreign_text_trait tells (UTF-16 without a byte-order
// mark is valid UTF-8, and so is text with lone CR line ends: they fail only as they are parsed),
// or `kEmptyFileWords` when the file holds nothing at all.
std::string with_foreign_text_trait(std::string detail, std::string_view text);

// What a file of no bytes is, for the refusal of one that should hold a record: a sync tool's
// stand-in for a file it has not downloaded yet, or a file cut short. The file is left as it is.
inline constexpr std::string_view kEmptyFileWords =
    "the file is empty (0 bytes): a sync tool may not have downloaded it yet, or a copy was cut short; let the "
    "sync finish or put the file back from another copy";

// A file parsed as one JSON value; `Access` as above, `Invalid` "JSON" for a parse failure (its
// detail with_foreign_text_trait's).
StoreResult<json::Value> read_json_document(const std::filesystem::path& path, model::ProjectFileKind kind);

// The top-level string "id" of a JSON file of that kind, or none; never fails.
std::optional<std::string> read_entity_id(const std::filesystem::path& path, model::ProjectFileKind kind);
template <model::ProjectFileKind kind>
std::optional<std::string> read_entity_id_of(const std::filesystem::path& path) {
  return read_entity_id(path, kind);
}

// Replaces the file whole (temporary file and rename), kept inside the project folder `root`
// (platform::write_file_inside), refused before anything is written past the bound of its kind;
// `Access` for the path on failure.
StoreStatus write_text_file(const std::filesystem::path& root, const std::filesystem::path& path, std::string_view text,
                            const platform::WriteBound& bound);

using StemPaths = std::map<std::string, std::filesystem::path>;  // stem -> path, stem byte order
using IdPaths = std::map<std::string, std::filesystem::path>;    // entity id -> path
using IdReader = std::optional<std::string> (*)(const std::filesystem::path&);


// The regular files directly inside `folder` whose extension equals `extension` ignoring ASCII
// case and whose stem is UTF-8 and no other program's (`aids::passed_over_stem`: a sync tool's,
// an editor's lock file, an Office owner file). A missing folder lists nothing.
StoreResult<StemPaths> list_entity_files(const std::filesystem::path& folder, std::string_view extension);

// The stem of a file name that `list_entity_files` would list as a file of `extension` (its
// kind aside), or none.
std::optional<std::string_view> entity_file_stem(std::string_view name, std::string_view extension);

// Calls `take` with the stem and the file name of each file `list_entity_files` lists, in the
// byte order of the names, whatever order the folder lists them in (of two files with one stem
// the later one is the listed one).
using EntityFileSink = std::function<void(std::string_view stem, std::string_view name)>;
StoreStatus each_entity_file(const std::filesystem::path& folder, std::string_view extension,
                             const EntityFileSink& take);
// The same, also handing over the descriptor of the open folder (for `fstatat` on the name;
// `name` views a NUL-terminated text) and whether the entry is a symbolic link (or of a kind
// the listing does not tell) that led to a regular file.
using EntityFileAtSink =
    std::function<void(int folder_fd, std::string_view stem, std::string_view name, bool linked)>;
StoreStatus each_entity_file_at(const std::filesystem::path& folder, std::string_view extension,
                                const EntityFileAtSink& take);

// The files of a folder by the id inside them; of two files claiming one id the one with the
// greater stem wins; files without a readable id are left out.
IdPaths ids_of_listed_files(const StemPaths& files, IdReader read_id);
StoreResult<IdPaths> entity_files_by_id(const std::filesystem::path& folder, std::string_view extension,
                                        IdReader read_id);

// One entity's stem entry: its id and the sanitised base stem of its title or name.
struct StemEntry {
  std::string id;
  std::string base;
};

// One stem per entry, in order: the base stem when no other entry has it, else the base stem,
// "-" and the first six characters of the id, then "-2", "-3"... while the candidate is taken.
// Stems are compared without regard to letter case, so that two entities never share a file
// on a volume that ignores case. `reserved` holds further taken stems (in `stem_key` form).
std::vector<std::string> assign_file_stems(const std::vector<StemEntry>& entries,
                                           const std::set<std::string>& reserved = {});
// The first of base-id, base-id-2, base-id-3... whose `stem_key` is not in `taken`.
std::string free_suffixed_stem(const StemEntry& entry, const std::set<std::string>& taken);
// The form in which stems are compared: fully lower-cased.
std::string stem_key(std::string_view stem);
// Whether `stem_key(stem)` is `key`, without making the key of an ASCII stem.
bool stem_has_key(std::string_view stem, std::string_view key);

using platform::FileIdentity;
using platform::file_identity;

// What tells one state of a file from another without reading it (links followed): its
// identity, its size, and its modification and change times in nanoseconds since the epoch;
// beside them, whether it is a regular file and how many names it has.
// The change time moves on every write, rename or attribute change and cannot be set back by
// a program, so a file replaced, rewritten in place or given back an old modification time
// shows a new stamp, as long as its times were not too recent when the stamp was taken (see
// `stamp_settled`).
struct FileStamp {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool regular = false;
  std::uint64_t links = 0;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);
// The stamp of `name` inside the open folder `folder_fd`.
std::optional<FileStamp> file_stamp_at(int folder_fd, const char* name);
// Whether nothing at all is at `path` now (no file, folder or link, not even a dangling one).
bool name_is_gone(const std::filesystem::path& path);

// How far before the moment a stamp was taken the file's times must lie for the stamp to be
// trusted: a file system keeps times only to its own granularity (2 s on FAT volumes) and the
// kernel stamps them from a clock that lags the real one by a tick, so a file changed again
// within that span may keep its times and its size. 3 s covers both.
inline constexpr std::int64_t kStampSettleNs = 3'000'000'000;

// The real time in nanoseconds since the epoch, as stamps are judged against it.
std::int64_t stamp_clock_now();
// Moves the clock of `stamp_clock_now` by `offset_ns`, for tests that need files written just
// now to count as settled; 0 restores the real time.
void set_stamp_clock_offset_for_testing(std::int64_t offset_ns);

// Whether any later change of the file must show in a new stamp: both of its times lie more
// than `kStampSettleNs` before `taken_at_ns`, a moment read from `stamp_clock_now` before the
// stamp was taken. A stamp that is not settled says nothing: the file must be read again.
bool stamp_settled(const FileStamp& stamp, std::int64_t taken_at_ns);

// The files written by one save or whole-project write, so that no later step removes one.
class WrittenFiles {
 public:
  void add(const std::filesystem::path& path);
  bool holds(const FileIdentity& identity) const { return identities_.count(identity) != 0; }

 private:
  std::set<FileIdentity> identities_;
};

// Removes an entity's previous file after its file was written at `written`: only when both
// paths resolve, name different files, and the previous file is none of the files written in
// the same pass. A previous file that is already gone is not a failure. Removal is for good,
// and only through a folder that resolves inside `root`.
StoreStatus remove_stale_file(const std::filesystem::path& root, const std::optional<std::filesystem::path>& previous,
                              const std::filesystem::path& written, const WrittenFiles& pass);

}  // namespace norvi::store
