#include "platform/folder_watch.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#if defined(__linux__)
#include <sys/inotify.h>
#include <sys/vfs.h>
#endif

namespace norvi::platform {

namespace fs = std::filesystem;

namespace {

class NoFolderWatcher final : public FolderWatcher {
 public:
  std::unique_ptr<FolderWatch> watch(const fs::path&) const override { return nullptr; }
};

#if defined(__linux__)

// The file systems whose every change, made by any process on this machine, reaches inotify:
// ext2/3/4, XFS, Btrfs, tmpfs, overlayfs, F2FS. Network file systems do not report changes made
// by other machines, user-space ones those their server makes, so they get no watch.
bool reports_every_change(const fs::path& folder) {
  struct statfs info {};
  if (::statfs(folder.c_str(), &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // XFS
    case 0x9123683EUL:  // Btrfs
    case 0x01021994UL:  // tmpfs
    case 0x794C7630UL:  // overlayfs
    case 0xF2F52010UL:  // F2FS
      return true;
    default:
      return false;
  }
}

struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

std::optional<FolderIdentity> folder_identity(const fs::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return FolderIdentity{info.st_dev, info.st_ino};
}

constexpr std::uint32_t kEntryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
// Events after which a watch tells nothing more of the folder at its path.
constexpr std::uint32_t kLosingEvents = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
// Names a watch holds for its reader at most; past that it is lost, as the system's queue is.
constexpr std::size_t kMostNames = 4096;

// What one watch was told and its reader has not taken yet.
struct Told {
  bool lost = false;
  std::vector<std::string> names;
  std::vector<std::size_t> events;
  std::unordered_map<std::string, std::size_t> named;  // name -> its place in `names`

  void name(std::string name) {
    if (lost) return;
    if (auto found = named.find(name); found != named.end()) {
      ++events[found->second];
      return;
    }
    if (names.size() == kMostNames) {
      lose();
      return;
    }
    named.emplace(name, names.size());
    names.push_back(std::move(name));
    events.push_back(1);
  }
  void lose() {
    lost = true;
    names.clear();
    events.clear();
    named.clear();
  }
};

// The process's one inotify instance (the system allows each user few of them), with every
// folder's watch in it; the events are handed to the watches of their folders as any of them
// asks. A folder watched twice has one system watch, given up with its last watch.
class Inotify {
 public:
  static std::shared_ptr<Inotify> instance() {
    static std::mutex mutex;
    static std::weak_ptr<Inotify> kept;
    std::lock_guard lock(mutex);
    std::shared_ptr<Inotify> shared = kept.lock();
    if (shared) return shared;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    shared = std::make_shared<Inotify>(fd);
    kept = shared;
    return shared;
  }

  explicit Inotify(int fd) : fd_(fd) {}
  ~Inotify() { ::close(fd_); }
  Inotify(const Inotify&) = delete;
  Inotify& operator=(const Inotify&) = delete;

  // The system watch of the folder and the record of what it tells this watch; none on failure.
  // What the system queued before is handed out first: a folder already watched has its
  // earlier changes queued under the same system watch, and they are no news to a watch set
  // after them.
  std::optional<int> add(const fs::path& folder, const std::shared_ptr<Told>& told) {
    std::lock_guard lock(mutex_);
    drain_locked();
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEntryEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd < 0) return std::nullopt;
    watches_[wd].push_back(told);
    return wd;
  }

  void remove(int wd, const std::shared_ptr<Told>& told) {
    std::lock_guard lock(mutex_);
    auto found = watches_.find(wd);
    if (found == watches_.end()) return;
    std::erase(found->second, told);
    if (!found->second.empty()) return;
    watches_.erase(found);
    ::inotify_rm_watch(fd_, wd);
  }

  // Reads every queued event into the records of the watches it is for.
  void drain() {
    std::lock_guard lock(mutex_);
    drain_locked();
  }

  // What the watch was told since last asked, taken.
  FolderChanges take(const std::shared_ptr<Told>& told) {
    std::lock_guard lock(mutex_);
    FolderChanges changes{told->lost, std::move(told->names), std::move(told->events)};
    told->names.clear();
    told->events.clear();
    told->named.clear();
    return changes;
  }

 private:
  void drain_locked() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (got <= 0) {
        lose_all();
        return;
      }
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if ((event->mask & IN_Q_OVERFLOW) != 0 || at > got) {
          lose_all();
          continue;
        }
        auto found = watches_.find(event->wd);
        if (found == watches_.end()) continue;
        for (const std::shared_ptr<Told>& told : found->second) {
          if ((event->mask & kLosingEvents) != 0) {
            told->lose();
          } else if (event->len > 0) {
            told->name(std::string(event->name, ::strnlen(event->name, event->len)));
          }
        }
      }
    }
  }

  void lose_all() {
    for (auto& [wd, told] : watches_) {
      for (const std::shared_ptr<Told>& one : told) one->lose();
    }
  }

  int fd_;
  std::mutex mutex_;
  std::map<int, std::vector<std::shared_ptr<Told>>> watches_;
};

