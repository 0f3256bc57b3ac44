#pragma once

// A cache of the compact JSON form of every card summary last written, so that writing a
// project again writes only the cards that changed. A cached form is taken up only for a card
// equal to the one it was written from (cards that share their texts compare without reading
// them), so the bytes are always the ones a fresh writing gives. Cards that hold a body are
// written afresh every time and never cached.
//
//   records::CardFormCache forms;
//   std::string text = forms.to_compact(state);   // == json::to_compact(state)

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/json/writer.hpp"
#include "core/model/card.hpp"

namespace norvi::records {

class CardFormCache {
 public:
  // Whether cached forms are taken up; a switched-off cache keeps nothing and writes afresh.
  explicit CardFormCache(bool on = true) : on_(on) {}

  // The compact text of `value`, cards written through this cache.
  template <class T>
  std::string to_compact(const T& value);

  // How many forms are cached, and how many card forms were written afresh so far (for tests
  // and benchmarks).
  std::size_t cached_count() const;
  std::uint64_t fresh_count() const { return fresh_.load(); }

  class Writer;

 private:
  struct Cached {
    model::Card card;
    std::string form;
    std::uint64_t used = 0;  // the writing that last took it up
  };

  // Appends the card's compact form to `out`, cached or written now.
  void write_card(json::Writer& out, const model::Card& card, std::uint64_t writing);
  std::uint64_t begin_writing() { return ++writings_; }
  // Drops the forms no writing took up in the last few writings, once there are many of them.
  void forget_unused(std::uint64_t writing, std::size_t written);

  bool on_;
  std::atomic<std::uint64_t> writings_{0};
  std::atomic<std::uint64_t> fresh_{0};
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Cached> cache_;
};

// The writer `CardFormCache::to_compact` writes through; `Codec<model::Card>` hands it its cards.
class CardFormCache::Writer : public json::Writer {
 public:
  // Only a writing that writes cards counts as one: answers without cards (the many small ones)
  // neither age the cached forms nor look through them.
  explicit Writer(CardFormCache& forms) : forms_(forms) {}
  ~Writer() {
    if (written_ != 0) forms_.forget_unused(writing_, written_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void cached_card(const model::Card& card) {
    if (written_++ == 0) writing_ = forms_.begin_writing();
    forms_.write_card(*this, card, writing_);
  }

 private:
  CardFormCache& forms_;
  std::uint64_t writing_ = 0;
  std::size_t written_ = 0;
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

}  // namespace norvi::records
