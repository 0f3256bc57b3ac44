#include "store/conflict_copies.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "aids/text/file_stems.hpp"
#include "core/json/writer.hpp"
#include "core/model/ids.hpp"
#include "store/card_file.hpp"
#include "store/store_files.hpp"
#include "store/store_writes.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

const std::vector<ConflictCopyForm>& conflict_copy_forms() {
  static const std::vector<ConflictCopyForm> forms = {
      // "One.sync-conflict-20261227-101010-ABCDEFG": date, time and the first seven characters
      // of the id of the device that made the change.
      {"Syncthing", R"(.+\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]{7})"},
      // "One (laptop's conflicted copy 2026-12-27)", and " (1)" and on for further ones; older
      // versions left the date out ("One (laptop's conflicted copy)").
      {"Dropbox", R"(.+ \(.+('|\xE2\x80\x99)s conflicted copy( [0-9]{4}-[0-9]{2}-[0-9]{2})?( \([0-9]+\))?\))"},
      // "One (conflicted copy 2026-12-27 101010)", or with the date alone.
      {"Nextcloud", R"(.+ \(conflicted copy [0-9]{4}-[0-9]{2}-[0-9]{2}( [0-9]{6})?\))"},
      // "One_conflict-20261227-101010".
      {"ownCloud", R"(.+_conflict-[0-9]{8}-[0-9]{6})"},
  };
  return forms;
}

bool is_conflict_copy_stem(std::string_view stem) {
  static const std::vector<std::regex> patterns = [] {
    std::vector<std::regex> made;
    for (const ConflictCopyForm& form : conflict_copy_forms()) {
      made.emplace_back(std::string(form.pattern), std::regex::ECMAScript);
    }
    return made;
  }();
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::regex& pattern) {
    return std::regex_match(stem.begin(), stem.end(), pattern);
  });
}

std::size_t file_keeping_id(const std::vector<std::string_view>& stems, const std::vector<std::string_view>& titles) {
  std::vector<std::size_t> pool;
  for (std::size_t at = 0; at < stems.size(); ++at) {
    if (!is_conflict_copy_stem(stems[at])) pool.push_back(at);
  }
  if (pool.empty() || pool.size() == stems.size()) {
    pool.clear();
    for (std::size_t at = 0; at < stems.size(); ++at) pool.push_back(at);
  }
  const auto by_name = [&](std::size_t a, std::size_t b) { return stems[a] > stems[b]; };
  std::sort(pool.begin(), pool.end(), by_name);
  for (std::size_t at : pool) {
    if (stem_key(stems[at]) == stem_key(aids::sanitize_file_stem(titles[at]))) return at;
  }
  return pool.front();
}

namespace {

// Places `copies` right after `kept` on every board holding `kept`, in their order: below it in
// its column, or after its item on a timeline.
void place_beside(model::Project& project, std::string_view kept, const std::vector<std::string>& copies) {
  for (model::Board& board : project.boards) {
    if (board.is_timeline()) {
      if (!board.timeline) continue;
      std::vector<model::TimelineItem>& items = board.timeline->items;
      const auto found = std::find_if(items.begin(), items.end(), [&](const model::TimelineItem& item) {
        const auto* card = std::get_if<model::TimelineCardItem>(&item);
        return card != nullptr && card->card_id == kept;
      });
      if (found == items.end()) continue;
      std::vector<model::TimelineItem> added;
      for (const std::string& copy : copies) added.emplace_back(model::TimelineCardItem{copy});
      items.insert(found + 1, added.begin(), added.end());
      continue;
    }
    const std::optional<model::CardPosition> position = board.card_position(kept);
    if (!position) continue;
    std::vector<model::Placement>& placements = board.column_by_id(position->column_id)->placements;
    std::vector<model::Placement> added;
    for (const std::string& copy : copies) added.push_back(model::Placement{base::SharedText(copy)});
    placements.insert(placements.begin() + static_cast<std::ptrdiff_t>(position->index) + 1, added.begin(),
                      added.end());
  }
}

}  // namespace

