/*
 * Checks how a Board is created and how its cards are placed, moved, removed, ordered and listed,
 * along with the record ids. Small boards are built with the helpers from support.hpp, changed by
 * one operation, and then compared by column contents or as whole boards. The bulk operations have
 * no expected results written out: they are run beside their single-card counterparts on equal
 * boards and must end in the same state with the same answer.
 */
#include "core/model/board.hpp"
#include "core/model/ids.hpp"
#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace norvi::model {
namespace {

using testing::card_item;
using testing::cards_of;
using testing::column;
using testing::kanban;
using testing::label_item;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(RecordIds, AreTwentyOneCharactersOfTheAlphabet) {
  std::string a = new_record_id();
  std::string b = new_record_id();
  EXPECT_EQ(a.size(), kRecordIdLength);
  EXPECT_EQ(a.find_first_not_of(kRecordIdAlphabet), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(RecordIds, ScopedSourceReplacesTheRandomOneAndRestores) {
  // Declared before the guard, so it outlives the scope in which ids are drawn from it.
  testing::ScriptedIds scripted({"fixed"});
  {
    ScopedIdSource guard(scripted);
    EXPECT_EQ(new_record_id(), "fixed");
    // The script holds one id; after that the source falls back to numbered ones.
    EXPECT_EQ(new_record_id(), "id-1");
  }
  // The length is enough to tell the sources apart, as "fixed" and "id-1" are both shorter than a
  // random id.
  EXPECT_EQ(new_record_id().size(), kRecordIdLength);
}

TEST(BoardConstructors, SetTheDefaults) {
  struct Case {
    BoardRole role;
    // Unset is a different answer from false: the Notes and Tasks boards must leave the setting
    // open, and only the Story board sets it.
    std::optional<bool> tabs;
  };
  for (const Case& c : {Case{BoardRole::Story, true}, Case{BoardRole::Notes, std::nullopt},
                        Case{BoardRole::Tasks, std::nullopt}}) {
    Board board = Board::new_with_role("B", c.role);
    EXPECT_EQ(board.role, c.role);
    EXPECT_EQ(board.settings.always_open_cards_as_tabs, c.tabs);
    EXPECT_EQ(board.kind, BoardKind::Kanban);
  }
  Board kanban_board = Board::new_kanban("K");
  EXPECT_TRUE(kanban_board.settings.show_associated_images);
  EXPECT_FALSE(kanban_board.role);
  EXPECT_FALSE(kanban_board.sections);
  EXPECT_FALSE(kanban_board.timeline);

  Board timeline = Board::new_timeline("T");
  EXPECT_EQ(timeline.kind, BoardKind::Timeline);
  ASSERT_TRUE(timeline.timeline);
  EXPECT_EQ(*timeline.timeline, TimelineState{});
  // The comparison above would hold for whatever zoom TimelineState starts with, so the number
  // itself is checked here.
  EXPECT_EQ(timeline.timeline->zoom, 1.0);
  EXPECT_THAT(timeline.columns, IsEmpty());
  EXPECT_NE(timeline.id, kanban_board.id);
}

// The index counts positions after the card has been taken out. Moving "a" to 2 in a, b, c first
// leaves b, c and then inserts behind both, giving b, c, a.
TEST(PlaceCardInColumn, ClampsAndMoves) {
  struct Case {
    const char* card;
    const char* column;
    std::size_t index;
    std::vector<std::string> left;
    std::vector<std::string> right;
  };
  const Case cases[] = {
      {"a", "L", 2, {"b", "c", "a"}, {"d"}},      // counted without the card itself
      {"a", "L", 99, {"b", "c", "a"}, {"d"}},     // past the end: appended
      {"c", "L", 0, {"c", "a", "b"}, {"d"}},      // 0: on top
      {"d", "L", 1, {"a", "d", "b", "c"}, {}},    // from another column: moved
      {"x", "R", 0, {"a", "b", "c"}, {"x", "d"}}, // a card not yet on the board
  };
  for (const Case& c : cases) {
    // A fresh board for each case, so that no case sees the moves of an earlier one.
    Board board = kanban("B", {column("L", {"a", "b", "c"}), column("R", {"d"})});
    EXPECT_TRUE(board.place_card_in_column(c.card, c.column, c.index)) << c.card;
    EXPECT_EQ(cards_of(board.columns[0]), c.left) << c.card << " at " << c.index;
    EXPECT_EQ(cards_of(board.columns[1]), c.right) << c.card << " at " << c.index;
  }
}

TEST(PlaceCardInColumn, UnknownColumnChangesNothing) {
  Board board = kanban("B", {column("L", {"a"})});
  const Board before = board;
  // The card is on the board and only the target is unknown, so the column must be looked up
  // before the card is taken from its old place; otherwise "a" would be lost.
  EXPECT_FALSE(board.place_card_in_column("a", "missing", 0));
  EXPECT_FALSE(board.append_card_to_column("a", "missing"));
  EXPECT_EQ(board, before);
}

TEST(PlaceCardInColumn, TakesTheCardOffTheBoardsTimeline) {
  // The card is on the timeline twice, and both items have to go while the label stays.
  Board board = testing::timeline_board("T", {card_item("a"), label_item("L"), card_item("a")});
  board.columns.push_back(column("C", {}));
  EXPECT_TRUE(board.place_card_in_column("a", "C", 0));
  EXPECT_EQ(testing::item_ids(board), std::vector<std::string>{"L"});
}

TEST(AppendCardToColumn, LandsAtTheEndEvenFromItsOwnColumn) {
  Board board = kanban("B", {column("L", {"a", "b", "c"})});
  EXPECT_TRUE(board.append_card_to_column("a", "L"));
  EXPECT_THAT(cards_of(board.columns[0]), ElementsAre("b", "c", "a"));
}

// A card named twice ends where its last mention puts it: appending x, a, x, b, a leaves the
// column ending in x, b, a.
TEST(AppendCardsToColumn, GivesWhatAppendingEachInTurnGives) {
  struct Case {
    const char* what;
    std::vector<std::string> cards;
    const char* column;
  };
  const Case cases[] = {
      {"new cards", {"x", "y", "z"}, "R"},
      {"cards from both columns and the timeline", {"c", "d", "t", "a"}, "L"},
      {"a card named twice", {"x", "a", "x", "b", "a"}, "R"},
      {"none", {}, "L"},
      {"an unknown column", {"x", "a"}, "missing"},
  };
  for (const Case& c : cases) {
    // Card "a" starts in both columns and on the timeline, so leftovers in any of these places
    // make the boards differ.
    Board one_by_one = kanban("B", {column("L", {"a", "b", "c"}), column("R", {"d", "a"})});
    one_by_one.timeline = TimelineState{};
    one_by_one.timeline->items = {card_item("t"), label_item("L"), card_item("a")};
    // Copied before the loop, so both ways start from the same board, ids included.
    Board at_once = one_by_one;
    // Starting from true means that an empty list counts as a success.
    bool appended = true;
    // The call stands left of && so that it runs even after an earlier card has failed.
    for (const std::string& card : c.cards) appended = one_by_one.append_card_to_column(card, c.column) && appended;
    EXPECT_EQ(at_once.append_cards_to_column(c.cards, c.column), appended) << c.what;
    EXPECT_EQ(at_once, one_by_one) << c.what;
  }
}

TEST(RemoveCards, GivesWhatRemovingEachInTurnGives) {
  const std::vector<std::vector<std::string>> cases = {{"a"}, {"a", "t", "zzz"}, {"zzz"}, {}, {"d", "d", "b"}};
  for (const std::vector<std::string>& cards : cases) {
    Board one_by_one = kanban("B", {column("L", {"a", "b", "a"}), column("R", {"d", "a"})});
    one_by_one.timeline = TimelineState{};
    one_by_one.timeline->items = {card_item("t"), label_item("L"), card_item("a")};
    Board at_once = one_by_one;
    // Starting from false means that an empty list answers that nothing was removed.
    bool removed = false;
    // The call comes first here too, because || would skip it once something had been removed. For
    // d, d, b the second "d" finds nothing, yet the answer stays true.
    for (const std::string& card : cards) removed = one_by_one.remove_card(card) || removed;
    EXPECT_EQ(at_once.remove_cards(cards), removed) << cards.size();
    EXPECT_EQ(at_once, one_by_one) << cards.size();
  }
}

TEST(RemoveCard, AnswersWhetherAnythingWent) {
  Board board = kanban("B", {column("L", {"a", "b", "a"}), column("R", {"a"})});
  EXPECT_FALSE(board.remove_card("zzz"));
  // One call removes every placement of the card: two in the first column and one in the second.
  EXPECT_TRUE(board.remove_card("a"));
  EXPECT_THAT(cards_of(board.columns[0]), ElementsAre("b"));
  EXPECT_THAT(cards_of(board.columns[1]), IsEmpty());

  Board timeline = testing::timeline_board("T", {card_item("a"), label_item("L")});
  EXPECT_TRUE(timeline.remove_card("a"));
  EXPECT_FALSE(timeline.remove_card("a"));
}

TEST(ContainsCard, OnTimelinesLooksOnlyAtItems) {
  Board timeline = testing::timeline_board("T", {card_item("t")});
  // Cards in a column of a Timeline board do not count, neither for contains_card nor for
  // card_position.
  timeline.columns.push_back(column("C", {"c"}));
  EXPECT_TRUE(timeline.contains_card("t"));
  EXPECT_FALSE(timeline.contains_card("c"));
  EXPECT_FALSE(timeline.card_position("c"));
  // With the timeline state gone the board holds no cards, even though the column is still there.
  timeline.timeline.reset();
  EXPECT_FALSE(timeline.contains_card("t"));

  Board board = kanban("B", {column("L", {"a"}), column("R", {"b", "c"})});
  EXPECT_TRUE(board.contains_card("c"));
  // A position is the column's id and the index within that column, counted from 0.
  EXPECT_EQ(board.card_position("c"), (CardPosition{"R", 1}));
}

// The requested entries are checked in order, and the first unknown or repeated one is reported.
// The count matters only when the entries themselves are fine: x, a, a for a two-card column
// complains about x, not about three entries, while a, c for a, b, c gets the count message.
TEST(SetColumnCardOrder, ChecksTheRequestedPermutation) {
  struct Case {
    std::vector<std::string> column;
    std::vector<std::string> requested;
    std::string error;  // empty: success
  };
  const Case cases[] = {
      {{}, {}, ""},
      {{}, {"x"}, "card \u201Cx\u201D is not in that column"},
      {{"a", "b", "c"}, {"a", "c"},
       "list every card in that column exactly once (3 expected, 2 given)"},
      {{"a", "b", "c"}, {"a", "a", "b"}, "card \u201C" "a\u201D is listed twice"},
      {{"a", "b"}, {"x", "a", "a"}, "card \u201Cx\u201D is not in that column"},
      {{"a", "b"}, {"a", "a", "x"}, "card \u201C" "a\u201D is listed twice"},
      {{"a", "b", "c"}, {"c", "a", "b"}, ""},
  };
  for (const Case& c : cases) {
    Board board = kanban("B", {column("L", c.column)});
    const Board before = board;
    Status status = board.set_column_card_order("L", c.requested);
    if (c.error.empty()) {
      EXPECT_TRUE(status.ok()) << status.message();
      EXPECT_EQ(cards_of(board.columns[0]), c.requested);
    } else {
      EXPECT_EQ(status.message(), c.error);
      // A refused order must leave the column as it was, not half rearranged.
      EXPECT_EQ(board, before);
    }
  }
  Board board = kanban("B", {});
  // An unknown column is an error even when the requested list is empty.
  EXPECT_EQ(board.set_column_card_order("Q", {}).message(), "column \u201CQ\u201D is not on this board");
}

TEST(CardIdsInOrder, FollowsTheBoardsKind) {
  Board plain = kanban("B", {column("L", {"a", "b"}), column("R", {"c"})});
  EXPECT_THAT(plain.card_ids_in_order(), ElementsAre("a", "b", "c"));

  Board grouped = plain;
  // Once there are sections, the strip decides the order, and ids without a column, such as
  // "ghost", are skipped.
  grouped.sections = SectionNode{"root", "", ColumnStrip{{"R", "ghost", "L"}}};
  EXPECT_THAT(grouped.card_ids_in_order(), ElementsAre("c", "a", "b"));
  // A column missing from the strip is left out of the listing, so "a" and "b" disappear although
  // they are still on the board.
  grouped.sections = SectionNode{"root", "", ColumnStrip{{"R"}}};
  EXPECT_THAT(grouped.card_ids_in_order(), ElementsAre("c"));

  // Labels are passed over; only card items are listed.
  Board timeline = testing::timeline_board(
      "T", {label_item("L"), card_item("a"), card_item("b"), label_item("M"), card_item("c")});
  EXPECT_THAT(timeline.card_ids_in_order(), ElementsAre("a", "b", "c"));
  timeline.timeline.reset();
  EXPECT_THAT(timeline.card_ids_in_order(), IsEmpty());
}

}  // namespace
}  // namespace norvi::model
