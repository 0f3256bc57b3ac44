#include "store/store_writes.hpp"

#include <cerrno>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "aids/text/file_stems.hpp"
#include "core/base/at_once.hpp"
#include "core/base/shared_text.hpp"
#include "core/records/project_file_board.hpp"
#include "core/records/project_file_fields.hpp"
#include "core/records/project_file_filter.hpp"
#include "core/records/project_file_manifest.hpp"
#include "platform/files.hpp"
#include "store/card_file.hpp"
#include "store/folder_files_cache.hpp"
#include "store/search_index.hpp"
#include "store/store_caches.hpp"
#include "store/store_changes.hpp"
#include "core/base/per_file_cache.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

// Stems as `assign_file_stems` gave them and what it gave them for: the id and the title or name
// of each entity in order. The same entities get the same stems, so the stems assigned last in
// a folder serve the next pass over the same entities without assigning them again (the stems
// cache of StoreCaches). The texts are shared with the entities where theirs are, so that
// telling the same entities costs no reading of text.
struct AssignedStems {
  std::vector<std::pair<base::SharedText, base::SharedText>> sources;
  std::vector<std::string> stems;
  // Every stem is its entry's sanitised base: no two bases have one key, and none was taken.
  bool plain = false;
};

namespace {

// What a pass over one kind of entity needs to know about it.
template <class Entity>
struct EntityKind;

template <>
struct EntityKind<model::Board> {
  static constexpr std::string_view folder = kBoardsFolder;
  static constexpr std::string_view extension = kJsonExtension;
  static constexpr IdReader read_id = &read_entity_id_of<model::ProjectFileKind::board>;
  static const std::string& base(const model::Board& board) { return board.name; }
  static platform::WriteBound bound(const model::Board& board) {
    return {model::ProjectFileKind::board, platform::named_for_refusal("the board", board.name)};
  }
  static StoreResult<std::string> text(const fs::path&, const model::Board& board) {
    return records::board_dto_to_pretty_text(records::board_dto_from_board(board)) + "\n";
  }
};

template <>
struct EntityKind<model::SavedFilter> {
  static constexpr std::string_view folder = kFiltersFolder;
  static constexpr std::string_view extension = kJsonExtension;
  static constexpr IdReader read_id = &read_entity_id_of<model::ProjectFileKind::filter>;
  static const std::string& base(const model::SavedFilter& filter) { return filter.name; }
  static platform::WriteBound bound(const model::SavedFilter& filter) {
    return {model::ProjectFileKind::filter, platform::named_for_refusal("the saved filter", filter.name)};
  }
  static StoreResult<std::string> text(const fs::path&, const model::SavedFilter& filter) {
    return records::filter_dto_to_pretty_text(records::filter_dto_from_saved_filter(filter)) + "\n";
  }
};

template <>
struct EntityKind<model::Card> {
  static constexpr std::string_view folder = kCardsFolder;
  static constexpr std::string_view extension = kCardExtension;
  static constexpr IdReader read_id = &read_card_file_id;
  static const base::SharedText& base(const model::Card& card) { return card.title; }
  static platform::WriteBound bound(const model::Card& card) {
    return {model::ProjectFileKind::card, platform::named_for_refusal("the card", card.title.str())};
  }
  static StoreResult<std::string> text(const fs::path& path, const model::Card& card) {
    return card_file_text(path, card);
  }
};

// A card whose body was dropped from memory still has its summary: writing it as it is would
// empty its file.
bool body_not_held(const model::Card& card) {
  return card.body.empty() && (!card.body_excerpt.empty() || card.body_word_count > 0);
}

// Called after each entity written: (entities written so far, the entity, its path).
template <class Entity>
using AfterEach = std::function<void(std::size_t, const Entity&, const fs::path&)>;

// The file each entity had before the pass. An entity of `before` is first looked for under
// the stem it had there, and that file is taken when it carries the entity's id; any other
// entity, or one not found so, makes the pass read the id of every listed file (once), so a
// save of one card does not read the whole folder.
class PreviousFiles {
 public:
  PreviousFiles(const StemPaths& listed, IdReader read_id, std::unordered_map<std::string, std::string> stems)
      : listed_(listed), read_id_(read_id), stems_(std::move(stems)) {}

