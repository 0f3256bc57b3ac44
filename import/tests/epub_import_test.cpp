/*
 * Writes small EPUB archives, imports them with import_epub and checks the plan that results: how
 * the contents become columns and cards, what text each card gets, and which fields, assets,
 * sections and warnings come with it. Strings supply the package document, the contents and the
 * pages; book() zips them into the fixture's temporary folder, and layout() flattens the first
 * board into lines that can be compared at once. Later tests cover older books, contents that
 * disagree with the spine and refused files. The last one needs no archive and checks how paths
 * inside a book are normalised.
 */
#include "import/epub_import.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/base/base64.hpp"
#include "core/json/read.hpp"
#include "import/tests/docx_fixture.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TempFolder;
using testing::write_zip;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Names the package document in OEBPS, so addresses in the manifests below are relative to that
// folder, and the books have to store their files there.
constexpr std::string_view kContainer =
    R"(<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">)"
    R"(<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>)";

// The body is inserted as it stands, which lets a test pass markup that is not well-formed. The
// epub prefix must be declared here, because the contents and notes use epub:type.
std::string page(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>t</title></head><body>" +
         std::string(body) + "</body></html>";
}

// A book with a cover, metadata, parts in its table of contents, two entries in one document, a
// picture, a note and a missing picture.
Entries book3() {
  // "Series" comes first, but the refinement marks the second title as the main one, and that has
  // to win over the order. The blank creator must not leave an empty name in the author list. The
  // description is escaped HTML and is expected as plain text with single blanks. The dedication
  // is in the manifest and not in the spine, so just the contents lead to it.
  const std::string opf =
      R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">)"
      R"(<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title id="t2">Series</dc:title>)"
      R"(<dc:title id="t1"> The Harbour </dc:title><meta refines="#t1" property="title-type">main</meta>)"
      R"(<dc:creator>Mara Lind</dc:creator><dc:creator> </dc:creator><dc:creator>Ove Berg</dc:creator>)"
      R"(<dc:description>&lt;p&gt;A  story &lt;b&gt;of&lt;/b&gt; ships.&lt;/p&gt;</dc:description>)"
      R"(<dc:identifier id="id">urn:isbn:1</dc:identifier><dc:language>en</dc:language></metadata><manifest>)"
      R"(<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>)"
      R"(<item id="cimg" href="images/cover.jpg" media-type="image/jpeg" properties="cover-image"/>)"
      R"(<item id="cover" href="text/cover.xhtml" media-type="application/xhtml+xml"/>)"
      R"(<item id="c1" href="text/c1.xhtml" media-type="application/xhtml+xml"/>)"
      R"(<item id="c2" href="text/c2.xhtml" media-type="application/xhtml+xml"/>)"
      R"(<item id="ack" href="text/ack.xhtml" media-type="application/xhtml+xml"/>)"
      R"(<item id="ded" href="text/ded.xhtml" media-type="application/xhtml+xml"/>)"
      R"(</manifest><spine><itemref idref="cover"/><itemref idref="c1"/><itemref idref="c2"/><itemref idref="ack"/></spine></package>)";
  // "Part One" is a heading without an address, while "Part Two" points to the start of c2.xhtml,
  // a document whose chapters belong to two different parts. The landmarks give the kinds of the
  // cover and the dedication, which puts both in the front matter.
  const std::string nav = page(
      R"(<nav epub:type="toc"><ol><li><a href="text/cover.xhtml">Cover</a></li><li><a href="text/ded.xhtml">For Ove</a></li>)"
      R"(<li><span>Part  One</span><ol><li><a href="text/c1.xhtml">Chapter 1</a></li><li><a href="text/c2.xhtml#a">Chapter 2</a></li></ol></li>)"
      R"(<li><a href="text/c2.xhtml">Part Two</a><ol><li><a href="text/c2.xhtml#b">Chapter 3</a></li></ol></li>)"
      R"(<li><a href="text/ack.xhtml">Acknowledgements</a></li></ol></nav>)"
      R"(<nav epub:type="landmarks"><ol><li><a epub:type="cover" href="text/cover.xhtml">Cover</a></li>)"
      R"(<li><a epub:type="dedication" href="text/ded.xhtml">Dedication</a></li></ol></nav>)");
  // The container has to stay second, because the test for unreadable books removes it by
  // position. The first chapter shows images/gone.png, which is left out of the list on purpose.
  return {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml", std::string(kContainer)},
      {"OEBPS/content.opf", opf},
      {"OEBPS/nav.xhtml", nav},
      {"OEBPS/images/cover.jpg", "JPEG"},
      {"OEBPS/images/a.png", "PNG"},
      {"OEBPS/text/cover.xhtml", page("<img src=\"../images/cover.jpg\"/>")},
      {"OEBPS/text/c1.xhtml",
       page("<h1>Chapter 1</h1><p>Mara <em>watched</em>.<a epub:type=\"noteref\" href=\"#n1\">1</a></p>"
            "<img src=\"../images/a.png\" alt=\"A\"/><img src=\"../images/gone.png\"/>"
            "<aside epub:type=\"footnote\" id=\"n1\"><p>The  note.</p></aside>")},
      {"OEBPS/text/c2.xhtml", page("<h2 id=\"a\">Two</h2><p>second</p><h2 id=\"b\">Three</h2><p>third</p>")},
      {"OEBPS/text/ack.xhtml", page("<p>Thanks.</p>")},
      {"OEBPS/text/ded.xhtml", page("<p>For Ove.</p>")},
  };
}

