#include "platform/files.hpp"
#include "platform/file_sync.hpp"
#include "platform/kept_folders.hpp"
#include "platform/unread_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "core/base/at_once.hpp"
#include "core/base/file_name_length.hpp"
#include "core/base/foreign_text.hpp"
#include "core/base/text.hpp"
#include "core/base/utf8.hpp"

namespace norvi::platform {

namespace {

// Temporary files of write_file_atomically are "." + the target's name + ".tmp-" + this many
// characters of kSuffixDigits.
constexpr std::string_view kTempInfix = ".tmp-";
constexpr std::size_t kSuffixLength = 10;
constexpr std::string_view kSuffixDigits = "0123456789abcdefghijklmnopqrstuvwxyz";
// Folder walks of the cleanup stop this deep below the folder they start from.
constexpr int kMaxCleanupDepth = 32;

// Read when the program is loaded: files this process writes are never older.
const std::filesystem::file_time_type process_start = std::filesystem::file_time_type::clock::now();

std::string random_suffix() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  std::string suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i) suffix.push_back(kSuffixDigits[engine() % kSuffixDigits.size()]);
  return suffix;
}

void remove_stale_below(const std::filesystem::path& folder, std::filesystem::file_time_type older_than, int depth,
                        std::vector<std::filesystem::path>& removed) {
  namespace fs = std::filesystem;
  // The entries are read with their types as the folder gives them: a project's folders hold
  // thousands of files, and a path made for each would cost more than the walk itself. A link
  // is never followed, to a folder or to a file.
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> folders;
  std::vector<std::string> temps;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
    }
    if (type == DT_DIR) {
      if (depth < kMaxCleanupDepth) folders.emplace_back(name);
    } else if (type == DT_REG && is_atomic_write_temp_name(name)) {
      temps.emplace_back(name);
    }
  }
  ::closedir(dir);
  for (const std::string& name : temps) {
    const fs::path path = folder / name;
    std::error_code time_ec;
    const fs::file_time_type written = fs::last_write_time(path, time_ec);
    if (time_ec || written >= older_than) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(path);
  }
  for (const std::string& name : folders) remove_stale_below(folder / name, older_than, depth + 1, removed);
}

Error last_error() { return make_error(system_error_text(errno)); }

}  // namespace

namespace {

// Reads the folder's entries in the order the file system keeps, handing each to `take` until it
// answers false.
FolderListing read_folder(const std::filesystem::path& folder, const std::function<bool(FolderEntry&&)>& take) {
  FolderListing listing;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT) {
      listing.missing = true;
    } else {
      listing.error_number = errno;
    }
    return listing;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> open_dir(dir, &::closedir);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) listing.error_number = errno;
      return listing;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : S_ISLNK(info.st_mode) ? DT_LNK : DT_UNKNOWN;
      }
    }
    const FolderEntryKind kind = type == DT_REG   ? FolderEntryKind::file
                                 : type == DT_DIR ? FolderEntryKind::folder
                                 : type == DT_LNK ? FolderEntryKind::link
                                                  : FolderEntryKind::other;
    if (!take({std::string(name), kind})) return listing;
  }
}

}  // namespace

FolderListing list_folder(const std::filesystem::path& folder) {
  std::vector<FolderEntry> entries;
  FolderListing listing = read_folder(folder, [&](FolderEntry&& entry) {
    entries.push_back(std::move(entry));
    return true;
  });
  if (!listing) return listing;
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  listing.entries = std::move(entries);
  return listing;
}

FolderListing first_in_folder(const std::filesystem::path& folder,
                              const std::function<bool(const FolderEntry&)>& wanted) {
  std::optional<FolderEntry> found;
  FolderListing listing = read_folder(folder, [&](FolderEntry&& entry) {
    if (!wanted(entry)) return true;
    found = std::move(entry);
    return false;
  });
  if (listing && found) listing.entries.push_back(std::move(*found));
  return listing;
}

std::string system_error_text(int error_number) {
  std::array<char, 256> buffer{};
  // The GNU strerror_r answers a pointer that may or may not be the buffer.
  const char* text = strerror_r(error_number, buffer.data(), buffer.size());
  return text != nullptr ? std::string(text) : std::string("error ") + std::to_string(error_number);
}

bool path_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

