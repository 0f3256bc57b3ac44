#include "import/markdown_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "publish/html.hpp"
#include "publish/markdown.hpp"

namespace norvi::import {
namespace {

// Literal texts that Markdown would read as something else when written as they stand.
constexpr std::string_view kNastyTexts[] = {
    "Multiply 2*3*4",
    "Every *.html file and every *.css file",
    "# cd ${HOME} && echo ${VAR}",
    "#!/bin/sh",
    "1. not a list",
    "12) nor this",
    "2024. A year",
    "- dash\n+ plus\n* star",
    "> not quoted",
    "---",
    "Title\n===",
    "Title\n---",
    "___",
    "_ _ _",
    "* * *",
    "<script>alert(1)</script>",
    "<http://example.com>",
    "a <b> c",
    "x < y and y > z",
    "[link](http://example.com)",
    "![picture](a.png)",
    "[^1]: a note",
    "[ref]: /url",
    "`code` and ``more``",
    "```\nfenced\n```",
    "~~~ fence",
    "~~struck~~ and ~single~",
    "_under_ and __strong__ and snake_case_name",
    "word_ _word",
    "**bold** and *em*",
    "AT&T, &amp; &copy; &#38; &#x26;",
    "C:\\Users\\name and a\\*b and end\\",
    "back\\\\slash",
    "a | b | c\n--- | ---",
    "Set {#id .class}",
    "price: $5 {approx}",
    "line one\\\nline two",
    "    four spaces",
    "tab\tin the middle",
    "ends with a star *",
    "ends with an underscore _",
    "\u00e9t\u00e9_d\u00e9j\u00e0 *caf\u00e9* \u2014 \u201cquoted\u201d",
    "a*",
    "*",
    "&",
    "<",
};

// The literal text without the white space that opens its lines, which Markdown keeps nowhere.
std::string without_line_indents(std::string_view literal) {
  std::string out;
  bool line_start = true;
  for (const char c : literal) {
    if (line_start && (c == ' ' || c == '\t')) continue;
    line_start = c == '\n';
    out += c;
  }
  return out;
}

// What the renderer makes of literal text in a paragraph.
std::string paragraph_html(std::string_view literal) {
  return "<p>" + publish::escape_html(without_line_indents(literal)) + "</p>\n";
}

TEST(MarkdownText, LiteralTextReadsBackAsTheSameCharacters) {
  for (const std::string_view literal : kNastyTexts) {
    const std::string markdown = markdown_text(literal);
    // Lines of the text stay lines: a soft break renders as a line feed.
    EXPECT_EQ(publish::render_markdown_html(markdown), paragraph_html(literal)) << "markdown: " << markdown;
    // After a paragraph's first words, as later runs of a paragraph are written.
    const std::string after_words = markdown_text(literal, "Words ");
    EXPECT_EQ(publish::render_markdown_html("Words " + after_words), paragraph_html("Words " + std::string(literal)))
        << "markdown: Words " << after_words;
  }
}

TEST(MarkdownText, HeadingsAndListItemsKeepTheirText) {
  for (const std::string_view literal : kNastyTexts) {
    if (literal.find('\n') != std::string_view::npos) continue;  // a heading or item is one line
    const std::string heading = markdown_heading(2, markdown_text(literal, "## "));
    EXPECT_EQ(publish::render_markdown_html(heading), "<h2>" + publish::escape_html(without_line_indents(literal)) + "</h2>\n")
        << "markdown: " << heading;
    const std::string item = "- " + markdown_text(literal, "- ");
    EXPECT_EQ(publish::render_markdown_html(item),
              "<ul>\n<li>" + publish::escape_html(without_line_indents(literal)) + "</li>\n</ul>\n")
        << "markdown: " << item;
  }
}

TEST(MarkdownText, PiecesWrittenOneAfterAnotherReadBackAsTheirWhole) {
  // Runs of one paragraph are escaped one at a time, each knowing only what precedes it.
  const std::string_view pieces[] = {"Run ", "2*", "3 and *", ".html ", "snake_", "case", " #", "5 ", "&amp", ";"};
  std::string markdown, literal;
  for (const std::string_view piece : pieces) {
    append_markdown_text(markdown, piece);
    literal += piece;
  }
  EXPECT_EQ(publish::render_markdown_html(markdown), paragraph_html(literal)) << markdown;
}

TEST(MarkdownText, OrdinaryTextStaysAsItIs) {
  const std::string_view plain[] = {"It was a dark night.", "snake_case_name", "a * b", "C:\\Users", "AT&T corp",
                                    "1.5 litres", "x < 3", "100% sure (mostly)", "a - b"};
  for (const std::string_view text : plain) {
    EXPECT_EQ(markdown_text(text, "Before "), text);
  }
  EXPECT_EQ(markdown_text("Multiply 2*3*4"), "Multiply 2\\*3\\*4");
  EXPECT_EQ(markdown_text("# prompt"), "\\# prompt");
  EXPECT_EQ(markdown_text("1. one"), "1\\. one");
}

TEST(MarkdownText, InlineMarksGoAroundTheWordsNotTheSpaces) {
  EXPECT_EQ(wrap_inline_marks("*", " soft "), " *soft* ");
  EXPECT_EQ(wrap_inline_marks("**", "bold"), "**bold**");
  EXPECT_EQ(wrap_inline_marks("*", "  "), "  ");
  EXPECT_EQ(publish::render_markdown_html("a" + wrap_inline_marks("*", " b ") + "c"), "<p>a <em>b</em> c</p>\n");
}

}  // namespace
}  // namespace norvi::import
