// The DOCX document: its parts (styles, numbering, relationships, pictures), the card body
// conversion, screenplay lines, the theme's sizes, and headless LibreOffice reading the result.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include <webp/encode.h>

#include "publish/images.hpp"
#include "publish/publish_file.hpp"
#include "publish/tests/support.hpp"

namespace norvi::publish::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// One pixel is three bytes of RGB, and the explicit length hands over exactly those.
std::string tiny_png() { return encode_png(DecodedImage{1, 1, std::string("\x10\x20\x30", 3)}); }

std::string tiny_webp() {
  const unsigned char rgb[] = {0x10, 0x20, 0x30};
  std::uint8_t* out = nullptr;
  // The third number is the stride, three bytes for a row of one pixel. The encoder allocates the
  // buffer, so its bytes are copied into the string before WebPFree releases it.
  const std::size_t size = WebPEncodeLosslessRGB(rgb, 1, 1, 3, &out);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return bytes;
}

// Publishes through publish_manuscript_file into a temporary folder and reads the parts back from
// the zip, so each test covers the path from entries to stored XML. GoogleTest builds a new
// fixture for each test; publishing again within one test replaces the same book.docx, while the
// parts read earlier stay in memory.
class DocxTest : public ::testing::Test {
 protected:
  struct Published {
    std::vector<ZipEntry> parts;
    std::vector<std::string> warnings;
    std::string body;  // word/document.xml between the body tags, the first title paragraph left out
    // A part that is not in the file gives an empty string, so a check for a piece of it fails
    // without a crash. A check that something is absent passes, however, so the absence of a part
    // itself is tested with zip_entry.
    std::string part(const std::string& name) const {
      const ZipEntry* entry = zip_entry(parts, name);
      return entry != nullptr ? entry->bytes : std::string();
    }
  };

  Published publish(const std::vector<ManuscriptEntry>& entries, PublishOptions chosen = {},
                    std::optional<std::string> cover = std::nullopt) {
    const PublishRenderContext context = publish_render_context(chosen, root_.string(), std::move(cover), "png");
    auto written = publish_manuscript_file(file_.string(), PublishFormat::docx, entries, context);
    Published published;
    // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded
    // here and an empty result returned. The message is asked for only when there is an error.
    EXPECT_TRUE(written.ok()) << (written ? "" : written.message());
    if (!written) return published;
    published.warnings = *written;
    published.parts = read_zip(file_);
    const std::string document = published.part("word/document.xml");
    // The 8 is the length of "<w:body>", which puts the start just behind the tag.
    const std::size_t start = document.find("<w:body>") + 8;
    std::string body = document.substr(start, document.find("</w:body>") - start);
    // Only a first-level heading at the very start is cut, up to and including the 6 bytes of its
    // end tag. The titles of later entries stay, and nothing is cut when something else, such as a
    // cover, comes first.
    if (body.starts_with("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>")) body = body.substr(body.find("</w:p>") + 6);
    published.body = body;
    return published;
  }

  // The entry's title "T" is cut off by publish, so what remains in body comes from the Markdown
  // alone.
  Published body_of(const std::string& markdown, PublishOptions chosen = {}) {
    return publish({card_entry("T", markdown)}, std::move(chosen));
  }

  // The order matters: members are initialised as declared, and both paths below are built from
  // folder_. They are only paths, and nothing is written to them here.
  TempFolder folder_;
  fs::path root_ = folder_ / "project";
  fs::path file_ = folder_ / "book.docx";
};