class InotifyFolderWatch final : public FolderWatch {
 public:
  InotifyFolderWatch(std::shared_ptr<Inotify> inotify, int wd, std::shared_ptr<Told> told, fs::path folder,
                     FolderIdentity identity)
      : inotify_(std::move(inotify)), wd_(wd), told_(std::move(told)), folder_(std::move(folder)), identity_(identity) {}
  ~InotifyFolderWatch() override { give_up(); }
  InotifyFolderWatch(const InotifyFolderWatch&) = delete;
  InotifyFolderWatch& operator=(const InotifyFolderWatch&) = delete;

  FolderChanges take_changes() override {
    if (!inotify_) return FolderChanges{true, {}, {}};
    inotify_->drain();
    FolderChanges changes = inotify_->take(told_);
    // A folder put in the place of the watched one (its parent renamed, a link retargeted)
    // sends the watched one no event: the path must still lead to the watched folder.
    if (!changes.lost && folder_identity(folder_) != identity_) changes.lost = true;
    if (changes.lost) {
      give_up();
      return FolderChanges{true, {}, {}};
    }
    return changes;
  }

 private:
  void give_up() {
    if (inotify_) inotify_->remove(wd_, told_);
    inotify_.reset();
  }

  std::shared_ptr<Inotify> inotify_;
  int wd_;
  std::shared_ptr<Told> told_;
  fs::path folder_;
  FolderIdentity identity_;
};

class InotifyFolderWatcher final : public FolderWatcher {
 public:
  std::unique_ptr<FolderWatch> watch(const fs::path& folder) const override {
    const std::optional<FolderIdentity> before = folder_identity(folder);
    if (!before || !reports_every_change(folder)) return nullptr;
    std::shared_ptr<Inotify> inotify = Inotify::instance();
    if (!inotify) return nullptr;
    auto told = std::make_shared<Told>();
    const std::optional<int> wd = inotify->add(folder, told);
    if (!wd) return nullptr;
    auto watch = std::make_unique<InotifyFolderWatch>(inotify, *wd, told, folder, *before);
    // The watch must be on the folder whose file system was judged: the same one before and
    // after it was added.
    if (folder_identity(folder) != before) return nullptr;
    return watch;
  }
};

#endif

}  // namespace

std::shared_ptr<const FolderWatcher> system_folder_watcher() {
#if defined(__linux__)
  static const std::shared_ptr<const FolderWatcher> watcher = std::make_shared<InotifyFolderWatcher>();
#else
  static const std::shared_ptr<const FolderWatcher> watcher = std::make_shared<NoFolderWatcher>();
#endif
  return watcher;
}

std::shared_ptr<const FolderWatcher> no_folder_watcher() {
  static const std::shared_ptr<const FolderWatcher> watcher = std::make_shared<NoFolderWatcher>();
  return watcher;
}

}  // namespace norvi::platform