  std::optional<fs::path> find(const std::string& id) {
    if (auto known = confirmed_.find(id); known != confirmed_.end()) return known->second;
    if (!scanned_) {
      if (auto stem = stems_.find(id); stem != stems_.end()) {
        if (auto file = listed_.find(stem->second); file != listed_.end()) {
          if (std::optional<std::string> carried = read_id_(file->second); carried && *carried == id) {
            confirmed_.emplace(id, file->second);
            return file->second;
          }
        }
      }
      all_ = ids_of_listed_files(listed_, read_id_);
      scanned_ = true;
    }
    if (auto found = all_.find(id); found != all_.end()) return found->second;
    return std::nullopt;
  }

 private:
  const StemPaths& listed_;
  IdReader read_id_;
  std::unordered_map<std::string, std::string> stems_;  // entity id -> its stem before the pass
  std::unordered_map<std::string, fs::path> confirmed_;
  IdPaths all_;
  bool scanned_ = false;
};

// Made in runs on a few threads for many entities: each entry is its entity's alone.
template <class Entity>
std::vector<StemEntry> stem_entries(const std::vector<Entity>& entities) {
  std::vector<StemEntry> entries(entities.size());
  base::for_each_run_at_once(entities.size(), 1024, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      entries[i] = {entities[i].id, aids::sanitize_file_stem(EntityKind<Entity>::base(entities[i]))};
    }
  });
  return entries;
}

// The entities of a save's kind as they were before it, and what changed since.
template <class Entity>
struct Earlier {
  const std::vector<Entity>& entities;
  const EntityChanges<Entity>& changes;
};

// The stem entries of a list, made when first needed.
template <class Entity>
class LazyStemEntries {
 public:
  explicit LazyStemEntries(const std::vector<Entity>& entities) : entities_(entities) {}
  const std::vector<StemEntry>& get() {
    if (!entries_) entries_ = stem_entries(entities_);
    return *entries_;
  }

 private:
  const std::vector<Entity>& entities_;
  std::optional<std::vector<StemEntry>> entries_;
};

using SharedStems = std::shared_ptr<const AssignedStems>;

// The places where the entity's id is not the one the stems were assigned for, or its base is
// not the source they were assigned from (as long as the lists are); a long project's on a few
// threads.
template <class Entity>
std::vector<std::size_t> places_assigned_otherwise(const AssignedStems& assigned, const std::vector<Entity>& entities) {
  return base::places_failing_at_once(
      entities.size(), base::kRecordsPerRun, [&](std::size_t i) {
        const auto& [id, source] = assigned.sources[i];
        return id == entities[i].id && source == EntityKind<Entity>::base(entities[i]);
      });
}

template <class Entity>
bool assigned_for(const SharedStems& assigned, const std::vector<Entity>& entities) {
  return assigned && assigned->sources.size() == entities.size() &&
         places_assigned_otherwise(*assigned, entities).empty();
}

// `assign_file_stems` of `entities` without assigning them all again, where that is sure to
// give what `kept` gives with the bases of a few entities replaced: `kept` is plain and was
// assigned for the same ids in the same places, and the key of each new base is the key of no
// other stem and of no other new base. Every stem then stays its entry's base, as assigning
// afresh makes it. None where that does not hold. With `in_place`, stems held by no one else
// (taken out of the cache) are changed where they are rather than copied.
template <class Entity>
SharedStems reassigned_plainly(const SharedStems& kept, const std::vector<Entity>& entities, bool in_place) {
  using Kind = EntityKind<Entity>;
  constexpr std::size_t kFew = 8;
  if (!kept || !kept->plain || kept->sources.size() != entities.size()) return nullptr;
  const std::vector<std::size_t> changed = places_assigned_otherwise(*kept, entities);
  if (changed.size() > kFew) return nullptr;
  for (const std::size_t at : changed) {
    if (kept->sources[at].first != entities[at].id) return nullptr;
  }
  std::vector<std::string> bases;
  std::vector<std::string> keys;
  for (const std::size_t at : changed) {
    bases.push_back(aids::sanitize_file_stem(Kind::base(entities[at])));
    keys.push_back(stem_key(bases.back()));
  }
  for (std::size_t a = 0; a < keys.size(); ++a) {
    for (std::size_t b = a + 1; b < keys.size(); ++b) {
      if (keys[a] == keys[b]) return nullptr;
    }
  }
  // No stem kept but the changed ones' has a new key.
  const std::vector<std::size_t> clashing = base::places_failing_at_once(
      entities.size(), base::kRecordsPerRun, [&](std::size_t i) {
        return std::binary_search(changed.begin(), changed.end(), i) ||
               std::none_of(keys.begin(), keys.end(),
                            [&](const std::string& key) { return stem_has_key(kept->stems[i], key); });
      });
  if (!clashing.empty()) return nullptr;
  // Every AssignedStems is made as a changeable one (below), so one no one else holds may change.
  std::shared_ptr<AssignedStems> assigned = in_place && kept.use_count() == 1
                                                ? std::const_pointer_cast<AssignedStems>(kept)
                                                : std::make_shared<AssignedStems>(*kept);
  for (std::size_t n = 0; n < changed.size(); ++n) {
    const std::size_t at = changed[n];
    assigned->sources[at] = {entities[at].id, Kind::base(entities[at])};
    assigned->stems[at] = std::move(bases[n]);
  }
  return assigned;
}

