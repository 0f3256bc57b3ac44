// Cached card forms: a project written again writes only the cards that changed, with the bytes
// a fresh writing gives, and answers without cards in between leave the cached forms alone.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/json/value.hpp"

#include "core/records/card_form_cache.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/side_word_count.hpp"

namespace norvi::records {
namespace {

model::Project project_of(std::size_t cards) {
  model::Project project;
  project.id = "p";
  project.name = "Novel";
  for (std::size_t i = 0; i < cards; ++i) {
    model::Card card;
    card.id = "c" + std::to_string(i);
    card.title = "Scene " + std::to_string(i);
    card.body_excerpt = "The tide is out and the boats lean in the mud.";
    card.body_word_count = 11;
    project.cards.push_back(card);
  }
  return project;
}

TEST(CardFormCache, SmallAnswersInBetweenDoNotDropTheFormsOfALargeProject) {
  // More cards than the cache holds beyond a writing without looking through its forms.
  model::Project project = project_of(1500);
  CardFormCache forms;
  ASSERT_EQ(forms.to_compact(project), json::to_compact(project));
  const std::uint64_t written = forms.fresh_count();
  EXPECT_EQ(written, 1500u);
  for (int poll = 0; poll < 40; ++poll) {
    WordCountSnapshot snapshot;
    snapshot.total = poll;
    ASSERT_EQ(forms.to_compact(snapshot), json::to_compact(snapshot));
  }
  EXPECT_EQ(forms.cached_count(), 1500u);
  project.cards[700].title = "Harbour";
  EXPECT_EQ(forms.to_compact(project), json::to_compact(project));
  EXPECT_EQ(forms.fresh_count(), written + 1);
}

TEST(CardFormCache, FormsOfCardsNoLongerWrittenGoAfterSomeWritings) {
  CardFormCache forms;
  (void)forms.to_compact(project_of(1500));
  const model::Project small = project_of(10);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(forms.to_compact(small), json::to_compact(small));
  EXPECT_EQ(forms.cached_count(), 10u);
}

// A project's cards are looked up before its text is begun; projects written one after another,
// and cards written beside them, each still take the forms that are theirs.
TEST(CardFormCache, ProjectsWrittenInARowEachWriteTheirOwnCards) {
  CardFormCache forms;
  model::Project first = project_of(30);
  model::Project second = project_of(20);
  for (model::Card& card : second.cards) card.title = card.title.str() + " again";
  const std::vector<model::Project> both = {first, second};
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(forms.to_compact(both), json::to_compact(both));
    ASSERT_EQ(forms.to_compact(first.cards), json::to_compact(first.cards));
  }
  second.cards[3].body_excerpt = "A longer excerpt than the one the form was written from.";
  EXPECT_EQ(forms.to_compact(std::vector<model::Project>{second, first}),
            json::to_compact(std::vector<model::Project>{second, first}));
}

// A project long enough for its cards to be compared, and its text copied, on a few threads:
// long excerpts, one card holding its body, and a card copied under another's id.
model::Project long_project() {
  model::Project project = project_of(3000);
  for (std::size_t i = 0; i < project.cards.size(); ++i) {
    project.cards[i].body_excerpt = std::string(600, static_cast<char>('a' + i % 26)) + " \"" + std::to_string(i) + "\"\n";
  }
  project.cards[50].set_body("The whole of scene fifty.");
  project.cards[2000].id = project.cards[100].id.str();
  project.cards[2000].title = "Copied";
  return project;
}

// The value a page keeping its cards reads from `text`: each number in the project's cards is
// the card at that place of `earlier`.
json::Value as_page_reads(const std::string& text, const CardFormCache::Written& earlier) {
  json::Value value = json::parse_json_value(text).value();
  for (json::Value& item : value.as_object().find("cards")->as_array()) {
    if (item.is_number()) item = json::parse_json_value(*earlier.cards.at(item.as_unsigned())->form).value();
  }
  return value;
}

std::size_t named_cards(const std::string& text) {
  std::size_t named = 0;
  // The answer is kept while its cards are gone through (a range over a temporary's member would not keep it).
  const json::Value answer = json::parse_json_value(text).value();
  for (const json::Value& item : answer.find("cards")->as_array()) {
    named += item.is_number() ? 1 : 0;
  }
  return named;
}

TEST(CardFormCache, ALongProjectReadAgainHasTheFreshBytesAndWritesAfreshOnlyTheCardsThatDiffer) {
  CardFormCache forms;
  const model::Project project = long_project();
  CardFormCache::Written first;
  ASSERT_EQ(forms.to_compact_against(project, nullptr, first), json::to_compact(project));
  ASSERT_EQ(first.cards.size(), project.cards.size());
  // Every card but the one holding its body is cached; the copied card replaces its original.
  std::uint64_t fresh = forms.fresh_count();
  EXPECT_EQ(fresh, 2999u);
  EXPECT_EQ(forms.cached_count(), 2998u);

  // Read again (equal texts of its own), two cards moved and one changed, for a page holding
  // the first writing's cards: every card but the changed one is named.
  model::Project again = long_project();
  std::swap(again.cards[10], again.cards[20]);
  again.cards[30].title = "Changed";
  CardFormCache::Written second;
  const std::string named = forms.to_compact_against(again, &first, second);
  EXPECT_EQ(json::to_compact_text(as_page_reads(named, first)),
            json::to_compact_text(json::parse_json_value(json::to_compact(again)).value()));
  EXPECT_EQ(named_cards(named), 2999u);
  EXPECT_EQ(forms.fresh_count(), fresh + 1);
  fresh = forms.fresh_count();
  // What that writing sent is the page's list from then on: the same project against it names
  // every card, each by its own place.
  CardFormCache::Written repeated;
  const std::string all_named = forms.to_compact_against(again, &second, repeated);
  EXPECT_EQ(json::to_compact_text(as_page_reads(all_named, second)),
            json::to_compact_text(json::parse_json_value(json::to_compact(again)).value()));
  EXPECT_EQ(named_cards(all_named), again.cards.size());
  ASSERT_EQ(repeated.cards.size(), again.cards.size());
  for (std::size_t i = 0; i < again.cards.size(); ++i) EXPECT_EQ(repeated.cards[i], second.cards[i]) << i;
  EXPECT_EQ(forms.fresh_count(), fresh);

  // Read again once more, written whole as after a closing: the changed card and the two of one
  // id (each compared with the other's form, the last one cached) are written afresh.
  const model::Project third = long_project();
  CardFormCache::Written whole;
  EXPECT_EQ(forms.to_compact_against(third, nullptr, whole), json::to_compact(third));
  EXPECT_EQ(forms.fresh_count(), fresh + 3);
  EXPECT_EQ(*whole.cards[2000]->form, json::to_compact(third.cards[2000]));

  CardFormCache off(false);
  CardFormCache::Written sent;
  EXPECT_EQ(off.to_compact_against(third, &whole, sent), json::to_compact(third));
  EXPECT_EQ(off.cached_count(), 0u);
}

}  // namespace
}  // namespace norvi::records
