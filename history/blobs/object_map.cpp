/*
 * Keeps an ordered map from object names to blob ids as a list of sorted runs held by shared
 * pointers, so that maps which differ in a few entries can hold the same runs. A lookup finds the
 * run by its last name, then searches inside it. Changes reach a run's entries through `own`,
 * which copies a run that another map still holds. The code relies on no run being empty and on
 * names ascending within and across runs; `shared_rows` and the comparison use the shared pointers
 * to skip entries.
 */
#include "history/blobs/object_map.hpp"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <unordered_map>

namespace norvi::history {

namespace {

bool name_less(const ObjectMap::value_type& entry, std::string_view name) { return entry.first < name; }

}  // namespace

ObjectMap::ObjectMap(std::initializer_list<value_type> entries) {
  // Entries may come in any order; of two with the same name the first stays, since `emplace` does
  // not overwrite.
  for (const value_type& entry : entries) emplace(entry.first, entry.second);
}

ObjectMap::ObjectMap(std::map<std::string, std::string> entries) {
  while (!entries.empty()) {
    // Extracting the node gives a key that can be moved from, so no string is copied; taking the
    // first node each time gives `append` the ascending order it needs.
    auto node = entries.extract(entries.begin());
    append(std::move(node.key()), std::move(node.mapped()));
  }
}

// Finds the first run whose last name is not below `name`, or the last run when `name` is past
// them all. There must be at least one run.
std::size_t ObjectMap::run_for(std::string_view name) const {
  const auto run = std::partition_point(runs_.begin(), runs_.end(), [&](const std::shared_ptr<Run>& r) {
    return r->entries.back().first < name;
  });
  return run == runs_.end() ? runs_.size() - 1 : static_cast<std::size_t>(run - runs_.begin());
}

// With runs [a, c] and [f, h], "d" skips the first run, as c < d, and gives f in the second; "z"
// falls back to the last run and finds nothing there.
ObjectMap::const_iterator ObjectMap::lower_bound(std::string_view name) const {
  if (runs_.empty()) return end();
  const std::size_t run = run_for(name);
  const auto& entries = runs_[run]->entries;
  const auto at = std::lower_bound(entries.begin(), entries.end(), name, name_less);
  // Past the last run's entries: the end.
  if (at == entries.end()) return end();
  return {this, run, static_cast<std::size_t>(at - entries.begin())};
}

ObjectMap::const_iterator ObjectMap::find(std::string_view name) const {
  const const_iterator at = lower_bound(name);
  return at != end() && at->first == name ? at : end();
}

const std::string& ObjectMap::at(std::string_view name) const {
  const const_iterator found = find(name);
  if (found == end()) throw std::out_of_range("no object named " + std::string(name));
  return found->second;
}

ObjectMap::Run& ObjectMap::own(std::size_t run) {
  std::shared_ptr<Run>& held = runs_[run];
  if (held.use_count() == 1) {
    // Whatever another map read of this run before letting it go happened before this change.
    std::atomic_thread_fence(std::memory_order_acquire);
  } else {
    // Another map holds this run too: only this run is copied, and the other map keeps the old
    // entries. References and iterators into the old run do not point into the copy.
    held = std::make_shared<Run>(*held);
  }
  return *held;
}

// Precondition: `name` is above every name in the map, as nothing here checks it. A last run of
// `kRunSize` entries or more is left as it is and a new one begun.
void ObjectMap::append(std::string name, std::string blob) {
  if (runs_.empty() || runs_.back()->entries.size() >= kRunSize) {
    runs_.push_back(std::make_shared<Run>());
    runs_.back()->entries.reserve(kRunSize);
  }
  own(runs_.size() - 1).entries.emplace_back(std::move(name), std::move(blob));
  ++size_;
}

std::pair<ObjectMap::const_iterator, bool> ObjectMap::put(std::string name, std::string blob, bool assign) {
  if (runs_.empty() || runs_.back()->entries.back().first < name) {
    append(std::move(name), std::move(blob));
    return {{this, runs_.size() - 1, runs_.back()->entries.size() - 1}, true};
  }
  std::size_t run = run_for(name);
  std::size_t index = 0;
  {
    const auto& entries = runs_[run]->entries;
    const auto at = std::lower_bound(entries.begin(), entries.end(), name, name_less);
    index = static_cast<std::size_t>(at - entries.begin());
    if (at != entries.end() && at->first == name) {
      // An equal blob is not written, so a shared run stays shared.
      if (assign && at->second != blob) own(run).entries[index].second = std::move(blob);
      return {{this, run, index}, false};
    }
  }
  // `own` may have replaced the run, so the place is carried over as an index, not as the iterator
  // found above.
  auto& entries = own(run).entries;
  entries.emplace(entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(name), std::move(blob));
  ++size_;
  // With k for `kRunSize`, a run reaching 2k + 1 entries keeps the lower k and hands k + 1 to a
  // new run right after it. A new entry at index k is then at index 0 of that upper run.
  if (entries.size() > 2 * kRunSize) {
    auto upper = std::make_shared<Run>();
    const auto half = entries.begin() + static_cast<std::ptrdiff_t>(entries.size() / 2);
    upper->entries.assign(std::make_move_iterator(half), std::make_move_iterator(entries.end()));
    entries.erase(half, entries.end());
    const std::size_t kept = entries.size();
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(run) + 1, std::move(upper));
    if (index >= kept) {
      ++run;
      index -= kept;
    }
  }
  return {{this, run, index}, true};
}

