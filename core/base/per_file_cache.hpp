#pragma once

// A per-file cache: what an operation keeps between calls in this process, per file, for the
// few files used last. The cached value is derived data (rows, stems, parsed forms) that the next
// operation on the same file may take up again only after checking that it still describes the
// file (its stamp, size or text); a value that no longer fits is dropped and built anew, so a
// cached value never changes a result, it only saves work. `take` hands the value out (the
// caller owns it while it works), `keep` puts it back. Made for no files, it keeps nothing (the
// cache switched off). Safe to use from several threads.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace norvi::base {

template <class Value>
class PerFileCache {
 public:
  explicit PerFileCache(std::size_t files) : files_(files) {}

  // The value cached for the file, taken out: the file has none cached afterwards.
  std::optional<Value> take(const std::string& file) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(file);
    if (found == entries_.end()) return std::nullopt;
    std::optional<Value> value(std::move(found->second.value));
    entries_.erase(found);
    return value;
  }

  // Keeps the value for the file, giving up the one kept longest ago when there are many.
  void keep(const std::string& file, Value value) {
    if (files_ == 0) return;
    std::lock_guard lock(mutex_);
    if (entries_.size() >= files_ && entries_.count(file) == 0) {
      auto oldest = entries_.begin();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.order < oldest->second.order) oldest = it;
      }
      entries_.erase(oldest);
    }
    entries_.insert_or_assign(file, Entry{std::move(value), ++order_});
  }

  // Takes out the values cached for every file that `drops(file)` names: the caller decides
  // where they go (the files have none cached afterwards).
  template <class Drops>
  std::vector<Value> take_if(Drops&& drops) {
    std::vector<Value> dropped;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (drops(std::string_view(it->first))) {
        dropped.push_back(std::move(it->second.value));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    return dropped;
  }

  // Gives up the values cached for every file that `drops(file)` names; they go once the lock is
  // let go.
  template <class Drops>
  void forget_if(Drops&& drops) {
    (void)take_if(std::forward<Drops>(drops));
  }

 private:
  struct Entry {
    Value value;
    std::uint64_t order = 0;
  };
  std::size_t files_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  std::uint64_t order_ = 0;
};

}  // namespace norvi::base
