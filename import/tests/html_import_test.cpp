/*
 * Checks the reading of outside HTML into an import plan from the bottom up: first the tree and
 * its text helpers, then the conversion of a page to Markdown, then whole sources. The import
 * tests write a page, a folder of pages or a web archive into a temporary folder, pass its path to
 * import_html_source and compare the plan's columns, cards, assets, warnings and skipped pages.
 * Two parsers with different rules are at work: the tree tests pin a strict reading that stops at
 * an error, while PagesAreReadByHtmlsRules pins a forgiving one. Pictures are recorded twice, as a
 * link in a card's body and as a Base64 asset of the plan, so a change to naming has to keep the
 * two in step.
 */
#include "import/html_import.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/base/base64.hpp"
#include "core/json/read.hpp"
#include "import/importer.hpp"
#include "import/tests/docx_fixture.hpp"
#include "import/xhtml_markdown.hpp"
#include "import/xhtml_tree.hpp"
#include "import/xml_tree.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write;

using TitledBodies = std::vector<std::pair<std::string, std::string>>;

// The titles and bodies of the cards of the plan's first column, in order.
TitledBodies first_column_cards(const records::ImportPlan& plan) {
  // Suits pages without front matter: columns come in the order Frontmatter, Story, Backmatter and
  // a column without cards is left out, so the first one is Story unless a card was sorted to the
  // front. The at() calls throw on a plan with no board or column, which fails the test instead of
  // reading past the end.
  TitledBodies cards;
  for (const records::ImportCard& card : plan.boards.at(0).columns.at(0).cards) cards.emplace_back(card.title, card.body);
  return cards;
}

// The tree as text: elements by name with their children in brackets, texts quoted.
std::string shape(const XhtmlElement& node) {
  // A text is a node without a name. The root has no name either, but no text of its own, so it
  // prints as its bare children; that is why the expected shapes below begin with a bracket, as in
  // [html[body['Hello']]].
  if (node.name.empty() && !node.text.empty()) return "'" + node.text + "'";
  std::string out = node.name;
  if (!node.children.empty()) {
    out += "[";
    for (std::size_t i = 0; i < node.children.size(); ++i) out += (i ? " " : "") + shape(node.children[i]);
    out += "]";
  }
  return out;
}

// The expected trees pin how this parser differs from a browser. A br is no void element, so in
// "<p>a<br>b</p>" it takes "b" as its child. A </div> with no div open closes the body, which puts
// the second paragraph beside the body, under html. A bare ampersand ends the reading: "AT" is
// kept, and " rocks" and the next paragraph are lost. Each entity makes a text node of its own,
// and an unknown one is dropped.
TEST(XhtmlTree, ReadsWhatPagesHoldAndStopsAtTheFirstSyntaxError) {
  const struct {
    std::string_view text;
    std::string tree;
  } cases[] = {
      {"Hello", "[html[body['Hello']]]"},
      {"<p>a<br>b</p>", "[html[body[p['a' br['b']]]]]"},
      {"<div><p>x</div>", "[html[body[div[p['x']]]]]"},
      {"<p>Tom &amp; Jerry&#8217;s&nbsp;&unknown;</p>", "[html[body[p['Tom ' '&' ' Jerry' '\xE2\x80\x99' 's' '\xC2\xA0']]]]"},
      {"<p>AT&T rocks</p><p>more</p>", "[html[body[p['AT']]]]"},
      {"<html><body><p>one</p></div><p>two</p></body></html>", "[html[body[p['one']] p['two']]]"},
      {"<!DOCTYPE html><?xml x?><html><!-- c --><body><![CDATA[<b>]]></body></html>", "[html[body['<b>']]]"},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(parse_xhtml_tree(c.text)), c.tree) << c.text;

  // Prefixes are cut from element and attribute names and attribute names are lowered, so
  // EPUB:Type becomes "type". An attribute without a value (bad) or without quotes (un=quoted) is
  // left out, and of two with one name the first stays, so "ok" is "1". The three at(0) calls step
  // from the root through html and body, which the parser adds itself.
  const XhtmlElement svg = parse_xhtml_tree("<svg:svg xlink:href='a' bad ok=\"1\" ok=\"2\" un=quoted EPUB:Type=\"x\"/>");
  const XhtmlElement& element = svg.children.at(0).children.at(0).children.at(0);
  EXPECT_EQ(element.name, "svg");
  EXPECT_EQ(element.attributes, (std::map<std::string, std::string>{{"href", "a"}, {"ok", "1"}, {"type", "x"}}));
  // A "=" without a name is passed over, and reading goes on after it.
  const XhtmlElement stray = parse_xhtml_tree("<p =\"x\" a=\"1\" =>t</p>");
  EXPECT_EQ(shape(stray), "[html[body[p['t']]]]");
  EXPECT_EQ(stray.children.at(0).children.at(0).children.at(0).attributes,
            (std::map<std::string, std::string>{{"a", "1"}}));
  // The attributes sit in a std::map, so they are written in alphabetical order: alt comes before
  // src although src is listed first here. Quotes and ampersands in a value are escaped, since it
  // is written between double quotes.
  XhtmlElement img;
  img.name = "img";
  img.attributes = {{"src", "a.png"}, {"alt", "\"Q\" & A"}};
  EXPECT_EQ(element_to_xhtml(img), "<img alt=\"&quot;Q&quot; &amp; A\" src=\"a.png\" />");
}