TEST_F(DocxTest, StylesNumberingAndTheTitleParagraph) {
  const Published published = publish({heading_entry("Part\nOne", "part")});
  const std::string styles = published.part("word/styles.xml");
  // Word counts outline levels from 0, so style Heading1 carries level 0 and Heading6 level 5.
  for (int level = 1; level <= 6; ++level) {
    EXPECT_THAT(styles, HasSubstr("<w:style w:type=\"paragraph\" w:styleId=\"Heading" + std::to_string(level) +
                                  "\"><w:name w:val=\"heading " + std::to_string(level) +
                                  "\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"" +
                                  std::to_string(level - 1) + "\"/></w:pPr></w:style>"));
  }
  const std::string numbering = published.part("word/numbering.xml");
  // Indents are in twentieths of a point, 1440 to the inch. Each list level adds 720: level 0
  // stands at 720, and level 5, checked next, at 6 times 720, which is 4320.
  EXPECT_THAT(numbering, HasSubstr("<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText "
                                   "w:val=\"\u2022\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" "
                                   "w:hanging=\"360\"/></w:pPr></w:lvl>"));
  // List levels count from 0 in w:ilvl but from 1 in w:lvlText, so the number of level 5 is
  // written as "%6.".
  EXPECT_THAT(numbering, HasSubstr("<w:lvl w:ilvl=\"5\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
                                   "<w:lvlText w:val=\"%6.\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind "
                                   "w:left=\"4320\" w:hanging=\"360\"/></w:pPr></w:lvl>"));
  // List 2 is the numbered one and list 1 the bulleted one; the card body cases below tell the two
  // apart by these numbers.
  EXPECT_THAT(numbering, HasSubstr("<w:num w:numId=\"2\"><w:abstractNumId w:val=\"2\"/></w:num>"));
  // A structure heading is a title alone; line feeds of a title are dropped.
  EXPECT_EQ(published.part("word/document.xml").substr(published.part("word/document.xml").find("<w:body>")),
            "<w:body><w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:spacing w:line=\"480\"/></w:pPr><w:r><w:rPr>"
            "<w:rFonts w:ascii=\"Times New Roman\"/><w:b/><w:bCs/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr>"
            "<w:t xml:space=\"preserve\">PartOne</w:t></w:r></w:p></w:body></w:document>");
}

TEST_F(DocxTest, ThemeSizesLineSpacingAndFontName) {
  struct Case {
    std::uint32_t size;
    double spacing;
    const char* family;
    const char* line;
    const char* font;
  };
  // Line heights are in twentieths of a point: 12 x 1.5 x 20 is 360 and 11 x 2.0 x 20 is 440. The
  // last two rows would come to 160 and 200 but expect 240, the least height. Of the font list
  // only the first name counts, without its blanks and quotes; when that name is empty, as in ",
  // serif", the result is empty too and no later name steps in.
  const Case cases[] = {
      {12, 1.5, "Georgia, serif", "w:line=\"360\"", "w:ascii=\"Georgia\""},
      {11, 2.0, " 'Palatino' , serif", "w:line=\"440\"", "w:ascii=\"Palatino\""},
      {8, 1.0, "\"Book Antiqua\"", "w:line=\"240\"", "w:ascii=\"Book Antiqua\""},
      {10, 1.0, ", serif", "w:line=\"240\"", "w:ascii=\"\""},
  };
  for (const Case& c : cases) {
    PublishOptions chosen;
    chosen.theme_font_size_pt = c.size;
    chosen.theme_line_spacing = c.spacing;
    chosen.theme_font_family = c.family;
    ManuscriptEntry entry = card_entry("T", "x");
    // The line feed in the value is expected to vanish without a space in its place, as in titles,
    // so the field reads "pov: MaraLee".
    entry.fields = {{"pov", "Mara\nLee"}};
    const Published published = publish({entry}, chosen);
    EXPECT_THAT(published.body, HasSubstr(c.line)) << c.family;
    EXPECT_THAT(published.body, HasSubstr(c.font)) << c.family;
    EXPECT_THAT(published.body, HasSubstr(">pov: MaraLee</w:t>"));
    // Word gives font sizes in half points, so 11 pt is looked for as 22.
    EXPECT_THAT(published.body, HasSubstr("<w:sz w:val=\"" + std::to_string(c.size * 2) + "\"/>"));
  }
}

