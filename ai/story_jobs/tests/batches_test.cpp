/*
 * Checks how source cards become batches, how batches are written as prompt text, and how a board
 * is read into cards. The small builders below make bodies with an exact word count, so each limit
 * can be tested at its edge. Expected batches are compared by their sizes first, then by the text
 * and segment numbers inside them.
 */
#include <gtest/gtest.h>

#include "ai/story_jobs/source_batches.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {
namespace {

// Single spaces join the words, so the body counts as exactly `count` words, and equal arguments
// give equal text to compare a cut piece with.
std::string words(std::size_t count, std::string_view word = "w") {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += word;
  }
  return text;
}

StorySourceCard card(std::string id, std::string body, std::size_t index = 0) {
  // The id is used twice, so it is copied, while the body can be moved.
  return StorySourceCard{id, "Title " + id, "Story", "Act 1", std::move(body), index};
}

std::vector<std::size_t> shape(const std::vector<SourceBatch>& batches) {
  std::vector<std::size_t> sizes;
  for (const SourceBatch& batch : batches) sizes.push_back(batch.size());
  return sizes;
}

TEST(SourceBatches, ShortCardsAreGroupedWithinTheWordAndCardLimits) {
  struct Case {
    std::vector<std::size_t> word_counts;
    std::vector<std::size_t> batches;
  };
  // Each row pairs card word counts with the expected batch sizes. Twenty-five tiny cards split at
  // 20 by the card limit. Five cards of 400 words total 2000 and stay together, but a fifth card
  // of 450 would bring 1800 to 2250 and starts a new batch. A card of 499 words still joins its
  // neighbour, while one of 500 stands alone and also closes the batch before it.
  const Case cases[] = {
      {{}, {}},
      {std::vector<std::size_t>(25, 10), {20, 5}},
      {{400, 400, 400, 400, 400}, {5}},
      {{450, 450, 450, 450, 450}, {4, 1}},
      {{10, 499}, {2}},
      {{10, 500}, {1, 1}},
      {{10, 10, 600, 10}, {2, 1, 1}},
      {{4000}, {1}},
  };
  for (const Case& c : cases) {
    std::vector<StorySourceCard> cards;
    for (std::size_t at = 0; at < c.word_counts.size(); ++at) {
      cards.push_back(card("c" + std::to_string(at), words(c.word_counts[at]), at));
    }
    EXPECT_EQ(shape(batch_source_cards(cards)), c.batches) << ::testing::PrintToString(c.word_counts);
  }
}

TEST(SourceBatches, LongCardsAreCutAtParagraphsOrIntoWordGroups) {
  // With no paragraph break, 9000 words are cut by count into 4000, 4000 and 1000, each piece in
  // its own batch.
  const auto cut = batch_source_cards({card("long", words(9000, "word"))});
  ASSERT_EQ(shape(cut), (std::vector<std::size_t>{1, 1, 1}));
  EXPECT_EQ(model::count_words(cut[0][0].card.body), 4000);
  EXPECT_EQ(model::count_words(cut[2][0].card.body), 1000);
  EXPECT_EQ(cut[1][0].card.body, words(4000, "word"));
  EXPECT_EQ(cut[2][0].segment_index, 2u);
  EXPECT_EQ(cut[2][0].segment_count, 3u);
  EXPECT_NE(format_source_batch(cut[1], 1, 3, 1).find("segment: 2 of 3\n"), std::string::npos);

  std::string paragraphs;
  // Eight paragraphs of 500 words fill the first piece to 4000, so p8 and p9 go to the second with
  // their blank line kept.
  for (int i = 0; i < 10; ++i) paragraphs += (i ? "\n\n" : "") + words(500, "p" + std::to_string(i));
  const auto pieces = batch_source_cards({card("p", paragraphs)});
  ASSERT_EQ(shape(pieces), (std::vector<std::size_t>{1, 1}));
  EXPECT_EQ(model::count_words(pieces[0][0].card.body), 4000);
  EXPECT_NE(pieces[0][0].card.body.find(words(500, "p0") + "\n\n" + words(500, "p1")), std::string::npos);
  EXPECT_EQ(pieces[1][0].card.body, words(500, "p8") + "\n\n" + words(500, "p9"));

  // Exactly 4000 words is still one segment, and an uncut card gets no segment line.
  const auto whole = batch_source_cards({card("exact", words(4000))});
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(format_source_batch(whole[0], 0, 1, 1).find("segment: "), std::string::npos);
}

TEST(SourceBatches, ABatchIsWrittenWithItsPositionAndCards) {
  const SourceBatch batch = {SourceSegment{card("a", "First body.", 0), 0, 1},
                             SourceSegment{card("b", "", 1), 0, 1}};
  // The position counts from zero, so 2 prints as batch 3. The card count of 7 is the caller's
  // number, not the two cards in this batch.
  EXPECT_EQ(format_source_batch(batch, 2, 5, 7),
            "## Source batch 3 of 5\nsourceCardCount: 7\n"
            "\n### Card: Title a\nid: a\nreadingIndex: 0\ncolumn: Act 1\n\nFirst body.\n"
            "\n### Card: Title b\nid: b\nreadingIndex: 1\ncolumn: Act 1\n\n\n");
  EXPECT_TRUE(format_story_segments({}, {}).empty());
}

TEST(SourceBatches, TheBoardIsReadColumnByColumnSkippingMissingCards) {
  model::Project project = model::Project::create("P");
  auto add_card = [&](std::string id) {
    model::Card c;
    c.id = id;
    c.title = "T" + id;
    project.cards.push_back(c);
  };
  add_card("1");
  add_card("2");
  model::Board board = model::Board::new_with_role("Story", model::BoardRole::Story);
  board.id = "story";
  // "gone" has no card in the project, and "1" stands in both columns.
  board.columns = {model::Column{"ca", "A", {{"1"}, {"gone"}, {"2"}}}, model::Column{"cb", "B", {{"1"}}}};
  project.boards.push_back(board);
  std::vector<std::vector<std::string>> asked;
  const CardBodies bodies = [&](const std::vector<std::string>& ids) -> Result<std::vector<std::string>> {
    asked.push_back(ids);
    std::vector<std::string> texts;
    for (const std::string& id : ids) texts.push_back("body of " + id);
    return texts;
  };
  auto cards = find_source_board(project, "story", bodies);
  ASSERT_TRUE(cards) << cards.message();
  ASSERT_EQ(cards->size(), 3u);
  // The reading index is 1, not 2, because the skipped "gone" takes no number.
  EXPECT_EQ((*cards)[1], (StorySourceCard{"2", "T2", "Story", "A", "body of 2", 1}));
  EXPECT_EQ((*cards)[2].column_name, "B");
  EXPECT_EQ((*cards)[2].reading_index, 2u);
  EXPECT_EQ(collect_outline_source_ids(*cards), (std::vector<std::string>{"1", "2", "1"}));
  // Card "1" was read twice, and its first place, column A, is the one kept.
  const auto unique = collect_story_cards({"1", "2"}, *cards);
  ASSERT_EQ(unique.size(), 2u);
  EXPECT_EQ(unique[0].column_name, "A");
  EXPECT_EQ(unique[1].reading_index, 1u);
  // Board ids match by exact case.
  EXPECT_EQ(find_source_board(project, "STORY", bodies).message(), "Source board was not found.");
}

}  // namespace
}  // namespace norvi::ai