bool resolves_inside(const std::filesystem::path& path, const std::filesystem::path& root) {
  std::error_code ec;
  const std::filesystem::path real_path = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const std::filesystem::path real_root = std::filesystem::weakly_canonical(root, ec);
  if (ec) return false;
  return path_within(real_path, real_root);
}

Status create_own_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return make_error(system_error_text(ec.value()));
  return {};
}

Status create_folders_inside(const std::filesystem::path& folder, const std::filesystem::path& root) {
  if (std::optional<std::string> refused = kept_folder_refusal(root)) return make_error(std::move(*refused));
  if (!resolves_inside(folder, root)) return make_error(std::string(kFolderLeadsOutside));
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return make_error(system_error_text(ec ? ec.value() : ENOENT));
  std::filesystem::create_directories(folder, ec);
  if (ec) return make_error(ec.message());
  // A link put in place meanwhile is caught here, before anything is written below it.
  if (!resolves_inside(folder, root)) return make_error(std::string(kFolderLeadsOutside));
  return {};
}

std::optional<std::string_view> unusable_path_reason(std::string_view text) {
  if (text.empty()) return "is empty";
  if (text.find('\0') != std::string_view::npos) return "holds a NUL character";
  if (!std::filesystem::path(text).is_absolute()) return "is not an absolute path";
  return std::nullopt;
}

Status check_target_path(std::string_view text, std::string_view what) {
  const std::optional<std::string_view> reason = unusable_path_reason(text);
  if (!reason) return {};
  return make_error("the " + std::string(what) + " \"" +
                    base::replace_all(std::string(text), std::string_view("\0", 1), "\\0") + "\" " +
                    std::string(*reason));
}

namespace {

// Writes all of `bytes` to the descriptor.
Status write_all(int fd, std::string_view bytes) {
  const char* cursor = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, cursor, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    cursor += written;
    left -= static_cast<std::size_t>(written);
  }
  return {};
}

// A folder opened to write files into, by descriptor, so that every step after the check
// works on the folder that was checked, whatever is renamed or linked meanwhile.
class WriteFolder {
 public:
  explicit WriteFolder(int fd) : fd_(fd) {}
  ~WriteFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  WriteFolder(const WriteFolder&) = delete;
  WriteFolder& operator=(const WriteFolder&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The folder's real path as the system names the open descriptor.
std::optional<std::filesystem::path> descriptor_path(int fd) {
  std::array<char, 4096> buffer{};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t got = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  if (got <= 0) return std::nullopt;
  return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(got)));
}

// The refusal of a folder that resolves outside its root, as an error code.
class LeadsOutsideCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "norvi.leads-outside"; }
  std::string message(int) const override { return std::string(kFolderLeadsOutside); }
};

const LeadsOutsideCategory leads_outside_category;

// Opens `folder` for writing into it; with a root, only when its real path lies inside the
// root's real path, checked again on the descriptor once it is open. Answers the descriptor or
// the failure (the system's error number, or folder_leads_outside()).
int open_folder_checked(const std::filesystem::path& folder, const std::filesystem::path* root, std::error_code& failure) {
  if (root == nullptr) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) failure = std::error_code(errno, std::generic_category());
    return fd;
  }
  std::error_code ec;
  const std::filesystem::path real_root = std::filesystem::canonical(*root, ec);
  if (ec) {
    failure = ec;
    return -1;
  }
  const std::filesystem::path real_folder = std::filesystem::canonical(folder, ec);
  if (ec) {
    // A folder that is not there is refused as leading outside when a link on its way does.
    failure = resolves_inside(folder, *root) ? ec : folder_leads_outside();
    return -1;
  }
  if (!path_within(real_folder, real_root)) {
    failure = folder_leads_outside();
    return -1;
  }
  const int fd = ::open(real_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    failure = errno == ELOOP || errno == ENOTDIR ? folder_leads_outside() : std::error_code(errno, std::generic_category());
    return -1;
  }
  // A folder on the way swapped for a link between the check and the opening is caught here.
  const std::optional<std::filesystem::path> opened = descriptor_path(fd);
  if (opened && !path_within(*opened, real_root)) {
    ::close(fd);
    failure = folder_leads_outside();
    return -1;
  }
  return fd;
}

