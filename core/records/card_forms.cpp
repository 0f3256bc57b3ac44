#include "core/records/card_forms.hpp"

#include <utility>
#include <vector>

#include "core/records/project_wire_card.hpp"

namespace norvi::records {

namespace {
// Forms not taken up by this many writings are dropped once the holder keeps well more forms
// than the last writing wrote: another project's cards survive a few answers of this one's.
constexpr std::uint64_t kUnusedWritings = 16;
constexpr std::size_t kSlack = 1024;
}  // namespace

std::size_t CardForms::kept_count() const {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

void CardForms::write_card(json::Writer& out, const model::Card& card, std::uint64_t writing) {
  if (!card.body.empty()) {
    json::write(out, card);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    auto found = kept_.find(card.id.str());
    if (found != kept_.end() && found->second.card == card) {
      found->second.used = writing;
      out.raw(found->second.form);
      return;
    }
  }
  std::string form = json::to_compact(card);
  out.raw(form);
  ++fresh_;
  std::lock_guard lock(mutex_);
  Kept& kept = kept_[card.id.str()];
  kept.card = card;
  kept.form = std::move(form);
  kept.used = writing;
}

void CardForms::forget_unused(std::uint64_t writing, std::size_t written) {
  std::lock_guard lock(mutex_);
  if (kept_.size() <= written + kSlack) return;
  std::erase_if(kept_, [&](const auto& entry) { return entry.second.used + kUnusedWritings < writing; });
}

}  // namespace norvi::records
