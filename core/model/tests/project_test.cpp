/*
 * Exercises projects, boards, cards and the text rules under them, mostly by running tables of
 * cases through one call and comparing the results. Each test builds its own data, so they can run
 * in any order. Tests of copying and of refused changes take a copy first and compare whole
 * projects or cards afterwards, which also catches changes in places the test does not name. The
 * two card look-up helpers are held against Project::card_by_id, so its answer is the one they
 * have to reproduce.
 */
#include "core/model/project.hpp"
#include "core/model/project_copy.hpp"
#include "core/model/text_rules.hpp"
#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace norvi::model {
namespace {

using testing::board_names;
using testing::column;
using testing::kanban;
using ::testing::ElementsAre;

// Makes a board without columns whose id and name are given apart, so a test can tell sorting by
// name from following ids.
Board named(std::string id, std::string name) {
  Board board = kanban(std::move(id), {});
  board.name = std::move(name);
  return board;
}

// Puts the boards in the list directly instead of through push_board, so they stay in the order
// given and board_order stays unset until a test sets it.
Project with_boards(std::vector<Board> boards) {
  Project project;
  project.boards = std::move(boards);
  return project;
}

TEST(ProjectCopies, KeepTheirCardsAndPlacementsWhenTheOriginalChanges) {
  // A copy shares the texts of its cards and placements with the original; changing the
  // original gives it new texts and leaves the copy as it was.
  Project original;
  original.cards = {testing::card("card-a", "Opening", "the first body"), testing::card("card-b", "Ending")};
  original.boards = {kanban("board-1", {column("col-1", {"card-a", "card-b"})})};
  const Project copy = original;

  original.cards[0].title = "Opening, revised";
  original.cards[0].id = "card-c";
  original.cards[0].set_body("another body");
  // Moving "card-b" to the front leaves the column as card-b, card-a. The next line therefore
  // renames the placement of "card-a", and the original ends as card-b, card-c.
  ASSERT_TRUE(original.boards[0].place_card_in_column("card-b", "col-1", 0));
  original.boards[0].columns[0].placements[1].card = "card-c";
  original.cards[1].title.clear();

  EXPECT_EQ(copy.cards[0].id, "card-a");
  EXPECT_EQ(copy.cards[0].title, "Opening");
  EXPECT_EQ(copy.cards[0].body, "the first body");
  EXPECT_EQ(copy.cards[1].title, "Ending");
  EXPECT_THAT(testing::cards_of(copy.boards[0].columns[0]), ElementsAre("card-a", "card-b"));
  EXPECT_THAT(testing::cards_of(original.boards[0].columns[0]), ElementsAre("card-b", "card-c"));
  EXPECT_FALSE(original == copy);
  EXPECT_EQ(copy, Project(copy));
}

// A copy holding other cards is the project with those cards, however long its columns (a long
// one's placements are copied apart), and leaves the project as it was.
TEST(ProjectCopies, HoldingOtherCardsKeepEveryColumn) {
  // The lengths are 3, an exact multiple of kCardsPerRun and one with 5 placements left over, so
  // neither a full last run nor a partial one may lose or repeat a placement.
  for (const std::size_t long_column : {std::size_t{3}, 2 * kCardsPerRun, 2 * kCardsPerRun + 5}) {
    SCOPED_TRACE(long_column);
    std::vector<std::string> many;
    for (std::size_t i = 0; i < long_column; ++i) many.push_back("card-" + std::to_string(i));
    Project original;
    original.cards = {testing::card("card-0", "Opening", "the first body")};
    original.boards = {kanban("board-1", {column("col-1", {"card-1", "card-2"}), column("col-2", many)}),
                       kanban("board-2", {column("col-3", many), column("col-4", {})})};
    const Project before = original;

    // The new list holds just "card-9" while the columns go on naming "card-0", "card-1" and so
    // on: placements are carried over without regard to which cards the copy holds.
    Project copy = copy_holding(original, {testing::card("card-9", "Other")});

    EXPECT_EQ(original, before);
    ASSERT_EQ(copy.cards.size(), 1u);
    EXPECT_EQ(copy.cards[0].id, "card-9");
    // The expected project takes its cards from the copy itself, so this comparison is about
    // everything else, above all the boards and their placements.
    Project expected = before;
    expected.cards = copy.cards;
    EXPECT_EQ(copy, expected);
    // The copy shares the ids' texts with the project, and changing the project leaves it alone.
    EXPECT_TRUE(copy.boards[1].columns[0].placements.back().card.shares_with(
        original.boards[1].columns[0].placements.back().card));
    original.boards[0].columns[1].placements.front().card = "card-x";
    EXPECT_EQ(testing::cards_of(copy.boards[0].columns[1]), many);
  }
}

TEST(NewProject, HasTheWorkspaceDefaults) {
  Project project = Project::create("Novel");
  EXPECT_EQ(project.id.size(), 21u);
  EXPECT_EQ(project.name, "Novel");
  EXPECT_EQ(project.line_breaks, "hard");
  EXPECT_EQ(project.page_width, "wide");
  EXPECT_TRUE(project.industry_screenplay_typography);
  EXPECT_TRUE(project.paragraph_indent);
  EXPECT_FALSE(project.screenplay_mode);
  EXPECT_FALSE(project.always_open_cards_as_tabs);
  EXPECT_FALSE(project.default_board_id);
  EXPECT_FALSE(project.board_order);
}

// Bytes are compared, so capitals come before small letters: "Zeta" sorts ahead of "alpha". A name
// that is the start of another, as "Al" is of "Alpha", comes first.
TEST(BoardOrder, WithoutAnOrderBoardsSortByNameBytes) {
  Project project = with_boards({named("1", "beta"), named("2", "alpha"), named("3", "Alpha"),
                                 named("4", "Zeta"), named("5", "Al")});
  project.apply_board_order();
  EXPECT_THAT(board_names(project), ElementsAre("Al", "Alpha", "Zeta", "alpha", "beta"));
}

TEST(BoardOrder, NamedBoardsFirstThenTheRestByName) {
  Project project = with_boards({named("A", "A"), named("B", "B"), named("C", "C")});
  // An id without a board is skipped and a repeated id counts where it first stands, so this order
  // places B, then A, and leaves C for the end.
  project.board_order = std::vector<std::string>{"B", "gone", "A", "B"};
  project.apply_board_order();
  EXPECT_THAT(board_names(project), ElementsAre("B", "A", "C"));

  project.board_order = std::vector<std::string>{"B", "A"};
  // With an order set, push_board appends both the board and its id, giving the list B, A, C, D
  // and the order B, A, D. Applying the order then moves D ahead of C, because C is in the list
  // but not in the order.
  project.push_board(named("D", "D"));
  EXPECT_THAT(board_names(project), ElementsAre("B", "A", "C", "D"));
  EXPECT_THAT(*project.board_order, ElementsAre("B", "A", "D"));
  project.apply_board_order();
  EXPECT_THAT(board_names(project), ElementsAre("B", "A", "D", "C"));
}

TEST(BoardOrder, AnEmptyOrderCountsAsNone) {
  Project project = with_boards({named("B", "B")});
  project.board_order = std::vector<std::string>{};
  // With an empty order the new board goes in by name, so "A" lands before "B". Its id is not
  // added to the order: an order holding just "A" would no longer count as none.
  project.push_board(named("A", "A"));
  EXPECT_THAT(board_names(project), ElementsAre("A", "B"));
  EXPECT_TRUE(project.board_order->empty());
}

TEST(BoardOrder, BoardsSharingAnIdAreAllKept) {
  Project project = with_boards({named("X", "one"), named("X", "two"), named("Y", "three")});
  // One entry "X" stands for both boards of that id. Looking up a single board for each entry
  // would drop the other one from the project.
  project.board_order = std::vector<std::string>{"Y", "X"};
  project.apply_board_order();
  EXPECT_THAT(board_names(project), ElementsAre("three", "one", "two"));
}

TEST(ReorderBoards, ChecksEveryIdBeforeChanging) {
  struct Case {
    std::vector<std::string> order;
    const char* error;
  };
  // The rows fix which message wins. The number of ids is tested first, so {"A", "B", "B"} fails
  // for its length and not for its repeat. With the right number, an unknown id is reported before
  // a duplicate.
  const Case cases[] = {
      {{"A", "A"}, "board order contains a duplicate"},
      {{"A"}, "board order must include every board once"},
      {{"A", "X"}, "board not found"},
      {{"X", "X"}, "board not found"},  // the missing board is tested before the repeat
      {{"A", "B", "B"}, "board order must include every board once"},
  };
  for (const Case& c : cases) {
    Project project = with_boards({named("A", "a"), named("B", "b")});
    const Project before = project;
    EXPECT_EQ(project.reorder_boards(c.order).message(), c.error);
    // A refused order must leave both the board list and board_order as they were, so no board may
    // be moved before every id has passed.
    EXPECT_EQ(project, before);
  }
  Project project = with_boards({named("A", "a"), named("B", "b")});
  // Success changes two things together: the boards take the new sequence, and board_order, unset
  // until now, records it.
  EXPECT_TRUE(project.reorder_boards({"B", "A"}).ok());
  EXPECT_THAT(board_names(project), ElementsAre("b", "a"));
  EXPECT_THAT(*project.board_order, ElementsAre("B", "A"));
}

TEST(DefaultBoard, MustNameABoard) {
  Project project = with_boards({named("A", "a")});
  EXPECT_TRUE(project.set_default_board(std::nullopt).ok());
  EXPECT_FALSE(project.default_board_id);
  EXPECT_TRUE(project.set_default_board(std::string("A")).ok());
  // A refused id leaves the earlier default "A" in place. Passing nullopt is the way to clear it,
  // and that succeeds even when no default is set.
  EXPECT_EQ(project.set_default_board(std::string("Z")).message(), "default board not found");
  EXPECT_EQ(project.default_board_id, "A");
  EXPECT_TRUE(project.set_default_board(std::nullopt).ok());
  EXPECT_FALSE(project.default_board_id);
}

TEST(UniqueNames, CountFromTwoAndCompareExactly) {
  Project project = with_boards({named("1", "Story"), named("2", "Story 2"),
                                 named("3", "Timeline"), named("4", "Timeline 2"),
                                 named("5", "timeline")});
  // "Story" and "Story 2" are both taken, so the count goes on to 3. "story" is free because case
  // matters, and for the same reason the board "timeline" does not affect the number chosen for a
  // new timeline.
  EXPECT_EQ(project.unique_board_name("Story"), "Story 3");
  EXPECT_EQ(project.unique_board_name("story"), "story");
  EXPECT_EQ(project.unique_board_name("Notes"), "Notes");
  EXPECT_EQ(project.unique_timeline_name(), "Timeline 3");
  EXPECT_EQ(Project{}.unique_timeline_name(), "Timeline");
}

TEST(ProjectQueries, StoryBoardAndUnplacedCards) {
  Project project;
  for (const char* id : {"s", "n", "t", "free"}) project.cards.push_back(testing::card(id));
  Board story = kanban("S", {column("c", {"s"})});
  story.role = BoardRole::Story;
  Board notes = kanban("N", {column("c", {"n"})});
  notes.role = BoardRole::Notes;
  // Card "n" is on a notes board and on a board whose role is left as kanban made it. Neither
  // makes it a story card, but both count as placing it.
  Board plain = kanban("P", {column("c", {"n"})});
  // Card "t" stands on the timeline alone, so leaving it out of the unplaced cards shows that
  // timeline items count as placements too.
  Board timeline = testing::timeline_board("T", {testing::card_item("t")});
  project.boards = {story, notes, plain, timeline};

  EXPECT_TRUE(project.card_on_story_board("s"));
  EXPECT_FALSE(project.card_on_story_board("n"));
  std::vector<std::string> unplaced;
  for (const Card* card : project.unplaced_cards()) unplaced.push_back(card->id);
  EXPECT_THAT(unplaced, ElementsAre("free"));
  project.boards.clear();
  EXPECT_EQ(project.unplaced_cards().size(), 4u);
}

TEST(CardsById, FindsWhatASearchFromTheFrontFinds) {
  Project project = Project::create("P");
  // The id "a" occurs at positions 0 and 2. The look-ups below compare pointers, so an equal id is
  // not enough: a table that let the later card replace the earlier one would fail.
  for (const char* id : {"a", "b", "a", "c", "d", "e", "f", "g", "h", "i", "j", "k"}) {
    Card card = Card::create(std::string("Card ") + id);
    card.id = id;
    project.cards.push_back(std::move(card));
  }
  project.cards[2].title = "Second a";
  // Built once the list is complete. Adding a card afterwards could move the vector's storage and
  // leave pointers to its cards dangling.
  const CardsById by_id(project.cards);
  // Past the first few look-ups, which are searches, every one is answered from the table.
  for (int round = 0; round < 3; ++round) {
    for (const char* id : {"a", "k", "c", "missing", "", "b", "j"}) {
      EXPECT_EQ(by_id.find(id), project.card_by_id(id)) << id << " in round " << round;
    }
  }
  const std::vector<Card> none;
  const CardsById empty(none);
  // Twelve look-ups go past the first few searches, so an empty list is also asked of the table.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(empty.find("a"), nullptr);
}

// The places kept from one look-up to the next answer what a search from the front answers
// while the list changes between them: cards removed, added, moved or replaced in place.
TEST(CardPlaces, FollowTheListAsItChanges) {
  const auto cards_of = [](std::initializer_list<const char*> ids) {
    std::vector<Card> cards;
    for (const char* id : ids) {
      Card card = Card::create(std::string("Card ") + id);
      card.id = id;
      cards.push_back(std::move(card));
    }
    return cards;
  };
  const struct {
    const char* change;
    std::vector<Card> cards;
  } lists[] = {
      {"the first list", cards_of({"a", "b", "c", "d"})},
      {"a card removed", cards_of({"a", "c", "d"})},
      {"a card added in front", cards_of({"e", "a", "c", "d"})},
      {"the cards moved", cards_of({"d", "c", "a", "e"})},
      {"a card replaced in its place", cards_of({"d", "f", "a", "e"})},
      {"no cards", {}},
      {"cards again", cards_of({"b", "a"})},
  };
  // One object serves all the lists, so it meets each new list with places learned from the last.
  // In the first list "c" is at 2; once "b" is removed, 2 holds "d" and "c" is at 1. After the
  // list becomes empty, a remembered place lies past its end. A place must therefore be checked
  // against the list before it is used.
  CardPlaces places;
  for (const auto& list : lists) {
    Project project;
    project.cards = list.cards;
    for (const char* id : {"a", "b", "c", "d", "e", "f", "missing", ""}) {
      EXPECT_EQ(places.find(project.cards, id), project.card_by_id(id)) << id << " after " << list.change;
    }
  }
}

TEST(PushCard, AppendsWithoutPlacing) {
  Project project;
  Card card = Card::create("New");
  const std::string id = card.id;
  EXPECT_EQ(project.push_card(card), id);
  EXPECT_EQ(project.cards.back().title, "New");
  EXPECT_EQ(project.cards.back().formatting, CardFormatting::Normal);
}

TEST(CardBody, ExcerptHoldsTheFirst4000Characters) {
  struct Case {
    std::string body;
    std::size_t excerpt_bytes;
  };
  const std::string three_byte = "\u20AC";  // one character, three bytes
  std::string body_3000_chars;
  for (int i = 0; i < 3000; ++i) body_3000_chars += three_byte;
  std::string body_4001_chars;
  for (int i = 0; i < 4001; ++i) body_4001_chars += three_byte;
  // The limit counts characters, not bytes. 3000 three-byte characters are kept whole at 9000
  // bytes, while 4001 of them are cut to 4000, which is 12000 bytes. Cutting at 4000 bytes would
  // split a character, as 4000 is not a multiple of 3.
  const Case cases[] = {
      {std::string(4000, 'a'), 4000},
      {std::string(4001, 'a'), 4000},
      {body_3000_chars, 9000},
      {body_4001_chars, 12000},
  };
  for (const Case& c : cases) {
    Card card = Card::create("c").set_body(c.body);
    EXPECT_EQ(card.body_excerpt.size(), c.excerpt_bytes);
    EXPECT_EQ(card.body_excerpt, c.body.substr(0, c.excerpt_bytes));
    EXPECT_EQ(card.body, c.body);
  }
}

TEST(CardBody, WordsAreRunsOfNonWhiteSpace) {
  struct Case {
    const char* body;
    std::int64_t words;
  };
  // A no-break space separates words and a zero-width space does not. A byte that is not valid
  // UTF-8 belongs to the word around it, so "a", the stray byte and "b" make one word. That
  // literal is written in two pieces because "b" would otherwise be read as another hex digit of
  // the escape.
  for (const Case& c : {Case{"", 0}, Case{" \t\n\u3000 ", 0}, Case{"a\u00A0b", 2},
                        Case{"a\u200Bb", 1}, Case{"# Title", 2}, Case{"one  two\nthree", 3},
                        Case{"a\xFF" "b c", 2}, Case{"abcdefgh\u3000ijklmnop\u2003qr\u0085s", 4}}) {
    EXPECT_EQ(count_words(c.body), c.words) << c.body;
  }
}

TEST(CardBody, ACopyKeepsItsBodyWhenTheCardChanges) {
  Project project;
  project.push_card(Card::create("c").set_body(std::string(5000, 'a')));
  const Project copy = project;
  const Card& kept = copy.cards.front();
  using Change = void (*)(Card&);
  const Change changes[] = {
      [](Card& c) { c.set_body("new words"); },
      [](Card& c) { c.refresh_body_summary(); },
      [](Card& c) { c.body = std::string("other"); },
      [](Card& c) { c.body_excerpt.clear(); },
  };
  for (const Change change : changes) {
    // Every change works on a fresh copy of the card, so none builds on the one before it. The
    // body is 5000 characters and the excerpt 4000, so a mix-up of the two texts would show as
    // well.
    Card card = project.cards.front();
    change(card);
    EXPECT_NE(card, kept);
    EXPECT_EQ(kept.body, std::string(5000, 'a'));
    EXPECT_EQ(kept.body_excerpt, std::string(4000, 'a'));
  }
  // A card whose texts come from elsewhere but hold the same bytes is the same card.
  Card same = kept.without_body();
  same.body = std::string(5000, 'a');
  // The temporary string is gone at the end of this statement, and the comparison below reads the
  // excerpt after that. It therefore relies on the assignment taking the bytes and not just the
  // view.
  same.body_excerpt = std::string_view(std::string(4000, 'a'));
  EXPECT_EQ(same, kept);
}

TEST(CardBody, RefreshSummarisesAndDropsTheBody) {
  Card card = Card::create("c").set_body("one two");
  // While a body is held, refreshing works the excerpt out again from it, so this text has to be
  // replaced.
  card.body_excerpt = "stale";
  card.refresh_body_summary();
  EXPECT_EQ(card.body, "");
  EXPECT_EQ(card.body_excerpt, "one two");
  EXPECT_EQ(card.body_word_count, 2);
  card.refresh_body_summary();  // no body held: the summary stays
  EXPECT_EQ(card.body_excerpt, "one two");
  EXPECT_EQ(card.body_word_count, 2);
  // An empty body is read in two ways. set_body("") says the card has no text and clears the
  // summary, while refresh_body_summary takes an empty body as one not held and keeps the summary.
  card.set_body("");
  EXPECT_EQ(card.body_excerpt, "");
  EXPECT_EQ(card.body_word_count, 0);
}

TEST(CardBody, SummarizedIsTheCardAsRefreshingLeavesIt) {
  Card full = Card::create("Lantern").set_body(std::string(5000, 'a') + " b");
  // These fields have nothing to do with the body. They are filled in so that a summarized() which
  // forgets to carry one over gives a card unequal to the refreshed one.
  full.fields.insert_or_assign("mood", std::string("calm"));
  full.formatting = CardFormatting::Screenplay;
  full.face_color_id = "c1";
  full.face_gradient_id = "g1";
  full.card_image = "attachments/x.png";
  Card dropped = full;
  dropped.refresh_body_summary();
  Card stale = dropped;
  stale.body_excerpt = "kept as it is";
  // The three cards hold a body, no body with its own summary, and no body with a summary that
  // matches no text. The last must come through unchanged, since there is nothing to work it out
  // from.
  for (const Card& card : {full, dropped, stale}) {
    Card refreshed = card;
    refreshed.refresh_body_summary();
    EXPECT_EQ(card.summarized(), refreshed);
  }
}

TEST(RemoveCardById, RemovesEveryCopyOnly) {
  std::vector<Card> cards{testing::card("a"), testing::card("b"), testing::card("a"),
                          testing::card("c")};
  // Both cards with id "a" go, not just the first, and the others keep their order.
  remove_card_by_id(cards, "a");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].id, "b");
  EXPECT_EQ(cards[1].id, "c");
}

