#include "core/records/card_form_cache.hpp"

#include <charconv>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "core/base/at_once.hpp"
#include "core/base/dispose_later.hpp"
#include "core/base/read_ahead.hpp"
#include "core/records/project_wire_board.hpp"
#include "core/records/project_wire_card.hpp"
#include "core/records/project_wire_project.hpp"

namespace norvi::records {

namespace {
// Forms not taken up by this many writings are dropped once the cache holds well more forms
// than the last writing wrote: another project's cards survive a few answers of this one's.
constexpr std::uint64_t kUnusedWritings = 16;
constexpr std::size_t kSlack = 1024;
// The room a project's text is given for what follows its cards (its filters and fields).
constexpr std::size_t kRoomAfterCards = 64 * 1024;
// A long project's cards are compared, and their text copied, on a few threads, in runs of at
// least this many cards; a text shorter than the one below is copied on the calling thread.
constexpr std::size_t kCardsPerRun = 512;
constexpr std::size_t kBytesCopiedAlone = 1024 * 1024;
}  // namespace

std::size_t CardFormCache::cached_count() const {
  std::lock_guard lock(mutex_);
  return cache_.size();
}

bool shares_texts(const CardFormCache::Entry& entry, const model::Card& card) {
  return entry.card.body_excerpt.shares_with(card.body_excerpt) && entry.card.title.shares_with(card.title) &&
         entry.card.id.shares_with(card.id);
}

namespace {
CardFormCache::Form fresh_entry(const model::Card& card) {
  return std::make_shared<const CardFormCache::Entry>(
      CardFormCache::Entry{card, std::make_shared<const std::string>(json::to_compact(card))});
}

// The entry for a card equal to `entry`'s. A card read again holds equal texts of its own: its
// entry takes them up, so that the next comparison reads none.
CardFormCache::Form taken_up(const CardFormCache::Form& entry, const model::Card& card) {
  if (shares_texts(*entry, card)) return entry;
  return std::make_shared<const CardFormCache::Entry>(CardFormCache::Entry{card, entry->form});
}
}  // namespace

CardFormCache::Form CardFormCache::form_of(const model::Card& card, std::uint64_t writing, bool& fresh) {
  fresh = true;
  if (!on_ || !card.body.empty()) return fresh_entry(card);
  {
    std::lock_guard lock(mutex_);
    auto found = cache_.find(card.id.str());
    if (found != cache_.end() && found->second.entry->card == card) {
      found->second.used = writing;
      found->second.entry = taken_up(found->second.entry, card);
      fresh = false;
      return found->second.entry;
    }
  }
  Form entry = fresh_entry(card);
  ++fresh_;
  std::lock_guard lock(mutex_);
  cache_[card.id.str()] = Cached{entry, writing};
  return entry;
}

void CardFormCache::forms_of(const std::vector<model::Card>& cards, const std::vector<std::size_t>& asked,
                             std::uint64_t writing, std::vector<Form>& entries, std::vector<char>& fresh) {
  const std::size_t n = asked.size();
  const auto cached = [&](const model::Card& card) { return on_ && card.body.empty(); };
  // The cache's slot of each asked card's id and the entry the card was compared with (none: the
  // cache held none of its id). A slot stays where it is while others are added.
  std::vector<Cached*> slots(n, nullptr);
  std::vector<const Entry*> seen(n, nullptr);
  // The entries a writing replaces: the last holders of a closed project's texts, let go of on
  // the disposing thread.
  std::vector<Form> replaced;
  {
    // Held throughout: the helping threads only read the cache, and the entries they compared
    // with are still the cache's when it is changed after them, on this thread in the cards' order.
    std::lock_guard lock(mutex_);
    base::for_each_run_at_once(n, kCardsPerRun, [&](std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) {
        const model::Card& card = cards[asked[k]];
        fresh[k] = 1;
        if (cached(card)) {
          auto found = cache_.find(card.id.str());
          if (found != cache_.end()) {
            slots[k] = &found->second;
            seen[k] = found->second.entry.get();
            if (found->second.entry->card == card) {
              entries[k] = taken_up(found->second.entry, card);
              fresh[k] = 0;
              continue;
            }
          }
        }
        entries[k] = fresh_entry(card);
      }
    });
    for (std::size_t k = 0; k < n; ++k) {
      const model::Card& card = cards[asked[k]];
      if (!cached(card)) continue;
      Cached& slot = slots[k] != nullptr ? *slots[k] : cache_[card.id.str()];
      if (slot.entry.get() != seen[k]) {
        // An earlier card of the same id changed the entry: this one is compared with that.
        if (slot.entry->card == card) {
          entries[k] = taken_up(slot.entry, card);
          fresh[k] = 0;
        } else if (fresh[k] == 0) {
          entries[k] = fresh_entry(card);
          fresh[k] = 1;
        }
      }
      if (fresh[k] != 0) ++fresh_;
      if (slot.entry != entries[k]) replaced.push_back(std::exchange(slot.entry, entries[k]));
      slot.used = writing;
    }
  }
  base::dispose_later(std::move(replaced));
}