Result<int> open_write_folder(const std::filesystem::path& folder, const std::filesystem::path* root) {
  std::error_code failure;
  const int fd = open_folder_checked(folder, root, failure);
  if (fd < 0) return make_error(failure.message());
  return fd;
}

// A temporary file made in an open folder under a fresh name, removed unless released.
class TempAt {
 public:
  TempAt(int dir, std::string name, int fd) : dir_(dir), name_(std::move(name)), fd_(fd) {}
  ~TempAt() {
    if (fd_ >= 0) ::close(fd_);
    if (!released_) ::unlinkat(dir_, name_.c_str(), 0);
  }
  TempAt(const TempAt&) = delete;
  TempAt& operator=(const TempAt&) = delete;
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }
  void release() { released_ = true; }

 private:
  int dir_;
  std::string name_;
  int fd_;
  bool released_ = false;
};

// Makes a temporary file of its own for `target_name` in the open folder: a name no file has,
// made exclusively, never through a link. The target's name is cut back as far as a name of one
// file name's length needs (base::stem_fitting), so that a target of the longest name still has one.
Result<std::unique_ptr<TempAt>> make_temp_at(int dir, const std::string& target_name) {
  const std::string_view start = base::stem_fitting(target_name, 1 + kTempInfix.size() + kSuffixLength);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = "." + std::string(start) + std::string(kTempInfix) + random_suffix();
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<TempAt>(dir, std::move(name), fd);
    if (errno != EEXIST) return last_error();
  }
  return last_error();
}

// The folder and name of a target file; the name must name a file.
struct FolderAndName {
  std::filesystem::path folder;
  std::string name;
};
std::optional<FolderAndName> split_target(const std::filesystem::path& target) {
  FolderAndName split{target.has_parent_path() ? target.parent_path() : ".", target.filename().string()};
  if (split.name.empty() || split.name == "." || split.name == "..") return std::nullopt;
  return split;
}

// Makes the folder a write goes to when it is not there yet. Most writes go to a folder that is,
// and the opening that follows checks it against the root anyway, so it is resolved only then.
Status make_missing_folder_inside(const std::filesystem::path& folder, const std::filesystem::path& root) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return {};
  return create_folders_inside(folder, root);
}

Status write_atomically(const std::filesystem::path& target, std::string_view bytes, bool durable,
                        const std::filesystem::path* root) {
  const std::optional<FolderAndName> split = split_target(target);
  if (!split) return make_error(system_error_text(EISDIR));
  const std::string& name = split->name;
  Result<int> opened = open_write_folder(split->folder, root);
  if (!opened) return opened.error();
  WriteFolder folder(*opened);

  // The file it replaces, never through a link: a link at the target is replaced, not written through.
  struct stat existing {};
  const bool exists = ::fstatat(folder.fd(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return make_error(system_error_text(EISDIR));

  Result<std::unique_ptr<TempAt>> made = make_temp_at(folder.fd(), name);
  if (!made) return made.error();
  TempAt& temp = **made;
  if (exists && S_ISREG(existing.st_mode) && ::fchmod(temp.fd(), existing.st_mode & 07777) != 0) return last_error();
  if (Status written = write_all(temp.fd(), bytes); !written) return written;
  if (durable && ::fsync(temp.fd()) != 0) return last_error();
  if (temp.close() != 0) return last_error();
  if (::renameat(folder.fd(), temp.name().c_str(), folder.fd(), name.c_str()) != 0) return last_error();
  temp.release();
  // Make the rename itself durable.
  if (durable) ::fsync(folder.fd());
  return {};
}

// Flushes one file or folder by path.
Status sync_path(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return last_error();
  if (::fsync(fd) != 0) {
    const Error error = last_error();
    ::close(fd);
    return error;
  }
  ::close(fd);
  return {};
}

// Up to this many files are flushed one by one; more, and the file system is flushed at once
// where that makes them durable.
constexpr std::size_t kFilesSyncedOneByOne = 16;

// Whether the file system holding `folder` makes every file durable with one syncfs.
Result<bool> flushed_at_once(const std::filesystem::path& folder) {
  struct statfs info {};
  if (::statfs(folder.c_str(), &info) != 0) return last_error();
  // The types are 32-bit numbers; where f_type is a 32-bit signed word, the high ones read as
  // negative.
  return syncfs_makes_files_durable(static_cast<std::uint32_t>(info.f_type));
}

}  // namespace

bool syncfs_makes_files_durable(std::uint64_t file_system_type) {
  // Local file systems whose syncfs writes back every dirty file and flushes the device, as an
  // fsync of each would. A FUSE mount's syncfs hands the files to its server without asking it
  // to flush them (an fsync does ask), so there the files could still be lost while one written
  // after them and flushed on its own is kept; network shares and file systems not listed are
  // not known to do better, and are flushed file by file.
  constexpr std::uint64_t kExt2To4 = 0xEF53;
  constexpr std::uint64_t kXfs = 0x58465342;
  constexpr std::uint64_t kBtrfs = 0x9123683E;
  constexpr std::uint64_t kF2fs = 0xF2F52010;
  constexpr std::uint64_t kBcachefs = 0xCA451A4E;
  switch (file_system_type) {
    case kExt2To4:
    case kXfs:
    case kBtrfs:
    case kF2fs:
    case kBcachefs:
      return true;
    default:
      return false;
  }
}

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  return write_atomically(target, bytes, true, nullptr);
}