// The stems of `entities`: the ones kept when they were assigned for these entities, else
// assigned now (`in_place`: as `reassigned_plainly`).
template <class Entity>
SharedStems stems_for(const std::vector<Entity>& entities, LazyStemEntries<Entity>& entries,
                      const SharedStems& kept, bool in_place = false) {
  if (assigned_for(kept, entities)) return kept;
  if (SharedStems reassigned = reassigned_plainly(kept, entities, in_place)) return reassigned;
  auto assigned = std::make_shared<AssignedStems>();
  assigned->sources.reserve(entities.size());
  for (const Entity& entity : entities) assigned->sources.emplace_back(entity.id, EntityKind<Entity>::base(entity));
  const std::vector<StemEntry>& stem_entries = entries.get();
  assigned->stems = assign_file_stems(stem_entries);
  assigned->plain = std::equal(assigned->stems.begin(), assigned->stems.end(), stem_entries.begin(),
                               stem_entries.end(), [](const std::string& stem, const StemEntry& entry) {
                                 return stem == entry.base;
                               });
  return assigned;
}

// The stem each changed entity of `all` had before the pass, by id (of several entities of
// `before` with one id, the first one's). `stems` are those of `all`; `kept` the stems kept for
// the folder, which may be those of `before`.
template <class Entity>
std::unordered_map<std::string, std::string> stems_before(const Earlier<Entity>& earlier,
                                                          const std::vector<Entity>& all,
                                                          const std::vector<std::string>& stems,
                                                          const SharedStems& kept) {
  using Kind = EntityKind<Entity>;
  const EntityChanges<Entity>& changes = earlier.changes;
  LazyStemEntries<Entity> earlier_entries(earlier.entities);
  std::unordered_map<std::string, std::string> by_id;
  if (changes.aligned) {
    // Every entity pairs with the one at its place, so when no changed entity's base stem
    // changed, the stem entries before the pass are those of `all`, and so are the stems.
    bool same_entries = true;
    for (std::size_t i = 0; i < all.size() && same_entries; ++i) {
      if (!changes.changed[i]) continue;
      const auto& source = Kind::base(all[i]);
      const auto& earlier_source = Kind::base(earlier.entities[i]);
      same_entries = source == earlier_source ||
                     aids::sanitize_file_stem(source) == aids::sanitize_file_stem(earlier_source);
    }
    SharedStems computed;
    if (!same_entries) computed = stems_for(earlier.entities, earlier_entries, kept);
    const std::vector<std::string>& earlier_stems = same_entries ? stems : computed->stems;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (changes.changed[i]) by_id.emplace(all[i].id, earlier_stems[i]);
    }
    return by_id;
  }
  const SharedStems earlier_stems = stems_for(earlier.entities, earlier_entries, kept);
  for (std::size_t i = 0; i < earlier.entities.size(); ++i) {
    by_id.emplace(earlier.entities[i].id, earlier_stems->stems[i]);
  }
  return by_id;
}

// Where a pass writes the entities and which file each changed one had before.
struct PassPlan {
  SharedStems assigned;
  std::unordered_map<std::size_t, std::string> suffixed;              // place -> the stem taken instead
  std::unordered_map<std::string, std::optional<fs::path>> previous;  // changed entity id -> its file

  const std::string& stem(std::size_t i) const {
    const auto found = suffixed.find(i);
    return found == suffixed.end() ? assigned->stems[i] : found->second;
  }
};

