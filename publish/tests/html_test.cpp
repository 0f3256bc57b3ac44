// The HTML page: golden pages of every theme, the card body (Markdown, block tags,
// screenplay lines), the caption lists and the sanitising of raw HTML in card bodies.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>

#include "publish/html.hpp"
#include "publish/sanitize.hpp"
#include "publish/tests/support.hpp"

namespace norvi::publish::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

fs::path golden_dir() { return source_path("publish/tests/golden"); }

// Compares with the golden file; NORVI_UPDATE_GOLDEN=1 rewrites it instead.
void expect_golden(const std::string& name, const std::string& text) {
  // Text is compared byte for byte, so white space counts. On a mismatch the failure names the
  // golden file.
  const fs::path file = golden_dir() / name;
  // Whether the variable exists is what counts, not its value: set to 0 or to nothing it still
  // rewrites. Such a run compares nothing and passes, so the changed golden files have to be read
  // before they are kept.
  if (std::getenv("NORVI_UPDATE_GOLDEN") != nullptr) {
    write_file(file, text);
    return;
  }
  // Ends this helper and not the test that called it, so later golden files are still compared.
  ASSERT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(text, read_file(file)) << name;
}

// The fixed manuscript of the golden pages.
std::vector<ManuscriptEntry> golden_manuscript() {
  // Two golden pages are built from this manuscript, page-manuscript.html and
  // page-cover-lists.html, so a change here calls for both to be written again.
  ManuscriptEntry opening = card_entry("Opening & \"Arrival\"",
                                       "# Harbour {.title}\n\nThe *tide* came in, **fast**.\n\n"
                                       "- one\n- [x] done\n\n| a | b |\n| --- | :-: |\n| 1 | 2 |\n\n"
                                       "A note[^1].\n\n[^1]: Kept with the card.\n\n"
                                       "<callout label=\"tip\">Mind the *rope*.</callout>\n"
                                       "<caption label=\"Table\"> Sales </caption>\n"
                                       "<aside>Quietly.</aside>\n");
  // The value holds a "<", so the golden pages also show how a card's fields are escaped.
  opening.fields = {{"pov", "Mara <3"}};
  opening.associated_image = "attachments/harbour.png";
  ManuscriptEntry scene = card_entry("Scene", "int. deck - night\n\nMARA (V.O.)\n(softly)\nHold on.\nCUT TO:\n");
  scene.screenplay = true;
  // The last card has no body, which differs from an empty or blank one.
  return {heading_entry("Act I", "chapter"), opening, scene, card_entry("Blank", std::nullopt)};
}

// The rich manuscript in the default theme; every other theme on a short one (one golden file
// holds all their pages, one after the other).
TEST(PublishHtml, GoldenPageOfEveryTheme) {
  expect_golden("page-manuscript.html", render_publish_html(golden_manuscript(), render_context("manuscript")));
  ManuscriptEntry pictured = card_entry("Pictured", "Text.");
  // The picture is there because its place depends on the theme: "quill", for one, puts it after
  // the body.
  pictured.associated_image = "attachments/a.png";
  const std::vector<ManuscriptEntry> short_manuscript{heading_entry("Act I", "chapter"), pictured};
  std::string pages;
  // The pages follow the order of the theme list, so adding, removing or moving a theme changes
  // this golden file even where no page changes.
  for (const PublishTheme& theme : publish_themes()) {
    pages += render_publish_html(short_manuscript, render_context(std::string(theme.id))) + "\n";
  }
  expect_golden("page-themes.html", pages);
}

TEST(PublishHtml, GoldenPageWithCoverListsIndentAndCustomStyle) {
  // Switches on in one page what the default leaves out. The figure list stays unset, so the
  // golden file also shows that the lists are chosen one by one.
  PublishOptions chosen;
  chosen.theme_id = "folio";
  chosen.custom_css = "\n  h1{color:red}\n";
  chosen.paragraph_indent = true;
  chosen.include_table_toc = true;
  chosen.include_image_toc = true;
  chosen.include_associated_images_in_toc = true;
  chosen.theme_line_spacing = 1.15;
  // The cover is just six bytes and no real picture, with an extension in capitals that disagrees
  // with them. The length is given outright.
  const PublishRenderContext context = publish_render_context(chosen, "/p", std::string("\x89PNG\r\n", 6), "JPG");
  expect_golden("page-cover-lists.html", render_publish_html(golden_manuscript(), context));
}

