#include "history/snapshots/snapshot_objects.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <variant>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/base/at_once.hpp"
#include "core/base/read_ahead.hpp"
#include "core/json/read.hpp"
#include "core/model/project_copy.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/history_records.hpp"
#include "core/records/history_shell_project.hpp"
#include "core/records/project_wire_board.hpp"
#include "core/records/project_wire_card.hpp"
#include "core/records/project_wire_fields.hpp"
#include "core/records/project_wire_filter.hpp"
#include "history/files/history_files.hpp"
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
  for (const auto& [folder, kind] : kSideFileFolders) {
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
// `written`), else written out and kept there.
template <class Record, class Write>
std::string record_bytes(const Record& record, std::optional<CardCache::Written<Record>>& written, Write write) {
  if (written && written->record == record) return written->bytes;
  std::string bytes = write(record);
  written = CardCache::Written<Record>{record, bytes, {}};
  return bytes;
}

// Whether the project's cards hold the very id texts kept beside the shell written last.
bool cards_hold_shell_texts(const CardCache& cache, const model::Project& project) {
  const std::vector<base::SharedText>& known = cache.shell_card_texts;
  return !known.empty() && known.size() == project.cards.size() &&
         std::equal(known.begin(), known.end(), project.cards.begin(),
                    [](const base::SharedText& id, const model::Card& card) { return id.shares_with(card.id); });
}

// Whether the shell written last is the project's; its card ids are not compared when the
// project's cards hold the texts kept beside it (`held`).
bool shell_written_describes(const CardCache& cache, const model::Project& project, bool held) {
  if (!cache.shell_written) return false;
  return held ? records::history_shell_describes_beside_cards(cache.shell_written->record, project)
              : records::history_shell_describes(cache.shell_written->record, project);
}

// Keeps the project's card ids as the texts of the shell written last, which describes it.
void keep_shell_card_texts(CardCache& cache, const model::Project& project) {
  std::vector<base::SharedText>& known = cache.shell_card_texts;
  known.clear();
  known.reserve(project.cards.size());
  for (const model::Card& card : project.cards) known.push_back(card.id);
}

// An object whose bytes are those written last for its record, stored already as `blob`.
struct StoredObject {
  std::string name;
  std::string blob;
  std::uint64_t size = 0;
};

// Every object but the cards: boards, filters, the field catalogue, the shell, side files. With
// a cache, the shell and boards equal to those written last are not written out again; given
// `stored`, those whose bytes are stored already go there instead of into `objects`, their
// bytes neither copied nor compared again.
void add_objects_beside_cards(SnapshotObjects& objects, const model::Project& project, const SideFiles& side_files,
                              CardCache* cache = nullptr, std::vector<StoredObject>* stored = nullptr) {
  const auto as_stored = [&](std::string name, const auto& written) {
    if (stored == nullptr || written.blob.empty()) return false;
    stored->push_back({std::move(name), written.blob, written.bytes.size()});
    return true;
  };
  if (cache == nullptr) {
    add_record_objects(objects, kBoardObjectPrefix, project.boards);
  } else {
    const auto write_board = [](const model::Board& board) { return json::to_compact(board); };
    for (const model::Board& board : project.boards) {
      std::string name = std::string(kBoardObjectPrefix) + board.id;
      if (holds_negative_zero(board)) {
        objects.insert_or_assign(std::move(name), write_board(board));
        continue;
      }
      std::optional<CardCache::Written<model::Board>>& written = cache->boards_written[board.id];
      if (written && written->record == board && as_stored(name, *written)) continue;
      objects.insert_or_assign(std::move(name), record_bytes(board, written, write_board));
    }
  }
  add_record_objects(objects, kFilterObjectPrefix, project.filters);
  objects.insert_or_assign(std::string(kFieldsObjectName), json::to_compact(project.fields));
  // One pass over the cards tells whether they hold the texts kept beside the shell written
  // last: then their ids need neither comparing with it nor keeping again.
  const bool held = cache != nullptr && cards_hold_shell_texts(*cache, project);
  if (cache != nullptr && shell_written_describes(*cache, project, held)) {
    if (!as_stored(std::string(kShellObjectName), *cache->shell_written)) {
      objects.insert_or_assign(std::string(kShellObjectName), cache->shell_written->bytes);
    }
  } else {
    records::HistoryShell shell = records::history_shell_from_project(project);
    objects.insert_or_assign(std::string(kShellObjectName),
                             cache == nullptr ? records::write_history_shell_compact(shell)
                                             : record_bytes(shell, cache->shell_written, [](const auto& record) {
                                                 return records::write_history_shell_compact(record);
                                               }));
  }
  if (cache != nullptr && !held) keep_shell_card_texts(*cache, project);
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
// taken for the one kept.
bool holds_negative_zero(const model::Card& card) {
  for (const auto& [key, value] : card.fields) {
    if (const double* number = std::get_if<double>(&value); number != nullptr && *number == 0 && std::signbit(*number)) {
      return true;
    }
  }
  return false;
}

}  // namespace

void CardCache::clear() {
  cards.clear();
  listed_at.clear();
  listed_shell.clear();
  objects.reset();
  shells_read.clear();
  boards_read.clear();
  shell_written.reset();
  shell_card_texts.clear();
  boards_written.clear();
}

bool CardCache::lists_as_named(const std::vector<model::Card>& list) const {
  // listed_at is filled only for a list that held each id once, so the ids stand alike.
  if (listed_at.size() != list.size() || cards.size() != list.size()) return false;
  // The kept cards are in the order of their ids, far from the list's order in memory.
  return base::places_failing_at_once(
             list.size(), base::kRecordsPerRun,
             [&](std::size_t place) { base::read_soon(&cards[listed_at[place]].card.id); },
             [&](std::size_t place) { return cards[listed_at[place]].card.id == list[place].id; })
      .empty();
}

namespace {

// Whether the kept card equals the card; when it does, it holds the card's texts from then on.
// Field values held in one map were written out alike; values in two maps that compare equal
// are written apart when either holds a -0 where the other holds a 0. Texts already shared are
// left as they are, so that a card named as it was touches no reference count.
bool same_card_sharing_texts(model::Card& kept, const model::Card& card) {
  if (!kept.fields.shares_with(card.fields) && (holds_negative_zero(card) || holds_negative_zero(kept))) return false;
  if (!(kept == card)) return false;
  for (auto [mine, theirs] : {std::pair{&kept.id, &card.id}, std::pair{&kept.title, &card.title},
                              std::pair{&kept.body, &card.body}, std::pair{&kept.body_excerpt, &card.body_excerpt}}) {
    if (!mine->shares_with(*theirs)) *mine = *theirs;
  }
  return true;
}

// The card written out and stored (not looked up when the blobs the folder records hold it).
HistoryResult<CardCache::Named> store_card(const fs::path& root, const model::Card& card, const BlobCache& blobs) {
  std::string bytes = json::to_compact(card);
  auto blob = write_object_blob(root, bytes, blobs);
  if (!blob) return blob.error();
  return CardCache::Named{card, std::move(blob).value(), bytes.size()};
}

// A card's object written out and digested, before anything is looked up.
struct DigestedCard {
  std::string bytes;
  std::string blob;
};

// Each of the cards written out and digested, on a few threads at once for many.
std::vector<DigestedCard> digest_cards(const std::vector<const model::Card*>& cards) {
  std::vector<DigestedCard> digested(cards.size());
  base::for_each_at_once(cards.size(), [&](std::size_t i) {
    digested[i].bytes = json::to_compact(*cards[i]);
    digested[i].blob = sha256_hex(digested[i].bytes);
  });
  return digested;
}

// Each of the cards stored, in their order, from their digests when given (one per card). Many
// are stored on a few threads at once (a first opening stores every card): each card's bytes,
// blob and file are its own, and the blobs written so go to the disk together with the manifest
// as any others.
std::vector<HistoryResult<CardCache::Named>> store_cards(const fs::path& root,
                                                         const std::vector<const model::Card*>& cards,
                                                         const BlobCache& blobs,
                                                         std::vector<DigestedCard>* digested = nullptr) {
  std::vector<std::optional<HistoryResult<CardCache::Named>>> results(cards.size());
  base::for_each_at_once(cards.size(), [&](std::size_t i) {
    if (digested == nullptr) {
      results[i] = store_card(root, *cards[i], blobs);
      return;
    }
    DigestedCard& card = (*digested)[i];
    auto blob = write_digested_object_blob(root, card.bytes, std::move(card.blob), blobs);
    if (!blob) {
      results[i] = blob.error();
    } else {
      results[i] = CardCache::Named{*cards[i], std::move(blob).value(), card.bytes.size()};
    }
  });
  std::vector<HistoryResult<CardCache::Named>> stored;
  stored.reserve(results.size());
  for (auto& result : results) stored.push_back(std::move(*result));
  return stored;
}

// The place of the first card entry in the map's order.
std::size_t cards_from(const ObjectMap& map) {
  return static_cast<std::size_t>(std::distance(map.begin(), card_objects(map).first));
}

// The count of the map's card entries.
std::size_t card_count(const ObjectMap& map) {
  const auto [begin, end] = card_objects(map);
  return static_cast<std::size_t>(std::distance(begin, end));
}

// The entries of the map beside its cards, in its order.
std::vector<std::pair<std::string, std::string>> entries_beside_cards(const ObjectMap& map) {
  std::vector<std::pair<std::string, std::string>> others;
  const auto [cards_begin, cards_end] = card_objects(map);
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (it == cards_begin) {
      it = cards_end;
      if (it == map.end()) break;
    }
    others.emplace_back(it->first, it->second);
  }
  return others;
}

// The cache's places of the list's cards when each id stands in the list once; none otherwise.
// `order` are the list's places ascending by id, the later of equal ids only.
std::vector<std::size_t> places_of(const std::vector<std::size_t>& order, std::size_t list_size) {
  if (order.size() != list_size) return {};
  std::vector<std::size_t> listed_at(list_size);
  for (std::size_t at = 0; at < order.size(); ++at) listed_at[order[at]] = at;
  return listed_at;
}

// The cards of a list to name afresh, in two halves (`cards_to_name`, then `name_cards`).
struct CardsToName {
  std::vector<std::size_t> order;  // the list's places ascending by id, the later of equal ids only
  std::vector<std::optional<CardCache::Named>> slots;  // per place in `order`, the cache's card taken
  std::vector<std::size_t> to_store;                  // places in `order` whose cards are stored
  std::vector<const model::Card*> cards_to_store;
  std::vector<std::size_t> vouched;  // places in `order` whose slots a record vouched for, ascending
  // The recorded state whose card entries name every slot, one entry each, when `vouched` said
  // so of the list (VouchedCardBlobs::ranks); none otherwise.
  SharedObjectMap state;
};

// The list's places ascending by id, taken from the places of the entries of the recorded state
// that vouches for every card of it (each id once); empty when `vouched` tells no such state.
std::vector<std::size_t> order_by_ranks(std::size_t list_size, const VouchedCardBlobs& vouched) {
  if (vouched.state == nullptr || vouched.ranks.size() != list_size) return {};
  constexpr auto npos = static_cast<std::size_t>(-1);
  std::vector<std::size_t> order(list_size, npos);
  for (std::size_t place = 0; place < list_size; ++place) {
    const std::size_t rank = vouched.ranks[place];
    if (!vouched.at[place] || rank >= list_size || order[rank] != npos) return {};
    order[rank] = place;
  }
  return order;
}

// The first half of `name_cards_afresh`: which cards the cache holds alike (taken out of it),
// which `vouched` names (taken as it names them, until `keep_held_vouched` checks them) and
// which are to be stored. Looks at no blob.
CardsToName cards_to_name(const std::vector<model::Card>& list, CardCache& cache,
                          const VouchedCardBlobs* vouched = nullptr) {
  if (vouched != nullptr && vouched->at.size() != list.size()) vouched = nullptr;
  CardsToName plan;
  std::vector<std::size_t>& order = plan.order;
  if (vouched != nullptr) order = order_by_ranks(list.size(), *vouched);
  if (!order.empty() && cache.cards.empty()) {
    // Every card is named by the recorded state's entry: the slots are filled on a few threads.
    plan.state = vouched->state;
    plan.slots.resize(order.size());
    base::for_each_run_at_once(order.size(), 512, [&](std::size_t begin, std::size_t end) {
      for (std::size_t at = begin; at < end; ++at) {
        const VouchedBlob& blob = *vouched->at[order[at]];
        plan.slots[at] = CardCache::Named{list[order[at]], std::string(blob.blob), blob.size};
      }
    });
    plan.vouched.resize(order.size());
    for (std::size_t at = 0; at < order.size(); ++at) plan.vouched[at] = at;
    return plan;
  }
  if (order.empty()) {
    std::vector<std::size_t> sorted(list.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](std::size_t a, std::size_t b) { return list[a].id < list[b].id; });
    order.reserve(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      if (i + 1 < sorted.size() && list[sorted[i + 1]].id == list[sorted[i]].id) continue;
      order.push_back(sorted[i]);
    }
  }
  // The cards the cache holds alike are taken from it; the others are stored, the first failure
  // in the list's order being the answer.
  plan.slots.resize(order.size());
  std::size_t known = 0;
  for (std::size_t at = 0; at < order.size(); ++at) {
    const model::Card& card = list[order[at]];
    while (known < cache.cards.size() && cache.cards[known].card.id < card.id) ++known;
    if (known < cache.cards.size() && same_card_sharing_texts(cache.cards[known].card, card)) {
      plan.slots[at] = std::move(cache.cards[known]);
      ++known;
    } else if (const std::optional<VouchedBlob>* blob = vouched != nullptr ? &vouched->at[order[at]] : nullptr;
               blob != nullptr && *blob) {
      plan.slots[at] = CardCache::Named{card, std::string((*blob)->blob), (*blob)->size};
      plan.vouched.push_back(at);
    } else {
      plan.to_store.push_back(at);
      plan.cards_to_store.push_back(&card);
    }
  }
  return plan;
}

