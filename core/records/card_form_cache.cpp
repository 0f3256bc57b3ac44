#include "core/records/card_form_cache.hpp"

#include <utility>
#include <vector>

#include "core/records/project_wire_card.hpp"

namespace norvi::records {

namespace {
// Forms not taken up by this many writings are dropped once the cache holds well more forms
// than the last writing wrote: another project's cards survive a few answers of this one's.
constexpr std::uint64_t kUnusedWritings = 16;
constexpr std::size_t kSlack = 1024;
}  // namespace

std::size_t CardFormCache::cached_count() const {
  std::lock_guard lock(mutex_);
  return cache_.size();
}

void CardFormCache::write_card(json::Writer& out, const model::Card& card, std::uint64_t writing) {
  if (!card.body.empty()) {
    json::write(out, card);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    auto found = cache_.find(card.id.str());
    if (found != cache_.end() && found->second.card == card) {
      found->second.used = writing;
      out.raw(found->second.form);
      return;
    }
  }
  std::string form = json::to_compact(card);
  out.raw(form);
  ++fresh_;
  std::lock_guard lock(mutex_);
  Cached& cached = cache_[card.id.str()];
  cached.card = card;
  cached.form = std::move(form);
  cached.used = writing;
}

void CardFormCache::forget_unused(std::uint64_t writing, std::size_t written) {
  std::lock_guard lock(mutex_);
  if (cache_.size() <= written + kSlack) return;
  std::erase_if(cache_, [&](const auto& entry) { return entry.second.used + kUnusedWritings < writing; });
}

}  // namespace norvi::records