void CardFormCache::forget_unused(std::uint64_t writing, std::size_t written) {
  std::lock_guard lock(mutex_);
  if (cache_.size() <= written + kSlack) return;
  std::erase_if(cache_, [&](const auto& entry) { return entry.second.used + kUnusedWritings < writing; });
}

std::optional<CardFormCache::Writer::Resolved> CardFormCache::Writer::at_own_place(const model::Card& card,
                                                                                  std::size_t at) const {
  // A card equal to the earlier list's card at its own place is named without looking it up;
  // the list keeps an entry sharing this card's texts.
  if (earlier_ == nullptr || at >= earlier_->cards.size() || earlier_->cards[at]->card != card) return std::nullopt;
  return Resolved{taken_up(earlier_->cards[at], card), at};
}

CardFormCache::Writer::Resolved CardFormCache::Writer::looked_up(Form entry, bool fresh) {
  // A form written just now is in no earlier list: only a cached one is looked for there.
  std::optional<std::size_t> place = earlier_ != nullptr && !fresh ? earlier_place(entry->form.get()) : std::nullopt;
  return Resolved{std::move(entry), place};
}

CardFormCache::Writer::Resolved CardFormCache::Writer::resolve(const model::Card& card) {
  if (written_ == 0) writing_ = forms_.begin_writing();
  const std::size_t at = written_++;
  if (std::optional<Resolved> named = at_own_place(card, at)) return std::move(*named);
  bool fresh = true;
  Form entry = forms_.form_of(card, writing_, fresh);
  return looked_up(std::move(entry), fresh);
}

void CardFormCache::Writer::resolve_ahead(const std::vector<model::Card>& cards) {
  const std::size_t n = cards.size();
  ahead_entries_.assign(n, nullptr);
  ahead_places_.assign(n, kNoPlace);
  if (n == 0) return;
  if (written_ == 0) writing_ = forms_.begin_writing();
  const std::size_t first = written_;
  written_ += n;
  // Each card is compared with the earlier list's card at its place (most share its texts, so
  // this reads none), then the others with the cached entries of their ids; both on a few
  // threads. The places of those in the earlier list are then found in order.
  // The earlier list's entries lie far apart in memory: they are read a few places ahead.
  const std::size_t earlier_count = earlier_ != nullptr ? earlier_->cards.size() : 0;
  const std::vector<std::size_t> asked = base::places_failing_at_once(
      n, kCardsPerRun,
      [&](std::size_t i) {
        if (first + i < earlier_count) base::read_soon_whole(earlier_->cards[first + i].get());
      },
      [&](std::size_t i) {
        std::optional<Resolved> at = at_own_place(cards[i], first + i);
        if (!at) return false;
        ahead_entries_[i] = std::move(at->entry);
        ahead_places_[i] = *at->place;
        return true;
      });
  std::vector<Form> entries(asked.size());
  std::vector<char> fresh(asked.size(), 1);
  forms_.forms_of(cards, asked, writing_, entries, fresh);
  for (std::size_t k = 0; k < asked.size(); ++k) {
    Resolved resolved = looked_up(std::move(entries[k]), fresh[k] != 0);
    ahead_entries_[asked[k]] = std::move(resolved.entry);
    ahead_places_[asked[k]] = resolved.place.value_or(kNoPlace);
  }
}

void CardFormCache::Writer::emit(Resolved resolved) {
  if (resolved.place) {
    unsigned_int(*resolved.place);
  } else {
    raw(*resolved.entry->form);
  }
  if (sent_ != nullptr) sent_->cards.push_back(std::move(resolved.entry));
}

