#include "store/store_writes.hpp"

#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "aids/text/file_stems.hpp"
#include "core/records/project_file_board.hpp"
#include "core/records/project_file_fields.hpp"
#include "core/records/project_file_filter.hpp"
#include "core/records/project_file_manifest.hpp"
#include "platform/files.hpp"
#include "store/card_file.hpp"
#include "store/search_index.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

namespace {

// What a pass over one kind of entity needs to know about it.
template <class Entity>
struct EntityKind;

template <>
struct EntityKind<model::Board> {
  static constexpr std::string_view folder = kBoardsFolder;
  static constexpr std::string_view extension = kJsonExtension;
  static constexpr IdReader read_id = &read_entity_id;
  static const std::string& base(const model::Board& board) { return board.name; }
  static StoreResult<std::string> text(const fs::path&, const model::Board& board) {
    return records::board_dto_to_pretty_text(records::board_dto_from_board(board)) + "\n";
  }
};

template <>
struct EntityKind<model::SavedFilter> {
  static constexpr std::string_view folder = kFiltersFolder;
  static constexpr std::string_view extension = kJsonExtension;
  static constexpr IdReader read_id = &read_entity_id;
  static const std::string& base(const model::SavedFilter& filter) { return filter.name; }
  static StoreResult<std::string> text(const fs::path&, const model::SavedFilter& filter) {
    return records::filter_dto_to_pretty_text(records::filter_dto_from_saved_filter(filter)) + "\n";
  }
};

template <>
struct EntityKind<model::Card> {
  static constexpr std::string_view folder = kCardsFolder;
  static constexpr std::string_view extension = kCardExtension;
  static constexpr IdReader read_id = &read_card_file_id;
  static const std::string& base(const model::Card& card) { return card.title; }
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

// Writes the entities of `all` that `changed` marks, under the stems of all of them, and
// removes each one's previous file. Answers entity id -> written path.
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

template <class Entity>
std::vector<StemEntry> stem_entries(const std::vector<Entity>& entities) {
  std::vector<StemEntry> entries;
  entries.reserve(entities.size());
  for (const Entity& entity : entities) {
    entries.push_back({entity.id, aids::sanitize_file_stem(EntityKind<Entity>::base(entity))});
  }
  return entries;
}

template <class Entity>
StoreResult<IdPaths> write_entity_pass(const fs::path& root, const std::vector<Entity>& all,
                                       const std::vector<bool>& changed,
                                       const AfterEach<Entity>& after_each = {},
                                       const std::vector<Entity>* before = nullptr) {
  using Kind = EntityKind<Entity>;
  StoreResult<fs::path> folder = project_folder(root, Kind::folder);
  if (!folder) return folder.error();
  StoreResult<StemPaths> listed = list_entity_files(*folder, Kind::extension);
  if (!listed) return listed.error();
  std::unordered_map<std::string, std::string> stems_before;
  if (before != nullptr) {
    const std::vector<StemEntry> earlier = stem_entries(*before);
    const std::vector<std::string> earlier_stems = assign_file_stems(earlier);
    for (std::size_t i = 0; i < earlier.size(); ++i) stems_before.emplace(earlier[i].id, earlier_stems[i]);
  }
  PreviousFiles existing(*listed, Kind::read_id, std::move(stems_before));

  const std::vector<StemEntry> entries = stem_entries(all);
  std::vector<std::string> stems = assign_file_stems(entries);

  // A file that belongs to no entity written here (an unchanged entity under another name, a
  // file whose id the project does not have, a file without a readable id) is never
  // overwritten: an entity whose stem would land on it takes the next free suffixed stem.
  std::set<fs::path> rewritten;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!changed[i]) continue;
    if (std::optional<fs::path> found = existing.find(all[i].id)) rewritten.insert(*found);
  }
  std::set<std::string> taken;
  for (const std::string& stem : stems) taken.insert(stem_key(stem));
  std::set<std::string> foreign;
  for (const auto& [stem, path] : *listed) {
    if (rewritten.count(path) == 0) foreign.insert(stem_key(stem));
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!changed[i] || foreign.count(stem_key(stems[i])) == 0) continue;
    taken.insert(foreign.begin(), foreign.end());
    stems[i] = free_suffixed_stem(entries[i], taken);
    taken.insert(stem_key(stems[i]));
  }

  // Bodies dropped from memory are read back before any file of the pass changes.
  std::unordered_map<std::size_t, std::string> held_bodies;
  if constexpr (std::is_same_v<Entity, model::Card>) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!changed[i] || !body_not_held(all[i])) continue;
      std::optional<fs::path> found = existing.find(all[i].id);
      if (!found) continue;
      StoreResult<CardDocument> document = read_card_file(*found);
      if (!document) return document.error();
      held_bodies.emplace(i, std::move(document->body));
    }
  }

  IdPaths written;
  WrittenFiles pass;
  std::size_t count = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!changed[i]) continue;
    const Entity& entity = all[i];
    const fs::path path = *folder / (stems[i] + "." + std::string(Kind::extension));
    StoreResult<std::string> text = [&]() -> StoreResult<std::string> {
      if constexpr (std::is_same_v<Entity, model::Card>) {
        if (auto held = held_bodies.find(i); held != held_bodies.end()) {
          model::Card filled = entity;
          filled.body = held->second;
          return Kind::text(path, filled);
        }
      }
      return Kind::text(path, entity);
    }();
    if (!text) return text.error();
    if (StoreStatus saved = write_text_file(path, *text); !saved) return saved.error();
    pass.add(path);
    const std::optional<fs::path> previous = existing.find(entity.id);
    if (StoreStatus removed = remove_stale_file(previous, path, pass); !removed) return removed.error();
    written[entity.id] = path;
    if (after_each) after_each(++count, entity, path);
  }
  return written;
}

