#pragma once

// A cache of the compact JSON form of every card summary last written, so that writing a
// project again writes only the cards that changed. A cached form is taken up only for a card
// equal to the one it was written from (cards that share their texts compare without reading
// them), so the bytes are always the ones a fresh writing gives. Cards that hold a body are
// written afresh every time and never cached.
//
//   records::CardFormCache forms;
//   std::string text = forms.to_compact(state);   // == json::to_compact(state)
//
// A writing can also name the cards and boards a reader already holds from an earlier writing
// (a window's page keeps those of the last states it was answered): each card equal to the one
// at some place of that earlier writing's cards is written as that place's number instead of
// its object, and so is each board equal to one of its boards.
//
//   CardFormCache::Written sent;
//   std::string text = forms.to_compact_against(state, earlier.get(), sent);
//   // the cards and boards of `state` are in `sent`, in order; the ones of `earlier` are
//   // written as numbers

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json/writer.hpp"
#include "core/model/board.hpp"
#include "core/model/card.hpp"
#include "core/model/project.hpp"

namespace norvi::records {

class CardFormCache {
 public:
  // One card as written: the card (its texts shared with the card it was written from) and its
  // compact form. A form the cache still holds is the same object for every writing that takes
  // it up, also when its entry is made anew to share the texts of a card read again.
  struct Entry {
    model::Card card;
    std::shared_ptr<const std::string> form;
  };
  using Form = std::shared_ptr<const Entry>;
  // The entries of one writing's cards, in the order they were written.
  using List = std::vector<Form>;
  // What one writing wrote of the boards and cards it named: both in the order written (a
  // board that equals one the reader held shares that one).
  struct Written {
    List cards;
    std::vector<std::shared_ptr<const model::Board>> boards;
  };

  // Whether cached forms are taken up; a switched-off cache keeps nothing and writes afresh.
  explicit CardFormCache(bool on = true) : on_(on) {}

  bool on() const { return on_; }

  // The compact text of `value`, cards written through this cache.
  template <class T>
  std::string to_compact(const T& value);

  // As `to_compact`, where a card or a board equal to one of `earlier` (when given) is written
  // as the number of its place there; what was written is appended to `sent`.
  template <class T>
  std::string to_compact_against(const T& value, const Written* earlier, Written& sent);

  // How many forms are cached, and how many card forms were written afresh so far (for tests
  // and benchmarks).
  std::size_t cached_count() const;
  std::uint64_t fresh_count() const { return fresh_.load(); }

  class Writer;

 private:
  struct Cached {
    Form entry;
    std::uint64_t used = 0;  // the writing that last took it up
  };

  // The card's entry, cached or written now (`fresh` tells which).
  Form form_of(const model::Card& card, std::uint64_t writing, bool& fresh);
  // `form_of` of the cards at the places `asked` (ascending), in order, into `entries` and
  // `fresh`: the cards are compared with their cached entries, and written where they must be,
  // on a few threads.
  void forms_of(const std::vector<model::Card>& cards, const std::vector<std::size_t>& asked,
                std::uint64_t writing, std::vector<Form>& entries, std::vector<char>& fresh);
  std::uint64_t begin_writing() { return ++writings_; }
  // Drops the forms no writing took up in the last few writings, once there are many of them.
  void forget_unused(std::uint64_t writing, std::size_t written);

  bool on_;
  std::atomic<std::uint64_t> writings_{0};
  std::atomic<std::uint64_t> fresh_{0};
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Cached> cache_;
};

// Whether the entry's card holds the very texts of `card` (so comparing them reads none).
bool shares_texts(const CardFormCache::Entry& entry, const model::Card& card);

// The writer `CardFormCache::to_compact` writes through; `Codec<model::Card>` hands it its cards.
class CardFormCache::Writer : public json::Writer {
 public:
  // Only a writing that writes cards counts as one: answers without cards (the many small ones)
  // neither age the cached forms nor look through them.
  explicit Writer(CardFormCache& forms, const Written* earlier = nullptr, Written* sent = nullptr)
      : forms_(forms), earlier_(earlier), sent_(sent) {}
  ~Writer() {
    if (written_ != 0) forms_.forget_unused(writing_, written_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void cached_record(const model::Card& card);
  void cached_record(const model::Board& board);
  // A project's cards are looked up before any of it is written, so that the text is given
  // room for all of them at once instead of growing (and being copied) as they are appended.
  void cached_record(const model::Project& project);

 private:
  // How one card is written: as its place in the earlier list, or as its entry's form.
  struct Resolved {
    Form entry;
    std::optional<std::size_t> place;
  };
  // The card at place `at` named by that place, when the earlier list holds an equal card there.
  std::optional<Resolved> at_own_place(const model::Card& card, std::size_t at) const;
  // A card's entry, named by its place in the earlier list when it is there.
  Resolved looked_up(Form entry, bool fresh);
  Resolved resolve(const model::Card& card);
  // `resolve` of every card of the project, in order, into `ahead_entries_` and `ahead_places_`.
  void resolve_ahead(const std::vector<model::Card>& cards);
  void emit(Resolved resolved);
  // Writes every card resolved ahead at once, as the elements of the open array.
  void emit_ahead();
  // The place of the form in the earlier list, if it is there.
  std::optional<std::size_t> earlier_place(const std::string* form);

  CardFormCache& forms_;
  const Written* earlier_;
  Written* sent_;
  // The earlier list's places by form, made when a card is not at its own place there.
  std::unordered_map<const std::string*, std::size_t> places_;
  bool placed_ = false;
  std::uint64_t writing_ = 0;
  std::size_t written_ = 0;
  std::size_t boards_written_ = 0;
  // The cards of the project being written, resolved ahead, and how many of them are written.
  const std::vector<model::Card>* ahead_of_ = nullptr;
  // Each card's entry, and its place in the earlier list or `kNoPlace`: two lists, so that the
  // entries become the written list as they are and the places are read without them.
  static constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);
  std::vector<Form> ahead_entries_;
  std::vector<std::size_t> ahead_places_;
  std::size_t ahead_written_ = 0;
};

// The cards and boards last answered to each window, so that the next answer can name the ones
// the window's page still holds. A writing is found by the number it was kept under; each window
// keeps its last few, and a window that is gone keeps none.
class AnsweredCardLists {
 public:
  using Written = CardFormCache::Written;
  static constexpr std::size_t kListsPerWindow = 4;

  // The list kept for the window under `number`, or null when it is not (or no longer) kept.
  std::shared_ptr<const Written> find(std::string_view window, std::uint64_t number) const;

  // Keeps the list for the window and answers its number (never 0).
  std::uint64_t keep(std::string_view window, Written list);

  void forget_window(std::string_view window);

  std::size_t kept_count(std::string_view window) const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t last_ = 0;
  std::map<std::string, std::deque<std::pair<std::uint64_t, std::shared_ptr<const Written>>>, std::less<>> lists_;
};

}  // namespace norvi::records

#include "core/json/read.hpp"

namespace norvi::records {

template <class T>
std::string CardFormCache::to_compact(const T& value) {
  if (!on_) return json::to_compact(value);
  Writer writer(*this);
  json::Codec<T>::write(writer, value);
  return writer.take();
}

template <class T>
std::string CardFormCache::to_compact_against(const T& value, const Written* earlier, Written& sent) {
  Writer writer(*this, on_ ? earlier : nullptr, &sent);
  json::Codec<T>::write(writer, value);
  return writer.take();
}

}  // namespace norvi::records
