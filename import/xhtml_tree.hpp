#pragma once

// The tolerant tree that web pages and the HTML parts of web archives are read into, and the
// small text tools their importers share. Unlike the XML element tree, text stands as nodes of
// its own among the elements, end tags close the innermost element whatever they name, and
// reading never fails: at the first syntax error the tree keeps what was read.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace norvi::import {

// An element, or a text node (empty name, its text in `text`).
struct XhtmlElement {
  std::string name;  // local name, A-Z lowered; empty for a text node
  std::string text;  // a text node's character data
  std::vector<XhtmlElement> children;
  std::map<std::string, std::string> attributes;  // local name, A-Z lowered -> value as written
};

// The nameless root whose children are the document's top-level nodes. A text without "<html"
// or "<HTML" is read as the body of a page.
// `complete`, when given, tells whether the text was read to its end (no syntax error cut it).
XhtmlElement parse_xhtml_tree(std::string_view text, bool* complete = nullptr);
// The same tree of a page read by HTML's rules (void elements, optional end tags, implied
// paragraphs and page structure, raw text), so that nothing of a page that is not XHTML is
// lost; attribute values have their references resolved.
XhtmlElement parse_html_tree(std::string_view text);

// Which rules a document is read by: the book's XHTML, or the HTML of web pages.
enum class MarkupRules { xhtml, html };
XhtmlElement parse_markup_tree(std::string_view text, MarkupRules rules);

std::vector<const XhtmlElement*> descendants_named(const XhtmlElement& element, std::string_view name);
std::string element_text_content(const XhtmlElement& element);
// The collapsed text of the first "title", else of the first "h1", when not empty.
std::optional<std::string> html_title(std::string_view document, MarkupRules rules = MarkupRules::xhtml);
std::optional<std::string> tree_title(const XhtmlElement& tree);
std::string escape_xml_text(std::string_view text);
std::string element_to_xhtml(const XhtmlElement& element);
// The last component of the path ("asset.bin" without one), made unique against `used_names`
// with "-2", "-3" ... before its extension, and recorded there.
std::string asset_file_name(std::string_view path, std::set<std::string>& used_names);
// A path inside a package joined and resolved: "." dropped, each ".." removes the segment before
// it (never going above the package root); "/" separated, no leading "/".
std::string join_package_path(std::string_view folder, std::string_view relative);

// The value of the first header line of that name (ASCII case ignored), trimmed.
std::optional<std::string> mime_header_value(std::string_view headers, std::string_view name);

enum class MatterKind { Front, Body, Back };
// Front, back or body matter by keywords in the title.
MatterKind matter_kind(std::string_view title);

}  // namespace norvi::import