// The number of levels of the tree, the node itself counting as one.
std::size_t depth(const XhtmlElement& node) {
  // A leaf has no children to raise `deepest`, so it counts as 1. The recursion goes as deep as
  // the tree, so the test below can call it on 100,000 nested elements just because the parser
  // caps the depth.
  std::size_t deepest = 0;
  for (const XhtmlElement& child : node.children) deepest = std::max(deepest, depth(child));
  return deepest + 1;
}

// A page nested far deeper than the readers allow costs no deeper tree: what lies below the
// bound stays at the deepest level, and the page still becomes its card (the empty blocks that
// now stand beside the text leave the most empty lines the tidying keeps).
TEST(XhtmlTree, NestingBeyondTheBoundStaysAtTheDeepestLevel) {
  constexpr std::size_t kNested = 100000;
  std::string page = "<html><body><p>before</p>";
  for (std::size_t i = 0; i < kNested; ++i) page += "<div>";
  page += "deep";
  for (std::size_t i = 0; i < kNested; ++i) page += "</div>";
  page += "</body></html>";
  const XhtmlElement tree = parse_xhtml_tree(page);
  EXPECT_LE(depth(tree), kMaxXmlDepth + 2);
  // The text from below the bound is still there, in page order, and is joined to the earlier text
  // without a separator.
  EXPECT_EQ(element_text_content(tree), "beforedeep");

  TempFolder folder;
  const fs::path file = folder.path() / "deep.html";
  write(file, page);
  Result<records::ImportPlan> plan = import_html_source(file);
  ASSERT_TRUE(plan) << plan.message();
  EXPECT_EQ(plan->boards.at(0).columns.at(0).cards.at(0).body, "before\n\n\ndeep");
}

// The asset_file_name calls share `used` and must stay in this order, because each adds the name
// it returns. With pic.png and pic-2.png taken, the next is pic-3.png; the second ".hidden" gets
// its number at the end, since a leading dot starts no extension. A backslash parts folders as a
// slash does. The blank title element is passed over for the heading, whose inner spaces are
// squeezed to one.
TEST(XhtmlTree, TextTools) {
  EXPECT_EQ(html_title("<title> </title><h1> Chapter  One </h1>"), "Chapter One");
  EXPECT_EQ(html_title("<p>none</p>"), std::nullopt);
  std::set<std::string> used = {"pic.png", "pic-2.png"};
  EXPECT_EQ(asset_file_name("OEBPS\\Images\\pic.png", used), "pic-3.png");
  EXPECT_EQ(asset_file_name("", used), "asset.bin");
  EXPECT_EQ(asset_file_name(".hidden", used), ".hidden");
  EXPECT_EQ(asset_file_name(".hidden", used), ".hidden-2");
  // The header's name is matched without regard to case and with a space allowed before the colon;
  // the value comes back trimmed.
  EXPECT_EQ(mime_header_value("Content-Type: text/html; charset=utf-8\r\ncontent-location : page.htm", "Content-Location"),
            "page.htm");
  EXPECT_EQ(mime_header_value("no colon here", "x"), std::nullopt);
  EXPECT_EQ(matter_kind("  Title Page "), MatterKind::Front);
  EXPECT_EQ(matter_kind("Acknowledgements"), MatterKind::Back);
  EXPECT_EQ(matter_kind("Chapter 1"), MatterKind::Body);
  // A line break does not stand for the space in "Title Page", so this stays body matter. In the
  // next title "Cover" wins over "Index", a word that on its own sorts a page to the back, as the
  // folder test below shows.
  EXPECT_EQ(matter_kind("Title\nPage"), MatterKind::Body);
  EXPECT_EQ(matter_kind("The Cover of the Index"), MatterKind::Front);
  // A no-break space counts as white space here, and a run becomes one space even at the ends:
  // this function does not trim.
  EXPECT_EQ(squeeze_whitespace(" a \xC2\xA0\n b "), " a b ");
}