// Gives one line per column, such as "Story: [One] [Two]", so a single comparison covers names,
// order and grouping. Using at(0) turns a plan without boards into an exception that the test
// reports, instead of undefined behaviour.
std::string layout(const records::ImportPlan& plan) {
  std::string out;
  for (const records::ImportColumn& column : plan.boards.at(0).columns) {
    out += column.name + ":";
    for (const records::ImportCard& card : column.cards) out += " [" + card.title + "]";
    out += "\n";
  }
  return out;
}

class EpubImport : public ::testing::Test {
 protected:
  // A test that needs several books passes a name for each, since they share the folder and the
  // default name would make them overwrite one another.
  fs::path book(const Entries& entries, std::string_view name = "book.epub") {
    const fs::path file = folder_.path() / std::string(name);
    write_zip(file, entries);
    return file;
  }
  TempFolder folder_;
};

TEST_F(EpubImport, TheTableOfContentsShapesTheBoard) {
  // One book exercises most of the mapping: entries outside the parts go to Frontmatter or
  // Backmatter, and each part becomes a column of its own.
  Result<records::ImportPlan> plan = import_epub(book(book3()));
  ASSERT_TRUE(plan) << plan.message();
  // The JSON form serves twice, as extra output when the layout differs and for the check of the
  // nested sections at the end.
  const std::string shown = json::to_compact(*plan);
  EXPECT_EQ(plan->title, "The Harbour");
  // "Part Two" has no text before its first chapter, so it gives a column and no card.
  // Acknowledgements goes to the back although no landmark names it.
  EXPECT_EQ(layout(*plan),
            "Frontmatter: [Cover] [For Ove]\nPart One: [Chapter 1] [Chapter 2]\nPart Two: [Chapter 3]\nBackmatter: [Acknowledgements]\n")
      << shown;
  const auto& columns = plan->boards[0].columns;
  const records::ImportCard& cover = columns[0].cards[0];
  EXPECT_EQ(cover.body, "![](attachments/cover.jpg)");
  // The book's metadata is carried by the first card as fields. Creators are joined with a comma
  // in the order of the package document.
  EXPECT_EQ(cover.fields, (model::CardFields{{"author", std::string("Mara Lind, Ove Berg")},
                                             {"description", std::string("A story of ships.")},
                                             {"identifier", std::string("urn:isbn:1")},
                                             {"language", std::string("en")}}));
  // Each field key on the card needs a schema with its display name, otherwise the board would
  // hold values without a matching definition.
  EXPECT_EQ(plan->field_schemas, (std::vector<records::ImportFieldSchema>{
                                     {"author", "Author"}, {"description", "Description"}, {"identifier", "Identifier"},
                                     {"language", "Language"}}));
  // The heading is gone because it repeats the card's title. The note reference becomes [^n1] and
  // its text is added at the end of the same card with blanks collapsed. A picture that is not in
  // the book keeps its address as written, so the place where it belonged can still be seen.
  EXPECT_EQ(columns[1].cards[0].body,
            "Mara *watched*.[^n1]\n\n![A](attachments/a.png)\n\n![](../images/gone.png)\n\n\n[^n1]: The note.");
  // The heading stays here because "Two" differs from the title "Chapter 2" given by the contents.
  // The text ends at the element with the id "b", where the next entry starts.
  EXPECT_EQ(columns[1].cards[1].body, "## Two\n\nsecond");
  EXPECT_EQ(columns[2].cards[0].body, "## Three\n\nthird");
  // One missing picture gives two warnings, one for the lookup in the archive and one for the
  // extraction.
  EXPECT_EQ(plan->warnings, (std::vector<std::string>{"EPUB image not found: ../images/gone.png",
                                                      "image could not be extracted: ../images/gone.png"}));
  ASSERT_EQ(plan->assets.size(), 2u);
  EXPECT_EQ(plan->assets[0], (records::ImportAsset{"cover.jpg", base::base64_encode("JPEG")}));
  EXPECT_EQ(plan->assets[1].file_name, "a.png");
  // A part's name is put on its section as well as on its column, while the sections around
  // Frontmatter and Backmatter have an empty name. The order is that of the columns.
  EXPECT_THAT(shown, HasSubstr(R"("sections":{"name":"","children":{"type":"sections","items":[)"
                               R"({"name":"","children":{"type":"columns","columnNames":["Frontmatter"]}},)"
                               R"({"name":"Part One","children":{"type":"columns","columnNames":["Part One"]}},)"
                               R"({"name":"Part Two","children":{"type":"columns","columnNames":["Part Two"]}},)"
                               R"({"name":"","children":{"type":"columns","columnNames":["Backmatter"]}}]}})"));
}