TEST(PublishHtml, PageFrame) {
  // No entries still give a whole page, with the theme's class on an empty body and no list of
  // contents.
  const std::string empty = render_publish_html({}, render_context());
  EXPECT_THAT(empty, HasSubstr("</head><body class=\"theme-manuscript\"></body></html>"));
  EXPECT_THAT(empty, HasSubstr("font:12pt/2 Times New Roman, Times, serif;"));
  EXPECT_THAT(empty, Not(HasSubstr("<nav")));
  for (const char* css : {"", "  \n "}) {
    PublishOptions chosen;
    chosen.custom_css = css;
    const std::string page = render_publish_html({}, publish_render_context(chosen, "/p", std::nullopt, std::nullopt));
    // The nested calls step from one style tag to the next, each starting one character past the
    // last found. The outermost looks for a fourth, which is what an element written for blank
    // custom CSS would be after the three of the page.
    EXPECT_EQ(page.find("<style>", page.find("<style>", page.find("<style>", page.find("<style>") + 1) + 1) + 1),
              std::string::npos);
  }
  // Style text from the options cannot end its style element.
  PublishOptions escaping;
  // Inside a style element the browser looks for the end tag and nothing else, even within a CSS
  // string. Writing "</" as "<\/" hides it, while an opening script tag is plain text there and
  // stays. The font family goes into the same kind of element and gets the same treatment,
  // capitals included.
  escaping.custom_css = "p{content:\"</style><script>x()</script>\"}";
  escaping.theme_font_family = "Georgia</STYLE>";
  const std::string escaped =
      render_publish_html({}, publish_render_context(escaping, "/p", std::nullopt, std::nullopt));
  EXPECT_THAT(escaped, HasSubstr("<style>p{content:\"<\\/style><script>x()<\\/script>\"}</style>"));
  EXPECT_THAT(escaped, HasSubstr("font:12pt/2 Georgia<\\/STYLE>;color"));
  PublishOptions chosen;
  const std::string cover =
      render_publish_html({}, publish_render_context(chosen, "/p", std::string("abcd"), std::nullopt));
  // With no extension given the type falls back to PNG. The four bytes encode as one full group,
  // "abc" to "YWJj", and a lone "d" to "ZA==".
  EXPECT_THAT(cover, HasSubstr("src=\"data:image/png;base64,YWJjZA==\""));
  EXPECT_EQ(base64_encode("ab"), "YWI=");
  // The blank, the dot and the capitals are all passed over before the lookup; an empty extension
  // gives the fallback type.
  EXPECT_EQ(image_mime_for_extension(" .JPG"), "image/jpeg");
  EXPECT_EQ(image_mime_for_extension(""), "image/png");
}

