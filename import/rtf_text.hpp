#pragma once

// Rich text (RTF) as card Markdown. The reader walks the text once, keeping a stack of groups:
// the tables and other destinations that hold no body text (fonts, colours, styles, document
// information, pictures, field instructions, every "\*" group) are left out; "\par" (and a
// backslash before a line break) ends a paragraph, and paragraphs are written one blank line
// apart; bold and italic become "**" and "*"; Unicode escapes ("\u" with its number, then as
// many fallback characters as "\uc" says are skipped) and hexadecimal bytes ("\'e9", read as
// Windows-1252) become their characters. Text never becomes live markup: it is written through
// import/markdown_text.hpp, as every importer's is.

#include <string>
#include <string_view>

namespace norvi::import {

std::string rtf_to_markdown(std::string_view rtf);

}  // namespace norvi::import
