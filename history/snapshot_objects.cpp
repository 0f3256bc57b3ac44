#include "history/snapshot_objects.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/json/read.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/history_records.hpp"
#include "core/records/history_shell_project.hpp"
#include "core/records/project_wire_board.hpp"
#include "core/records/project_wire_card.hpp"
#include "core/records/project_wire_fields.hpp"
#include "core/records/project_wire_filter.hpp"
#include "history/history_files.hpp"
#include "platform/files.hpp"

namespace norvi::history {

namespace fs = std::filesystem;

namespace {

// The card objects of a map: the entries whose names begin with the card prefix, in a row.
std::pair<ObjectMap::const_iterator, ObjectMap::const_iterator> card_objects(const ObjectMap& map) {
  std::string past_cards(kCardObjectPrefix);
  ++past_cards.back();
  return {map.lower_bound(std::string(kCardObjectPrefix)), map.lower_bound(past_cards)};
}

// One kind of record kept as an object of its own per id: its name prefix and its list.
template <class Item>
void add_record_objects(SnapshotObjects& objects, std::string_view prefix, const std::vector<Item>& items) {
  for (const Item& item : items) objects.insert_or_assign(std::string(prefix) + item.id, json::to_compact(item));
}

// The records the shell lists, each read from its object, in the shell's order.
template <class Item>
Status read_record_objects(const SnapshotObjects& objects, std::string_view prefix,
                           const std::vector<std::string>& ids, std::vector<Item>& out) {
  out.reserve(ids.size());
  for (const std::string& id : ids) {
    const std::string name = std::string(prefix) + id;
    const auto found = objects.find(name);
    if (found == objects.end()) return make_error(fmt::format("history snapshot missing {}", name));
    auto item = json::from_text<Item>(found->second);
    if (!item) return item.error();
    out.push_back(std::move(item).value());
  }
  return {};
}

HistoryError invalid_key(std::string_view key) {
  return HistoryError::Malformed(fmt::format("invalid side file key \"{}\"", key));
}

bool key_in_side_file_area(std::string_view key) {
  for (const std::string_view folder : {kAttachmentsFolder, kCommentsFolder}) {
    if (key.size() > folder.size() && key.starts_with(folder) && key[folder.size()] == '/') return true;
  }
  return false;
}

// Every "/"-separated segment is a plain name.
bool key_segments_plain(std::string_view key) {
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(key.find('/', start), key.size());
    const std::string_view segment = key.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == key.size()) return true;
    start = end + 1;
  }
}

}  // namespace

SnapshotObjects snapshot_objects(const ProjectSnapshot& snapshot) {
  return snapshot_objects(snapshot.project, snapshot.side_files);
}

namespace {

bool negative_zero(double number) { return number == 0 && std::signbit(number); }

// A number holding -0 equals one holding 0 but is written apart: a board holding one is always
// written out afresh.
bool holds_negative_zero(const model::Board& board) {
  const auto& spacing = board.settings.publish.theme_line_spacing;
  return (spacing && negative_zero(*spacing)) || (board.timeline && negative_zero(board.timeline->zoom));
}

// The bytes of a record: those written last when it equals the record written last (under
// `written`), else written out and memorised there.
template <class Record, class Write>
std::string record_bytes(const Record& record, std::optional<CardMemo::Written<Record>>& written, Write write) {
  if (written && written->record == record) return written->bytes;
  std::string bytes = write(record);
  written = CardMemo::Written<Record>{record, bytes};
  return bytes;
}

// Every object but the cards: boards, filters, the field catalogue, the shell, side files. With
// a memo, the shell and boards equal to those written last are not written out again.
void add_objects_beside_cards(SnapshotObjects& objects, const model::Project& project, const SideFiles& side_files,
                              CardMemo* memo = nullptr) {
  if (memo == nullptr) {
    add_record_objects(objects, kBoardObjectPrefix, project.boards);
  } else {
    const auto write_board = [](const model::Board& board) { return json::to_compact(board); };
    for (const model::Board& board : project.boards) {
      objects.insert_or_assign(std::string(kBoardObjectPrefix) + board.id,
                               holds_negative_zero(board)
                                   ? write_board(board)
                                   : record_bytes(board, memo->boards_written[board.id], write_board));
    }
  }
  add_record_objects(objects, kFilterObjectPrefix, project.filters);
  objects.insert_or_assign(std::string(kFieldsObjectName), json::to_compact(project.fields));
  if (memo != nullptr && memo->shell_written && records::history_shell_describes(memo->shell_written->record, project)) {
    objects.insert_or_assign(std::string(kShellObjectName), memo->shell_written->bytes);
  } else {
    records::HistoryShell shell = records::history_shell_from_project(project);
    objects.insert_or_assign(std::string(kShellObjectName),
                             memo == nullptr ? records::write_history_shell_compact(shell)
                                             : record_bytes(shell, memo->shell_written, [](const auto& record) {
                                                 return records::write_history_shell_compact(record);
                                               }));
  }
  for (const auto& [key, bytes] : side_files) {
    objects.insert_or_assign(std::string(kSideFileObjectPrefix) + key, bytes);
  }
}

}  // namespace