TEST(PublishHtml, BlockTagsAndBrokenTags) {
  struct Case {
    const char* body;
    const char* expected;
  };
  // A caption without a label is a figure, while an empty label is kept as empty and leaves a bare
  // full stop. The first letter is raised outside ASCII too. A tag that never reaches its ">"
  // breaks down into text, and the callout after it is still recognised.
  const Case cases[] = {
      {"   ", "<div class=\"body\"></div>"},
      {"<caption>  A map </caption>",
       "<div class=\"body\"><p class=\"caption\" data-label=\"figure\"><strong>Figure.</strong> A map</p></div>"},
      {"<caption label=\"\">x</caption>",
       "<div class=\"body\"><p class=\"caption\" data-label=\"\"><strong>.</strong> x</p></div>"},
      {"<caption label=\"\u00e9tude\">x</caption>",
       "<div class=\"body\"><p class=\"caption\" data-label=\"\u00e9tude\"><strong>\u00c9tude.</strong> x</p></div>"},
      {"a <aside b\n\n<callout>c</callout>",
       "<div class=\"body\"><p>a</p>\n<p>&lt;</p>\n<p>aside b</p>\n<div class=\"callout\"><p>c</p>\n</div></div>"},
  };
  for (const Case& c : cases) {
    const std::string article = render_entry_article(card_entry("T", c.body), std::nullopt);
    // Compares the whole article, so stray white space or an extra wrapper around the body fails
    // as well.
    EXPECT_EQ(article, "<article><h1>T</h1>" + std::string(c.expected) + "</article>") << c.body;
  }
  ManuscriptEntry pictured = card_entry("T", "x");
  pictured.associated_image = "attachments/a.png";
  // The theme passed here moves the figure behind the body and marks the place in the attribute.
  // The alternative text comes from the card title.
  EXPECT_THAT(render_entry_article(pictured, std::string("quill")),
              ::testing::EndsWith("</div><figure class=\"associated-image\" data-placement=\"after-body\"><img "
                                  "alt=\"T\" src=\"attachments/a.png\"/></figure></article>"));
  // A heading entry has a title and a role but no body element, not even an empty one.
  EXPECT_EQ(render_entry_article(heading_entry("P & Q", "part"), std::nullopt),
            "<article><h2 class=\"structure\" data-role=\"part\">P &amp; Q</h2></article>");
}

TEST(PublishHtml, ScreenplayLines) {
  using K = ScreenplayLineKind;
  struct Case {
    const char* line;
    std::optional<K> previous;
    K kind;
    const char* text;
  };
  // A line is judged together with the kind before it: capitals after a character's name are
  // speech, not a new name, and a bracket counts as a parenthetical when it is closed. A leading
  // "." or "@" forces the kind and is taken off, so "..." leaves ".." and "@ mara" leaves "mara".
  // The capitals of "R2D2" do not make it a name.
  const Case cases[] = {
      {"Int. kitchen", std::nullopt, K::scene_heading, "Int. kitchen"},
      {"   ", std::nullopt, K::action, ""},
      {"MARA (V.O.)", K::action, K::character, "MARA (V.O.)"},
      {"(softly)", K::character, K::parenthetical, "(softly)"},
      {"HOLD ON", K::character, K::dialogue, "HOLD ON"},
      {"CUT TO:", K::dialogue, K::transition, "CUT TO:"},
      {"R2D2", K::action, K::action, "R2D2"},
      {"...", std::nullopt, K::scene_heading, ".."},
      {".", std::nullopt, K::scene_heading, ""},
      {"@ mara", std::nullopt, K::character, "mara"},
      {"(unclosed", K::character, K::dialogue, "(unclosed"},
      {"fade out.", std::nullopt, K::transition, "fade out."},
  };
  for (const Case& c : cases) {
    // The previous kind is passed in by hand, since the classifier sees one line at a time; no
    // case depends on the one before it.
    const ScreenplayLine line = classify_screenplay_line(c.line, c.previous);
    EXPECT_EQ(line.kind, c.kind) << c.line;
    EXPECT_EQ(line.text, c.text) << c.line;
  }
}

TEST(PublishHtml, CaptionListsFollowTheFlags) {
  // One caption for each way a label can go: none given (a figure), a known one in capitals, and
  // one that belongs to no list. The last caption is never closed and turns up in no list.
  ManuscriptEntry entry = card_entry("A<", "<caption>f</caption><caption label=\"TABLE\">t</caption>"
                                           "<caption label=\"other\">o</caption><caption label=\"image\">i");
  entry.associated_image = "x.png";
  PublishOptions chosen;
  chosen.include_figure_toc = true;
  chosen.include_table_toc = true;
  chosen.include_image_toc = true;
  const std::string page =
      render_publish_html({entry}, publish_render_context(chosen, "/p", std::nullopt, std::nullopt));
  // The image list is switched on too, but it has nothing to show, so not even its heading appears
  // between the tables and the end of the nav.
  EXPECT_THAT(page, HasSubstr("<nav class=\"toc\" aria-label=\"Caption tables of contents\"><h2>List of figures</h2>"
                              "<ul><li>A&lt; \u2014 f</li></ul><h2>List of tables</h2><ul><li>A&lt; \u2014 t</li>"
                              "</ul></nav>"));
  // The card's own picture has a flag of its own, which works along with the image list left on
  // above. Lists switched off vanish although their captions are still in the card.
  chosen.include_figure_toc = chosen.include_table_toc = false;
  chosen.include_associated_images_in_toc = true;
  EXPECT_THAT(render_publish_html({entry}, publish_render_context(chosen, "/p", std::nullopt, std::nullopt)),
              HasSubstr("<h2>List of images</h2><ul><li>A&lt; \u2014 associated image</li></ul>"));
}

