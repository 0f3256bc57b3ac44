/*
 * Builds repeatable projects for the benchmarks: card bodies come from a seeded generator, the
 * cards are spread over a story board, and some can also be placed on a notes board. Card text
 * depends only on the word count and the card's index, so runs with the same sizes measure the
 * same prose. The temporary folder that holds the written files is removed with its object.
 */
#include "bench/synthetic_project.hpp"

#include <array>
#include <random>
#include <string_view>

#include "core/model/templates.hpp"

namespace norvi::bench {

namespace {

// The store benchmark searches for "silver lantern", so both words must stay in this list.
// Changing its order or length changes every generated body.
constexpr std::array<std::string_view, 24> kWords{
    "the",   "harbour", "lantern", "quiet",  "storm",   "letter", "river",  "mirror",
    "night", "garden",  "winter",  "silver", "promise", "window", "stone",  "orchard",
    "ember", "voyage",  "crimson", "hollow", "meadow",  "signal", "thread", "compass"};

}  // namespace

std::string synthetic_body(std::size_t words, std::size_t seed) {
  std::mt19937 engine(static_cast<std::uint32_t>(seed * 7919 + 17));
  std::string body;
  body.reserve(words * 7);
  for (std::size_t i = 0; i < words; ++i) {
    // The remainder is taken directly because the standard fixes mt19937's output, while the
    // results of its distributions may differ between libraries.
    body += kWords[engine() % kWords.size()];
    // A paragraph ends after every 12th word: 200 words make 16 full paragraphs and a last one of
    // 8 words.
    body += (i % 12 == 11) ? ".\n\n" : " ";
  }
  body += "\n";
  return body;
}

model::Project synthetic_project(std::size_t cards, std::size_t words_per_card) {
  model::Project project;
  project.id = "synthetic-project";
  project.name = "Synthetic";
  model::Board board = model::new_story_board();
  while (board.columns.size() < 4) board.add_story_column();
  std::vector<std::string> column_ids;
  for (const auto& column : board.columns) column_ids.push_back(column.id);
  std::vector<std::vector<std::string>> placed(column_ids.size());
  for (std::size_t i = 0; i < cards; ++i) {
    model::Card card = model::Card::create("Scene " + std::to_string(i + 1));
    card.set_body(synthetic_body(words_per_card, i));
    // Cards are dealt out in turn: with four columns, 50 cards fall 13, 13, 12 and 12.
    placed[i % column_ids.size()].push_back(project.push_card(std::move(card)));
  }
  for (std::size_t c = 0; c < column_ids.size(); ++c) board.append_cards_to_column(placed[c], column_ids[c]);
  project.push_board(std::move(board));
  return project;
}

// The notes board refers to the same cards by id, with no copies made. The step must be above zero
// or the loop never advances; with 50, 5,000 cards give 100 notes, starting from the first card.
model::Project synthetic_project_with_notes(std::size_t cards, std::size_t words_per_card, std::size_t every) {
  model::Project project = synthetic_project(cards, words_per_card);
  model::Board notes = model::Board::new_with_role("Notes", model::BoardRole::Notes);
  const std::string column = notes.add_story_column().id;
  std::vector<std::string> placed;
  for (std::size_t i = 0; i < project.cards.size(); i += every) placed.push_back(project.cards[i].id);
  notes.append_cards_to_column(placed, column);
  project.push_board(std::move(notes));
  return project;
}

TempFolder::TempFolder(const std::string& prefix) {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload reports a failed removal instead of throwing, since an exception
  // leaving a destructor would end the program.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace norvi::bench
