#pragma once

// Tagging a text for grammar highlighting: parse, align, classify.

#include <string_view>
#include <vector>

#include "aids/grammar/grammar_parser.hpp"
#include "core/base/result.hpp"
#include "core/records/side_expansions.hpp"

namespace norvi::aids {

// The spans of the text from the given parser. An empty text answers no spans without parsing.
Result<std::vector<records::GrammarSpan>> tag_grammar_with(GrammarParser& parser, std::string_view text,
                                                           bool screenplay_dialogue);

// The same with the process-wide English grammar, loaded on the first text that is not empty
// (a failed load is remembered and answered again). One request parses at a time; aligning and
// classifying run outside the lock.
Result<std::vector<records::GrammarSpan>> tag_grammar_blocking(std::string_view text, bool screenplay_dialogue);

// Loads the process-wide English grammar now, if no request has, and parses one short sentence
// with it, so that the first text a window asks about is parsed as fast as the ones after it.
// Blocks while loading; a failed load is kept for the requests, as on a first request.
void load_grammar_model();

}  // namespace norvi::aids