// Some expected results are easy to break. Text between two list items joins the item before it
// ("1. a x"). A link without an address leaves its text, while one without text is kept as [](u).
// A note reference is named by what follows the "#", so notes.xhtml#fn3 gives [^fn3]; a bare "#"
// gives none, leaves the text and warns. Text that would read as markup is escaped, but a star
// between spaces is not. Runs of empty lines are cut to two.
TEST(XhtmlMarkdown, PagesBecomeCardMarkdown) {
  const std::string png = base::base64_encode("PNG");
  const struct {
    std::string html;
    std::string markdown;
    std::vector<std::string> warnings;
  } cases[] = {
      {"<h1>One</h1><p>Hello <em>big</em> world.</p>", "# One\n\nHello *big* world.", {}},
      {"<body></body>", "", {}},
      {"<ol><li>a</li>x<li>b</li></ol><ul><li><b>c</b></li></ul>", "1. a x\n2. b\n\n- **c**", {}},
      {"<p>a<br/>b</p><hr/><p>c</p>", "a\nb\n\n\n---\n\nc", {}},
      {"<em>x</em> <em>y</em><p><em>x</em> <em>y</em></p>", "*x* *y*\n\n*x* *y*", {}},
      {"<table><tr><td>A</td>\n<td>B</td></tr></table>", "A B", {}},
      {"<p><a href=''> x </a> <a href='c2.xhtml#s'>x</a> <a href='u'></a></p>", "x [x](c2.xhtml#s) [](u)", {}},
      {"<p>Said<sup><a epub:type='noteref' href='notes.xhtml#fn3'>3</a></sup> <a epub:type='noteref' href='#'>4</a></p>"
       "<aside epub:type='footnote' id='fn3'><p>A  note <a href='#r'>back</a></p></aside><aside role='doc-endnote'>x</aside>",
       "Said[^fn3] 4\n\n\n[^fn3]: A note [back](#r)\n[^note]: x",
       {"a footnote reference could not be converted to [^id]"}},
      // A Markdown renderer's notes: the reference by its data attribute, the list by its own,
      // each item a note, the way back left out.
      {"<p>Rain.<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\" data-footnote-ref=\"\">1</a></sup></p>"
       "<section class=\"footnotes\" data-footnotes=\"\"><ol><li id=\"fn-1\"><p>Nobody slept. <a href=\"#fnref-1\" "
       "class=\"footnote-backref\" data-footnote-backref=\"\">\u21a9</a></p></li></ol></section>",
       "Rain.[^fn-1]\n\n\n[^fn-1]: Nobody slept.",
       {}},
      // Notes by their classes alone, and an item of a list that is not a list of notes.
      {"<p>Wind<a href=\"#n2\" class=\"footnote-ref\" id=\"r2\"><sup>2</sup></a></p><ol><li id=\"x\">kept</li></ol>"
       "<section class=\"footnotes footnotes-end-of-document\"><hr/><ol><li id=\"n2\"><p>From the west."
       "<a href=\"#r2\" class=\"footnote-back\">\u21a9</a></p></li></ol></section>",
       "Wind[^n2]\n\n1. kept\n\n\n[^n2]: From the west.",
       {}},
      {"<nav><ol><li>toc</li></ol></nav><script>x()</script><p>kept</p>", "kept",
       {"navigation markup was kept out of the card body"}},
      {"<p>&lt;script&gt;alert(1)&lt;/script&gt; * _x_</p>", "\\<script>alert(1)\\</script> * \\_x\\_", {}},
      {"<p>a</p>\n\n\n\n\n<p>b</p><br/><br/><br/><br/><p>c</p>", "a\n\nb\n\n\nc", {}},
      {"<img src=\"data:image/png;base64," + png + "\" alt=\"A\"/><img src=\"data:image/png;base64," + png + "\"/>"
       "<img src=\"data:image/png," + png + "\"/><img src=\"data:text/html;base64," + png + "\"/><img src=''/>",
       "![A](attachments/embedded.png)\n\n![](attachments/embedded-2.png)\n\n![](data:image/png," + png +
           ")\n\n![](data:text/html;base64," + png + ")",
       {"image could not be extracted: data:image/png," + png, "image could not be extracted: data:text/html;base64," + png}},
  };
  for (const auto& c : cases) {
    // Assets and used names start afresh for each case, because ImportPictures numbers new names
    // by what is already used. Within the last case the same data address appears twice and
    // becomes embedded.png and embedded-2.png; left over from an earlier case, the set would shift
    // those numbers.
    std::vector<records::ImportAsset> assets;
    std::set<std::string> used;
    ImportPictures pictures(assets, used);
    const ConvertedBody converted = html_document_to_markdown(c.html, MarkupRules::xhtml, "page.html", "", nullptr, pictures);
    EXPECT_EQ(converted.markdown, c.markdown) << c.html;
    EXPECT_EQ(converted.warnings, c.warnings) << c.html;
  }
}