// The plan from the whole listing of the folder. A file that belongs to no entity written here
// (an unchanged entity under another name, a file whose id the project does not have, a file
// without a readable id) is never overwritten: an entity whose stem would land on it takes the
// next free suffixed stem.
template <class Entity>
StoreResult<PassPlan> plan_from_listing(const fs::path& folder, const std::vector<Entity>& all,
                                        const std::vector<bool>& changed, LazyStemEntries<Entity>& entries,
                                        const SharedStems& assigned,
                                        std::unordered_map<std::string, std::string> earlier_stems) {
  using Kind = EntityKind<Entity>;
  StoreResult<StemPaths> listed = list_entity_files(folder, Kind::extension);
  if (!listed) return listed.error();
  PreviousFiles existing(*listed, Kind::read_id, std::move(earlier_stems));
  const std::vector<std::string>& stems = assigned->stems;
  PassPlan plan{assigned, {}, {}};
  std::set<fs::path> rewritten;
  std::set<std::string> written_keys;  // the stems of the entities written, compared as stems are
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!changed[i]) continue;
    std::optional<fs::path> found = existing.find(all[i].id);
    if (found) rewritten.insert(*found);
    plan.previous.emplace(all[i].id, std::move(found));
    written_keys.insert(stem_key(stems[i]));
  }
  const auto lands_on_foreign = [&] {
    for (const auto& [stem, path] : *listed) {
      if (rewritten.count(path) == 0 && written_keys.count(stem_key(stem)) != 0) return true;
    }
    return false;
  };
  if (lands_on_foreign()) {
    std::set<std::string> taken;
    for (const std::string& stem : stems) taken.insert(stem_key(stem));
    std::set<std::string> foreign;
    for (const auto& [stem, path] : *listed) {
      if (rewritten.count(path) == 0) foreign.insert(stem_key(stem));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!changed[i] || foreign.count(stem_key(stems[i])) == 0) continue;
      taken.insert(foreign.begin(), foreign.end());
      const std::string& suffixed = plan.suffixed[i] = free_suffixed_stem(entries.get()[i], taken);
      taken.insert(stem_key(suffixed));
    }
  }
  return plan;
}

// The names of a folder's entity files as a plan needs them: the name listed under a stem, and
// the names of the files whose stems have a key.
struct FolderNames {
  std::function<std::optional<std::string_view>(std::string_view stem)> under_stem;
  std::function<void(const std::string& key, const std::function<void(std::string_view name)>&)> with_key;
};

// The plan `plan_from_listing` gives when every changed entity had a stem before the pass, the
// file listed under that stem carries its id, and no stem written lands on a file other than
// those: found from the names of the folder's files, reading only those files. None when that
// does not hold.
template <class Entity>
std::optional<PassPlan> plan_from_names(const fs::path& folder, const std::vector<Entity>& all,
                                        const std::vector<bool>& changed, const SharedStems& assigned,
                                        const std::unordered_map<std::string, std::string>& earlier_stems,
                                        const FolderNames& names) {
  using Kind = EntityKind<Entity>;
  const std::vector<std::string>& stems = assigned->stems;
  PassPlan plan{assigned, {}, {}};
  std::set<fs::path> rewritten;
  std::vector<std::string> written_keys;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!changed[i]) continue;
    const auto before = earlier_stems.find(all[i].id);
    if (before == earlier_stems.end()) return std::nullopt;
    const std::optional<std::string_view> name = names.under_stem(before->second);
    if (!name) return std::nullopt;
    fs::path path = folder / *name;
    if (std::optional<std::string> carried = Kind::read_id(path); !carried || *carried != all[i].id) {
      return std::nullopt;
    }
    rewritten.insert(path);
    plan.previous.emplace(all[i].id, std::move(path));
    written_keys.push_back(stem_key(stems[i]));
  }
  bool foreign = false;
  for (const std::string& key : written_keys) {
    names.with_key(key, [&](std::string_view name) { foreign = foreign || rewritten.count(folder / name) == 0; });
  }
  if (foreign) return std::nullopt;
  return plan;
}