StoreStatus settle_shared_card_ids(const fs::path& root, const std::vector<std::string>& stems,
                                   model::Project& project, const StoreLog& log) {
  // Most folders hold each id once, which a table of the ids tells without grouping the cards
  // (each id is looked at once, where sorting them compared each many times, far apart in memory).
  {
    std::unordered_set<std::string_view> ids;
    ids.reserve(project.cards.size());
    const bool each_once = std::all_of(project.cards.begin(), project.cards.end(),
                                       [&](const model::Card& card) { return ids.insert(card.id.str()).second; });
    if (each_once) return {};
  }
  std::map<std::string_view, std::vector<std::size_t>> holders;  // id -> places of its cards
  for (std::size_t at = 0; at < project.cards.size(); ++at) holders[project.cards[at].id.str()].push_back(at);
  if (holders.size() == project.cards.size()) return {};

  StoreResult<fs::path> folder = project_folder(root, kCardsFolder);
  if (!folder) return folder.error();
  StoreResult<StemPaths> files = list_entity_files(*folder, kCardExtension);
  if (!files) return files.error();

  // The ids change only after every file of a group is found, as the map's keys view them.
  struct Settled {
    std::size_t kept;
    std::vector<std::size_t> copies;
  };
  std::vector<Settled> groups;
  for (const auto& [id, places] : holders) {
    if (places.size() < 2) continue;
    std::vector<std::string_view> group_stems;
    std::vector<std::string_view> titles;
    for (std::size_t at : places) {
      group_stems.push_back(stems[at]);
      titles.push_back(project.cards[at].title.str());
    }
    const std::size_t kept = places[file_keeping_id(group_stems, titles)];
    Settled settled{kept, {}};
    for (std::size_t at : places) {
      if (at != kept) settled.copies.push_back(at);
    }
    groups.push_back(std::move(settled));
  }

  model::Project before = project;
  std::vector<std::string> new_ids;
  for (const Settled& group : groups) {
    std::vector<std::string> copy_ids;
    for (std::size_t at : group.copies) {
      model::Card& card = project.cards[at];
      const auto listed = files->find(stems[at]);
      const fs::path path = listed != files->end() ? listed->second : card_file_path(root, stems[at]);
      card.id = model::new_record_id();
      card.title = card.title.str() + std::string(kConflictCopyTitleSuffix);
      // The file holds its own id from here on, whatever happens after.
      if (StoreStatus written = write_card_file(root, path, card); !written) return written;
      if (log) {
        log("project store: " + path.string() + " held the id of " +
            card_file_path(root, stems[group.kept]).string() + "; it is now a card of its own, \"" +
            card.title.str() + "\", id " + card.id.str());
      }
      copy_ids.push_back(card.id.str());
      new_ids.push_back(card.id.str());
    }
    place_beside(project, project.cards[group.kept].id.str(), copy_ids);
  }
  // Saved as a change from the project without the copies: their files are renamed after their
  // titles, the boards holding them written and their index rows added.
  before.cards.clear();
  for (const model::Card& card : project.cards) {
    if (std::find(new_ids.begin(), new_ids.end(), card.id.str()) == new_ids.end()) before.cards.push_back(card);
  }
  return save_changes(root, before, project, log);
}

const std::vector<NamedRecordFolder>& named_record_folders() {
  static const std::vector<NamedRecordFolder> folders = {
      {kBoardsFolder, &ProjectDocuments::boards},
      {kFiltersFolder, &ProjectDocuments::filters},
  };
  return folders;
}

