#pragma once

// A card's field values keyed by field key, held in byte order of the keys.
//
// The copies of one value share one map: copying a card (or a project) allocates nothing for its
// fields, and two copies compare equal without reading the map they share. A write goes to the
// writer's own map, made first as a copy when another holder shares it, so that a write never
// shows in another copy. To keep it so, nothing hands out a way to write into the map: the reads
// are those of a constant std::map (its iterators are constant ones), and the writers below
// change one key at a time, answering constant iterators.
//
//   model::CardFields fields{{"mood", std::string("grim")}};
//   model::CardFields copy = fields;        // shares the map
//   copy.insert_or_assign("mood", 2.0);     // copy's own map now; `fields` still says "grim"

#include "core/base/counted.hpp"
#include "core/model/fields.hpp"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace norvi::model {

class CardFields {
 public:
  using Map = std::map<std::string, FieldValue, std::less<>>;
  using key_type = Map::key_type;
  using mapped_type = Map::mapped_type;
  using value_type = Map::value_type;
  using size_type = Map::size_type;
  using const_iterator = Map::const_iterator;
  using iterator = const_iterator;  // no iterator writes

  CardFields() noexcept = default;
  CardFields(Map values) { adopt(std::move(values)); }
  CardFields(std::initializer_list<value_type> values) { adopt(Map(values)); }

  // ---- Reads

  const Map& map() const noexcept { return map_ ? *map_ : empty_map(); }
  operator const Map&() const noexcept { return map(); }

  const_iterator begin() const noexcept { return map().begin(); }
  const_iterator end() const noexcept { return map().end(); }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  bool empty() const noexcept { return !map_ || map_->empty(); }
  // Where the values and their holder's count lie, for a walk that reads ahead.
  const void* holder() const noexcept { return map_.holder(); }
  size_type size() const noexcept { return map_ ? map_->size() : 0; }
  const_iterator find(std::string_view key) const { return map().find(key); }
  bool contains(std::string_view key) const { return map().contains(key); }
  size_type count(std::string_view key) const { return map().count(key); }
  // The value under the key; std::out_of_range when there is none.
  const FieldValue& at(std::string_view key) const;

  // Whether both hold the very same map (so that they are equal without reading it).
  bool shares_with(const CardFields& other) const noexcept { return map_ == other.map_; }

  // ---- Writes, each on this copy's own map

  template <class Value>
  std::pair<const_iterator, bool> insert_or_assign(std::string key, Value&& value) {
    return own().insert_or_assign(std::move(key), std::forward<Value>(value));
  }
  template <class... Args>
  std::pair<const_iterator, bool> try_emplace(std::string key, Args&&... args) {
    return own().try_emplace(std::move(key), std::forward<Args>(args)...);
  }
  template <class... Args>
  std::pair<const_iterator, bool> emplace(Args&&... args) {
    return own().emplace(std::forward<Args>(args)...);
  }
  std::pair<const_iterator, bool> insert(value_type value) { return own().insert(std::move(value)); }
  // Removes the key's value; answers how many were removed (0 or 1).
  size_type erase(std::string_view key);
  void clear() noexcept { map_.reset(); }

  friend bool operator==(const CardFields& a, const CardFields& b) {
    return a.map_ == b.map_ || a.map() == b.map();
  }
  friend bool operator==(const CardFields& a, const Map& b) { return a.map() == b; }

 private:
  static const Map& empty_map() noexcept;
  void adopt(Map values) {
    if (!values.empty()) map_ = base::Counted<Map>::make(std::move(values));
  }
  // This copy's own map: made when there is none, copied first when another holder shares it.
  Map& own();

  // Null while empty, so that every empty value is alike and costs nothing to copy.
  base::Counted<Map> map_;
};

}  // namespace norvi::model