// `plan_from_names` from a listing of the folder.
template <class Entity>
StoreResult<std::optional<PassPlan>> plan_from_known_stems(
    const fs::path& folder, const std::vector<Entity>& all, const std::vector<bool>& changed,
    const SharedStems& assigned, const std::unordered_map<std::string, std::string>& earlier_stems) {
  using Kind = EntityKind<Entity>;
  const std::vector<std::string>& stems = assigned->stems;
  std::vector<std::string_view> probes;  // the changed entities' stems before the pass
  std::vector<std::string> written_keys;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!changed[i]) continue;
    const auto before = earlier_stems.find(all[i].id);
    if (before == earlier_stems.end()) return std::optional<PassPlan>();
    probes.push_back(before->second);
    written_keys.push_back(stem_key(stems[i]));
  }

  // As the full listing does, the file listed later under a stem is the stem's file.
  std::map<std::string, std::string, std::less<>> at_probe;  // stem -> file name
  std::map<std::string, std::string, std::less<>> at_key;    // stem whose key is written -> file name
  StoreStatus listed = each_entity_file(folder, Kind::extension, [&](std::string_view stem, std::string_view name) {
    if (std::find(probes.begin(), probes.end(), stem) != probes.end()) at_probe.insert_or_assign(std::string(stem), name);
    for (const std::string& key : written_keys) {
      if (!stem_has_key(stem, key)) continue;
      at_key.insert_or_assign(std::string(stem), name);
      break;
    }
  });
  if (!listed) return listed.error();

  const FolderNames names{
      [&](std::string_view stem) -> std::optional<std::string_view> {
        const auto found = at_probe.find(stem);
        if (found == at_probe.end()) return std::nullopt;
        return found->second;
      },
      [&](const std::string& key, const std::function<void(std::string_view)>& take) {
        for (const auto& [stem, name] : at_key) {
          if (stem_has_key(stem, key)) take(name);
        }
      }};
  return plan_from_names(folder, all, changed, assigned, earlier_stems, names);
}

// `plan_from_names` from the kept files of the folder, which a watch keeps to the folder's
// listing, instead of a listing.
template <class Entity>
std::optional<PassPlan> plan_from_kept_files(const fs::path& folder, const std::vector<Entity>& all,
                                             const std::vector<bool>& changed, const SharedStems& assigned,
                                             const std::unordered_map<std::string, std::string>& earlier_stems,
                                             const CardFilesCache& files) {
  const CardFilesCache::ByStem& by_stem = files.by_stem();
  // The table of every stem by key is kept, and brought up to date for the few names that
  // change. A pass that writes a few files, with no table kept while the names keep changing (a
  // run of renames), looks their keys up among the stems one by one instead of making it; a
  // second pass on the same names makes it.
  constexpr std::size_t kLookedUpOneByOne = 16;
  const bool few = static_cast<std::size_t>(std::count(changed.begin(), changed.end(), true)) <= kLookedUpOneByOne;
  std::optional<const StemsByKey*> table;  // asked for on the first look-up by key
  const auto stems_of_keys = [&] {
    if (!table) {
      table = few ? kept_stems_by_key_when_steady(files) : &kept_stems_by_key(files);
    }
    return *table;
  };
  const FolderNames names{
      [&](std::string_view stem) -> std::optional<std::string_view> {
        const auto found = by_stem.find(stem);
        if (found == by_stem.end()) return std::nullopt;
        return found->second.name;
      },
      [&](const std::string& key, const std::function<void(std::string_view)>& take) {
        const StemsByKey* by_key = stems_of_keys();
        if (by_key == nullptr) {
          for (const auto& [stem, file] : by_stem) {
            if (stem_has_key(stem, key)) take(file.name);
          }
          return;
        }
        const auto found = by_key->find(key);
        if (found == by_key->end()) return;
        for (const std::string& stem : found->second) take(by_stem.find(stem)->second.name);
      }};
  return plan_from_names(folder, all, changed, assigned, earlier_stems, names);
}

