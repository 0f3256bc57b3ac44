#include "core/records/card_form_cache.hpp"

#include <utility>
#include <vector>

#include "core/base/dispose_later.hpp"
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
}  // namespace

CardFormCache::Form CardFormCache::form_of(const model::Card& card, std::uint64_t writing, bool& fresh) {
  fresh = true;
  if (!on_ || !card.body.empty()) return fresh_entry(card);
  {
    std::lock_guard lock(mutex_);
    auto found = cache_.find(card.id.str());
    if (found != cache_.end() && found->second.entry->card == card) {
      found->second.used = writing;
      // A card read again holds equal texts of its own: the entry takes them up, so that the
      // next comparison reads none.
      if (!shares_texts(*found->second.entry, card)) {
        found->second.entry = std::make_shared<const Entry>(Entry{card, found->second.entry->form});
      }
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

void CardFormCache::forget_unused(std::uint64_t writing, std::size_t written) {
  std::lock_guard lock(mutex_);
  if (cache_.size() <= written + kSlack) return;
  std::erase_if(cache_, [&](const auto& entry) { return entry.second.used + kUnusedWritings < writing; });
}

CardFormCache::Writer::Resolved CardFormCache::Writer::resolve(const model::Card& card) {
  if (written_ == 0) writing_ = forms_.begin_writing();
  const std::size_t at = written_++;
  const List* earlier_cards = earlier_ != nullptr ? &earlier_->cards : nullptr;
  // A card equal to the earlier list's card at its own place is named without looking it up;
  // the list keeps an entry sharing this card's texts.
  if (earlier_cards != nullptr && at < earlier_cards->size() && (*earlier_cards)[at]->card == card) {
    const Form& earlier = (*earlier_cards)[at];
    return Resolved{shares_texts(*earlier, card) ? earlier : std::make_shared<const Entry>(Entry{card, earlier->form}),
                    at};
  }
  bool fresh = true;
  Form entry = forms_.form_of(card, writing_, fresh);
  // A form written just now is in no earlier list: only a cached one is looked for there.
  std::optional<std::size_t> place = earlier_cards != nullptr && !fresh ? earlier_place(entry->form.get()) : std::nullopt;
  return Resolved{std::move(entry), place};
}

void CardFormCache::Writer::emit(Resolved resolved) {
  if (resolved.place) {
    unsigned_int(*resolved.place);
  } else {
    raw(*resolved.entry->form);
  }
  if (sent_ != nullptr) sent_->cards.push_back(std::move(resolved.entry));
}

void CardFormCache::Writer::cached_record(const model::Card& card) {
  // The project's cards come in their order, each resolved already.
  if (ahead_of_ != nullptr && ahead_written_ < ahead_.size() && &card == &(*ahead_of_)[ahead_written_]) {
    if (ahead_written_ == 0) {
      // A place is at most 20 digits; every element is followed by a comma.
      std::size_t bytes = 0;
      for (const Resolved& resolved : ahead_) bytes += (resolved.place ? 20 : resolved.entry->form->size()) + 1;
      reserve_more(bytes + kRoomAfterCards);
    }
    emit(std::move(ahead_[ahead_written_++]));
    return;
  }
  emit(resolve(card));
}

void CardFormCache::Writer::cached_record(const model::Project& project) {
  // A project inside a project's record is not written ahead (none is).
  if (ahead_of_ == nullptr) {
    ahead_of_ = &project.cards;
    ahead_.reserve(project.cards.size());
    for (const model::Card& card : project.cards) ahead_.push_back(resolve(card));
  }
  begin_object();
  json::detail::write_fields(*this, project);
  end_object();
  if (ahead_of_ == &project.cards) {
    ahead_of_ = nullptr;
    ahead_.clear();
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
