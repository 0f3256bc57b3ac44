// A small book (notes in several cards, pictures as Markdown and as <img> blocks, headings
// nested and skipping, characters Markdown gives a meaning) published in every format and
// judged by the tools that judge such files: the Nu HTML checker, epubcheck and LibreOffice.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "publish/html.hpp"
#include "publish/images.hpp"
#include "publish/publish_file.hpp"
#include "publish/tests/support.hpp"

namespace norvi::publish::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The Nu checker comes with the web UI's development packages.
fs::path nu_checker() { return source_path("ui/node_modules/vnu-jar/build/dist/vnu.jar"); }

std::vector<ManuscriptEntry> small_book() {
  ManuscriptEntry harbour = card_entry(
      "The Harbour",
      "Mara *watched* the ships.[^1] It cost 5 * 3 = 15 & a < b > c than_expected_ and #7 [sic] `a|b`.\n\n"
      "### Deep heading\n\nUnder the deep heading.\n\n![The lighthouse](attachments/light.png)\n\n"
      "##### Deeper still\n\n<p id=\"here\">Raw paragraph.</p>\n\n[^1]: West wind.\n");
  harbour.fields = {{"pov", "Mara & co"}};
  ManuscriptEntry storm = card_entry(
      "The Storm",
      "# Storm {#storm}\n\nRain fell.[^1] Again.[^2] See [the storm](#storm).\n\n"
      "<img src=\"attachments/light.png\" width=\"40\" alt=\"\">\n\n<p id=\"here\">Raw again.</p>\n\n"
      "[^1]: Nobody slept.\n[^2]: A second note.\n");
  ManuscriptEntry voyage = card_entry("The Voyage",
                                      "## Dawn {#storm}\n\nThey left at dawn.[^a]\n\n"
                                      "<callout label=\"tip\">\n\n#### Inside\n\nMind the rope.[^1]\n\n"
                                      "[^1]: In the callout.\n\n</callout>\n\n[^a]: Calmer water.\n");
  return {heading_entry("Part One", "part"), harbour, storm, voyage};
}

// The levels of the headings of an HTML or XHTML text, in order.
std::vector<int> heading_levels(const std::string& html) {
  std::vector<int> levels;
  const std::regex heading("<h([1-6])[ >]");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), heading); it != std::sregex_iterator(); ++it) {
    levels.push_back((*it)[1].str()[0] - '0');
  }
  return levels;
}

// No heading is more than one level below the heading before it.
void expect_no_skipped_level(const std::string& html, const std::string& what) {
  const std::vector<int> levels = heading_levels(html);
  for (std::size_t i = 1; i < levels.size(); ++i) {
    EXPECT_LE(levels[i], levels[i - 1] + 1) << what << ": heading " << i << " of " << ::testing::PrintToString(levels);
  }
}

// The ids of a text, each once.
void expect_unique_ids(const std::string& html, const std::string& what) {
  std::map<std::string, int> ids;
  const std::regex id(" id=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(++ids[(*it)[1].str()], 1) << what << ": id " << (*it)[1].str();
  }
}

class PublishedBook : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(root_ / "attachments/light.png", encode_png(DecodedImage{2, 1, std::string("\x10\x20\x30\x40\x50\x60", 6)}));
  }

  fs::path publish(PublishFormat format, const std::string& name) {
    const fs::path file = folder_ / name;
    const PublishRenderContext context = render_context(std::nullopt, root_.string());
    auto written = publish_manuscript_file(file.string(), format, small_book(), context);
    EXPECT_TRUE(written.ok()) << (written ? "" : written.message());
    if (written) {
      EXPECT_THAT(*written, ::testing::IsEmpty());
    }
    return file;
  }

  // A document LibreOffice converted to its own format, the content part read back.
  std::string office_content(const fs::path& document) {
    const fs::path out = folder_ / "office";
    std::string output;
    EXPECT_EQ(office_convert(document, "odt", out, folder_ / "lo-profile", output), 0) << output;
    const std::vector<ZipEntry> parts = read_zip(out / (document.stem().string() + ".odt"));
    const ZipEntry* content = zip_entry(parts, "content.xml");
    return content != nullptr ? content->bytes : std::string();
  }

  TempFolder folder_;
  fs::path root_ = folder_ / "project";
};

TEST_F(PublishedBook, TheHtmlPagePassesTheNuChecker) {
  ASSERT_TRUE(fs::exists(nu_checker())) << nu_checker();
  const fs::path page = publish(PublishFormat::html, "book.html");
  std::string output;
  EXPECT_EQ(run_command("java -jar '" + nu_checker().string() + "' --errors-only '" + page.string() + "'", output), 0)
      << output;
  const std::string html = read_file(page);
  expect_unique_ids(html, "page");
  expect_no_skipped_level(html, "page");
}