TEST(PublishHtml, CardBodyHtmlIsSanitised) {
  struct Case {
    const char* body;
    const char* expected;
  };
  // Three outcomes appear: script, iframe and style go with their content; an unknown element such
  // as blink goes but its text stays; an allowed element stays and loses just the offending
  // attribute. The address scheme is recognised through a leading blank, mixed case and a tab
  // inside the word. Open elements are closed and a stray end tag is dropped.
  const Case cases[] = {
      {"<script>alert(1)</script>\n\nok", "\n<p>ok</p>\n"},
      {"<img src=x onerror=\"alert(1)\">", "<img src=\"x\" />\n"},
      {"[go](javascript:alert(1))", "<p><a>go</a></p>\n"},
      {"<a href=\" JaVa\tscript:x\">y</a>", "<p><a>y</a></p>\n"},
      {"<p onclick=\"x\" class=\"k\">t</p>", "<p class=\"k\">t</p>\n"},
      {"<iframe src=\"https://e.com\"></iframe>after", "after\n"},
      {"<u>kept</u> <blink>text</blink> <STYLE>p{}</style>", "<p><u>kept</u> text </p>\n"},
      {"<b>open", "<p><b>open</b></p>\n"},
      {"x</div>y", "<p>xy</p>\n"},
      {"[mail](mailto:a@b.c) [rel](notes.html#x)", "<p><a href=\"mailto:a@b.c\">mail</a> <a href=\"notes.html#x\">rel</a></p>\n"},
  };
  for (const Case& c : cases) {
    const std::string article = render_entry_article(card_entry("T", c.body), std::nullopt);
    EXPECT_EQ(article, "<article><h1>T</h1><div class=\"body\">" + std::string(c.expected) + "</div></article>")
        << c.body;
  }
}

// A body's headings follow on from the title: the first one level below it, none more than one
// below the heading before, whatever levels the Markdown or the raw HTML wrote.
TEST(PublishHtml, BodyHeadingsFollowOnFromTheTitle) {
  struct Case {
    std::vector<int> written;
    std::vector<int> given;
  };
  // Take the second case, under a title at level 1: 3 opens at 2, 4 goes one deeper to 3, both 2s
  // return to 2, 5 may go just one deeper to 3, and 1 rises no higher than 2. In the third, 4
  // stays at 3 because it still lies below the 2 that opened. The last case stops at 6, the
  // deepest level HTML has.
  const Case cases[] = {
      {{1, 1}, {2, 2}},
      {{3, 4, 2, 2, 5, 1}, {2, 3, 2, 2, 3, 2}},
      {{2, 6, 6, 4}, {2, 3, 3, 3}},
      {{1, 2, 3, 4, 5, 6, 6}, {2, 3, 4, 5, 6, 6, 6}},
  };
  for (const Case& c : cases) {
    // The outline remembers the headings it has placed, so each case needs a fresh one and the
    // levels must be asked for in document order.
    HeadingOutline outline(1);
    std::vector<int> given;
    for (int level : c.written) given.push_back(outline.level(level));
    EXPECT_EQ(given, c.given) << ::testing::PrintToString(c.written);
  }
  // One outline runs through the whole body: the Markdown heading, the raw one and the one inside
  // the callout count as a single sequence. The raw heading keeps its id when its level changes.
  EXPECT_EQ(render_entry_article(card_entry("T", "### Deep\n\n<h5 id=\"x\">Raw</h5>\n\n<callout>\n\n# Top\n\n</callout>"),
                                 std::nullopt),
            "<article><h1>T</h1><div class=\"body\"><h2>Deep</h2>\n<h3 id=\"x\">Raw</h3>\n"
            "<div class=\"callout\"><h2>Top</h2>\n</div></div></article>");
}

