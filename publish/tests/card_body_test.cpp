// Card bodies published to every format show the text the card editor shows: the bodies and
// their shown text are the editor's own (card_body_cases.json, written by the editor's tests
// from every text typed in every place it writes, and from bodies holding code, raw HTML kept as
// written and an aligned table).
#include <gtest/gtest.h>

#include <algorithm>

#include "core/html/references.hpp"
#include "core/json/value.hpp"
#include "core/model/text_rules.hpp"
#include "publish/card_body.hpp"
#include "publish/publish_file.hpp"
#include "publish/tests/support.hpp"

namespace norvi::publish {
namespace {

using namespace testing;

constexpr std::string_view kTitle = "Published case";

struct BodyCase {
  std::string name, body, shown;
};

std::vector<BodyCase> body_cases() {
  auto parsed = json::parse_json_value(read_file(source_path("publish/tests/card_body_cases.json")));
  EXPECT_TRUE(parsed.ok());
  std::vector<BodyCase> cases;
  if (!parsed.ok()) return cases;
  for (const json::Value& item : parsed->as_array()) {
    cases.push_back({item.find("name")->as_string(), item.find("body")->as_string(), item.find("shown")->as_string()});
  }
  return cases;
}

std::string collapsed(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out.push_back(space ? ' ' : c);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string without_spaces(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out.push_back(c);
  }
  return out;
}

// The text of markup: its tags gone (a space where a block or a line ends), its references read.
std::string markup_text(std::string_view markup) {
  constexpr std::string_view kBreaks[] = {"</p", "</h", "</li", "</pre", "</div", "</td", "</th", "</blockquote",
                                          "<br", "</w:p>", "<w:br"};
  std::string text;
  for (std::size_t at = 0; at < markup.size();) {
    if (markup[at] != '<') {
      const std::size_t next = markup.find('<', at);
      text += html::decode_character_references(markup.substr(at, next - at));
      at = next == std::string_view::npos ? markup.size() : next;
      continue;
    }
    const std::size_t end = markup.find('>', at);
    const std::string_view tag = markup.substr(at, end + 1 - at);
    if (std::any_of(std::begin(kBreaks), std::end(kBreaks), [&](std::string_view start) { return tag.starts_with(start); })) {
      text += ' ';
    }
    at = end + 1;
  }
  return text;
}

// The text a published file shows after the card's title.
std::string shown_after_title(PublishFormat format, const fs::path& file) {
  std::string text;
  switch (format) {
    case PublishFormat::html: text = markup_text(read_file(file)); break;
    case PublishFormat::epub:
      for (const ZipEntry& entry : read_zip(file)) {
        if (entry.name.find("/chapter") != std::string::npos) {
          text += markup_text(entry.bytes);
        }
      }
      break;
    case PublishFormat::docx:
      for (const ZipEntry& entry : read_zip(file)) {
        if (entry.name == "word/document.xml") text = markup_text(entry.bytes);
      }
      break;
    case PublishFormat::pdf: {
      if (!have_program("pdftotext")) return "(pdftotext is missing)";
      run_command("pdftotext -enc UTF-8 '" + file.string() + "' -", text);
      break;
    }
  }
  text = collapsed(text);
  const std::size_t title = text.rfind(kTitle);
  if (title == std::string::npos) return "(no title in " + text + ")";
  return std::string(model::trim_white_space(std::string_view(text).substr(title + kTitle.size())));
}

TEST(PublishedCardBodies, ShowTheTextTheEditorShowsInEveryFormat) {
  const std::vector<BodyCase> cases = body_cases();
  ASSERT_FALSE(cases.empty());
  TempFolder folder;
  model::Project project;
  for (const auto& [spelling, format] : kPublishFormats) {
    for (const BodyCase& c : cases) {
      model::Card card;
      card.title = std::string(kTitle);
      card.body = c.body;
      const fs::path file = folder / ("book." + std::string(spelling));
      const ManuscriptEntry entry = build_manuscript_entry(project, card, options(), nullptr);
      ASSERT_TRUE(publish_manuscript_file(file.string(), format, {entry}, render_context()).ok()) << c.name;
      const std::string shown = shown_after_title(format, file);
      if (format != PublishFormat::pdf) {
        EXPECT_EQ(shown, c.shown) << spelling << ": " << c.name << "\nbody: " << c.body;
      } else if (c.name.find(" typed in a ") != std::string::npos) {
        // The PDF is a plain reading copy: it prints the Markdown's marks (a title line's "#" and
        // "{.title}", code's backticks) as written and a caption's text without its label, and its
        // text is read back without its spaces.
        const std::string text = c.shown.starts_with("Figure. ") ? c.shown.substr(8) : c.shown;
        EXPECT_NE(without_spaces(shown).find(without_spaces(text)), std::string::npos)
            << spelling << ": " << c.name << "\nbody: " << c.body << "\nshown: " << shown;
      }
    }
  }
}

TEST(PublishedCardBodies, TheBodyTextOfAPlaceReadAsItStands) {
  struct Case {
    std::string written, text;
  } cases[] = {
      {"\\<kbd>", "<kbd>"},
      {"a \\\\\\<kbd> key", "a \\<kbd> key"},
      {"a \\< b", "a \\< b"},
      {"\\\\<kbd>", "\\\\<kbd>"},
      {"&amp; \\*x\\*", "&amp; \\*x\\*"},
  };
  for (const Case& c : cases) EXPECT_EQ(unescape_literal(c.written), c.text) << c.written;
  EXPECT_EQ(markdown_plain_text("\\*x\\* `\\*` a\\b"), "*x* `\\*` a\\b");
}

}  // namespace
}  // namespace norvi::publish