// The vouched cards whose blobs the folder's records do not hold (BlobCache::held, learnt by
// now) are stored after all, digested here when the others were (`digested`, one per card to
// store), in the order of the places as the others.
void keep_held_vouched(CardsToName& plan, const BlobCache& blobs, std::vector<DigestedCard>* digested) {
  // The state whose entries name every slot is the one the folder's records hold: each of its
  // blobs is held.
  if (plan.state != nullptr && plan.state == blobs.held_state) {
    plan.vouched.clear();
    return;
  }
  plan.state.reset();
  std::vector<std::size_t> unheld;
  for (const std::size_t at : plan.vouched) {
    if (!blobs.held.contains(plan.slots[at]->blob)) unheld.push_back(at);
  }
  plan.vouched.clear();
  if (unheld.empty()) return;
  std::vector<const model::Card*> unheld_cards;
  for (const std::size_t at : unheld) {
    unheld_cards.push_back(&plan.slots[at]->card);
  }
  std::vector<DigestedCard> unheld_digests;
  if (digested != nullptr) unheld_digests = digest_cards(unheld_cards);
  // Both runs ascend by place: merged, they ascend too.
  std::vector<std::size_t> to_store;
  std::vector<const model::Card*> cards_to_store;
  std::vector<DigestedCard> digests;
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < plan.to_store.size() || b < unheld.size()) {
    const bool from_plan = b == unheld.size() || (a < plan.to_store.size() && plan.to_store[a] < unheld[b]);
    if (from_plan) {
      to_store.push_back(plan.to_store[a]);
      cards_to_store.push_back(plan.cards_to_store[a]);
      if (digested != nullptr) digests.push_back(std::move((*digested)[a]));
      ++a;
    } else {
      to_store.push_back(unheld[b]);
      cards_to_store.push_back(unheld_cards[b]);
      if (digested != nullptr) digests.push_back(std::move(unheld_digests[b]));
      ++b;
    }
  }
  plan.to_store = std::move(to_store);
  plan.cards_to_store = std::move(cards_to_store);
  if (digested != nullptr) *digested = std::move(digests);
}

