// HTML read by its own rules: void elements, implied end tags, implied paragraphs, raw text,
// the implied page structure, and text that only looks like markup.

#include "core/html/parser.hpp"

#include <gtest/gtest.h>

#include "core/html/references.hpp"

namespace norvi::html {
namespace {

// The event stream written back as balanced markup: attributes as name="value", verbatim text
// in braces.
class Written final : public HtmlEvents {
 public:
  // Values are written as received, so the expected strings show them with references already
  // resolved. Void elements appear as a pair, such as "<br></br>".
  void start_element(std::string_view name, std::vector<HtmlAttribute>& attributes) override {
    out += "<" + std::string(name);
    for (const HtmlAttribute& attribute : attributes) out += " " + attribute.name + "=\"" + attribute.value + "\"";
    out += ">";
    ++depth;
    max_depth = std::max(max_depth, depth);
  }
  void end_element(std::string_view name) override {
    out += "</" + std::string(name) + ">";
    --depth;
  }
  // The braces make the verbatim flag visible in the expected strings. Other text appears with its
  // references unresolved, as the parser hands it on.
  void text(std::string_view raw, bool verbatim) override {
    out += verbatim ? "{" + std::string(raw) + "}" : std::string(raw);
  }
  std::string out;
  // Back at 0 after a parse only when starts and ends are equal in number.
  int depth = 0;
  int max_depth = 0;
};

// The depth check makes each case also a test that elements left open by the input are ended.
std::string fragment(std::string_view html) {
  Written written;
  parse_html(html, written, HtmlParseMode::fragment);
  EXPECT_EQ(written.depth, 0) << html;
  return written.out;
}

std::string document(std::string_view html) {
  Written written;
  parse_html(html, written, HtmlParseMode::document);
  EXPECT_EQ(written.depth, 0) << html;
  return written.out;
}

TEST(HtmlParser, FragmentsFollowTheRulesOfHtml) {
  struct Case {
    const char* html;
    const char* expected;
  };
  // In the nested list the inner "ul" stops the search for an open item, so "b" does not end "a",
  // while "c" does. A stray "</div>" or "</span>" vanishes, but a stray "</p>" or "</br>" produces
  // an element.
  const Case cases[] = {
      {"<h1>First</h1><p>One<br>two<p>Three<h1>Second</h1>",
       "<h1>First</h1><p>One<br></br>two</p><p>Three</p><h1>Second</h1>"},
      {"<p>a<img src=x.png alt=''>b", "<p>a<img src=\"x.png\" alt=\"\"></img>b</p>"},
      {"<ul><li>one<li>two</ul>after", "<ul><li>one</li><li>two</li></ul>after"},
      {"<ul><li>a<ul><li>b</ul><li>c</ul>", "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>"},
      {"<dl><dt>t<dd>d<dt>u</dl>", "<dl><dt>t</dt><dd>d</dd><dt>u</dt></dl>"},
      {"<table><tr><td>a<td>b<tr><td>c</table>", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"},
      {"x</p>y", "x<p></p>y"},
      {"a</br>b", "a<br></br>b"},
      {"x</div>y</span>z", "xyz"},
      {"<div><span>a</div>b", "<div><span>a</span></div>b"},
      {"<span><div>a</span>b</div>", "<span><div>ab</div></span>"},
      {"<p>a<div>b</div>", "<p>a</p><div>b</div>"},
      {"<h2>a<h3>b", "<h2>a</h2><h3>b</h3>"},
      {"<a href=1>x<a href=2>y", "<a href=\"1\">x</a><a href=\"2\">y</a>"},
      {"<script>if (a<b) x='</p>';</script>t", "<script>{if (a<b) x='</p>';}</script>t"},
      {"<style>p>a{}</STYLE >t", "<style>{p>a{}}</style>t"},
      {"<title>A &amp; <b>B</title>", "<title>A &amp; <b>B</title>"},
      {"<p/>after<div/>more", "<p></p>after<div></div>more"},
      {"AT&T < 3 > 2 <3 <a", "AT&T < 3 > 2 <3 <a"},
      {"<!-- gone --><!DOCTYPE x><?pi?>t<![CDATA[<raw>]]>", "t{<raw>}"},
      {"<a title=\"x>y\" TITLE=z href='&amp;q' checked>t</a>", "<a title=\"x>y\" href=\"&q\" checked=\"\">t</a>"},
      {"<b>open", "<b>open</b>"},
  };
  for (const Case& c : cases) EXPECT_EQ(fragment(c.html), c.expected) << c.html;
}

// A start tag of the caller's list that no end tag follows reads as text; one closed later, or
// of another name, or void, or written "/>", is an element.
TEST(HtmlParser, AStartTagNeverClosedCanReadAsText) {
  // "embed" is void, so listing it has no effect on how it is read.
  constexpr std::string_view unless_closed[] = {"title", "object", "embed"};
  struct Case {
    const char* html;
    const char* expected;
  };
  // Only the presence of a later end tag counts, not pairing. With two "object" starts and one end
  // tag, both are elements: the end tag closes the inner one, and the outer one lasts to the end
  // of the input.
  const Case cases[] = {
      {"<p>a <title> b</p><p>c</p>", "<p>a <title> b</p><p>c</p>"},
      {"<p>a <TITLE x=1> b</p>", "<p>a <TITLE x=1> b</p>"},
      {"<p>a <title>b</p><p>c</title>d</p>", "<p>a <title>b</p><p>c</title>d</p>"},
      {"<object>x<object>y</object>z", "<object>x<object>y</object>z</object>"},
      {"a<object>b", "a<object>b"},
      {"a<object/>b<embed>c", "a<object></object>b<embed></embed>c"},
      {"a<span>b", "a<span>b</span>"},
      {"<title>t</title><title>u", "<title>t</title><title>u"},
  };
  for (const Case& c : cases) {
    Written written;
    parse_html(c.html, written, HtmlParseMode::fragment, unless_closed);
    EXPECT_EQ(written.out, c.expected) << c.html;
    EXPECT_EQ(written.depth, 0) << c.html;
  }
}

TEST(HtmlParser, DocumentsGetTheirStructure) {
  struct Case {
    const char* html;
    const char* expected;
  };
  // White space before the body survives only directly inside the head, so the line break after
  // the title is kept and those around the head are not. The one after "</html>" joins the
  // paragraph, because neither "</body>" nor "</html>" closes anything.
  const Case cases[] = {
      {"Hello", "<html><body>Hello</body></html>"},
      {"", "<html><body></body></html>"},
      {"<!DOCTYPE html>\n<html><head><title>T</title>\n<meta charset=utf-8></head>\n<body><p>x</body></html>\n<p>y",
       "<html><head><title>T</title>\n<meta charset=\"utf-8\"></meta></head><body><p>x\n</p><p>y</p></body></html>"},
      {"<title>T</title><p>a", "<html><head><title>T</title></head><body><p>a</p></body></html>"},
      {"<html><p>a</html><p>b</body>c", "<html><body><p>a</p><p>bc</p></body></html>"},
      {"<head><style>x</style></head>text</p>", "<html><head><style>{x}</style></head><body>text<p></p></body></html>"},
  };
  for (const Case& c : cases) EXPECT_EQ(document(c.html), c.expected) << c.html;
}

TEST(HtmlParser, NestingIsBounded) {
  std::string deep;
  // Of these 612 starts the first 511 stay open. Each of the other 101 is reported at depth 512
  // and closed at once, so "core" ends up in the 511th.
  for (std::size_t i = 0; i < kMaxHtmlDepth + 100; ++i) deep += "<div>";
  deep += "core";
  Written written;
  parse_html(deep, written, HtmlParseMode::fragment);
  EXPECT_EQ(written.depth, 0);
  EXPECT_EQ(written.max_depth, static_cast<int>(kMaxHtmlDepth));
  EXPECT_NE(written.out.find("core"), std::string::npos);
}

TEST(HtmlReferences, NamesNumbersAndWhatIsNoReference) {
  EXPECT_EQ(decode_character_references("&amp;&lt;&eacute;&#x41;&#66;&nbsp;"), "&<\u00e9AB\u00a0");
  // An unknown name, zero, a surrogate, a value past the last code point and a lone "&" all come
  // back unchanged.
  EXPECT_EQ(decode_character_references("AT&T &bogus; &#0; &#xD800; &#x110000; &"), "AT&T &bogus; &#0; &#xD800; &#x110000; &");
  // This name stands for two code points, so both columns of its row are used.
  EXPECT_EQ(named_reference("NotNestedGreaterGreater"), "\u2AA2\u0338");
  EXPECT_EQ(named_reference("nosuch"), std::nullopt);
  const std::optional<CharacterReference> read = read_character_reference("&hellip; and");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text, "\u2026");
  // One byte for "&", six for the name and one for ";". The text that follows is not counted.
  EXPECT_EQ(read->length, 8u);
}

}  // namespace
}  // namespace norvi::html
