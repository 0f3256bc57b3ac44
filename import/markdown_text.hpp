#pragma once

// Text taken from a source that is not Markdown (a Word document, a web page, a book, a script)
// written as card Markdown that reads back as the same characters: every importer that turns
// such text into Markdown writes it through here, so a "*" between digits, a "#" that opens a
// line, "1." at a line's start, "<", "[", "`" or an entity such as "&amp;" never becomes markup,
// and a heading's text is never taken as its attributes. White space at a line's start is left
// out: Markdown keeps none there, and four columns of it would open code.
//
// Only what would mean something is escaped, so the text stays readable: "snake_case" and
// "a * b" stay as they are, "2*3" becomes "2\*3". What comes after the text is not known, so a
// mark at the text's end is escaped as if anything could follow.

#include <string>
#include <string_view>

namespace norvi::import {

// `text` as Markdown, written after `before` (the Markdown that precedes it; only its last line
// counts: a line that so far holds only block marks, such as "> " or "- ", is still at its
// start).
std::string markdown_text(std::string_view text, std::string_view before = {});

// Appends `text` to `out` as Markdown, `out` being what precedes it.
void append_markdown_text(std::string& out, std::string_view text);

// A heading of that level (1 to 6) with `content` (Markdown) as its text: text that ends in
// "}" is followed by an empty attribute block, so none of it is read as the heading's attributes.
std::string markdown_heading(int level, std::string_view content);

// `inner` (Markdown) between a pair of inline marks ("*", "**", "~~"), the white space at its
// ends kept outside the marks, where Markdown needs it to read them as a pair; blank text gets no
// marks.
std::string wrap_inline_marks(std::string_view mark, std::string_view inner);

}  // namespace norvi::import
