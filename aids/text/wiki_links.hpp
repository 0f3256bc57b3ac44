#pragma once

#include <string>
#include <string_view>

namespace norvi::aids {

// The text with every wiki link ("[[", an inner text, the first "]]" after it) replaced by its
// display text: the label after the first "|" when it is not blank, else the target before it,
// both trimmed of white space. A link whose target is blank stays as written, and so does an
// "[[" without a "]]" after it, together with the rest of the text.
std::string replace_wiki_links_with_labels(std::string_view text);

}  // namespace norvi::aids
