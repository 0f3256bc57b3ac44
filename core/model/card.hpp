#pragma once

// A card of a project: title, field values, face style and the body's summary.

#include "core/base/read_ahead.hpp"
#include "core/base/shared_text.hpp"
#include "core/model/card_fields.hpp"
#include "core/model/fields.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace norvi::model {

enum class CardFormatting { Screenplay, Normal };

inline constexpr std::size_t kBodyExcerptChars = 4000;

// The excerpt a card keeps of this body, its first `kBodyExcerptChars` characters: a text shared
// with the body when the body is short enough.
base::SharedText shared_body_excerpt(const base::SharedText& body);

struct Card {
  base::SharedText id;
  base::SharedText title;
  CardFields fields;
  CardFormatting formatting = CardFormatting::Normal;
  // Shared by the copies of a card as its other texts are.
  std::optional<base::SharedText> face_color_id;
  std::optional<base::SharedText> face_gradient_id;
  std::optional<base::SharedText> card_image;
  // The Markdown body; empty when it is not held in memory (the summary below stays valid).
  // Body and excerpt are shared by the copies of a card: copying a card or a project copies no
  // text, and cards holding one text compare it without reading it.
  base::SharedText body;
  base::SharedText body_excerpt;    // the first 4000 characters of the body
  std::int64_t body_word_count = 0;  // never negative

  // A card with a fresh id, the title, formatting Normal and nothing else.
  static Card create(std::string title);
  static Card with_title(std::string_view title);

  // Sets the body and recomputes the excerpt and the word count (also for an empty body). The
  // body stays in the card.
  Card& set_body(base::SharedText body) &;
  Card&& set_body(base::SharedText body) &&;

  // After a save: recomputes the summary from a held body and drops the body. A card whose
  // body is empty keeps its summary.
  void refresh_body_summary();

  // This card as `refresh_body_summary` leaves it, made without copying the body.
  Card summarized() const;

  // This card without its body, its summary as it stands, made without copying the body.
  Card without_body() const;

  bool operator==(const Card&) const = default;

  // Starts reading the texts this card shares and their counts, for a walk over many cards
  // (`base::for_each_reading_ahead`).
  void read_ahead() const noexcept {
    base::read_soon(id.holder());
    base::read_soon(title.holder());
    base::read_soon(fields.holder());
    base::read_soon(body.holder());
    base::read_soon(body_excerpt.holder());
  }
};

// Removes every card with this id, keeping the order of the rest.
void remove_card_by_id(std::vector<Card>& cards, std::string_view id);

// Finds cards by id as a search from the front finds them (the first card of an id), for code
// that looks up many: the first few are searched for, after which every card is put in a table
// once. It points into `cards`, which must neither move nor change while it is used; one thread
// at a time.
class CardsById {
 public:
  explicit CardsById(const std::vector<Card>& cards) : cards_(&cards) {}
  const Card* find(std::string_view id) const;

 private:
  // Searches up to this many cost less than the table.
  static constexpr std::size_t kSearched = 8;
  const std::vector<Card>* cards_;
  mutable std::size_t searched_ = 0;
  mutable std::unordered_map<std::string_view, const Card*> table_;
};

// The places of the cards of a list by id, kept from one look-up to the next while the list
// lives on and changes (a session's project, whose bodies a page reads a few cards at a time):
// a card is answered from its kept place once the card there is checked to hold the id, and the
// places are taken again from the list when it does not, or when the id is not among them. For a
// list whose ids are unique it answers what a search from the front answers. One thread at a time.
class CardPlaces {
 public:
  const Card* find(const std::vector<Card>& cards, std::string_view id);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>{}(id); }
  };
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> places_;
};

}  // namespace norvi::model
