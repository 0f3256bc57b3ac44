// The A5 PDF: the layout figures on a fixed manuscript (line height, page breaks, wrapping),
// the body lines, and the written file judged by qpdf and poppler.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <utility>

#include "publish/images.hpp"
#include "publish/pdf.hpp"
#include "publish/publish_file.hpp"
#include "publish/tests/support.hpp"

namespace norvi::publish::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::HasSubstr;

EffectiveTheme theme(std::uint32_t size, double spacing) { return EffectiveTheme{"Georgia", "1in", spacing, size}; }

std::string words(int count, const std::string& word) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? " " : "") + word;
  return text;
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The font families of a PDF as pdffonts lists them; every font must be an embedded subset
// with a character map to Unicode.
std::set<std::string> embedded_font_families(const fs::path& file) {
  std::string output;
  EXPECT_EQ(run_command("pdffonts \"" + file.string() + "\"", output), 0) << output;
  std::set<std::string> families;
  std::istringstream rows(output);
  std::string row;
  std::getline(rows, row);
  std::getline(rows, row);
  const std::regex subset("^[A-Z]{6}\\+(\\S+) .* yes +yes +yes +[0-9]+ +[0-9]+$");
  while (std::getline(rows, row)) {
    std::smatch found;
    EXPECT_TRUE(std::regex_match(row, found, subset)) << row;
    if (!found.empty()) families.insert(found[1].str());
  }
  return families;
}

TEST(PdfLayout, LinesOfAFixedManuscript) {
  const std::vector<ManuscriptEntry> entries{heading_entry("Part", "part"), card_entry("One", "first\nsecond"),
                                             card_entry("Two", std::nullopt)};
  const PdfLayout layout = pdf_layout(entries, theme(12, 2.0), false);
  const float line = 12 * 2 * 0.352778f;  // 8.4667 mm
  ASSERT_EQ(layout.lines.size(), 5u);
  EXPECT_EQ(layout.pages, 1);
  struct Expected {
    const char* text;
    float y;
    bool bold;
    float size;
  };
  const Expected expected[] = {
      {"Part", 195, true, 14},
      {"One", 195 - 2 * line, true, 15},
      {"first", 195 - 3.4f * line, false, 12},
      {"second", 195 - 4.4f * line, false, 12},
      {"Two", 195 - 6 * line, true, 15},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(layout.lines[i].text, expected[i].text);
    EXPECT_THAT(layout.lines[i].y_mm, FloatNear(expected[i].y, 0.001f)) << expected[i].text;
    EXPECT_EQ(layout.lines[i].bold, expected[i].bold);
    EXPECT_EQ(layout.lines[i].size_pt, expected[i].size);
    EXPECT_EQ(layout.lines[i].x_mm, 15);
  }
  EXPECT_THAT(pdf_layout({card_entry("a", "b")}, theme(12, 2.0), false).lines[1].y_mm, FloatNear(183.147f, 0.001f));
  // Below 4 mm the line height is 4 mm.
  EXPECT_THAT(pdf_layout({card_entry("a", "b")}, theme(8, 1.0), false).lines[1].y_mm, FloatNear(195 - 5.6f, 0.001f));
}

