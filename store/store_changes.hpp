#pragma once

// What one save changed among the entities of one kind, found once and shared by the file pass
// and the index update.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/at_once.hpp"
#include "core/model/project_change.hpp"
#include "store/store_caches.hpp"

namespace norvi::store {

template <class Entity>
struct EntityChanges {
  // Per entity of `after`, in its order: whether it is new or differs from its `before` version.
  std::vector<bool> changed;
  // Per entity of `after`: its version in `before` (of several with its id, the last), or null.
  std::vector<const Entity*> earlier;
  // The entities of `before` whose id `after` does not have, in `before`'s order.
  std::vector<const Entity*> gone;
  // Both lists hold the same ids in the same order, each id once: `earlier[i]` is `before[i]`.
  bool aligned = false;

  bool any() const {
    for (const bool c : changed) {
      if (c) return true;
    }
    return false;
  }
};

// The type of an entity's id.
template <class Entity>
using EntityId = std::decay_t<decltype(std::declval<const Entity&>().id)>;

// Whether the id at each place of the list is `id_at(place)`, where the list is as long as `count`
// (a long list compared on a few threads).
template <class Entity, class IdAt>
bool ids_at_places_are(const std::vector<Entity>& entities, std::size_t count, const IdAt& id_at) {
  return entities.size() == count &&
         base::places_failing_at_once(count, base::kRecordsPerRun,
                                      [&](std::size_t i) { return entities[i].id == id_at(i); })
             .empty();
}

// Whether every id of the list is the one at the same place of `seen`.
template <class Entity>
bool ids_are(const std::vector<Entity>& entities, const std::vector<EntityId<Entity>>& seen) {
  return ids_at_places_are(entities, seen.size(), [&](std::size_t i) -> const EntityId<Entity>& { return seen[i]; });
}

// Whether both lists hold the same ids at the same places, each id once. Told apart by hashes
// of the ids, so that the common case builds no map; a shared hash counts as a repeated id.
// With `caches`, the ids of the list of the project at `root` last found to hold each id once
// are kept there, so that the next save of the same entities finds that by comparing ids
// rather than sorting their hashes (shared ids compare without reading them).
template <class Entity>
bool same_ids_in_place(const std::vector<Entity>& before, const std::vector<Entity>& after,
                       StoreCaches* caches = nullptr, const std::filesystem::path& root = {}) {
  using Id = EntityId<Entity>;
  if (!ids_at_places_are(after, before.size(), [&](std::size_t i) -> const Id& { return before[i].id; })) return false;
  if (caches != nullptr) {
    std::shared_ptr<const std::vector<Id>> seen = caches->take_unique_ids<Id, Entity>(root);
    if (seen && ids_are(before, *seen)) {
      caches->keep_unique_ids<Id, Entity>(root, std::move(seen));
      return true;
    }
  }
  std::vector<std::size_t> hashes;
  hashes.reserve(before.size());
  for (const Entity& entity : before) hashes.push_back(std::hash<std::string_view>{}(entity.id));
  std::sort(hashes.begin(), hashes.end());
  if (std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end()) return false;
  if (caches != nullptr && caches->on()) {
    auto ids = std::make_shared<std::vector<Id>>();
    ids->reserve(before.size());
    for (const Entity& entity : before) ids->push_back(entity.id);
    caches->keep_unique_ids<Id, Entity>(root, std::move(ids));
  }
  return true;
}

// The entities of `after` that must be written and those of `before` that `after` lacks. When
// `before` holds an id twice, the later one counts, so an entity of `after` compares with it.
// `described`, when given, names the ids whose entities changed or were added
// (model::describe_change); it is taken instead of comparing the entities while neither list
// holds an id twice, and each entity is compared otherwise. `written_places`, given with it, are
// the places in `after` of the entities it names (ascending), which mark them without looking
// every id up where the lists hold the same ids in place.
template <class Entity>
EntityChanges<Entity> entity_changes(const std::vector<Entity>& before, const std::vector<Entity>& after,
                                     StoreCaches* caches = nullptr, const std::filesystem::path& root = {},
                                     const model::RecordChanges* described = nullptr,
                                     const std::vector<std::size_t>* written_places = nullptr) {
  EntityChanges<Entity> changes;
  if (same_ids_in_place(before, after, caches, root)) {
    changes.aligned = true;
    changes.earlier.reserve(after.size());
    for (const Entity& entity : before) changes.earlier.push_back(&entity);
    // Places beyond the list would describe another list: the ids are looked up then.
    const auto in_list = [&](std::size_t place) { return place < after.size(); };
    if (described != nullptr && written_places != nullptr &&
        std::all_of(written_places->begin(), written_places->end(), in_list)) {
      changes.changed.assign(after.size(), false);
      for (const std::size_t place : *written_places) changes.changed[place] = true;
      return changes;
    }
    std::unordered_set<std::string_view> written;
    if (described != nullptr) written = described->written();
    changes.changed.reserve(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      changes.changed.push_back(described != nullptr ? written.count(std::string_view(after[i].id)) != 0
                                                     : !(before[i] == after[i]));
    }
    return changes;
  }
  std::unordered_set<std::string_view> written;
  if (described != nullptr) written = described->written();
  std::unordered_map<std::string_view, const Entity*> by_id;
  by_id.reserve(before.size());
  for (const Entity& entity : before) by_id[entity.id] = &entity;  // a later duplicate wins
  std::unordered_set<std::string_view> later;
  later.reserve(after.size());
  for (const Entity& entity : after) later.insert(entity.id);
  if (by_id.size() != before.size() || later.size() != after.size()) described = nullptr;

  changes.aligned = before.size() == after.size();
  changes.changed.reserve(after.size());
  changes.earlier.reserve(after.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    const Entity& entity = after[i];
    const auto found = by_id.find(entity.id);
    const Entity* earlier = found == by_id.end() ? nullptr : found->second;
    // When every entity pairs with the one at its own place, every entity of `before` is paired
    // once, so no id of either list repeats.
    if (changes.aligned && earlier != &before[i]) changes.aligned = false;
    changes.earlier.push_back(earlier);
    changes.changed.push_back(earlier == nullptr || (described != nullptr ? written.count(entity.id) != 0
                                                                           : !(*earlier == entity)));
  }
  if (!changes.aligned) {
    for (const Entity& entity : before) {
      if (later.count(entity.id) == 0) changes.gone.push_back(&entity);
    }
  }
  return changes;
}

}  // namespace norvi::store
