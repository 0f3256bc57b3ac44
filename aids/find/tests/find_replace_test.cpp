/*
 * Checks the search at three levels: raw character matching, the paged list of matches over a
 * project's cards, and replacement in those cards. Expected offsets are counted in characters, and
 * where a text is pure ASCII the character search serves as the reference for the byte search that
 * the card functions take. Most card tests build a small project in memory and share one request
 * that covers every card and field, narrowing it where a rule needs it. Replacement changes the
 * project it is given, so it runs after any search of the same cards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "aids/find/find_replace.hpp"

#include <functional>
#include <string>

namespace norvi::aids {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Calls the character search directly, so these cases bypass the ASCII byte search that cards with
// plain texts go through.
std::vector<std::size_t> matches(std::string_view text, std::string_view query, bool case_sensitive = false,
                                 bool whole_word = false) {
  return find_char_matches(CharText(text).chars, CharText(query).chars, case_sensitive, whole_word);
}

TEST(FindCharMatches, CaseAndWholeWordRules) {
  EXPECT_THAT(matches("Anna and banana", "a"), ElementsAre(0, 3, 5, 10, 12, 14));
  EXPECT_THAT(matches("Anna and banana", "a", true), ElementsAre(3, 5, 10, 12, 14));
  // The search resumes at the end of a match, so after the one at 0 it goes on from 2 and the
  // overlapping "aa" at 1 is not reported.
  EXPECT_THAT(matches("aaaa", "aa"), ElementsAre(0, 2));
  EXPECT_THAT(matches("abc", ""), IsEmpty());
  // A query longer than the text has to return early: the last possible start is the text's size
  // minus the query's, which would wrap around as an unsigned number.
  EXPECT_THAT(matches("ab", "abc"), IsEmpty());
  // Each "cat" touches a word character: "n" before it in "concatenate", then "_", "2" and the
  // non-ASCII letter before the last one.
  EXPECT_THAT(matches("concatenate cat_food cat2 \u00e9cat", "cat", false, true), IsEmpty());
  EXPECT_THAT(matches("cat. (cat) cat", "cat", false, true), ElementsAre(0, 6, 11));
  // A whole-word miss moves on one character, so a later bounded match is still found.
  EXPECT_THAT(matches("catcat cat", "cat", false, true), ElementsAre(7));
  // The sharp s stays one character when folded, so it cannot match the two letters "SS".
  EXPECT_THAT(matches("STRASSE", "stra\u00dfe"), IsEmpty());
  EXPECT_THAT(matches("\u212a", "k"), ElementsAre(0));  // the Kelvin sign lower-cases to k
  EXPECT_THAT(matches("\u0130i", "i"), ElementsAre(1));  // a two-character mapping never matches one
  // The emoji is one character but four bytes in UTF-8, so the match is at 2 and not at byte 5.
  EXPECT_THAT(matches("\U0001F600 cat", "cat"), ElementsAre(2));
}

struct Fixture {
  model::Project project = model::Project::create("P");
  // The reference points into the project's cards, so it is kept only when no further card is
  // added, as growth of the container could move them.
  model::Card& add(std::string title, std::string body) {
    model::Card card = model::Card::with_title(title);
    card.set_body(std::move(body));
    project.cards.push_back(std::move(card));
    return project.cards.back();
  }
};

records::FindRequest request(std::string query) {
  records::FindRequest r;
  r.query = std::move(query);
  r.scope.whole_project = true;
  r.fields.all = true;
  return r;
}

// The match covers 30 to 34, so its window runs from 30 - 24 = 6 to 34 + 24 = 58: 52 characters,
// with an ellipsis on both sides as text is cut off at each. Only the line feed becomes a space;
// the carriage return at 12 stays.
TEST(FindInCards, SnippetsCountCharactersAndShowLineFeedsAsSpaces) {
  Fixture f;
  std::string body(100, 'x');
  body.replace(30, 4, "find");
  body[10] = '\n';
  body[12] = '\r';
  const model::Card& card = f.add("T", body);
  std::vector<records::FindMatch> found = find_in_cards(f.project, request("find"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].card, card.id);
  EXPECT_EQ(found[0].field, "body");
  EXPECT_EQ(found[0].start, 30u);
  std::string expected = "\u2026" + body.substr(6, 52) + "\u2026";
  expected.replace(expected.find('\n'), 1, " ");
  EXPECT_EQ(found[0].snippet, expected);

  Fixture g;
  std::string early(60, 'y');
  // A match at 24 has exactly the 24 characters a snippet shows before it, so the window starts at
  // 0 with no leading ellipsis. It ends at 52 of 60, which leaves the trailing one.
  early.replace(24, 4, "find");
  g.add("T", early);
  EXPECT_EQ(find_in_cards(g.project, request("find")).at(0).snippet, early.substr(0, 52) + "\u2026");

  Fixture h;
  h.add("\U0001F600\U0001F600 find", "");
  const records::FindMatch emoji = find_in_cards(h.project, request("find")).at(0);
  EXPECT_EQ(emoji.field, "title");
  EXPECT_EQ(emoji.start, 3u);
  EXPECT_TRUE(find_in_cards(h.project, request("")).empty());
}

// A text of ASCII alone is searched as its bytes: every match, snippet and replacement is the
// one its characters give, whatever the case rules of the query's characters.
TEST(FindInCards, AsciiTextsMatchAsTheirCharactersDo) {
  struct Case {
    std::string text;
    std::string query;
    bool case_sensitive;
    bool whole_word;
  };
  // The runs at both ends are longer than a snippet's side. As a whole word, "the" matches at 41,
  // 52 and 75 only: "theme", "the_end" and "the2" each continue with a word character.
  const std::string long_text = std::string(40, '-') + " The theme, THE end; the_end the2 (the) " + std::string(40, '=');
  const Case cases[] = {
      {"Anna and banana", "A", false, false},
      {"Anna and banana", "A", true, false},
      {"aaaa", "aa", false, false},
      {"ab", "abc", false, false},
      {"catcat cat", "cat", false, true},
      {long_text, "the", false, true},
      {long_text, "THE", false, false},
      {long_text, "THE", true, false},
      {"KELVIN kelvin", "\u212a", false, false},  // the Kelvin sign lower-cases to k
      {"KELVIN kelvin", "\u212a", true, false},
      {"i I iii", "\u0130", false, false},  // a two-character mapping matches no one character
      {"[x]@`{z}", "@`", false, false},     // the characters beside the letters keep their case
      {"Line\nline\tLINE", "line", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.query);
    Fixture f;
    f.add("-", c.text);
    records::FindRequest r = request(c.query);
    // Searching the body alone keeps the title out of the offsets and the replacement count.
    r.fields.all = false;
    r.fields.fields = {"body"};
    r.options.case_sensitive = c.case_sensitive;
    r.options.whole_word = c.whole_word;
    const CharText chars(c.text);
    const std::vector<std::size_t> expected =
        find_char_matches(chars.chars, CharText(c.query).chars, c.case_sensitive, c.whole_word);
    std::vector<std::size_t> found;
    for (const records::FindMatch& match : find_in_cards(f.project, r)) found.push_back(match.start);
    EXPECT_EQ(found, expected);
    records::ReplaceRequest all{r, "#", true, std::nullopt};
    EXPECT_EQ(replace_in_cards(f.project, all), expected.size());
    std::string rebuilt = c.text;
    const std::size_t length = CharText(c.query).chars.size();
    // Works from the last match to the first, so a change of length never shifts an offset still
    // to be used: "aaaa" with matches at 0 and 2 becomes "aa#", then "##". The length is in
    // characters because the Kelvin sign is three bytes as a query but replaces a single "K".
    for (auto at = expected.rbegin(); at != expected.rend(); ++at) rebuilt.replace(*at, length, "#");
    EXPECT_EQ(f.project.cards.back().body.str(), rebuilt);
  }
}

TEST(FindInCards, HandsOnTheFirstMatchesOnceAsTheyAreFound) {
  struct Case {
    std::size_t matches;
    std::size_t calls;
  };
  // One below the threshold gives no call, exactly at it gives one, and three times as many still
  // give one.
  for (const Case c : {Case{kFirstMatchesCount - 1, 0}, Case{kFirstMatchesCount, 1}, Case{kFirstMatchesCount * 3, 1}}) {
    Fixture f;
    for (std::size_t n = 0; n < c.matches; ++n) f.add("Card", "a find here");
    std::vector<std::vector<records::FindMatch>> told;
    // The list is copied inside the callback because the search empties its own once the call
    // returns.
    const std::vector<records::FindMatch> all =
        find_in_cards(f.project, request("find"), [&](const std::vector<records::FindMatch>& first) { told.push_back(first); });
    ASSERT_EQ(all.size(), c.matches);
    ASSERT_EQ(told.size(), c.calls) << c.matches;
    if (c.calls == 1) {
      EXPECT_EQ(told[0], std::vector<records::FindMatch>(all.begin(), all.begin() + kFirstMatchesCount));
    }
  }
}

// A page is the run of the whole list it names, its count that of the whole list, whatever
// range is asked, and every page of one list has the list's fingerprint.
TEST(FindPageInCards, APageIsItsRunOfTheWholeListWithTheListsCountAndFingerprint) {
  Fixture f;
  for (int n = 0; n < 7; ++n) f.add("Card " + std::to_string(n), "a find, then find again");  // 14 matches
  f.add("find", "no");
  const std::vector<records::FindMatch> all = find_in_cards(f.project, request("find"));
  ASSERT_EQ(all.size(), 15u);
  const std::string whole = find_page_in_cards(f.project, request("find"), MatchRange{}).fingerprint;
  ASSERT_EQ(whole.size(), 16u);
  struct Case {
    MatchRange range;
    std::size_t from;
    std::size_t to;
  };
  // The ranges cover a last page cut short at 15, starts at or past the end, and a count of zero,
  // which returns no rows but still counts all 15. With both values at the maximum, first plus
  // count would overflow, so the end is held at the maximum instead.
  for (const Case c : {Case{{0, 4}, 0, 4}, Case{{4, 4}, 4, 8}, Case{{12, 4}, 12, 15}, Case{{15, 4}, 15, 15},
                       Case{{400, 4}, 15, 15}, Case{{UINT64_MAX, UINT64_MAX}, 15, 15}, Case{{3, 0}, 3, 3},
                       Case{{0, 15}, 0, 15}}) {
    SCOPED_TRACE(std::to_string(c.range.first) + "+" + std::to_string(c.range.count));
    const records::FindMatchPage page = find_page_in_cards(f.project, request("find"), c.range);
    EXPECT_EQ(page.total, 15u);
    EXPECT_EQ(page.fingerprint, whole);
    EXPECT_EQ(page.matches, std::vector<records::FindMatch>(all.begin() + c.from, all.begin() + c.to));
  }
  const records::FindMatchPage nothing = find_page_in_cards(f.project, request("absent"), MatchRange{0, 4});
  EXPECT_EQ(nothing.total, 0u);
  EXPECT_THAT(nothing.matches, IsEmpty());
  // With no match nothing is mixed in, so the fingerprint is that of the starting value.
  EXPECT_NE(nothing.fingerprint, whole);
}

// The fingerprint changes with anything a row of the list shows or where a match is, and with
// nothing else.
TEST(FindPageInCards, TheFingerprintFollowsWhatTheListShows) {
  // The match at 2 has a window ending at 2 + 4 + 24 = 30, while the text is 71 characters long,
  // so an addition at its end stays out of the snippet.
  const std::string far_text = "a find here" + std::string(60, '.');
  Fixture f;
  f.add("One", far_text);
  f.add("Two", "and find there");
  f.add("Three", "nothing");
  // Each change is made to a fresh copy with the same card ids, so a difference comes from that
  // change alone. The page holds one match, yet changes to the second card must still count, as
  // the fingerprint covers the whole list.
  const auto fingerprint_after = [&](const std::function<void(model::Project&)>& change) {
    model::Project changed = f.project;
    change(changed);
    return find_page_in_cards(changed, request("find"), MatchRange{0, 1}).fingerprint;
  };
  const std::string before = fingerprint_after([](model::Project&) {});
  struct Case {
    std::string what;
    std::function<void(model::Project&)> change;
    bool changes;
  };
  const Case cases[] = {
      {"the text beside a match", [](model::Project& p) { p.cards[1].set_body("and find these"); }, true},
      {"a match moved", [](model::Project& p) { p.cards[1].set_body("and  find there"); }, true},
      {"a match's card renamed", [](model::Project& p) { p.cards[1].title = "Deux"; }, true},
      {"a match added", [](model::Project& p) { p.cards[2].set_body("find"); }, true},
      {"a match gone", [](model::Project& p) { p.cards[1].set_body("and there"); }, true},
      {"two cards swapped", [](model::Project& p) { std::swap(p.cards[0], p.cards[1]); }, true},
      {"a card without matches renamed", [](model::Project& p) { p.cards[2].title = "Four"; }, false},
      {"the end of a text grown shorter than its snippet",
       [](model::Project& p) { p.cards[0].set_body("a find here."); }, true},
      {"text far past every snippet", [&](model::Project& p) { p.cards[0].set_body(far_text + "!"); }, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fingerprint_after(c.change) != before, c.changes) << c.what;
  }
}

TEST(FindInCards, ScopeAndFieldChoice) {
  Fixture f;
  f.add("on kanban", "hit");
  f.add("on timeline", "hit");
  f.add("orphan", "hit");
  model::Card& placed = f.project.cards[0];
  const model::Card& on_timeline = f.project.cards[1];
  placed.fields.insert_or_assign("mood", std::string("hit"));
  placed.fields.insert_or_assign("alpha", std::string("hit"));
  placed.fields.insert_or_assign("list", std::vector<std::string>{"hit"});
  model::Board kanban = model::Board::new_kanban("K");
  kanban.columns.push_back(model::Column::create("C"));
  kanban.columns[0].placements.push_back({placed.id});
  model::Board timeline = model::Board::new_kanban("T");
  // The board is created as a kanban and then switched, so that cards placed as timeline items are
  // seen to count as placed too.
  timeline.kind = model::BoardKind::Timeline;
  timeline.timeline.emplace();
  timeline.timeline->items.push_back(model::TimelineCardItem{on_timeline.id});
  f.project.boards = {kanban, timeline};

  auto ids = [&](const records::FindScope& scope) {
    std::vector<std::string> out;
    for (const model::Card* card : cards_in_scope(f.project, scope)) out.push_back(card->title);
    return out;
  };
  EXPECT_THAT(ids({true, {}, false}), ElementsAre("on kanban", "on timeline", "orphan"));
  EXPECT_THAT(ids({false, {}, false}), IsEmpty());
  // A card on a board that was not chosen is still no orphan: placement is gathered from every
  // board, chosen or not.
  EXPECT_THAT(ids({false, {}, true}), ElementsAre("orphan"));
  EXPECT_THAT(ids({false, {timeline.id, "nope"}, false}), ElementsAre("on timeline"));

  // With all fields, string fields follow title and body in key order, so "alpha" precedes "mood"
  // although it was set later. "list" holds no string and is left out.
  EXPECT_THAT(card_search_field_keys(placed, {true, {}}), ElementsAre("title", "body", "alpha", "mood"));
  // An explicit choice keeps the request's order and its repeats; "Mood" is dropped because keys
  // are compared exactly.
  EXPECT_THAT(card_search_field_keys(placed, {false, {"mood", "list", "body", "mood", "Mood"}}),
              ElementsAre("mood", "body", "mood"));
}

TEST(ReplaceInCards, AllOrOneOccurrenceAndNoCascade) {
  Fixture f;
  f.add("cat", "cat cat");
  f.add("dog", "one cat, two cat, three cat");
  records::ReplaceRequest all{request("cat"), "cats", true, std::nullopt};
  // One match in the first title, two in its body and three in the second body. Matches are
  // located before the text is rebuilt, so the "cat" inside an inserted "cats" is not replaced
  // again.
  EXPECT_EQ(replace_in_cards(f.project, all), 6u);
  EXPECT_EQ(f.project.cards[0].title, "cats");
  EXPECT_EQ(f.project.cards[0].body, "cats cats");
  EXPECT_EQ(f.project.cards[0].body_word_count, 2);

  Fixture g;
  g.add("t", "one cat, two cat, three cat");
  const std::string id = g.project.cards[0].id;
  // Occurrences count from 0 within one field, so 1 names the second "cat" of the body.
  records::ReplaceRequest one{request("cat"), "dog", false, records::ReplaceTarget{id, "body", 1}};
  EXPECT_EQ(replace_in_cards(g.project, one), 1u);
  EXPECT_EQ(g.project.cards[0].body, "one cat, two dog, three cat");
  one.target->occurrence = 5;
  EXPECT_EQ(replace_in_cards(g.project, one), 0u);
  one.target->field = "nothing";
  // Occurrence 0 does exist in the body, so it is the unknown field alone that leaves nothing to
  // replace.
  one.target->occurrence = 0;
  EXPECT_EQ(replace_in_cards(g.project, one), 0u);
  EXPECT_EQ(g.project.cards[0].body, "one cat, two dog, three cat");
  EXPECT_EQ(replace_in_cards(g.project, {request(""), "x", true, std::nullopt}), 0u);
}

}  // namespace
}  // namespace norvi::aids
