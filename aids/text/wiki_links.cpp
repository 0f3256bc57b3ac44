/*
 * Copies the text from left to right in one pass, swapping each closed link for its trimmed label
 * or target.
 */
#include "aids/text/wiki_links.hpp"

#include "core/model/text_rules.hpp"

namespace norvi::aids {

std::string replace_wiki_links_with_labels(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = text.find("[[", at);
    if (open == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::size_t close = text.find("]]", open + 2);
    if (close == std::string_view::npos) {
      // Going back to the opening brackets lets the final append copy them with the rest of the
      // text.
      at = open;
      break;
    }
    const std::string_view inner = text.substr(open + 2, close - open - 2);
    const std::size_t bar = inner.find('|');
    // Without a bar, `bar` is npos and substr takes the whole inner text as the target.
    const std::string_view target = model::trim_white_space(inner.substr(0, bar));
    const std::string_view label =
        bar == std::string_view::npos ? std::string_view() : model::trim_white_space(inner.substr(bar + 1));
    if (target.empty()) {
      out.append(text.substr(open, close + 2 - open));
    } else {
      out.append(label.empty() ? target : label);
    }
    at = close + 2;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace norvi::aids
