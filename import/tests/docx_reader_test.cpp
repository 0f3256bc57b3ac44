/*
 * Builds small .docx packages in a temporary folder, runs them through import_docx and compares
 * the outcome: paragraph Markdown and plain text, assets, notes, citations and warnings, or the
 * error message. Most tests hand body XML and extra package parts to the fixture's read(), which
 * writes the package, imports it and unwraps the result; markdown_of() narrows that to the
 * Markdown strings. The failure tests write their archives and call import_docx directly, because
 * read() reports a failed import as a test failure. Expected strings pin exact blanks and escapes.
 */
#include "import/docx_reader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "import/tests/docx_fixture.hpp"

namespace norvi::import {
namespace {

using testing::paragraph;
using testing::picture;
using testing::relationships_xml;
using testing::TempFolder;
using testing::write_docx;
using testing::write_zip;

// List 7 points to definition 1 (numbered at levels 0 and 1) and list 8 to definition 2, whose
// levels are a bullet, one without a format and one with "none". The upper-case DECIMAL still has
// to give a numbered item. List -9 has a valid definition on purpose: an item using it must stay
// plain because of its signed number, not because the definition is absent.
constexpr std::string_view kNumbering =
    R"(<w:numbering xmlns:w="w">)"
    R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="DECIMAL"/></w:lvl>)"
    R"(<w:lvl w:ilvl="1"><w:numFmt w:val="lowerLetter"/></w:lvl></w:abstractNum>)"
    R"(<w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl>)"
    R"(<w:lvl w:ilvl="1"/><w:lvl w:ilvl="2"><w:numFmt w:val="none"/></w:lvl></w:abstractNum>)"
    R"(<w:num w:numId="7"><w:abstractNumId w:val="1"/></w:num><w:num w:numId="8"><w:abstractNumId w:val="2"/></w:num>)"
    R"(<w:num w:numId="-9"><w:abstractNumId w:val="1"/></w:num></w:numbering>)";

// Level and number are taken as text, not integers, so that a test can pass values outside the
// usual range such as 4294967295 or -9. Without a style no w:pStyle is written at all, which is a
// different input from an empty style.
std::string list_item(std::string_view text, std::string_view num, std::string_view level, std::string_view style = "") {
  std::string properties = "<w:pPr>";
  if (!style.empty()) properties += "<w:pStyle w:val=\"" + std::string(style) + "\"/>";
  properties += "<w:numPr><w:ilvl w:val=\"" + std::string(level) + "\"/><w:numId w:val=\"" + std::string(num) +
                "\"/></w:numPr></w:pPr>";
  return "<w:p>" + properties + "<w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

// Both arguments go into the XML unescaped: properties are raw elements for w:rPr, and a caller
// who wants a "<" in the text must pass "&lt;". The preserve attribute keeps blanks at the ends,
// which the " two" run of the link case depends on.
std::string run(std::string_view properties, std::string_view text) {
  return "<w:r><w:rPr>" + std::string(properties) + "</w:rPr><w:t xml:space=\"preserve\">" + std::string(text) +
         "</w:t></w:r>";
}

class DocxReader : public ::testing::Test {
 protected:
  // A failed import is recorded with its message and an empty document is returned, so the calling
  // test goes on to its own checks instead of unwrapping an error. Callers that index into
  // paragraphs must therefore assert the size first. Each call uses the same file name, so a loop
  // over cases relies on the package being written anew.
  DocxDocument read(std::string_view body, std::vector<std::pair<std::string, std::string>> parts = {}) {
    const std::filesystem::path file = write_docx(folder_.path() / "doc.docx", body, std::move(parts));
    Result<DocxDocument> document = import_docx(file);
    EXPECT_TRUE(document) << (document ? "" : document.message());
    return document ? std::move(document).value() : DocxDocument{};
  }
  std::vector<std::string> markdown_of(std::string_view body, std::vector<std::pair<std::string, std::string>> parts = {}) {
    std::vector<std::string> out;
    // Taking the member directly from the returned document keeps that temporary alive for the
    // whole loop. Fetching the paragraphs through a function that returns a reference would not do
    // so before C++23.
    for (const DocxParagraph& p : read(body, std::move(parts)).paragraphs) out.push_back(p.markdown);
    return out;
  }
  TempFolder folder_;
};

// Style names match without regard to case, and level 6 is the deepest heading: Heading7 gives
// plain text. Title and BookTitle carry the {.title} mark, while Subtitle is just a second-level
// heading. In a quote the blank line between two breaks becomes ">" with no blank after it. An
// indent of 360 makes a quote and 359 does not; it may stand in w:left or w:start and may have a
// plus sign. Paragraphs holding just tabs and line breaks vanish.
TEST_F(DocxReader, ParagraphsBecomeTheirBlockForms) {
  const struct {
    std::string body;
    std::vector<std::string> markdown;
  } cases[] = {
      {paragraph("Chapter", "Heading2"), {"## Chapter"}},
      {paragraph("T", "Title") + paragraph("S", "Subtitle") + paragraph("B", "BookTitle"), {"# T {.title}", "## S", "# B {.title}"}},
      {paragraph("Deep", "heading6") + paragraph("Seven", "Heading7"), {"###### Deep", "Seven"}},
      {"<w:p><w:pPr><w:pStyle w:val=\"IntenseQuote\"/></w:pPr><w:r><w:t>a</w:t><w:br/><w:br/><w:t>b</w:t></w:r></w:p>",
       {"> a\n>\n> b"}},
      {"<w:p><w:pPr><w:ind w:left=\"720\"/></w:pPr><w:r><w:t>in</w:t></w:r></w:p>"
       "<w:p><w:pPr><w:ind w:left=\"359\" w:start=\"0\"/></w:pPr><w:r><w:t>out</w:t></w:r></w:p>"
       "<w:p><w:pPr><w:ind w:start=\"+360\"/></w:pPr><w:r><w:t>start</w:t></w:r></w:p>",
       {"> in", "out", "> start"}},
      {paragraph("  trailing  "), {"trailing"}},
      {"<w:p><w:r><w:tab/><w:br/></w:r></w:p><w:p/>" + paragraph("kept"), {"kept"}},
  };
  // The body is printed on a mismatch because the cases share this one line, which would not tell
  // them apart.
  for (const auto& c : cases) EXPECT_EQ(markdown_of(c.body), c.markdown) << c.body;
}

// The item's format decides between "1." and "-", and the level sets the indent: three blanks per
// level for numbered items and two for bullets. So "two" at level 1 gets three blanks and "deep"
// at level 2 gets four.
TEST_F(DocxReader, ListItemsFollowTheirNumberFormatAndLevel) {
  // The edge cases sit in the later items. Level 1 of list 8 has no format, so the ListNumber
  // style makes "styled" numbered. List 99 does not exist and falls back to a bullet. List 0 means
  // no list, which leaves the Heading2 style in force. The last paragraph has both a heading style
  // and a list without a level: the list wins and the level counts as 0.
  const std::string body = list_item("one", "7", "0") + list_item("two", "7", "1") + list_item("dot", "8", "0") +
                           list_item("deep", "8", "2") + list_item("styled", "8", "1", "ListNumber") +
                           list_item("unknown", "99", "0") + list_item("huge", "8", "4294967295") +
                           list_item("signed", "-9", "0") + list_item("unnumbered", "0", "0", "Heading2") + list_item("tabbed\t", "8", "0") +
                           "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:numPr><w:numId w:val=\"7\"/></w:numPr></w:pPr>"
                           "<w:r><w:tab/><w:t>head</w:t></w:r></w:p>";
  // The huge level is capped at 8, hence 8 * 2 = 16 blanks instead of a string of billions. A tab
  // at the end of an item is trimmed, but one at the start stays, as "1. \thead" shows.
  EXPECT_EQ(markdown_of(body, {{"word/numbering.xml", std::string(kNumbering)}}),
            (std::vector<std::string>{"1. one", "   1. two", "- dot", "    - deep", "   1. styled", "- unknown",
                                      std::string(16, ' ') + "- huge", "signed", "## unnumbered", "- tabbed", "1. \thead"}));
}

// Markers are put around each run by itself and neighbours are not merged, so two bold runs in a
// row leave four asterisks between them, and a link over two runs becomes two links. A bold
// element counts by its presence even with the value 0, whereas underline is off for the
// lower-case value "none". Superscript and subscript wrap outside the underline, and their values
// match in any case.
TEST_F(DocxReader, RunsCarryTheirMarkersEscapesLinksAndReferences) {
  // Plain text is compared beside the Markdown because the two differ on purpose: text has no
  // markers, escapes or link targets, but does keep note references. Of the special characters in
  // the escape case, the asterisk, both square brackets and "<" get a backslash; the underscore,
  // ">", the backslash itself and a "#" inside the line do not. An endnote reference has an "e"
  // before its number, so endnote 2 cannot clash with footnote 2, and a reference without an id
  // reads as 1.
  const struct {
    std::string body;
    std::string markdown;
    std::string text;
  } cases[] = {
      {run("<w:b/><w:i/>", "both"), "***both***", "both"},
      {run("<w:b w:val=\"0\"/><w:strike/>", "x") + run("<w:b/>", "y"), "**~~x~~****y**", "xy"},
      {run("<w:u w:val=\"single\"/><w:vertAlign w:val=\"Superscript\"/>", "u") + run("<w:u w:val=\"none\"/>", "n") +
           run("<w:u w:val=\"NONE\"/><w:vertAlign w:val=\"baseline\"/>", "N") + run("<w:vertAlign w:val=\"subscript\"/>", "2"),
       "<sup><u>u</u></sup>n<u>N</u><sub>2</sub>", "unN2"},
      {run("", "a*b_c[d]e\\f&lt;g&gt;#"), "a\\*b_c\\[d\\]e\\f\\<g>#", "a*b_c[d]e\\f<g>#"},
      {"<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference w:id=\"3\"/></w:r>"
       "<w:r><w:endnoteReference w:id=\"2\"/></w:r><w:r><w:footnoteReference/></w:r>",
       "[^3][^e2][^1]", "[^3][^e2][^1]"},
      {"<w:hyperlink r:id=\"rLink\">" + run("<w:i/>", "site") + run("", " two") + "</w:hyperlink>"
       "<w:hyperlink w:anchor=\"_Toc1\"><w:r><w:t>toc</w:t></w:r></w:hyperlink>",
       "[*site*](https://example.com/a)[ two](https://example.com/a)[toc](_Toc1)", "site twotoc"},
      {"<w:ins w:id=\"1\"><w:r><w:t>new </w:t></w:r></w:ins><w:del w:id=\"2\"><w:r><w:delText>old </w:delText></w:r></w:del>"
       "<w:r><w:t>kept</w:t></w:r>",
       "new kept", "new kept"},
      {"<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
       "<w:fldSimple w:instr=\"NUMPAGES\"><w:r><w:t>9</w:t></w:r></w:fldSimple>",
       "39", "39"},
      {"<w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:br w:type=\"column\"/><w:t></w:t><w:t>b</w:t></w:r><w:r><w:t></w:t></w:r>",
       "a\nb", "a\nb"},
  };
  // The remaining cases show which words survive. Inserted text stays and deleted text goes. A
  // field shows its result but not its instruction, so PAGE disappears and "3" is kept, followed
  // by the "9" of the simple field. A page break and a column break in succession give one newline
  // in total.
  for (const auto& c : cases) {
    // The relationship part is supplied for each case, though just the hyperlink case looks up
    // rLink. A link that has an anchor instead needs no entry and uses the anchor name as its
    // target.
    const DocxDocument document =
        read("<w:p>" + c.body + "</w:p>", {{"word/_rels/document.xml.rels", relationships_xml({{"rLink", "https://example.com/a"}})}});
    ASSERT_EQ(document.paragraphs.size(), 1u) << c.body;
    EXPECT_EQ(document.paragraphs[0].markdown, c.markdown) << c.body;
    EXPECT_EQ(document.paragraphs[0].text, c.text) << c.body;
  }
}

// A paragraph with nothing but a page break is kept, unlike one with nothing but tabs and line
// breaks, because the break is a possible place to split the document. The flag says that the
// paragraph contains a break, not where: in the second paragraph it comes after the "x" and the
// flag is the same.
TEST_F(DocxReader, PageBreaksMarkTheirParagraphs) {
  // One operand is turned into a std::string because two string literals cannot be joined with
  // "+".
  const DocxDocument document = read("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" +
                                     std::string("<w:p><w:r><w:t>x</w:t><w:br w:type=\"page\"/></w:r></w:p>"));
  ASSERT_EQ(document.paragraphs.size(), 2u);
  // The members are, in order, style, plain text, Markdown and the page break flag. Comparing
  // whole paragraphs also proves that the break leaves no newline in either text.
  EXPECT_EQ(document.paragraphs[0], (DocxParagraph{"", "", "", true}));
  EXPECT_EQ(document.paragraphs[1], (DocxParagraph{"", "x", "x", true}));
}

// A whole table becomes one paragraph whose Markdown has several lines. The first row serves as
// the header, and every row is padded to the widest one, here three cells, since a Markdown table
// needs equal columns.
TEST_F(DocxReader, TablesBecomeMarkdownTablesIncludingNestedRows) {
  const std::string cell_a = "<w:tc>" + paragraph("a|b") + "</w:tc>";
  // A cell has to stay on one line, so both a line break and the border between two paragraphs
  // become <br>, and each paragraph is trimmed: "x", "y" and " z " give "x<br>y<br>z".
  const std::string two_lines = "<w:tc><w:p><w:r><w:t>x</w:t><w:br/><w:t>y</w:t></w:r></w:p>" + paragraph(" z ") + "</w:tc>";
  // The inner table stands before the outer text in its cell, yet its row is expected after the
  // outer row. Nested rows are thus lifted out and added below the row that held them, not written
  // in document order.
  const std::string nested = "<w:tc><w:tbl><w:tr><w:tc>" + paragraph("inner") + "</w:tc></w:tr></w:tbl>" + paragraph("outer") + "</w:tc>";
  // The empty row at the end of the first table and the two tables without cells must leave no
  // trace, neither a blank row nor an empty paragraph.
  const std::string body = "<w:tbl><w:tr>" + cell_a + "<w:tc/></w:tr><w:tr>" + two_lines + "<w:tc/><w:tc>" +
                           paragraph("3") + "</w:tc></w:tr><w:tr>" + nested + "</w:tr><w:tr/></w:tbl>" +
                           "<w:tbl><w:tr/></w:tbl><w:tbl/>";
  EXPECT_EQ(markdown_of(body), (std::vector<std::string>{"| a\\|b |  |  |\n"
                                                         "| --- | --- | --- |\n"
                                                         "| x<br>y<br>z |  | 3 |\n"
                                                         "| outer |  |  |\n"
                                                         "| inner |  |  |"}));
}

// Widths are given in EMU, of which 9525 make one pixel, and are rounded: 914400 gives 96, 4763
// gives 1, and 4762 rounds to 0, which means no width and the plain ![]() form.
TEST_F(DocxReader, PicturesBecomeNumberedAssetsWithTheirWidths) {
  const std::string body = "<w:p>" + picture("rOne", "914400") + picture("rMissing") + picture("rTwo", "4762") +
                           picture("rThree", "4763") + "</w:p>" + "<w:p>" + picture("rOne") + "</w:p>" +
                           "<w:p><w:hyperlink r:id=\"rLink\">" + picture("rOne", "9525") + "</w:hyperlink></w:p>" +
                           "<w:p><w:r><w:pict><v:shape xmlns:v=\"v\"/></w:pict></w:r></w:p>";
  // Targets are resolved below word/, even the one with a leading slash, so "/media/image1.png"
  // finds word/media/image1.png. The target media/gone.png has a relationship but no file in the
  // package.
  const DocxDocument document =
      read(body, {{"word/_rels/document.xml.rels",
                   relationships_xml({{"rOne", "/media/image1.png"},
                                      {"rTwo", "media/noext"},
                                      {"rThree", "media/photo.JPEG"},
                                      {"rMissing", "media/gone.png"},
                                      {"rLink", "https://example.com"}})},
                  {"word/media/image1.png", "PNG!"},
                  {"word/media/noext", "raw"},
                  {"word/media/photo.JPEG", "jpg"}});
  // Four paragraphs go in and three come out, because a shape without picture or text leaves its
  // paragraph empty.
  ASSERT_EQ(document.paragraphs.size(), 3u);
  // The missing picture leaves no Markdown and uses up no number, so the next one is 002. A file
  // name without an extension is stored as .png, while an existing extension keeps its case, as in
  // .JPEG.
  EXPECT_EQ(document.paragraphs[0].markdown,
            "<img src=\"attachments/import-image-001.png\" width=\"96\" alt=\"\">"
            "![](attachments/import-image-002.png)<img src=\"attachments/import-image-003.JPEG\" width=\"1\" alt=\"\">");
  // Each picture that was found stands as one blank in the plain text; the missing one adds none,
  // hence three blanks for four pictures.
  EXPECT_EQ(document.paragraphs[0].text, "   ");
  // A picture shown again points to the one stored copy.
  EXPECT_EQ(document.paragraphs[1].markdown, "![](attachments/import-image-001.png)");
  EXPECT_EQ(document.paragraphs[1].text, " ");
  // The link around the picture is dropped and the picture itself stays, here with 9525 / 9525 = 1
  // pixel.
  EXPECT_EQ(document.paragraphs[2].markdown, "<img src=\"attachments/import-image-001.png\" width=\"1\" alt=\"\">");
  ASSERT_EQ(document.assets.size(), 3u);
  // Asset data is kept as Base64, so the four bytes "PNG!" become the eight characters shown,
  // including padding.
  EXPECT_EQ(document.assets[0], (ImportAsset{"import-image-001.png", "UE5HIQ=="}));
  EXPECT_EQ(document.assets[1], (ImportAsset{"import-image-002.png", "cmF3"}));
  EXPECT_EQ(document.assets[2].file_name, "import-image-003.JPEG");
}

// A text box (in a drawing, or in both branches of alternate content, of which one is read) is
// text in place; a content control's paragraphs are paragraphs; comments are named in warnings.
TEST_F(DocxReader, TextBoxesContentControlsAndCommentsKeepTheirWords) {
  // Two paragraphs in the box show how they are merged into the surrounding line: they are joined
  // by one blank instead of starting new paragraphs.
  const std::string box = "<w:txbxContent>" + paragraph("Boxed words") + paragraph("second box line") + "</w:txbxContent>";
  const std::string body =
      "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:r><mc:AlternateContent xmlns:mc=\"mc\">"
      "<mc:Choice Requires=\"wps\"><w:drawing><wp:anchor xmlns:wp=\"wp\"><a:graphic xmlns:a=\"a\"><a:graphicData>"
      "<wps:wsp xmlns:wps=\"wps\"><wps:txbx>" + box + "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
      "</w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape xmlns:v=\"v\"><v:textbox>" + box +
      "</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
      "<w:r><w:t xml:space=\"preserve\"> after.</w:t></w:r></w:p>"
      "<w:p><w:r><w:pict><v:shape xmlns:v=\"v\"><v:textbox><w:txbxContent>" + paragraph("# hash") +
      "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>"
      "<w:sdt><w:sdtPr/><w:sdtContent>" + paragraph("Inside a control") + "</w:sdtContent></w:sdt>";
  // The double blank in the first comment must be collapsed in the warning, and the second comment
  // has no author, which selects the wording without a name.
  const std::string comments =
      R"(<w:comments xmlns:w="w"><w:comment w:id="0" w:author="Ann"><w:p><w:r><w:t>Check  this</w:t></w:r></w:p></w:comment>)"
      R"(<w:comment w:id="1"><w:p><w:r><w:t>Anonymous</w:t></w:r></w:p></w:comment></w:comments>)";
  const DocxDocument document = read(body, {{"word/comments.xml", comments}});
  std::vector<std::string> markdown;
  for (const DocxParagraph& p : document.paragraphs) markdown.push_back(p.markdown);
  // The box text appears once although it is in both branches. A "#" at the start of a line is
  // escaped, since it would otherwise read as a heading.
  EXPECT_EQ(markdown, (std::vector<std::string>{"Before Boxed words second box line after.", "\\# hash", "Inside a control"}));
  EXPECT_EQ(document.warnings, (std::vector<std::string>{"a comment by Ann was not imported: \"Check this\"",
                                                         "a comment was not imported: \"Anonymous\""}));
}

// Each text is one line: a note's paragraphs are trimmed and joined with a blank, run markers such
// as italics stay, and the heading style is ignored. Endnote keys start with "e", matching the
// references in the body.
TEST_F(DocxReader, NotesAndSourcesAreReadIntoTheirTexts) {
  // Apart from note 1, these must leave no entry: the two separators, note 2 with an empty
  // paragraph, and note 3, which holds a picture and no words.
  const std::string footnotes =
      R"(<w:footnotes xmlns:w="w"><w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:t>sep</w:t></w:r></w:p></w:footnote>)"
      R"(<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:t>cs</w:t></w:r></w:p></w:footnote>)"
      R"(<w:footnote w:id="1"><w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>First</w:t></w:r></w:p>)"
      R"(<w:p><w:r><w:t> second </w:t></w:r></w:p></w:footnote><w:footnote w:id="2"><w:p/></w:footnote>)"
      R"(<w:footnote w:id="3"><w:p><w:r><w:drawing><a:blip xmlns:a="a" r:embed="rOne" xmlns:r="r"/></w:drawing></w:r></w:p></w:footnote>)"
      R"(</w:footnotes>)";
  const std::string endnotes = R"(<w:endnotes xmlns:w="w"><w:endnote w:id="1"><w:p><w:r><w:t>End</w:t></w:r></w:p></w:endnote></w:endnotes>)";
  // The sources cover the ways a citation is put together. Missing parts are skipped along with
  // their punctuation, an editor stands in where there is no author, and a title that already ends
  // in a period gets no second one. A source with nothing but a tag is left out.
  const std::string sources =
      R"(<b:Sources xmlns:b="b"><b:Source><b:Tag>Smi20</b:Tag><b:Author><b:Author><b:NameList>)"
      R"(<b:Person><b:Last>Smith</b:Last><b:First>John</b:First></b:Person><b:Person><b:Last>Doe</b:Last></b:Person>)"
      R"(</b:NameList></b:Author></b:Author><b:Title>Notes</b:Title><b:Year>2020</b:Year><b:PeriodicalTitle>Review</b:PeriodicalTitle>)"
      R"(<b:Month>May</b:Month><b:Day>5</b:Day><b:Pages>10-20</b:Pages></b:Source>)"
      R"(<b:Source><b:Tag>Only</b:Tag><b:Title>Done.</b:Title></b:Source><b:Source><b:Tag>Empty</b:Tag></b:Source>)"
      R"(<b:Source><b:Tag>Pg</b:Tag><b:Editor><b:Person><b:First>Ann</b:First></b:Person></b:Editor><b:Pages>4</b:Pages></b:Source>)"
      R"(<b:Source><b:Tag>Later</b:Tag><b:Title>first</b:Title></b:Source></b:Sources>)";
  // The tag is also in item1.xml, and the text from item2.xml has to win. Its "<" is escaped,
  // because citation texts are used as Markdown.
  const std::string later = R"(<b:Sources xmlns:b="b"><b:Source><b:Tag>Later</b:Tag><b:Title>&lt;b&gt;second</b:Title></b:Source></b:Sources>)";
  // The cut-off itemProps2.xml and the malformed file under _rels must not be taken for source
  // lists. The image has no place in the body, so being stored in the package does not make it an
  // asset.
  const DocxDocument document = read(paragraph("x"), {{"word/footnotes.xml", footnotes},
                                                      {"word/endnotes.xml", endnotes},
                                                      {"customXml/item1.xml", sources},
                                                      {"customXml/item2.xml", later},
                                                      {"customXml/itemProps2.xml", later.substr(0, 40)},
                                                      {"customXml/_rels/item3.xml", "<not xml"},
                                                      {"word/media/image1.png", "PNG"}});
  EXPECT_EQ(document.notes.notes, (std::map<std::string, std::string>{{"1", "*First* second"}, {"e1", "End"}}));
  EXPECT_EQ(document.notes.citations, (std::map<std::string, std::string>{
                                          {"Later", "\\<b>second."},
                                          {"Only", "Done."},
                                          {"Pg", "Ann. 4."},
                                          {"Smi20", "Smith, John; Doe. (2020). Notes. Review, May 5, 10-20."},
                                      }));
  EXPECT_TRUE(document.assets.empty());
}

TEST_F(DocxReader, CitationsAreReferencedAndKeepTheirFirstText) {
  // Wraps a complex field in a citation control: the instruction names the source and the shown
  // text is what a reader of the document would see.
  const auto citation = [](std::string_view instruction, std::string_view shown) {
    return "<w:sdt><w:sdtPr><w:citation/></w:sdtPr><w:sdtContent><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
           "<w:r><w:instrText>" + std::string(instruction) + "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
           "<w:r><w:t>" + std::string(shown) + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:sdtContent></w:sdt>";
  };
  // No source list is supplied, so the citation texts can come just from what each field shows.
  // The switches after the tag are ignored, and a citation control whose field is not a citation
  // (PAGE) adds nothing.
  const DocxDocument document =
      read("<w:p><w:r><w:t>See </w:t></w:r>" + citation(" CITATION Smi20 \\l 1033 ", "(Smith)") +
           citation("CITATION New", "") + citation("PAGE", "lost") + citation("CITATION Smi20", "(again)") + "</w:p>" +
           "<w:p><w:sdt><w:sdtContent><w:r><w:t>plain control</w:t></w:r></w:sdtContent></w:sdt></w:p>");
  ASSERT_EQ(document.paragraphs.size(), 2u);
  EXPECT_EQ(document.paragraphs[0].markdown, "See [@Smi20][@New][@Smi20]");
  EXPECT_EQ(document.paragraphs[1].markdown, "plain control");
  // The shown text is absent from the Markdown and kept here instead. The first one for a tag
  // stays, so "(again)" does not replace "(Smith)", and an empty one becomes the word "Citation".
  EXPECT_EQ(document.notes.citations, (std::map<std::string, std::string>{{"New", "Citation"}, {"Smi20", "(Smith)"}}));
}

TEST_F(DocxReader, BadFilesFailWithTheirMessagesAndNothingElse) {
  const std::filesystem::path text = folder_.path() / "text.docx";
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // import opens the file.
  std::ofstream(text) << "just some text";
  const std::filesystem::path empty_zip = folder_.path() / "nodoc.docx";
  write_zip(empty_zip, {{"word/styles.xml", "<w:styles/>"}});
  const std::filesystem::path broken = write_docx(folder_.path() / "broken.docx", "<w:p><w:r></w:p>");
  const std::filesystem::path no_body = folder_.path() / "nobody.docx";
  write_zip(no_body, {{"word/document.xml", "<w:document xmlns:w=\"w\"/>"}});
  const std::filesystem::path latin = folder_.path() / "latin.docx";
  // The hex escape ends at the "<". A letter from a to f or a digit straight after it would be
  // read as part of the same escape.
  write_zip(latin, {{"word/document.xml", "<w:document><w:body>\xE9</w:body></w:document>"}});

  const std::filesystem::path locked = folder_.path() / "locked.docx";
  {
    int error = 0;
    zip_t* archive = zip_open(locked.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The buffer source does not copy these bytes, and libzip reads them in zip_close, so the
    // string has to outlive that call.
    const std::string xml = testing::document_xml(paragraph("secret"));
    const zip_int64_t index = zip_file_add(archive, "word/document.xml", zip_source_buffer(archive, xml.data(), xml.size(), 0), 0);
    // This fails if libzip was built without encryption support, in which case the test stops here
    // instead of importing an unencrypted file.
    ASSERT_EQ(zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "pw"), 0);
    // The archive is written to disk by this call, so it must succeed before the import is tried.
    ASSERT_EQ(zip_close(archive), 0);
  }
  const struct {
    std::filesystem::path file;
    std::string message;
  } cases[] = {
      {folder_.path() / "missing.docx", "No such file or directory (os error 2)"},
      {text, "invalid Zip archive: Not a zip archive"},
      {empty_zip, "word/document.xml is unavailable: specified file not found in archive"},
      {broken, "ill-formed document: expected `</w:r>`, but `</w:p>` was found"},
      {no_body, "word/document.xml has no body"},
      {latin, "word/document.xml is unavailable: stream did not contain valid UTF-8: it looks like text in a single-byte encoding such as Windows-1252 or Latin-1 (the byte 0xE9 on line 1 is not UTF-8); save it as UTF-8 text"},
      {locked, "word/document.xml is unavailable: No password provided"},
  };
  for (const auto& c : cases) {
    Result<DocxDocument> document = import_docx(c.file);
    // The import must have failed before message() is read, and an assertion ends the test instead
    // of reading the message of a success.
    ASSERT_FALSE(document) << c.file;
    EXPECT_EQ(document.message(), c.message) << c.file;
  }
}

TEST_F(DocxReader, APackageWithTooManyEntriesIsRefusedBeforeItIsRead) {
  std::vector<std::pair<std::string, std::string>> entries{{"word/document.xml", testing::document_xml(paragraph("x"))}};
  // With the document already in the list, this makes one entry more than the limit. The document
  // itself is valid, so the count is the sole reason for a refusal.
  for (std::uint64_t i = 0; i < kMaxPackageEntries; ++i) entries.emplace_back("e/" + std::to_string(i), "");
  const std::filesystem::path file = folder_.path() / "many.docx";
  write_zip(file, entries);
  Result<DocxDocument> document = import_docx(file);
  ASSERT_FALSE(document);
  // The number is written out here, so a change of kMaxPackageEntries must be repeated in this
  // text.
  EXPECT_EQ(document.message(), "the document holds more than 20000 files");
}

}  // namespace
}  // namespace norvi::import