// Writes the entities of `all` that `changed` marks, under the stems of all of them, and
// removes each one's previous file. Answers entity id -> written path.
template <class Entity>
StoreResult<IdPaths> write_entity_pass(const fs::path& root, const std::vector<Entity>& all,
                                       const std::vector<bool>& changed,
                                       const AfterEach<Entity>& after_each = {},
                                       const Earlier<Entity>* earlier = nullptr, StoreCaches* caches = nullptr) {
  using Kind = EntityKind<Entity>;
  StoreResult<fs::path> folder = project_folder(root, Kind::folder);
  if (!folder) return folder.error();
  LazyStemEntries<Entity> entries(all);
  SharedStems kept = caches != nullptr ? caches->stems().take(folder->string()).value_or(nullptr) : nullptr;
  std::unordered_map<std::string, std::string> earlier_stems;
  // Stems kept for the entities before the pass, each in its place, are the changed ones'
  // stems before it; read now, they may then become the stems of `all` where they are.
  const bool kept_before = earlier != nullptr && earlier->changes.aligned && assigned_for(kept, earlier->entities);
  if (kept_before) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (changed[i]) earlier_stems.emplace(all[i].id, kept->stems[i]);
    }
  }
  const SharedStems stems = stems_for(all, entries, kept, kept_before);
  if (kept_before) kept.reset();
  if (earlier != nullptr && !kept_before) earlier_stems = stems_before(*earlier, all, stems->stems, kept);
  if (caches != nullptr) caches->stems().keep(folder->string(), stems);
  FolderFilesCaches* kept_files = caches != nullptr ? &caches->files() : nullptr;

  std::optional<PassPlan> plan;
  bool watched = false;  // the kept files told what the listing would, and gave no plan
  if constexpr (std::is_same_v<Entity, model::Card>) {
    if (earlier != nullptr && kept_files != nullptr) {
      StoreResult<bool> used = with_watched_card_files(*kept_files, *folder, [&](const CardFilesCache& files) {
        plan = plan_from_kept_files(*folder, all, changed, stems, earlier_stems, files);
        return StoreStatus{};
      });
      if (!used) return used.error();
      watched = *used;
    }
  }
  if (earlier != nullptr && !plan && !watched) {
    StoreResult<std::optional<PassPlan>> known = plan_from_known_stems(*folder, all, changed, stems, earlier_stems);
    if (!known) return known.error();
    plan = std::move(known).value();
  }
  if (!plan) {
    StoreResult<PassPlan> listed =
        plan_from_listing(*folder, all, changed, entries, stems, std::move(earlier_stems));
    if (!listed) return listed.error();
    plan = std::move(listed).value();
  }

  // The changed cards' files are read before any file of the pass changes: a body dropped from
  // memory is read back from its file, and a body the change left as its file holds it keeps
  // the file's bytes (`card_file_text`). A file that cannot be read then is only written anew,
  // unless its body is needed.
  std::unordered_map<std::size_t, std::string> held_bodies;
  std::unordered_map<std::size_t, std::string> previous_texts;
  if constexpr (std::is_same_v<Entity, model::Card>) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!changed[i]) continue;
      const std::optional<fs::path>& found = plan->previous.at(all[i].id);
      if (!found) continue;
      StoreResult<std::string> previous = read_utf8_file(*found, model::ProjectFileKind::card);
      if (body_not_held(all[i])) {
        if (!previous) return previous.error();
        StoreResult<CardDocument> document = card_file_document(*found, *previous);
        if (!document) return document.error();
        held_bodies.emplace(i, std::move(document->body));
      }
      if (previous) previous_texts.emplace(i, std::move(previous).value());
    }
  }

  IdPaths written;
  WrittenFiles pass;
  std::size_t count = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!changed[i]) continue;
    const Entity& entity = all[i];
    const fs::path path = *folder / (plan->stem(i) + "." + std::string(Kind::extension));
    StoreResult<std::string> text = [&]() -> StoreResult<std::string> {
      if constexpr (std::is_same_v<Entity, model::Card>) {
        const auto previous = previous_texts.find(i);
        const std::string_view was = previous != previous_texts.end() ? std::string_view(previous->second) : std::string_view();
        if (auto held = held_bodies.find(i); held != held_bodies.end()) {
          model::Card filled = entity;
          filled.body = held->second;
          return card_file_text(path, filled, was);
        }
        return card_file_text(path, entity, was);
      }
      return Kind::text(path, entity);
    }();
    if (!text) return text.error();
    if (StoreStatus saved = write_text_file(root, path, *text, Kind::bound(entity)); !saved) return saved.error();
    if constexpr (std::is_same_v<Entity, model::Card>) {
      if (kept_files != nullptr) take_written_card_file(*kept_files, *folder, path, *text);
    }
    pass.add(path);
    if (StoreStatus removed = remove_stale_file(root, plan->previous.at(entity.id), path, pass); !removed) {
      return removed.error();
    }
    written[entity.id] = path;
    if (after_each) after_each(++count, entity, path);
  }
  return written;
}

