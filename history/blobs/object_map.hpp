#pragma once

// A sorted map of object names to blob ids whose copies share their entries: the entries lie in
// runs of a few dozen, each run held by a shared pointer, so copying a map copies only the
// pointers, and changing an entry of a copy copies only the run that holds it (a run shared with
// another map is never changed in place). Lookups and walks in name order cost what they cost in
// a sorted vector, and a map freed frees only the runs no other map holds.
//
// The interface is the part of std::map the history uses; the entries ascend in the byte order
// of the names, as in std::map<std::string, std::string>. Iterators stay valid while the map
// lives unchanged (a change may move every entry's place); a map is used from one thread at a
// time, and copies may go to other threads.

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvi::history {

class ObjectMap {
 public:
  using key_type = std::string;
  using mapped_type = std::string;
  using value_type = std::pair<std::string, std::string>;
  using size_type = std::size_t;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ObjectMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return map_->runs_[run_]->entries[index_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      if (++index_ == map_->runs_[run_]->entries.size()) {
        ++run_;
        index_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.run_ == b.run_ && a.index_ == b.index_ && a.map_ == b.map_;
    }

   private:
    friend class ObjectMap;
    const_iterator(const ObjectMap* map, std::size_t run, std::size_t index) : map_(map), run_(run), index_(index) {}
    const ObjectMap* map_ = nullptr;
    std::size_t run_ = 0;
    std::size_t index_ = 0;
  };
  using iterator = const_iterator;

  ObjectMap() = default;
  ObjectMap(std::initializer_list<value_type> entries);
  explicit ObjectMap(std::map<std::string, std::string> entries);
  ObjectMap(const ObjectMap&) = default;
  ObjectMap(ObjectMap&&) noexcept = default;
  ObjectMap& operator=(const ObjectMap&) = default;
  ObjectMap& operator=(ObjectMap&&) noexcept = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const_iterator begin() const { return {this, 0, 0}; }
  const_iterator end() const { return {this, runs_.size(), 0}; }

  const_iterator find(std::string_view name) const;
  // The first entry whose name is not less than `name`.
  const_iterator lower_bound(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name) != end(); }
  // The blob of a name the map holds; std::out_of_range otherwise.
  const std::string& at(std::string_view name) const;

  // Sets the blob of a name, adding the entry when the map lacks it; whether it was added.
  std::pair<const_iterator, bool> insert_or_assign(std::string name, std::string blob);
  // Adds the entry unless the map holds the name; whether it was added.
  std::pair<const_iterator, bool> emplace(std::string name, std::string blob);
  // The same; an entry past every name held goes in without a search.
  const_iterator emplace_hint(const_iterator hint, std::string name, std::string blob);
  // Removes the name's entry; the count removed (0 or 1).
  std::size_t erase(std::string_view name);
  void clear();

  // The same entries as a std::map.
  std::map<std::string, std::string> to_std_map() const;

  // A row of entries that this map and another hold as one shared run: the same entries, known
  // without a look at them.
  struct SharedRow {
    std::size_t here;   // the place of its first entry in this map's order
    std::size_t there;  // and in the other map's
    std::size_t count;
  };
  // The rows this map shares with `other`, in this map's order (a map made from a copy of the
  // other shares every run that neither changed).
  std::vector<SharedRow> shared_rows(const ObjectMap& other) const;

  friend bool operator==(const ObjectMap& a, const ObjectMap& b);

 private:
  struct Run {
    std::vector<value_type> entries;  // ascending by name, never empty in a map
  };
  // The runs are cut at kRunSize entries when a map is filled in order, and split in halves
  // when one grows past twice that.
  static constexpr std::size_t kRunSize = 64;

  // The run that holds or would hold `name`: the first whose last name is not less than it,
  // else the last run. Only for a map with runs.
  std::size_t run_for(std::string_view name) const;
  // The run, to be changed: copied first when another map holds it too.
  Run& own(std::size_t run);
  std::pair<const_iterator, bool> put(std::string name, std::string blob, bool assign);
  void append(std::string name, std::string blob);

  std::vector<std::shared_ptr<Run>> runs_;
  std::size_t size_ = 0;
};

}  // namespace norvi::history
