/*
 * Checks how a drafted timeline becomes a new Timeline board. The cards on a Story board form the
 * set a draft may use; apply_timeline_draft checks the draft against it, then adds the board,
 * writes the dates into the cards' story date field and returns the issues. A refused draft must
 * leave the whole project untouched, which is tested by comparing it with a copy. The tests start
 * from a shared fixture or, for the field alone, from a small project.
 */
#include "core/model/project.hpp"
#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace norvi::model {
namespace {

using testing::column;
using testing::item_ids;
using testing::kanban;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TimelineDraftItem draft_card(std::string id, std::optional<std::string> date = std::nullopt) {
  return TimelineDraftCard{std::move(id), std::move(date), std::nullopt};
}
TimelineDraftItem draft_label(std::string text) { return TimelineDraftLabel{std::move(text)}; }

// Story board "S" holds a, b (column 1) and c, a ghost placement and a again (column 2).
Project fixture() {
  Project project;
  // The "elsewhere" card exists but is placed only on the Notes board, while "ghost" is placed on
  // the Story board without a card behind it. The two test different reasons for refusing an id.
  for (const char* id : {"a", "b", "c", "elsewhere"}) project.cards.push_back(testing::card(id));
  Board story = kanban("S", {column("1", {"a", "b"}), column("2", {"c", "ghost", "a"})});
  story.name = "Story";
  story.role = BoardRole::Story;
  Board notes = kanban("N", {column("1", {"elsewhere"})});
  notes.role = BoardRole::Notes;
  Board plain = kanban("P", {});
  Board timeline = testing::timeline_board("T", {});
  // Given the Story role on purpose, so that only its kind makes it unfit as a source.
  timeline.role = BoardRole::Story;
  project.boards = {story, notes, plain, timeline};
  return project;
}

TEST(StorySourceBoard, ListsCardsColumnByColumnOnce) {
  Project project = fixture();
  // The second "a" is dropped in favour of the first, and "ghost" is left out.
  EXPECT_THAT(*project.story_source_board("S"), ElementsAre("a", "b", "c"));
  struct Case {
    const char* board;
    const char* error;
  };
  // An unknown id has its own message. The others share one: N has another role, P is given none,
  // and T is not a kanban board.
  for (const Case& c : {Case{"zz", "Source Story board was not found."},
                        Case{"N", "Source board must be a Story-role kanban board."},
                        Case{"P", "Source board must be a Story-role kanban board."},
                        Case{"T", "Source board must be a Story-role kanban board."}}) {
    EXPECT_EQ(project.story_source_board(c.board).message(), c.error);
  }
}

TEST(ApplyTimelineDraft, RefusesBeforeChangingAnything) {
  struct Case {
    const char* name;
    TimelineDraft draft;
    const char* error;
  };
  // Three of the drafts start with a valid dated card, so a date written before the whole draft is
  // checked would show up in the comparison. The third puts a blank label ahead of an unknown
  // card, and the label is reported because it comes first.
  const Case cases[] = {
      {"card not on the board",
       {{draft_card("a", "day 1"), draft_card("elsewhere")}, {}},
       "Timeline draft card elsewhere is not on the source Story board."},
      {"blank label", {{draft_card("a", "day 1"), draft_label(" \t ")}, {}},
       "Timeline labels must not be blank."},
      {"items are walked in order",
       {{draft_label(""), draft_card("ghost")}, {}}, "Timeline labels must not be blank."},
      {"issue card", {{draft_card("a", "day 1")}, {{"Gap", {"a", "zz"}}}},
       "Timeline issue card zz is not on the source Story board."},
  };
  for (const Case& c : cases) {
    Project project = fixture();
    const Project before = project;
    EXPECT_EQ(project.apply_timeline_draft("S", c.draft).message(), c.error) << c.name;
    EXPECT_EQ(project, before) << c.name;
  }
  Project project = fixture();
  EXPECT_EQ(project.apply_timeline_draft("N", {}).message(),
            "Source board must be a Story-role kanban board.");
}

TEST(ApplyTimelineDraft, BuildsTheTimelineBoard) {
  Project project = fixture();
  project.boards.push_back(kanban("X", {}));
  // Takes the default name, so the new board has to become "Timeline 2".
  project.boards.back().name = "Timeline";
  TimelineDraft draft;
  // Card "b" comes three times. It is placed once, at its first position, but its date is the last
  // one given: "day 3" replaces "day 2", and the final mention without a date does not clear it.
  draft.items = {draft_label(" Morning "), draft_card("b", " day 2 "), draft_card("a", "day 1"),
                 draft_card("b", "day 3"),  draft_label("Morning"),    draft_card("b"),
                 draft_card("c", "   ")};
  // Titles are trimmed and repeated cards dropped, so c, a, c becomes c, a. The issue with a blank
  // title is skipped before its cards are looked at, or "not-a-card" would refuse the whole draft.
  // An issue without cards is kept.
  draft.issues = {{"  Pacing  ", {"c", "a", "c"}}, {"   ", {"not-a-card"}}, {"Gap", {}}};

  Result<AppliedTimeline> applied = project.apply_timeline_draft("S", draft);
  ASSERT_TRUE(applied.ok()) << applied.message();
  const std::string repeated =
      "This Story card was proposed more than once; it is placed once at the first supported "
      "position.";
  // The two extra mentions of "b" give one issue each, ahead of the issues from the draft.
  EXPECT_EQ(applied->issues,
            (std::vector<TimelineIssue>{{repeated, {"b"}},
                                        {repeated, {"b"}},
                                        {"Pacing", {"c", "a"}},
                                        {"Gap", {}}}));

  const Board* board = project.board_by_id(applied->board_id);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->name, "Timeline 2");
  EXPECT_EQ(board->kind, BoardKind::Timeline);
  // Label ids count labels only, so the second label gets 2 although it is fourth on the board.
  // Two labels may have the same text.
  EXPECT_THAT(item_ids(*board),
              ElementsAre("generated-label-1", "b", "a", "generated-label-2", "c"));
  EXPECT_EQ(std::get<TimelineLabel>(board->timeline->items[0]).text, "Morning");
  // The issues are only returned; the board does not store them.
  EXPECT_THAT(board->timeline->issues_report, IsEmpty());

