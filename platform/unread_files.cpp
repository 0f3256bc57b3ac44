#include "platform/unread_files.hpp"

#include <sys/stat.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "platform/files.hpp"

namespace norvi::platform {

namespace {

// What a file was when it was noted: another file, or the same one written again, is another.
struct Stamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

std::optional<Stamp> stamp_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return Stamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
               static_cast<std::int64_t>(info.st_size),
               static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

struct Noted {
  model::ProjectFileKind kind;
  std::string reason;
  std::optional<Stamp> stamp;
};

struct Registry {
  std::mutex lock;
  std::map<std::filesystem::path, Noted> files;
  // How many files are noted, read without the lock so that a file read whole costs nothing
  // while none is.
  std::atomic<std::size_t> count{0};
  std::atomic<std::uint64_t> generation{0};
};

// Kept for the process: a reader on another thread may note a file as the program ends.
Registry& registry() {
  static Registry* kept = new Registry();
  return *kept;
}

}  // namespace

void note_unread_file(const std::filesystem::path& path, model::ProjectFileKind kind, std::string_view reason) {
  Registry& noted = registry();
  const std::filesystem::path key = path.lexically_normal();
  Noted entry{kind, std::string(reason), stamp_of(path)};
  std::lock_guard guard(noted.lock);
  auto [at, added] = noted.files.try_emplace(key, entry);
  if (!added) {
    if (at->second.reason == entry.reason && at->second.kind == kind && at->second.stamp == entry.stamp) return;
    at->second = std::move(entry);
  }
  noted.count = noted.files.size();
  ++noted.generation;
}

void note_file_read(const std::filesystem::path& path) {
  Registry& noted = registry();
  if (noted.count == 0) return;
  std::lock_guard guard(noted.lock);
  if (noted.files.erase(path.lexically_normal()) == 0) return;
  noted.count = noted.files.size();
  ++noted.generation;
}

void note_file_kept_as(const std::filesystem::path& from, const std::filesystem::path& to) {
  Registry& noted = registry();
  if (noted.count == 0) return;
  std::lock_guard guard(noted.lock);
  const auto at = noted.files.find(from.lexically_normal());
  if (at == noted.files.end()) return;
  Noted entry = std::move(at->second);
  noted.files.erase(at);
  // A move keeps the file as it was noted; a file changed since holds no longer what its words say.
  if (entry.stamp && entry.stamp == stamp_of(to)) noted.files.insert_or_assign(to.lexically_normal(), std::move(entry));
  noted.count = noted.files.size();
  ++noted.generation;
}

std::vector<UnreadFile> unread_files_within(const std::filesystem::path& root) {
  Registry& noted = registry();
  std::vector<UnreadFile> within;
  if (noted.count == 0) return within;
  std::lock_guard guard(noted.lock);
  const std::filesystem::path folder = root.lexically_normal();
  for (auto at = noted.files.begin(); at != noted.files.end();) {
    if (!path_within(at->first, folder)) {
      ++at;
      continue;
    }
    if (const std::optional<Stamp> now = stamp_of(at->first); !now || now != at->second.stamp) {
      at = noted.files.erase(at);
      noted.count = noted.files.size();
      ++noted.generation;
      continue;
    }
    within.push_back({at->first, at->second.kind, at->second.reason});
    ++at;
  }
  return within;
}

std::uint64_t unread_files_generation() { return registry().generation; }

}  // namespace norvi::platform
