#include "workspace/write_behind.hpp"

#include <utility>

#include "workspace/paths.hpp"

namespace norvi::workspace {

WriteBehind::WriteBehind(Write write) : write_(std::move(write)), thread_([this] { run(); }) {}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WriteBehind::put(const std::filesystem::path& root, std::string text) {
  Entry& entry = entries_[path_key(root.string())];
  entry.root = root;
  entry.text = std::move(text);
  entry.version = ++versions_;
}

void WriteBehind::hand_over(const std::filesystem::path& root, std::string text) {
  {
    std::lock_guard lock(mutex_);
    put(root, std::move(text));
  }
  changed_.notify_all();
}

void WriteBehind::hand_over_changed(const std::filesystem::path& root, const Change& change) {
  {
    std::lock_guard lock(mutex_);
    // An entry stays until its text is written, so with none the file holds the newest text.
    auto found = entries_.find(path_key(root.string()));
    std::optional<std::string> changed =
        change(found == entries_.end() ? std::nullopt : std::optional<std::string>(found->second.text));
    if (!changed) return;
    put(root, std::move(*changed));
  }
  changed_.notify_all();
}

std::optional<std::string> WriteBehind::waiting(const std::filesystem::path& root) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(path_key(root.string()));
  if (found == entries_.end()) return std::nullopt;
  return found->second.text;
}

void WriteBehind::wait_until_written() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return entries_.empty(); });
}

void WriteBehind::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Every entry holds a text not written yet (a written one is gone, unless a newer replaced
    // it); the one handed over first goes first.
    auto next = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (next == entries_.end() || it->second.version < next->second.version) next = it;
    }
    if (next == entries_.end()) {
      if (stopping_) return;
      changed_.wait(lock);
      continue;
    }
    const std::string key = next->first;
    const Entry entry = next->second;
    lock.unlock();
    try {
      write_(entry.root, entry.text);
    } catch (...) {
      // The write reports its failures itself; one that throws leaves the other folders' writes.
    }
    lock.lock();
    // A newer text handed over meanwhile stays, to be written next.
    if (auto now = entries_.find(key); now != entries_.end() && now->second.version == entry.version) entries_.erase(now);
    changed_.notify_all();
  }
}

}  // namespace norvi::workspace
