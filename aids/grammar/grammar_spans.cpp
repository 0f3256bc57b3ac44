/*
 * Places parser words in the text and turns them, and the text itself, into highlight spans.
 * Alignment comes first and gives the words their code point offsets; classification then runs a
 * pass over single words, a pass over each sentence's dependency tree, and scans of the raw text
 * for dialogue. Inside a sentence the helpers work with positions in a vector of pointers, while
 * the words refer to each other by parser id, so heads go through head_index. Spans are appended
 * as they are found and may overlap or share a range; nothing here sorts or merges them.
 */
#include "aids/grammar/grammar_spans.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

#include "aids/text/chars.hpp"
#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::aids {

namespace {

using records::GrammarSpan;
using Sentence = std::vector<const AlignedWord*>;
using Indices = std::vector<std::size_t>;

// Cuts a subtype off the relation, so "nsubj:pass" is matched as "nsubj"; without a colon, find
// answers npos and the whole relation remains.
std::string_view relation_base(const AlignedWord& word) {
  const std::string_view deprel = word.deprel;
  return deprel.substr(0, deprel.find(':'));
}

bool base_is(const AlignedWord& word, std::initializer_list<std::string_view> bases) {
  const std::string_view base = relation_base(word);
  return std::find(bases.begin(), bases.end(), base) != bases.end();
}

bool upos_is(const AlignedWord& word, std::initializer_list<std::string_view> tags) {
  return std::find(tags.begin(), tags.end(), std::string_view(word.upos)) != tags.end();
}

// Compares whole "name=value" pieces between bars. The size test comes first: it rules out longer
// values and keeps piece[name.size()] in range.
bool feature_has_value(std::string_view feats, std::string_view name, std::string_view value) {
  while (!feats.empty()) {
    const std::size_t bar = feats.find('|');
    const std::string_view piece = feats.substr(0, bar);
    if (piece.size() == name.size() + 1 + value.size() && piece.starts_with(name) && piece[name.size()] == '=' &&
        piece.ends_with(value)) {
      return true;
    }
    if (bar == std::string_view::npos) break;
    feats.remove_prefix(bar + 1);
  }
  return false;
}

// Looks the head up by id instead of computing head - 1, because alignment may have left words out
// and positions then no longer follow ids. A head that was left out gives nullopt, the same answer
// as for the root.
std::optional<std::size_t> head_index(const Sentence& sentence, std::size_t i) {
  if (sentence[i]->head == 0) return std::nullopt;
  for (std::size_t k = 0; k < sentence.size(); ++k) {
    if (sentence[k]->id == sentence[i]->head) return k;
  }
  return std::nullopt;
}

// The word and everything below it; with `filtered`, clause-like dependents and what they
// govern stay out.
Indices subtree_indices(const Sentence& sentence, std::size_t start, bool filtered = false) {
  // Grows the set until a pass adds nothing, since a dependent may stand before its head and miss
  // the first pass. Flags are never cleared, so even a cycle of heads ends. The start is flagged
  // up front and so escapes the filter.
  std::vector<bool> flagged(sentence.size(), false);
  flagged[start] = true;
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t k = 0; k < sentence.size(); ++k) {
      if (flagged[k]) continue;
      if (filtered && base_is(*sentence[k], {"acl", "advcl", "ccomp", "xcomp", "appos", "parataxis"})) continue;
      const std::optional<std::size_t> head = head_index(sentence, k);
      if (head && flagged[*head]) flagged[k] = grew = true;
    }
  }
  Indices out;
  for (std::size_t k = 0; k < sentence.size(); ++k) {
    if (flagged[k]) out.push_back(k);
  }
  return out;
}

// Climbs from the word, itself included, towards the root looking for a subject relation; the step
// bound stops a cycle of heads.
bool is_within_subject(const Sentence& sentence, std::size_t i) {
  for (std::size_t step = 0; step <= sentence.size(); ++step) {
    if (base_is(*sentence[i], {"nsubj", "csubj"})) return true;
    const std::optional<std::size_t> head = head_index(sentence, i);
    if (!head) return false;
    i = *head;
  }
  return false;
}

