/*
 * Checks that both list functions skip words already present in another case and leave the rest of
 * the state alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "aids/spelling/spelling_lists.hpp"

namespace norvi::aids {
namespace {

using ::testing::ElementsAre;

TEST(SpellingLists, AWordJoinsOnceWhateverItsCase) {
  records::SpellingProjectState state;
  state.language_override = "en-GB";
  state.ignored_issues = {records::IgnoredProjectIssue{"teh", "spelling", "Unknown word"}};
  state.learned_words = {"hamlet", "\u00e6r\u00f8"};

  records::SpellingProjectState learned = add_learned_word(state, "Hamlet");
  EXPECT_EQ(learned, state);
  // The match must also hold beyond ASCII, where lower-casing single bytes would miss it.
  EXPECT_EQ(add_learned_word(state, "\u00c6R\u00d8"), state);

  // The leading space is part of the word: " Elsinore" is stored untrimmed, and the second call
  // finds it there and adds nothing.
  learned = add_learned_word(add_learned_word(state, " Elsinore"), " Elsinore");
  EXPECT_THAT(learned.learned_words, ElementsAre("hamlet", "\u00e6r\u00f8", " Elsinore"));
  EXPECT_EQ(learned.language_override, state.language_override);
  EXPECT_EQ(learned.ignored_issues, state.ignored_issues);

  // No folding of look-alike apostrophes; an empty word is kept like any other.
  records::SpellingProjectState ignored = add_ignored_word(add_ignored_word(state, "don't"), "don\u2019t");
  ignored = add_ignored_word(ignored, "");
  EXPECT_THAT(ignored.ignored_words, ElementsAre("don't", "don\u2019t", ""));
  // Ignoring a word must not touch the learned list.
  EXPECT_EQ(ignored.learned_words, state.learned_words);
}

}  // namespace
}  // namespace norvi::aids