Status write_file_inside(const std::filesystem::path& root, const std::filesystem::path& target,
                         std::string_view bytes) {
  if (!target.has_parent_path()) return make_error(std::string(kFolderLeadsOutside));
  if (std::optional<std::string> refused = kept_folder_refusal(root)) return make_error(std::move(*refused));
  if (Status made = make_missing_folder_inside(target.parent_path(), root); !made) return made;
  return write_atomically(target, bytes, true, &root);
}

Status write_file_inside(const std::filesystem::path& root, const std::filesystem::path& target,
                         std::string_view bytes, const WriteBound& bound) {
  if (Status within = check_write_bound(bytes.size(), bound); !within) return within;
  return write_file_inside(root, target, bytes);
}

Status write_file_atomically_unsynced(const std::filesystem::path& target, std::string_view bytes) {
  return write_atomically(target, bytes, false, nullptr);
}

Result<bool> write_new_file_unsynced(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // Written under a temporary name and renamed into place, unless the file is there.
  auto write_named = [&]() -> Result<bool> {
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0) return false;
    if (Status written = write_atomically(target, bytes, false, nullptr); !written) return written.error();
    return true;
  };
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Kernels and file systems without unnamed files refuse them with one of these.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return last_error();
    return write_named();
  }
  // The descriptor's own link in /proc names the unnamed file for linkat.
  const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
  const Status written = write_all(fd, bytes);
  const int linked = written ? ::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) : -1;
  const int link_error = errno;
  ::close(fd);
  if (!written) return written.error();
  if (linked == 0) return true;
  if (link_error == EEXIST) return false;
  // Without /proc the unnamed file cannot be named.
  if (link_error == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return write_named();
  return make_error(system_error_text(link_error));
}

Status sync_written_files(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& files) {
  if (files.empty()) return {};
  auto at_once = files.size() <= kFilesSyncedOneByOne ? Result<bool>(false) : flushed_at_once(folder);
  if (!at_once) return at_once.error();
  if (!*at_once) {
    // Each file on its own, many on a few threads (on a share, each flush waits for the server).
    std::vector<Status> synced(files.size());
    base::for_each_at_once(files.size(), [&](std::size_t i) { synced[i] = sync_path(files[i], 0); });
    for (const Status& each : synced) {
      if (!each) return each;
    }
  } else {
    for (const std::filesystem::path& file : files) {
      if (::access(file.c_str(), F_OK) != 0) return last_error();
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return last_error();
    if (::syncfs(fd) != 0) {
      const Error error = last_error();
      ::close(fd);
      return error;
    }
    ::close(fd);
  }
  return sync_path(folder, O_DIRECTORY);
}

namespace {

// Reads the open descriptor to its end, or to one byte past `limit`.
Result<std::string> read_descriptor(int fd, std::uint64_t limit) {
  std::string content;
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (got == 0) break;
    content.append(buffer.data(), static_cast<std::size_t>(got));
    if (content.size() > limit) break;
  }
  return content;
}

}  // namespace

