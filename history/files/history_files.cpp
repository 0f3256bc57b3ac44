/*
 * Keeps a project's history on disk as one JSON file per record and reads it back, getting past
 * damaged files where it can. A record going out becomes text, is held to a size bound and is
 * written whole; one coming in is read and parsed by a single template that tells which file
 * failed. Listings of operations and tags load file by file, so a bad one costs only itself. The
 * current cursor is found by the number in its file name. Record times and the times in file names
 * come from one clock, which a thread-local pointer can replace.
 */
#include "history/files/history_files.hpp"

#include <dirent.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "core/base/utf8.hpp"
#include "core/json/writer.hpp"
#include "core/model/ids.hpp"
#include "core/model/project_layout.hpp"
#include "core/model/read_budgets.hpp"
#include "core/model/text_rules.hpp"
#include "platform/files.hpp"
#include "platform/unread_files.hpp"
#include "platform/file_sync.hpp"

namespace norvi::history {

namespace fs = std::filesystem;
namespace layout = model::layout;

namespace {

// Width of the sequence in a cursor's file name. cursor_file_name spells it separately as
// "{:020}", so the two must change together. The greatest 64-bit value, 18446744073709551615, has
// exactly 20 digits, so no sequence outgrows the field.
constexpr std::size_t kCursorSequenceDigits = 20;

std::string error_text(const std::error_code& ec) { return ec.message(); }

// Decimal digits with an optional leading "+", accumulated without overflow.
template <class N>
std::optional<N> parse_unsigned_decimal(std::string_view text) {
  // One sign at most is taken: "+5" gives 5, while "+" alone and "++5" give none.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  N value = 0;
  const N max = ~N{0};
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const N digit = static_cast<N>(c - '0');
    // Tested before multiplying, because unsigned arithmetic would wrap silently. With an 8-bit N
    // as illustration, max is 255: after "25" the digit 5 passes, since (255 - 5) / 10 is 25,
    // while the digit 6 gives (255 - 6) / 10 = 24 and is refused.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Null means the system clock. Each thread has its own pointer, so a clock installed on one thread
// does not change the time seen by another.
thread_local HistoryClock* current_clock = nullptr;

HistoryError invalid_id(std::string_view id) {
  return HistoryError::Write(fmt::format("invalid history id \"{}\"", id));
}

// Both ids are checked before they are joined, so no "/" or "." from an id reaches the name.
// `middle` is not checked: the callers here pass digits only.
HistoryResult<std::string> record_file_name(std::string_view origin_id, std::string_view middle,
                                            std::string_view id) {
  if (!is_valid_history_id(origin_id)) return invalid_id(origin_id);
  if (!is_valid_history_id(id)) return invalid_id(id);
  return fmt::format("{}-{}-{}.json", origin_id, middle, id);
}

// The time in the name is read at this call and not taken from the record, so asking twice for the
// same id can give two different paths. A caller that needs the file again has to keep the path it
// got.
HistoryResult<fs::path> timed_record_path(const fs::path& folder, std::string_view origin_id, std::string_view id) {
  auto name = record_file_name(origin_id, unix_millis_text(unix_millis_now()), id);
  if (!name) return name.error();
  return folder / *name;
}

HistoryError malformed_file(const fs::path& path, const std::string& reader_message) {
  return HistoryError::Malformed(path_text(path) + ": " + reader_message);
}

// `parse` takes the text and answers something with a bool test, message() and value(). The two
// failures stay distinct, a read error for a file that cannot be read and a malformed one for text
// that does not parse, and find_current_cursor depends on that difference.
template <class T, class Parse>
HistoryResult<T> load_record(const fs::path& path, Parse parse) {
  auto text = platform::read_project_file(path, model::ProjectFileKind::history_record);
  if (!text) return read_failure(path, text.message());
  auto record = parse(*text);
  if (!record) {
    // Noted here because callers such as read_snapshot_tag_file and list_operations drop the error
    // itself.
    platform::note_unread_file(path, model::ProjectFileKind::history_record, record.message());
    return malformed_file(path, record.message());
  }
  return std::move(record).value();
}

std::string file_name_text(const fs::path& path) { return path_text(path.filename()); }

// `sequence` is the number in the file name, not the one stored in the record, so files can be
// ranked without being opened.
struct CursorFile {
  std::uint64_t sequence;
  fs::path path;
};

// This origin's cursor files in listing order.
HistoryResult<std::vector<CursorFile>> origin_cursor_files(std::string_view origin_id, const fs::path& root) {
  // Names for which cursor_file_sequence gives none are passed over, so another origin's cursors
  // in the same folder are neither read nor deleted through this list.
  auto entries = list_dir_entries(history_cursors_dir(root));
  if (!entries) return entries.error();
  std::vector<CursorFile> files;
  for (auto& path : *entries) {
    if (const auto sequence = cursor_file_sequence(file_name_text(path), origin_id)) {
      files.push_back({*sequence, std::move(path)});
    }
  }
  return files;
}

// Makes the cursor in memory only. Its operation, redo list and aligned blob stay at their
// defaults until write_cursor fills them in.
HistoryCursor fresh_cursor(std::string_view origin_id, std::uint64_t sequence) {
  HistoryCursor cursor;
  cursor.id = model::new_record_id();
  cursor.origin_id = std::string(origin_id);
  cursor.sequence = sequence;
  cursor.created_at = history_timestamp_now();
  return cursor;
}

// An inode number is unique only within its device, so it takes the pair to identify a folder. The
// defaulted comparison gives std::set its order.
struct FileId {
  dev_t device;
  ino_t inode;
  friend auto operator<=>(const FileId&, const FileId&) = default;
};

// For root "/p" and file "/p/.norvi/a/b.txt" the key is ".norvi/a/b.txt". The relation is worked
// out from the text of the paths alone, so both must be normalized beforehand, as
// collect_side_files does.
std::string side_file_key(const fs::path& root, const fs::path& path) {
  std::string key = path_text(path.lexically_relative(root));
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// Adds one file or walks one folder, depth first. Files added before a failure stay in `files`, so
// a caller that gets an error holds a partial collection.
HistoryStatus collect_below(const fs::path& root, const fs::path& path, std::uint64_t max_bytes, SideFiles& files,
                            std::set<FileId>& walked) {
  struct stat info {};
  // lstat: a symbolic link is never followed, whether it names a folder or a file.
  if (::lstat(path.c_str(), &info) != 0) return {};  // nothing to tell: adds nothing
  if (S_ISLNK(info.st_mode)) {
    report_history_notice("left a symbolic link out of the history: " + path_text(path));
    return {};
  }
  if (S_ISREG(info.st_mode)) {
    // An atomic write that never finished is not a side file, nor is a file another program
    // leaves beside the folder's own (a Mac's "._Name" beside each file it copied, a ".DS_Store").
    const std::string name = path.filename().string();
    if (platform::is_atomic_write_temp_name(name) || platform::left_by_other_programs(name)) return {};
    // A file past its kind's bound is left out as a link is: the project's readers refuse it too.
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
      report_history_notice("left a file out of the history that " + platform::too_large_text(max_bytes) + ": " +
                            path_text(path));
      return {};
    }
    // The size above came from an earlier lstat and the file may have grown since, so the bound
    // goes along with the read as well.
    auto bytes = platform::read_regular_file(path, max_bytes);
    if (!bytes) return read_failure(path, bytes.message());
    // A key already present, for instance from an earlier call over an overlapping path, takes the
    // newer bytes.
    files.insert_or_assign(side_file_key(root, path), std::move(bytes).value());
    return {};
  }
  if (!S_ISDIR(info.st_mode)) return {};
  // Marked before its entries are visited, so a folder that turns up again below itself, as a
  // mount can make it, ends the walk there instead of recursing without end.
  if (!walked.insert(FileId{info.st_dev, info.st_ino}).second) return {};
  auto entries = platform::list_folder(path);
  if (!entries) return read_failure(path, entries.message());
  for (const platform::FolderEntry& entry : entries.entries) {
    if (auto status = collect_below(root, path / entry.name, max_bytes, files, walked); !status) return status;
  }
  return {};
}

// An empty HOME counts as unset. The user database is asked next, and the temporary folder is the
// last resort for an account without an entry.
fs::path home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return fs::temp_directory_path();
}

// The records of a folder's JSON files that `read` can make out, in the listing's order.
template <class T, class Read>
HistoryResult<std::vector<T>> readable_records(const fs::path& folder, Read read) {
  // A folder that cannot be listed fails the whole call, while a record that `read` gives up on is
  // just missing from the result.
  auto paths = list_dir_entries(folder);
  if (!paths) return paths.error();
  std::vector<T> records;
  for (const auto& path : *paths) {
    if (auto record = read(path)) records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace

// --- paths ---------------------------------------------------------------------------------

std::string path_text(const fs::path& path) {
  const std::string& raw = path.native();
  std::string text;
  text.reserve(raw.size());
  for (std::size_t at = 0; at < raw.size();) {
    if (const std::size_t length = base::utf8_valid_length(raw, at); length > 0) {
      text.append(raw, at, length);
      at += length;
    } else {
      // The replacement loses the original bytes, so the text serves messages and keys but may not
      // open the file again.
      base::append_utf8(text, 0xFFFD);
      at += base::utf8_char_length(raw, at);
    }
  }
  return text;
}

HistoryError read_failure(const fs::path& path, std::string_view text) {
  return HistoryError::Read(path_text(path) + ": " + std::string(text));
}

// These folder helpers only join names. Nothing is created or looked up, so they can be called for
// a project that has no history yet.
fs::path history_dir(const fs::path& root) { return root / layout::kSideFolder / layout::kHistoryFolder; }
fs::path history_operations_dir(const fs::path& root) { return history_dir(root) / layout::kHistoryOperationsFolder; }
fs::path history_cursors_dir(const fs::path& root) { return history_dir(root) / layout::kHistoryCursorsFolder; }
fs::path history_checkpoints_dir(const fs::path& root) { return history_dir(root) / layout::kHistoryCheckpointsFolder; }
fs::path history_tags_dir(const fs::path& root) { return history_dir(root) / layout::kHistoryTagsFolder; }
fs::path history_blobs_dir(const fs::path& root) { return history_dir(root) / layout::kHistoryBlobsFolder; }

fs::path history_cache_dir() {
  // A relative or empty value is ignored, since the folder would otherwise move with the working
  // directory. With "/var/c" the answer is "/var/c/norvi-history".
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && fs::path(cache).is_absolute()) {
    return fs::path(cache) / "norvi-history";
  }
  return home_folder() / ".cache" / "norvi-history";
}

HistoryResult<fs::path> ensure_history_cache_dir() {
  const fs::path dir = history_cache_dir();
  std::error_code ec;
  // Only the folders above are made here, with default permissions. The last one is made
  // separately because it needs a mode of its own.
  fs::create_directories(dir.parent_path(), ec);
  if (ec) return HistoryError::Write(error_text(ec));
  // Passing 0700 at creation leaves no moment in which a new folder is open to others. EEXIST is
  // accepted because an earlier run or another process may have made it; what stands there is
  // examined next.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return HistoryError::Write(platform::system_error_text(errno));
  }
  struct stat info {};
  // stat follows links, so the type, owner and mode tested below are those of the folder a link
  // leads to.
  if (::stat(dir.c_str(), &info) != 0) return HistoryError::Write(platform::system_error_text(errno));
  if (!S_ISDIR(info.st_mode)) return HistoryError::Write(platform::system_error_text(ENOTDIR));
  // The owner is settled before the mode: a folder private to its owner is of use only when that
  // owner is this user.
  if (info.st_uid != ::getuid()) {
    return HistoryError::Write(fmt::format("{} belongs to another user", path_text(dir)));
  }
  // 077 picks the group and other bits. 0755 & 077 is 055, so the mode is reset to 0700; 0700 &
  // 077 is 0 and chmod is skipped.
  if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    return HistoryError::Write(platform::system_error_text(errno));
  }
  return dir;
}

// --- clock ---------------------------------------------------------------------------------

UnixMillis unix_millis_now() {
  if (current_clock != nullptr) return current_clock->now_millis();
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // UnixMillis is unsigned, so without the clamp a clock reading of -1 would become the greatest
  // 128-bit value and its record would sort as the newest. A reading from an installed clock is
  // passed on as it is.
  return since_epoch.count() < 0 ? 0 : static_cast<UnixMillis>(since_epoch.count());
}

std::string history_timestamp_now() { return unix_millis_text(unix_millis_now()); }

std::string unix_millis_text(UnixMillis millis) {
  std::string digits;
  // std::to_string has no 128-bit form, so the digits are taken from the right: 120 gives "021",
  // reversed below to "120". The loop body runs once even for 0, giving "0" and not an empty text,
  // which parse_unix_millis would refuse.
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(millis % 10)));
    millis /= 10;
  } while (millis != 0);
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::optional<UnixMillis> parse_unix_millis(std::string_view text) { return parse_unsigned_decimal<UnixMillis>(text); }

