#pragma once

// The history folder of a project (".norvi/history") and its record files: paths and names,
// the clock of "createdAt", whole-file writes, readers, folder listings, this installation's
// cursor chain, the origin id kept in the per-user cache folder, and the side files that a
// snapshot carries.
//
// Layout below the project root:
//   .norvi/history/format-v3.json    the format marker (format-v2.json read as a fallback; a
//                                    format-v<n>.json of a later n marks a newer version's)
//   .norvi/history/operations/       <origin>-<millis>-<id>.json      HistoryOperation
//   .norvi/history/cursors/          <origin>-<20-digit seq>-<id>.json HistoryCursor
//   .norvi/history/checkpoints/      <origin>-<millis>-<id>.json      checkpoint object
//   .norvi/history/tags/             <id>.json                        HistorySnapshotTag
//   .norvi/history/blobs/            <sha256>.zip                     blobs (blob_store.hpp)
// and in the per-user cache folder ($XDG_CACHE_HOME, else ~/.cache):
//   norvi-history/origin-id          this installation's origin id
//   norvi-history/indexes/           one operations index per project (history_index.hpp)

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/records/history_records.hpp"
#include "history/files/history_error.hpp"

namespace norvi::history {

using records::HistoryCursor;
using records::HistoryFormat;
using records::HistoryOperation;
using records::HistorySnapshotTag;

// Side files of a snapshot: path relative to the project folder ("/" separators) -> bytes,
// in ascending byte order of the keys.
using SideFiles = std::map<std::string, std::string>;

// Unix milliseconds, wide enough for any clock reading.
using UnixMillis = unsigned __int128;

inline constexpr std::string_view kFormatV3FileName = "format-v3.json";
inline constexpr std::string_view kFormatV2FileName = "format-v2.json";

// --- paths ---------------------------------------------------------------------------------

// A path as UTF-8 text; bytes that are not valid UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);
// A file or folder that cannot be read, named before the system's (or the reader's) text, so
// that the message tells which of the history's files is damaged.
HistoryError read_failure(const std::filesystem::path& path, std::string_view text);

std::filesystem::path history_dir(const std::filesystem::path& root);
std::filesystem::path history_operations_dir(const std::filesystem::path& root);
std::filesystem::path history_cursors_dir(const std::filesystem::path& root);
std::filesystem::path history_checkpoints_dir(const std::filesystem::path& root);
std::filesystem::path history_tags_dir(const std::filesystem::path& root);
std::filesystem::path history_blobs_dir(const std::filesystem::path& root);

// The per-user folder of the history's machine-local files: "norvi-history" in
// $XDG_CACHE_HOME (when set to an absolute path), else in ~/.cache. Only computes the path.
std::filesystem::path history_cache_dir();
// Creates the cache folder (and the folders above it) when missing and keeps it private to the
// user (mode 0700); answers its path, or HistoryError::Write with the system's text.
HistoryResult<std::filesystem::path> ensure_history_cache_dir();

// --- clock ---------------------------------------------------------------------------------

// Milliseconds since 1970-01-01 00:00 UTC; 0 when the clock reads earlier.
UnixMillis unix_millis_now();
// The same reading as a decimal string: the "createdAt" of every history record.
std::string history_timestamp_now();
std::string unix_millis_text(UnixMillis millis);
// A "createdAt" text read as milliseconds: an optional leading "+" and decimal digits only,
// within 128 bits; none otherwise (the empty text included).
std::optional<UnixMillis> parse_unix_millis(std::string_view text);

// The source of unix_millis_now for the current thread; tests install their own.
class HistoryClock {
 public:
  virtual ~HistoryClock() = default;
  virtual UnixMillis now_millis() = 0;
};
class ScopedHistoryClock {
 public:
  explicit ScopedHistoryClock(HistoryClock& clock);
  ~ScopedHistoryClock();
  ScopedHistoryClock(const ScopedHistoryClock&) = delete;
  ScopedHistoryClock& operator=(const ScopedHistoryClock&) = delete;

