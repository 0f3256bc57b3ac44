#pragma once

// Where a tag or a declaration ends: the first ">" from `from` on that stands outside quoted
// values (and, for a document type declaration, outside its internal subset in brackets). Both
// readers of the importers use it.

#include <cstddef>
#include <string_view>

namespace norvi::import {

struct MarkupEnd {
  std::size_t close = std::string_view::npos;  // npos when the input ends first
  char open_quote = 0;                          // the quote still open at the end of input
};

inline MarkupEnd find_markup_end(std::string_view in, std::size_t from, bool subset) {
  int brackets = 0;
  char quote = 0;
  for (std::size_t i = from; i < in.size(); ++i) {
    const char c = in[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (subset && c == '[') {
      ++brackets;
    } else if (subset && c == ']') {
      if (brackets > 0) --brackets;
    } else if (c == '>' && brackets == 0) {
      return {i, 0};
    }
  }
  return {std::string_view::npos, quote};
}

}  // namespace norvi::import
