// Grammar-highlighting spans made from hand-built parses, the alignment of parsed words with
// the text, quoted dialogue and screenplay dialogue.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aids/grammar/grammar_spans.hpp"
#include "aids/grammar/tests/print_spans.hpp"

namespace norvi::aids {
namespace {

using records::GrammarSpan;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Turns hand-written dependency parses into aligned words and checks the spans that come out, so
// no real parser is involved. A table row becomes a Parse, parsed() numbers the rows and places
// them in the text, and classify_grammar_spans reads text and words together. Offsets are
// half-open and count code points. The last two tests need no words: they find dialogue from quote
// marks or from screenplay cues in the text alone. Some tests compare the whole list, order
// included, while others only ask whether certain spans are there or not.
struct Parse {
  std::string form;
  std::string upos;
  std::string deprel;
  std::uint32_t head;
  std::string lemma = "";
  std::string feats = "";
};

// The words of one sentence, ids in order, placed in `text` by the alignment.
std::vector<AlignedWord> parsed(std::string_view text, const std::vector<Parse>& sentence) {
  // Ids start at 1 because head 0 marks the root, so a row's head is the 1-based position of
  // another row. An empty lemma falls back to the form, which means an inflected word needs its
  // lemma written out when the lemma matters, as "thrown" does with "throw".
  std::vector<ParsedWord> words;
  std::uint32_t id = 0;
  for (const Parse& p : sentence) {
    words.push_back({p.form, p.lemma.empty() ? p.form : p.lemma, p.upos, "", p.feats, p.deprel, "", ++id, p.head, 0});
  }
  return align_parsed_words(text, words);
}

GrammarSpan span(std::uint64_t start, std::uint64_t end, std::string category) {
  return {start, end, std::move(category)};
}

// ElementsAre fixes the order as well as the content. Word classes come first in text order, then
// the phrase spans, so the list is not sorted by offset: "subject" at 0 follows "adjectives" at 7.
// The full stop gets no span of its own, yet the predicate runs to 13 and takes it in.
TEST(GrammarSpans, ACopulaSentenceInProductionOrder) {
  const std::string text = "She is happy.";
  const std::vector<AlignedWord> words = parsed(text, {{"She", "PRON", "nsubj", 3},
                                                       {"is", "AUX", "cop", 3},
                                                       {"happy", "ADJ", "root", 0},
                                                       {".", "PUNCT", "punct", 3}});
  EXPECT_THAT(classify_grammar_spans(text, words, false),
              ElementsAre(span(0, 3, "pronouns"), span(4, 6, "auxiliaryModals"), span(7, 12, "adjectives"),
                          span(0, 3, "subject"), span(0, 3, "nounPhrases"), span(7, 12, "subjectComplement"),
                          span(4, 13, "predicate"), span(4, 13, "verbPhrases")));
}

TEST(GrammarSpans, PhrasesFromTheDependencyTree) {
  struct Case {
    std::string text;
    std::vector<Parse> sentence;
    // Spans that must be among the results. Others may appear beside them, so a row lists only
    // what it is about.
    std::vector<GrammarSpan> present;
    // Spans that must not appear, mostly a wider or unwanted reading of the same words, such as a
    // predicate that swallows the subject.
    std::vector<GrammarSpan> absent;
  };
  // Offsets follow from counting characters. In "The big dog barked." the subject ends at 11,
  // "barked" starts at 12 and the stop ends at 19, so the predicate is 12 to 19. In the relative
  // clause row "who lived here" covers 8 to 22, and its own "who" is a second subject at 8 to 11.
  // In the last row the complement is the bare noun, 9 to 13, while the noun phrase also takes the
  // article and starts at 7.
  const std::vector<Case> cases = {
      {"The big dog barked.",
       {{"The", "DET", "det", 3}, {"big", "ADJ", "amod", 3}, {"dog", "NOUN", "nsubj", 4},
        {"barked", "VERB", "root", 0}, {".", "PUNCT", "punct", 4}},
       {span(0, 11, "nounPhrases"), span(4, 11, "adjectiveAdverbPhrases"), span(0, 11, "subject"),
        span(12, 19, "predicate")},
       {span(0, 19, "predicate")}},
      {"The ball was thrown.",
       {{"The", "DET", "det", 2}, {"ball", "NOUN", "nsubj:pass", 4}, {"was", "AUX", "aux:pass", 4},
        {"thrown", "VERB", "root", 0, "throw", "Tense=Past|VerbForm=Part|Voice=Pass"}, {".", "PUNCT", "punct", 4}},
       {span(0, 20, "passiveConstructions"), span(0, 20, "participialAbsolutePhrases"), span(0, 8, "subject")},
       {}},
      // A relative clause stays out of the subject but makes a clause span of its own.
      {"The man who lived here left.",
       {{"The", "DET", "det", 2}, {"man", "NOUN", "nsubj", 6}, {"who", "PRON", "nsubj", 4},
        {"lived", "VERB", "acl:relcl", 2}, {"here", "ADV", "advmod", 4}, {"left", "VERB", "root", 0},
        {".", "PUNCT", "punct", 6}},
       {span(0, 7, "subject"), span(8, 22, "relativeDependentClauses"), span(8, 11, "subject"),
        span(12, 22, "adjectiveAdverbPhrases"), span(23, 28, "predicate")},
       {span(0, 22, "subject")}},
      // A preposition marking its noun spans the noun's phrase; the object leaves out a clause.
      {"She put the cup on the shelf.",
       {{"She", "PRON", "nsubj", 2}, {"put", "VERB", "root", 0}, {"the", "DET", "det", 4},
        {"cup", "NOUN", "obj", 2}, {"on", "ADP", "case", 7}, {"the", "DET", "det", 7},
        {"shelf", "NOUN", "obl", 2}, {".", "PUNCT", "punct", 2}},
       {span(8, 15, "object"), span(16, 28, "prepositionalPhrases"), span(19, 28, "nounPhrases"),
        span(4, 29, "predicate"), span(4, 29, "verbPhrases")},
       {span(0, 29, "predicate")}},
      // A noun root with a copula: no predicate, the noun is the complement.
      {"It was a trap.",
       {{"It", "PRON", "nsubj", 4}, {"was", "AUX", "cop", 4}, {"a", "DET", "det", 4}, {"trap", "NOUN", "root", 0},
        {".", "PUNCT", "punct", 4}},
       {span(9, 13, "subjectComplement"), span(7, 13, "nounPhrases")},
       {span(3, 14, "predicate"), span(3, 14, "verbPhrases")}},
  };
  for (const Case& c : cases) {
    const std::vector<GrammarSpan> spans = classify_grammar_spans(c.text, parsed(c.text, c.sentence), false);
    for (const GrammarSpan& s : c.present) EXPECT_THAT(spans, Contains(s)) << c.text << " " << s.category;
    for (const GrammarSpan& s : c.absent) EXPECT_THAT(spans, Not(Contains(s))) << c.text << " " << s.category;
  }
}

TEST(GrammarSpans, SpeechVerbsAreDialogueTagsWithoutQuotes) {
  // Form and lemma are both capitalised, so finding the tag cannot depend on lower-case input. The
  // lemma is given because "Said" would otherwise stand as its own lemma.
  const std::string text = "He Said hello.";
  const std::vector<GrammarSpan> spans =
      classify_grammar_spans(text, parsed(text, {{"He", "PRON", "nsubj", 2}, {"Said", "VERB", "root", 0, "Say"},
                                                 {"hello", "INTJ", "obj", 2}, {".", "PUNCT", "punct", 2}}),
                             false);
  EXPECT_THAT(spans, Contains(span(3, 7, "dialogueTags")));
  EXPECT_THAT(spans, Contains(span(8, 13, "interjections")));
  // A noun with a speech lemma is no tag.
  const std::string noun = "A call.";
  EXPECT_THAT(classify_grammar_spans(noun, parsed(noun, {{"A", "DET", "det", 2}, {"call", "NOUN", "root", 0}}), false),
              Not(Contains(span(2, 6, "dialogueTags"))));
}

TEST(GrammarSpans, AlignmentCountsCodePointsAndKeepsTheCursor) {
  struct Case {
    std::string text;
    std::vector<std::string> forms;
    // Expected extents of the forms that were found, so this list can be shorter than `forms`.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> placed;
  };
  // "naïve" is six bytes but five code points, so "cat" starts at 6 and not 7. The emoji takes
  // four bytes and counts as one. In "the cat and the dog" the second "the" must land on 12, which
  // works only if the search goes on from the end of the previous word. An empty form is left out
  // just like one that is missing from the text.
  const std::vector<Case> cases = {
      {"naïve cat", {"naïve", "cat"}, {{0, 5}, {6, 9}}},
      {"the cat and the dog", {"the", "cat", "and", "the", "dog"}, {{0, 3}, {4, 7}, {8, 11}, {12, 15}, {16, 19}}},
      {"\xF0\x9F\x98\x80 ok", {"\xF0\x9F\x98\x80", "ok"}, {{0, 1}, {2, 4}}},
      // A form that is not in the text is left out and the next is found from the same place.
      {"a b", {"a", "zzz", "", "b"}, {{0, 1}, {2, 3}}},
      {"\u00A0\u3000word", {"word"}, {{2, 6}}},
  };
  for (const Case& c : cases) {
    std::vector<ParsedWord> words;
    // Only the form varies. The id, head and tags are the same for each word, so the expected
    // places rest on the text and the forms alone.
    for (const std::string& form : c.forms) words.push_back({form, form, "X", "", "", "dep", "", 1, 0, 0});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> placed;
    for (const AlignedWord& w : align_parsed_words(c.text, words)) placed.emplace_back(w.start, w.end);
    EXPECT_EQ(placed, c.placed) << c.text;
  }
}

TEST(GrammarSpans, QuotedDialogue) {
  struct Case {
    std::string text;
    std::vector<GrammarSpan> spans;
  };
  // A span includes both quote marks: in the first row the opener is at 0 and the closer at 4,
  // giving 0 to 5. Straight single marks pair up too, so the apostrophes at 3 and 12 in "don't go,
  // it's late" give 3 to 13. A closing curly mark with no opener starts nothing.
  const std::vector<Case> cases = {
      {"\u201CHi,\u201D she said.", {span(0, 5, "dialogue")}},
      {"\"a\" and \u2018b\u2019", {span(0, 3, "dialogue"), span(8, 11, "dialogue")}},
      // An opener never closed ends the rule: the later quote gets nothing either.
      {"\u201Copen and \"closed\"", {}},
      {"\"one\" \u201Copen \"two\"", {span(0, 5, "dialogue")}},
      {"don't go, it's late", {span(3, 13, "dialogue")}},
      {"closing marks \u201D alone \u2019", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(quoted_dialogue_spans(c.text), c.spans) << c.text;
}

TEST(GrammarSpans, ScreenplayDialogueAfterCharacterCues) {
  struct Case {
    std::string text;
    std::vector<GrammarSpan> spans;
  };
  // These two names sit on either side of the length limit for a cue: 39 characters still count as
  // a character name, 40 do not.
  const std::string forty(40, 'A');
  const std::string thirty_nine(39, 'A');
  // Just the one line after a cue becomes dialogue, trimmed of outer blanks. In the second row
  // that line is the parenthetical, whose bracket opens at 7 and closes before 16, and the
  // question after it gets nothing. A blank line after the name gives no span. Scene headings and
  // transitions are in capitals as well but are not cues, and neither is a name with a capital
  // outside ASCII.
  const std::vector<Case> cases = {
      {"JOHN\nWhere were you?", {span(5, 20, "dialogue")}},
      {"JOHN\n  (quietly)  \nWhere were you?", {span(7, 16, "dialogue")}},
      {"JOHN\n\nWhere were you?", {}},
      {"INT. HOUSE - DAY\nThe hall is dark.", {}},
      {"CUT TO:\nA road.", {}},
      {"FADE IN\nA road.", {}},
      {forty + "\nToo long a name.", {}},
      {thirty_nine + "\nJust short enough.", {span(40, 58, "dialogue")}},
      {"MARY (V.O.)\nI knew.\nAnd then?", {span(12, 19, "dialogue")}},
      {"J\u00D6RN\nHello.", {}},
  };
  for (const Case& c : cases) {
    // The word list is empty, so whatever comes back was found in the text itself. The last
    // argument switches the screenplay rule on; with it off the same texts must give nothing, as
    // none of them holds a quote mark.
    EXPECT_EQ(classify_grammar_spans(c.text, {}, true), c.spans) << c.text;
    EXPECT_THAT(classify_grammar_spans(c.text, {}, false), IsEmpty()) << c.text;
  }
}

}  // namespace
}  // namespace norvi::aids