// Runs a pass when at least one entity of the kind changed; an unchanged kind's folder is not
// even listed.
template <class Entity>
StoreStatus save_kind(const fs::path& root, const std::vector<Entity>& after, const std::vector<Entity>& before,
                      const EntityChanges<Entity>& changes, StoreCaches* caches) {
  if (!changes.any()) return {};
  const Earlier<Entity> earlier{before, changes};
  StoreResult<IdPaths> written = write_entity_pass(root, after, changes.changed, {}, &earlier, caches);
  if (!written) return written.error();
  return {};
}

template <class Entity>
StoreStatus save_kind(const fs::path& root, const std::vector<Entity>& after, const std::vector<Entity>& before,
                      StoreCaches* caches, const model::RecordChanges* described) {
  if (described != nullptr && described->empty()) return {};
  return save_kind(root, after, before, entity_changes(before, after, caches, root, described), caches);
}

bool manifest_differs(const model::Project& before, const model::Project& after) {
  return !(records::manifest_from_project(before, kProjectFormatVersion) ==
           records::manifest_from_project(after, kProjectFormatVersion));
}

}  // namespace

StoreStatus write_manifest_file(const fs::path& root, const model::Project& project) {
  return write_text_file(root, manifest_path(root),
                         records::manifest_to_pretty_text(records::manifest_from_project(project, kProjectFormatVersion)) +
                             "\n",
                         {model::ProjectFileKind::manifest, "the project's settings"});
}

StoreStatus write_fields_file(const fs::path& root, const model::Project& project) {
  return write_text_file(root, fields_path(root),
                         records::fields_catalog_to_pretty_text(records::FieldsCatalogDto{project.fields}) + "\n",
                         {model::ProjectFileKind::fields, "the field catalogue"});
}

void index_follows_files(const fs::path& root, const Status& indexed, const StoreLog& log, StoreCaches* caches) {
  if (indexed) {
    if (caches != nullptr) caches->note_index_caught_up(root);
    return;
  }
  if (caches != nullptr) caches->note_index_behind(root);
  if (log) {
    log("project store: the search index could not take in the files written: " +
        ProjectStoreError::from_index_error(root, indexed.error()).text() + "; it takes them in at the next save");
  }
}

StoreStatus save_changes(const fs::path& root, const model::Project& before, const model::Project& after,
                         const StoreLog& log, StoreCaches* caches, const model::ProjectChange* change) {
  if (StoreStatus folders = ensure_project_folders(root); !folders) return folders;
  // The manifest and the field catalogue can differ only where the settings changed.
  const bool settings = change == nullptr || change->settings;
  if (settings && manifest_differs(before, after)) {
    if (StoreStatus written = write_manifest_file(root, after); !written) return written;
  }
  if (settings && before.fields != after.fields) {
    if (StoreStatus written = write_fields_file(root, after); !written) return written;
  }
  if (StoreStatus boards = save_kind(root, after.boards, before.boards, caches, change ? &change->boards : nullptr);
      !boards) {
    return boards;
  }
  if (StoreStatus filters =
          save_kind(root, after.filters, before.filters, caches, change ? &change->filters : nullptr);
      !filters) {
    return filters;
  }
  const EntityChanges<model::Card> cards_changed =
      entity_changes(before.cards, after.cards, caches, root, change ? &change->cards : nullptr,
                     change != nullptr && change->card_places ? &*change->card_places : nullptr);
  if (StoreStatus cards = save_kind(root, after.cards, before.cards, cards_changed, caches); !cards) return cards;
  // An index that missed an earlier step takes in every card as they are now, this save's
  // changes among them.
  const bool behind = caches != nullptr && caches->index_behind(root);
  index_follows_files(root,
                      behind ? follow_card_files(root, after, {}, log, nullptr, caches)
                             : update_index_for_changes(root, after, before, cards_changed, log, caches),
                      log, caches);
  return {};
}

void keep_card_stems(const fs::path& root, const model::Project& project, StoreCaches& caches) {
  if (!caches.on()) return;
  StoreResult<fs::path> folder = project_folder(root, EntityKind<model::Card>::folder);
  if (!folder) return;
  LazyStemEntries<model::Card> entries(project.cards);
  const SharedStems kept = caches.stems().take(folder->string()).value_or(nullptr);
  caches.stems().keep(folder->string(), stems_for(project.cards, entries, kept));
}

