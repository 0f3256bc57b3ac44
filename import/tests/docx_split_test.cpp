#include "import/docx_split.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvi::import {
namespace {

DocxParagraph plain(std::string text) { return {"", text, text, false}; }
DocxParagraph heading(int level, std::string text) {
  return {"heading" + std::to_string(level), text, std::string(static_cast<std::size_t>(level), '#') + " " + text, false};
}
DocxParagraph broken(std::string text) { return {"", text, text, true}; }

using Cards = std::vector<std::pair<std::string, std::string>>;  // title, body

Cards split(std::vector<DocxParagraph> paragraphs, DocxSplitOption option) {
  Cards out;
  for (const ImportCard& card : split_docx_paragraphs(std::move(paragraphs), option, "Book")) {
    EXPECT_TRUE(card.links.empty() && card.fields.empty());
    out.emplace_back(card.title, card.body);
  }
  return out;
}

TEST(DocxSplit, SuggestsTheFirstFittingWayToCut) {
  const struct {
    std::vector<DocxParagraph> paragraphs;
    DocxSplitOption suggestion;
  } cases[] = {
      {{}, DocxSplitOption::SingleCard},
      {{plain("a"), plain("b")}, DocxSplitOption::SingleCard},
      {{plain("a"), broken("b")}, DocxSplitOption::PageBreak},
      {{heading(1, "One"), heading(1, "Two"), broken("x")}, DocxSplitOption::Heading1},
      {{heading(1, "One"), heading(2, "A"), {"subtitle", "S", "## S", false}}, DocxSplitOption::Heading2},
      {{heading(1, "One"), {"heading1", "", "", false}, heading(2, "A")}, DocxSplitOption::SingleCard},
  };
  for (const auto& c : cases) EXPECT_EQ(suggest_docx_split(c.paragraphs), c.suggestion);
}

TEST(DocxSplit, CutsAtTheChosenSplitPoints) {
  const std::vector<DocxParagraph> document = {
      plain("Intro"),     {"heading1", " Part ", "# Part", false}, plain("p1"),      heading(2, "Scene"), plain("p2"),
      broken("after"),    heading(1, "Empty"),  heading(1, "End"), {"title", "T", "# T {.title}", false},
  };
  EXPECT_EQ(split(document, DocxSplitOption::Heading1),
            (Cards{{"Book", "Intro"}, {"Part", "p1\n\n## Scene\n\np2\n\nafter"}, {"Empty", ""}, {"End", "# T {.title}"}}));
  EXPECT_EQ(split(document, DocxSplitOption::Heading2),
            (Cards{{"Book", "Intro\n\n# Part\n\np1"}, {"Scene", "p2\n\nafter\n\n# Empty\n\n# End\n\n# T {.title}"}}));
  EXPECT_EQ(split(document, DocxSplitOption::PageBreak),
            (Cards{{"Book", "Intro\n\n# Part\n\np1\n\n## Scene\n\np2"}, {"Book", "after\n\n# Empty\n\n# End\n\n# T {.title}"}}));
  EXPECT_EQ(split(document, DocxSplitOption::SingleCard).size(), 1u);
}

TEST(DocxSplit, EdgesOfTheCut) {
  // A heading at the very start makes no card for the empty part before it; one at the end none after it.
  EXPECT_EQ(split({heading(1, "A"), plain("x"), heading(1, "B")}, DocxSplitOption::Heading1), (Cards{{"A", "x"}}));
  // A first heading equal to the first title and two headings in a row.
  EXPECT_EQ(split({heading(1, "Book"), heading(1, "Next"), plain("y")}, DocxSplitOption::Heading1),
            (Cards{{"Next", "y"}}));
  // A heading whose only content is a picture: its Markdown goes with it and the card has no title.
  EXPECT_EQ(split({{"heading1", " ", "# ![](attachments/import-image-001.png)", false}, plain("z")},
                  DocxSplitOption::Heading1),
            (Cards{{"Untitled", "z"}}));
  // A heading without text opens the next card with its Markdown; the title stays.
  EXPECT_EQ(split({plain("a"), {"heading1", "", "", true}, plain("b")}, DocxSplitOption::Heading1),
            (Cards{{"Book", "a"}, {"Book", "b"}}));
  EXPECT_EQ(split({}, DocxSplitOption::Heading1), (Cards{{"Book", ""}}));
  EXPECT_EQ(split({{"", "", "  - nested", false}}, DocxSplitOption::SingleCard), (Cards{{"Book", "- nested"}}));
}

TEST(DocxSplit, DefinitionsFollowTheBodiesThatReferToThem) {
  std::vector<ImportCard> cards = {new_import_card("A", "x[^1] y[^10] [@Smi20]  \n"), new_import_card("B", "z[^e1]"),
                                   new_import_card("C", "nothing"),
                                   new_import_card("D", "[^[^2] [@a]b] [@[x]] [@Zed"), new_import_card("E", "[^10]")};
  DocxNotes notes;
  notes.notes = {{"1", "one"}, {"10", "ten"}, {"2", "two"}, {"e1", "end"}};
  notes.citations = {{"Smi20", "Smith."}, {"Zed", "Z."}, {"a]b", "Bracketed."}, {"[x]", "Boxed."}};
  assemble_docx_plan(cards, notes);
  EXPECT_EQ(cards[0].body, "x[^1] y[^10] [@Smi20]\n\n[^1]: one\n[^10]: ten\n[@Smi20]: Smith.");
  EXPECT_EQ(cards[1].body, "z[^e1]\n\n[^e1]: end");
  EXPECT_EQ(cards[2].body, "nothing");
  // A reference inside another opening, tags that hold brackets, and one left open.
  EXPECT_EQ(cards[3].body, "[^[^2] [@a]b] [@[x]] [@Zed\n\n[^2]: two\n[@[x]]: Boxed.\n[@a]b]: Bracketed.");
  EXPECT_EQ(cards[4].body, "[^10]\n\n[^10]: ten");
}

}  // namespace
}  // namespace norvi::import
