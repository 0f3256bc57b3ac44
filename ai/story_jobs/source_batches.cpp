/*
 * Turns a source board into prompt text in three steps: `find_source_board` gathers the placements
 * with their bodies, `batch_source_cards` groups or cuts them by word count, and the format
 * functions write each batch out. Reading order is kept throughout, and the reading index given at
 * the start travels with each card, even into the pieces of a cut one. No state is kept between
 * calls.
 */
#include "ai/story_jobs/source_batches.hpp"

#include <cstdint>

#include "core/model/text_rules.hpp"

namespace norvi::ai {

namespace {

// A card of exactly 500 words is no longer short and gets a batch to itself.
constexpr std::int64_t kShortCardWords = 500;
constexpr std::int64_t kBatchWordBudget = 2000;
constexpr std::size_t kBatchCardLimit = 20;
// Decides whether a card is cut at all, while `kPieceBudget` limits the pieces. With both at 4000,
// a card of exactly 4000 words stays whole.
constexpr std::int64_t kCutThreshold = 4000;
constexpr std::int64_t kPieceBudget = 4000;
constexpr std::string_view kParagraphBreak = "\n\n";

// Returns views into `body`, which must outlive them. Further line breaks in a row give empty
// paragraphs, and an empty body gives one.
std::vector<std::string_view> split_paragraphs(std::string_view body) {
  std::vector<std::string_view> paragraphs;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = body.find(kParagraphBreak, start);
    if (at == std::string_view::npos) {
      paragraphs.push_back(body.substr(start));
      return paragraphs;
    }
    paragraphs.push_back(body.substr(start, at - start));
    start = at + kParagraphBreak.size();
  }
}

// Fills pieces with whole paragraphs and splits a paragraph only when it exceeds the budget by
// itself. Paragraphs of 3000, 1500 and 9000 words give pieces of 3000, 1500, 4000, 4000 and 1000.
std::vector<std::string> cut_long_body(std::string_view body) {
  std::vector<std::string> pieces;
  std::string current;
  std::int64_t count = 0;
  auto emit = [&] {
    pieces.push_back(std::move(current));
    current.clear();
    count = 0;
  };
  for (std::string_view paragraph : split_paragraphs(body)) {
    const std::int64_t words = model::count_words(paragraph);
    if (words > kPieceBudget) {
      // The text gathered so far goes out first, or the pieces would leave reading order.
      if (!current.empty()) emit();
      // The paragraph's words in groups of the budget, joined by single spaces.
      const std::string collapsed = model::collapse_white_space(paragraph);
      std::string_view rest = model::trim_white_space(collapsed);
      while (!rest.empty()) {
        std::size_t end = 0;
        std::int64_t taken = 0;
        // Each step moves `end` past one word and the space after it, so `end` always falls on a
        // word boundary. This relies on the collapsed text having single spaces.
        while (end < rest.size() && taken < kPieceBudget) {
          const std::size_t space = rest.find(' ', end);
          ++taken;
          end = space == std::string_view::npos ? rest.size() : space + 1;
        }
        std::string_view group = rest.substr(0, end);
        if (!group.empty() && group.back() == ' ') group.remove_suffix(1);
        pieces.emplace_back(group);
        rest.remove_prefix(end);
      }
      continue;
    }
    if (count != 0 && count + words > kPieceBudget) emit();
    if (!current.empty()) current += kParagraphBreak;
    current += paragraph;
    count += words;
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

}  // namespace

// A card placed twice appears twice, each time with its own reading index. When several boards
// share the id, the first is used.
Result<std::vector<StorySourceCard>> find_source_board(const model::Project& project, std::string_view board_id,
                                                       const CardBodies& bodies) {
  const model::Board* board = nullptr;
  for (const model::Board& candidate : project.boards) {
    if (candidate.id == board_id) {
      board = &candidate;
      break;
    }
  }
  if (board == nullptr) return make_error(std::string(kSourceBoardNotFound));
  std::vector<StorySourceCard> cards;
  const model::CardsById by_id(project.cards);
  for (const model::Column& column : board->columns) {
    for (const model::Placement& placement : column.placements) {
      const model::Card* card = by_id.find(placement.card);
      if (card == nullptr) continue;
      // The index is the number of cards kept so far, so skipped placements leave no gaps and
      // counting runs on across columns.
      cards.push_back(StorySourceCard{card->id.str(), card->title.str(), board->name, column.name, {}, cards.size()});
    }
  }
  // A board without cards is a success with an empty list, and the loader is not called.
  if (cards.empty()) return cards;
  std::vector<std::string> ids;
  ids.reserve(cards.size());
  for (const StorySourceCard& card : cards) ids.push_back(card.id);
  auto loaded = bodies(ids);
  if (!loaded) return make_error(loaded.message());
  // Bodies are matched to cards by position alone, so the loader has to return one for each id,
  // repeats included, in the order asked.
  if (loaded->size() != cards.size()) return make_error("card not found");
  for (std::size_t at = 0; at < cards.size(); ++at) cards[at].body = std::move((*loaded)[at]);
  return cards;
}

std::vector<StorySourceCard> collect_story_cards(const std::vector<std::string>& ids,
                                                 const std::vector<StorySourceCard>& cards) {
  std::vector<StorySourceCard> collected;
  for (const std::string& id : ids) {
    for (const StorySourceCard& card : cards) {
      if (card.id == id) {
        collected.push_back(card);
        break;
      }
    }
  }
  return collected;
}

std::vector<std::string> collect_outline_source_ids(const std::vector<StorySourceCard>& cards) {
  std::vector<std::string> ids;
  ids.reserve(cards.size());
  for (const StorySourceCard& card : cards) ids.push_back(card.id);
  return ids;
}

std::vector<SourceBatch> batch_source_cards(const std::vector<StorySourceCard>& cards) {
  std::vector<SourceBatch> batches;
  SourceBatch current;
  std::int64_t words_in_batch = 0;
  for (const StorySourceCard& card : cards) {
    const std::int64_t words = model::count_words(card.body);
    if (words < kShortCardWords) {
      // With 1800 words gathered, a card of 300 starts a new batch, while one of 200 still fits.
      // The card limit holds even when the cards are nearly empty.
      if (!current.empty() && (words_in_batch + words > kBatchWordBudget || current.size() >= kBatchCardLimit)) {
        batches.push_back(std::move(current));
        current.clear();
        words_in_batch = 0;
      }
      current.push_back(SourceSegment{card, 0, 1});
      words_in_batch += words;
      continue;
    }
    // The open batch is closed before the long card is added; otherwise the short cards read
    // earlier would come after it.
    if (!current.empty()) {
      batches.push_back(std::move(current));
      current.clear();
    }
    if (words > kCutThreshold) {
      std::vector<std::string> pieces = cut_long_body(card.body);
      for (std::size_t at = 0; at < pieces.size(); ++at) {
        // Each piece keeps the card's id, title and reading index, so answers about different
        // pieces lead back to the same card.
        StorySourceCard piece = card;
        piece.body = std::move(pieces[at]);
        batches.push_back(SourceBatch{SourceSegment{std::move(piece), at, pieces.size()}});
      }
    } else {
      batches.push_back(SourceBatch{SourceSegment{card, 0, 1}});
    }
    words_in_batch = 0;
  }
  if (!current.empty()) batches.push_back(std::move(current));
  return batches;
}

std::string format_source_batch(const SourceBatch& batch, std::size_t index, std::size_t batch_count,
                                std::size_t source_card_count) {
  std::string text = "## Source batch " + std::to_string(index + 1) + " of " + std::to_string(batch_count) + "\n";
  text += "sourceCardCount: " + std::to_string(source_card_count) + "\n";
  for (const SourceSegment& segment : batch) {
    text += "\n### Card: " + segment.card.title + "\n";
    text += "id: " + segment.card.id + "\n";
    text += "readingIndex: " + std::to_string(segment.card.reading_index) + "\n";
    text += "column: " + segment.card.column_name + "\n";
    // Only a cut card gets this line, so the model can tell a part from a whole card.
    if (segment.segment_count >= 2) {
      text += "segment: " + std::to_string(segment.segment_index + 1) + " of " +
              std::to_string(segment.segment_count) + "\n";
    }
    text += "\n" + segment.card.body + "\n";
  }
  return text;
}

// The card count covers placements, not segments: a single card cut into three gives three
// batches, each with a `sourceCardCount` of 1.
std::vector<std::string> format_story_segments(const std::vector<SourceBatch>& batches,
                                               const std::vector<StorySourceCard>& cards) {
  std::vector<std::string> texts;
  texts.reserve(batches.size());
  for (std::size_t at = 0; at < batches.size(); ++at) {
    texts.push_back(format_source_batch(batches[at], at, batches.size(), cards.size()));
  }
  return texts;
}

}  // namespace norvi::ai
