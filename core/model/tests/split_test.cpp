/*
 * Checks splitting a card in two, undoing the split, combining two cards, and the text helpers
 * that cut lines or show the surroundings of a split. split_fixture supplies a project with src
 * both in a kanban column and on a timeline, so the tests can see which boards a new card reaches.
 * A split returns the new card's id and the previous body, and undo_split needs both to put things
 * back. Combining removes the second card and moves its content into the first.
 */
#include "core/model/project.hpp"
#include "core/model/text_rules.hpp"
#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace norvi::model {
namespace {

using testing::cards_of;
using testing::column;
using testing::kanban;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A project whose card "src" is the second card of column "L" of board "B".
Project split_fixture(std::string body = "a\nb\nc") {
  Project project;
  Card source = testing::card("src", "Scene", std::move(body));
  // Set so that the tests can tell what a new card takes from its source: fields, formatting and
  // face colour are copied, the image isn't.
  source.fields.insert_or_assign("status", std::string("draft"));
  source.formatting = CardFormatting::Screenplay;
  source.face_color_id = "blue";
  source.card_image = "attachments/pic.png";
  project.cards = {testing::card("first"), source, testing::card("last")};
  project.boards = {kanban("B", {column("L", {"first", "src", "last"})}),
                    testing::timeline_board("T", {testing::card_item("src")})};
  return project;
}

TEST(SplitAtLine, CutsTheBodyAtALine) {
  struct Case {
    const char* body;
    std::size_t line;
    const char* kept;      // nullptr: refused with `error`
    const char* moved;
    const char* error;
  };
  // line counts from 1 and names the first line to move; the newline in front of it goes to
  // neither part. The cut is refused when the kept part would be empty, as with "\nb" at 2, but
  // not when it holds just a newline, as with "\n\nb" at 3. A trailing newline opens an empty last
  // line, so "a\n" can be cut at 2. A carriage return stays with the kept part.
  const Case cases[] = {
      {"a\nb\nc", 2, "a", "b\nc", nullptr},
      {"a\nb\nc", 3, "a\nb", "c", nullptr},
      {"a\nb\nc", 4, nullptr, nullptr, "split line is out of range"},
      {"a\nb\nc", 1, nullptr, nullptr, "cannot split at document start"},
      {"a\nb\nc", 0, nullptr, nullptr, "cannot split at document start"},
      {"\nb", 2, nullptr, nullptr, "cannot split at document start"},
      {"\n\nb", 3, "\n", "b", nullptr},
      {"a\n", 2, "a", "", nullptr},
      {"a\r\nb", 2, "a\r", "b", nullptr},
  };
  for (const Case& c : cases) {
    Project project = split_fixture(c.body);
    const Project before = project;
    Result<SplitOutcome> split = project.split_card_at_line("src", c.line, std::nullopt, std::nullopt);
    // A null kept marks a refusal, which must leave the project as it was; the checks below are
    // skipped because there is no outcome to read.
    if (c.kept == nullptr) {
      EXPECT_EQ(split.message(), c.error) << c.body << " @" << c.line;
      EXPECT_EQ(project, before);
      continue;
    }
    ASSERT_TRUE(split.ok()) << split.message();
    // The source now holds just the kept part, so the outcome is where a caller gets the full old
    // text for undo_split.
    EXPECT_EQ(split->previous_body, c.body);
    EXPECT_EQ(project.card_by_id("src")->body, c.kept);
    EXPECT_EQ(project.card_by_id(split->new_card_id)->body, c.moved);
  }
  Project project = split_fixture();
  EXPECT_EQ(project.split_card_at_line("nope", 2, std::nullopt, std::nullopt).message(),
            "card not found");
}

TEST(SplitAtLine, NewCardTakesFieldsAndFormattingButNoImage) {
  struct Case {
    std::optional<std::string> title;
    const char* expected;
  };
  // A missing title and one made of spaces both become Untitled, and a real title is trimmed at
  // both ends.
  for (const Case& c : {Case{std::nullopt, "Untitled"}, Case{std::string("  "), "Untitled"},
                        Case{std::string(" Aftermath "), "Aftermath"}}) {
    Project project = split_fixture();
    Result<SplitOutcome> split = project.split_card_at_line("src", 2, c.title, std::nullopt);
    ASSERT_TRUE(split.ok());
    // New cards are appended, so the created one is last in project.cards.
    const Card& created = project.cards.back();
    EXPECT_EQ(created.id, split->new_card_id);
    EXPECT_EQ(created.title, c.expected);
    EXPECT_EQ(created.fields, project.card_by_id("src")->fields);
    EXPECT_EQ(created.formatting, CardFormatting::Screenplay);
    EXPECT_EQ(created.face_color_id, "blue");
    EXPECT_FALSE(created.card_image);
    EXPECT_EQ(project.card_by_id("src")->title, "Scene");
    EXPECT_EQ(project.card_by_id("src")->card_image, "attachments/pic.png");
  }
}

TEST(SplitAt, PlacesTheNewCardBelowTheSourceOnTheGivenKanbanBoardOnly) {
  struct Case {
    std::optional<std::string> board;
    bool placed;
  };
  // The board id decides about the placement, not about the split: for T, an unknown board or
  // none, the split still succeeds and the new card stays off the boards. T is refused a placement
  // even though src is on it.
  for (const Case& c : {Case{std::string("B"), true}, Case{std::string("T"), false},
                        Case{std::string("missing"), false}, Case{std::nullopt, false}}) {
    Project project = split_fixture();
    // This form takes the two bodies ready-made instead of a line number. The moved part may be
    // empty, but the kept part may not, as the refusal at the end shows.
    Result<SplitOutcome> split = project.split_card_at("src", "a", "", c.board);
    ASSERT_TRUE(split.ok());
    const std::string& id = split->new_card_id;
    EXPECT_EQ(project.card_by_id(id)->body, "");
    if (c.placed) {
      EXPECT_THAT(cards_of(project.boards[0].columns[0]), ElementsAre("first", "src", id, "last"));
    } else {
      EXPECT_FALSE(project.boards[0].contains_card(id));
    }
    EXPECT_FALSE(project.boards[1].contains_card(id));  // never put on a timeline
  }
  Project project = split_fixture();
  EXPECT_EQ(project.split_card_at("src", "", "b", std::nullopt).message(),
            "cannot split at document start");
}

TEST(UndoSplit, RestoresTheBodyAndRemovesTheNewCardEverywhere) {
  Project project = split_fixture();
  Result<SplitOutcome> split = project.split_card_at_line("src", 2, std::nullopt, std::string("B"));
  ASSERT_TRUE(split.ok());
  const std::string id = split->new_card_id;
  // The split put the new card on B; adding it to the timeline gives the undo a placement of each
  // kind to remove.
  ASSERT_TRUE(project.boards[1].place_card_on_timeline(id, std::nullopt).ok());

  // The refused calls come first and leave the new card in place, since the undo after them still
  // finds it.
  EXPECT_EQ(project.undo_split("nope", id, "x").message(), "source card not found");
  EXPECT_EQ(project.undo_split("src", "nope", "x").message(), "new card not found");
  // The caller hands back the old body because the newline dropped at the cut is in neither card.
  ASSERT_TRUE(project.undo_split("src", id, split->previous_body).ok());
  EXPECT_EQ(project.card_by_id("src")->body, "a\nb\nc");
  EXPECT_EQ(project.card_by_id(id), nullptr);
  EXPECT_THAT(cards_of(project.boards[0].columns[0]), ElementsAre("first", "src", "last"));
  EXPECT_THAT(testing::item_ids(project.boards[1]), ElementsAre("src"));
}

TEST(CombineCards, JoinsTitlesAndBodies) {
  struct Case {
    const char* first;
    const char* second;
    const char* body;
  };
  // A blank line separates the bodies when both have text. An empty body adds no separator, so x
  // combined with it stays x.
  for (const Case& c : {Case{"x", "y", "x\n\ny"}, Case{"", "y", "y"}, Case{"x", "", "x"},
                        Case{"", "", ""}}) {
    Project project;
    project.cards = {testing::card("a", "A", c.first), testing::card("b", "B", c.second)};
    ASSERT_TRUE(project.combine_cards("a", "b").ok());
    ASSERT_EQ(project.cards.size(), 1u);
    EXPECT_EQ(project.cards[0].title, "A + B");
    EXPECT_EQ(project.cards[0].body, c.body);
  }
}

TEST(CombineCards, MergesFieldValuesAndReportsFlagConflicts) {
  using List = std::vector<std::string>;
  // Each key shows one rule. Different texts are joined as "draft + final", equal texts stay
  // single, and a key found only in b is copied. Otherwise the value of a stands. The dropped
  // value is reported where a flag is involved, as with ready and flag_vs_text, but not for two
  // numbers, two lists or text against a number.
  Project project;
  Card a = testing::card("a", "A");
  a.fields = {{"status", std::string("draft")}, {"ready", true}, {"n", 3.0},
              {"tags", List{"x"}},               {"mixed", std::string("t")},
              {"same", std::string("s")},        {"flag_vs_text", std::string("t")}};
  Card b = testing::card("b", "B");
  b.fields = {{"status", std::string("final")}, {"ready", false},          {"n", 4.0},
              {"tags", List{"y"}},               {"mixed", 1.0},            {"same", std::string("s")},
              {"flag_vs_text", true},            {"only_b", std::string("new")}};
  project.cards = {a, b};
  // b stands on both sides of a, so both placements must go while a stays, once.
  project.boards = {kanban("K", {column("L", {"b", "a", "b"})}),
                    testing::timeline_board("T", {testing::card_item("b")})};

  Result<std::vector<std::string>> conflicts = project.combine_cards("a", "b");
  ASSERT_TRUE(conflicts.ok());
  // The keys come in alphabetical order, although ready is set before flag_vs_text above.
  EXPECT_THAT(*conflicts, ElementsAre("flag_vs_text", "ready"));
  const CardFields expected = {{"status", std::string("draft + final")},
                               {"ready", true},
                               {"n", 3.0},
                               {"tags", List{"x"}},
                               {"mixed", std::string("t")},
                               {"same", std::string("s")},
                               {"flag_vs_text", std::string("t")},
                               {"only_b", std::string("new")}};
  EXPECT_EQ(project.card_by_id("a")->fields, expected);
  EXPECT_THAT(cards_of(project.boards[0].columns[0]), ElementsAre("a"));
  // The timeline item of b is removed, not turned into one for a.
  EXPECT_THAT(project.boards[1].timeline->items, IsEmpty());
}

TEST(CombineCards, Refusals) {
  Project project;
  project.cards = {testing::card("a"), testing::card("b")};
  const Project before = project;
  // zz doesn't exist, yet the message is about the same id given twice: that check comes before
  // the lookup.
  EXPECT_EQ(project.combine_cards("zz", "zz").message(), "cannot combine a card with itself");
  EXPECT_EQ(project.combine_cards("zz", "a").message(), "first card not found");
  EXPECT_EQ(project.combine_cards("a", "zz").message(), "second card not found");
  EXPECT_EQ(project, before);
}

TEST(SplitContext, ShowsLinesAroundTheSplit) {
  struct Case {
    const char* body;
    std::size_t line;
    std::size_t context;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"1\n2\n3\n4\n5", 3, 3, "1\n2", "3\n4\n5"},
      {"1\n2\n3\n4\n5", 3, 1, "2", "3"},
      {"1\n2\n3", 9, 3, "1\n2", "3"},  // beyond the end: the last line
      {"1\n2", 0, 3, "", ""},
      {"a   \nb\t", 2, 3, "a", "b"},
  };
  for (const Case& c : cases) {
    auto [before, after] = Project::split_context_lines(c.body, c.line, c.context);
    EXPECT_EQ(before, c.before) << c.body << " @" << c.line;
    EXPECT_EQ(after, c.after) << c.body << " @" << c.line;
  }
}

TEST(Truncate120, CutsLongLinesWithAnEllipsis) {
  // The ellipsis comes on top of the limit, so a cut line is 121 characters long.
  EXPECT_EQ(truncate_120(std::string(121, 'x')), std::string(120, 'x') + "\u2026");
  // Trailing spaces go before the length is judged: 123 characters come down to 120 and need no
  // ellipsis.
  EXPECT_EQ(truncate_120(std::string(120, 'x') + "   "), std::string(120, 'x'));
  std::string wide;
  // This letter takes two bytes in UTF-8, so a limit counted in bytes would cut after 60 letters
  // instead of 120.
  for (int i = 0; i < 121; ++i) wide += "\u00E9";
  std::string cut;
  for (int i = 0; i < 120; ++i) cut += "\u00E9";
  EXPECT_EQ(truncate_120(wide), cut + "\u2026");
}

}  // namespace
}  // namespace norvi::model