TEST(XhtmlMarkdown, PicturesComeOnlyFromThePagesFolderAndOnlyWhenTheyAreImages) {
  TempFolder folder;
  const fs::path book = folder.path() / "book";
  write(book / "images" / "pic.png", "PNG");
  write(folder.path() / "secret.png", "SECRET");
  write(book / "notes.txt", "text");
  write(book / "fake.png.txt", "text");
  // The link lies in the page's folder and ends in .png, but it leads to a file outside. A check
  // of the written path alone would let it in, so this case holds the importer to where the path
  // really ends.
  fs::create_symlink(folder.path() / "secret.png", book / "linked.png");
  const std::string html = "<img src='images/pic.png' alt='p'/><img src='../secret.png'/><img src='" +
                           (folder.path() / "secret.png").string() +
                           "'/><img src='notes.txt'/><img src='linked.png'/><img src='http://example.com/a.png'/>"
                           "<img src='missing.png'/>";
  std::vector<records::ImportAsset> assets;
  std::set<std::string> used;
  ImportPictures pictures(assets, used);
  const ConvertedBody converted = html_document_to_markdown(html, MarkupRules::html, book / "page.html", book, nullptr, pictures);
  ASSERT_EQ(assets.size(), 1u);
  EXPECT_EQ(assets[0], (records::ImportAsset{"pic.png", base::base64_encode("PNG")}));
  // Seven pictures are asked for and one is taken. Each of the others warns once: the path
  // climbing out of the folder, the absolute path, the text file, the link leading outside, the
  // web address and the missing file.
  EXPECT_EQ(converted.warnings.size(), 6u);
  // The link to the picture is 25 characters, two line breaks make 27, and the 28th is the "!" of
  // the next one. So a refused picture still leaves an image in the Markdown instead of vanishing.
  EXPECT_EQ(converted.markdown.substr(0, 28), "![p](attachments/pic.png)\n\n!");
}

// Headings that are direct children of the body cut the page; the one inside the div stays in its
// card as "# nested". Text before the first heading and text under an empty heading both take the
// page's title. A heading loses its outer spaces but keeps the inner ones, as in "Part   One". The
// comparison of the whole JSON also pins the order of the columns and the empty members.
TEST(HtmlImport, APageIsCutAtItsHeadingsAndSortedByMatter) {
  TempFolder folder;
  const fs::path page = folder.path() / "Book.HTML";
  write(page, "<html><head><title>My Book</title></head><body>\n<p>Before</p><h1>Dedication</h1><p>For A.</p>"
              "<h1>  Part   One </h1><p>Text</p><div><h1>nested</h1></div><h1></h1><p>untitled</p>"
              "<h1>Epilogue</h1></body></html>");
  Result<records::ImportPlan> plan = import_html_source(page);
  ASSERT_TRUE(plan) << plan.message();
  EXPECT_EQ(json::to_compact(*plan),
            R"({"source":"html","title":"My Book","boards":[{"name":"Story","columns":[)"
            R"({"name":"Frontmatter","cards":[{"title":"Dedication","body":"For A.","fields":{},"links":[],"formatting":"normal"}]},)"
            R"({"name":"Story","cards":[{"title":"My Book","body":"Before","fields":{},"links":[],"formatting":"normal"},)"
            R"({"title":"Part   One","body":"Text\n\n# nested","fields":{},"links":[],"formatting":"normal"},)"
            R"({"title":"My Book","body":"untitled","fields":{},"links":[],"formatting":"normal"}]},)"
            R"({"name":"Backmatter","cards":[{"title":"Epilogue","body":"","fields":{},"links":[],"formatting":"normal"}]}]}],)"
            R"("warnings":[],"skipped":[],"fieldSchemas":[],"assets":[]})");

  // A file that exists is read as a page even with the ending .txt, and without a title element or
  // heading it is named after its stem. A missing .txt file is refused for its ending instead, as
  // SourcesItCannotReadFailWithTheirMessages shows.
  const fs::path plain = folder.path() / "notes.txt";
  write(plain, "just words");
  Result<records::ImportPlan> text = import_html_source(plain);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->title, "notes");
  EXPECT_EQ(text->boards[0].columns[0].cards[0].body, "just words");
}