  ASSERT_EQ(project.fields.size(), 1u);
  EXPECT_EQ(project.fields[0], (FieldSchema{"storydate", "Story date", FieldKind::text()}));
  EXPECT_EQ(project.card_by_id("a")->fields.at("storydate"), FieldValue(std::string("day 1")));
  EXPECT_EQ(project.card_by_id("b")->fields.at("storydate"), FieldValue(std::string("day 3")));
  // A date of spaces counts as none, so the card does not get the field at all.
  EXPECT_FALSE(project.card_by_id("c")->fields.contains("storydate"));
}

TEST(ApplyTimelineDraft, EmptyDraftsAndMissingDates) {
  Project project = fixture();
  // An empty draft is valid and still creates a board.
  Result<AppliedTimeline> applied = project.apply_timeline_draft("S", {});
  ASSERT_TRUE(applied.ok());
  EXPECT_EQ(project.board_by_id(applied->board_id)->name, "Timeline");
  EXPECT_THAT(project.board_by_id(applied->board_id)->timeline->items, IsEmpty());

  Result<AppliedTimeline> second =
      project.apply_timeline_draft("S", {{draft_card("a", " "), draft_label("L")}, {}});
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(project.board_by_id(second->board_id)->name, "Timeline 2");
  // The story date field is created only when there is a date to store, and neither draft has one.
  EXPECT_THAT(project.fields, IsEmpty());
}

TEST(ApplyTimelineDraft, ReusesAnExistingStoryDateFieldOfAnyKind) {
  Project project = fixture();
  // The field is found by its label, not its key, so the one with the key "storydate" is passed
  // over for "when". The date is stored as text even though that field is a list.
  project.fields = {{"storydate", "Other", FieldKind::text()},
                    {"when", "Story date", FieldKind::list()}};
  ASSERT_TRUE(project.apply_timeline_draft("S", {{draft_card("a", "spring")}, {}}).ok());
  EXPECT_EQ(project.fields.size(), 2u);
  EXPECT_EQ(project.card_by_id("a")->fields.at("when"), FieldValue(std::string("spring")));
}

TEST(ApplyTimelineDraft, ABoardWithoutPlacedCardsAcceptsLabelsOnly) {
  Project project = fixture();
  // The board is still a valid source, but it has no cards to offer, so any drafted card is
  // refused.
  project.boards[0].columns.clear();
  EXPECT_EQ(project.apply_timeline_draft("S", {{draft_card("a")}, {}}).message(),
            "Timeline draft card a is not on the source Story board.");
  EXPECT_TRUE(project.apply_timeline_draft("S", {{draft_label("Only")}, {}}).ok());
}

TEST(StoryDateField, CreatedOnceWithAFreeKey) {
  Project project;
  project.fields = {{"storydate", "Taken", FieldKind::text()}};
  project.cards = {testing::card("a")};
  // The answer is about the card alone: it is false because there is no such card.
  EXPECT_FALSE(project.ensure_card_story_date("missing"));
  ASSERT_EQ(project.fields.size(), 2u);  // made even for a missing card
  EXPECT_EQ(project.fields[1].key, "storydate2");
  project.cards[0].fields.insert_or_assign("storydate2", std::string("kept"));
  EXPECT_TRUE(project.ensure_card_story_date("a"));
  // A value that is already there is not overwritten.
  EXPECT_EQ(project.cards[0].fields.at("storydate2"), FieldValue(std::string("kept")));
  project.cards[0].fields.clear();
  EXPECT_TRUE(project.ensure_card_story_date("a"));
  // A card without the value gets an empty text, so the key is present afterwards.
  EXPECT_EQ(project.cards[0].fields.at("storydate2"), FieldValue(std::string()));
  // The later calls found the field by its label and did not add a storydate3.
  EXPECT_EQ(project.fields.size(), 2u);
}

}  // namespace
}  // namespace norvi::model