TEST_F(DocxTest, CardBodiesBecomeParagraphsRunsListsAndTables) {
  // The pieces in present must all occur in the body and those in absent must not; neither list
  // says anything about order or number.
  struct Case {
    const char* markdown;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Several rows fix a choice that is easy to change by accident. Skipped heading levels close up,
  // so "####" and "######" become Heading2 and Heading3. Table cells hold plain text, so emphasis
  // and the line break in a cell are lost and "xy" is one run. Inline code is set in Courier New
  // but a fenced block is not. A callout loses its label, while a caption's label becomes the word
  // before its text.
  const Case cases[] = {
      // A body's headings follow on below the card title, a first-level heading.
      {"# Harbour {.title}", {"<w:pStyle w:val=\"Heading2\"/>", ">Harbour</w:t>"}, {"{.title}", "Heading1"}},
      {"#### Deep\n\n###### Deeper\n\n## Up", {"Heading2\"/>", "Heading3\"/>"}, {"Heading4", "Heading5", "Heading6"}},
      {"*it* **bold** ~~gone~~ `code`",
       {"<w:i/><w:iCs/>", "<w:b/><w:bCs/>", "<w:strike/>", "<w:rFonts w:ascii=\"Courier New\"/>"}, {}},
      {"- a\n- b\n  - c", {"<w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/>", "<w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/>"}, {}},
      {"5. five\n6. six", {"<w:numId w:val=\"2\"/>"}, {"<w:numId w:val=\"1\"/>"}},
      {"- [x] done\n- [ ] open", {">[x] </w:t>", ">[ ] </w:t>", "<w:numId w:val=\"1\"/>"}, {}},
      {"| a | b |\n| --- | --- |\n| *x*<br>y | 2 |",
       {"<w:tbl>", "<w:gridCol/><w:gridCol/>", "<w:tc><w:p><w:r><w:t xml:space=\"preserve\">xy</w:t></w:r></w:p></w:tc>"},
       {"<w:i/>"}},
      {"Note[^1].\n\n[^1]: The definition.", {"<w:footnoteReference w:id=\"1\"/>"}, {"[^1]", "[1]", "The definition."}},
      {"---", {">* * *</w:t>"}, {}},
      {"<callout label=\"tip\">An *odd* word.</callout>", {"<w:i/><w:iCs/>", ">odd</w:t>"}, {"tip", "callout"}},
      {"<caption label=\"table\">  Sales </caption>", {">Table. Sales</w:t>"}, {}},
      {"a <aside b", {">a</w:t>", ">&lt;</w:t>", ">aside b</w:t>"}, {}},
      {"```\nline one\nline two\n```", {">line one</w:t><w:br/></w:r>", ">line two</w:t></w:r>"}, {"Courier New"}},
      {"a<br>b a<br />b", {"<w:br/>"}, {"&lt;br"}},
      {"<img src=\"attachments/p.png\" width=\"100\">\n\nafter", {">after</w:t>"}, {"<w:drawing>", "img"}},
      {"&nbsp;", {">\u00a0</w:t>"}, {"&amp;nbsp;"}},
      {"> > deep", {"<w:ind w:left=\"1440\"/>"}, {"w:firstLine"}},
      {"<u>under</u>line", {">under</w:t>", ">line</w:t>"}, {"&lt;u"}},
  };
  for (const Case& c : cases) {
    const Published published = body_of(c.markdown);
    for (const std::string& piece : c.present) EXPECT_THAT(published.body, HasSubstr(piece)) << c.markdown;
    // The first row can demand that Heading1 is absent only because publish has already cut the
    // card's own title.
    for (const std::string& piece : c.absent) EXPECT_THAT(published.body, Not(HasSubstr(piece))) << c.markdown;
  }
  // A body of nothing but white space gives no paragraph at all, not an empty one.
  EXPECT_EQ(body_of("  \n ").body, "");
  // The table above proves only that the three pieces are there; comparing their positions shows
  // that the text of the unfinished tag was neither moved nor swapped.
  const std::string order = body_of("a <aside b").body;
  EXPECT_LT(order.find(">a</w:t>"), order.find(">&lt;</w:t>"));
  EXPECT_LT(order.find(">&lt;</w:t>"), order.find(">aside b</w:t>"));
}

// Each reference to a note is a Word footnote holding the note, in the footnotes part, whose
// links have relationships of their own.
TEST_F(DocxTest, NotesBecomeWordFootnotes) {
  // Three references to two notes: the first note is used twice, and the indented last line is a
  // second paragraph of note b.
  const Published published = body_of("One[^a] two[^b] one again[^a].\n\n[^a]: First *note*.\n[^b]: Second [site](https://example.org).\n\n"
                                      "    more of the second\n");
  EXPECT_EQ(count(published.body, "<w:footnoteReference w:id=\""), 3u);
  const std::string notes = published.part("word/footnotes.xml");
  // The ids -1 and 0 go to the two separators, which leaves the numbers from 1 for the notes
  // themselves.
  EXPECT_THAT(notes, HasSubstr("<w:footnote w:type=\"separator\" w:id=\"-1\">"));
  EXPECT_THAT(notes, HasSubstr("<w:footnote w:type=\"continuationSeparator\" w:id=\"0\">"));
  for (const char* id : {"1", "2", "3"}) EXPECT_THAT(notes, HasSubstr("<w:footnote w:id=\"" + std::string(id) + "\"><w:p>"));
  EXPECT_EQ(count(notes, "<w:footnoteRef/>"), 3u);
  // A footnote belongs to a single reference, so the note used twice is written out twice. The run
  // ends after "First " because the italic word starts a run of its own.
  EXPECT_EQ(count(notes, ">First </w:t>"), 2u);
  EXPECT_THAT(notes, HasSubstr("<w:i/><w:iCs/>"));
  EXPECT_THAT(notes, HasSubstr(">more of the second</w:t>"));
  // Relationship ids are local to a part: this rId1 is looked up in footnotes.xml.rels, and the
  // main document may use the same id for something else.
  EXPECT_THAT(notes, HasSubstr("<w:hyperlink r:id=\"rId1\">"));
  EXPECT_THAT(published.part("word/_rels/footnotes.xml.rels"),
              HasSubstr("Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
                        "Target=\"https://example.org\" TargetMode=\"External\""));
  // Word finds the footnotes part through this relationship and learns its kind from the content
  // type checked next, so both must be there besides the part itself.
  EXPECT_THAT(published.part("word/_rels/document.xml.rels"), HasSubstr("relationships/footnotes\" Target=\"footnotes.xml\""));
  EXPECT_THAT(published.part("[Content_Types].xml"), HasSubstr("<Override PartName=\"/word/footnotes.xml\""));
  // A document without notes has no footnotes part.
  EXPECT_EQ(zip_entry(body_of("No notes.").parts, "word/footnotes.xml"), nullptr);
}

// Notes in odd places: each reference outside a note is a footnote, a reference inside a note
// stays its number, and a note that holds a table, a list or a quote keeps their text.
TEST_F(DocxTest, NotesInOddPlaces) {
  struct Case {
    const char* markdown;
    std::size_t references;
    std::vector<std::string> in_notes;
  };
  // The reference a note makes to itself adds no footnote and reads "[1]", so that row counts 1. A
  // reference without a definition counts 0. A table inside a note is flattened to lines with a
  // tab between the cells, hence "1\t2".
  const Case cases[] = {
      {"Self[^a].\n\n[^a]: Refers to itself[^a].", 1, {">Refers to itself</w:t>", ">[1]</w:t>"}},
      {"> Quoted[^q].\n\n[^q]: In a quote.", 1, {">In a quote.</w:t>"}},
      {"Undefined[^none].", 0, {}},
      {"- item[^l]\n\n[^l]: A list note.\n\n    | a | b |\n    | --- | --- |\n    | 1 | 2 |", 1,
       {">A list note.</w:t>", ">1\t2</w:t>"}},
      {"# Head[^h]\n\n[^h]: - one\n    - two", 1, {">one</w:t>", ">two</w:t>"}},
  };
  for (const Case& c : cases) {
    const Published published = body_of(c.markdown);
    EXPECT_EQ(count(published.body, "<w:footnoteReference "), c.references) << c.markdown;
    const std::string notes = published.part("word/footnotes.xml");
    for (const std::string& piece : c.in_notes) EXPECT_THAT(notes, HasSubstr(piece)) << c.markdown;
    // Footnotes do not nest in Word, so no note may hold a reference mark. When there is no
    // footnotes part, the empty string from part meets this check as well.
    EXPECT_THAT(notes, Not(HasSubstr("<w:footnoteReference"))) << c.markdown;
  }
}

// The pictures imports store as <img> tags, alone or among other HTML, are pictures in place;
// the text of the HTML around them stays.
TEST_F(DocxTest, ImgTagsArePictures) {
  // One file serves two tags: "attachments/p.png" and the bare "p.png" must both lead to it, which
  // makes two drawings. The third tag names a file that is not there and gives its alt text
  // instead.
  write_file(root_ / "attachments/p.png", tiny_png());
  const Published published =
      body_of("Before.\n\n<img src=\"attachments/p.png\" width=\"85\" alt=\"\">\n\n"
              "<figure>\n<img src=\"p.png\" alt=\"Second\">\n<figcaption>The &amp; caption</figcaption>\n</figure>\n\n"
              "Inline <img src=\"attachments/missing.png\" alt=\"gone\"> text.");
  EXPECT_EQ(count(published.body, "<w:drawing>"), 2u) << published.body;
  // The reference in the caption is read and then escaped once; escaping the source as it stands
  // would give "&amp;amp;".
  EXPECT_THAT(published.body, HasSubstr(">The &amp; caption</w:t>"));
  EXPECT_THAT(published.body, HasSubstr(">gone</w:t>"));
  EXPECT_LT(published.body.find(">Before.</w:t>"), published.body.find("<w:drawing>"));
  // find gives the first drawing and rfind the last, so together these two checks place both
  // pictures between "Before." and the caption.
  EXPECT_LT(published.body.rfind("<w:drawing>"), published.body.find(">The &amp; caption</w:t>"));
}

// An HTML block of a card body (as imports write pictures) is read while its text is alive:
// its lines give no run, and nothing but the text after it reaches the document.
TEST_F(DocxTest, AnHtmlBlockLeavesNoBytesOfItsOwn) {
  // The names are too long for the buffer inside a std::string, so they live on the heap, where a
  // view kept too long would read released memory. The files do not exist and the alt texts are
  // empty, so nothing stands in for the pictures.
  const std::string block = "<img src=\"attachments/a-picture-with-a-name-long-enough-for-the-heap.png\" width=\"85\" alt=\"\">\n"
                            "<img src=\"attachments/a-second-picture-with-a-long-name.png\" width=\"85\" alt=\"\">";
  // What released memory holds can differ from one round to the next, so a single good round would
  // prove little.
  for (int round = 0; round < 3; ++round) {
    const Published published = body_of(block + "\n\nafter");
    // This prefix also matches table tags, so a count of 1 means one text run and no table.
    EXPECT_EQ(count(published.body, "<w:t"), 1u) << published.body;
    EXPECT_THAT(published.body, HasSubstr(">after</w:t>"));
  }
}

TEST_F(DocxTest, AnElementNeverClosedLosesNoTextAfterIt) {
  for (const UnclosedElementCard& card : unclosed_element_cards()) {
    const Published published = publish({card.entry});
    // Each word is looked for on its own, so the check is about lost text and not about how it is
    // laid out.
    for (const std::string& word : card.words) EXPECT_THAT(published.body, HasSubstr(word)) << card.name;
  }
}

TEST_F(DocxTest, ParagraphIndentSkipsHeadingsListsAndQuotes) {
  PublishOptions chosen;
  chosen.paragraph_indent = true;
  const Published published = body_of("Plain.\n\n## Head\n\n- item\n\n> quoted", chosen);
  // Of the four kinds of paragraph in the body exactly one has the first-line indent of 360, a
  // quarter of an inch.
  EXPECT_EQ(count(published.body, "w:firstLine=\"360\""), 1u);
  // The tag closes right after w:left, which shows that the quote has its left indent and no
  // first-line indent beside it.
  EXPECT_THAT(published.body, HasSubstr("<w:ind w:left=\"720\"/>"));
}

TEST_F(DocxTest, PicturesLinksAndScreenplay) {
  write_file(root_ / "attachments/p.png", tiny_png());
  // WebP is not a picture Word shows: re-encoded as PNG.
  write_file(root_ / "attachments/w.webp", tiny_webp());
  // This is a real picture at the place "../outside.png" points to from the project folder, so it
  // is left out for where it lies and not because it cannot be read.
  write_file(folder_ / "outside.png", tiny_png());
  ManuscriptEntry pictured = card_entry("P", "![one](attachments/p.png) after\n\n![two](w.webp)\n\n![three](../outside.png)\n\n"
                                             "[site](https://example.org/a?b=1&c=2)");
  // The same file is also the first picture of the body; it is stored and drawn once for each use.
  pictured.associated_image = "attachments/p.png";
  ManuscriptEntry scene = card_entry("S", "INT. HOUSE - DAY\nMARA\n(quietly)\nHello **there**.\n");
  scene.screenplay = true;
  const Published published = publish({pictured, scene}, {}, tiny_png());
  EXPECT_THAT(published.warnings,
              ElementsAre("Picture \u201C../outside.png\u201D is outside the project\u2019s attachments folder and was left out."));
  std::vector<std::string> media;
  for (const ZipEntry& entry : published.parts) {
    if (entry.name.starts_with("word/media/")) media.push_back(entry.name);
  }
  // The four are the cover, the associated image, the first body picture and the WebP. The picture
  // outside the folder takes no number.
  EXPECT_THAT(media, ElementsAre("word/media/image1.png", "word/media/image2.png", "word/media/image3.png",
                                 "word/media/image4.png"));
  // The name alone would not prove the conversion, so the bytes are examined.
  EXPECT_EQ(sniff_image_format(published.part("word/media/image4.png")), ImageFormat::png);
  const std::string document = published.part("word/document.xml");
  EXPECT_THAT(document, HasSubstr("<wp:extent cx=\"5000000\" cy=\"7500000\"/>"));
  // Sizes are in EMU, 914400 to the inch: 4572000 by 3429000 is 5 by 3.75 inches. The pictures are
  // one pixel each, so the size is a fixed one. The cover has its own, which leaves three of this
  // size.
  EXPECT_EQ(count(document, "<wp:extent cx=\"4572000\" cy=\"3429000\"/>"), 3u);
  EXPECT_THAT(document, HasSubstr("<w:br w:type=\"page\"/>"));
  // The picture that was left out still leaves its alt text in the document.
  EXPECT_THAT(document, HasSubstr(">three</w:t>"));
  // The text after a picture starts a paragraph of its own.
  EXPECT_THAT(document, ::testing::ContainsRegex("</w:drawing></w:r></w:p><w:p>.*> after</w:t>"));
  const std::string relationships = published.part("word/_rels/document.xml.rels");
  // The match holds iterators into document, so that string must live, unchanged, as long as link
  // is used. The id is read from the document because its number depends on how many relationships
  // come before it.
  const std::smatch link = [&] {
    std::smatch found;
    std::regex_search(document, found, std::regex("<w:hyperlink r:id=\"(rId[0-9]+)\">"));
    return found;
  }();
  ASSERT_FALSE(link.empty());
  EXPECT_THAT(relationships, HasSubstr("Id=\"" + link[1].str() + "\" Type=\"http://schemas.openxmlformats.org/"
                                       "officeDocument/2006/relationships/hyperlink\" Target=\"https://example.org/"
                                       "a?b=1&amp;c=2\" TargetMode=\"External\""));
  // At 1440 to the inch the three indents are 2.5, 1.5 and 1 inch, for the character's name, the
  // parenthetical and the speech. The asterisks remain because the lines of a screenplay are not
  // read as Markdown.
  for (const char* indent : {">INT. HOUSE - DAY</w:t>", "<w:ind w:left=\"3600\"/></w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Courier New\"/>",
                             "<w:ind w:left=\"2160\"/>", "<w:ind w:left=\"1440\"/>", ">Hello **there**.</w:t>"}) {
    EXPECT_THAT(document, HasSubstr(indent));
  }
  // The search starts at the scene's title, which itself has the size 28, that is 14 pt; the
  // character's name must not be set like a title.
  EXPECT_THAT(document.substr(document.find(">S</w:t>")), Not(HasSubstr("<w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr><w:t xml:space=\"preserve\">MARA")));
}

TEST_F(DocxTest, AnEmptyManuscriptIsAnEmptyDocument) {
  EXPECT_EQ(publish({}).body, "");
  // A cover alone still brings its page break, though no entry follows it.
  EXPECT_THAT(publish({}, {}, tiny_png()).body, HasSubstr("<w:br w:type=\"page\"/>"));
  // A cover that is no picture does not make publishing fail; the warning calls it "cover", since
  // only bytes were given and no path.
  EXPECT_THAT(publish({}, {}, std::string("not a picture")).warnings,
              ElementsAre("Picture \u201Ccover\u201D is not an image the document can show and was left out."));
}

// The cells of each table row, in order, as the document holds them (from <w:tr> to </w:tr>,
// or <tr to </tr> in LibreOffice's HTML).
std::vector<std::size_t> cells_per_row(const std::string& xml, const std::string& row, const std::string& cell) {
  std::vector<std::size_t> cells;
  for (std::size_t at = xml.find(row); at != std::string::npos; at = xml.find(row, at + 1)) {
    // Dropping the "<" from the row's start makes its end tag: "<w:tr>" gives "</w:tr>" and "<tr"
    // gives "</tr". A row without an end stops the count.
    const std::size_t end = xml.find("</" + row.substr(1), at);
    if (end == std::string::npos) break;
    cells.push_back(count(xml.substr(at, end - at), cell));
  }
  return cells;
}

// The header row is a row of its own, in the document and as LibreOffice reads it.
TEST_F(DocxTest, ATableKeepsItsHeaderRowApart) {
  const std::string document = publish(script_manuscript()).part("word/document.xml");
  EXPECT_THAT(cells_per_row(document, "<w:tr>", "<w:tc>"), ElementsAre(3u, 3u, 3u));
  // The header word must come before the end of the first row and the first data cell after it;
  // the cell counts alone would not show a header merged with data.
  const std::size_t first_row_end = document.find("</w:tr>");
  EXPECT_LT(document.find(">Word</w:t>"), first_row_end);
  EXPECT_GT(document.find(">Mara</w:t>"), first_row_end);

  const fs::path out = folder_ / "converted";
  std::string output;
  ASSERT_EQ(office_convert(file_, "html", out, folder_ / "lo-profile", output), 0) << output;
  const std::string html = read_file(out / "book.html");
  // The tags are searched without their closing bracket because LibreOffice writes attributes into
  // them.
  EXPECT_THAT(cells_per_row(html, "<tr", "<td"), ElementsAre(3u, 3u, 3u)) << html;
  for (const char* piece : {"Name", "Mara", "Japanese", "\u03bb\u03cc\u03b3\u03bf\u03c2", "猫", "吾輩は猫である。",
                            "\u041f\u0440\u0438\u0432\u0435\u0442", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"}) {
    EXPECT_THAT(html, HasSubstr(piece));
  }
}

// One rich document opened by headless LibreOffice: it converts and its text is there.
TEST_F(DocxTest, LibreOfficeOpensTheDocument) {
  write_file(root_ / "attachments/p.png", tiny_png());
  // The title holds a letter outside ASCII, an ampersand and angle brackets: unescaped, they would
  // make the XML malformed and the conversion would fail.
  ManuscriptEntry rich = card_entry(
      "Chapter \u00e9 & <one>",
      "# Heading\n\nSome *emphasis* and [a link](https://example.org).\n\n1. first\n2. second\n\n"
      "| a | b |\n| --- | --- |\n| 1 | 2 |\n\n![pic](attachments/p.png)\n\n> quoted \u0416\u0438\u0437\u043d\u044c");
  rich.fields = {{"pov", "Mara"}};
  ManuscriptEntry scene = card_entry("Scene", "INT. HOUSE\nMARA\nHello.");
  scene.screenplay = true;
  publish({heading_entry("Part One", "part"), rich, scene}, {}, tiny_png());
  const fs::path out = folder_ / "converted";
  std::string output;
  const int status = office_convert(file_, "pdf", out, folder_ / "lo-profile", output);
  ASSERT_EQ(status, 0) << output;
  // The exit status alone does not prove that a file was written, so its presence is checked
  // before it is read.
  ASSERT_TRUE(fs::exists(out / "book.pdf")) << output;
  std::string text;
  // The final "-" makes pdftotext write to standard output, which run_command collects in text.
  ASSERT_EQ(run_command("pdftotext \"" + (out / "book.pdf").string() + "\" -", text), 0) << text;
  // The pieces are short because a line break in the PDF could split a longer one. They touch the
  // part heading, an escaped title, a field, the body and the screenplay.
  for (const char* piece : {"Part One", "Chapter \u00e9 & <one>", "pov: Mara", "emphasis", "second", "quoted",
                            "\u0416\u0438\u0437\u043d\u044c", "MARA", "Hello."}) {
    EXPECT_THAT(text, HasSubstr(piece));
  }
}

}  // namespace
}  // namespace norvi::publish::testing
