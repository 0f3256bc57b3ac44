// Tagging through the English link grammar of the system: sentence splitting, the command's
// answers, and the agreement with a hand-annotated sample of fiction prose and dialogue.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "aids/grammar/grammar_tagger.hpp"
#include "aids/grammar/tests/print_spans.hpp"
#include "aids/text/chars.hpp"

namespace norvi::aids {
namespace {

using records::GrammarSpan;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Follows plain text through sentence splitting and the system's link grammar to the finished
// spans. split_sentences gives byte ranges, whereas the spans count code points over the whole
// text, so several tests use characters of more than one byte and more than one sentence. A parser
// that throws stands in for the real one where a failure has to be forced. The annotated sample is
// joined into one text, tagged in one call and scored by exact extent and category. It is read
// from the source tree, through NORVI_SOURCE_DIR or else the working directory.
TEST(GrammarTagger, SentencesEndAtStopsAndLineBreaks) {
  struct Case {
    std::string text;
    std::vector<std::string> sentences;
  };
  // A stop inside "2.5" ends nothing, since no blank follows it. A closing quote stays with the
  // sentence it closes, and the cut comes after it even when a lower-case word follows, as in "she
  // said." White space between sentences belongs to no range, so a blank text gives no ranges at
  // all.
  const std::vector<Case> cases = {
      {"One. Two! Three?", {"One.", "Two!", "Three?"}},
      {"\"Stop!\" she said. He did.", {"\"Stop!\"", "she said.", "He did."}},
      {"Version 2.5 is out", {"Version 2.5 is out"}},
      {"first line\nsecond line\n\n", {"first line", "second line"}},
      {"Wait\u2026 what?\u201D Then", {"Wait\u2026", "what?\u201D", "Then"}},
      {"  \n \t ", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const auto& [from, to] : split_sentences(c.text)) got.push_back(c.text.substr(from, to - from));
    EXPECT_EQ(got, c.sentences) << c.text;
  }
}

// Appends whole units until at least `bytes` are reached, so the result can be longer than asked:
// "word " with 299 gives 300 bytes. The unit must not be empty, or the loop would never end.
std::string repeated(std::string_view unit, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += unit;
  return out;
}

// Counts the starts of runs that are not blank. Only space, newline and tab separate words here,
// so punctuation belongs to the word it touches.
std::size_t word_count(std::string_view piece) {
  std::size_t words = 0;
  bool in_word = false;
  for (char c : piece) {
    const bool white = c == ' ' || c == '\n' || c == '\t';
    if (!white && !in_word) ++words;
    in_word = !white;
  }
  return words;
}

TEST(GrammarTagger, LongSentencesAreCutWithinTheBounds) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> first_pieces;  // the pieces expected first, when they are known
  };
  const std::string sixty_one = repeated("word ", 61 * 5);
  const std::string clause = "one two three four five six seven, ";  // seven words
  const std::string clauses = repeated(clause, clause.size() * 20);
  // In the first row 60 words of five bytes, less the last blank, make 299 bytes, and the 61st
  // word is left for the second piece. In the comma row eight clauses of seven words make 56 and a
  // ninth would make 63, so the cut falls after the eighth comma, again without its blank. The 50
  // KiB word has no place to be cut and stays whole. Two of the 700-letter words would need 1401
  // bytes, so each piece is expected to start with one alone.
  const std::vector<Case> cases = {
      {"61 words", sixty_one, {repeated("word ", 60 * 5 - 1).substr(0, 60 * 5 - 1), "word"}},
      {"cut after the last comma", clauses,
       {repeated(clause, clause.size() * 8).substr(0, clause.size() * 8 - 1)}},
      {"a semicolon", repeated("a b c d e f g h i j k l m n; ", 30 * 20), {}},
      {"one letter", std::string(50 * 1024, 'a'), {std::string(50 * 1024, 'a')}},
      {"word word", repeated("word ", 100 * 1024), {}},
      {"long words", repeated(std::string(700, 'x') + " ", 1024 * 1024), {std::string(700, 'x')}},
      {"many lines", repeated("short line\n", 4096), {"short line", "short line"}},
  };
  for (const Case& c : cases) {
    const auto ranges = split_sentences(c.text);
    ASSERT_FALSE(ranges.empty()) << c.name;
    std::size_t words = 0;
    std::size_t last_end = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const auto [from, to] = ranges[i];
      const std::string_view piece = std::string_view(c.text).substr(from, to - from);
      // Pieces must come in text order without overlapping. Gaps are allowed, because the white
      // space between pieces is dropped.
      ASSERT_LE(last_end, from) << c.name;
      last_end = to;
      const std::size_t n = word_count(piece);
      words += n;
      EXPECT_LE(n, kMaxSentenceWords) << c.name << " piece " << i;
      // The byte bound gives way for a piece of a single word, which could be shortened only by
      // cutting through the word.
      EXPECT_TRUE(piece.size() <= kMaxSentenceBytes || n == 1) << c.name << " piece " << i;
      if (i < c.first_pieces.size()) {
        EXPECT_EQ(piece, c.first_pieces[i]) << c.name << " piece " << i;
      }
    }
    // The sum catches both kinds of damage: a lost word lowers it and a word cut in two raises it.
    EXPECT_EQ(words, word_count(c.text)) << c.name << ": every word is in a piece";
  }
}

