/*
 * Checks how two states of a project are compared and searched: card by card, over the structure
 * of boards, columns, placements and filters, line by line in a text, by search hits, and by the
 * names of stored objects. Small builders make projects with chosen ids, and the expected lists
 * are exact, so the order of the entries is under test as much as their content. Short diffs are
 * compared as JSON text, while long ones are played back and must give both inputs again. The
 * tests share no state; each makes its own input.
 */
#include "history/snapshots/history_compare.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/record.hpp"
#include "core/records/history_views.hpp"
#include "history/tests/project_test_support.hpp"

namespace norvi::history {
namespace {

using records::HistoryDiffKind;
using records::StructureChangeKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A run of white space becomes one space and vanishes at either end. The limit counts characters,
// not bytes, and the ellipsis comes on top of the 120 that are kept.
TEST(HistoryExcerpt, WhiteSpaceRunsAndTheCharacterLimit) {
  struct Case {
    std::string text;
    std::string excerpt;
  };
  const std::string ascii_120(120, 'a');
  std::string e_121;
  for (int i = 0; i < 121; ++i) e_121 += "\xC3\xA9";  // é
  // 240 bytes at 2 bytes a character leave 120 whole characters.
  std::string e_120 = e_121.substr(0, 240);
  const std::vector<Case> cases = {
      {"  two\n\twords  ", "two words"},
      {ascii_120, ascii_120},
      {ascii_120 + "b", ascii_120 + "\xE2\x80\xA6"},
      {e_121, e_120 + "\xE2\x80\xA6"},
      {e_120, e_120},
      {" \t\n\xE3\x80\x80 ", ""},  // an ideographic space is white space too
      {"a\xC2\xA0" "b", "a b"},
  };
  for (const auto& c : cases) EXPECT_EQ(history_excerpt(c.text), c.excerpt) << c.text;
}

model::Project two_card_project() { return testing::sample_project(); }

// The list follows the right side first, so "card-a" (changed) and "card-c" (new) come before
// "card-b", which only the left side has. A card that is still there is shown with its title from
// the right.
TEST(CompareHistoryCards, ChangedAndNewCardsFromTheRightThenRemovedOnesFromTheLeft) {
  const model::Project left = two_card_project();
  EXPECT_THAT(compare_history_cards(left, left), IsEmpty());

  model::Project right = left;
  right.card_by_id("card-a")->fields.insert_or_assign("mood", std::string("tense"));  // fields take no part
  right.card_by_id("card-a")->formatting = model::CardFormatting::Screenplay;
  EXPECT_THAT(compare_history_cards(left, right), IsEmpty());

  // Up to here the sides count as equal although fields and formatting differ; the new title alone
  // makes "card-a" an entry. Its excerpt still shows the unchanged body.
  right.card_by_id("card-a")->title = "Renamed";
  // This depends on the sample's card order: "card-b" must stand first, before "card-a".
  right.cards.erase(right.cards.begin());  // "card-b" is gone
  model::Card added = model::Card::create("Added");
  added.id = "card-c";
  // Three spaces and a final line feed come back as "New text", so an entry holds the excerpt and
  // not the raw body.
  added.set_body("New   text\n");
  right.push_card(added);

  EXPECT_THAT(compare_history_cards(left, right),
              ElementsAre(HistoryEntryCard{"card-a", "Renamed", "The first card, with more words."},
                          HistoryEntryCard{"card-c", "Added", "New text"},
                          HistoryEntryCard{"card-b", "Second", "The second card."}));
}

// Replaces the id and drops any columns from the factory, so only ids chosen by the test can turn
// up in the expected paths.
model::Board board(std::string id, std::string name) {
  model::Board b = model::Board::new_kanban(std::move(name));
  b.id = std::move(id);
  b.columns.clear();
  return b;
}

model::Column column(std::string id, std::string name, std::vector<std::string> cards) {
  model::Column c;
  c.id = std::move(id);
  c.name = std::move(name);
  for (auto& card : cards) c.placements.push_back(model::Placement{std::move(card)});
  return c;
}

// Flattens each change to a tuple of kind, path and label, which the matchers can compare and
// print.
std::vector<std::tuple<StructureChangeKind, std::string, std::string>> changes(const model::Project& left,
                                                                                const model::Project& right) {
  std::vector<std::tuple<StructureChangeKind, std::string, std::string>> out;
  for (const auto& change : compare_history_structure(left, right)) out.emplace_back(change.kind, change.path, change.label);
  return out;
}

// Boards are matched by id, not by position. New boards come first, then those on both sides in
// byte order of their ids. Within a board the order is name, added columns, removed columns, moved
// or added cards, removed cards.
TEST(CompareHistoryStructure, BoardsColumnsPlacementsAndFiltersInIdOrder) {
  using K = StructureChangeKind;
  model::Project left;
  model::Board a = board("a-board", "Draft");
  a.columns = {column("c1", "To do", {"x", "y"}), column("c2", "Done", {})};
  model::Board b = board("B-board", "Old");
  left.boards = {a, b};
  left.filters = {model::SavedFilter{"f1", "Gone", {}}};
  EXPECT_THAT(changes(left, left), IsEmpty());

  model::Project right;
  model::Board a2 = board("a-board", "Second draft");
  // "To do" renamed: no column entry, each card in it moved; "y" moves up when "x" leaves.
  a2.columns = {column("c1", "Doing", {"y"}), column("c3", "New", {"z"})};
  model::Board b2 = board("B-board", "Old");
  // "x" leaves "a-board" and appears here. Placements are compared within one board, so this gives
  // an "added" entry here and a "removed" one there, not a move.
  b2.columns = {column("c9", "Any", {"x"})};
  model::Board fresh = board("Z-new", "Fresh");
  // A new board gets a single entry: neither column "c7" nor card "q" is listed below.
  fresh.columns = {column("c7", "Inside", {"q"})};
  right.boards = {a2, fresh, b2};
  // Of two filters with the same id the first counts, so "Shadowed" gives no entry.
  right.filters = {model::SavedFilter{"f2", "Kept", {}}, model::SavedFilter{"f2", "Shadowed", {}}};

  const std::string arrow = " \xE2\x86\x92 ";
  EXPECT_THAT(changes(left, right),
              ElementsAre(std::tuple{K::added, "board/Z-new", "Fresh"},
                          // "B-board" sorts before "a-board"
                          std::tuple{K::added, "board/B-board/column/c9", "Any"},
                          std::tuple{K::added, "board/B-board/card/x", "card on Any"},
                          std::tuple{K::changed, "board/a-board/name", "Draft" + arrow + "Second draft"},
                          std::tuple{K::added, "board/a-board/column/c3", "New"},
                          std::tuple{K::removed, "board/a-board/column/c2", "Done"},
                          std::tuple{K::moved, "board/a-board/card/y", "To do" + arrow + "Doing"},
                          std::tuple{K::added, "board/a-board/card/z", "card on New"},
                          std::tuple{K::removed, "board/a-board/card/x", "card was on To do"},
                          std::tuple{K::added, "filter/f2", "Kept"},
                          std::tuple{K::removed, "filter/f1", "Gone"}));
}

// Compares ops through their JSON form, which also pins the key order and the null for a line
// number that does not apply.
std::vector<std::string> rendered(const std::vector<HistoryDiffOp>& ops) {
  std::vector<std::string> out;
  for (const auto& op : ops) out.push_back(json::to_compact(op));
  return out;
}

TEST(DiffHistoryText, LinesAsALongestCommonSubsequence) {
  struct Case {
    std::string left;
    std::string right;
    std::vector<std::string> ops;
  };
  // An empty text has no lines, and a final line feed ends the last line without starting another,
  // so "same\n" equals "same". A carriage return stays part of its line, so a change of line
  // ending shows as an edit.
  const std::vector<Case> cases = {
      {"", "", {}},
      {"", "one", {R"({"kind":"insert","leftLine":null,"rightLine":1,"text":"one"})"}},
      {"a", "b",
       {R"({"kind":"delete","leftLine":1,"rightLine":null,"text":"a"})",
        R"({"kind":"insert","leftLine":null,"rightLine":1,"text":"b"})"}},
      {"same\n", "same", {R"({"kind":"equal","leftLine":1,"rightLine":1,"text":"same"})"}},
      {"line\r\n", "line\n",
       {R"({"kind":"delete","leftLine":1,"rightLine":null,"text":"line\r"})",
        R"({"kind":"insert","leftLine":null,"rightLine":1,"text":"line"})"}},
      {"a\n\nb\n", "a\nc\n\nb\n",
       {R"({"kind":"equal","leftLine":1,"rightLine":1,"text":"a"})",
        R"({"kind":"insert","leftLine":null,"rightLine":2,"text":"c"})",
        R"({"kind":"equal","leftLine":2,"rightLine":3,"text":""})",
        R"({"kind":"equal","leftLine":3,"rightLine":4,"text":"b"})"}},
      // On a tie the deletion comes first; a repeated line matches the first one left.
      {"a\na", "a",
       {R"({"kind":"equal","leftLine":1,"rightLine":1,"text":"a"})",
        R"({"kind":"delete","leftLine":2,"rightLine":null,"text":"a"})"}},
  };
  for (const auto& c : cases) EXPECT_EQ(rendered(diff_history_text(c.left, c.right)), c.ops) << c.left << "|" << c.right;
}

// Checks that the ops rebuild both texts and that their numbers count on.
void expect_consistent(const std::vector<HistoryDiffOp>& ops, const std::vector<std::string>& left,
                       const std::vector<std::string>& right) {
  std::vector<std::string> rebuilt_left;
  std::vector<std::string> rebuilt_right;
  for (const auto& op : ops) {
    // An equal op passes both checks and feeds both texts; a deletion feeds only the left one and
    // an insertion only the right one.
    if (op.kind != HistoryDiffKind::insert) {
      rebuilt_left.push_back(op.text);
      // The line is pushed before the check, so the size is its number counted from 1.
      EXPECT_EQ(op.left_line, rebuilt_left.size());
    }
    if (op.kind != HistoryDiffKind::delete_) {
      rebuilt_right.push_back(op.text);
      EXPECT_EQ(op.right_line, rebuilt_right.size());
    }
  }
  EXPECT_EQ(rebuilt_left, left);
  EXPECT_EQ(rebuilt_right, right);
}

// Ends each line with a line feed, the last one too; since that adds no empty line, the diff sees
// exactly the given lines.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

TEST(DiffHistoryText, LongTextsStayBoundedAndConsistent) {
  // 30,000 lines each: far past the table's cap.
  std::vector<std::string> left;
  for (int i = 0; i < 30000; ++i) left.push_back("line " + std::to_string(i));
  std::vector<std::string> right = left;
  right[100] = "changed";
  right.insert(right.begin() + 20000, "inserted");
  right.erase(right.begin() + 25000);

  const auto few = diff_history_text(joined(left), joined(right));
  expect_consistent(few, left, right);
  std::size_t edits = 0;
  for (const auto& op : few) edits += op.kind != HistoryDiffKind::equal;
  EXPECT_EQ(edits, 4u);  // one line replaced (2), one inserted, one deleted

  // Every line different: past the edit cap, answered as replaced.
  std::vector<std::string> other;
  for (int i = 0; i < 30000; ++i) other.push_back("other " + std::to_string(i));
  const auto replaced = diff_history_text(joined(left), joined(other));
  expect_consistent(replaced, left, other);
  // The texts have no line in common: 30,000 deletions and 30,000 insertions. The checks on both
  // ends show that the deletions come first.
  ASSERT_EQ(replaced.size(), 60000u);
  EXPECT_EQ(replaced.front().kind, HistoryDiffKind::delete_);
  EXPECT_EQ(replaced.back().kind, HistoryDiffKind::insert);
}

TEST(HistoryTextHits, FirstMatchInLowerCaseWithItsContext) {
  // "Dragon" starts at byte 51, after 50 letters and a space, with more text on both sides than
  // the context takes.
  const std::string long_text = std::string(50, 'x') + " Dragon " + std::string(50, 'y');
  const std::vector<std::pair<std::string, std::string>> cards = {
      {"c1", "The dragon slept.\nThe DRAGON woke."},
      {"c2", "nothing here"},
      {"c3", long_text},
      {"c4", std::string(30, 'a') + "\xC3\xA9\xC3\xA9 dragon"},
  };
  // The query is trimmed and matched without regard to case. A card gives one hit at most: "c1"
  // holds the word twice but appears once.
  const auto hits = history_text_hits("op-1", cards, "  DrAgOn ");
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0], (HistoryTextHit{"op-1", "c1", "The dragon slept. The DRAGON woke."}));
  EXPECT_EQ(hits[1].card_id, "c3");
  // 40 bytes before the match, its 6 bytes and 40 after it: bytes 11 to 96. The excerpt keeps the
  // capital letter of the text.
  EXPECT_EQ(hits[1].excerpt, long_text.substr(51 - 40, 40 + 6 + 40));
  EXPECT_EQ(hits[2].card_id, "c4");
  // A blank query finds nothing, rather than matching each card as an empty string would.
  EXPECT_THAT(history_text_hits("op-1", cards, "   "), IsEmpty());
}