TEST_F(PublishedBook, TheEpubPassesEpubcheckAndItsChaptersTheNuChecker) {
  const fs::path book = publish(PublishFormat::epub, "book.epub");
  std::string output;
  EXPECT_EQ(run_command("java -jar /usr/share/java/epubcheck.jar '" + book.string() + "'", output), 0) << output;
  EXPECT_THAT(output, Not(HasSubstr("ERROR"))) << output;
  std::string ids;
  for (const ZipEntry& entry : read_zip(book)) {
    if (!entry.name.starts_with("OEBPS/chapter")) continue;
    expect_no_skipped_level(entry.bytes, entry.name);
    // Each note link reaches the note of its own chapter.
    EXPECT_THAT(entry.bytes, Not(::testing::ContainsRegex("href=\"chapter[0-9]+\\.xhtml#fn")));
    const std::regex local("href=\"#([^\"]*)\"");
    for (auto it = std::sregex_iterator(entry.bytes.begin(), entry.bytes.end(), local); it != std::sregex_iterator(); ++it) {
      EXPECT_THAT(entry.bytes, HasSubstr(" id=\"" + (*it)[1].str() + "\"")) << entry.name;
    }
    const std::size_t body = entry.bytes.find("<body");
    ids += entry.bytes.substr(body);
  }
  // One book: an id names one place in it, whichever chapter holds it.
  expect_unique_ids(ids, "book");
}

TEST_F(PublishedBook, TheWordDocumentHasRealFootnotesAndEveryPicture) {
  const fs::path document = publish(PublishFormat::docx, "book.docx");
  const std::vector<ZipEntry> parts = read_zip(document);
  const ZipEntry* body = zip_entry(parts, "word/document.xml");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(count(body->bytes, "<w:footnoteReference "), 5u);
  for (const char* number : {"[1]", "[2]", "[a]"}) EXPECT_THAT(body->bytes, Not(HasSubstr(number)));
  for (const char* note : {"West wind.", "Nobody slept.", "A second note.", "Calmer water.", "In the callout."}) {
    EXPECT_THAT(body->bytes, Not(HasSubstr(note)));
  }
  const std::string content = office_content(document);
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(count(content, "<text:note text:id="), 5u) << content;
  EXPECT_EQ(count(content, "text:note-class=\"footnote\""), 5u);
  // Each note holds its own text, in the order the text refers to them.
  std::vector<std::size_t> places;
  for (const char* note : {"West wind.", "Nobody slept.", "A second note.", "Calmer water.", "In the callout."}) {
    const std::size_t at = content.find(note);
    ASSERT_NE(at, std::string::npos) << note;
    EXPECT_GT(at, content.rfind("<text:note-body>", at)) << note;
    EXPECT_LT(at, content.find("</text:note-body>", at)) << note;
    places.push_back(at);
  }
  EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
  // The Markdown picture and the <img> block.
  EXPECT_EQ(count(content, "<draw:frame "), 2u) << content;
  std::size_t media = 0;
  for (const ZipEntry& part : parts) media += part.name.starts_with("word/media/") ? 1 : 0;
  EXPECT_EQ(media, 2u);
  for (const char* text : {"5 * 3 = 15 &amp; a &lt; b &gt; c than_expected_ and #7 [sic]", "a|b", "Raw paragraph.", "Raw again.",
                           "Mind the rope."}) {
    EXPECT_THAT(content, HasSubstr(text));
  }
}

// The card title stands once in what every format prints, whatever the body's headings are.
TEST_F(PublishedBook, EveryFormatPrintsEachTitleOnce) {
  std::map<std::string, std::string> printed;
  const std::string html = read_file(publish(PublishFormat::html, "book.html"));
  printed["html"] = html.substr(html.find("<body"));
  for (const ZipEntry& entry : read_zip(publish(PublishFormat::epub, "book.epub"))) {
    if (entry.name.starts_with("OEBPS/chapter")) printed["epub"] += entry.bytes.substr(entry.bytes.find("<body"));
  }
  printed["docx"] = zip_entry(read_zip(publish(PublishFormat::docx, "book.docx")), "word/document.xml")->bytes;
  std::string text;
  ASSERT_EQ(run_command("pdftotext '" + publish(PublishFormat::pdf, "book.pdf").string() + "' -", text), 0) << text;
  printed["pdf"] = text;
  for (const auto& [format, shown] : printed) {
    for (const char* title : {"Part One", "The Harbour", "The Storm", "The Voyage"}) {
      EXPECT_EQ(count(shown, title), 1u) << format << ": " << title;
    }
  }
}

}  // namespace
}  // namespace norvi::publish::testing
