// The EPUB package: entry order and bytes, the documents built from their templates, the
// pictures it carries, and the ecosystem's validator on what is written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "publish/html.hpp"
#include "publish/images.hpp"
#include "publish/publish_file.hpp"
#include "publish/tests/support.hpp"

namespace norvi::publish::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A 2 x 1 PNG.
std::string two_pixel_png() {
  // The two pixels take 2 x 1 x 3 = 6 bytes. The length is passed because the data holds zero
  // bytes: built from the literal alone, the string would end after the first byte.
  DecodedImage image{2, 1, std::string("\xff\x00\x00\x00\x00\xff", 6)};
  return encode_png(image);
}

// Keeps the order the entries were read in, so ElementsAre on the result checks the order of the
// package as well as its contents.
std::vector<std::string> names(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> out;
  for (const ZipEntry& entry : entries) out.push_back(entry.name);
  return out;
}

// epubcheck's verdict; empty when the package passes with no error.
std::string epubcheck_errors(const fs::path& file) {
  // Needs Java and the jar at this path on the machine running the tests. The path of the book is
  // quoted so that a folder with a space in its name stays one argument.
  std::string output;
  const int status = run_command("java -jar /usr/share/java/epubcheck.jar --quiet \"" + file.string() + "\"", output);
  // The exit status decides, not the output: whatever is printed along with status 0 is dropped. A
  // failure that prints nothing still gives a text, so it cannot be taken for a pass.
  return status == 0 ? std::string() : output.empty() ? "epubcheck failed" : output;
}

// The same, passing over what the validator says of WebP pictures: the epubcheck of the
// distribution (4.2) knows the core media types of EPUB 3.2, which WebP joined in EPUB 3.3.
std::string epubcheck_errors_but_webp(const fs::path& file) {
  // Filters the verdict line by line. The fallback text "epubcheck failed" matches neither filter
  // below, so a validator that could not run is still reported here.
  std::istringstream lines(epubcheck_errors(file));
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    // The closing summary line is no finding of its own. Kept, it would make the result non-empty
    // even where the WebP errors were the sole complaint.
    if (line.empty() || line.starts_with("Check finished")) continue;
    // Both conditions must hold: a line of another severity that mentions webp is kept, and so is
    // an error about something else. The search is case-sensitive.
    if (line.starts_with("ERROR") && line.find("webp") != std::string::npos) continue;
    kept += line + "\n";
  }
  return kept;
}

// Gives each test a folder of its own and one target file in it. Tests publish through the helper,
// look at the entries it reads back, then usually hand the same file to the validator.
class EpubTest : public ::testing::Test {
 protected:
  // Writes the book to file_ and returns what the archive on disk holds. A later call replaces the
  // file, so a check on file_ after several calls judges the last book alone.
  std::vector<ZipEntry> publish(const std::vector<ManuscriptEntry>& entries, const PublishRenderContext& context,
                                std::vector<std::string>* warnings = nullptr) {
    auto written = publish_manuscript_file(file_.string(), PublishFormat::epub, entries, context);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one. The message is asked for on failure alone.
    EXPECT_TRUE(written.ok()) << (written ? "" : written.message());
    // The caller's list is filled when the write succeeded; after a failure it keeps what it held
    // before.
    if (written && warnings != nullptr) *warnings = *written;
    return read_zip(file_);
  }
  TempFolder folder_;
  // Must stay declared after folder_: members are initialised in declaration order, and this path
  // is built from the folder.
  fs::path file_ = folder_ / "book.epub";
};