 private:
  HistoryClock* previous_;
};

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits (blob ids, index keys).
std::string sha256_hex(std::string_view bytes);
// Bytes as two lower-case hexadecimal digits each.
std::string lower_hex(const unsigned char* bytes, unsigned int length);

// --- ids and file names --------------------------------------------------------------------

// Ids that become parts of file names: one or more ASCII letters, digits, "-" or "_".
bool is_valid_history_id(std::string_view id);
// Blob ids: 64 lower-case hexadecimal digits.
bool is_valid_blob_id(std::string_view id);

// "operations"/<origin>-<millis now>-<id>.json, "checkpoints"/ likewise, "tags"/<id>.json, and
// the cursor name <origin>-<sequence as 20 digits>-<id>.json. An id that fails
// is_valid_history_id gives HistoryError::Write ("invalid history id \"<id>\"").
HistoryResult<std::filesystem::path> operation_file_path(const std::filesystem::path& root,
                                                         std::string_view origin_id, std::string_view id);
HistoryResult<std::filesystem::path> checkpoint_file_path(const std::filesystem::path& root,
                                                          std::string_view origin_id, std::string_view id);
HistoryResult<std::filesystem::path> snapshot_tag_file_path(const std::filesystem::path& root,
                                                            std::string_view tag_id);
HistoryResult<std::string> cursor_file_name(std::string_view origin_id, std::uint64_t sequence,
                                            std::string_view id);

// --- writing -------------------------------------------------------------------------------

// Writes a whole file: missing folders above it are created, the bytes go to a temporary file
// in the same folder, are flushed to disk and renamed onto the path. Nothing, or
// HistoryError::Write ("history path has no parent", or cannot_write with the system's text).
HistoryStatus write_atomic(const std::filesystem::path& path, std::string_view bytes);

// A file or folder of the history that could not be written, named as the project's other files
// are: "cannot access <path>: <message>" (the message the system's text).
HistoryError cannot_write(const std::filesystem::path& path, std::string_view message);
// The same without flushing the file or its rename (platform::write_file_atomically_unsynced),
// for files made durable together afterwards. `folder_ready`: an earlier call for a file of the
// same folder made and checked it.
HistoryStatus write_atomic_unsynced(const std::filesystem::path& path, std::string_view bytes, bool folder_ready);
// A file not there yet, written as write_atomic_unsynced writes it but given its name at once
// (platform::write_new_file_unsynced): false, writing nothing, when the path names a file already.
HistoryResult<bool> write_new_unsynced(const std::filesystem::path& path, std::string_view bytes, bool folder_ready);

HistoryStatus store_history_operation(const std::filesystem::path& path, const HistoryOperation& operation);
HistoryStatus store_history_cursor(const std::filesystem::path& path, const HistoryCursor& cursor);
HistoryStatus store_history_format(const std::filesystem::path& path, const HistoryFormat& format);
HistoryStatus store_snapshot_tag(const std::filesystem::path& path, const HistorySnapshotTag& tag);
// Any JSON value, pretty; object members in byte order of their keys (the checkpoint form).
HistoryStatus store_history_json(const std::filesystem::path& path, const json::Value& value);

// A checkpoint: a full snapshot of the project paired with the operation the cursor stood on.
struct HistoryCheckpoint {
  std::string id;
  std::string origin_id;
  std::optional<std::string> operation_id;  // written as null when none
  std::string project_blob;
  std::string created_at;
  friend bool operator==(const HistoryCheckpoint&, const HistoryCheckpoint&) = default;
};
// The general JSON object a checkpoint is written as ("createdAt", "id", "operationId",
// "originId", "projectBlob").
json::Value history_checkpoint_value(const HistoryCheckpoint& checkpoint);

// --- reading -------------------------------------------------------------------------------

// HistoryError::Read with the system's text when the file cannot be read;
// HistoryError::Malformed "<path>: <reader's message>" when it is not a valid record.
HistoryResult<HistoryOperation> load_history_operation(const std::filesystem::path& path);
HistoryResult<json::Value> load_history_json(const std::filesystem::path& path);
// The "projectBlob" string of a checkpoint object, or none.
std::optional<std::string> checkpoint_project_blob(const json::Value& checkpoint);
// The tag, or none when the file cannot be read or parsed.
std::optional<HistorySnapshotTag> read_snapshot_tag_file(const std::filesystem::path& path);

// The version of the format marker: "format-v3.json", else "format-v2.json", the first that
// reads and parses; none when neither does.
std::optional<std::uint32_t> read_history_format(const std::filesystem::path& root);
// The version of the format when a newer version of the program wrote the history: the
// highest of the marker files named "format-v<n>.json" with n above 3 and of the versions above
// 3 that "format-v3.json" or "format-v2.json" hold; none otherwise. Such a history is neither
// read nor written by this one.
std::optional<std::uint32_t> newer_history_format(const std::filesystem::path& root);
// The same, strict, for deciding what to do with an existing history folder: none when the
// folder holds neither marker file; the version when it is 2 or 3; otherwise an error and never
// a reason to delete anything: HistoryError::Read (marker unreadable) or HistoryError::Malformed
// ("<path>: <reader's message>", or "unsupported history format version <n>", also for a
// history of a newer format, `newer_history_format`).
HistoryResult<std::optional<std::uint32_t>> check_history_format(const std::filesystem::path& root);

// --- listing -------------------------------------------------------------------------------

// The paths of the folder's entries whose name ends in ".json" (case-sensitive), in the order
// the file system gives them; empty for a missing folder or a plain file; HistoryError::Read
// when the listing cannot be opened.
HistoryResult<std::vector<std::filesystem::path>> list_dir_entries(const std::filesystem::path& folder);
// The file names of the same entries, as the file system gives them.
HistoryResult<std::vector<std::string>> list_dir_json_names(const std::filesystem::path& folder);
// Whether the folder holds any such entry: stops at the first, however many there are.
HistoryResult<bool> dir_holds_json_entry(const std::filesystem::path& folder);
// Every readable operation, newest "createdAt" first (unreadable times count as 0; equal
// times keep the listing's order). Unreadable or malformed files are skipped.
HistoryResult<std::vector<HistoryOperation>> list_operations(const std::filesystem::path& root);
// Every readable tag in the listing's order.
HistoryResult<std::vector<HistorySnapshotTag>> list_snapshot_tags(const std::filesystem::path& root);

// --- cursor --------------------------------------------------------------------------------

// The sequence of a cursor file name that belongs to `origin_id`, or none for any other name.
std::optional<std::uint64_t> cursor_file_sequence(std::string_view file_name, std::string_view origin_id);

// This installation's current cursor: the cursor file of the origin with the greatest sequence
// (the first listed of equals), or a fresh unwritten cursor (sequence 0) when there is none.
// A cursor file that cannot be read is HistoryError::Read. One that does not parse (torn) is
// reported and skipped for the next one down; the answer then carries the greatest sequence
// seen, so that the next cursor written supersedes the damaged file.
HistoryResult<HistoryCursor> read_current_cursor(std::string_view origin_id, const std::filesystem::path& root);
// The same cursor when a cursor file of the origin reads; none (and no fresh cursor made) otherwise.
HistoryResult<std::optional<HistoryCursor>> read_written_cursor(std::string_view origin_id,
                                                                const std::filesystem::path& root);

// Writes the next cursor of the origin (sequence previous + 1), deletes the origin's cursor
// files of lower sequence, and answers the cursor written.
HistoryResult<HistoryCursor> write_cursor(std::string_view origin_id, const std::filesystem::path& root,
                                          std::uint64_t previous_sequence,
                                          std::optional<std::string> operation_id,
                                          std::vector<std::string> redo_operation_ids,
                                          std::optional<std::string> aligned_blob);

// --- installation and side files -----------------------------------------------------------

// This installation's origin id from "origin-id" in the cache folder (trimmed of white space);
// when missing, empty or not a valid id, a new record id that is written there. Never fails.
std::string load_origin_id();

// Adds every file below `path` (or `path` itself when it is a file) to `files`, keyed by its
// path relative to `root` with "/" separators. A missing path adds nothing. Folders reached
// twice through links are walked once; entries that are neither files nor folders (sockets,
// pipes, devices), and files larger than `max_bytes`, are left out. HistoryError::Read on the first
// failure.
HistoryStatus collect_side_files(const std::filesystem::path& root, const std::filesystem::path& path,
                                 std::uint64_t max_bytes, SideFiles& files);

}  // namespace norvi::history