// Makes one span from the earliest start to the latest end, so words between the given ones are
// covered too: indices 0 and 3 also take in words 1 and 2. An empty range adds nothing.
void push_span(std::vector<GrammarSpan>& spans, const Sentence& sentence, const Indices& indices,
               std::string_view category) {
  if (indices.empty()) return;
  std::uint64_t start = UINT64_MAX;
  std::uint64_t end = 0;
  for (std::size_t k : indices) {
    start = std::min(start, sentence[k]->start);
    end = std::max(end, sentence[k]->end);
  }
  if (start < end) spans.push_back({start, end, std::string(category)});
}

struct TagCategory {
  std::string_view upos;
  std::string_view category;
};

constexpr std::array kPartsOfSpeech = {
    TagCategory{"ADJ", "adjectives"},      TagCategory{"ADV", "adverbs"},
    TagCategory{"VERB", "verbs"},          TagCategory{"AUX", "auxiliaryModals"},
    TagCategory{"NOUN", "nouns"},          TagCategory{"PROPN", "properNouns"},
    TagCategory{"PRON", "pronouns"},       TagCategory{"DET", "determiners"},
    TagCategory{"CCONJ", "conjunctions"},  TagCategory{"SCONJ", "conjunctions"},
    TagCategory{"ADP", "prepositions"},    TagCategory{"PART", "particles"},
    TagCategory{"INTJ", "interjections"},
};

constexpr std::array<std::string_view, 19> kSpeechLemmas = {
    "say",   "ask",    "cry",    "add",    "yell",   "snap",    "call",    "note",    "reply",    "shout",
    "answer", "mutter", "insist", "demand", "remark", "whisper", "explain", "observe", "continue",
};

void word_pass(std::vector<GrammarSpan>& spans, const std::vector<AlignedWord>& words) {
  for (const AlignedWord& word : words) {
    for (const TagCategory& tag : kPartsOfSpeech) {
      if (word.upos == tag.upos) spans.push_back({word.start, word.end, std::string(tag.category)});
    }
    if (upos_is(word, {"VERB", "AUX"}) && is_speech_lemma(word.lemma)) {
      spans.push_back({word.start, word.end, "dialogueTags"});
    }
  }
}

void word_rules(std::vector<GrammarSpan>& spans, const Sentence& sentence, std::size_t i) {
  const AlignedWord& word = *sentence[i];
  // This chain gives a word at most one span, while the checks after it stand alone, so a word can
  // yield several. Subjects and objects use the filtered subtree: in "the man who left", the
  // relative clause stays out.
  if (base_is(word, {"obj", "iobj"})) {
    push_span(spans, sentence, subtree_indices(sentence, i, true), "object");
  } else if (base_is(word, {"acl", "advcl", "ccomp", "xcomp"})) {
    push_span(spans, sentence, subtree_indices(sentence, i), "relativeDependentClauses");
  } else if (base_is(word, {"nsubj", "csubj"})) {
    push_span(spans, sentence, subtree_indices(sentence, i, true), "subject");
  } else if (base_is(word, {"appos"})) {
    push_span(spans, sentence, subtree_indices(sentence, i), "appositives");
  } else if (base_is(word, {"amod", "advmod"})) {
    Indices pair{i};
    if (std::optional<std::size_t> head = head_index(sentence, i)) pair.push_back(*head);
    push_span(spans, sentence, pair, "adjectiveAdverbPhrases");
  }

  if (upos_is(word, {"NOUN", "PROPN", "ADJ"})) {
    const bool has_cop = std::any_of(sentence.begin(), sentence.end(), [&](const AlignedWord* w) {
      return base_is(*w, {"cop"});
    });
    const bool own_cop = std::any_of(sentence.begin(), sentence.end(), [&](const AlignedWord* w) {
      return base_is(*w, {"cop"}) && w->head == word.id;
    });
    // A root counts once the sentence has any copula, even one attached elsewhere; a word that is
    // not the root needs a copula of its own. The span is the bare word, not its phrase.
    if (own_cop || (base_is(word, {"root"}) && has_cop)) push_span(spans, sentence, {i}, "subjectComplement");
  }

  if (word.upos == "VERB" &&
      (feature_has_value(word.feats, "VerbForm", "Part") || feature_has_value(word.feats, "VerbForm", "Ger"))) {
    push_span(spans, sentence, subtree_indices(sentence, i), "participialAbsolutePhrases");
  }

  if (word.upos == "ADP") {
    // Two tree shapes: a preposition that governs its phrase needs something below it, while one
    // attached as "case" hangs under its object, so the phrase is the object's subtree.
    if (!base_is(word, {"case"})) {
      Indices below = subtree_indices(sentence, i);
      if (below.size() > 1) push_span(spans, sentence, below, "prepositionalPhrases");
    } else if (std::optional<std::size_t> head = head_index(sentence, i)) {
      Indices phrase = subtree_indices(sentence, *head);
      if (std::find(phrase.begin(), phrase.end(), i) == phrase.end()) phrase.push_back(i);
      push_span(spans, sentence, phrase, "prepositionalPhrases");
    }
  }

  if (upos_is(word, {"NOUN", "PRON", "PROPN"})) {
    // Direct dependents are enough: in "a very old house", "very" hangs below "old" but lies
    // between "a" and "house", and push_span covers it.
    Indices phrase{i};
    for (std::size_t k = 0; k < sentence.size(); ++k) {
      if (sentence[k]->head == word.id && base_is(*sentence[k], {"det", "amod", "nummod", "compound"})) {
        phrase.push_back(k);
      }
    }
    push_span(spans, sentence, phrase, "nounPhrases");
  }
}

