#include "aids/words/word_counts.hpp"

#include "core/base/at_once.hpp"
#include "core/base/read_ahead.hpp"

#include <atomic>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <type_traits>
#include <variant>
#include <vector>

namespace norvi::aids {

namespace {

std::int64_t field_value_words(const model::FieldValue& value) {
  return std::visit(
      [](const auto& v) -> std::int64_t {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string>) {
          return count_words(v);
        } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
          // Equal to the count of the items joined with single spaces.
          std::int64_t words = 0;
          for (const std::string& item : v) words += count_words(item);
          return words;
        } else {
          return 0;
        }
      },
      value);
}

// The card's words with `body_words` for its body.
std::int64_t card_words_with_body(const model::Card& card, const records::WordCountSettings& settings,
                                  std::int64_t body_words) {
  std::int64_t words = 0;
  if (settings.count_title) words += count_words(card.title);
  if (settings.count_body) words += body_words;
  for (const std::string& key : settings.count_field_keys) {
    const auto found = card.fields.find(key);
    if (found != card.fields.end()) words += field_value_words(found->second);
  }
  return words;
}

}  // namespace

std::int64_t count_card_words(const model::Card& card, const records::WordCountSettings& settings) {
  const bool counted = settings.count_body && !card.body.empty();
  return card_words_with_body(card, settings, counted ? count_words(card.body) : card.body_word_count);
}

std::int64_t count_card_words_from_summary(const model::Card& card, const records::WordCountSettings& settings) {
  return card_words_with_body(card, settings, card.body_word_count);
}

std::int64_t count_board_words(const model::Board& board, std::span<const model::Card> cards,
                               const records::WordCountSettings& settings) {
  // Each id stands for the first card that carries it.
  std::unordered_map<std::string_view, const model::Card*> by_id;
  by_id.reserve(cards.size());
  for (const model::Card& card : cards) by_id.try_emplace(std::string_view(card.id), &card);
  std::int64_t words = 0;
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : board.card_ids_in_order()) {
    if (!seen.insert(id).second) continue;
    if (const auto found = by_id.find(id); found != by_id.end()) words += count_card_words(*found->second, settings);
  }
  return words;
}

std::int64_t sum_card_words(std::span<const model::Card> cards, const records::WordCountSettings& settings,
                            const model::Card* from_summary_but) {
  // A long project's titles lie far apart in memory, and counting them waits on each in turn
  // unless the next ones are on their way: they are counted on a few threads, each reading ahead.
  std::atomic<std::int64_t> words{0};
  base::for_each_run_at_once(cards.size(), base::kRecordsPerRun, [&](std::size_t begin, std::size_t end) {
    std::int64_t run_words = 0;
    base::for_each_reading_ahead(
        begin, end, [&](std::size_t at) { base::read_soon(cards[at].title.holder()); },
        [&](std::size_t at) {
          const model::Card& card = cards[at];
          run_words += from_summary_but == nullptr || &card == from_summary_but
                           ? count_card_words(card, settings)
                           : count_card_words_from_summary(card, settings);
        });
    words += run_words;
  });
  return words.load();
}

}  // namespace norvi::aids