SnapshotObjects snapshot_objects(const model::Project& project, const SideFiles& side_files) {
  SnapshotObjects objects;
  add_record_objects(objects, kCardObjectPrefix, project.cards);
  add_objects_beside_cards(objects, project, side_files);
  return objects;
}

namespace {

// A number field holding -0 equals one holding 0 but is written apart: such a card is never
// taken for the one memorised.
bool holds_negative_zero(const model::Card& card) {
  for (const auto& [key, value] : card.fields) {
    if (const double* number = std::get_if<double>(&value); number != nullptr && *number == 0 && std::signbit(*number)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void CardMemo::follow(const BlobMemo& blobs) {
  if (generation == blobs.generation) return;
  cards.clear();
  order.clear();
  ordered_ids.clear();
  ordered_versions.clear();
  listed_ids.clear();
  listed.clear();
  shells_read.clear();
  boards_read.clear();
  shell_written.reset();
  boards_written.clear();
  last_named.reset();
  generation = blobs.generation;
}

namespace {

// Whether the memorised card equals the card; when it does, it holds the card's texts from then on.
bool same_card_sharing_texts(model::Card& memorised, const model::Card& card) {
  if (!(memorised == card)) return false;
  memorised.id = card.id;
  memorised.title = card.title;
  memorised.body = card.body;
  memorised.body_excerpt = card.body_excerpt;
  return true;
}

// The memorised version of its id that equals the card, if any.
const CardMemo::Named* find_version(CardMemo::Versions& versions, const model::Card& card) {
  if (holds_negative_zero(card)) return nullptr;
  if (same_card_sharing_texts(versions.latest.card, card)) return &versions.latest;
  if (auto& earlier = versions.earlier; earlier && same_card_sharing_texts(earlier->card, card)) return &*earlier;
  return nullptr;
}

}  // namespace

const CardMemo::Named* CardMemo::find(const model::Card& card) {
  const auto known = cards.find(card.id);
  return known == cards.end() ? nullptr : find_version(known->second, card);
}

const CardMemo::Named* CardMemo::find_at(std::size_t at, const model::Card& card) {
  Versions*& versions = ordered_versions[at];
  if (versions == nullptr) {
    const auto known = cards.find(card.id);
    if (known == cards.end()) return nullptr;
    versions = &known->second;
  }
  return find_version(*versions, card);
}

std::vector<const CardMemo::Named*> CardMemo::find_all_listed(const std::vector<model::Card>& list,
                                                              const std::vector<std::size_t>& order_in_list,
                                                              const std::vector<char>* skipped) {
  // Walked in the order of the list, where both the cards and the versions found last at their
  // places lie one after another.
  std::vector<std::size_t> at_of(list.size(), order_in_list.size());
  for (std::size_t at = 0; at < order_in_list.size(); ++at) at_of[order_in_list[at]] = at;
  std::vector<const Named*> found(order_in_list.size(), nullptr);
  for (std::size_t place = 0; place < list.size(); ++place) {
    const std::size_t at = at_of[place];
    if (at == order_in_list.size() || (skipped != nullptr && (*skipped)[at] != 0)) continue;
    found[at] = find_listed(place, at, list);
  }
  return found;
}

const CardMemo::Named* CardMemo::find_listed(std::size_t place, std::size_t at, const std::vector<model::Card>& list) {
  const model::Card& card = list[place];
  if (listed.size() != list.size()) listed.resize(list.size());
  Named& last = listed[place];
  if (last.serial != 0 && !holds_negative_zero(card) && same_card_sharing_texts(last.card, card)) return &last;
  const Named* found = find_at(at, card);
  if (found == nullptr) return nullptr;
  last = *found;
  return &last;
}

void CardMemo::remember(const model::Card& card, std::string blob, std::uint64_t size) {
  Named named{card, std::move(blob), size, ++named_serial};
  const auto known = cards.find(card.id);
  if (known == cards.end()) {
    cards.emplace(card.id, Versions{std::move(named), std::nullopt});
    return;
  }
  known->second.earlier = std::move(known->second.latest);
  known->second.latest = std::move(named);
}

const std::vector<std::size_t>& CardMemo::order_of(const std::vector<model::Card>& cards_in_list) {
  // A list whose ids stand where they stood sorts the same way. Compared in the order of the
  // list, where the cards lie one after another.
  if (listed_ids.size() == cards_in_list.size() &&
      std::equal(listed_ids.begin(), listed_ids.end(), cards_in_list.begin(),
                 [](const base::SharedText& id, const model::Card& card) { return card.id == id; })) {
    return order;
  }
  std::vector<std::size_t> sorted(cards_in_list.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
  std::stable_sort(sorted.begin(), sorted.end(), [&](std::size_t a, std::size_t b) {
    return cards_in_list[a].id < cards_in_list[b].id;
  });
  // Of equal ids the later in the list is kept, as in snapshot_objects.
  order.clear();
  ordered_ids.clear();
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (i + 1 < sorted.size() && cards_in_list[sorted[i + 1]].id == cards_in_list[sorted[i]].id) continue;
    order.push_back(sorted[i]);
    ordered_ids.push_back(cards_in_list[sorted[i]].id);
  }
  ordered_versions.assign(order.size(), nullptr);
  listed_ids.clear();
  listed_ids.reserve(cards_in_list.size());
  for (const model::Card& card : cards_in_list) listed_ids.push_back(card.id);
  ++order_serial;
  return order;
}

namespace {

// The memo of the state named: the map, its card entries in the order's places (the card names
// ascend as the ids do, so they follow one another in that order) and the other entries.
CardMemo::LastNamed last_named_of(SharedObjectMap objects, std::uint64_t order_serial) {
  CardMemo::LastNamed last{std::move(objects), order_serial, {}, 0, {}, {}};
  const ObjectMap& map = *last.objects;
  const auto [cards_begin, cards_end] = card_objects(map);
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (it == cards_begin) {
      last.cards_from = last.others.size();
      for (; it != cards_end; ++it) last.cards.push_back(it);
      if (it == map.end()) break;
    }
    last.others.push_back(it);
  }
  return last;
}

}  // namespace

HistoryResult<NamedSnapshot> store_named_objects(const fs::path& root, const model::Project& project,
                                                 const SideFiles& side_files, CardMemo& cards, BlobMemo& blobs,
                                                 const model::RecordChanges* cards_since_last) {
  blobs.check(root);
  const std::uint64_t generation = cards.generation;
  cards.follow(blobs);
  NamedSnapshot named;
  // The cards in ascending order of their names.
  const std::uint64_t sorted = cards.order_serial;
  const std::vector<std::size_t>& order = cards.order_of(project.cards);
  // The cards the change leaves alone, by place in the order, when their versions found last at
  // their places are those of the project named last: its ids stood where these stand, each
  // once, and nothing was emptied since.
  std::vector<char> unchanged;
  if (cards_since_last != nullptr && cards.generation == generation && cards.order_serial == sorted &&
      order.size() == project.cards.size() && cards.listed.size() == project.cards.size() &&
      cards_since_last->added.empty() && cards_since_last->removed.empty()) {
    const std::unordered_set<std::string_view> written = cards_since_last->written();
    unchanged.assign(order.size(), 0);
    for (std::size_t at = 0; at < order.size(); ++at) {
      const std::size_t place = order[at];
      unchanged[at] = written.count(std::string_view(project.cards[place].id)) == 0 &&
                      cards.listed[place].serial != 0 && !holds_negative_zero(project.cards[place]);
    }
  }
  // The state named last, when its cards stand in the same order: the entries that differ from
  // it are all that is looked at beyond the comparison of each card with its memorised versions.
  const CardMemo::LastNamed* last =
      cards.last_named && cards.last_named->order_serial == cards.order_serial &&
              cards.last_named->cards.size() == order.size()
          ? &*cards.last_named
          : nullptr;
  std::vector<std::pair<std::size_t, std::string>> card_blobs;  // place in the order, blob
  if (last == nullptr) card_blobs.reserve(order.size());
  // The memorised version named at each place: one of the same serial names the same blob.
  std::vector<std::uint64_t> serials(order.size(), 0);
  std::vector<const CardMemo::Named*> found =
      cards.find_all_listed(project.cards, order, unchanged.empty() ? nullptr : &unchanged);
  for (std::size_t at = 0; at < unchanged.size(); ++at) {
    if (unchanged[at] != 0) found[at] = &cards.listed[order[at]];
  }
  for (std::size_t at = 0; at < order.size(); ++at) {
    const model::Card& card = project.cards[order[at]];
    if (const CardMemo::Named* known = found[at]) {
      named.size += known->size;
      serials[at] = known->serial;
      if (last == nullptr ||
          (last->serials[at] != known->serial && last->cards[at]->second != known->blob)) {
        card_blobs.emplace_back(at, known->blob);
      }
      continue;
    }
    const std::string bytes = json::to_compact(card);
    auto blob = write_object_blob(root, bytes);
    if (!blob) return blob.error();
    named.size += bytes.size();
    cards.remember(card, *blob, bytes.size());
    cards.listed[order[at]] = cards.cards.at(card.id).latest;
    serials[at] = cards.named_serial;
    // A card never taken for a memorised one (see holds_negative_zero) may name the same blob.
    if (last == nullptr || last->cards[at]->second != *blob) card_blobs.emplace_back(at, std::move(blob).value());
  }
  // The other objects are few or small: written out and compared with the bytes memorised.
  SnapshotObjects others;
  add_objects_beside_cards(others, project, side_files, &cards);
  std::vector<std::pair<std::string, std::string>> other_blobs;  // ascending by name
  other_blobs.reserve(others.size());
  for (auto& [name, bytes] : others) {
    named.size += bytes.size();
    auto blob = store_object(root, name, std::move(bytes), &blobs);
    if (!blob) return blob.error();
    other_blobs.emplace_back(name, std::move(blob).value());
  }
  const bool others_as_last =
      last != nullptr && last->others.size() == other_blobs.size() &&
      std::equal(other_blobs.begin(), other_blobs.end(), last->others.begin(),
                 [](const auto& other, const ObjectMap::const_iterator& entry) {
                   return other.first == entry->first && other.second == entry->second;
                 });
  if (others_as_last && card_blobs.empty()) {
    named.objects = last->objects;
    cards.last_named->serials = std::move(serials);
  } else {
    ObjectMap objects;
    if (last != nullptr) {
      objects = *last->objects;
      for (const auto& [at, blob] : card_blobs) objects.insert_or_assign(last->cards[at]->first, blob);
      if (!others_as_last) {
        for (const auto& entry : last->others) objects.erase(entry->first);
        for (auto& [name, blob] : other_blobs) objects.insert_or_assign(std::move(name), std::move(blob));
      }
    } else {
      // Every card in ascending order of the names, so that each goes in at the end of the map.
      for (auto& [at, blob] : card_blobs) {
        objects.emplace_hint(objects.end(), std::string(kCardObjectPrefix) + project.cards[order[at]].id,
                             std::move(blob));
      }
      for (auto& [name, blob] : other_blobs) objects.insert_or_assign(std::move(name), std::move(blob));
    }
    named.objects = std::make_shared<const ObjectMap>(std::move(objects));
    CardMemo::LastNamed next = last_named_of(named.objects, cards.order_serial);
    next.serials = std::move(serials);
    if (others_as_last) {
      // Only card blobs changed: the manifests of this state are written from the changes.
      ObjectMapChange change{last->objects, named.objects, {}};
      change.changed.reserve(card_blobs.size());
      for (const auto& [at, blob] : card_blobs) change.changed.emplace_back(next.cards_from + at, next.cards[at]);
      blobs.last_change = std::move(change);
    } else {
      blobs.last_change.reset();
    }
    cards.last_named = std::move(next);
  }
  // What was written here is this store's own: the next check is to find the folder as it is now.
  blobs.note(root);
  return named;
}

std::uint64_t snapshot_objects_size(const SnapshotObjects& objects) {
  std::uint64_t size = 0;
  for (const auto& [name, bytes] : objects) size += bytes.size();
  return size;
}

std::uint64_t snapshot_size(const ProjectSnapshot& snapshot) { return snapshot_objects_size(snapshot_objects(snapshot)); }

std::optional<std::string> side_file_key_of_object(std::string_view object_name) {
  if (!object_name.starts_with(kSideFileObjectPrefix)) return std::nullopt;
  while (object_name.starts_with(kSideFileObjectPrefix)) object_name.remove_prefix(kSideFileObjectPrefix.size());
  return std::string(object_name);
}

Result<ProjectSnapshot> project_from_snapshot(SnapshotObjects objects) {
  const auto shell_object = objects.find(std::string(kShellObjectName));
  if (shell_object == objects.end()) return make_error("history snapshot missing shell");
  auto shell = records::history_shell_from_json(shell_object->second);
  if (!shell) return shell.error();

  ProjectSnapshot snapshot;
  model::Project& project = snapshot.project;
  if (const auto fields = objects.find(std::string(kFieldsObjectName)); fields != objects.end()) {
    auto list = json::from_text<std::vector<model::FieldSchema>>(fields->second);
    if (!list) return list.error();
    project.fields = std::move(list).value();
  }
  if (auto read = read_record_objects(objects, kCardObjectPrefix, shell->card_ids, project.cards); !read) {
    return read.error();
  }
  if (auto read = read_record_objects(objects, kBoardObjectPrefix, shell->board_ids, project.boards); !read) {
    return read.error();
  }
  if (auto read = read_record_objects(objects, kFilterObjectPrefix, shell->filter_ids, project.filters); !read) {
    return read.error();
  }
  // "aux/" names sort together; the first name past them ends the side files.
  for (auto it = objects.lower_bound(std::string(kSideFileObjectPrefix));
       it != objects.end() && it->first.starts_with(kSideFileObjectPrefix); ++it) {
    snapshot.side_files.insert_or_assign(*side_file_key_of_object(it->first), std::move(it->second));
  }
  records::apply_history_shell_settings(*shell, project);
  return snapshot;
}

void apply_history_shell(const model::Project& source, model::Project& destination) {
  records::copy_history_settings(source, destination);
  for (model::Board& board : destination.boards) {
    if (const model::Board* same = source.board_by_id(board.id)) board.settings = same->settings;
  }
}

SideFileKeys settings_side_file_keys(const model::Project& project) {
  SideFileKeys keys;
  auto add = [&keys](std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    keys.insert(std::move(path));
  };
  if (project.cover_image) add(*project.cover_image);
  for (const model::Board& board : project.boards) {
    if (!board.settings.background) continue;
    if (const auto* image = std::get_if<model::background::Image>(&*board.settings.background)) add(image->path);
  }
  return keys;
}

namespace {

// Equal side files apart from those the settings of either state name.
bool side_files_match(const ProjectSnapshot& recorded, const ProjectSnapshot& current) {
  // The files the settings of either state name go with the settings.
  SideFileKeys settings_files = settings_side_file_keys(recorded.project);
  settings_files.merge(settings_side_file_keys(current.project));
  auto beyond_settings = [&settings_files](const SideFiles& files) {
    SideFiles rest;
    for (const auto& [key, bytes] : files) {
      if (!settings_files.contains(key)) rest.emplace(key, bytes);
    }
    return rest;
  };
  return beyond_settings(recorded.side_files) == beyond_settings(current.side_files);
}

bool projects_match(model::Project recorded, const model::Project& current) {
  apply_history_shell(current, recorded);
  return recorded == current;
}

// Whether the board's section tree is the one a board file without sections is read with (the
// one unnamed strip of its columns in order, with an id drawn afresh at each reading), or any
// tree of a timeline board, which reading drops.
bool sections_as_read_without_them(const model::Board& board) {
  if (board.is_timeline()) return true;
  const model::ColumnStrip* strip = board.sections->strip();
  if (!board.sections->name.empty() || strip == nullptr || strip->column_ids.size() != board.columns.size()) {
    return false;
  }
  for (std::size_t at = 0; at < board.columns.size(); ++at) {
    if (strip->column_ids[at] != board.columns[at].id) return false;
  }
  return true;
}

// The project as far as its files keep it: cards, boards and saved filters in id order (the
// folder lists them by file name, boards by the board order setting), bodies as stored, and no
// section tree where reading a board file would make up the same one.
model::Project as_files_keep_it(model::Project project) {
  const auto by_id = [](const auto& a, const auto& b) { return a.id < b.id; };
  std::stable_sort(project.cards.begin(), project.cards.end(), by_id);
  std::stable_sort(project.boards.begin(), project.boards.end(), by_id);
  std::stable_sort(project.filters.begin(), project.filters.end(), by_id);
  for (model::Card& card : project.cards) {
    const std::string_view stored = model::stored_card_body(card.body);
    if (stored.size() != card.body.size()) card.set_body(std::string(stored));
  }
  for (model::Board& board : project.boards) {
    if (board.sections && sections_as_read_without_them(board)) board.sections.reset();
  }
  return project;
}

}  // namespace

bool history_shell_matches(const ProjectSnapshot& recorded, const ProjectSnapshot& current) {
  return side_files_match(recorded, current) && projects_match(recorded.project, current.project);
}

bool files_hold_state(const ProjectSnapshot& recorded, const ProjectSnapshot& current) {
  return side_files_match(recorded, current) &&
         projects_match(as_files_keep_it(recorded.project), as_files_keep_it(current.project));
}

HistoryStatus check_side_file_key(const fs::path& root, std::string_view key) {
  if (!key_in_side_file_area(key) || !key_segments_plain(key)) return invalid_key(key);
  if (!platform::resolves_inside(root / fs::path(std::string(key)), root)) return invalid_key(key);
  return {};
}

namespace {

enum class AtKey { missing, regular_file, other };

// What lies at the key when no symbolic link is followed on the way: none of the folders
// between the root and the key may be a link (or anything but a folder). Answers none when one
// is; a folder that does not exist yet ends the walk (the rest is missing too).
std::optional<AtKey> unlinked_entry(const fs::path& root, std::string_view key) {
  fs::path at = root;
  const fs::path relative{std::string(key)};
  for (auto part = relative.begin(); part != relative.end(); ++part) {
    at /= *part;
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) return AtKey::missing;
    if (std::next(part) == relative.end()) return S_ISREG(info.st_mode) ? AtKey::regular_file : AtKey::other;
    if (!S_ISDIR(info.st_mode)) return std::nullopt;
  }
  return AtKey::missing;
}

void report_link_on_the_way(std::string_view key) {
  report_history_notice(fmt::format("left side file \"{}\" alone: a symbolic link lies on its way", key));
}

}  // namespace

HistoryStatus restore_side_files(const fs::path& root, SideFiles files, const SideFileKeys& replaced,
                                 const SideFileKeys& kept) {
  for (const auto& [key, bytes] : files) {
    if (auto checked = check_side_file_key(root, key); !checked) return checked;
  }
  for (const std::string& key : replaced) {
    if (files.contains(key)) continue;
    if (auto checked = check_side_file_key(root, key); !checked) return checked;
  }
  for (const std::string& key : replaced) {
    if (files.contains(key) || kept.contains(key)) continue;
    const std::optional<AtKey> entry = unlinked_entry(root, key);
    if (!entry) {
      report_link_on_the_way(key);
      continue;
    }
    // Only a regular file is deleted: never a folder, a link or anything else.
    if (*entry != AtKey::regular_file) continue;
    std::error_code ec;
    if (!fs::remove(root / fs::path(key), ec) && ec) return HistoryError::Write(ec.message());
  }
  for (auto& [key, bytes] : files) {
    if (kept.contains(key)) continue;
    if (!unlinked_entry(root, key)) {
      report_link_on_the_way(key);
      continue;
    }
    if (auto written = write_atomic(root / fs::path(key), bytes); !written) return written;
  }
  return {};
}

HistoryResult<std::string> write_snapshot(const fs::path& root, ProjectSnapshot snapshot,
                                          const std::optional<std::string>& base) {
  SnapshotObjects objects = snapshot_objects(snapshot);
  snapshot = {};
  return write_snapshot_objects(root, std::move(objects), base);
}

HistoryResult<ProjectSnapshot> materialize_snapshot(const fs::path& root, std::string_view manifest_id,
                                                    const BlobMemo* memo) {
  auto objects = materialize_snapshot_objects(root, manifest_id, memo);
  if (!objects) return objects.error();
  auto snapshot = project_from_snapshot(std::move(objects).value());
  if (!snapshot) return HistoryError::Malformed(snapshot.message());
  return std::move(snapshot).value();
}

HistoryResult<ProjectSnapshot> materialize_snapshot_from(const fs::path& root, std::string_view manifest_id,
                                                         const model::Project& current, CardMemo& cards,
                                                         BlobMemo& blobs, std::string_view left_id) {
  cards.follow(blobs);
  auto folded = blobs.chains.load(root, manifest_id);
  if (!folded) return folded.error();
  const FoldedManifest& state = **folded;
  // What the memo knows stays true of the blobs' contents; only whether a blob is still there
  // is in doubt once the folder changed behind the store's back.
  const bool folder_as_noted = blobs.folder_as_noted(root);
  auto still_there = [&](const std::string& blob) {
    std::error_code ec;
    return folder_as_noted || fs::is_regular_file(blob_file_path(root, blob), ec);
  };
  auto bytes_of = [&](const std::string& name, const std::string& blob) -> HistoryResult<std::string> {
    if (const auto known = blobs.objects.find(name);
        known != blobs.objects.end() && known->second.blob == blob && still_there(blob)) {
      return known->second.bytes;
    }
    return read_blob(root, blob);
  };
  auto missing = [](const std::string& name) {
    return HistoryError::Malformed(fmt::format("history snapshot missing {}", name));
  };
  // One record of the state: its blob's bytes read as the record.
  auto read_record = [&](const std::string& name, auto& out) -> HistoryStatus {
    const std::string* blob = state.find(name);
    if (blob == nullptr) return missing(name);
    auto bytes = bytes_of(name, *blob);
    if (!bytes) return bytes.error();
    auto record = json::from_text<std::remove_reference_t<decltype(out)>>(*bytes);
    if (!record) return HistoryError::Malformed(record.message());
    out = std::move(record).value();
    return {};
  };

  // A record read back lately from the same blob is taken as it was read: the one kept, which
  // stays in `kept` until the next record of its kind is read.
  auto read_kept = [&](const std::string& name, auto& kept) -> HistoryResult<const typename std::remove_reference_t<
                                                                decltype(kept)>::mapped_type*> {
    const std::string* blob = state.find(name);
    if (blob == nullptr) return missing(name);
    if (const auto known = kept.find(*blob); known != kept.end() && still_there(*blob)) return &known->second;
    typename std::remove_reference_t<decltype(kept)>::mapped_type record;
    if (auto read = read_record(name, record); !read) return read.error();
    if (kept.size() >= CardMemo::kReadRecordsKept) kept.clear();
    return &kept.insert_or_assign(*blob, std::move(record)).first->second;
  };

  auto kept_shell = read_kept(std::string(kShellObjectName), cards.shells_read);
  if (!kept_shell) return kept_shell.error();
  const records::HistoryShell& shell = **kept_shell;
  ProjectSnapshot snapshot;
  model::Project& project = snapshot.project;
  if (const std::string name(kFieldsObjectName); state.find(name) != nullptr) {
    if (auto read = read_record(name, project.fields); !read) return read.error();
  }
  // The current card of an id (the later of two with one id): the one at the same place when
  // the current ids are distinct, else found among them in id order.
  const std::vector<std::size_t>& current_order = cards.order_of(current.cards);
  const bool distinct = current_order.size() == current.cards.size();
  auto current_card = [&](std::size_t place, const std::string& id) -> const model::Card* {
    if (distinct && place < current.cards.size() && current.cards[place].id == id) return &current.cards[place];
    const auto found = std::lower_bound(cards.ordered_ids.begin(), cards.ordered_ids.end(), id);
    if (found == cards.ordered_ids.end() || *found != id) return nullptr;
    return &current.cards[current_order[static_cast<std::size_t>(found - cards.ordered_ids.begin())]];
  };
  const ObjectMap& objects = state.objects();
  // Per place in the current id order, the state's blob of the current card there when the
  // state holds that card alike, beside the memorised version it was found as; and the place
  // of each current card.
  std::vector<const std::string*> alike_blob(current_order.size(), nullptr);
  std::vector<const CardMemo::Named*> found(current_order.size(), nullptr);
  std::vector<std::size_t> current_at(current.cards.size(), 0);
  for (std::size_t at = 0; at < current_order.size(); ++at) current_at[current_order[at]] = at;
  // When the current cards are those of the left state as named last, and the names that differ
  // between the two states are known (from a delta between them or the last change), every
  // other card stands alike.
  auto alike_from_left = [&]() -> bool {
    if (left_id.empty() || !cards.last_named) return false;
    const CardMemo::LastNamed& last = *cards.last_named;
    if (last.order_serial != cards.order_serial || last.cards.size() != current_order.size()) return false;
    const auto left = blobs.chains.find(left_id);
    if (left == nullptr || last.objects.get() != &left->objects()) return false;
    std::vector<std::string_view> differing;
    const SnapshotManifest* delta = nullptr;
    if (left->manifest().base && *left->manifest().base == manifest_id) {
      delta = &left->manifest();
    } else if (state.manifest().base && *state.manifest().base == left_id) {
      delta = &state.manifest();
    }
    if (delta != nullptr) {
      for (const auto& [name, blob] : delta->objects) differing.push_back(name);
      for (const std::string& name : delta->removed) differing.push_back(name);
    } else if (const auto& change = blobs.last_change;
               change && (change->leads(objects, left->objects()) || change->leads(left->objects(), objects))) {
      for (const auto& [index, entry] : change->changed) differing.push_back(entry->first);
    } else {
      return false;
    }
    std::vector<char> differs(current_order.size(), 0);
    for (std::string_view name : differing) {
      if (!name.starts_with(kCardObjectPrefix)) continue;
      const std::string_view id = name.substr(kCardObjectPrefix.size());
      const auto place = std::lower_bound(cards.ordered_ids.begin(), cards.ordered_ids.end(), id);
      if (place != cards.ordered_ids.end() && *place == id) differs[static_cast<std::size_t>(place - cards.ordered_ids.begin())] = 1;
    }
    const std::vector<const CardMemo::Named*> listed = cards.find_all_listed(current.cards, current_order, &differs);
    for (std::size_t at = 0; at < current_order.size(); ++at) {
      if (differs[at] != 0) continue;
      const CardMemo::Named* named = listed[at];
      if (named == nullptr || (named->serial != last.serials[at] && named->blob != last.cards[at]->second)) continue;
      alike_blob[at] = &last.cards[at]->second;
      found[at] = named;
    }
    return true;
  };
  if (!alike_from_left()) {
    // The state's blob of each current card, found in one walk of the state's card objects
    // beside the current ids in ascending order (the names ascend as the ids do).
    auto [object, cards_end] = card_objects(objects);
    for (std::size_t at = 0; at < current_order.size() && object != cards_end;) {
      const std::string_view object_id = std::string_view(object->first).substr(kCardObjectPrefix.size());
      const std::string& current_id = cards.ordered_ids[at].str();
      if (object_id < current_id) {
        ++object;
      } else if (current_id < object_id) {
        ++at;
      } else {
        const CardMemo::Named* named = cards.find_listed(current_order[at], at, current.cards);
        if (named != nullptr && named->blob == object->second) {
          alike_blob[at] = &object->second;
          found[at] = named;
        }
        ++object;
        ++at;
      }
    }
  }
  project.cards.reserve(shell.card_ids.size());
  bool same_list = distinct && shell.card_ids.size() == current.cards.size();
  for (std::size_t place = 0; place < shell.card_ids.size(); ++place) {
    const std::string& id = shell.card_ids[place];
    const model::Card* same = current_card(place, id);
    same_list = same_list && same == &current.cards[place];
    if (same != nullptr) {
      const std::size_t at = current_at[static_cast<std::size_t>(same - current.cards.data())];
      if (const std::string* blob = alike_blob[at]; blob != nullptr && still_there(*blob)) {
        project.cards.push_back(*same);
        continue;
      }
      found[at] = nullptr;
    }
    const std::string name = std::string(kCardObjectPrefix) + id;
    if (state.find(name) == nullptr) return missing(name);
    if (auto read = read_record(name, project.cards.emplace_back()); !read) return read.error();
  }
  // The state stands as named last when its card list is the current one, id by id: the next
  // step starts from it.
  if (same_list) {
    CardMemo::LastNamed named = last_named_of(state.shared_objects(), cards.order_serial);
    if (named.cards.size() == current_order.size()) {
      named.serials.resize(current_order.size(), 0);
      for (std::size_t at = 0; at < current_order.size(); ++at) {
        if (found[at] != nullptr) named.serials[at] = found[at]->serial;
      }
      cards.last_named = std::move(named);
    }
  }
  project.boards.reserve(shell.board_ids.size());
  for (const std::string& id : shell.board_ids) {
    auto board = read_kept(std::string(kBoardObjectPrefix) + id, cards.boards_read);
    if (!board) return board.error();
    project.boards.push_back(**board);
  }
  project.filters.reserve(shell.filter_ids.size());
  for (const std::string& id : shell.filter_ids) {
    if (auto read = read_record(std::string(kFilterObjectPrefix) + id, project.filters.emplace_back()); !read) {
      return read.error();
    }
  }
  for (auto it = objects.lower_bound(std::string(kSideFileObjectPrefix));
       it != objects.end() && it->first.starts_with(kSideFileObjectPrefix); ++it) {
    auto bytes = bytes_of(it->first, it->second);
    if (!bytes) return bytes.error();
    snapshot.side_files.insert_or_assign(*side_file_key_of_object(it->first), std::move(bytes).value());
  }
  records::apply_history_shell_settings(shell, project);
  return snapshot;
}

HistoryResult<SideFileKeys> snapshot_side_file_keys(const fs::path& root, std::string_view manifest_id) {
  auto map = load_manifest_chain(root, manifest_id);
  if (!map) return map.error();
  SideFileKeys keys;
  for (const auto& [name, blob] : *map) {
    if (auto key = side_file_key_of_object(name)) keys.insert(std::move(*key));
  }
  return keys;
}

}  // namespace norvi::history
