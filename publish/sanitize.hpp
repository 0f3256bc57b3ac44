#pragma once

// The one gate between card-body HTML and a published file. The HTML is read by the same
// parser as the importers read pages with (core/html), by HTML's rules. Whatever an author (or an import)
// wrote as raw HTML, what leaves here holds no script: no script-like elements with their
// content, no event-handler attributes, no addresses other than http, https, mailto, tel,
// relative ones and data images; unknown elements give up their tags and keep their text.
// The output is balanced (every element closed, end tags without a start dropped), and in
// XHTML form it is well-formed XML: void elements closed, named character references written
// as the characters, text free of characters XML refuses.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/html/parser.hpp"

namespace norvi::publish {

using HtmlAttribute = html::HtmlAttribute;

// Elements dropped together with everything inside them. One the card never closes is no
// element: its start tag stays as text and what follows it is kept, as it would be lost to
// an element that runs to the end of the card.
inline constexpr std::array<std::string_view, 19> kDroppedWithContent{
    "script", "style",  "iframe",  "object",   "embed", "noscript", "template", "title", "textarea", "select",
    "xmp",    "noembed", "noframes", "frameset", "frame", "applet",   "svg",      "math",  "head"};

struct SanitizeOptions {
  bool xhtml = false;
  // Called for every element kept, before its attributes are written; may change them.
  std::function<void(std::string_view element, std::vector<HtmlAttribute>& attributes)> adjust;
  // When set, every link address passes through it; none drops the address (the text stays).
  std::function<std::optional<std::string>(std::string_view address)> link_address;
  // When set, every image source passes through it; none drops the image element.
  std::function<std::optional<std::string>(std::string_view source)> image_source;
  // When set, every heading element (h1 to h6) is written at the level it answers for its own.
  std::function<int(int level)> heading_level;
};

std::string sanitize_html(std::string_view html, const SanitizeOptions& options = {});

// An attribute value as the sanitiser writes it between double quotes.
std::string escape_html_attribute(std::string_view value);

// The text with bytes that are not UTF-8 and characters XML does not allow replaced by U+FFFD.
std::string xml_clean_text(std::string_view text);

}  // namespace norvi::publish