void sentence_rules(std::vector<GrammarSpan>& spans, const Sentence& sentence) {
  for (std::size_t i = 0; i < sentence.size(); ++i) word_rules(spans, sentence, i);

  for (std::size_t i = 0; i < sentence.size(); ++i) {
    if (!base_is(*sentence[i], {"root"})) continue;
    if (upos_is(*sentence[i], {"VERB", "AUX", "ADJ"})) {
      Indices predicate;
      for (std::size_t k : subtree_indices(sentence, i)) {
        if (!is_within_subject(sentence, k)) predicate.push_back(k);
      }
      push_span(spans, sentence, predicate, "predicate");
      push_span(spans, sentence, predicate, "verbPhrases");
    }
    // Stops at the first root, whatever its tag, so a sentence gets at most one predicate.
    break;
  }

  // A relation such as "nsubj:pass" or "aux:pass" marks a word as well as the feature does. The
  // marked words and their subtrees end in one span, so two passives in a sentence share it.
  std::set<std::size_t> passive;
  for (std::size_t i = 0; i < sentence.size(); ++i) {
    if (sentence[i]->deprel.find("pass") != std::string::npos || feature_has_value(sentence[i]->feats, "Voice", "Pass")) {
      passive.insert(i);
    }
  }
  if (!passive.empty()) {
    std::set<std::size_t> covered = passive;
    for (std::size_t i : passive) {
      for (std::size_t k : subtree_indices(sentence, i)) covered.insert(k);
    }
    push_span(spans, sentence, Indices(covered.begin(), covered.end()), "passiveConstructions");
  }
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t at = 0; at < text.size();) {
    auto [c, length] = decode_char(text, at);
    out.push_back(c);
    at += length;
  }
  return out;
}

// Leaves out lower-case and non-ASCII letters: "JOHN (O.S.)" passes, "John" does not.
bool is_cue_char(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\'' || c == '(' || c == ')' ||
         c == '-' || c == '.';
}

bool is_character_cue(std::string_view trimmed) {
  if (trimmed.empty()) return false;
  for (std::string_view heading : {"INT.", "EXT.", "I/E.", "FADE", "CUT TO"}) {
    if (trimmed.starts_with(heading)) return false;
  }
  const std::vector<char32_t> chars = code_points(trimmed);
  return chars.size() <= 39 && std::all_of(chars.begin(), chars.end(), is_cue_char);
}

// The flag lasts for one line: after a cue, the next line is dialogue unless it is blank or a cue
// itself, and a line that is no cue clears it.
void screenplay_spans(std::vector<GrammarSpan>& spans, std::string_view text) {
  bool after_cue = false;
  std::uint64_t offset = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t newline = text.find('\n', at);
    const std::string_view line = text.substr(at, newline == std::string_view::npos ? text.npos : newline - at);
    const std::string_view trimmed = model::trim_white_space(line);
    if (is_character_cue(trimmed)) {
      after_cue = true;
    } else {
      if (after_cue && !trimmed.empty()) {
        // trimmed is a view into line, so the pointer difference is the leading white space in
        // bytes; counting its code points turns it into an offset.
        const std::uint64_t leading = code_points(line.substr(0, trimmed.data() - line.data())).size();
        const std::uint64_t length = code_points(trimmed).size();
        spans.push_back({offset + leading, offset + leading + length, "dialogue"});
      }
      after_cue = false;
    }
    offset += code_points(line).size() + 1;
    if (newline == std::string_view::npos) break;
    at = newline + 1;
  }
}

}  // namespace

