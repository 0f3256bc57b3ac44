#include "aids/text/mentions.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json/read.hpp"

namespace norvi::aids {
namespace {

using ::testing::ElementsAre;

model::Card card(std::string id, std::string title, std::vector<std::string> aliases = {}) {
  model::Card c;
  c.id = std::move(id);
  c.title = std::move(title);
  if (!aliases.empty()) c.fields.insert_or_assign("aliases", aliases);
  return c;
}

model::Board board(std::optional<model::BoardRole> role, std::vector<std::string> card_ids) {
  model::Board b;
  b.id = "board-" + std::to_string(card_ids.size());
  b.role = role;
  model::Column column;
  column.id = "col";
  for (auto& id : card_ids) column.placements.push_back(model::Placement{std::move(id)});
  b.columns.push_back(std::move(column));
  return b;
}

std::vector<std::pair<std::string, std::string>> pairs(const std::vector<TrackableTerm>& terms) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& t : terms) out.emplace_back(t.card_id, t.term);
  return out;
}

TEST(CollectTrackableTermsTest, TakesTitlesAndAliasesOfCardsOnNotesAndTasksBoards) {
  model::Project project;
  project.cards = {
      card("mina", "Mina", {"Mina", "  Miss Mina\t", "mina", "   "}),
      card("story", "Storyteller"),     // only on a story board
      card("loose", "Loose"),           // on no board
      card("task", "Fix", {"Mina"}),    // same text as another card's term: kept for both
      card("greek", "ΟΔΟΣ", {"οδος"}),  // equal after full lower-casing (final sigma)
  };
  project.cards[1].fields.insert_or_assign("aliases", std::string("not a list"));
  project.boards = {board(model::BoardRole::Story, {"story"}), board(std::nullopt, {"loose", "story"}),
                    board(model::BoardRole::Notes, {"mina", "greek"}), board(model::BoardRole::Tasks, {"task"})};

  EXPECT_THAT(pairs(collect_trackable_terms(project)),
              ElementsAre(std::pair{"mina", "Miss Mina"}, std::pair{"mina", "Mina"}, std::pair{"task", "Mina"},
                          std::pair{"greek", "ΟΔΟΣ"}, std::pair{"task", "Fix"}));
}

TEST(CollectTrackableTermsTest, SortsByCharactersThenBytes) {
  model::Project project;
  project.cards = {card("a", "ééé"), card("b", "abcd"), card("c", "abc"), card("d", "Abc")};
  project.boards = {board(model::BoardRole::Notes, {"a", "b", "c", "d"})};
  // "ééé" has six bytes but three characters; upper case sorts before lower case.
  EXPECT_THAT(pairs(collect_trackable_terms(project)),
              ElementsAre(std::pair{"b", "abcd"}, std::pair{"d", "Abc"}, std::pair{"c", "abc"}, std::pair{"a", "ééé"}));
}

// When the two predicates say the terms are made of the same data, the terms must be equal;
// each case also says whether the predicates may call it the same (the cheap answer a save
// relies on), so a change that makes them miss the common case shows too.
struct TermSourcesCase {
  const char* name;
  std::function<void(model::Project&)> edit;  // applied to a copy of the base project, cards kept in order
  bool same;                                  // what the predicates should answer
};

void PrintTo(const TermSourcesCase& c, std::ostream* out) { *out << c.name; }

class SameTermSourcesTest : public ::testing::TestWithParam<TermSourcesCase> {};