// Keeps the clock's address, so the clock must outlive this object. Scopes nest by putting back
// the pointer they found, so they must end in reverse order of creation, on the thread that made
// them.
ScopedHistoryClock::ScopedHistoryClock(HistoryClock& clock) : previous_(current_clock) { current_clock = &clock; }
ScopedHistoryClock::~ScopedHistoryClock() { current_clock = previous_; }

// --- ids and file names --------------------------------------------------------------------

std::string lower_hex(const unsigned char* bytes, unsigned int length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: 0xA7 splits into 10 and 7 and is written "a7".
    hex.push_back(kHex[bytes[i] >> 4]);
    hex.push_back(kHex[bytes[i] & 0x0F]);
  }
  return hex;
}

// SHA-256 fills 32 bytes of the buffer, hence 64 digits, in the lower-case form that
// is_valid_blob_id demands.
std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return lower_hex(digest, length);
}

// "." and "/" fall outside the set, so an id can neither climb folders nor bring an extension. "-"
// is allowed although it also separates the parts of a file name, so a name cannot be split at its
// dashes; cursor_file_sequence goes by position instead.
bool is_valid_history_id(std::string_view id) {
  return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Upper-case digits are refused, so one digest has one spelling and one file name.
bool is_valid_blob_id(std::string_view id) {
  return id.size() == 64 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

HistoryResult<fs::path> operation_file_path(const fs::path& root, std::string_view origin_id, std::string_view id) {
  return timed_record_path(history_operations_dir(root), origin_id, id);
}

HistoryResult<fs::path> checkpoint_file_path(const fs::path& root, std::string_view origin_id, std::string_view id) {
  return timed_record_path(history_checkpoints_dir(root), origin_id, id);
}

HistoryResult<fs::path> snapshot_tag_file_path(const fs::path& root, std::string_view tag_id) {
  if (!is_valid_history_id(tag_id)) return invalid_id(tag_id);
  // The name holds no origin and no time, so the same tag id maps to the same path and storing it
  // again replaces the file.
  return history_tags_dir(root) / (std::string(tag_id) + ".json");
}

// Sequence 42 becomes "00000000000000000042". The answer is a bare name, unlike the path functions
// above; write_cursor adds the folder.
HistoryResult<std::string> cursor_file_name(std::string_view origin_id, std::uint64_t sequence, std::string_view id) {
  return record_file_name(origin_id, fmt::format("{:020}", sequence), id);
}

// --- writing -------------------------------------------------------------------------------

namespace {

// The project folder of a file kept below a project's ".norvi": the path before its last
// ".norvi" component; none for the files of the per-user cache.
std::optional<fs::path> project_root_of(const fs::path& path) {
  std::optional<fs::path> root;
  fs::path before;
  for (const fs::path& component : path) {
    // Compared before the component joins `before`, so the root ends just above it:
    // "/p/.norvi/history/tags/x.json" gives "/p". A later match overwrites an earlier one, so for
    // a project kept inside another's side folder the inner project counts.
    if (component == layout::kSideFolder) root = before;
    before /= component;
  }
  return root;
}

// Creates the folders above a history file, refusing a folder below ".norvi" that leads out.
HistoryStatus make_history_folder(const fs::path& path) {
  // A bare name such as "x.json" is refused here and not written to the working directory.
  if (!path.has_parent_path()) return HistoryError::Write("history path has no parent");
  if (const std::optional<fs::path> root = project_root_of(path)) {
    // A folder below ".norvi" that links elsewhere receives nothing.
    if (Status made = platform::create_folders_inside(path.parent_path(), *root); !made) {
      return cannot_write(path.parent_path(), made.message());
    }
  } else {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return cannot_write(path.parent_path(), error_text(ec));
  }
  return {};
}

}  // namespace

HistoryError cannot_write(const fs::path& path, std::string_view message) {
  return HistoryError::Write("cannot access " + path.string() + ": " + std::string(message));
}

HistoryStatus write_atomic(const fs::path& path, std::string_view bytes) {
  if (auto made = make_history_folder(path); !made) return made;
  if (auto written = platform::write_file_atomically(path, bytes); !written) {
    return cannot_write(path, written.message());
  }
  return {};
}

HistoryStatus write_atomic_unsynced(const fs::path& path, std::string_view bytes, bool folder_ready) {
  // Spares a batch the folder work for each file. True also skips the test for folders that lead
  // out, so it may be passed only after a call for the same folder has succeeded.
  if (!folder_ready) {
    if (auto made = make_history_folder(path); !made) return made;
  }
  if (auto written = platform::write_file_atomically_unsynced(path, bytes); !written) {
    return cannot_write(path, written.message());
  }
  return {};
}

HistoryResult<bool> write_new_unsynced(const fs::path& path, std::string_view bytes, bool folder_ready) {
  if (!folder_ready) {
    if (auto made = make_history_folder(path); !made) return made.error();
  }
  auto written = platform::write_new_file_unsynced(path, bytes);
  if (!written) return cannot_write(path, written.message());
  // A name already taken is an answer and not an error, so callers have to look at the value as
  // well as at success.
  return *written;
}

namespace {

// A history record, refused before it is written past the bound its reader keeps to.
HistoryStatus write_history_record(const fs::path& path, std::string_view bytes, std::string_view what) {
  const platform::WriteBound bound{model::ProjectFileKind::history_record, std::string(what)};
  // Comes before any folder or temporary file is made, so a refused record leaves an earlier file
  // at the path as it was.
  if (Status within = platform::check_write_bound(bytes.size(), bound); !within) {
    return HistoryError::Write(within.message());
  }
  return write_atomic(path, bytes);
}

}  // namespace

// The label goes along so that a refusal can tell which step was too large.
HistoryStatus store_history_operation(const fs::path& path, const HistoryOperation& operation) {
  return write_history_record(path, records::write_history_operation_pretty(operation),
                              platform::named_for_refusal("the history step", operation.label));
}

HistoryStatus store_history_cursor(const fs::path& path, const HistoryCursor& cursor) {
  return write_history_record(path, records::write_history_cursor_pretty(cursor), "the history cursor");
}

HistoryStatus store_history_format(const fs::path& path, const HistoryFormat& format) {
  return write_history_record(path, records::write_history_format(format), "the history format");
}

HistoryStatus store_snapshot_tag(const fs::path& path, const HistorySnapshotTag& tag) {
  return write_history_record(path, records::write_history_snapshot_tag_pretty(tag),
                              platform::named_for_refusal("the snapshot", tag.name));
}

// Any JSON value is accepted, but a refusal calls it the checkpoint, so storing another kind of
// value would need its own wording.
HistoryStatus store_history_json(const fs::path& path, const json::Value& value) {
  return write_history_record(path, json::to_pretty_text(value), "the history checkpoint");
}

json::Value history_checkpoint_value(const HistoryCheckpoint& checkpoint) {
  json::Object object;
  object.set("createdAt", checkpoint.created_at);
  object.set("id", checkpoint.id);
  object.set("operationId", checkpoint.operation_id ? json::Value(*checkpoint.operation_id) : json::Value());
  object.set("originId", checkpoint.origin_id);
  // checkpoint_project_blob looks this key up by the same name; renaming it on one side only would
  // make the blob seem absent.
  object.set("projectBlob", checkpoint.project_blob);
  return object;
}

// --- reading -------------------------------------------------------------------------------

HistoryResult<HistoryOperation> load_history_operation(const fs::path& path) {
  return load_record<HistoryOperation>(path, records::history_operation_from_json);
}

// The shape is not checked: any text that parses as JSON loads, and the fields are looked for
// afterwards.
HistoryResult<json::Value> load_history_json(const fs::path& path) {
  return load_record<json::Value>(path, [](std::string_view text) { return json::parse_json_value(text); });
}

std::optional<std::string> checkpoint_project_blob(const json::Value& checkpoint) {
  const json::Value* blob = checkpoint.find("projectBlob");
  // A missing member and one of another type are treated alike. The string is not tested with
  // is_valid_blob_id, so a caller that builds a file name from it has to do so.
  if (blob == nullptr || !blob->is_string()) return std::nullopt;
  return blob->as_string();
}

std::optional<HistorySnapshotTag> read_snapshot_tag_file(const fs::path& path) {
  auto tag = load_record<HistorySnapshotTag>(path, records::history_snapshot_tag_from_json);
  if (!tag) return std::nullopt;
  return std::move(tag).value();
}

std::optional<std::uint32_t> read_history_format(const fs::path& root) {
  for (const std::string_view name : {kFormatV3FileName, kFormatV2FileName}) {
    auto format = load_record<HistoryFormat>(history_dir(root) / name, records::history_format_from_json);
    // A damaged "format-v3.json" falls through to "format-v2.json". Whatever version is found is
    // answered, supported or not; check_history_format is the one that refuses.
    if (format) return format->version;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> newer_history_format(const fs::path& root) {
  std::optional<std::uint32_t> newest;
  // Lets through only versions above this program's own and keeps the highest, so the order in
  // which the markers are met does not matter.
  const auto take = [&](std::uint32_t version) {
    if (version > records::kHistoryFormatVersion && (!newest || version > *newest)) newest = version;
  };
  // A newer version leaves the markers of the formats before its own, as this one leaves
  // "format-v2.json": its own marker is a name of a later version.
  for (const platform::FolderEntry& entry : platform::list_folder(history_dir(root)).entries) {
    const std::string& name = entry.name;
    constexpr std::string_view prefix = "format-v", suffix = ".json";
    // Prefix and suffix take 8 + 5 = 13 characters. "format-v.json" has just those and is skipped;
    // "format-v12.json" has 15, which leaves the 2 digits "12".
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) continue;
    const std::string_view digits =
        std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // With at most 9 digits the number is at most 999999999, which fits 32 bits and keeps
    // std::stoul from throwing.
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    take(static_cast<std::uint32_t>(std::stoul(std::string(digits))));
  }
  for (const std::string_view name : {kFormatV3FileName, kFormatV2FileName}) {
    // The name does not settle the version: a "format-v3.json" whose content says 5 counts as 5.
    if (auto format = load_record<HistoryFormat>(history_dir(root) / name, records::history_format_from_json)) {
      take(format->version);
    }
  }
  return newest;
}

HistoryResult<std::optional<std::uint32_t>> check_history_format(const fs::path& root) {
  // Has to come first: an older marker left beside the newer one would otherwise load well and let
  // this version work on a history it does not know.
  if (const std::optional<std::uint32_t> newer = newer_history_format(root)) {
    return HistoryError::Malformed(fmt::format("unsupported history format version {}", *newer));
  }
  std::optional<HistoryError> first_failure;
  for (const std::string_view name : {kFormatV3FileName, kFormatV2FileName}) {
    const fs::path path = history_dir(root) / name;
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link whose target is gone counts as present
    // and ends as a failure to load, not as a missing marker.
    const bool present = fs::exists(fs::symlink_status(path, ec));
    // An absent file may be reported through ec too. That is the ordinary case and must not be
    // kept as a failure.
    if (ec && ec != std::errc::no_such_file_or_directory) {
      if (!first_failure) first_failure = read_failure(path, error_text(ec));
      continue;
    }
    if (!present) continue;
    auto format = load_record<HistoryFormat>(path, records::history_format_from_json);
    if (!format) {
      // Kept and not returned, so that the second marker can still answer. With a damaged
      // "format-v3.json", a "format-v2.json" saying 2 gives 2; without that file the kept failure
      // is returned.
      if (!first_failure) first_failure = format.error();
      continue;
    }
    // A marker that parses but holds another version, such as 1, ends the search at once, and the
    // remaining marker is not consulted.
    if (format->version != 2 && format->version != 3) {
      return HistoryError::Malformed(fmt::format("unsupported history format version {}", format->version));
    }
    return std::optional<std::uint32_t>(format->version);
  }
  if (first_failure) return *first_failure;
  return std::optional<std::uint32_t>();
}

// --- listing -------------------------------------------------------------------------------

namespace {

// A record's file: a JSON file that no other program left.
bool json_name(std::string_view name) {
  // Only the last extension counts and its case matters: "a.json.bak" and "a.JSON" are refused.
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && name.substr(dot + 1) == "json" && !platform::left_by_other_programs(name);
}

}  // namespace

HistoryResult<std::vector<std::string>> list_dir_json_names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error code is not looked at, as a folder that was never made is an ordinary state and
  // lists as empty.
  if (!fs::is_directory(folder, ec)) return names;
  auto entries = platform::list_folder(folder);
  if (!entries) return read_failure(folder, entries.message());
  for (platform::FolderEntry& entry : entries.entries) {
    if (json_name(entry.name)) names.push_back(std::move(entry.name));
  }
  return names;
}

HistoryResult<bool> dir_holds_json_entry(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  const auto first =
      platform::first_in_folder(folder, [](const platform::FolderEntry& entry) { return json_name(entry.name); });
  if (!first) return read_failure(folder, first.message());
  // Success without entries means that no name matched. The test is the json_name of the full
  // listing, so the two agree on what counts as a record.
  return !first.entries.empty();
}

HistoryResult<std::vector<fs::path>> list_dir_entries(const fs::path& folder) {
  auto names = list_dir_json_names(folder);
  if (!names) return names.error();
  std::vector<fs::path> paths;
  paths.reserve(names->size());
  for (const std::string& name : *names) paths.push_back(folder / name);
  return paths;
}

HistoryResult<std::vector<HistoryOperation>> list_operations(const fs::path& root) {
  auto listed = readable_records<HistoryOperation>(history_operations_dir(root), [](const fs::path& path) {
    auto operation = load_history_operation(path);
    return operation ? std::optional<HistoryOperation>(std::move(operation).value()) : std::nullopt;
  });
  if (!listed) return listed.error();
  std::vector<HistoryOperation> operations = std::move(listed).value();
  // Compared as numbers, because as text "999" would rank above "1000".
  std::stable_sort(operations.begin(), operations.end(), [](const HistoryOperation& a, const HistoryOperation& b) {
    return parse_unix_millis(a.created_at).value_or(0) > parse_unix_millis(b.created_at).value_or(0);
  });
  return operations;
}

HistoryResult<std::vector<HistorySnapshotTag>> list_snapshot_tags(const fs::path& root) {
  return readable_records<HistorySnapshotTag>(history_tags_dir(root), read_snapshot_tag_file);
}

// --- cursor --------------------------------------------------------------------------------

std::optional<std::uint64_t> cursor_file_sequence(std::string_view file_name, std::string_view origin_id) {
  if (!file_name.ends_with(".json")) return std::nullopt;
  const std::string_view stem = file_name.substr(0, file_name.size() - 5);
  const std::size_t o = origin_id.size();
  // The 2 stands for the two dashes. For origin "ab" the stem "ab-00000000000000000042-x" has
  // dashes at 2 and 23 and its digits at 3 to 22, which gives 42. The length is tested first, so
  // the indexing below stays inside the stem.
  if (stem.size() < o + kCursorSequenceDigits + 2 || stem.substr(0, o) != origin_id) return std::nullopt;
  if (stem[o] != '-' || stem[o + kCursorSequenceDigits + 1] != '-') return std::nullopt;
  // Twenty digits can exceed 64 bits: twenty nines give none, and such a file is not taken for a
  // cursor.
  return parse_unsigned_decimal<std::uint64_t>(stem.substr(o + 1, kCursorSequenceDigits));
}

namespace {

// The cursor of the greatest sequence that reads among the origin's cursor files, none when none
// does, and the greatest sequence seen (0 without files).
struct CursorFound {
  std::optional<HistoryCursor> cursor;
  std::uint64_t greatest = 0;
};

HistoryResult<CursorFound> find_current_cursor(std::string_view origin_id, const fs::path& root) {
  auto files = origin_cursor_files(origin_id, root);
  if (!files) return files.error();
  if (files->empty()) return CursorFound{};
  std::stable_sort(files->begin(), files->end(),
                   [](const CursorFile& a, const CursorFile& b) { return a.sequence > b.sequence; });
  const std::uint64_t greatest = files->front().sequence;
  for (const auto& file : *files) {
    auto cursor = load_record<HistoryCursor>(file.path, records::history_cursor_from_json);
    if (cursor) {
      // Say file 7 is damaged and file 6 loads: the cursor is answered with sequence 7, so the
      // next write makes 8 and removes both. Left at 6, the next write would make 7 and tie with
      // the damaged file.
      if (file.sequence != greatest) cursor->sequence = std::max(cursor->sequence, greatest);
      return CursorFound{std::move(cursor).value(), greatest};
    }
    // A file that cannot be read may still hold the current cursor, so falling back to an older
    // one could bring back a past state. Text that does not parse offers nothing to wait for and
    // is skipped.
    if (cursor.error().kind() == HistoryErrorKind::read) return cursor.error();
    report_history_notice("skipped damaged history cursor " + cursor.error().message());
  }
  return CursorFound{std::nullopt, greatest};
}

}  // namespace

HistoryResult<HistoryCursor> read_current_cursor(std::string_view origin_id, const fs::path& root) {
  auto found = find_current_cursor(origin_id, root);
  if (!found) return found.error();
  if (found->cursor) return std::move(*found->cursor);
  // Continues from the greatest number seen even when every file was damaged. Without files it is
  // 0, so the first cursor written gets 1.
  return fresh_cursor(origin_id, found->greatest);
}

HistoryResult<std::optional<HistoryCursor>> read_written_cursor(std::string_view origin_id, const fs::path& root) {
  auto found = find_current_cursor(origin_id, root);
  if (!found) return found.error();
  // None covers both an origin without cursor files and one whose files are all damaged.
  return std::move(found->cursor);
}

HistoryResult<HistoryCursor> write_cursor(std::string_view origin_id, const fs::path& root,
                                          std::uint64_t previous_sequence, std::optional<std::string> operation_id,
                                          std::vector<std::string> redo_operation_ids,
                                          std::optional<std::string> aligned_blob) {
  // The number comes from the caller and not from the folder, so `previous_sequence` should be
  // that of the cursor last read or written; a smaller one could leave the new file ranked below
  // an existing one.
  HistoryCursor cursor = fresh_cursor(origin_id, previous_sequence + 1);
  cursor.operation_id = std::move(operation_id);
  cursor.redo_operation_ids = std::move(redo_operation_ids);
  cursor.aligned_blob = std::move(aligned_blob);
  auto name = cursor_file_name(origin_id, cursor.sequence, cursor.id);
  if (!name) return name.error();
  // Stored before anything is deleted: if this fails, the older files are untouched and the
  // previous cursor stays current.
  if (auto stored = store_history_cursor(history_cursors_dir(root) / *name, cursor); !stored) return stored.error();
  auto files = origin_cursor_files(origin_id, root);
  if (!files) return files.error();
  for (const auto& file : *files) {
    // Strictly lower, so the file just written is kept, as is one of equal or greater sequence. A
    // failed removal is ignored because a leftover loses to the greater sequence when the cursor
    // is next read.
    if (file.sequence < cursor.sequence) {
      (void)platform::remove_file_inside(root, file.path);
    }
  }
  return cursor;
}

// --- installation and side files -----------------------------------------------------------

std::string load_origin_id() {
  const fs::path path = history_cache_dir() / "origin-id";
  if (auto text = platform::read_regular_file(path, model::read_budget(model::DataFileKind::history_origin_id))) {
    const std::string_view trimmed = model::trim_white_space(*text);
    if (is_valid_history_id(trimmed)) return std::string(trimmed);
    // A missing or empty file is replaced without a word; only text that is there but unfit as an
    // id is reported.
    if (!trimmed.empty()) report_history_notice("replaced invalid origin id in " + path_text(path));
  }
  std::string id = model::new_record_id();
  // Storing is best effort. When it fails the id still serves this caller, but a later call finds
  // nothing stored and makes another id, which starts a cursor chain of its own.
  if (ensure_history_cache_dir()) (void)write_atomic(path, id);
  return id;
}

HistoryStatus collect_side_files(const fs::path& root, const fs::path& path, std::uint64_t max_bytes,
                                 SideFiles& files) {
  // The set lives for one call, so a folder given to two calls is walked in both.
  std::set<FileId> walked;
  fs::path base = root.lexically_normal();
  // "/p/" stays "/p/" when normalized and has an empty last component; dropping that gives "/p".
  // The root folder "/" has no relative part and is left as it is.
  if (!base.has_filename() && base.has_relative_path()) base = base.parent_path();
  return collect_below(base, path.lexically_normal(), max_bytes, files, walked);
}

}  // namespace norvi::history