TEST(ChapterLikeNames, ReadLikeHeadings) {
  struct Case {
    const char* name;
    bool chapter;
  };
  // The opening word must stand alone, with white space and something more after it: "ch4",
  // "Chapterhouse", "Kapitel 1" and "Chapter" followed by spaces all fail. Heading marks before it
  // and a dot after a short form are passed over. Not every following word will do, as "Chapter
  // Dawn" is accepted and "chapter one" is not.
  const Case cases[] = {
      {"Chapter 3", true},    {"## Chapter IV", true}, {"ch. 2", true},
      {"Cap. xii", true},     {"kap 7", true},         {"chapter x", true},
      {"CH 4", true},         {"Chapter Dawn", true},  {" ### \u00A0Chapter 9", true},
      {"chapter one", false}, {"Chapterhouse", false}, {"chapter", false},
      {"Chapter   ", false},  {"ch4", false},          {"Kapitel 1", false},
      {"", false},            {"ch", false},           {"chapter\u00A0\u00A07", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_chapter_like_name(c.name), c.chapter) << c.name;
}

TEST(TextTrim, UsesUnicodeWhiteSpace) {
  EXPECT_EQ(trim_white_space("\u2003 a b\u3000\n"), "a b");
  EXPECT_EQ(trim_white_space("\u200Ba"), "\u200Ba");  // zero-width space is no white space
  EXPECT_EQ(trim_end_white_space("a \u0085"), "a");
  EXPECT_EQ(trim_white_space("   "), "");
}

// Bytes that do not decode at the end are kept, with everything before them; white space
// after them goes.
TEST(TextTrim, KeepsWhatDoesNotDecodeAtTheEnd) {
  struct Case {
    std::string text;
    std::string kept;
  };
  // Trimming works back from the end one character at a time and stops at the first thing that is
  // not white space. In the row with the broken lead, the space goes, then the two bytes of the
  // no-break space, and the lone lead byte stops it. Taking off single bytes that look like part
  // of a space would damage the four-byte character.
  const Case cases[] = {
      {"a\x85", "a\x85"},                          // a lone continuation byte
      {"a\xC2", "a\xC2"},                          // a lead byte cut short
      {"a\xE2\x80", "a\xE2\x80"},                  // three bytes cut short
      {"a\xE2\x80\x80\x80", "a\xE2\x80\x80\x80"},  // U+2000 and one continuation too many
      {"a\x80\x80\x80\x80\x80 ", "a\x80\x80\x80\x80\x80"},
      {"a\xE2\xC2\xA0 ", "a\xE2"},                // no-break space after a broken lead
      {"a\xF0\x9F\x80\xA0 \t", "a\xF0\x9F\x80\xA0"},  // four bytes, no white space
      {"\xC0\xA0", "\xC0\xA0"},                    // an overlong space is no space
      {"a\xE2\x80\xAF\xE3\x80\x80\xC2\xA0\r\n", "a"},
      {"\xE1\x9A\x80\xE2\x81\x9F", ""},
      {"", ""},
  };
  // PrintToString escapes the bytes that cannot be printed, so a failing row can be told from the
  // others in the output.
  for (const Case& c : cases) EXPECT_EQ(trim_end_white_space(c.text), c.kept) << ::testing::PrintToString(c.text);
}

TEST(TypedNameLength, CountsCharactersNotBytes) {
  std::string thousand_e_acute;
  for (int i = 0; i < 1000; ++i) thousand_e_acute += "\u00E9";
  struct Case {
    std::string text;
    bool accepted;
  };
  // The limit is inclusive: 1000 characters pass and 1001 fail, whether each takes one byte or
  // two.
  const Case cases[] = {
      {"", true},
      {std::string(1000, 'a'), true},
      {std::string(1001, 'a'), false},
      {thousand_e_acute, true},  // 2000 bytes
      {thousand_e_acute + "x", false},
      {std::string(1001, '\xFF'), false},  // stray bytes count one each
  };
  for (const Case& c : cases) {
    // The second argument is the label that opens the message, so a caller can name the field
    // being checked.
    const Status checked = check_typed_name_length(c.text, "Board name");
    EXPECT_EQ(checked.ok(), c.accepted) << c.text.size();
    if (!c.accepted) {
      EXPECT_EQ(checked.message(), "Board name is too long (at most 1000 characters)");
    }
  }
}

}  // namespace
}  // namespace norvi::model