TEST_P(SameTermSourcesTest, SameSourcesGiveTheSameTerms) {
  model::Project before;
  before.cards = {card("mina", "Mina", {"Miss Mina"}), card("ch1", "Chapter One"), card("fix", "Fix")};
  before.boards = {board(model::BoardRole::Notes, {"mina"}), board(model::BoardRole::Story, {"ch1"}),
                   board(std::nullopt, {"fix"})};
  model::Project after = before;
  GetParam().edit(after);
  ASSERT_EQ(after.cards.size(), before.cards.size());

  bool same = same_trackable_boards(before, after);
  for (std::size_t i = 0; i < before.cards.size(); ++i) same = same && same_term_sources(before.cards[i], after.cards[i]);
  EXPECT_EQ(same, GetParam().same);
  if (same) {
    EXPECT_EQ(collect_trackable_terms(before), collect_trackable_terms(after));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SameTermSourcesTest,
    ::testing::Values(
        TermSourcesCase{"body", [](model::Project& p) { p.cards[0].body = "Mina wrote."; }, true},
        TermSourcesCase{"other field", [](model::Project& p) { p.cards[0].fields.insert_or_assign("status", std::string("x")); }, true},
        TermSourcesCase{"story board", [](model::Project& p) { p.boards[1].columns[0].placements.clear(); }, true},
        TermSourcesCase{"title", [](model::Project& p) { p.cards[0].title = "Wilhelmina"; }, false},
        TermSourcesCase{"aliases", [](model::Project& p) { p.cards[0].fields.insert_or_assign("aliases", std::vector<std::string>{}); },
                        false},
        TermSourcesCase{"aliases gone", [](model::Project& p) { p.cards[0].fields.erase("aliases"); }, false},
        TermSourcesCase{"aliases as text", [](model::Project& p) { p.cards[2].fields.insert_or_assign("aliases", std::string("F")); },
                        false},
        TermSourcesCase{"role given", [](model::Project& p) { p.boards[2].role = model::BoardRole::Tasks; }, false},
        TermSourcesCase{"role taken", [](model::Project& p) { p.boards[0].role = model::BoardRole::Story; }, false},
        TermSourcesCase{"notes board added", [](model::Project& p) { p.boards.push_back(board(model::BoardRole::Notes, {})); },
                        false},
        TermSourcesCase{"placed on notes", [](model::Project& p) {
                          p.boards[0].columns[0].placements.push_back(model::Placement{"fix"});
                        },
                        false}),
    [](const ::testing::TestParamInfo<TermSourcesCase>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

struct ScanCase {
  std::string body;
  std::vector<std::string> terms;  // in the order of collect_trackable_terms
  std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> mentions;  // term, start, end
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << '"' << c.body << '"'; }

class ScanMentionsTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanMentionsTest, FindsTheMentions) {
  const ScanCase& c = GetParam();
  std::vector<TrackableTerm> terms;
  for (const auto& t : c.terms) terms.push_back({"t-" + t, t});
  std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> found;
  for (const MentionPosting& p : scan_mentions(card("src", "Source"), c.body, terms)) {
    EXPECT_EQ(p.source_card, "src");
    found.emplace_back(p.term, p.start, p.end);
  }
  EXPECT_EQ(found, c.mentions) << c.body;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanMentionsTest,
    ::testing::Values(
        // The longer term claims both words.
        ScanCase{"Miss Mina smiled", {"Miss Mina", "Mina"}, {{"Miss Mina", 0, 9}}},
        // Ordered by start although the longer term was found first.
        ScanCase{"Mina met Miss Mina", {"Miss Mina", "Mina"}, {{"Mina", 0, 4}, {"Miss Mina", 9, 18}}},
        // A letter, an underscore, a letter of another script, a digit of another script next to it.
        ScanCase{"Minas and Mina_2, Minaé, 日本Mina, Mina٣", {"Mina"}, {}},
        ScanCase{"Mina's hat (Mina) Mina—", {"Mina"}, {{"Mina", 0, 4}, {"Mina", 12, 16}, {"Mina", 18, 22}}},
        // ASCII letters in any case; other letters only in the same case.
        ScanCase{"MINA and mina", {"Mina"}, {{"MINA", 0, 4}, {"mina", 9, 13}}},
        ScanCase{"ZOË zoë Zoë", {"Zoë"}, {{"zoë", 4, 7}, {"Zoë", 8, 11}}},
        // A modal word counts only capitalised; a multi-word term in any case.
        ScanCase{"Will will go; will turner met WILL TURNER.",
                 {"Will Turner", "Will"},
                 {{"Will", 0, 4}, {"will turner", 14, 25}, {"WILL TURNER", 30, 41}}},
        ScanCase{"they may come, May said", {"May"}, {{"May", 15, 18}}},
        // A term's later occurrence may not overlap its earlier one.
        ScanCase{"a a a", {"a a"}, {{"a a", 0, 3}}},
        // Offsets count UTF-16 code units: the emoji counts two, é one.
        ScanCase{"\xF0\x9F\x98\x80 é Mina", {"Mina"}, {{"Mina", 5, 9}}},
        ScanCase{"", {"Mina"}, {}},
        // Of two overlapping terms of one length, the one listed first.
        ScanCase{"ab cd ef", {"ab cd", "cd ef"}, {{"ab cd", 0, 5}}},
        ScanCase{"ab cd ef", {"cd ef", "ab cd"}, {{"cd ef", 3, 8}}},
        // A term that begins another one, terms at the start and the end of the body.
        ScanCase{"Minas Tirith and Mina", {"Minas Tirith", "Mina"}, {{"Minas Tirith", 0, 12}, {"Mina", 17, 21}}},
        ScanCase{"Jon met Mina", {"Mina", "Jon"}, {{"Jon", 0, 3}, {"Mina", 8, 12}}},
        ScanCase{"Mina,Mina", {"Mina"}, {{"Mina", 0, 4}, {"Mina", 5, 9}}},
        // Punctuation in and around terms; a term that begins with punctuation still needs no
        // word character before it.
        ScanCase{"a (Mina) Dr. Seward.", {"Dr. Seward", "(Mina)"}, {{"(Mina)", 2, 8}, {"Dr. Seward", 9, 19}}},
        ScanCase{"x(Mina) dr. seward", {"Dr. Seward", "(Mina)"}, {{"dr. seward", 8, 18}}},
        // A term that begins with a letter beyond ASCII: that letter in its own case only.
        ScanCase{"élan Élan ÉLAN", {"Élan"}, {{"Élan", 5, 9}, {"ÉLAN", 10, 14}}},
        // The same text for two cards: the first one listed takes it.
        ScanCase{"Mina", {"Mina", "Mina"}, {{"Mina", 0, 4}}}));

TEST(ScanMentionsExcerptTest, HoldsFortyOneCharactersBeforeAndFortyAfter) {
  const std::string before(60, 'b');
  const std::string after(60, 'a');
  const std::string body = before + " Mina " + after;
  const auto postings = scan_mentions(card("s", "S"), body, {{"m", "Mina"}});
  ASSERT_EQ(postings.size(), 1u);
  // 41 characters before: 40 of the prefix and the space; 40 after: the space and 39.
  EXPECT_EQ(postings[0].excerpt, std::string(40, 'b') + " Mina " + std::string(39, 'a'));
}

TEST(ScanMentionsExcerptTest, CountsCharactersNotBytesAndCollapsesWhiteSpace) {
  const std::string before = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "é";
    return s;
  }();
  const auto postings = scan_mentions(card("s", "S"), before + "\n\n Mina", {{"m", "Mina"}});
  ASSERT_EQ(postings.size(), 1u);
  std::string expected;
  for (int i = 0; i < 38; ++i) expected += "é";
  EXPECT_EQ(postings[0].excerpt, expected + " Mina");

  const auto short_body = scan_mentions(card("s", "S"), "  Mina\n\n  went\t", {{"m", "Mina"}});
  ASSERT_EQ(short_body.size(), 1u);
  EXPECT_EQ(short_body[0].excerpt, "Mina went");
}

TEST(ScanMentionsTest, ToleratesMalformedUtf8) {
  const std::string body = "\xFF\xC3 Mina \x80";
  const auto postings = scan_mentions(card("s", "S"), body, {{"m", "Mina"}});
  ASSERT_EQ(postings.size(), 1u);
  EXPECT_EQ(postings[0].start, 3u);
  EXPECT_EQ(postings[0].end, 7u);
}

TEST(MentionPostingTest, WritesItsJsonForm) {
  const MentionPosting posting{"a", "b", "Mina", 3, 7, "x Mina y"};
  EXPECT_EQ(json::to_compact(posting),
            R"({"sourceCard":"a","trackableCard":"b","term":"Mina","start":3,"end":7,"excerpt":"x Mina y"})");
}

}  // namespace
}  // namespace norvi::aids
