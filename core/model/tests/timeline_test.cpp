/*
 * Runs the timeline operations of Board on small boards built by the test helpers and reads the
 * outcome from the returned message and from the item order. That order is one flat list of ids in
 * which labels and cards stand side by side, so a card belongs to the nearest label before it.
 * Some tests compare whole boards to show that a refused call changes nothing, and others pin down
 * which error wins when two apply.
 */
#include "core/model/board.hpp"
#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace norvi::model {
namespace {

using testing::card_item;
using testing::item_ids;
using testing::label_item;
using testing::timeline_board;
using ::testing::ElementsAre;

TEST(TimelineLabels, StateIsMadeOnlyWhenTheLabelIsAdded) {
  Board board = timeline_board("T", {});
  // Leaves a timeline board with no stored state. The refused call searches a temporary empty
  // state for "x" and must not leave that state behind on the board.
  board.timeline.reset();
  EXPECT_EQ(board.add_timeline_label("Act", std::string("x")).message(), "timeline item not found");
  EXPECT_FALSE(board.timeline);

  // The text ends in a space and a no-break space (U+00A0), so this also shows that trimming
  // covers more than ASCII.
  Result<std::string> id = board.add_timeline_label("  Act one \u00A0", std::nullopt);
  ASSERT_TRUE(id.ok());
  ASSERT_TRUE(board.timeline);
  EXPECT_EQ(board.timeline->zoom, 1.0);
  EXPECT_EQ(board.timeline->orientation, TimelineOrientation::Vertical);
  ASSERT_EQ(board.timeline->items.size(), 1u);
  EXPECT_EQ(std::get<TimelineLabel>(board.timeline->items[0]), (TimelineLabel{*id, "Act one"}));
}

TEST(TimelineLabels, TextIsCheckedBeforeTheBoardKind) {
  Board kanban = testing::kanban("K", {});
  EXPECT_EQ(kanban.add_timeline_label("   ", std::nullopt).message(),
            "timeline label text is required");
  EXPECT_EQ(kanban.add_timeline_label("x", std::nullopt).message(), "board is not a timeline");
  EXPECT_EQ(kanban.rename_timeline_label("L", " ").message(), "timeline label text is required");
  EXPECT_EQ(kanban.rename_timeline_label("L", "x").message(), "board is not a timeline");
}

TEST(TimelineLabels, ALabelBeforeACardStartsItsPeriod) {
  Board board = timeline_board("T", {label_item("L"), card_item("a"), card_item("b")});
  // Inserting before "b" splits the period of "L": "a" stays with it and "b" passes to the new
  // label.
  Result<std::string> id = board.add_timeline_label("New", std::string("b"));
  ASSERT_TRUE(id.ok());
  EXPECT_THAT(item_ids(board), ElementsAre("L", "a", *id, "b"));
}

TEST(TimelineLabels, NewIdsAvoidEveryItemIdCardsIncluded) {
  // The first two ids collide with the card and the label, so adding must draw a third time.
  testing::ScriptedIds ids({"a", "L", "fresh"});
  ScopedIdSource guard(ids);
  Board board = timeline_board("T", {label_item("L"), card_item("a")});
  Result<std::string> id = board.add_timeline_label("New", std::nullopt);
  EXPECT_EQ(*id, "fresh");
}

TEST(TimelineLabels, Rename) {
  Board board = timeline_board("T", {label_item("L", "old"), card_item("a")});
  // "a" is the id of a card item, and renaming looks at labels only.
  EXPECT_EQ(board.rename_timeline_label("a", "x").message(), "timeline label not found");
  EXPECT_TRUE(board.rename_timeline_label("L", " new ").ok());
  EXPECT_EQ(std::get<TimelineLabel>(board.timeline->items[0]).text, "new");
}

TEST(TimelinePeriods, MoveWholePeriods) {
  struct Case {
    const char* label;
    std::optional<std::string> before;
    std::vector<std::string> after;  // empty: refused with the message
    const char* error;
  };
  // The board holds two periods, L a b and M c. In the third row the target "c" lies inside the
  // other period, so L a b lands between M and c, and c then follows L's cards. In the fourth row
  // "a" leaves the list together with L before the target is looked up, so it is not found.
  const Case cases[] = {
      {"M", std::string("L"), {"M", "c", "L", "a", "b"}, nullptr},
      {"L", std::nullopt, {"M", "c", "L", "a", "b"}, nullptr},
      {"L", std::string("c"), {"M", "L", "a", "b", "c"}, nullptr},
      {"L", std::string("a"), {}, "timeline item not found"},  // inside its own period
      {"a", std::nullopt, {}, "timeline label not found"},
  };
  for (const Case& c : cases) {
    Board board = timeline_board(
        "T", {label_item("L"), card_item("a"), card_item("b"), label_item("M"), card_item("c")});
    const Board before = board;
    Status status = board.move_timeline_period(c.label, c.before);
    if (c.error == nullptr) {
      EXPECT_TRUE(status.ok()) << status.message();
      EXPECT_EQ(item_ids(board), c.after);
    } else {
      EXPECT_EQ(status.message(), c.error);
      EXPECT_EQ(board, before);
    }
  }
}

TEST(TimelineCards, PlaceMovesTheOneItemOfTheCard) {
  Board board = timeline_board("T", {card_item("a"), label_item("L"), card_item("b")});
  EXPECT_TRUE(board.place_card_on_timeline("a", std::string("b")).ok());
  EXPECT_THAT(item_ids(board), ElementsAre("L", "a", "b"));
  const Board before = board;
  // The card's own item is taken out before the target is searched, so a card cannot be placed
  // before itself.
  EXPECT_EQ(board.place_card_on_timeline("a", std::string("a")).message(),
            "timeline item not found");
  EXPECT_EQ(board, before);
  // A card without an item yet gets one, here at the end because no target is given.
  EXPECT_TRUE(board.place_card_on_timeline("z", std::nullopt).ok());
  EXPECT_THAT(item_ids(board), ElementsAre("L", "a", "b", "z"));
  EXPECT_EQ(testing::kanban("K", {}).place_card_on_timeline("a", std::nullopt).message(),
            "board is not a timeline");
}

TEST(TimelineLabels, FromDraftRefusesBlankTextAndTakenIds) {
  Board board = timeline_board("T", {label_item("L"), card_item("c")});
  EXPECT_EQ(board.add_timeline_label_from_draft("L", "x").message(), "invalid timeline label");
  EXPECT_EQ(board.add_timeline_label_from_draft("N", " ").message(), "invalid timeline label");
  EXPECT_TRUE(board.add_timeline_label_from_draft("c", " Dawn ").ok());  // card ids are not labels
  EXPECT_EQ(std::get<TimelineLabel>(board.timeline->items.back()), (TimelineLabel{"c", "Dawn"}));
}

}  // namespace
}  // namespace norvi::model
