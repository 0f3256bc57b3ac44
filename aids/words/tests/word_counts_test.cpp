/*
 * Checks word counting from a bare text up through a card, a board and a list of cards. The card
 * count adds up the parts its settings select, and the board count applies it to the cards its
 * placements name.
 */
#include <gtest/gtest.h>

#include "aids/words/word_counts.hpp"
#include "core/model/project.hpp"

namespace norvi::aids {
namespace {

TEST(CountWords, WhiteSpaceAloneSeparatesWords) {
  struct Case {
    std::string text;
    std::int64_t words;
  } cases[] = {
      {"", 0},
      {"# Chapter one", 3},
      {"a **bold** word", 3},
      {"see [[Mina|the two]] now", 4},
      {"before \u2014 after", 3},
      {"well-known", 1},
      {"\t\u00a0\t\u00a0", 0},
      {"two\u200bwords", 1},
      {"two\u3000words", 2},
      {"line\nbreak\r\nand\u2028more", 4},
      {"\ufeffword", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(count_words(c.text), c.words) << c.text;
}

model::Card card_with(std::string title, std::string body) {
  model::Card card = model::Card::with_title(title);
  card.set_body(std::move(body));
  return card;
}

TEST(CountCardWords, SettingsChooseTheParts) {
  model::Card card = card_with("One", "three words here");
  card.fields.insert_or_assign("tags", std::vector<std::string>{"red fox", "owl"});
  card.fields.insert_or_assign("wordcount", 12.0);
  card.fields.insert_or_assign("note", std::string("a note"));

  records::WordCountSettings settings;
  // One title word and three body words; the fields are not counted by default.
  EXPECT_EQ(count_card_words(card, settings), 4);
  settings.count_title = false;
  EXPECT_EQ(count_card_words(card, settings), 3);
  settings.count_field_keys = {"tags", "wordcount", "missing", "note", "note"};
  // Body 3, tags 3 ("red fox" and "owl"), a number 0, a missing key 0, and "note" 2 for each time
  // it is listed.
  EXPECT_EQ(count_card_words(card, settings), 3 + 3 + 0 + 0 + 2 + 2);
  settings.count_body = false;
  settings.count_field_keys = {"Note"};  // keys compare exactly
  EXPECT_EQ(count_card_words(card, settings), 0);
}

TEST(CountCardWords, ABodyNotInMemoryUsesTheCachedCount) {
  model::Card card = model::Card::with_title("Title");
  card.body_word_count = 7;
  // No body was set, so the cached 7 stands in for it, plus one title word.
  EXPECT_EQ(count_card_words(card, records::WordCountSettings{}), 8);
}

TEST(CountBoardWords, ACardPlacedTwiceCountsOnce) {
  model::Project project = model::Project::create("P");
  model::Board board = model::Board::new_kanban("B");
  model::Column left = model::Column::create("L");
  model::Column right = model::Column::create("R");
  model::Card placed = card_with("Twice", "two words");
  model::Card unplaced = card_with("Elsewhere", "not on the board");
  left.placements.push_back({placed.id});
  right.placements.push_back({placed.id});
  // A placement whose card does not exist adds nothing and does not fail.
  right.placements.push_back({"no-such-card"});
  board.columns = {left, right};
  project.cards = {placed, unplaced};
  // One title word and two body words, once; the unplaced card shows up only in the sum below,
  // with 1 + 4.
  EXPECT_EQ(count_board_words(board, project.cards, records::WordCountSettings{}), 3);
  EXPECT_EQ(sum_card_words(project.cards, records::WordCountSettings{}), 3 + 5);
}

}  // namespace
}  // namespace norvi::aids