namespace {

// "larger than 64 MB, the most that is read of such a file": what a reader and a writer refuse.
std::string larger_than_bound_text(std::uint64_t max_bytes) {
  constexpr std::uint64_t kKiB = 1024;
  constexpr std::uint64_t kMiB = kKiB * 1024;
  std::string bound;
  if (max_bytes >= kMiB && max_bytes % kMiB == 0) {
    bound = std::to_string(max_bytes / kMiB) + " MB";
  } else if (max_bytes >= kKiB && max_bytes % kKiB == 0) {
    bound = std::to_string(max_bytes / kKiB) + " KB";
  } else {
    bound = std::to_string(max_bytes) + " bytes";
  }
  return "larger than " + bound + ", the most that is read of such a file";
}

}  // namespace

std::string too_large_text(std::uint64_t max_bytes) { return "is " + larger_than_bound_text(max_bytes); }

std::string named_for_refusal(std::string_view kind, std::string_view name) {
  constexpr std::size_t kShownChars = 40;
  if (name.empty()) return std::string(kind);
  std::string shown = base::take_chars(name, kShownChars);
  if (shown.size() < name.size()) shown += "\u2026";
  return std::string(kind) + " \"" + shown + "\"";
}

Status check_write_bound(std::uint64_t size, const WriteBound& bound) {
  const std::uint64_t max_bytes = model::read_budget(bound.kind);
  if (size <= max_bytes) return {};
  return make_error(bound.what + " would make a file " + larger_than_bound_text(max_bytes));
}

namespace {

// read_regular_file's work; none for a missing file only when `missing_is_none`.
Result<std::optional<std::string>> read_regular(const std::filesystem::path& path, std::uint64_t max_bytes,
                                                bool missing_is_none) {
  // Opened without waiting, so that a FIFO cannot hold the reader before it is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (missing_is_none && errno == ENOENT) return std::optional<std::string>();
    return last_error();
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const Error error = last_error();
    ::close(fd);
    return error;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return make_error(std::string(kNotRegularFile));
  }
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    ::close(fd);
    return make_error(too_large_text(max_bytes));
  }
  Result<std::string> content = read_descriptor(fd, max_bytes);
  ::close(fd);
  if (!content) return content.error();
  // A file that grew while it was read.
  if (content->size() > max_bytes) return make_error(too_large_text(max_bytes));
  return std::optional<std::string>(std::move(content).value());
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  Result<std::optional<std::string>> content = read_regular(path, max_bytes, false);
  if (!content) return content.error();
  return std::move(**content);
}

namespace {

// Takes any byte-order mark off the start of the text read.
void drop_byte_order_marks(std::string& text) { text.erase(0, text.size() - base::without_byte_order_marks(text).size()); }

}  // namespace

Result<std::string> read_text_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  Result<std::string> bytes = read_regular_file(path, max_bytes);
  if (bytes) drop_byte_order_marks(*bytes);
  return bytes;
}

Result<std::optional<std::string>> read_text_file_if_present(const std::filesystem::path& path,
                                                             std::uint64_t max_bytes) {
  Result<std::optional<std::string>> bytes = read_regular_file_if_present(path, max_bytes);
  if (bytes && bytes->has_value()) drop_byte_order_marks(**bytes);
  return bytes;
}

Result<std::optional<std::string>> read_regular_file_if_present(const std::filesystem::path& path,
                                                                std::uint64_t max_bytes) {
  return read_regular(path, max_bytes, true);
}

namespace {

// A project's text read as text: bytes that are not UTF-8 (UTF-16, a single-byte encoding) are
// refused in words that say what they look like, as no reader can take them and a reader that
// passed over them would write its defaults over the author's file.
Status check_text(std::string_view text) {
  if (base::is_valid_utf8(text)) return {};
  return make_error(base::not_utf8_message(text));
}

// The answer of a read of a project file, noted among the unread files when it is a refusal.
template <class Read>
Read noted(const std::filesystem::path& path, model::ProjectFileKind kind, Read read) {
  if (read) {
    note_file_read(path);
  } else if (path_taken(path)) {
    // Nothing there is no file not read: its reader takes it as missing.
    note_unread_file(path, kind, read.message());
  }
  return read;
}

Result<std::string> read_project_file_as_is(const std::filesystem::path& path, model::ProjectFileKind kind) {
  const std::uint64_t bound = model::read_budget(kind);
  if (!model::holds_text(kind)) return read_regular_file(path, bound);
  Result<std::string> text = read_text_file(path, bound);
  if (!text) return text;
  if (Status checked = check_text(*text); !checked) return checked.error();
  return text;
}

Result<std::optional<std::string>> read_project_file_if_present_as_is(const std::filesystem::path& path,
                                                                      model::ProjectFileKind kind) {
  const std::uint64_t bound = model::read_budget(kind);
  if (!model::holds_text(kind)) return read_regular_file_if_present(path, bound);
  Result<std::optional<std::string>> text = read_text_file_if_present(path, bound);
  if (!text || !text->has_value()) return text;
  if (Status checked = check_text(**text); !checked) return checked.error();
  return text;
}

}  // namespace

