#include "import/rtf_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace norvi::import {
namespace {

struct RtfCase {
  std::string_view rtf;
  std::string_view markdown;
};

TEST(RichText, ReadsTheTextOfADocumentAsMarkdown) {
  const RtfCase cases[] = {
      // A document as word processors write it: tables and generator left out, a backslash
      // before the line break ends the paragraph, a byte escape read as Windows-1252.
      {"{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
       "{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}\n"
       "\\pard\\tx720\\pardirnatural\\partightenfactor0\n\n\\f0\\fs24 \\cf0 Caf\\'e9 au lait\\\nSecond line}",
       "Caf\u00e9 au lait\n\nSecond line"},
      {"{\\rtf1 plain {\\b bold} and {\\i italic}\\par \\b\\i both\\b0\\i0  end}",
       "plain **bold** and *italic*\n\n***both*** end"},
      {"{\\rtf1 \\b bold \\b0 next{\\i  }\\plain x}", "**bold** next x"},
      // Unicode escapes with their fallback characters, a surrogate pair, \uc0.
      {"{\\rtf1 it\\uc1\\u8217?s \\u-10179?\\u-8704? \\uc0\\u233 x {\\uc2\\u8364 ab}c}",
       "it\u2019s \U0001F600 \u00e9x \u20acc"},
      {"{\\rtf1 \\'93quoted\\'94 \\'zzgone \\'e}", "\u201cquoted\u201d gone"},
      {"{\\rtf1 \\ldblquote Hi\\rdblquote\\emdash \\line two\\tab three\\~four}",
       "\u201cHi\u201d\u2014\ntwo\tthree\u00a0four"},
      {"{\\rtf1 {\\info{\\title T}{\\author A}}{\\*\\generator G;}{\\stylesheet{\\s1 Heading;}}"
       "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} text{\\pict\\pngblip 89504e47\\par}}",
       "link text"},
      // Text never becomes markup.
      {"{\\rtf1 \\{braces\\} back\\\\slash a*b_c [x] <script>}", "{braces} back\\slash a\\*b_c \\[x\\] \\<script>"},
      {"{\\rtf1 # not heading\\par - not list\\par 12. not ordered\\par > quote\\par     code?\\par ```}",
       "\\# not heading\n\n\\- not list\n\n12\\. not ordered\n\n\\> quote\n\ncode?\n\n\\`\\`\\`"},
      {"{\\rtf1 \\par\\par   one\\par\\par\\par two  \\par}", "one\n\ntwo"},
      {"{\\rtf1 a\\bin3 {}\\b}", "ab"},
      {"}}unbalanced{{ text\\", "unbalanced text"},
      {"", ""},
  };
  for (const RtfCase& c : cases) EXPECT_EQ(rtf_to_markdown(c.rtf), c.markdown) << c.rtf;
}

}  // namespace
}  // namespace norvi::import
