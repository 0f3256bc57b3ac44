#pragma once

// The small XML element tree the importers read documents into, and its queries. Names play
// no namespace games: every element and attribute name is kept as its local name (the part
// after the last ":") with A-Z lowered, and every query compares names ASCII case-insensitively.
//
// The reader is lenient where documents written by word processors and writing tools need it
// (comments are not checked, entities declared in a DOCTYPE are never used, the named character
// references of HTML5 are known) and strict where a broken document must be refused: an end tag
// must close the innermost element, references must end with ";", attributes must be quoted and
// unique. Nesting deeper than `kMaxXmlDepth` is refused, so that no walk over a tree recurses
// without bound.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"

namespace norvi::import {

inline constexpr std::size_t kMaxXmlDepth = 512;

struct XmlElement {
  std::string name;                               // local name, A-Z lowered
  std::map<std::string, std::string> attributes;  // reduced name -> normalised value
  std::string text;                               // this element's own character data, in order
  std::vector<XmlElement> children;
};

// The document node (empty name, no attributes; its children are the top-level elements), or the
// reader's message.
Result<XmlElement> parse_xml_tree(std::string_view document);

// Bytes in the encoding of a label (a document's declaration, a MIME charset) as UTF-8; UTF-8 and
// labels iconv does not know are taken as UTF-8. None when the bytes are not of that encoding.
std::optional<std::string> text_in_encoding(std::string_view bytes, std::string_view label);

// Direct children of that name, in document order.
std::vector<const XmlElement*> children_named(const XmlElement& element, std::string_view name);
// Every descendant of that name (the element itself excluded), depth-first in document order.
std::vector<const XmlElement*> descendants_named_xml(const XmlElement& element, std::string_view name);
// The first such descendant, without listing the others.
const XmlElement* first_descendant_named(const XmlElement& element, std::string_view name);
// The text content of the first direct child of that name, trimmed of Unicode white space; none
// when no child has the name.
std::optional<std::string> child_text_named(const XmlElement& element, std::string_view name);
// The attribute stored under the name with A-Z lowered.
std::optional<std::string> attribute_value(const XmlElement& element, std::string_view name);
// The element's own text followed by the text content of its children in order, recursively.
std::string element_text_content(const XmlElement& element);

}  // namespace norvi::import