Result<std::string> read_project_file(const std::filesystem::path& path, model::ProjectFileKind kind) {
  return noted(path, kind, read_project_file_as_is(path, kind));
}

Result<std::optional<std::string>> read_project_file_if_present(const std::filesystem::path& path,
                                                                model::ProjectFileKind kind) {
  return noted(path, kind, read_project_file_if_present_as_is(path, kind));
}

bool is_atomic_write_temp_name(std::string_view file_name) {
  if (file_name.size() < 2 + kTempInfix.size() + kSuffixLength || file_name.front() != '.') return false;
  const std::string_view suffix = file_name.substr(file_name.size() - kSuffixLength);
  if (suffix.find_first_not_of(kSuffixDigits) != std::string_view::npos) return false;
  return file_name.substr(file_name.size() - kSuffixLength - kTempInfix.size(), kTempInfix.size()) == kTempInfix;
}

std::filesystem::file_time_type process_start_time() { return process_start; }

std::vector<std::filesystem::path> remove_stale_write_temps(const std::filesystem::path& folder,
                                                            std::filesystem::file_time_type older_than) {
  std::vector<std::filesystem::path> removed;
  remove_stale_below(folder, older_than, 0, removed);
  return removed;
}

bool path_taken(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found &&
         status.type() != std::filesystem::file_type::none;
}

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(__linux__)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return std::error_code(errno, std::generic_category());
#endif
  if (path_taken(to)) return std::make_error_code(std::errc::file_exists);
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return ec;
}

bool left_by_other_programs(std::string_view name) {
  static constexpr std::string_view kWholeNames[] = {".ds_store", "thumbs.db", "ehthumbs.db", "desktop.ini"};
  static constexpr std::string_view kBeginnings[] = {"._", "~$", ".~lock.", ".#", ".syncthing.", "~syncthing~"};
  static constexpr std::string_view kEndings[] = {"~", ".part", ".crdownload"};
  // Hidden, with the program's own ending: a placeholder, a swap file (".swp", then ".swo", ...).
  static constexpr std::string_view kHiddenEndings[] = {".icloud", ".swp", ".swo", ".swn"};
  const std::string lower = base::ascii_lower(name);
  const auto any = [](const auto& table, auto&& test) { return std::any_of(std::begin(table), std::end(table), test); };
  if (any(kWholeNames, [&](std::string_view whole) { return lower == whole; })) return true;
  if (any(kBeginnings, [&](std::string_view start) { return name.starts_with(start); })) return true;
  if (any(kEndings, [&](std::string_view end) { return lower.ends_with(end); })) return true;
  if (name.starts_with('.') && any(kHiddenEndings, [&](std::string_view end) { return lower.ends_with(end); })) {
    return true;
  }
  return name.size() > 1 && name.starts_with('#') && name.ends_with('#');
}