TEST(HistoryTextHits, WindowsNeverSplitACharacter) {
  // Lower-casing "İ" (2 bytes) gives 3 bytes, so offsets on the lower-case form run past
  // character boundaries of the text itself.
  std::string text;
  for (int i = 0; i < 30; ++i) text += "\xC4\xB0";  // İ
  // The word starts at byte 60 of the text (30 * 2) but at byte 90 of the lower-case form (30 *
  // 3), so an offset from one does not fit the other.
  text += "needle";
  for (int i = 0; i < 30; ++i) text += "\xE2\x82\xAC";  // €
  const auto hits = history_text_hits("op", {{"c", text}}, "needle");
  ASSERT_EQ(hits.size(), 1u);
  const std::string& excerpt = hits[0].excerpt;
  EXPECT_FALSE(excerpt.empty());
  EXPECT_NE(text.find(excerpt), std::string::npos);
  // In UTF-8 a byte of the form 10xxxxxx continues a character, so an excerpt must not start with
  // one.
  EXPECT_NE((static_cast<unsigned char>(excerpt.front()) & 0xC0), 0x80);
  // The cut ends on a whole character: the text continues with a lead byte or ends there.
  const std::size_t end = text.find(excerpt) + excerpt.size();
  EXPECT_TRUE(end == text.size() || (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80);
}

TEST(ChangedSnapshotObjects, DifferentNewAndGoneNames) {
  const ObjectMap before = {{"card/a", "1"}, {"card/b", "2"}, {"shell", "3"}};
  const ObjectMap after = {{"card/a", "1"}, {"card/c", "4"}, {"shell", "5"}};
  // "card/b" is gone, "card/c" is new and "shell" has another value. All three land in one list
  // sorted by name, which does not tell the cases apart.
  EXPECT_THAT(changed_snapshot_objects(before, after), ElementsAre("card/b", "card/c", "shell"));
  EXPECT_THAT(changed_snapshot_objects(before, before), IsEmpty());
  // Names past the other map's last one, on either side.
  EXPECT_THAT(changed_snapshot_objects(before, {}), ElementsAre("card/a", "card/b", "shell"));
  EXPECT_THAT(changed_snapshot_objects({}, after), ElementsAre("card/a", "card/c", "shell"));
  // One map ends after "card/a", which is alike on both sides; the rest of the longer map must
  // still come out.
  EXPECT_THAT(changed_snapshot_objects({{"card/a", "1"}}, before), ElementsAre("card/b", "shell"));
  EXPECT_THAT(changed_snapshot_objects(before, {{"card/a", "1"}}), ElementsAre("card/b", "shell"));
}

}  // namespace
}  // namespace norvi::history