// One document per part, each chapter a section inside the part's section (as pandoc writes a
// book), its notes listed at the end: every chapter gets its own text and its own notes, and a
// picture two chapters show is one asset.
TEST_F(EpubImport, ChaptersInsideOnePartAreCutApartWithTheirNotes) {
  const std::string opf =
      R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0"><metadata/><manifest>)"
      R"(<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>)"
      R"(<item id="p1" href="p1.xhtml" media-type="application/xhtml+xml"/>)"
      R"(<item id="p2" href="p2.xhtml" media-type="application/xhtml+xml"/>)"
      R"(</manifest><spine><itemref idref="p1"/><itemref idref="p2"/></spine></package>)";
  // The entries of a part point into one document, so the chapters can be told apart by their
  // fragments alone.
  const std::string nav = page(
      R"(<nav epub:type="toc"><ol><li><a href="p1.xhtml#part-one">Part One</a><ol>)"
      R"(<li><a href="p1.xhtml#c1">One</a></li><li><a href="p1.xhtml#c2">Two</a></li><li><a href="p1.xhtml#c3">Three</a></li></ol></li>)"
      R"(<li><a href="p2.xhtml#part-two">Part Two</a><ol><li><a href="p2.xhtml#c4">Four</a></li></ol></li></ol></nav>)");
  // The hard cut is c3, which starts at a paragraph within a div inside the section of c2.
  // Everything from that paragraph on goes to the third chapter, including the rest of the div and
  // the picture after it, although the markup nests them under the second. The notes stand outside
  // the chapters and must be handed to the chapter that refers to them.
  const std::string part_one = page(
      "<section id=\"part-one\"><h1>Part One</h1>"
      "<section id=\"c1\"><h2>One</h2><p>first<a epub:type=\"noteref\" href=\"#fn1\">1</a></p><img src=\"pic.png\" alt=\"p\"/></section>"
      "<section id=\"c2\"><h2>Two</h2><div><p>second</p><p id=\"c3\">third<a epub:type=\"noteref\" href=\"#fn2\">2</a></p>"
      "<p>after</p></div><img src=\"pic.png\" alt=\"q\"/></section></section>"
      "<section epub:type=\"footnotes\"><hr/><ol><li id=\"fn1\" epub:type=\"footnote\"><p>Note one."
      "<a href=\"#fnref1\" role=\"doc-backlink\">\u21a9</a></p></li>"
      "<li id=\"fn2\" epub:type=\"footnote\"><p>Note two.</p></li></ol></section>");
  // The bare "&" and the unclosed <b> are both errors in XML, which forces the fallback to HTML.
  const std::string part_two = page("<section id=\"part-two\"><h1>Part Two</h1><section id=\"c4\"><h2>Four</h2>"
                                    "<p>AT&T and <b>more</p></section></section>");
  Result<records::ImportPlan> plan = import_epub(book({{"mimetype", "application/epub+zip"},
                                                       {"META-INF/container.xml", std::string(kContainer)},
                                                       {"OEBPS/content.opf", opf},
                                                       {"OEBPS/nav.xhtml", nav},
                                                       {"OEBPS/p1.xhtml", part_one},
                                                       {"OEBPS/p2.xhtml", part_two},
                                                       {"OEBPS/pic.png", "PNG"}}));
  ASSERT_TRUE(plan) << plan.message();
  // The part's own heading repeats the entry's name and no other text comes before the first
  // chapter, so there is no card called "Part One".
  EXPECT_EQ(layout(*plan), "Part One: [One] [Two] [Three]\nPart Two: [Four]\n") << json::to_compact(*plan);
  const auto& columns = plan->boards[0].columns;
  // The link back from the note to the text is removed, so the arrow is not part of the
  // definition.
  EXPECT_EQ(columns[0].cards[0].body, "first[^fn1]\n\n![p](attachments/pic.png)\n\n\n[^fn1]: Note one.");
  // Neither the third chapter's text nor the picture may show up here, although both lie inside
  // this chapter's section.
  EXPECT_EQ(columns[0].cards[1].body, "second");
  EXPECT_EQ(columns[0].cards[2].body, "third[^fn2]\n\nafter\n\n\n![q](attachments/pic.png)\n\n\n[^fn2]: Note two.");
  // Not well-formed XHTML: read by HTML's rules, so the text after the fault stays.
  EXPECT_EQ(columns[1].cards[0].body, "AT&T and **more**");
  // The path in the warning is the normalised one with a leading slash. The fault is reported
  // once, and the import still succeeds.
  EXPECT_EQ(plan->warnings, std::vector<std::string>{"/OEBPS/p2.xhtml is not well-formed XHTML and was read as HTML"});
  // Both chapters show the picture, with different alternative texts, and it is stored a single
  // time.
  ASSERT_EQ(plan->assets.size(), 1u);
  EXPECT_EQ(plan->assets[0], (records::ImportAsset{"pic.png", base::base64_encode("PNG")}));
}

TEST_F(EpubImport, AnOlderBookIsReadFromItsNcxAndABookWithoutOneFromItsSpine) {
  // The older format names the cover through a meta element that refers to a manifest item, and
  // the file of that item is absent. The spine also has an entry, "ghost", with no item behind it,
  // which must be passed over. The guide plays the part of the landmarks and marks pre.xhtml as
  // front matter.
  const std::string opf2 =
      R"(<package xmlns="http://www.idpf.org/2007/opf" version="2.0"><metadata xmlns:dc="d"><dc:title>Old</dc:title>)"
      R"(<meta name="cover" content="cimg"/></metadata><manifest>)"
      R"(<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>)"
      R"(<item id="cimg" href="missing.jpg" media-type="image/jpeg"/>)"
      R"(<item id="p" href="pre.xhtml" media-type="application/xhtml+xml"/><item id="c" href="ch01.xhtml" media-type="application/xhtml+xml"/>)"
      R"(</manifest><spine toc="ncx"><itemref idref="p"/><itemref idref="c"/><itemref idref="ghost"/></spine>)"
      R"(<guide><reference type="preface" href="pre.xhtml"/></guide></package>)";
  const std::string ncx =
      R"(<ncx><navMap><navPoint id="a"><navLabel><text>Foreword</text></navLabel><content src="pre.xhtml"/></navPoint>)"
      R"(<navPoint id="b"><navLabel><text>One</text></navLabel><content src="ch01.xhtml"/></navPoint></navMap></ncx>)";
  // The NCX must stay third in this list, because it is removed by position further down.
  Entries entries = {{"META-INF/container.xml", std::string(kContainer)}, {"OEBPS/content.opf", opf2},
                     {"OEBPS/toc.ncx", ncx}, {"OEBPS/pre.xhtml", page("<p>pre</p>")}, {"OEBPS/ch01.xhtml", page("<p>one</p>")}};
  Result<records::ImportPlan> plan = import_epub(book(entries));
  ASSERT_TRUE(plan) << plan.message();
  // The cards take their titles from the NCX. Chapters that belong to no part are gathered in a
  // column called "Story".
  EXPECT_EQ(layout(*plan), "Frontmatter: [Foreword]\nStory: [One]\n");
  // An absent cover is a warning and not a failure. The index is checked, so a plan without
  // warnings fails the test cleanly.
  EXPECT_EQ(plan->warnings.at(0), "cover image could not be read: specified file not found in archive");

  entries.erase(entries.begin() + 2);  // no NCX: the spine gives the documents
  // The manifest still lists the NCX although the file is gone, and that must not stop the import.
  Result<records::ImportPlan> spine = import_epub(book(entries, "spine.epub"));
  ASSERT_TRUE(spine) << spine.message();
  // Without contents the file names, less their extension, become the titles. The guide still
  // applies, so "pre" remains in Frontmatter.
  EXPECT_EQ(layout(*spine), "Frontmatter: [pre]\nStory: [ch01]\n");
  // Sections come from the contents, so a board made from the spine has none.
  EXPECT_FALSE(spine->boards[0].sections);
}

// Contents whose addresses miss the folder the documents sit in (as a documentation builder
// writes them), one entry naming a file the book lacks, and spine documents no entry names: every
// spine document is read once, in spine order, and the entries only name them.
TEST_F(EpubImport, EverySpineDocumentIsReadOnceInSpineOrderWhateverTheContentsSay) {
  // The spine lists c1 twice and must still give one card for it. The first and last documents are
  // in the spine but appear nowhere in the contents.
  const std::string opf =
      R"(<package xmlns="http://www.idpf.org/2007/opf" version="2.0"><metadata/><manifest>)"
      R"(<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>)"
      R"(<item id="epi" href="text/epigraph.xhtml" media-type="application/xhtml+xml"/>)"
      R"(<item id="c1" href="text/ch1.xhtml" media-type="application/xhtml+xml"/>)"
      R"(<item id="c2" href="text/ch2.xhtml" media-type="application/xhtml+xml"/>)"
      R"(<item id="end" href="text/closing.xhtml" media-type="application/xhtml+xml"/>)"
      R"(</manifest><spine toc="ncx"><itemref idref="epi"/><itemref idref="c1"/><itemref idref="c1"/>)"
      R"(<itemref idref="c2"/><itemref idref="end"/></spine></package>)";
  // The contents list the chapters out of order, without their folder, and name a lost file.
  const std::string ncx =
      R"(<ncx><navMap><navPoint><navLabel><text>Two</text></navLabel><content src="ch2.xhtml"/></navPoint>)"
      R"(<navPoint><navLabel><text>One</text></navLabel><content src="ch1.xhtml"/></navPoint>)"
      R"(<navPoint><navLabel><text>Lost</text></navLabel><content src="gone.xhtml"/></navPoint></navMap></ncx>)";
  Result<records::ImportPlan> plan = import_epub(book({{"META-INF/container.xml", std::string(kContainer)},
                                                       {"OEBPS/content.opf", opf},
                                                       {"OEBPS/toc.ncx", ncx},
                                                       {"OEBPS/text/epigraph.xhtml", page("<p>Words before all.</p>")},
                                                       {"OEBPS/text/ch1.xhtml", page("<h1>One</h1><p>first text</p>")},
                                                       {"OEBPS/text/ch2.xhtml", page("<h1>Two</h1><p>second text</p>")},
                                                       {"OEBPS/text/closing.xhtml", page("<h2>Closing</h2><p>last words</p>")}}));
  ASSERT_TRUE(plan) << plan.message();
  // The order is that of the spine, although the contents name "Two" before "One". Documents
  // without an entry get a title in another way: the first has no heading and uses its file name,
  // the last uses its heading.
  EXPECT_EQ(layout(*plan), "Story: [epigraph] [One] [Two] [Closing]\n") << json::to_compact(*plan);
  const auto& cards = plan->boards[0].columns[0].cards;
  EXPECT_EQ(cards[0].body, "Words before all.");
  EXPECT_EQ(cards[1].body, "first text");
  EXPECT_EQ(cards[2].body, "second text");
  // A heading that was taken as the title is removed from the body, so "Closing" is not shown
  // twice.
  EXPECT_EQ(cards[3].body, "last words");
  // The warnings follow the order of the contents, not of the spine. An address without its folder
  // is matched through the file name, so ch2.xhtml is found as text/ch2.xhtml; where nothing
  // matches, the text says so. Comparing the full list also shows that the repeated spine entry
  // and the unnamed documents cause no warning.
  EXPECT_EQ(plan->warnings,
            (std::vector<std::string>{
                "the table of contents names OEBPS/ch2.xhtml for \"Two\", which the book does not hold: its text was read "
                "from OEBPS/text/ch2.xhtml",
                "the table of contents names OEBPS/ch1.xhtml for \"One\", which the book does not hold: its text was read "
                "from OEBPS/text/ch1.xhtml",
                "the table of contents names OEBPS/gone.xhtml for \"Lost\", which the book does not hold: its text, if the "
                "book has it, is in the cards read from the book's reading order"}));
}

// Contents that mix chapters with and without sub-entries: the chapters keep their order, and
// the text an entry has before its first sub-entry is a card of its own.
TEST_F(EpubImport, EntriesWithSubEntriesKeepTheirOrderAndTheirOwnText) {
  const std::string opf =
      R"(<package xmlns="http://www.idpf.org/2007/opf" version="3.0"><metadata/><manifest>)"
      R"(<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>)"
      R"(<item id="a" href="a.xhtml" media-type="application/xhtml+xml"/>)"
      R"(<item id="b" href="b.xhtml" media-type="application/xhtml+xml"/>)"
      R"(<item id="c" href="c.xhtml" media-type="application/xhtml+xml"/>)"
      R"(</manifest><spine><itemref idref="a"/><itemref idref="b"/><itemref idref="c"/></spine></package>)";
  // "Guide" has an address of its own as well as two sub-entries in the same document, so the text
  // before #s1 belongs to the entry itself.
  const std::string nav = page(
      R"(<nav epub:type="toc"><ol><li><a href="a.xhtml">Opening</a></li>)"
      R"(<li><a href="b.xhtml">Guide</a><ol><li><a href="b.xhtml#s1">Setup</a></li><li><a href="b.xhtml#s2">Use</a></li></ol></li>)"
      R"(<li><a href="c.xhtml">Ending</a></li></ol></nav>)");
  Result<records::ImportPlan> plan = import_epub(book(
      {{"META-INF/container.xml", std::string(kContainer)},
       {"OEBPS/content.opf", opf},
       {"OEBPS/nav.xhtml", nav},
       {"OEBPS/a.xhtml", page("<p>open</p>")},
       {"OEBPS/b.xhtml", page("<h1>Guide</h1><p>The introduction.</p><h2 id=\"s1\">Setup</h2><p>set</p><h2 id=\"s2\">Use</h2><p>use</p>")},
       {"OEBPS/c.xhtml", page("<p>end</p>")}}));
  ASSERT_TRUE(plan) << plan.message();
  // An entry with sub-entries gets its own column, which splits the plain chapters around it. To
  // keep the reading order, the ones after it go to a second column, named "Story 2" so that the
  // names differ.
  EXPECT_EQ(layout(*plan), "Story: [Opening]\nGuide: [Guide] [Setup] [Use]\nStory 2: [Ending]\n") << json::to_compact(*plan);
  const auto& columns = plan->boards[0].columns;
  // The heading "Guide" is dropped as a repeat of the title; the introduction is what remains
  // before the first sub-entry.
  EXPECT_EQ(columns[1].cards[0].body, "The introduction.");
  EXPECT_EQ(columns[1].cards[1].body, "set");
  EXPECT_EQ(columns[1].cards[2].body, "use");
  // The streamed part is evaluated just when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(plan->warnings.empty()) << plan->warnings.front();
}

// Each case changes one thing in a book that otherwise works, or is no book at all, so that the
// message can be traced to that cause.
TEST_F(EpubImport, BooksItCannotReadFailWithTheirMessages) {
  const fs::path text = folder_.path() / "text.epub";
  std::ofstream(text) << "not a zip";
  Entries locked = book3();
  locked.emplace_back("META-INF/encryption.xml", "<encryption/>");
  Entries adobe = book3();
  // The folder, the upper-case letter and the meaningless content differ from the case before on
  // purpose: a file of that name anywhere in the archive is enough for the refusal.
  adobe.emplace_back("OEBPS/Encryption.xml", "x");
  Entries no_container = book3();
  // Position 1 is the container, the entry from which the package document is found.
  no_container.erase(no_container.begin() + 1);
  // This package can be read but lists no documents. It must be refused, not turned into an empty
  // board.
  Entries empty = {{"META-INF/container.xml", std::string(kContainer)},
                   {"OEBPS/content.opf", R"(<package><metadata/><manifest/><spine/></package>)"}};
  const struct {
    fs::path file;
    std::string message;
  } cases[] = {
      {folder_.path() / "missing.epub", "No such file or directory (os error 2)"},
      {text, "this EPUB could not be opened (unreadable or not a ZIP package): invalid Zip archive: Not a zip archive"},
      {book(locked, "locked.epub"), "this EPUB appears DRM-protected or encrypted and cannot be imported"},
      {book(adobe, "adobe.epub"), "this EPUB appears DRM-protected or encrypted and cannot be imported"},
      {book(no_container, "nocontainer.epub"), "this EPUB could not be read: specified file not found in archive"},
      {book(empty, "empty.epub"), "this EPUB has no readable content documents"},
  };
  for (const auto& c : cases) {
    Result<records::ImportPlan> plan = import_epub(c.file);
    // Stops at a book that was imported after all, because there would be no message to compare.
    ASSERT_FALSE(plan) << c.file;
    EXPECT_EQ(plan.message(), c.message) << c.file;
  }
}

// The first case combines the rules: outer blanks are trimmed, the backslash becomes a slash and a
// leading slash is added. The path keeps its %20, while the fragment is decoded and loses what
// follows the "?". A "../" at the start is kept, not resolved.
TEST(ArchivePaths, AreNormalised) {
  const struct {
    std::string_view href;
    std::string path;
    // An empty fragment counts as none, so "a.xhtml#" gives no value instead of an empty string.
    // With nothing but a fragment, as in "#note1", the path is a single slash.
    std::optional<std::string> fragment;
  } cases[] = {
      {"  Text\\chapter%201.xhtml#note%201?x ", "/Text/chapter%201.xhtml", "note 1"},
      {"#note1", "/", "note1"},
      {"a.xhtml#", "/a.xhtml", std::nullopt},
      {"../b.xhtml", "/../b.xhtml", std::nullopt},
      {"c.xhtml?v=1", "/c.xhtml", std::nullopt},
  };
  for (const auto& c : cases) {
    const ArchivePath normalised = normalize_archive_path(c.href);
    EXPECT_EQ(normalised.path, c.path) << c.href;
    EXPECT_EQ(normalised.fragment, c.fragment) << c.href;
  }
}

}  // namespace
}  // namespace norvi::import