// Every id of the page is its only one, and each note link reaches the note of its own card.
TEST(PublishHtml, IdsAreUniqueAcrossThePageAndNoteLinksStayInTheirCard) {
  // The cards are made to collide. All three have a note 1, two have the anchor "same", and the
  // second writes by hand the id "fn-1-2", which a plain "-2" suffix on its own note would also
  // produce.
  const std::vector<ManuscriptEntry> entries{
      card_entry("A", "One.[^1]\n\n# Same {#same}\n\n[^1]: First card's note."),
      card_entry("B", "Two.[^1] [up](#same)\n\n<p id=\"fn-1-2\">Taken.</p>\n\n<p>Say href=\"#fn-1\" here.</p>\n\n[^1]: Second card's note."),
      card_entry("C", "Three.[^1] [here](#same)\n\n# Same {#same}\n\n<callout>Four.[^1]</callout>\n\n[^1]: Third card's note.")};
  const std::string page = render_publish_html(entries, render_context());
  std::map<std::string, int> ids;
  // The blank before the name keeps attributes that merely end in "id" out of the count.
  const std::regex id(" id=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator(); ++it) {
    // The count is raised before it is compared, so the failure comes at the second sighting and
    // names the repeated id.
    EXPECT_EQ(++ids[(*it)[1].str()], 1) << (*it)[1].str();
  }
  // Each article's note links name ids of the same article.
  for (std::size_t start = page.find("<article>"); start != std::string::npos; start = page.find("<article>", start + 1)) {
    const std::string article = page.substr(start, page.find("</article>", start) - start);
    // Matches both directions, from the text to the note and from the note back to the text.
    const std::regex link("<a href=\"#((fn|fnref)[^\"]*)\"");
    std::size_t links = 0;
    for (auto it = std::sregex_iterator(article.begin(), article.end(), link); it != std::sregex_iterator(); ++it, ++links) {
      // The quotes on both sides make the whole id count: a note "fn-1-2" does not satisfy a link
      // to "fn-1".
      EXPECT_THAT(article, HasSubstr(" id=\"" + (*it)[1].str() + "\"")) << article;
    }
    // Without this the loop would pass on an article with no note links at all. A single note
    // gives two, one to it and one back.
    EXPECT_GE(links, 2u) << article;
  }
  // A link to an id of another card reaches the first place of that name; a link to an id of
  // its own piece reaches that one.
  EXPECT_THAT(page, HasSubstr("<a href=\"#same\">up</a>"));
  EXPECT_THAT(page, HasSubstr("<a href=\"#same-2\">here</a>"));
  EXPECT_THAT(page, HasSubstr("<h2 id=\"same-2\">Same</h2>"));
  // The id written in the card stays as it was, so the second card's note has to move on to
  // another one.
  EXPECT_THAT(page, HasSubstr("<p id=\"fn-1-2\">Taken.</p>"));
  // Text that looks like a link is text: it keeps what it says.
  EXPECT_THAT(page, HasSubstr("<p>Say href=\"#fn-1\" here.</p>"));
  // The note defined after the callout is found inside it too.
  EXPECT_THAT(page, Not(HasSubstr("[^1]")));
}

