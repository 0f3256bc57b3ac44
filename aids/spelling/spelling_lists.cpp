/*
 * Adds a word to one of the two lists in a spelling state, through one shared duplicate check. The
 * state is taken by value and returned, so a caller keeps the result by assigning it.
 */
#include "aids/spelling/spelling_lists.hpp"

#include <string>
#include <vector>

#include "aids/text/chars.hpp"

namespace norvi::aids {

namespace {

void add_once(std::vector<std::string>& list, std::string_view word) {
  const std::string lowered = full_lower(word);
  for (const std::string& entry : list) {
    if (full_lower(entry) == lowered) return;
  }
  list.emplace_back(word);
}

}  // namespace

records::SpellingProjectState add_learned_word(records::SpellingProjectState state, std::string_view word) {
  add_once(state.learned_words, word);
  return state;
}

records::SpellingProjectState add_ignored_word(records::SpellingProjectState state, std::string_view word) {
  add_once(state.ignored_words, word);
  return state;
}

}  // namespace norvi::aids
