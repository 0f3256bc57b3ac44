#pragma once

// The parser behind grammar highlighting: text in, syntactic words with universal part-of-speech
// tags, features, heads and relations out, sentence by sentence.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "aids/grammar/grammar_spans.hpp"
#include "core/base/result.hpp"

namespace norvi::aids {

class GrammarParser {
 public:
  virtual ~GrammarParser() = default;
  // The words of every sentence of the text, in order; a sentence the parser gives up on
  // contributes no words. A failure is the parser's description.
  virtual Result<std::vector<ParsedWord>> parse(std::string_view text) = 0;
};

// The most a sentence handed to the parser holds. The link grammar is made for sentences of a
// few dozen words: its work grows steeply with their length, and past about 32 KB in one
// sentence it corrupts its own memory.
inline constexpr std::size_t kMaxSentenceWords = 60;
inline constexpr std::size_t kMaxSentenceBytes = 1000;

// The sentences of a text as byte ranges [first, second), in order: a sentence ends after
// ".", "!", "?" or "…" (with any closing quotation marks or brackets) followed by white space,
// and at every line break. A longer sentence than kMaxSentenceWords words (runs of characters
// other than white space) or kMaxSentenceBytes bytes is cut into pieces within both bounds,
// each after the last ",", ";" or ":" that ends a word within them, else before the word
// that would pass them; only a single word longer than kMaxSentenceBytes is a piece beyond
// the bound (the parser leaves it without words).
std::vector<std::pair<std::size_t, std::size_t>> split_sentences(std::string_view text);

// The English link grammar from the system's dictionary; each sentence gets at most
// `sentence_limit` of parsing. A failure is the loader's description.
Result<std::unique_ptr<GrammarParser>> load_link_grammar_parser(std::chrono::seconds sentence_limit);

}  // namespace norvi::aids