// The second half: the cards to store stored (from their digests when given), the cards'
// entries answered and the cache left naming these cards. When the entries are the card
// entries of the recorded state that named every slot (nothing stored, as many as it holds),
// none are made: `as_state` is given that state.
HistoryResult<ObjectMap> name_cards(const fs::path& root, std::size_t list_size, CardsToName plan, CardCache& cache,
                                    const BlobCache& blobs, std::vector<DigestedCard>* digested = nullptr,
                                    SharedObjectMap* as_state = nullptr) {
  const std::vector<std::size_t>& order = plan.order;
  std::vector<std::optional<CardCache::Named>>& slots = plan.slots;
  const std::vector<std::size_t>& to_store = plan.to_store;
  std::vector<HistoryResult<CardCache::Named>> stored = store_cards(root, plan.cards_to_store, blobs, digested);
  for (std::size_t i = 0; i < to_store.size(); ++i) {
    if (!stored[i]) {
      cache.cards.clear();
      cache.listed_at.clear();
      cache.objects.reset();
      return stored[i].error();
    }
    slots[to_store[i]] = std::move(stored[i]).value();
  }
  const bool state_entries = as_state != nullptr && plan.state != nullptr && to_store.empty() &&
                             card_count(*plan.state) == slots.size();
  std::vector<CardCache::Named> named;
  named.reserve(order.size());
  ObjectMap objects;
  for (std::optional<CardCache::Named>& slot : slots) {
    named.push_back(std::move(*slot));
    if (state_entries) continue;
    objects.emplace_hint(objects.end(), std::string(kCardObjectPrefix) + named.back().card.id.str(),
                         named.back().blob);
  }
  cache.cards = std::move(named);
  cache.listed_at = places_of(order, list_size);
  if (state_entries) *as_state = plan.state;
  return objects;
}