// The heading and the card each become a chapter file, numbered from 0 in manuscript order. The
// cover's picture and page stand before the package document.
TEST_F(EpubTest, EntriesInOrderWithTheMimetypeStoredFirst) {
  PublishOptions chosen;
  const PublishRenderContext context = publish_render_context(chosen, "/p", two_pixel_png(), "png");
  const std::vector<ZipEntry> entries = publish({heading_entry("Part", "part"), card_entry("A", "x")}, context);
  EXPECT_THAT(names(entries), ElementsAre("mimetype", "META-INF/container.xml", "OEBPS/styles.css", "OEBPS/cover.png",
                                          "OEBPS/cover.xhtml", "OEBPS/content.opf", "OEBPS/nav.xhtml",
                                          "OEBPS/chapter0.xhtml", "OEBPS/chapter1.xhtml"));
  // Compression is checked entry by entry: the mimetype is stored as it is and everything else,
  // the already compressed PNG included, is deflated.
  for (const ZipEntry& entry : entries) {
    EXPECT_EQ(entry.method, entry.name == "mimetype" ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << entry.name;
  }
  // Readers find the type at a fixed place: the first local header, no extra field, stored.
  const std::string bytes = read_file(file_);
  // The checks from here read the raw local file header by byte offset. The expected values are
  // given with a length because they hold zero bytes, which would otherwise cut them short.
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(bytes.substr(8, 2), std::string("\0\0", 2));    // stored
  // Time and date are two little-endian 16-bit numbers. The time is 0; the date is 0x0021 = 33,
  // which splits into year 0 (counted from 1980), month 1 (33 = 1 x 32 + 1) and day 1.
  EXPECT_EQ(bytes.substr(10, 4), std::string("\0\0\x21\0", 4));  // 1980-01-01 00:00
  EXPECT_EQ(bytes.substr(28, 2), std::string("\0\0", 2));   // no extra field
  // The name starts at offset 30 and, with no extra field, the content follows it directly: 8
  // bytes of "mimetype" and 20 of "application/epub+zip" make the 28 compared.
  EXPECT_EQ(bytes.substr(30, 28), "mimetypeapplication/epub+zip");
  EXPECT_EQ(zip_entry(entries, "OEBPS/cover.png")->bytes, two_pixel_png());

  // The same manuscript gives the same bytes whenever it is published.
  const std::string first = bytes;
  // Publishes over the same file and compares whole archives. A current time written into a zip
  // header or a document would break this, which is why the dates in the book are fixed ones.
  publish({heading_entry("Part", "part"), card_entry("A", "x")}, context);
  EXPECT_EQ(read_file(file_), first);
  EXPECT_EQ(epubcheck_errors(file_), "");
}

TEST_F(EpubTest, DocumentsFollowTheirTemplates) {
  PublishOptions chosen;
  chosen.theme_id = "noir";
  chosen.theme_line_spacing = 2.0;
  chosen.theme_font_size_pt = 12;
  const PublishRenderContext context = publish_render_context(chosen, "/p", std::nullopt, std::nullopt);
  // The title holds the characters that need escaping in markup, and the body holds HTML that is
  // not XML: an unclosed br and a named entity that XML does not define.
  const std::vector<ZipEntry> entries = publish({card_entry("Tom & \"Jerry's\" <1>", "Hi<br>there &nbsp;")}, context);
  EXPECT_THAT(names(entries), ElementsAre("mimetype", "META-INF/container.xml", "OEBPS/styles.css",
                                          "OEBPS/content.opf", "OEBPS/nav.xhtml", "OEBPS/chapter0.xhtml"));
  const std::string css = zip_entry(entries, "OEBPS/styles.css")->bytes;
  // The options reach the base rules here: size 12 and spacing 2.0 give "12pt/2", the spacing
  // being written without its needless decimals.
  EXPECT_THAT(css, ::testing::StartsWith("*,*::before,*::after{box-sizing:border-box}body{font:12pt/2 "
                                         "Courier New, Courier, monospace;margin:1em;color:#111}"));
  EXPECT_THAT(css, HasSubstr(".caption{font-size:.9em;color:#444}.cover img{max-width:100%;height:auto}\n"));
  // The theme's own rules come last, so they win over base rules of the same specificity.
  EXPECT_THAT(css, ::testing::EndsWith(publish_theme_css(std::string("noir"))));

  // Without a cover the cover line holds its indent only; the spine's first item starts a line.
  const std::string package = zip_entry(entries, "OEBPS/content.opf")->bytes;
  EXPECT_THAT(package, HasSubstr("<meta property=\"dcterms:modified\">2024-01-01T00:00:00Z</meta>\n    \n  </metadata>"));
  EXPECT_THAT(package, HasSubstr("<item id=\"css\" href=\"styles.css\" media-type=\"text/css\"/>\n    <item id=\"chap0\" "
                                 "href=\"chapter0.xhtml\" media-type=\"application/xhtml+xml\"/>\n  </manifest>"));
  EXPECT_THAT(package, HasSubstr("<spine>\n    \n    <itemref idref=\"chap0\"/>\n  </spine>\n</package>"));
  // Catches a leftover of the cover in the manifest, the metadata or the spine, whichever form it
  // would take.
  EXPECT_THAT(package, Not(HasSubstr("cover")));
  EXPECT_THAT(zip_entry(entries, "OEBPS/nav.xhtml")->bytes,
              HasSubstr("<ol>\n      <li><a href=\"chapter0.xhtml\">Tom &amp; &quot;Jerry&#39;s&quot; &lt;1&gt;</a></li>\n"
                        "    </ol></nav>\n</body>\n</html>"));
  // The whole document is compared, so a change of white space in the template fails too. The
  // title element writes the apostrophe as an entity while the heading keeps it plain; both read
  // the same. The br is closed and the entity has become the character U+00A0.
  EXPECT_EQ(zip_entry(entries, "OEBPS/chapter0.xhtml")->bytes,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"en\">\n"
            "<head><meta charset=\"utf-8\"/><title>Tom &amp; &quot;Jerry&#39;s&quot; &lt;1&gt;</title>"
            "<link rel=\"stylesheet\" href=\"styles.css\"/></head>\n"
            "<body class=\"theme-noir\"><h1>Tom &amp; &quot;Jerry's&quot; &lt;1&gt;</h1><div class=\"body\">"
            "<p>Hi<br />there \u00a0</p>\n</div></body>\n</html>");
  EXPECT_EQ(epubcheck_errors(file_), "");
}

TEST_F(EpubTest, PicturesFromTheAttachmentsFolderAreCarriedOthersLeftOut) {
  write_file(folder_ / "project/attachments/sea.png", two_pixel_png());
  // This file really exists next to the project folder, so the picture is left out for where it
  // lies and not because it could not be found.
  write_file(folder_ / "secret.png", two_pixel_png());
  // Four references: one by its path in the project, one climbing out of it, one absolute, and one
  // by bare file name, which is looked up in the attachments folder and so gives no warning.
  ManuscriptEntry entry = card_entry("Sea", "![a](attachments/sea.png) ![b](../secret.png) ![c](/etc/passwd) "
                                            "<img src=\"sea.png\">");
  entry.associated_image = "attachments/sea.png";
  std::vector<std::string> warnings;
  const std::vector<ZipEntry> entries =
      publish({entry}, render_context(std::nullopt, (folder_ / "project").string()), &warnings);
  // ElementsAre fixes the number and order of the warnings: one for each refused picture, in the
  // order the body names them, and none for sea.png.
  EXPECT_THAT(warnings,
              ElementsAre("Picture \u201C../secret.png\u201D is outside the project\u2019s attachments folder and was left out.",
                          "Picture \u201C/etc/passwd\u201D is outside the project\u2019s attachments folder and was left out."));
  ASSERT_NE(zip_entry(entries, "OEBPS/images/image1.png"), nullptr);
  EXPECT_EQ(zip_entry(entries, "OEBPS/images/image1.png")->bytes, two_pixel_png());
  // The picture set on the card and the two body references to sea.png name one file, which is
  // carried once as image1; a second entry would mean it was copied again.
  EXPECT_EQ(zip_entry(entries, "OEBPS/images/image2.png"), nullptr);
  const std::string chapter = zip_entry(entries, "OEBPS/chapter0.xhtml")->bytes;
  // The card's own picture takes the card title as its alternative text, while the picture in the
  // body below keeps the text its Markdown gave it.
  EXPECT_THAT(chapter, HasSubstr("<img alt=\"Sea\" src=\"images/image1.png\" />"));
  EXPECT_THAT(chapter, HasSubstr("<img src=\"images/image1.png\" alt=\"a\" />"));
  EXPECT_THAT(chapter, Not(HasSubstr("secret")));
  EXPECT_THAT(zip_entry(entries, "OEBPS/content.opf")->bytes,
              HasSubstr("<item id=\"img1\" href=\"images/image1.png\" media-type=\"image/png\"/>"));
  EXPECT_EQ(epubcheck_errors(file_), "");
}

// Every picture the package lists is declared as what its bytes are, whatever its file is
// named; the cover is named after its kind too. A kind a book cannot hold is left out with a
// warning, and the book stays valid.
TEST_F(EpubTest, EveryPictureIsDeclaredAsWhatItIs) {
  const fs::path root = folder_ / "project";
  // Each picture misnamed as a PNG (a PNG as a JPEG), the way hand-renamed files come.
  const auto misnamed = [](const ImageKind& kind) {
    // The true extension starts the name, which keeps the names apart, and the false one ends it.
    // The PNG becomes "png-picture.jpg", so going by the file name would give the wrong type for
    // it.
    return std::string(kind.extension) + (kind.format == ImageFormat::png ? "-picture.jpg" : "-picture.png");
  };
  std::string body;
  // Runs over the table of kinds itself, so a kind added there is tested without a change here.
  // The blank line after each picture puts it in a paragraph of its own.
  for (const ImageKind& kind : kImageKinds) {
    const std::string name = misnamed(kind);
    write_file(root / "attachments" / name, sample_picture(kind.format));
    body += "![" + std::string(kind.extension) + "](attachments/" + name + ")\n\n";
  }
  // Each kind takes a turn as the cover, always passed with the extension "png", so the name and
  // type expected below can come from the bytes alone. The same body pictures are published each
  // time.
  for (const ImageKind& cover : kImageKinds) {
    PublishOptions chosen;
    const PublishRenderContext context =
        publish_render_context(chosen, root.string(), sample_picture(cover.format), std::string("png"));
    std::vector<std::string> warnings;
    const std::vector<ZipEntry> entries = publish({card_entry("Pictures", body)}, context, &warnings);
    const std::string package = zip_entry(entries, "OEBPS/content.opf")->bytes;
    const std::string cover_file = "cover." + std::string(cover.extension);
    if (cover.ebook) {
      EXPECT_THAT(package, HasSubstr("<item id=\"cover-image\" href=\"" + cover_file + "\" media-type=\"" +
                                     std::string(cover.mime) + "\" properties=\"cover-image\"/>"));
      ASSERT_NE(zip_entry(entries, "OEBPS/" + cover_file), nullptr) << cover_file;
      EXPECT_EQ(zip_entry(entries, "OEBPS/" + cover_file)->bytes, sample_picture(cover.format));
      EXPECT_THAT(zip_entry(entries, "OEBPS/cover.xhtml")->bytes, HasSubstr("<img src=\"" + cover_file + "\""));
    } else {
      // A refused cover must leave no trace in the package document: an item or spine entry
      // pointing at a file that is not there would make the book invalid.
      EXPECT_THAT(package, Not(HasSubstr("cover")));
      EXPECT_EQ(zip_entry(entries, "OEBPS/cover.xhtml"), nullptr);
      EXPECT_THAT(warnings, ::testing::Contains("The cover image is not a picture an ebook can show (PNG, JPEG, GIF, "
                                                "WebP or SVG) and was left out of the book."));
    }
    // Counts the pictures that were carried, not those met. A refused picture takes no number, so
    // the next carried one follows on without a gap.
    std::size_t carried = 0;
    for (const ImageKind& kind : kImageKinds) {
      const std::string name = misnamed(kind);
      const bool left_out = std::find(warnings.begin(), warnings.end(),
                                      "Picture \u201Cattachments/" + name + "\u201D is not a picture an ebook can show "
                                      "(PNG, JPEG, GIF, WebP or SVG) and was left out.") != warnings.end();
      // Exactly one of the two must be true: a kind that books can hold with a warning fails, and
      // so does a kind they cannot hold without one.
      EXPECT_NE(left_out, kind.ebook) << name;
      if (!kind.ebook) continue;
      const std::string href = "images/image" + std::to_string(++carried) + "." + std::string(kind.extension);
      EXPECT_THAT(package, HasSubstr("href=\"" + href + "\" media-type=\"" + std::string(kind.mime) + "\"/>")) << name;
    }
    EXPECT_EQ(epubcheck_errors_but_webp(file_), "") << cover.extension;
  }
}

TEST_F(EpubTest, AnUnwritableTargetFailsAndLeavesNothing) {
  const fs::path target = folder_ / "missing/book.epub";
  // Calls the publisher directly, because the fixture's helper expects success. The parent folder
  // does not exist, and the last check makes sure that it was not created on the way.
  auto written = publish_manuscript_file(target.string(), PublishFormat::epub, {card_entry("A", "x")}, render_context());
  ASSERT_FALSE(written.ok());
  EXPECT_FALSE(written.message().empty());
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

// Links to anchors: within the chapter they stay, to another chapter they name its file, to an
// anchor the book does not hold they leave their text (as cards imported from pages carry).
TEST_F(EpubTest, LinksReachOnlyAnchorsTheBookHolds) {
  // The first chapter links forward to an anchor of the second, so links can be settled only once
  // the anchors of the whole book are known.
  const std::vector<ZipEntry> entries =
      publish({card_entry("One", "# Start {#start}\n\n[here](#start) [there](#far) [lost](#nowhere) [web](https://e.org/#x)"),
               card_entry("Two", "# Far {#far}\n\n[back](#start) [imported](#fnref3)")},
              render_context());
  const std::string one = zip_entry(entries, "OEBPS/chapter0.xhtml")->bytes;
  const std::string two = zip_entry(entries, "OEBPS/chapter1.xhtml")->bytes;
  EXPECT_THAT(one, HasSubstr("<a href=\"#start\">here</a>"));
  EXPECT_THAT(one, HasSubstr("<a href=\"chapter1.xhtml#far\">there</a>"));
  // The element stays but loses its href, so the words remain and no link points nowhere.
  EXPECT_THAT(one, HasSubstr("<a>lost</a>"));
  // The fragment of an outside address is not looked up among the book's anchors, so "#x" stays
  // although the book has no such id.
  EXPECT_THAT(one, HasSubstr("<a href=\"https://e.org/#x\">web</a>"));
  EXPECT_THAT(two, HasSubstr("<a href=\"chapter0.xhtml#start\">back</a>"));
  EXPECT_THAT(two, HasSubstr("<a>imported</a>"));
  EXPECT_EQ(epubcheck_errors(file_), "");
}

// Every book has an identifier of its own, the same each time it is published.
TEST_F(EpubTest, EachBookHasItsOwnIdentifier) {
  // Publishes a book that differs in its identity alone and cuts the identifier out of the package
  // document, so a difference between two results can come from nothing else.
  const auto identifier = [&](const std::string& identity) {
    PublishRenderContext context = render_context();
    context.book_identity = identity;
    // The entry is copied into a string within this statement. The entries are a temporary that
    // ends with it, so a pointer kept for later would dangle.
    const std::string package = zip_entry(publish({card_entry("A", "x")}, context), "OEBPS/content.opf")->bytes;
    // The 24 is the length of the opening tag searched for, which moves the start to the first
    // character of the identifier.
    const std::size_t start = package.find("<dc:identifier id=\"uid\">") + 24;
    return package.substr(start, package.find("</dc:identifier>") - start);
  };
  const std::string first = identifier("project-a/board-1");
  // The 5 that opens the third group marks a UUID made from a name by hashing, not at random. The
  // 8, 9, a or b opening the fourth group is the standard variant.
  EXPECT_THAT(first, ::testing::MatchesRegex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
  EXPECT_EQ(identifier("project-a/board-1"), first);
  // Either part of the identity is enough to change the result: first the board differs, then the
  // project.
  EXPECT_NE(identifier("project-a/board-2"), first);
  EXPECT_NE(identifier("project-b/board-1"), first);
  EXPECT_EQ(epubcheck_errors(file_), "");
}

// One package holding every kind of content the writers produce passes the validator.
TEST_F(EpubTest, AnElementNeverClosedLosesNoTextAfterIt) {
  std::vector<ManuscriptEntry> entries;
  const std::vector<UnclosedElementCard> cards = unclosed_element_cards();
  for (const UnclosedElementCard& card : cards) entries.push_back(card.entry);
  const std::vector<ZipEntry> book = publish(entries, render_context());
  // Each card is a chapter of its own, published in list order, so card n is found in file n. The
  // ASSERT stops the test before a missing chapter is read.
  for (std::size_t n = 0; n < cards.size(); ++n) {
    const ZipEntry* chapter = zip_entry(book, "OEBPS/chapter" + std::to_string(n) + ".xhtml");
    ASSERT_NE(chapter, nullptr) << cards[n].name;
    for (const std::string& word : cards[n].words) EXPECT_THAT(chapter->bytes, HasSubstr(word)) << cards[n].name;
  }
  EXPECT_EQ(epubcheck_errors(file_), "");
}

// The validator is the sole judge here, so the bodies mix what tends to break XHTML: unclosed raw
// tags, named entities, scripts and event attributes, a remote picture, notes, tables and nested
// task lists.
TEST_F(EpubTest, ARichManuscriptPassesEpubcheck) {
  write_file(folder_ / "project/attachments/face.png", two_pixel_png());
  ManuscriptEntry rich = card_entry(
      "Chapter \u00e9 & <one>",
      "# Title {#t .title}\n\nText *em* **strong** ~~gone~~ `code` [link](https://example.org) [other](notes.html#x) [back](#t) H<sub>2</sub>O.\n\n"
      "> quoted\n\n1. first\n2. second\n   - [ ] open\n   - [x] done\n\n| a | b |\n| --- | --: |\n| 1 | 2 |\n\n"
      "Note[^n].\n\n[^n]: The note.\n\n```\ncode block\n```\n\n---\n\n<div>raw <b>html<div>nested\n\n"
      "<callout label=\"tip\">In a *callout*.</callout>\n<caption>A map</caption>\n<aside>Aside.</aside>\n"
      "<caption label=\"table\">Numbers</caption>\n&nbsp;&copy; <script>x()</script><span onclick=\"x\">s</span>\n\n"
      "<img src=\"https://example.org/remote.png\"> ![face](face.png)");
  rich.fields = {{"pov", "Mara"}};
  rich.associated_image = "attachments/face.png";
  // The flag makes the body be read line by line as a screenplay and not as Markdown.
  ManuscriptEntry scene = card_entry("Scene", "INT. HOUSE\nMARA\n(quietly)\nHello.\n");
  scene.screenplay = true;
  for (const char* theme : {"manuscript", "rose"}) {
    PublishOptions chosen;
    chosen.theme_id = theme;
    chosen.paragraph_indent = true;
    const PublishRenderContext context =
        publish_render_context(chosen, (folder_ / "project").string(), two_pixel_png(), "png");
    // Both themes write to the same file, so each book must be checked before the next replaces
    // it. The last card has no body at all and must still give a valid chapter.
    publish({heading_entry("Part One", "part"), rich, scene, card_entry("Empty", std::nullopt)}, context);
    EXPECT_EQ(epubcheck_errors(file_), "") << theme;
  }
}

}  // namespace
}  // namespace norvi::publish::testing