StoreResult<IdPaths> write_cards_files(const fs::path& root, const std::vector<model::Card>& cards,
                                       const ProgressSink& progress) {
  AfterEach<model::Card> report;
  if (progress) {
    const auto total = static_cast<std::uint32_t>(cards.size());
    report = [&progress, total](std::size_t done, const model::Card& card, const fs::path& path) {
      progress(static_cast<std::uint32_t>(done), total,
               card.title.empty() ? path.filename().string() : card.title.str());
    };
  }
  return write_entity_pass(root, cards, std::vector<bool>(cards.size(), true), report);
}

StoreResult<WrittenProject> write_project_files(const fs::path& root, const model::Project& project,
                                                const ProgressSink& progress) {
  // A whole project is written into its folder, made now when it is new; every later write into
  // the project finds the folder there, or fails once it has gone.
  if (Status made = platform::create_own_folder(root); !made) return io_error_at_path(root, made.message());
  if (StoreStatus folders = ensure_project_folders(root); !folders) return folders.error();
  if (progress) progress(0, static_cast<std::uint32_t>(project.cards.size()), "Preparing folders");
  if (StoreStatus written = write_manifest_file(root, project); !written) return written.error();
  if (StoreStatus written = write_fields_file(root, project); !written) return written.error();

  WrittenProject files;
  StoreResult<IdPaths> boards = write_entity_pass(root, project.boards, std::vector<bool>(project.boards.size(), true));
  if (!boards) return boards.error();
  files.boards = std::move(boards).value();
  StoreResult<IdPaths> filters =
      write_entity_pass(root, project.filters, std::vector<bool>(project.filters.size(), true));
  if (!filters) return filters.error();
  files.filters = std::move(filters).value();
  StoreResult<IdPaths> cards = write_cards_files(root, project.cards, progress);
  if (!cards) return cards.error();
  files.cards = std::move(cards).value();
  return files;
}

StoreStatus move_file_to_trash(const fs::path& path, platform::Trash* trash) {
  if (trash == nullptr) return io_error_at_path(path, "no recycle bin is available");
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  if (Status trashed = trash->move_to_trash(ec ? path : absolute); !trashed) {
    return io_error_at_path(path, trashed.message());
  }
  return {};
}

namespace {

// Finds the file carrying the id in the folder and moves it to the recycle bin or removes it.
StoreStatus remove_entity_file(const fs::path& root, std::string_view folder_name, std::string_view extension,
                               IdReader read_id, std::string_view id, std::string missing_message,
                               Removal removal, platform::Trash* trash) {
  StoreResult<fs::path> folder = project_folder(root, folder_name);
  if (!folder) return folder.error();
  StoreResult<IdPaths> files = entity_files_by_id(*folder, extension, read_id);
  if (!files) return files.error();
  auto found = files->find(std::string(id));
  if (found == files->end()) return io_error_at_path(*folder, std::move(missing_message));
  const fs::path& path = found->second;
  if (removal == Removal::Trash) return move_file_to_trash(path, trash);
  if (const std::error_code ec = platform::remove_file_inside(root, path)) return io_error_at_path(path, ec.message());
  return {};
}

}  // namespace

StoreStatus remove_card_file(const fs::path& root, std::string_view card_id, Removal removal,
                             platform::Trash* trash, const StoreLog& log, StoreCaches* caches) {
  if (StoreStatus removed = remove_entity_file(root, kCardsFolder, kCardExtension, &read_card_file_id, card_id,
                                               "card " + std::string(card_id) + " has no markdown file", removal,
                                               trash);
      !removed) {
    return removed;
  }
  index_follows_files(root, purge_card_from_index(root, card_id), log, caches);
  return {};
}

StoreStatus remove_board_file(const fs::path& root, std::string_view board_id, Removal removal,
                              platform::Trash* trash) {
  return remove_entity_file(root, kBoardsFolder, kJsonExtension, &read_entity_id_of<model::ProjectFileKind::board>, board_id,
                            "board " + std::string(board_id) + " has no file", removal, trash);
}

StoreStatus remove_filter_file(const fs::path& root, std::string_view filter_id, Removal removal,
                               platform::Trash* trash) {
  return remove_entity_file(root, kFiltersFolder, kJsonExtension, &read_entity_id_of<model::ProjectFileKind::filter>,
                            filter_id,
                            "filter " + std::string(filter_id) + " has no file", removal, trash);
}

}  // namespace norvi::store