bool is_file_name_part(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::error_code folder_leads_outside() { return std::error_code(1, leads_outside_category); }

Result<std::filesystem::path> write_temp_file_inside(const std::filesystem::path& root,
                                                     const std::filesystem::path& target, std::string_view bytes,
                                                     const WriteBound& bound) {
  if (Status within = check_write_bound(bytes.size(), bound); !within) return within.error();
  return write_temp_file_inside(root, target, bytes);
}

Result<std::filesystem::path> write_temp_file_inside(const std::filesystem::path& root,
                                                     const std::filesystem::path& target, std::string_view bytes) {
  const std::optional<FolderAndName> split = split_target(target);
  if (!split) return make_error(system_error_text(EISDIR));
  if (std::optional<std::string> refused = kept_folder_refusal(root)) return make_error(std::move(*refused));
  if (Status made = make_missing_folder_inside(split->folder, root); !made) return made.error();
  Result<int> opened = open_write_folder(split->folder, &root);
  if (!opened) return opened.error();
  WriteFolder folder(*opened);
  Result<std::unique_ptr<TempAt>> made = make_temp_at(folder.fd(), split->name);
  if (!made) return made.error();
  TempAt& temp = **made;
  if (Status written = write_all(temp.fd(), bytes); !written) return written.error();
  if (::fsync(temp.fd()) != 0) return last_error();
  if (temp.close() != 0) return last_error();
  temp.release();
  return split->folder / temp.name();
}

std::error_code rename_inside(const std::filesystem::path& root, const std::filesystem::path& from,
                              const std::filesystem::path& to) {
  const std::optional<FolderAndName> source = split_target(from);
  const std::optional<FolderAndName> destination = split_target(to);
  if (!source || !destination) return std::error_code(EISDIR, std::generic_category());
  if (kept_folder_refusal(root)) return folder_not_kept();
  std::error_code failure;
  const WriteFolder from_folder(open_folder_checked(source->folder, &root, failure));
  if (failure) return failure;
  const WriteFolder to_folder(open_folder_checked(destination->folder, &root, failure));
  if (failure) return failure;
  if (::renameat(from_folder.fd(), source->name.c_str(), to_folder.fd(), destination->name.c_str()) != 0) {
    return std::error_code(errno, std::generic_category());
  }
  ::fsync(to_folder.fd());
  return {};
}

std::error_code remove_file_inside(const std::filesystem::path& root, const std::filesystem::path& file) {
  const std::optional<FolderAndName> split = split_target(file);
  if (!split) return std::error_code(EISDIR, std::generic_category());
  if (kept_folder_refusal(root)) return folder_not_kept();
  std::error_code failure;
  const WriteFolder folder(open_folder_checked(split->folder, &root, failure));
  if (failure) return failure;
  if (::unlinkat(folder.fd(), split->name.c_str(), 0) != 0) return std::error_code(errno, std::generic_category());
  return {};
}

namespace {

std::optional<std::string> keep_aside(const std::filesystem::path& file, std::uint64_t max_bytes,
                                      const std::function<bool(std::string_view)>& readable,
                                      const std::filesystem::path* root) {
  if (!readable) return std::nullopt;
  Result<std::optional<std::string>> current = read_text_file_if_present(file, max_bytes);
  // Text that is not UTF-8 is unreadable to every reader of a project (read_project_file).
  if (current && (!current->has_value() || (base::is_valid_utf8(**current) && readable(**current)))) return std::nullopt;
  // Any other failure to read (no permission, say) leaves the file where it is, and so does a
  // folder in its place: the write fails on it and says so.
  if (!current && current.message() != kNotRegularFile && current.message() != too_large_text(max_bytes)) {
    return std::nullopt;
  }
  std::error_code folder_error;
  if (!current && std::filesystem::is_directory(file, folder_error)) return std::nullopt;
  std::filesystem::path corrupt = file;
  corrupt += ".corrupt";
  std::error_code ec;
  if (root != nullptr) {
    ec = rename_inside(*root, file, corrupt);
  } else {
    std::filesystem::rename(file, corrupt, ec);
  }
  if (ec) return "side file " + file.string() + " is unreadable and could not be kept aside: " + ec.message();
  note_file_kept_as(file, corrupt);
  return "side file " + file.string() + " was unreadable; kept as " + corrupt.filename().string();
}

}  // namespace

std::optional<std::string> keep_unreadable_aside(const std::filesystem::path& file, std::uint64_t max_bytes,
                                                 const std::function<bool(std::string_view)>& readable) {
  return keep_aside(file, max_bytes, readable, nullptr);
}

std::optional<std::string> keep_unreadable_aside_inside(const std::filesystem::path& root,
                                                        const std::filesystem::path& file, std::uint64_t max_bytes,
                                                        const std::function<bool(std::string_view)>& readable) {
  return keep_aside(file, max_bytes, readable, &root);
}

}  // namespace norvi::platform
