// Cached card forms: a project written again writes only the cards that changed, with the bytes
// a fresh writing gives, and answers without cards in between leave the cached forms alone.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace norvi::records
