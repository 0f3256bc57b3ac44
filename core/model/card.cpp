/*
 * Makes cards, derives their excerpt and word count from the body, and looks cards up by id in a
 * list. The methods that handle a body share shared_body_excerpt and count_words, so the summary
 * is the same whether the body stays or is dropped. CardsById needs a list that stands still,
 * while CardPlaces checks its kept positions against one that may have changed.
 */
#include "core/model/card.hpp"

#include "core/base/text.hpp"
#include "core/model/ids.hpp"
#include "core/model/text_rules.hpp"

#include <algorithm>

namespace norvi::model {
namespace {

std::string body_excerpt_of(std::string_view body) {
  // Within 4000 bytes there are at most 4000 characters: no need to count.
  if (body.size() <= kBodyExcerptChars) return std::string(body);
  return base::take_chars(body, kBodyExcerptChars);
}

}  // namespace

base::SharedText shared_body_excerpt(const base::SharedText& body) {
  if (body.size() <= kBodyExcerptChars) return body;
  return body_excerpt_of(body.str());
}

Card Card::create(std::string title) {
  Card card;
  card.id = new_record_id();
  card.title = std::move(title);
  card.formatting = CardFormatting::Normal;
  return card;
}

Card Card::with_title(std::string_view title) { return create(std::string(title)); }

Card& Card::set_body(base::SharedText new_body) & {
  body = std::move(new_body);
  body_excerpt = shared_body_excerpt(body);
  body_word_count = count_words(body);
  return *this;
}

Card&& Card::set_body(base::SharedText new_body) && {
  // Here *this is an lvalue, so this calls the & overload and does not recurse.
  set_body(std::move(new_body));
  return std::move(*this);
}

void Card::refresh_body_summary() {
  // An empty body means none is held; going on would overwrite a valid summary with that of an
  // empty text.
  if (body.empty()) return;
  body_excerpt = shared_body_excerpt(body);
  body_word_count = count_words(body);
  body.clear();
}

Card Card::summarized() const {
  Card copy = without_body();
  if (!body.empty()) {
    copy.body_excerpt = shared_body_excerpt(body);
    copy.body_word_count = count_words(body);
  }
  return copy;
}

Card Card::without_body() const {
  // Positional: the values follow the declaration order of Card's members, with {} in the body's
  // place.
  return Card{id, title, fields, formatting, face_color_id, face_gradient_id, card_image, {}, body_excerpt,
              body_word_count};
}

void remove_card_by_id(std::vector<Card>& cards, std::string_view id) {
  std::erase_if(cards, [&](const Card& card) { return card.id == id; });
}

const Card* CardsById::find(std::string_view id) const {
  if (searched_ < kSearched) {
    ++searched_;
    const auto found = std::find_if(cards_->begin(), cards_->end(), [&](const Card& card) { return card.id == id; });
    return found == cards_->end() ? nullptr : &*found;
  }
  if (table_.empty() && !cards_->empty()) {
    table_.reserve(cards_->size());
    // emplace leaves an existing key alone, so the first card of a repeated id wins, as in the
    // search above.
    for (const Card& card : *cards_) table_.emplace(std::string_view(card.id), &card);
  }
  const auto found = table_.find(id);
  return found == table_.end() ? nullptr : found->second;
}

const Card* CardPlaces::find(const std::vector<Card>& cards, std::string_view id) {
  const auto kept = [&]() -> const Card* {
    const auto found = places_.find(id);
    // With places A=0, B=1, C=2 and A since removed, C's place 2 is past the two cards left, and
    // B's place 1 now holds C and fails the id check; either way the places are rebuilt.
    if (found == places_.end() || found->second >= cards.size()) return nullptr;
    const Card& card = cards[found->second];
    return card.id == id ? &card : nullptr;
  };
  if (const Card* card = kept()) return card;
  places_.clear();
  places_.reserve(cards.size());
  for (std::size_t at = 0; at < cards.size(); ++at) places_.try_emplace(cards[at].id, at);
  return kept();
}

}  // namespace norvi::model