void CardFormCache::Writer::emit_ahead() {
  const std::size_t n = ahead_places_.size();
  // Where each card's text begins: a place is written as its digits, a card as its form, and a
  // comma follows every card but the last.
  std::vector<std::size_t> at(n + 1, 0);
  const auto digits = [](std::size_t place) {
    std::size_t count = 1;
    for (; place >= 10; place /= 10) ++count;
    return count;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t place = ahead_places_[i];
    const std::size_t bytes = place != kNoPlace ? digits(place) : ahead_entries_[i]->form->size();
    at[i + 1] = at[i] + bytes + (i + 1 < n ? 1 : 0);
  }
  reserve_more(at[n] + kRoomAfterCards);
  char* out = raw_elements(at[n]);
  const auto copy = [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t place = ahead_places_[i];
      char* to = out + at[i];
      if (place != kNoPlace) {
        std::to_chars(to, out + at[i + 1], place);
      } else {
        const std::string& form = *ahead_entries_[i]->form;
        std::memcpy(to, form.data(), form.size());
      }
      if (i + 1 < n) out[at[i + 1] - 1] = ',';
    }
  };
  if (at[n] < kBytesCopiedAlone) {
    copy(0, n);
  } else {
    base::for_each_run_at_once(n, kCardsPerRun, copy);
  }
  if (sent_ != nullptr) {
    // The entries are the written list itself when it holds nothing yet (a state's cards).
    if (sent_->cards.empty()) {
      sent_->cards = std::move(ahead_entries_);
    } else {
      sent_->cards.insert(sent_->cards.end(), std::make_move_iterator(ahead_entries_.begin()),
                          std::make_move_iterator(ahead_entries_.end()));
    }
  }
}

void CardFormCache::Writer::cached_record(const model::Card& card) {
  // The project's cards come in their order, each resolved already: all of them are written
  // when the first comes.
  if (ahead_of_ != nullptr && ahead_written_ < ahead_places_.size() && &card == &(*ahead_of_)[ahead_written_]) {
    if (ahead_written_++ == 0) emit_ahead();
    return;
  }
  emit(resolve(card));
}

void CardFormCache::Writer::cached_record(const model::Project& project) {
  // A project inside a project's record is not written ahead (none is).
  if (ahead_of_ == nullptr) {
    ahead_of_ = &project.cards;
    resolve_ahead(project.cards);
  }
  begin_object();
  json::detail::write_fields(*this, project);
  end_object();
  if (ahead_of_ == &project.cards) {
    ahead_of_ = nullptr;
    ahead_entries_.clear();
    ahead_places_.clear();
    ahead_written_ = 0;
  }
}

void CardFormCache::Writer::cached_record(const model::Board& board) {
  const std::size_t at = boards_written_++;
  // The earlier board at the same place, else the earlier one of the same id (boards are few).
  std::optional<std::size_t> place;
  if (earlier_ != nullptr) {
    const auto& boards = earlier_->boards;
    if (at < boards.size() && *boards[at] == board) {
      place = at;
    } else {
      for (std::size_t i = 0; i < boards.size() && !place; ++i) {
        if (boards[i]->id == board.id && *boards[i] == board) place = i;
      }
    }
  }
  if (place) {
    unsigned_int(*place);
    if (sent_ != nullptr) sent_->boards.push_back(earlier_->boards[*place]);
    return;
  }
  begin_object();
  json::detail::write_fields(*this, board);
  end_object();
  if (sent_ != nullptr) sent_->boards.push_back(std::make_shared<const model::Board>(board));
}

std::optional<std::size_t> CardFormCache::Writer::earlier_place(const std::string* form) {
  // The earlier list holds forms the cache gave out, so a card unchanged since has the very
  // same form object.
  const List& cards = earlier_->cards;
  if (!placed_) {
    placed_ = true;
    places_.reserve(cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) places_.emplace(cards[i]->form.get(), i);
  }
  auto found = places_.find(form);
  if (found == places_.end()) return std::nullopt;
  return found->second;
}

std::shared_ptr<const AnsweredCardLists::Written> AnsweredCardLists::find(std::string_view window,
                                                                       std::uint64_t number) const {
  std::lock_guard lock(mutex_);
  auto lists = lists_.find(window);
  if (lists == lists_.end()) return nullptr;
  for (const auto& [kept, list] : lists->second) {
    if (kept == number) return list;
  }
  return nullptr;
}

std::uint64_t AnsweredCardLists::keep(std::string_view window, Written list) {
  auto kept = std::make_shared<const Written>(std::move(list));
  std::lock_guard lock(mutex_);
  auto lists = lists_.find(window);
  if (lists == lists_.end()) lists = lists_.emplace(std::string(window), decltype(lists->second){}).first;
  lists->second.emplace_back(++last_, std::move(kept));
  while (lists->second.size() > kListsPerWindow) {
    // A long list is let go of on the disposing thread, not by the answer that outlived it.
    base::dispose_later(std::move(lists->second.front().second));
    lists->second.pop_front();
  }
  return last_;
}

void AnsweredCardLists::forget_window(std::string_view window) {
  std::lock_guard lock(mutex_);
  if (auto lists = lists_.find(window); lists != lists_.end()) lists_.erase(lists);
}

std::size_t AnsweredCardLists::kept_count(std::string_view window) const {
  std::lock_guard lock(mutex_);
  auto lists = lists_.find(window);
  return lists == lists_.end() ? 0 : lists->second.size();
}

}  // namespace norvi::records