// Names the cards of a list whose ids do not stand as the cache's did: the list's cards sorted by
// id (the later of equal ids, as in snapshot_objects) and each compared with the cache's card of
// its id, or named as `vouched` names it where the folder's records hold that blob. Answers the
// cards' entries, and leaves the cache naming these cards.
HistoryResult<ObjectMap> name_cards_afresh(const fs::path& root, const std::vector<model::Card>& list,
                                           CardCache& cache, const BlobCache& blobs,
                                           const VouchedCardBlobs* vouched = nullptr,
                                           SharedObjectMap* as_state = nullptr) {
  CardsToName plan = cards_to_name(list, cache, vouched);
  keep_held_vouched(plan, blobs, nullptr);
  return name_cards(root, list.size(), std::move(plan), cache, blobs, nullptr, as_state);
}

}  // namespace

HistoryResult<NamedSnapshot> store_named_objects(const fs::path& root, const model::Project& project,
                                                 const SideFiles& side_files, CardCache& cards, BlobCache& blobs,
                                                 const model::RecordChanges* cards_since_last,
                                                 const std::function<void()>& learn,
                                                 const VouchedCardBlobs* vouched) {
  // A cache emptied because the folder changed behind the store's back empties the cards too:
  // the blobs they name may be gone.
  if (!blobs.check(root)) cards.clear();
  // Known again below, once the shell of this state is stored.
  cards.listed_shell.clear();
  const std::vector<model::Card>& list = project.cards;
  NamedSnapshot named;
  // The state named last, when its card ids stand as the list's: only the entries of the cards
  // that differ from it change, each found at its place.
  const SharedObjectMap last = cards.objects;
  const bool as_named = last != nullptr && cards.lists_as_named(list);
  std::vector<std::size_t> changed;  // places in the cache's cards whose blobs changed
  std::optional<ObjectMap> afresh;
  // The recorded state whose card entries are those of the cards named afresh, when it vouched
  // for every card: its entries are not made again.
  SharedObjectMap cards_as_state;
  // The other objects are few or small: written out and compared with the bytes kept. They share
  // nothing with the cards' naming but the folder, so many cards named afresh are named meanwhile.
  std::vector<std::pair<std::string, std::string>> other_blobs;  // ascending by name
  std::uint64_t others_size = 0;
  std::optional<std::string> shell_blob;
  const auto store_others = [&]() -> HistoryStatus {
    SnapshotObjects others;
    std::vector<StoredObject> stored;
    add_objects_beside_cards(others, project, side_files, &cards, &stored);
    other_blobs.reserve(others.size() + stored.size());
    for (auto& entry : others) {
      const std::string& name = entry.first;
      std::string& bytes = entry.second;
      others_size += bytes.size();
      // The board or shell written out for these very bytes learns the blob they are stored as,
      // once: one written before keeps the blob its bytes were stored as.
      std::string* written_blob = nullptr;
      const auto learns = [&](auto& written) {
        if (written && written->blob.empty() && written->bytes == bytes) written_blob = &written->blob;
      };
      if (std::string_view(name).starts_with(kBoardObjectPrefix)) {
        const auto found = cards.boards_written.find(name.substr(kBoardObjectPrefix.size()));
        if (found != cards.boards_written.end()) learns(found->second);
      } else if (name == kShellObjectName) {
        learns(cards.shell_written);
      }
      auto blob = store_object(root, name, std::move(bytes), &blobs);
      if (!blob) return blob.error();
      if (written_blob != nullptr) *written_blob = *blob;
      if (name == kShellObjectName) shell_blob = *blob;
      other_blobs.emplace_back(name, std::move(blob).value());
    }
    for (StoredObject& object : stored) {
      others_size += object.size;
      if (object.name == kShellObjectName) shell_blob = object.blob;
      other_blobs.emplace_back(std::move(object.name), std::move(object.blob));
    }
    std::sort(other_blobs.begin(), other_blobs.end());
    return {};
  };
  HistoryStatus others_stored;
  // Many cards named afresh are written out and digested while `learn` runs; otherwise it runs
  // first.
  const bool learn_beside = learn && !as_named && list.size() >= base::kItemsDoneAlone;
  if (learn && !learn_beside) learn();
  if (as_named) {
    // The places to compare: every card, or those the change names when it adds and removes none
    // (the ids then stand as they did, if maybe in other places).
    std::vector<std::pair<std::size_t, std::size_t>> looked_at;  // place in the list, in the cache
    if (cards_since_last != nullptr && cards_since_last->added.empty() && cards_since_last->removed.empty()) {
      for (const std::string& id : cards_since_last->changed) {
        const auto found = std::lower_bound(cards.cards.begin(), cards.cards.end(), id,
                                            [](const CardCache::Named& known, const std::string& wanted) {
                                              return known.card.id < std::string_view(wanted);
                                            });
        if (found == cards.cards.end() || !(found->card.id == id)) continue;
        const std::size_t at = static_cast<std::size_t>(found - cards.cards.begin());
        looked_at.emplace_back(std::find(cards.listed_at.begin(), cards.listed_at.end(), at) -
                                   cards.listed_at.begin(),
                               at);
      }
    } else {
      looked_at.reserve(list.size());
      for (std::size_t place = 0; place < list.size(); ++place) looked_at.emplace_back(place, cards.listed_at[place]);
    }
    // Each place names a card of its own in the cache: they are compared on a few threads, and
    // the cards that differ stored in the list's order, the first failure being the answer.
    const std::vector<std::size_t> differing = base::places_failing_at_once(
        looked_at.size(), base::kRecordsPerRun,
        [&](std::size_t k) { base::read_soon_whole(&cards.cards[looked_at[k].second]); },
        [&](std::size_t k) {
          const auto& [place, at] = looked_at[k];
          return same_card_sharing_texts(cards.cards[at].card, list[place]);
        });
    for (const std::size_t k : differing) {
      const auto& [place, at] = looked_at[k];
      CardCache::Named& known = cards.cards[at];
      auto stored = store_card(root, list[place], blobs);
      if (!stored) {
        cards.clear();
        return stored.error();
      }
      if (stored->blob != known.blob) changed.push_back(at);
      known = std::move(stored).value();
    }
    others_stored = store_others();
  } else {
    std::optional<HistoryResult<ObjectMap>> entries;
    if (learn_beside) {
      // The other objects are stored once the records are learnt, beside the cards' digests;
      // the cards are then looked up and stored.
      CardsToName plan = cards_to_name(list, cards, vouched);
      std::vector<DigestedCard> digested;
      base::both_at_once([&] { digested = digest_cards(plan.cards_to_store); },
                         [&] {
                           learn();
                           others_stored = store_others();
                         });
      keep_held_vouched(plan, blobs, &digested);
      entries = name_cards(root, list.size(), std::move(plan), cards, blobs, &digested, &cards_as_state);
    } else if (list.size() < base::kItemsDoneAlone) {
      entries = name_cards_afresh(root, list, cards, blobs, vouched, &cards_as_state);
      if (*entries) others_stored = store_others();
    } else {
      base::both_at_once([&] { entries = name_cards_afresh(root, list, cards, blobs, vouched, &cards_as_state); },
                         [&] { others_stored = store_others(); });
    }
    // A failure of the cards is the answer before one of the other objects.
    if (!*entries) return entries->error();
    afresh = std::move(*entries).value();
  }
  if (!others_stored) return others_stored.error();
  for (const CardCache::Named& card : cards.cards) named.size += card.size;
  named.size += others_size;
  // The shell lists the project's cards, whose places `listed_at` holds when it is filled.
  if (shell_blob && !cards.listed_at.empty()) cards.listed_shell = *shell_blob;
  std::vector<std::pair<std::string, std::string>> last_others;
  if (as_named) last_others = entries_beside_cards(*last);
  const bool others_as_last = as_named && last_others == other_blobs;
  if (others_as_last && changed.empty()) {
    // A state that differs in nothing is that very map.
    named.objects = last;
  } else if (cards_as_state != nullptr && entries_beside_cards(*cards_as_state) == other_blobs) {
    // So is a state whose every object the recorded state names alike.
    named.objects = cards_as_state;
    blobs.last_change.reset();
    cards.objects = named.objects;
  } else {
    ObjectMap objects = as_named ? *last : cards_as_state != nullptr ? *cards_as_state : std::move(*afresh);
    if (cards_as_state != nullptr) {
      for (const auto& [name, blob] : entries_beside_cards(*cards_as_state)) objects.erase(name);
    }
    std::sort(changed.begin(), changed.end());
    for (const std::size_t at : changed) {
      objects.insert_or_assign(std::string(kCardObjectPrefix) + cards.cards[at].card.id.str(), cards.cards[at].blob);
    }
    if (!others_as_last) {
      for (const auto& [name, blob] : last_others) objects.erase(name);
      for (auto& [name, blob] : other_blobs) objects.insert_or_assign(std::move(name), std::move(blob));
    }
    named.objects = std::make_shared<const ObjectMap>(std::move(objects));
    if (others_as_last) {
      // Only card blobs changed: the manifests of this state are written from the changes.
      ObjectMapChange change{last, named.objects, {}};
      change.changed.reserve(changed.size());
      const std::size_t from = cards_from(*named.objects);
      auto entry = card_objects(*named.objects).first;
      std::size_t place = 0;
      for (const std::size_t at : changed) {
        for (; place < at; ++place) ++entry;
        change.changed.emplace_back(from + at, entry);
      }
      blobs.last_change = std::move(change);
    } else {
      blobs.last_change.reset();
    }
    cards.objects = named.objects;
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
    const std::error_code ec = platform::remove_file_inside(root, root / fs::path(key));
    if (ec && ec != std::errc::no_such_file_or_directory) return HistoryError::Write(ec.message());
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
                                                    const BlobCache* cache) {
  auto objects = materialize_snapshot_objects(root, manifest_id, cache);
  if (!objects) return objects.error();
  auto snapshot = project_from_snapshot(std::move(objects).value());
  if (!snapshot) return HistoryError::Malformed(snapshot.message());
  return std::move(snapshot).value();
}

HistoryResult<ProjectSnapshot> materialize_snapshot_from(const fs::path& root, std::string_view manifest_id,
                                                         CardCache& cards, BlobCache& blobs) {
  auto folded = blobs.chains.load(root, manifest_id);
  if (!folded) return folded.error();
  const FoldedManifest& state = **folded;
  // What the cache knows stays true of the blobs' contents; only whether a blob is still there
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
    if (kept.size() >= CardCache::kReadRecordsKept) kept.clear();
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
  // The state's cards ascending by id, beside the cache's ones: a card the cache names with the
  // same blob is the blob's content and is taken from it, any other is read when the shell lists
  // it. The cache gives up its cards here and is left naming this state's.
  const ObjectMap& objects = state.objects();
  struct StateCard {
    std::string_view id;
    const std::string* blob;
    std::size_t known_at;                     // the cache's card of that blob, or npos
    std::unique_ptr<CardCache::Named> read;  // else the card read from its blob
  };
  constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::vector<StateCard> by_id;
  by_id.reserve(objects.size());
  std::vector<CardCache::Named> known = std::move(cards.cards);
  std::vector<std::size_t> known_places = std::move(cards.listed_at);
  const std::string known_shell = std::move(cards.listed_shell);
  const SharedObjectMap known_objects = std::move(cards.objects);
  cards.cards.clear();
  cards.listed_at.clear();
  cards.listed_shell.clear();
  cards.objects.reset();
  // Whether the state holds the cache's card ids, so that its cards take their places there.
  bool aligned = true;
  {
    auto [object, cards_end] = card_objects(objects);
    // The rows of entries the state's map shares with the map of the state the cache names
    // (the cache's cards are that map's card objects, in its order): a card there is the
    // cache's card at the same place among them, found without comparing ids or blobs. After
    // an undo or a redo the maps share all but the runs of the entries that changed.
    std::vector<ObjectMap::SharedRow> shared;
    std::size_t known_from = 0;
    if (known_objects != nullptr) {
      const auto [known_begin, known_end] = card_objects(*known_objects);
      if (static_cast<std::size_t>(std::distance(known_begin, known_end)) == known.size()) {
        shared = objects.shared_rows(*known_objects);
        known_from = cards_from(*known_objects);
      }
    }
    std::size_t entry = cards_from(objects);  // the place of `object` in the map's order
    std::size_t row = 0;
    std::size_t next = 0;
    for (; object != cards_end; ++object, ++entry) {
      StateCard card{std::string_view(object->first).substr(kCardObjectPrefix.size()), &object->second, npos, {}};
      while (row < shared.size() && shared[row].here + shared[row].count <= entry) ++row;
      if (row < shared.size() && shared[row].here <= entry) {
        const std::size_t there = shared[row].there + (entry - shared[row].here);
        if (there >= known_from && there - known_from < known.size()) {
          const std::size_t at = there - known_from;
          aligned = aligned && at == by_id.size();
          if (still_there(object->second)) card.known_at = at;
          next = at + 1;
          by_id.push_back(std::move(card));
          continue;
        }
      }
      while (next < known.size() && known[next].card.id < card.id) ++next;
      if (next < known.size() && known[next].card.id == card.id) {
        aligned = aligned && next == by_id.size();
        if (known[next].blob == object->second && still_there(object->second)) card.known_at = next;
        ++next;
      } else {
        aligned = false;
      }
      by_id.push_back(std::move(card));
    }
    aligned = aligned && by_id.size() == known.size();
  }
  auto named_of = [&](const StateCard& card) -> const CardCache::Named* {
    return card.known_at != npos ? &known[card.known_at] : card.read.get();
  };
  // The place among them of each card the shell lists: where the cache's list had it, when the
  // ids stand as they did, else looked up. The state's cards being the cache's ones (`aligned`),
  // a shell of the blob that listed them lists them alike: its ids need no comparing, which
  // would read thousands of texts far apart in memory.
  const std::string* shell_blob = state.find(std::string(kShellObjectName));
  const bool listed_alike = aligned && shell_blob != nullptr && !known_shell.empty() && *shell_blob == known_shell &&
                            known_places.size() == by_id.size();
  auto place_of = [&](std::size_t place, const std::string& id) -> std::optional<std::size_t> {
    if (place < known_places.size() && known_places.size() == by_id.size()) {
      const std::size_t at = known_places[place];
      if (at < by_id.size() && (listed_alike || by_id[at].id == id)) return at;
    }
    const auto found = std::lower_bound(by_id.begin(), by_id.end(), std::string_view(id),
                                        [](const StateCard& card, std::string_view wanted) { return card.id < wanted; });
    if (found == by_id.end() || found->id != id) return std::nullopt;
    return static_cast<std::size_t>(found - by_id.begin());
  };
  std::vector<std::size_t> listed_at;
  listed_at.reserve(shell.card_ids.size());
  std::vector<char> listed(by_id.size(), 0);
  std::size_t listed_count = 0;
  for (std::size_t place = 0; place < shell.card_ids.size(); ++place) {
    const std::string& id = shell.card_ids[place];
    const auto at = place_of(place, id);
    if (!at) return missing(std::string(kCardObjectPrefix) + id);
    StateCard& card = by_id[*at];
    if (named_of(card) == nullptr) {
      auto bytes = read_blob(root, *card.blob);
      if (!bytes) return bytes.error();
      auto read = json::from_text<model::Card>(*bytes);
      if (!read) return HistoryError::Malformed(read.message());
      card.read = std::make_unique<CardCache::Named>(CardCache::Named{std::move(read).value(), *card.blob, bytes->size()});
    }
    listed_at.push_back(*at);
    if (listed[*at] == 0) ++listed_count;
    listed[*at] = 1;
  }
  // The copies touch the counts of the texts each card shares with the cache's, far apart in
  // memory: they are made as a project's copy makes them.
  project.cards = model::cards_copied(listed_at.size(), [&](std::size_t i) -> const model::Card& {
    return named_of(by_id[listed_at[i]])->card;
  });
  // The cache names this state when the shell lists every card of it; the places of its list
  // when it lists each once.
  if (listed_count == by_id.size()) {
    if (aligned) {
      for (std::size_t at = 0; at < by_id.size(); ++at) {
        if (by_id[at].read) known[at] = std::move(*by_id[at].read);
      }
      cards.cards = std::move(known);
    } else {
      cards.cards.reserve(by_id.size());
      for (StateCard& card : by_id) {
        cards.cards.push_back(card.known_at != npos ? std::move(known[card.known_at]) : std::move(*card.read));
      }
    }
    if (listed_at.size() == by_id.size()) {
      cards.listed_at = std::move(listed_at);
      if (shell_blob != nullptr) cards.listed_shell = *shell_blob;
    }
    cards.objects = state.shared_objects();
  }
  // A board the state names by the blob of the board written out last under its id is that
  // board; any other is read back (or taken as read lately).
  auto written_board = [&](const std::string& name, const std::string& id) -> const model::Board* {
    const std::string* blob = state.find(name);
    const auto found = cards.boards_written.find(id);
    if (blob == nullptr || found == cards.boards_written.end() || !found->second) return nullptr;
    const CardCache::Written<model::Board>& written = *found->second;
    return !written.blob.empty() && written.blob == *blob && still_there(*blob) ? &written.record : nullptr;
  };
  project.boards.reserve(shell.board_ids.size());
  for (const std::string& id : shell.board_ids) {
    const std::string name = std::string(kBoardObjectPrefix) + id;
    if (const model::Board* written = written_board(name, id)) {
      project.boards.push_back(*written);
      continue;
    }
    auto board = read_kept(name, cards.boards_read);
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