// A page cut at its headings whose notes are listed once at its end: each card gets the notes it
// refers to, in the page's order, and the list itself stays with none of them.
TEST(HtmlImport, EachCutOfAPageGetsTheNotesItRefersTo) {
  TempFolder folder;
  const fs::path page = folder.path() / "Notes.html";
  write(page, "<html><body><h1>One</h1><p>a<a role='doc-noteref' href='#fn1'>1</a></p>"
              "<h1>Two</h1><p>b<a role='doc-noteref' href='#fn2'>2</a><a role='doc-noteref' href='#fn1'>1</a></p>"
              "<h1>Three</h1><p>c</p><section role='doc-endnotes'><aside role='doc-footnote' id='fn1'><p>First.</p></aside>"
              "<aside role='doc-footnote' id='fn2'><p>Second.</p></aside></section></body></html>");
  Result<records::ImportPlan> plan = import_html_source(page);
  ASSERT_TRUE(plan) << plan.message();
  // The note fn1 is copied into both cards that refer to it. "Two" refers to fn2 first, yet its
  // notes are listed fn1, fn2, as on the page. The section of notes stands under the heading
  // "Three", so it would end up in that card if it were not lifted out before the cut.
  EXPECT_EQ(first_column_cards(*plan), (TitledBodies{
                       {"One", "a[^fn1]\n\n\n[^fn1]: First."},
                       {"Two", "b[^fn2][^fn1]\n\n\n[^fn1]: First.\n[^fn2]: Second."},
                       {"Three", "c"}}));
}

// A published page holds each card in an article of its own: each becomes a card again.
TEST(HtmlImport, APageOfArticlesIsCutAtTheHeadingEachArticleHolds) {
  TempFolder folder;
  const fs::path page = folder.path() / "Book.html";
  write(page, "<html><head><title>Book</title></head><body><h2>Contents</h2><ul><li>One</li></ul>"
              "<article><h1>One</h1><p>First words.</p></article>"
              "<section><h1>Two</h1><p>Second words.</p><div><h1>kept inside</h1></div></section>"
              "<article><p>No heading here.</p></article></body></html>");
  Result<records::ImportPlan> plan = import_html_source(page);
  ASSERT_TRUE(plan) << plan.message();
  std::vector<std::pair<std::string, std::string>> cards;
  // Cards are gathered from all columns, so the test does not depend on how the leading "Contents"
  // part is sorted. That part is cards[0]; the article without a heading opens no card but adds
  // its text to "Two", the card before it.
  for (const records::ImportColumn& column : plan->boards.at(0).columns) {
    for (const records::ImportCard& card : column.cards) cards.emplace_back(card.title, card.body);
  }
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[1], (std::pair<std::string, std::string>{"One", "First words."}));
  EXPECT_EQ(cards[2].first, "Two");
  EXPECT_NE(cards[2].second.find("Second words."), std::string::npos);
  EXPECT_NE(cards[2].second.find("kept inside"), std::string::npos);
  EXPECT_NE(cards[2].second.find("No heading here."), std::string::npos);
}

// Pages are read by HTML's rules: void elements without a slash, end tags left out, stray end
// tags, raw text and bare ampersands lose nothing, and a page written into one wrapper is cut at
// the wrapper's headings.
TEST(HtmlImport, PagesAreReadByHtmlsRules) {
  // These cases are the counterpart of the strict tree test above: here br takes no children, an
  // open paragraph ends at the next paragraph or heading, and "AT&T" is kept whole. The <h1>
  // inside the script is raw text and must not cut the page. The stray </div> is ignored, and text
  // after </body> joins the last paragraph, which gives "endafter".
  TempFolder folder;
  const struct {
    std::string html;
    std::vector<std::pair<std::string, std::string>> cards;
  } cases[] = {
      {"<h1>First</h1><p>One<br>two<p>Three<h1>Second</h1><p>Four", {{"First", "One\ntwo\n\nThree"}, {"Second", "Four"}}},
      {"<html><body><div class=\"WordSection1\">\n<h1>A</h1><p>x<img src=\"p.png\" alt=\"\">y</p>\n<h1>B</h1>"
       "<ul><li>one<li>two</ul></div></body></html>",
       {{"A", ""}, {"A", "x![](attachments/p.png)y"}, {"B", "- one\n- two"}}},
      {"<h1>T</h1><script>if (a<b) document.write('<h1>')</script><p>AT&T &amp; co</p></div><p>end</body>after",
       {{"T", "AT&T & co\n\nendafter"}}},
  };
  for (const auto& c : cases) {
    const fs::path page = folder.path() / "page.html";
    write(page, c.html);
    // The second case shows p.png, so it has to lie beside the page; a missing picture would add a
    // warning and fail the check for none below.
    write(folder.path() / "p.png", "PNG");
    Result<records::ImportPlan> plan = import_html_source(page);
    ASSERT_TRUE(plan) << plan.message();
    std::vector<std::pair<std::string, std::string>> cards;
    for (const records::ImportCard& card : plan->boards.at(0).columns.at(0).cards) cards.emplace_back(card.title, card.body);
    EXPECT_EQ(cards, c.cards) << c.html;
    EXPECT_EQ(plan->warnings, std::vector<std::string>()) << c.html;
  }
}