std::pair<ObjectMap::const_iterator, bool> ObjectMap::insert_or_assign(std::string name, std::string blob) {
  return put(std::move(name), std::move(blob), true);
}

std::pair<ObjectMap::const_iterator, bool> ObjectMap::emplace(std::string name, std::string blob) {
  return put(std::move(name), std::move(blob), false);
}

// The hint is ignored; the place is always searched for.
ObjectMap::const_iterator ObjectMap::emplace_hint(const_iterator, std::string name, std::string blob) {
  return put(std::move(name), std::move(blob), false).first;
}

std::size_t ObjectMap::erase(std::string_view name) {
  const const_iterator at = find(name);
  if (at == end()) return 0;
  const std::size_t run = at.run_;
  auto& entries = own(run).entries;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at.index_));
  // An emptied run must go, because `run_for` and `put` read the last entry of a run unchecked.
  // Runs that merely become short are not merged.
  if (entries.empty()) runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(run));
  --size_;
  return 1;
}

void ObjectMap::clear() {
  runs_.clear();
  size_ = 0;
}

std::map<std::string, std::string> ObjectMap::to_std_map() const {
  std::map<std::string, std::string> map;
  for (const auto& [name, blob] : *this) map.emplace_hint(map.end(), name, blob);
  return map;
}

// Gives, for each run both maps hold, its first row here, its first row in `other` and its length.
// Runs of 3, 2 and 4 entries against 3, 1 and 4, the first and last shared, give {0, 0, 3} and {5,
// 4, 4}. Runs are matched by address, so equal entries in separate runs are not reported.
std::vector<ObjectMap::SharedRow> ObjectMap::shared_rows(const ObjectMap& other) const {
  std::unordered_map<const Run*, std::size_t> there;
  there.reserve(other.runs_.size());
  std::size_t at = 0;
  for (const std::shared_ptr<Run>& run : other.runs_) {
    there.emplace(run.get(), at);
    at += run->entries.size();
  }
  std::vector<SharedRow> rows;
  at = 0;
  for (const std::shared_ptr<Run>& run : runs_) {
    if (const auto found = there.find(run.get()); found != there.end()) {
      rows.push_back(SharedRow{at, found->second, run->entries.size()});
    }
    at += run->entries.size();
  }
  return rows;
}

bool operator==(const ObjectMap& a, const ObjectMap& b) {
  if (a.size_ != b.size_) return false;
  // While both maps' runs hold as many entries, place by place, a run both hold is equal without
  // a look at its entries; runs cut elsewhere are compared entry by entry.
  if (a.runs_.size() == b.runs_.size()) {
    bool aligned = true;
    for (std::size_t run = 0; run < a.runs_.size() && aligned; ++run) {
      if (a.runs_[run] == b.runs_[run]) continue;
      aligned = a.runs_[run]->entries.size() == b.runs_[run]->entries.size();
      // All runs before this one matched in length, so both runs cover the same rows and a
      // difference settles the answer.
      if (aligned && a.runs_[run]->entries != b.runs_[run]->entries) return false;
    }
    if (aligned) return true;
  }
  // Reached when the runs are cut differently, such as 2 + 3 against 3 + 2; the equal sizes
  // checked first keep the walk over `b` within its end.
  return std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace norvi::history