std::span<const std::string_view> speech_lemmas() { return kSpeechLemmas; }

bool is_speech_lemma(std::string_view lemma) {
  std::string lower;
  base::push_ascii_lowercase(lemma, lower);
  return std::find(kSpeechLemmas.begin(), kSpeechLemmas.end(), lower) != kSpeechLemmas.end();
}

std::vector<AlignedWord> align_parsed_words(std::string_view text, const std::vector<ParsedWord>& words) {
  std::vector<AlignedWord> out;
  std::size_t cursor = 0;        // bytes
  std::uint64_t cursor_chars = 0;  // code points before `cursor`
  const auto chars_between = [&](std::size_t from, std::size_t to) {
    std::uint64_t n = 0;
    for (std::size_t at = from; at < to;) {
      at += decode_char(text, at).second;
      ++n;
    }
    return n;
  };
  for (const ParsedWord& word : words) {
    if (word.form.empty()) continue;
    while (cursor < text.size()) {
      auto [c, length] = decode_char(text, cursor);
      if (!model::is_white_space(c)) break;
      cursor += length;
      ++cursor_chars;
    }
    const std::size_t found = text.find(word.form, cursor);
    // A word that is not found moves the cursor past white space at most, so the next words can
    // still be found.
    if (found == std::string_view::npos) continue;
    // Counting goes on from the cursor, not from the start of the text. For "is" in "é is", the
    // cursor stands at byte 3 and code point 2 after the space, giving [2, 4).
    const std::uint64_t start = cursor_chars + chars_between(cursor, found);
    const std::size_t past = found + word.form.size();
    const std::uint64_t end = start + chars_between(found, past);
    cursor = past;
    cursor_chars = end;
    out.push_back({word.form, word.lemma, word.upos, word.deprel, word.feats, start, end, word.id, word.head,
                   word.sentence});
  }
  return out;
}

std::vector<GrammarSpan> quoted_dialogue_spans(std::string_view text) {
  std::vector<GrammarSpan> spans;
  const std::vector<char32_t> chars = code_points(text);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t closer = 0;
    switch (chars[i]) {
      case U'"': closer = U'"'; break;
      case U'\'': closer = U'\''; break;
      case U'\u201C': closer = U'\u201D'; break;
      case U'\u2018': closer = U'\u2019'; break;
      default: continue;
    }
    const auto found = std::find(chars.begin() + static_cast<std::ptrdiff_t>(i) + 1, chars.end(), closer);
    // A mark pairs with the nearest closer of its kind; an opener without one ends the scan.
    if (found == chars.end()) break;
    const std::size_t j = static_cast<std::size_t>(found - chars.begin());
    // For a "hi" the opener is at 2 and the closer at 5, giving [2, 6). Going on from j skips
    // marks nested inside.
    spans.push_back({i, j + 1, "dialogue"});
    i = j;
  }
  return spans;
}

std::vector<GrammarSpan> classify_grammar_spans(std::string_view text, const std::vector<AlignedWord>& words,
                                                bool screenplay_dialogue) {
  std::vector<GrammarSpan> spans;
  word_pass(spans, words);

  // Each sentence's words in one pass: a text of thousands of sentences is not read once per sentence.
  std::map<std::uint32_t, Sentence> sentences;
  // The groups hold pointers into words, which must not change while they are used. The map runs
  // by sentence number, and within a sentence the words keep the order they had in the vector.
  for (const AlignedWord& word : words) sentences[word.sentence].push_back(&word);
  for (const auto& [number, sentence] : sentences) sentence_rules(spans, sentence);

  std::vector<GrammarSpan> quotes = quoted_dialogue_spans(text);
  spans.insert(spans.end(), quotes.begin(), quotes.end());
  if (screenplay_dialogue) screenplay_spans(spans, text);
  return spans;
}

}  // namespace norvi::aids