// The files cover what a folder import takes and leaves. Endings match in either case, but
// nav.xhtml and the page in the subfolder make no card. The plan is named after a page's title,
// not after the folder "My Novel". The heading "The  Voyage" matches that title once its spaces
// are squeezed, so it is dropped from the body.
TEST(HtmlImport, AFolderOfPagesMakesOneCardAPageIndexFirst) {
  TempFolder folder;
  const fs::path root = folder.path() / "My Novel";
  write(root / "chapter1.html", "<p>one</p>");
  write(root / "Chapter2.HTML",
        "<html><head><title>The Voyage</title></head><body><h1>The  Voyage</h1><p>two <img src='cover.jpg'/></p></body></html>");
  write(root / "chapter3.html", "<body><div><h2>Landfall</h2><p>three</p></div></body>");
  write(root / "Index.htm", "<p>index</p>");
  write(root / "nav.xhtml", "<p>nav</p>");
  write(root / "cover.jpg", "JPG");
  write(root / "bad.html", "\xFF\xFE");
  write(root / "sub" / "deep.html", "<p>deep</p>");
  Result<records::ImportPlan> plan = import_html_source(root);
  ASSERT_TRUE(plan) << plan.message();
  EXPECT_EQ(plan->title, "The Voyage");
  // Pages in the order Index.htm, Chapter2.HTML, chapter1.html; "Index" is back matter.
  std::vector<std::string> titles;
  for (const records::ImportColumn& column : plan->boards[0].columns) {
    for (const records::ImportCard& card : column.cards) titles.push_back(column.name + ": " + card.title);
  }
  // A page's heading that names its card is its title, not the start of its body.
  EXPECT_EQ(titles, (std::vector<std::string>{"Story: The Voyage", "Story: chapter1", "Story: Landfall", "Backmatter: Index"}));
  EXPECT_EQ(plan->boards[0].columns[0].cards[0].body, "two ![](attachments/cover.jpg)");
  EXPECT_EQ(plan->boards[0].columns[0].cards[2].body, "three");
  // One page that is not valid UTF-8 does not fail the import: it is listed with its path and the
  // reason, and the other pages still become cards.
  ASSERT_EQ(plan->skipped.size(), 1u);
  EXPECT_EQ(plan->skipped[0].path, (root / "bad.html").string());
  EXPECT_EQ(plan->skipped[0].reason,
            "stream did not contain valid UTF-8: it is UTF-16 text (little-endian, with a byte-order mark); save it as "
            "UTF-8 text");
  ASSERT_EQ(plan->assets.size(), 1u);
}

TEST(HtmlImport, AWebArchiveGivesItsPageAndItsPictures) {
  TempFolder folder;
  const std::string picture = base::base64_encode(std::string(100, 'P'));
  std::string wrapped;
  // 100 bytes make 136 Base64 characters, so the loop writes seven lines, the last of 16. The
  // asset below must equal the unbroken `picture`, which shows that the line breaks are gone from
  // what is stored.
  for (std::size_t i = 0; i < picture.size(); i += 20) wrapped += picture.substr(i, 20) + "\r\n";
  const fs::path archive = folder.path() / "scan.MHT";
  write(archive, "MIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n\tboundary=\"----=_Part\"\r\n\r\n"
                 "------=_Part\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: Quoted-Printable\r\n\r\n"
                 "<h1>Caf=C3=A9</h1><p>a=\r\nb =3D =ZZ =E9 <img src=3D\"http://x/pic.png\"/></p>\r\n"
                 "------=_Part\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
                 "Content-Location: http://x/pic.png\r\n\r\n" + wrapped +
                 "------=_Part\r\nContent-Type: image/png\r\n\r\nsecond\r\n"
                 "------=_Part\r\nContent-Type: image/gif\r\n\r\nthird\r\n"
                 "------=_Part\r\nContent-Type: text/html\r\n\r\n<p>ignored</p>\r\n------=_Part--\r\n");
  Result<records::ImportPlan> plan = import_html_source(archive);
  ASSERT_TRUE(plan) << plan.message();
  const records::ImportCard& card = plan->boards[0].columns[0].cards.at(0);
  EXPECT_EQ(card.title, "Caf\xC3\xA9");
  // The "=" at the line's end is a soft break, so "a" and "b" join; =3D is an equals sign; =ZZ is
  // no hex pair and stays. =E9 decodes to a byte that is not valid UTF-8 on its own and turns into
  // the replacement character. The picture's address is quoted-printable too, so it can be matched
  // only after decoding.
  EXPECT_EQ(card.body, "ab = =ZZ \xEF\xBF\xBD ![](attachments/pic.png)");
  EXPECT_EQ(plan->warnings, std::vector<std::string>());
  // The pictures the page does not show are kept too, named after their type.
  ASSERT_EQ(plan->assets.size(), 3u);
  EXPECT_EQ(plan->assets[0], (records::ImportAsset{"pic.png", picture}));
  EXPECT_EQ(plan->assets[1].file_name, "embedded.png");
  EXPECT_EQ(plan->assets[2].file_name, "embedded.gif");
}