TEST(GrammarTagger, EmptyAndBlankTextsGiveNoSpans) {
  // A blank text is a success with an empty list, not a failure. The no-break space is here
  // because it is white space outside ASCII.
  for (const std::string text : {"", " ", "\n\t \u00A0"}) {
    Result<std::vector<GrammarSpan>> tagged = tag_grammar_blocking(text, true);
    ASSERT_TRUE(tagged.ok()) << tagged.message();
    EXPECT_THAT(*tagged, IsEmpty()) << text;
  }
}

TEST(GrammarTagger, ANulCharacterIsAParseFailure) {
  // The length is passed explicitly because a string built from the bare literal would stop at the
  // NUL and hold just "one".
  Result<std::vector<GrammarSpan>> tagged = tag_grammar_blocking(std::string("one\0two", 7), false);
  ASSERT_FALSE(tagged.ok());
  EXPECT_THAT(tagged.message(), StartsWith("link-grammar parse failed: "));
}

class ThrowingParser final : public GrammarParser {
 public:
  // Throws instead of returning a failed Result, to show that tag_grammar_with turns an exception
  // into an ordinary failure whose message ends in the exception's text.
  Result<std::vector<ParsedWord>> parse(std::string_view) override { throw std::runtime_error("out of memory"); }
};

TEST(GrammarTagger, AParserThatThrowsAnswersAFailure) {
  ThrowingParser parser;
  Result<std::vector<GrammarSpan>> tagged = tag_grammar_with(parser, "Hello there.", false);
  ASSERT_FALSE(tagged.ok());
  EXPECT_EQ(tagged.message(), "link-grammar parse failed: out of memory");
  // With this parser any call to parse would end in a failure, so success shows that an empty text
  // never reaches it.
  EXPECT_TRUE(tag_grammar_with(parser, "", false).ok());
}

TEST(GrammarTagger, TheRealGrammarTagsWordsPhrasesAndDialogue) {
  // The curly quotes and the "ï" make bytes and code points differ: "naïve" starts at code point
  // 20 but at byte 24. The second sentence begins at 31, after the line break at 30, so its spans
  // also show that offsets are carried on from one sentence to the next.
  const std::string text = "\u201CCome in,\u201D said the na\u00EFve boy.\nThe door was closed by Anna.";
  Result<std::vector<GrammarSpan>> tagged = tag_grammar_blocking(text, false);
  ASSERT_TRUE(tagged.ok()) << tagged.message();
  EXPECT_THAT(*tagged, Contains(GrammarSpan{0, 10, "dialogue"}));
  EXPECT_THAT(*tagged, Contains(GrammarSpan{11, 15, "dialogueTags"}));
  EXPECT_THAT(*tagged, Contains(GrammarSpan{20, 25, "adjectives"}));  // offsets in code points
  EXPECT_THAT(*tagged, Contains(GrammarSpan{26, 29, "nouns"}));
  EXPECT_THAT(*tagged, Contains(GrammarSpan{54, 58, "properNouns"}));
  EXPECT_THAT(*tagged, Contains(GrammarSpan{31, 59, "passiveConstructions"}));
}

// --- the annotated sample ---------------------------------------------------------------------

struct Annotated {
  std::string sentence;
  // One tag for each word that sample_words finds in the sentence, in the same order; "-" marks a
  // word that is not scored.
  std::vector<std::string> tags;
};

// Reads lines such as "He left. || pron verb", cut at the first separator. Empty lines, lines
// starting with "#" and lines without a separator are passed over silently. A file that cannot be
// opened gives an empty list, which the size check in the sample test then reports.
std::vector<Annotated> read_sample() {
  const char* root = std::getenv("NORVI_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/aids/grammar/tests/annotated_sample.txt");
  std::vector<Annotated> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t bar = line.find(" || ");
    if (bar == std::string::npos) continue;
    Annotated a{line.substr(0, bar), {}};
    std::istringstream tags(line.substr(bar + 4));
    for (std::string tag; tags >> tag;) a.tags.push_back(tag);
    out.push_back(std::move(a));
  }
  return out;
}

