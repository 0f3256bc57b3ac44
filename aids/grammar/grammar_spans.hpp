#pragma once

// Grammar highlighting: parsed words aligned with the text they came from, and the highlight
// spans made from them. Offsets count Unicode code points of the text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/side_expansions.hpp"

namespace norvi::aids {

// One syntactic word as a parser gives it, in text order; `id` is 1-based within its sentence,
// `head` is the id of the governing word (0 for the sentence root).
struct ParsedWord {
  std::string form;
  std::string lemma;
  std::string upos;
  std::string xpos;
  std::string feats;
  std::string deprel;
  std::string misc;
  std::uint32_t id = 0;
  std::uint32_t head = 0;
  std::uint32_t sentence = 0;
};

// A parsed word placed in the text: [start, end) in code points.
struct AlignedWord {
  std::string form;
  std::string lemma;
  std::string upos;
  std::string deprel;
  std::string feats;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t id = 0;
  std::uint32_t head = 0;
  std::uint32_t sentence = 0;
};

// Whether the lemma, A-Z lower-cased, is one of the verbs of speech that tag dialogue.
bool is_speech_lemma(std::string_view lemma);

// The lemmas of the verbs of speech.
std::span<const std::string_view> speech_lemmas();

// Finds each word's form in the text from a cursor kept across the words; a word whose form is
// empty or not found after the cursor is left out.
std::vector<AlignedWord> align_parsed_words(std::string_view text, const std::vector<ParsedWord>& words);

// The highlight spans of the words: part of speech and dialogue tags per word, phrase and
// clause spans per sentence, quoted dialogue, and screenplay dialogue when asked.
std::vector<records::GrammarSpan> classify_grammar_spans(std::string_view text, const std::vector<AlignedWord>& words,
                                                         bool screenplay_dialogue);

// The spans of quoted dialogue in the text (the marks included).
std::vector<records::GrammarSpan> quoted_dialogue_spans(std::string_view text);

}  // namespace norvi::aids