// The pictures of an archive are found by the page's addresses: as written, relative to the
// page's own address, or by content id; every page heading cuts.
TEST(HtmlImport, AWebArchivesPagePointsAtItsOwnPictures) {
  TempFolder folder;
  const fs::path archive = folder.path() / "saved.mht";
  const std::string png = base::base64_encode("PNGBYTES");
  write(archive, "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"B\"\r\n\r\n"
                 "--B\r\nContent-Type: text/html; charset=\"utf-8\"\r\nContent-Location: file:///C:/Docs/Book.htm\r\n\r\n"
                 "<html><body><h1>One</h1><p>a<img src=\"Book_files/image001.png\"></p><h1>Two</h1>"
                 "<p><img src=\"cid:pic2@x\"><img src=\"file:///C:/Docs/Book_files/image001.png\"></p>"
                 "<h1>Three</h1><p><img src=\"https://e.org/pic%203\"></p></body></html>\r\n"
                 "--B\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
                 "Content-Location: file:///C:/Docs/Book_files/image001.png\r\n\r\n" + png + "\r\n"
                 "--B\r\nContent-Type: image/jpeg\r\nContent-ID: <pic2@x>\r\n\r\nJPG\r\n"
                 "--B\r\nContent-Type: image/gif\r\nContent-Location: https://e.org/pic 3\r\n\r\nGIF\r\n--B--\r\n");
  Result<records::ImportPlan> plan = import_html_source(archive);
  ASSERT_TRUE(plan) << plan.message();
  EXPECT_EQ(first_column_cards(*plan), (TitledBodies{
                       {"One", "a![](attachments/image001.png)"},
                       {"Two", "![](attachments/embedded.jpg)![](attachments/image001.png)"},
                       {"Three", "![](attachments/pic 3.gif)"}}));
  EXPECT_EQ(plan->warnings, std::vector<std::string>());
  ASSERT_EQ(plan->assets.size(), 3u);
  EXPECT_EQ(plan->assets[0], (records::ImportAsset{"image001.png", png}));
  EXPECT_EQ(plan->assets[1], (records::ImportAsset{"embedded.jpg", base::base64_encode("JPG")}));
  EXPECT_EQ(plan->assets[2].file_name, "pic 3.gif");
}

// A web archive's Base64 part is decoded with its white space passed over, by the rules of
// canonical Base64; a part that breaks them is kept as it is written.
TEST(HtmlImport, AWebArchivesBase64PartsDecodeByTheCanonicalRules) {
  // Canonical means that the unused bits must be zero. "QQ==" holds 010000 010000: the first eight
  // bits are "A" and the last four are zero. In "QR==" the second symbol is 010001, so a one is
  // left over and the part is kept as its four characters. White space is taken out before the
  // length is checked, so "Q\tQ =\r\n=" counts as "QQ==".
  const struct {
    std::string body;
    std::string bytes;
  } cases[] = {
      {"UE5H\r\nQllU\r\nRVM=", "PNGBYTES"},
      {"UE5HQllURVM=", "PNGBYTES"},
      {"Q\tQ =\r\n=", "A"},
      {"QUJD", "ABC"},
      {"QQ==QUJD", "QQ==QUJD"},  // padding before the end
      {"QUJ", "QUJ"},            // a length that is no multiple of four
      {"QR==", "QR=="},          // bits set past the last byte
      {"QU*D", "QU*D"},          // a symbol outside the alphabet
      {"Q\xc3\xa9JD", "Q\xc3\xa9JD"},
  };
  TempFolder folder;
  for (const auto& [body, bytes] : cases) {
    const fs::path archive = folder.path() / "part.mht";
    write(archive, "Content-Type: multipart/related; boundary=\"B\"\r\n\r\n"
                   "--B\r\nContent-Type: text/html\r\n\r\n<p><img src=\"pic.png\"></p>\r\n"
                   "--B\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-Location: pic.png\r\n\r\n" +
                       body + "\r\n--B--\r\n");
    Result<records::ImportPlan> plan = import_html_source(archive);
    ASSERT_TRUE(plan) << plan.message();
    ASSERT_EQ(plan->assets.size(), 1u) << body;
    // The plan holds Base64 in either case, so a part that was not decoded shows up as the
    // encoding of its own text, not as the text itself.
    EXPECT_EQ(plan->assets[0], (records::ImportAsset{"pic.png", base::base64_encode(bytes)})) << body;
  }
}

