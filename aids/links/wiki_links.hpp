#pragma once

// Wiki links in card text: "[[" target "]]" or "[[" target "|" label "]]", ended by the first
// "]]" after the "[[". The target is the inner text up to its first "|", the label what follows
// it, both trimmed of Unicode white space. Targets name cards by exact title.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norvi::aids {

// The distinct non-empty targets, in the order of their first appearance. An unclosed "[["
// ends the search.
std::vector<std::string> extract_wiki_link_targets(std::string_view text);

// The text with each link replaced by its label (when not blank) or else its target; a link
// with an empty target and an unclosed "[[" stay as written.
std::string replace_wiki_links_with_labels(std::string_view text);

// The same walk with each link's display text (its label when not blank, else its target) given
// to `shown`, told whether it is a label, and replaced by what it answers.
std::string replace_wiki_links(std::string_view text,
                               const std::function<std::string(std::string_view text, bool labelled)>& shown);

}  // namespace norvi::aids
