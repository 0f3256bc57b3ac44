#pragma once

// The project's own spelling lists: learned words and ignored words. A word joins a list only
// when no entry equals it once both are fully lower-cased; it is kept exactly as received.

#include <string_view>

#include "core/records/side_spelling.hpp"

namespace norvi::aids {

records::SpellingProjectState add_learned_word(records::SpellingProjectState state, std::string_view word);
records::SpellingProjectState add_ignored_word(records::SpellingProjectState state, std::string_view word);

}  // namespace norvi::aids
