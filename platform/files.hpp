#pragma once

#include <cstdint>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/model/read_budgets.hpp"

namespace norvi::platform {

// Writes `bytes` to a temporary file beside `target`, flushes it to disk and renames it over
// `target`, so that readers see the old content or the new one, never a torn file. An
// existing target keeps its permission bits. On failure the target is untouched, no
// temporary file is left behind, and the error's message is the system's description.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// As write_file_atomically, for a file the program keeps under `root` (a project folder, a data
// folder): the missing folders above `target` are made inside the root, and the file is written
// only when the folder that holds it resolves inside the root (checked on the open folder, so a
// link put on the way meanwhile is caught too); else nothing is made and the message is
// kFolderLeadsOutside. A link at `target` is replaced, never written through, and the temporary
// file is a fresh name made exclusively. Every file the program keeps is written through this.
Status write_file_inside(const std::filesystem::path& root, const std::filesystem::path& target,
                         std::string_view bytes);

// A file of a project is written only within the bound its reader keeps to (the kind's row of
// model::kReadBudgets), so that the program never writes a file it then refuses to read. `what`
// names what the file holds, for the refusal: "the card \"Harbour\"" (named_for_refusal), "the
// field catalogue".
struct WriteBound {
  model::ProjectFileKind kind;
  std::string what;
};

// A record named in a refusal: its kind and its name between quotes, the name cut to 40
// characters and "…" (a name can be what is too long); the kind alone for an empty name.
std::string named_for_refusal(std::string_view kind, std::string_view name);

// Refuses `size` bytes past the bound of `bound.kind`: "<what> would make a file larger than 64 MB,
// the most that is read of such a file". The writers below check it before anything is made.
Status check_write_bound(std::uint64_t size, const WriteBound& bound);

// write_file_inside for a project file of a kind: bytes past its bound are refused with
// check_write_bound's message and nothing is written.
Status write_file_inside(const std::filesystem::path& root, const std::filesystem::path& target,
                         std::string_view bytes, const WriteBound& bound);

// The steps of write_file_inside for a caller that renames the file into place itself (and
// retries, or moves the old file aside first): writes `bytes` to a temporary file of its own
// beside `target` (a fresh name of the is_atomic_write_temp_name form, made exclusively, never
// through a link, in a folder made inside the root and checked as write_file_inside checks it),
// flushed; answers its path.
Result<std::filesystem::path> write_temp_file_inside(const std::filesystem::path& root,
                                                     const std::filesystem::path& target, std::string_view bytes);

// write_temp_file_inside for a project file of a kind, refused as write_file_inside refuses it.
Result<std::filesystem::path> write_temp_file_inside(const std::filesystem::path& root,
                                                     const std::filesystem::path& target, std::string_view bytes,
                                                     const WriteBound& bound);

// kFolderLeadsOutside as an error code, for the steps below that keep the system's error numbers.
std::error_code folder_leads_outside();

// Renames `from` to `to` (replacing it), for files the program keeps under `root`: refused with
// folder_leads_outside() when the folder of either does not resolve inside the root (checked on
// the open folders, as write_file_inside checks). A link at `from` or `to` is renamed or
// replaced itself, never followed. Other failures carry the system's error number.
std::error_code rename_inside(const std::filesystem::path& root, const std::filesystem::path& from,
                              const std::filesystem::path& to);

// Deletes the file (or the link itself) at `file`, refused as rename_inside refuses when its
// folder does not resolve inside `root`; a missing file answers ENOENT.
std::error_code remove_file_inside(const std::filesystem::path& root, const std::filesystem::path& file);

// Whether a file name has the form of write_file_atomically's temporary files
// ("." + the target's name + ".tmp-" + ten lower-case letters or digits).
bool is_atomic_write_temp_name(std::string_view file_name);

// When this program was loaded, on the clock of file times.
std::filesystem::file_time_type process_start_time();

// Deletes the temporary files that interrupted atomic writes left in `folder` and below it:
// regular files with the temporary name form, last written before `older_than`. Symbolic
// links are never followed or deleted. Answers the paths deleted; what cannot be listed or
// deleted is left alone.
std::vector<std::filesystem::path> remove_stale_write_temps(const std::filesystem::path& folder,
                                                            std::filesystem::file_time_type older_than);

// The whole content of a regular file of at most `max_bytes` bytes, for what comes from outside
// (a project folder, an import, the network): a link is followed, and what is at its end must be
// a regular file (a folder, a device or a FIFO is refused with kNotRegularFile, a FIFO without
// waiting for a writer); a larger file is refused with too_large_text(max_bytes) before it is
// read, and so is one that grows past the bound while it is read. The messages read after the
// path; other failures carry the system's description.
inline constexpr std::string_view kNotRegularFile = "is not a regular file";
Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// As read_regular_file, for a file of text: any byte-order mark before the text (the file saved by
// another editor, or copied from another system) is no part of it.
Result<std::string> read_text_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// A file of a project, read as its kind's row of model::kReadBudgets says: within the kind's
// bound, and, for a kind of text, as read_text_file reads it and refused when it is not UTF-8
// (base::not_utf8_message: "stream did not contain valid UTF-8: it is UTF-16 text ..."). Every
// reader of a project file reads it through this, so that a file another editor saved reads the
// same whatever its kind. A refusal is noted among the files not read (unread_files.hpp), and a
// file read whole is taken off them.
Result<std::string> read_project_file(const std::filesystem::path& path, model::ProjectFileKind kind);

// As read_project_file, with none when nothing is at the path.
Result<std::optional<std::string>> read_project_file_if_present(const std::filesystem::path& path,
                                                                model::ProjectFileKind kind);

// As read_regular_file, with none when nothing is at the path (or a link there leads nowhere).
Result<std::optional<std::string>> read_regular_file_if_present(const std::filesystem::path& path,
                                                                std::uint64_t max_bytes);

// As read_text_file, with none when nothing is at the path.
Result<std::optional<std::string>> read_text_file_if_present(const std::filesystem::path& path,
                                                             std::uint64_t max_bytes);

// "is larger than 64 MB, the most that is read of such a file": the refusal of a file past its bound.
std::string too_large_text(std::uint64_t max_bytes);

// Whether `inner` is `outer` or lies below it, compared component by component (a trailing
// separator of `outer` is ignored). Nothing is resolved.
bool path_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

// Whether `path` (which may not exist yet) is `root` or lies below it once symbolic links are
// resolved as far as each exists; false when either cannot be resolved.
bool resolves_inside(const std::filesystem::path& path, const std::filesystem::path& root);

// Creates `folder` and any missing folder above it up to `root`, refusing (before anything is
// made, and again after) a folder that resolves outside `root`: a symbolic link on the way that
// leads out of the project must not receive new folders or files. The refusal's message is
// kFolderLeadsOutside. `root` itself is never made: a root that is gone (a project folder moved
// or deleted while something was still to be written into it) fails with the system's "No such
// file or directory" rather than coming back at the old place. Other failures carry the system's
// description. A new project's folder is made by what creates it, the program's own folders with
// create_own_folder.
inline constexpr std::string_view kFolderLeadsOutside = "the folder leads outside the project folder";
Status create_folders_inside(const std::filesystem::path& folder, const std::filesystem::path& root);

// Makes one of the program's own folders (in its data, configuration or cache folders, never in
// a project) with every missing folder above it, so that writes into it may take it as their root.
Status create_own_folder(const std::filesystem::path& folder);

// Why a path given as text cannot name a place to write, or none: it is empty, holds a NUL
// character (which would cut it short on its way to the system) or is relative (it would be
// taken against whatever folder the process runs in). The reason reads after the path:
// "is empty", "holds a NUL character", "is not an absolute path".
std::optional<std::string_view> unusable_path_reason(std::string_view text);

// A path argument naming a place to write, refused with its reason: "the <what> \"<path>\"
// <reason>", a NUL shown as "\0".
Status check_target_path(std::string_view text, std::string_view what);


// Whether anything (a file, a folder, a link, even a dangling one) is at the path.
bool path_taken(const std::filesystem::path& path);

// The identity of a file on its volume (links followed), or none when it cannot be resolved.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// The system's description of an errno value ("No such file or directory").
std::string system_error_text(int error_number);

// One entry of a folder as its listing tells it; a link is a link, never followed.
enum class FolderEntryKind { file, folder, link, other };
struct FolderEntry {
  std::string name;
  FolderEntryKind kind = FolderEntryKind::other;
  friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

// The entries of a folder ("." and ".." left out) in the byte order of their names, so that
// nothing made from a listing depends on the order a file system keeps (another in a copy, a
// synced folder, another kind of volume). A missing folder lists nothing; a folder that cannot
// be read, or whose listing fails part way, lists nothing and keeps the system's error number.
struct FolderListing {
  std::vector<FolderEntry> entries;
  int error_number = 0;  // 0: listed whole
  bool missing = false;   // nothing is at the path (listed whole, as empty)
  explicit operator bool() const { return error_number == 0; }
  // The system's description of the failure, or of a missing folder ("Permission denied", "No
  // such file or directory").
  std::string message() const { return system_error_text(missing ? ENOENT : error_number); }
};
FolderListing list_folder(const std::filesystem::path& folder);
// The first entry `wanted` accepts, looked for in the order the file system keeps, for a question
// no order changes (whether there is one): the listing holds it, or nothing when no entry is
// wanted; missing and failing folders as list_folder.
FolderListing first_in_folder(const std::filesystem::path& folder,
                              const std::function<bool(const FolderEntry&)>& wanted);

// Whether a folder entry of this name is a file another system or program leaves beside a folder's
// own files rather than one of them, whatever it holds: a Mac's AppleDouble "._Name" (beside each
// file it copies to a FAT, exFAT or SMB volume) and ".DS_Store"; Windows' "Thumbs.db",
// "ehthumbs.db" and "desktop.ini" (letter case aside); editors' owner, lock, swap, auto-save and
// backup files ("~$Name", ".~lock.Name#", ".#Name", ".Name.swp", "#Name#", "Name~"); partial
// downloads of browsers and sync tools ("Name.part", "Name.crdownload", ".syncthing.Name.tmp",
// "~syncthing~Name.tmp") and a cloud drive's placeholder of a file not yet downloaded
// (".Name.icloud"). Every reader that lists a folder of a project passes over such an entry
// before it looks at the name any further.
bool left_by_other_programs(std::string_view name);

// Moves `from` to `to` unless something already exists at `to` (never replaces it).
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// 1+ ASCII letters, digits, "-" and "_": safe as a part of a file name.
bool is_file_name_part(std::string_view text);

// Before a write replaces `file` (a file of JSON text): when it exists and is not UTF-8 or
// `readable` refuses its content (read as read_text_file reads it, so without a byte-order mark
// its readers pass over),
// or it is no regular file (a FIFO, a device; a folder is left alone) or larger than `max_bytes`,
// moves it to
// "<name>.corrupt" (replacing an older one). Answers the line to log when it found such a file.
// A file noted among the files not read is noted as its kept copy from then on (unread_files.hpp).
std::optional<std::string> keep_unreadable_aside(const std::filesystem::path& file, std::uint64_t max_bytes,
                                                 const std::function<bool(std::string_view)>& readable);
// The same for a file kept under `root`: the move is rename_inside's, refused when the folder
// leads outside the root.
std::optional<std::string> keep_unreadable_aside_inside(const std::filesystem::path& root,
                                                        const std::filesystem::path& file, std::uint64_t max_bytes,
                                                        const std::function<bool(std::string_view)>& readable);

}  // namespace norvi::platform