// A page saved in the character set of a word processor is read in that set.
TEST(HtmlImport, AWebArchivesPageIsReadInItsCharacterSet) {
  TempFolder folder;
  const fs::path archive = folder.path() / "word.mht";
  // The bytes 93 and 94 are curly quotes in windows-1252 but control characters in ISO 8859-1, so
  // they tell the two sets apart, which E9 alone would not.
  write(archive, "Content-Type: multipart/related; boundary=\"B\"\r\n\r\n"
                 "--B\r\nContent-Type: text/html; charset=\"windows-1252\"\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                 "<p>Caf=E9 =93quoted=94</p>\r\n--B--\r\n");
  EXPECT_EQ(import_html_source(archive)->boards.at(0).columns.at(0).cards.at(0).body, "Caf\u00e9 \u201cquoted\u201d");
}

// The cases also pin the order of the checks: lost.html has a fitting ending and fails when it is
// opened, while lost.txt is refused for its ending although it is missing too. The folder "empty"
// does hold a file, just no page. A folder named old.mht is read as a folder of pages, so being a
// folder counts before the ending.
TEST(HtmlImport, SourcesItCannotReadFailWithTheirMessages) {
  TempFolder folder;
  write(folder.path() / "empty" / "notes.txt", "x");
  write(folder.path() / "plain.mht", "Content-Type: text/html\r\n\r\n<p>x</p>");
  write(folder.path() / "nohtml.mhtml", "boundary=b\r\n--b\r\nContent-Type: image/png\r\n\r\nx\r\n--b--");
  fs::create_directories(folder.path() / "old.mht");
  write(folder.path() / "old.mht" / "a.html", "<p>a folder</p>");
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {folder.path() / "lost.html", "No such file or directory (os error 2)"},
      {folder.path() / "lost.txt", "expected an .html, .htm, .mhtml, or .mht file, or an HTML folder"},
      {folder.path() / "empty", "no .html or .htm files were found in that folder"},
      {folder.path() / "plain.mht", "MHTML is missing a MIME boundary"},
      {folder.path() / "nohtml.mhtml", "MHTML did not contain an HTML part"},
  };
  for (const auto& c : cases) {
    Result<records::ImportPlan> plan = import_html_source(c.path);
    ASSERT_FALSE(plan) << c.path;
    EXPECT_EQ(plan.message(), c.message) << c.path;
  }
  EXPECT_TRUE(import_html_source(folder.path() / "old.mht"));
  // Through the service the same message comes back with "cannot import", the path and a colon
  // before it, so the importer's own messages need not name the file.
  Result<records::ImportPlan, ImportReadError> through_service = ProjectImporter().read_import_plan(
      folder.path() / "lost.txt", records::ImportSourceKind::Html, records::DocxSplitOption::SingleCard);
  EXPECT_EQ(through_service.message(), "cannot import " + (folder.path() / "lost.txt").string() +
                                           ": expected an .html, .htm, .mhtml, or .mht file, or an HTML folder");
}

// An "=" without two usable characters after it is kept as written: "=ZZ", "x=4" and a lone "=".
// The pair is read as a hexadecimal number that may carry a plus sign, so "=+A" is 10, a line
// feed. Bytes outside ASCII pass through unchanged, and a soft break may end in a bare line feed.
TEST(HtmlImport, QuotedPrintableBodies) {
  const struct {
    std::string_view body;
    std::string bytes;
  } cases[] = {
      {"a=\r\nb", "ab"}, {"a=\nb", "ab"}, {"=41", "A"}, {"=C3=A9", "\xC3\xA9"}, {"\xC3\xA9", "\xC3\xA9"},
      {"=ZZ", "=ZZ"},    {"x=4", "x=4"},  {"=+A", "\n"}, {"=", "="},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_quoted_printable(c.body), c.bytes) << c.body;
}

}  // namespace
}  // namespace norvi::import