namespace {

// The string member `key` of a document, or nothing.
const std::string* string_member(const json::Value& document, std::string_view key) {
  const json::Value* member = document.find(key);
  return member != nullptr && member->is_string() ? &member->as_string() : nullptr;
}

// Writes a settled document back into its file (the one listed under its stem), whole.
StoreResult<fs::path> rewrite_document(const fs::path& root, const fs::path& folder, const StemPaths& files,
                                       const std::string& stem, const json::Value& document) {
  const auto listed = files.find(stem);
  const fs::path path = listed != files.end() ? listed->second : folder / (stem + "." + std::string(kJsonExtension));
  const bool board = folder.filename() == kBoardsFolder;
  const std::string* name = string_member(document, "name");
  const platform::WriteBound bound{board ? model::ProjectFileKind::board : model::ProjectFileKind::filter,
                                   platform::named_for_refusal(board ? "the board" : "the saved filter",
                                                               name != nullptr ? *name : stem)};
  if (StoreStatus written = write_text_file(root, path, json::to_pretty_text(document) + "\n", bound); !written) {
    return written.error();
  }
  return path;
}

StoreStatus settle_folder_ids(const fs::path& root, std::string_view folder_name,
                              std::map<std::string, json::Value>& documents, const StoreLog& log,
                              std::vector<std::string>& rewritten) {
  std::map<std::string_view, std::vector<std::string_view>> holders;  // id -> stems of its files
  bool shared = false;
  for (const auto& [stem, document] : documents) {
    const std::string* id = string_member(document, "id");
    if (id == nullptr) continue;
    std::vector<std::string_view>& stems = holders[*id];
    stems.push_back(stem);
    shared = shared || stems.size() > 1;
  }
  if (!shared) return {};

  StoreResult<fs::path> folder = project_folder(root, folder_name);
  if (!folder) return folder.error();
  StoreResult<StemPaths> files = list_entity_files(*folder, kJsonExtension);
  if (!files) return files.error();

  // Every group is settled from the ids as read, before any document changes.
  std::vector<std::pair<std::string, std::string>> copies;  // (stem of the copy, stem of the keeper)
  for (const auto& [id, stems] : holders) {
    if (stems.size() < 2) continue;
    std::vector<std::string_view> names;
    for (std::string_view stem : stems) {
      const std::string* name = string_member(documents.find(std::string(stem))->second, "name");
      names.push_back(name != nullptr ? std::string_view(*name) : std::string_view());
    }
    const std::size_t kept = file_keeping_id(stems, names);
    for (std::size_t at = 0; at < stems.size(); ++at) {
      if (at != kept) copies.emplace_back(stems[at], stems[kept]);
    }
  }
  for (const auto& [stem, keeper] : copies) {
    json::Value& document = documents.find(stem)->second;
    const std::string id = model::new_record_id();
    const std::string* name = string_member(document, "name");
    const std::string renamed = (name != nullptr ? *name : std::string()) + std::string(kConflictCopyTitleSuffix);
    document.as_object().set("id", id);
    document.as_object().set("name", renamed);
    StoreResult<fs::path> path = rewrite_document(root, *folder, *files, stem, document);
    if (!path) return path.error();
    if (log) {
      const auto kept_file = files->find(keeper);
      log("project store: " + path->string() + " held the id of " +
          (kept_file != files->end() ? kept_file->second.string() : keeper) + "; it is now one of its own, \"" +
          renamed + "\", id " + id);
    }
    rewritten.push_back(stem);
  }
  return {};
}

// A board document whose columns repeat an id (a column copied in the file by hand, two edits
// merged) would have a change of one column reach every column of that id: each column after
// the first of an id gets a fresh one, written into the file.
StoreStatus settle_repeated_column_ids(const fs::path& root, std::map<std::string, json::Value>& boards,
                                       const StoreLog& log, std::vector<std::string>& rewritten) {
  std::optional<StoreResult<StemPaths>> files;
  std::optional<StoreResult<fs::path>> folder;
  for (auto& [stem, document] : boards) {
    json::Value* columns = document.is_object() ? document.as_object().find("columns") : nullptr;
    if (columns == nullptr || !columns->is_array()) continue;
    std::set<std::string> seen;
    std::size_t renamed = 0;
    for (json::Value& column : columns->as_array()) {
      if (!column.is_object()) continue;
      json::Value* id = column.as_object().find("id");
      if (id == nullptr || !id->is_string() || seen.insert(id->as_string()).second) continue;
      *id = json::Value(model::new_record_id());
      seen.insert(id->as_string());
      ++renamed;
    }
    if (renamed == 0) continue;
    if (!folder) folder = project_folder(root, kBoardsFolder);
    if (!*folder) return folder->error();
    if (!files) files = list_entity_files(**folder, kJsonExtension);
    if (!*files) return files->error();
    StoreResult<fs::path> path = rewrite_document(root, **folder, **files, stem, document);
    if (!path) return path.error();
    if (log) {
      log("project store: " + path->string() + " held " + std::to_string(renamed) +
          " column(s) of an id an earlier column holds; each has an id of its own now");
    }
    if (std::find(rewritten.begin(), rewritten.end(), stem) == rewritten.end()) rewritten.push_back(stem);
  }
  return {};
}

}  // namespace

StoreResult<std::map<std::string_view, std::vector<std::string>>> settle_shared_record_ids(
    const fs::path& root, ProjectDocuments& documents, const StoreLog& log) {
  std::map<std::string_view, std::vector<std::string>> rewritten;
  for (const NamedRecordFolder& folder : named_record_folders()) {
    std::vector<std::string> stems;
    if (StoreStatus settled = settle_folder_ids(root, folder.folder, documents.*folder.documents, log, stems);
        !settled) {
      return settled.error();
    }
    if (!stems.empty()) rewritten.emplace(folder.folder, std::move(stems));
  }
  std::vector<std::string>& boards = rewritten[kBoardsFolder];
  if (StoreStatus settled = settle_repeated_column_ids(root, documents.boards, log, boards); !settled) {
    return settled.error();
  }
  if (boards.empty()) rewritten.erase(kBoardsFolder);
  return rewritten;
}

}  // namespace norvi::store