// An element dropped with its content ends at its end tag; one the card never closes is no
// element, and neither it nor anything after it is lost.
TEST(PublishHtml, AnElementDroppedWithItsContentTakesNoMoreThanItHolds) {
  // The same cards are used by the EPUB tests, so both outputs answer for the same broken input.
  for (const UnclosedElementCard& card : unclosed_element_cards()) {
    const std::string article = render_entry_article(card.entry, std::nullopt);
    for (const std::string& word : card.words) EXPECT_THAT(article, HasSubstr(word)) << card.name;
    // Void elements are passed over because they have no end tag and so cannot be left open. For
    // the others the start tag must survive as visible text, right before the words that followed
    // it.
    if (!html::is_void_html_element(card.name)) {
      EXPECT_THAT(article, HasSubstr("&lt;" + card.name + "&gt; inside-")) << card.name;
    }
    // The counterpart with the end tag in place: the element and its content go, while the text
    // before and after it in the same paragraph and the next paragraph remain.
    const std::string closed = render_entry_article(
        card_entry("T", "kept <" + card.name + ">gone</" + card.name + "> too\n\nnext"), std::nullopt);
    EXPECT_THAT(closed, HasSubstr("kept ")) << card.name;
    EXPECT_THAT(closed, HasSubstr(" too")) << card.name;
    EXPECT_THAT(closed, HasSubstr("<p>next</p>")) << card.name;
    EXPECT_THAT(closed, Not(HasSubstr("&lt;" + card.name))) << card.name;
    // For a void element the word stands after the element and not inside it, so nothing is
    // claimed about it.
    if (!html::is_void_html_element(card.name)) {
      EXPECT_THAT(closed, Not(HasSubstr("gone"))) << card.name;
    }
  }
}

// A repeated id takes the first free suffix from "-2" on, also past ids written with a suffix.
TEST(PublishHtml, DocumentIdsGiveEachIdOnce) {
  DocumentIds ids;
  std::vector<std::string> given;
  // Ids are claimed in order and the answers depend on that order. The second "a" becomes "a-2",
  // so the "a-2" written next becomes "a-2-2". The second "b" finds "b-2" taken by the very first
  // claim and gets "b-3". The last "a" finds "-2" and "-3" taken and gets "a-4".
  for (const char* id : {"b-2", "a", "a", "a-2", "a", "b", "b", "b", "a-3", "a"}) given.push_back(ids.claim(id));
  EXPECT_EQ(given, (std::vector<std::string>{"b-2", "a", "a-2", "a-2-2", "a-3", "b", "b-3", "b-4", "a-3-2", "a-4"}));
}

TEST(PublishHtml, XhtmlFormIsWellFormed) {
  SanitizeOptions xhtml;
  // The form the chapters of a book need: there a single unclosed tag or undefined entity makes
  // the document unreadable to an XML parser.
  xhtml.xhtml = true;
  struct Case {
    const char* html;
    const char* expected;
  };
  // Known entities become characters, while an unknown one and the zero character, which XML
  // forbids, are kept as escaped text. Attributes without a value get an empty one. Of the inputs
  // just the checkbox stays, and it is disabled. A control character and a byte that is not UTF-8
  // each become U+FFFD.
  const Case cases[] = {
      {"a<br>b<hr>", "a<br />b<hr />"},
      {"&nbsp;&eacute;&amp;&bogus;&#x41;&#0;", "\u00a0\u00e9&amp;&amp;bogus;A&amp;#0;"},
      {"<p>one<div>two</div>", "<p>one</p><div>two</div>"},
      {"<input type=checkbox checked><input type=text>", "<input type=\"checkbox\" checked=\"\" disabled=\"\" />"},
      {"<img src=a.png>", "<img src=\"a.png\" alt=\"\" />"},
      {"<section data-footnotes class=f>x", "<section data-footnotes=\"\" class=\"f\">x</section>"},
      {"bad \x01 byte \xff", "bad \xef\xbf\xbd byte \xef\xbf\xbd"},
      {"<!-- c --><?pi?>t<", "t&lt;"},
  };
  // Calls the sanitiser directly, with no Markdown step before it, so the expected text has no
  // paragraphs or line ends added.
  for (const Case& c : cases) EXPECT_EQ(sanitize_html(c.html, xhtml), c.expected) << c.html;
}

}  // namespace
}  // namespace norvi::publish::testing