TEST(PdfLayout, PageBreaksBeforeTitlesAndLines) {
  // Size 10, spacing 1: L = 3.52778 < 4, so L = 4 mm; 45 lines of 4 mm fit between 195 and 15.
  std::string body;
  for (int i = 0; i < 60; ++i) body += "line\n";
  const PdfLayout layout = pdf_layout({card_entry("Long", body), card_entry("Next", "x")}, theme(10, 1.0), true);
  EXPECT_EQ(layout.lines.front().page, 2);  // after the cover page
  int last_on_first = 0;
  for (const PdfLine& line : layout.lines) {
    EXPECT_GE(line.y_mm, 15.0f) << line.text;
    if (line.page == 2) ++last_on_first;
  }
  // Title at 195, body from 189.4 down in 4 mm steps to the last baseline not below 15 + 4.
  EXPECT_EQ(last_on_first, 1 + 43);
  EXPECT_EQ(layout.lines[last_on_first].page, 3);
  EXPECT_EQ(layout.lines[last_on_first].y_mm, 195);
  // A title needs 2 L above the bottom limit, a body line L: the title may end a page.
  // L = 230 pt = 81.14 mm: a title fits at the top (2 L), its body line no longer (2.4 L).
  const PdfLayout tight = pdf_layout({card_entry("A", "x"), card_entry("B", "y")}, theme(230, 1.0), false);
  std::vector<int> pages;
  for (const PdfLine& line : tight.lines) pages.push_back(line.page);
  EXPECT_THAT(pages, ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(pdf_layout({}, theme(12, 2.0), true).pages, 2);
}

TEST(PdfLayout, BodyLinesWrapAt72Bytes) {
  struct Case {
    std::string body;
    std::vector<std::string> lines;
  };
  const std::string long_word(90, 'w');
  const Case cases[] = {
      {"one\n\ntwo", {"one", "", "two"}},
      {"one\n", {"one", ""}},
      {"   ", {""}},
      {"a\n\r\nb", {"a", "b"}},
      {words(13, "abcde"), {words(12, "abcde"), "abcde"}},
      {"x " + long_word + " y", {"x", long_word, "y"}},
      {"<callout label=\"tip\">Keep this</callout>", {"Keep this"}},
      {"<aside x <aside>in</aside>", {"<aside x in"}},
      {"<aside x <caption label=\"a\">c</caption>", {"c"}},
      {"*em* [^1] \u00e9\u00a0\u00e9", {"*em* [^1] \u00e9 \u00e9"}},
      // Code keeps its tags and escapes; an escaped tag is its text, an escape its character.
      {"`<callout>` \\<aside>x\\</aside> 1\\. \\*", {"`<callout>` <aside>x</aside> 1. *"}},
      {"```\n<caption>c</caption> \\*\n```", {"```", "<caption>c</caption> \\*", "```"}},
      {"<caption label=\"a\">a\\*b \\<kbd></caption>", {"a\\*b <kbd>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_body_lines(c.body), c.lines) << c.body;
  EXPECT_EQ(pdf_body_lines(words(13, "abcde"))[0].size(), 71u);
}

TEST(PdfFile, PassesQpdfIsA5AndPrintsItsScriptsInEmbeddedFonts) {
  TempFolder folder;
  const fs::path file = folder / "book.pdf";
  PublishOptions chosen;
  const std::string cover = encode_png(DecodedImage{30, 40, std::string(30 * 40 * 3, '\x40')});
  const PublishRenderContext context = publish_render_context(chosen, "/p", cover, "png");
  std::string body = "Greek \u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 and Cyrillic "
                     "\u041f\u0440\u0438\u0432\u0435\u0442, \u0153uvre \u2014 done.\n<callout>Called out</callout>";
  for (int i = 0; i < 40; ++i) body += "\nline " + std::to_string(i);
  auto written = publish_manuscript_file(file.string(), PublishFormat::pdf,
                                         {heading_entry("Part One", "part"), card_entry("Chapter \u00e9", body)}, context);
  ASSERT_TRUE(written.ok()) << written.message();

  std::string output;
  EXPECT_EQ(run_command("qpdf --check \"" + file.string() + "\"", output), 0) << output;
  ASSERT_EQ(run_command("pdfinfo \"" + file.string() + "\"", output), 0) << output;
  EXPECT_THAT(output, ::testing::ContainsRegex("Page size: +420 x 595.2[0-9]* pts \\(A5\\)"));
  EXPECT_THAT(output, ::testing::ContainsRegex("Pages: +4\n"));  // the cover, then 43 lines at 8.47 mm
  EXPECT_THAT(output, ::testing::ContainsRegex("Title: +Norvi manuscript"));
  ASSERT_EQ(run_command("pdftotext -f 2 -l 2 \"" + file.string() + "\" -", output), 0) << output;
  for (const char* piece : {"Part One", "Chapter \u00e9", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1",
                            "\u041f\u0440\u0438\u0432\u0435\u0442", "\u0153uvre \u2014 done.", "Called out"}) {
    EXPECT_THAT(output, HasSubstr(piece));
  }
  EXPECT_THAT(embedded_font_families(file), ::testing::IsSupersetOf({"LiberationSerif", "LiberationSerif-Bold"}));
}

// Every script of the manuscript printed with real glyphs: the fonts are embedded subsets with a
// text layer, and poppler reads back exactly the lines that were drawn, without a warning.
TEST(PdfFile, EveryScriptReadsBackFromEmbeddedSubsets) {
  TempFolder folder;
  const fs::path file = folder / "book.pdf";
  std::vector<ManuscriptEntry> entries = script_manuscript();
  // Hundreds of different characters: the text layer's character maps run past one block.
  std::string alphabets;
  for (const auto& [first, last] : {std::pair{0x00C0, 0x00FF}, std::pair{0x0391, 0x03C9}, std::pair{0x0410, 0x044F},
                                    std::pair{0x3041, 0x3093}, std::pair{0x30A1, 0x30F3}}) {
    for (char32_t c = first; c <= static_cast<char32_t>(last); ++c) {
      if (c == 0x03A2 || c == 0x00D7 || c == 0x00F7) continue;  // unassigned; the sign of a product
      if ((c - first) % 8 == 0) alphabets += ' ';
      alphabets += utf8(c);
    }
  }
  entries.push_back(card_entry("Alphabets", alphabets));
  const PublishRenderContext context = publish_render_context({}, "/p", std::nullopt, std::nullopt);
  auto written = publish_manuscript_file(file.string(), PublishFormat::pdf, entries, context);
  ASSERT_TRUE(written.ok()) << written.message();

  std::string output;
  EXPECT_EQ(run_command("qpdf --check \"" + file.string() + "\"", output), 0) << output;
  const fs::path text = folder / "book.txt";
  ASSERT_EQ(run_command("pdftotext -enc UTF-8 \"" + file.string() + "\" \"" + text.string() + "\"", output), 0);
  EXPECT_EQ(output, "");  // no warning
  std::vector<std::string> drawn;
  for (const PdfLine& line : pdf_layout(entries, context.theme, false).lines) {
    if (!line.text.empty()) drawn.push_back(line.text);
  }
  std::vector<std::string> read;
  std::istringstream lines(read_file(text));
  for (std::string line; std::getline(lines, line);) {
    std::erase(line, '\f');
    if (!line.empty()) read.push_back(line);
  }
  EXPECT_EQ(read, drawn);
  EXPECT_THAT(embedded_font_families(file),
              ::testing::IsSupersetOf({"LiberationSerif", "LiberationSerif-Bold", "IPAexMincho"}));
}

TEST(PdfFile, TheCoverPageComesOnlyFromADecodableCover) {
  TempFolder folder;
  const fs::path file = folder / "book.pdf";
  PublishOptions chosen;
  const PublishRenderContext context = publish_render_context(chosen, "/p", std::string("RIFF1234WEBPVP8 "), "webp");
  ASSERT_TRUE(publish_manuscript_file(file.string(), PublishFormat::pdf, {}, context).ok());
  std::string output;
  ASSERT_EQ(run_command("pdfinfo \"" + file.string() + "\"", output), 0) << output;
  EXPECT_THAT(output, ::testing::ContainsRegex("Pages: +1\n"));
  EXPECT_FALSE(publish_manuscript_file((folder / "no/such.pdf").string(), PublishFormat::pdf, {}, context).ok());
  // An empty manuscript with a cover: the cover page and an empty second page.
  const std::string cover = encode_png(DecodedImage{2, 2, std::string(2 * 2 * 3, '\x40')});
  const PublishRenderContext covered = publish_render_context(chosen, "/p", cover, "png");
  ASSERT_TRUE(publish_manuscript_file(file.string(), PublishFormat::pdf, {}, covered).ok());
  ASSERT_EQ(run_command("pdfinfo \"" + file.string() + "\"", output), 0) << output;
  EXPECT_THAT(output, ::testing::ContainsRegex("Pages: +2\n"));
}

}  // namespace
}  // namespace norvi::publish::testing