// The words of a sentence as [start, end) in code points from `base`: runs of letters, digits
// and inner apostrophes.
std::vector<std::pair<std::uint64_t, std::uint64_t>> sample_words(std::string_view text, std::uint64_t base) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  // Decoding everything first makes an index into `chars` a code point offset, so adding `base` is
  // enough to place a word in the joined text.
  std::vector<char32_t> chars;
  for (std::size_t at = 0; at < text.size();) {
    auto [c, length] = decode_char(text, at);
    chars.push_back(c);
    at += length;
  }
  // An apostrophe counts only between two word characters, so "don't" is one word while the mark
  // ending "dogs'" is left out. The bounds are tested before the neighbours are read.
  const auto is_inner = [&](std::size_t i) {
    return (chars[i] == '\'' || chars[i] == U'\u2019') && i > 0 && i + 1 < chars.size() && is_word_char(chars[i - 1]) &&
           is_word_char(chars[i + 1]);
  };
  for (std::size_t i = 0; i < chars.size();) {
    if (!is_word_char(chars[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < chars.size() && (is_word_char(chars[j]) || is_inner(j))) ++j;
    out.emplace_back(base + i, base + j);
    i = j;
  }
  return out;
}

TEST(GrammarTagger, AgreesWithTheAnnotatedSample) {
  const std::map<std::string, std::string> categories = {
      {"adj", "adjectives"},     {"adv", "adverbs"},           {"verb", "verbs"},       {"aux", "auxiliaryModals"},
      {"noun", "nouns"},         {"propn", "properNouns"},     {"pron", "pronouns"},    {"det", "determiners"},
      {"conj", "conjunctions"},  {"prep", "prepositions"},     {"part", "particles"},   {"intj", "interjections"},
  };
  const std::vector<Annotated> sample = read_sample();
  ASSERT_GE(sample.size(), 50u);

  std::string text;
  std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::string>> expected;
  std::uint64_t base = 0;
  for (const Annotated& a : sample) {
    const auto words = sample_words(a.sentence, base);
    // Tags are matched to words by position, so one missing or extra tag would shift all the later
    // ones in the sentence. The test stops here instead of scoring a shifted row.
    ASSERT_EQ(words.size(), a.tags.size()) << a.sentence;
    for (std::size_t k = 0; k < words.size(); ++k) {
      if (a.tags[k] == "-") continue;
      ASSERT_TRUE(categories.count(a.tags[k])) << a.tags[k];
      expected.emplace_back(words[k], categories.at(a.tags[k]));
    }
    text += a.sentence + "\n";
    std::uint64_t length = 0;
    for (std::size_t at = 0; at < a.sentence.size(); at += decode_char(a.sentence, at).second) ++length;
    // Moves `base` past the sentence in code points plus one for the line break added to `text`: a
    // sentence of 8 characters puts the next one at 9. Using the byte size would misplace every
    // sentence after the first character of more than one byte.
    base += length + 1;
  }

  Result<std::vector<GrammarSpan>> tagged = tag_grammar_blocking(text, false);
  ASSERT_TRUE(tagged.ok()) << tagged.message();
  // Keyed by extent with a list of categories, because one word can carry several spans, for
  // instance a pronoun that is also the subject.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::string>> given;
  for (const GrammarSpan& s : *tagged) given[{s.start, s.end}].push_back(s.category);

  std::map<std::string, std::pair<int, int>> per_category;  // agreed, annotated
  int agreed = 0;
  for (const auto& [extent, category] : expected) {
    // The extent must match exactly. If the tagger cuts a word differently from sample_words, the
    // word counts as a disagreement even when its tag would be right.
    const auto found = given.find(extent);
    const bool same = found != given.end() &&
                      std::find(found->second.begin(), found->second.end(), category) != found->second.end();
    agreed += same ? 1 : 0;
    per_category[category].first += same ? 1 : 0;
    per_category[category].second += 1;
  }
  const double agreement = static_cast<double>(agreed) / static_cast<double>(expected.size());
  std::cout << "agreement " << agreed << "/" << expected.size() << " = " << agreement << "\n";
  // The counts by category show which word class pulled the total down when the floor below is
  // missed.
  for (const auto& [category, counts] : per_category) {
    std::cout << "  " << category << " " << counts.first << "/" << counts.second << "\n";
  }
  // The floor sits below what the grammar reaches on this sample; a fault in the conversion
  // of its linkages (tags, offsets, sentences) drops far beneath it.
  EXPECT_GE(agreement, 0.9);
}

TEST(GrammarTagger, TheWarmUpRacingARequestLeavesTheGrammarReadyForBoth) {
  // The start-up warm-up runs on a worker while the first window may already ask.
  std::thread warm_up([] { load_grammar_model(); });
  Result<std::vector<GrammarSpan>> tagged = tag_grammar_blocking("The door was closed by Anna.", false);
  // The join comes before the assertions because a failed ASSERT returns from the test at once,
  // and destroying a thread that is still joinable ends the whole program.
  warm_up.join();
  // Loading once more after both threads are done checks that a repeated warm-up returns normally.
  load_grammar_model();
  ASSERT_TRUE(tagged.ok()) << tagged.message();
  EXPECT_FALSE(tagged->empty());
}

}  // namespace
}  // namespace norvi::aids