// Which entities of `after` must be written: new ones and those that differ from `before`.
template <class Entity>
std::vector<bool> changed_since(const std::vector<Entity>& after, const std::vector<Entity>& before) {
  std::unordered_map<std::string_view, const Entity*> earlier;
  for (const Entity& entity : before) earlier[entity.id] = &entity;  // a later duplicate wins
  std::vector<bool> changed;
  changed.reserve(after.size());
  for (const Entity& entity : after) {
    auto found = earlier.find(entity.id);
    changed.push_back(found == earlier.end() || !(*found->second == entity));
  }
  return changed;
}

// Runs a pass when at least one entity of the kind changed; an unchanged kind's folder is not
// even listed.
template <class Entity>
StoreStatus save_kind(const fs::path& root, const std::vector<Entity>& after, const std::vector<Entity>& before) {
  const std::vector<bool> changed = changed_since(after, before);
  if (std::find(changed.begin(), changed.end(), true) == changed.end()) return {};
  StoreResult<IdPaths> written = write_entity_pass(root, after, changed, {}, &before);
  if (!written) return written.error();
  return {};
}

bool manifest_differs(const model::Project& before, const model::Project& after) {
  return !(records::manifest_from_project(before, kProjectFormatVersion) ==
           records::manifest_from_project(after, kProjectFormatVersion));
}

}  // namespace

StoreStatus write_manifest_file(const fs::path& root, const model::Project& project) {
  return write_text_file(manifest_path(root),
                         records::manifest_to_pretty_text(records::manifest_from_project(project, kProjectFormatVersion)) +
                             "\n");
}

StoreStatus write_fields_file(const fs::path& root, const model::Project& project) {
  return write_text_file(fields_path(root),
                         records::fields_catalog_to_pretty_text(records::FieldsCatalogDto{project.fields}) + "\n");
}

StoreStatus save_changes(const fs::path& root, const model::Project& before, const model::Project& after) {
  if (StoreStatus folders = ensure_project_folders(root); !folders) return folders;
  if (manifest_differs(before, after)) {
    if (StoreStatus written = write_manifest_file(root, after); !written) return written;
  }
  if (before.fields != after.fields) {
    if (StoreStatus written = write_fields_file(root, after); !written) return written;
  }
  if (StoreStatus boards = save_kind(root, after.boards, before.boards); !boards) return boards;
  if (StoreStatus filters = save_kind(root, after.filters, before.filters); !filters) return filters;
  if (StoreStatus cards = save_kind(root, after.cards, before.cards); !cards) return cards;
  if (Status indexed = update_index_for_changes(root, after, before); !indexed) {
    return ProjectStoreError::from_index_error(root, indexed.error());
  }
  return {};
}

StoreResult<IdPaths> write_cards_files(const fs::path& root, const std::vector<model::Card>& cards,
                                       const ProgressSink& progress) {
  AfterEach<model::Card> report;
  if (progress) {
    const auto total = static_cast<std::uint32_t>(cards.size());
    report = [&progress, total](std::size_t done, const model::Card& card, const fs::path& path) {
      progress(static_cast<std::uint32_t>(done), total,
               card.title.empty() ? path.filename().string() : card.title);
    };
  }
  return write_entity_pass(root, cards, std::vector<bool>(cards.size(), true), report);
}

StoreResult<WrittenProject> write_project_files(const fs::path& root, const model::Project& project,
                                                const ProgressSink& progress) {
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
  if (removal == Removal::Trash) {
    if (trash == nullptr) return io_error_at_path(path, "no recycle bin is available");
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (Status trashed = trash->move_to_trash(ec ? path : absolute); !trashed) {
      return io_error_at_path(path, trashed.message());
    }
    return {};
  }
  std::error_code ec;
  if (!fs::remove(path, ec)) {
    return io_error_at_path(path, ec ? ec.message() : platform::system_error_text(ENOENT));
  }
  return {};
}

}  // namespace

StoreStatus remove_card_file(const fs::path& root, std::string_view card_id, Removal removal,
                             platform::Trash* trash) {
  if (StoreStatus removed = remove_entity_file(root, kCardsFolder, kCardExtension, &read_card_file_id, card_id,
                                               "card " + std::string(card_id) + " has no markdown file", removal,
                                               trash);
      !removed) {
    return removed;
  }
  if (Status purged = purge_card_from_index(root, card_id); !purged) {
    return ProjectStoreError::from_index_error(root, purged.error());
  }
  return {};
}

StoreStatus remove_board_file(const fs::path& root, std::string_view board_id, Removal removal,
                              platform::Trash* trash) {
  return remove_entity_file(root, kBoardsFolder, kJsonExtension, &read_entity_id, board_id,
                            "board " + std::string(board_id) + " has no file", removal, trash);
}

StoreStatus remove_filter_file(const fs::path& root, std::string_view filter_id, Removal removal,
                               platform::Trash* trash) {
  return remove_entity_file(root, kFiltersFolder, kJsonExtension, &read_entity_id, filter_id,
                            "filter " + std::string(filter_id) + " has no file", removal, trash);
}

}  // namespace norvi::store
