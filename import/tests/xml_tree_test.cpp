/*
 * Exercises parse_xml_tree and the tree queries on small inline documents, comparing names,
 * attributes and text for accepted input and the exact error wording for refused input. The helper
 * parse serves tests that expect success, while tests of refusals and of the depth limit look at
 * the Result directly. The parser returns an unnamed holder whose children are the top-level
 * elements, which is why tests step to the first child before checking anything.
 */
#include "import/xml_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvi::import {
namespace {

XmlElement parse(std::string_view document) {
  Result<XmlElement> tree = parse_xml_tree(document);
  // This is EXPECT because a fatal ASSERT can only be used in a function that returns void. A
  // failed parse is reported here, and the test then goes on with an empty element.
  EXPECT_TRUE(tree) << document << ": " << (tree ? "" : tree.message());
  return tree ? std::move(tree).value() : XmlElement{};
}

TEST(XmlTree, KeepsOwnTextApartFromChildrenAndReducesNames) {
  const XmlElement doc = parse("<?xml version=\"1.0\"?>\n<a><b/>x<c>y</c>z</a>");
  EXPECT_EQ(doc.name, "");
  // The line break between the declaration and the first element counts as the holder's own text.
  EXPECT_EQ(doc.text, "\n");
  ASSERT_EQ(doc.children.size(), 1u);
  const XmlElement& a = doc.children[0];
  // The pieces on either side of the child c are joined without a separator, and c keeps its own
  // "y".
  EXPECT_EQ(a.text, "xz");
  ASSERT_EQ(a.children.size(), 2u);
  EXPECT_EQ(a.children[0].name, "b");
  EXPECT_EQ(a.children[1].text, "y");

  const XmlElement styled = parse(R"(<W:PStyle W:Val="Heading1" xml:space="preserve" xmlns:w="u"> a  b </W:PStyle>)");
  const XmlElement& p = styled.children.at(0);
  EXPECT_EQ(p.name, "pstyle");
  // Prefixes are dropped and names lowercased, so W:Val becomes val and xmlns:w becomes w. Values
  // keep their case.
  EXPECT_EQ(p.attributes, (std::map<std::string, std::string>{{"space", "preserve"}, {"val", "Heading1"}, {"w", "u"}}));
  EXPECT_EQ(p.text, " a  b ");
  EXPECT_EQ(attribute_value(p, "VAL"), "Heading1");
}

TEST(XmlTree, ResolvesReferencesAndNormalisesAttributeValues) {
  const XmlElement doc = parse(
      "<r a=\"x\ty\r\nz\" b=\"&#10;&amp;&eacute;\" c='1' d:c='2'>&lt;&amp;&#x263A;&nbsp;&Tab;<!-- n -->q<?pi x?>"
      "<![CDATA[&lt;<b>]]></r>");
  const XmlElement& r = doc.children.at(0);
  EXPECT_EQ(r.attributes.at("a"), "x y z");
  // A line break written as a reference survives, whereas the literal tab and CR LF in the
  // attribute above each became one space.
  EXPECT_EQ(r.attributes.at("b"), "\n&\xC3\xA9");
  EXPECT_EQ(r.attributes.at("c"), "2");  // the later of two attributes with one local name
  // The comment and the processing instruction add nothing to the text, and references inside
  // CDATA stay as written.
  EXPECT_EQ(r.text, "<&\xE2\x98\xBA\xC2\xA0\tq&lt;<b>");
}

TEST(XmlTree, EmptyInputsAndSeveralTopLevelElements) {
  EXPECT_TRUE(parse("").children.empty());
  EXPECT_TRUE(parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").children.empty());
  const XmlElement two = parse("<a/><b/>");
  ASSERT_EQ(two.children.size(), 2u);
  EXPECT_EQ(two.children[1].name, "b");
}

TEST(XmlTree, DecodesDeclaredAndMarkedEncodings) {
  const XmlElement latin = parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"\xE9\">caf\xE9</a>");
  EXPECT_EQ(latin.children.at(0).text, "caf\xC3\xA9");
  EXPECT_EQ(latin.children.at(0).attributes.at("t"), "\xC3\xA9");
  // An unknown label changes nothing: the text is read as UTF-8.
  EXPECT_EQ(parse("<?xml version=\"1.0\" encoding=\"x-no-such\"?><a>\xC3\xA9</a>").children.at(0).text, "\xC3\xA9");
  EXPECT_EQ(parse("\xEF\xBB\xBF<a>b</a>").children.at(0).text, "b");
  static constexpr char kWide[] = "\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0";
  // The length is passed because the text holds zero bytes. Subtracting one drops the literal's
  // own terminator and keeps the high byte of the last UTF-16 character.
  const std::string utf16le(kWide, sizeof(kWide) - 1);
  EXPECT_EQ(parse(utf16le).children.at(0).text, "\xC3\xA9");
}

TEST(XmlTree, RefusesBrokenDocumentsWithTheReadersMessages) {
  // Positions in attribute messages count from just after the opening bracket: in <a b="1" b='2'/>
  // the a is 0, the first b is 2 and the second b is 8. Ranges for references count within the
  // text or value, so bogus in &bogus; spans 1..6.
  const struct {
    std::string_view document;
    std::string_view message;
  } cases[] = {
      {"<a><b></a>", "ill-formed document: expected `</b>`, but `</a>` was found"},
      {"<a><b></b>", "XML ended before all elements were closed"},
      {"</a>", "ill-formed document: close tag `</a>` does not match any open tag"},
      {"<a>x &amp y</a>", "ill-formed document: entity or character reference not closed: `;` not found before end of input"},
      {"<a", "syntax error: tag not closed: `>` not found before end of input"},
      {"<a b=\"1>", "syntax error: attribute value not closed: `\"` not found before end of input"},
      {"<a><!-- x", "syntax error: comment not closed: `-->` not found before end of input"},
      {"<a><![CDATA[x", "syntax error: CDATA not closed: `]]>` not found before end of input"},
      {"<!DOCTYPE a [<!ENTITY x \">\">", "syntax error: DOCTYPE not closed: `>` not found before end of input"},
      {"<a><?pi x", "syntax error: processing instruction not closed: `?>` not found before end of input"},
      {"<?xml version=\"1.0\"", "syntax error: XML declaration not closed: `?>` not found before end of input"},
      {"<a><!ELEMENT x></a>", "syntax error: unknown or missed symbol in markup"},
      {"<a b c=\"1\"/>", "error while parsing attribute: position 4: attribute key must be directly followed by `=` or space"},
      {"<a b=/>", "error while parsing attribute: position 4: `=` must be followed by an attribute value"},
      {"<a b=1/>", "error while parsing attribute: position 4: attribute value must be enclosed in `\"` or `'`"},
      {"<a b=\"1\" b='2'/>", "error while parsing attribute: position 8: duplicated attribute, previous declaration at position 2"},
      {"<a>&bogus;</a>", "at 1..6: unrecognized entity `bogus`"},
      {"<a b=\"x &amp y\"/>", "Error while escaping character at range 2..8: Cannot find ';' after '&'"},
      {"<a>&#-1;</a>", "invalid character reference: unexpected number sign"},
      {"<a>&#xZZ;</a>", "invalid character reference: `xZZ` is not a valid codepoint"},
      {"<a>&#1;</a>", "invalid character reference: 0x1 character is not permitted in XML"},
      {"<a b=\"&NewLine;\"/>", "too many nested entities in an attribute value"},
      {"<a>\xFF</a>", "cannot decode input using UTF-8"},
  };
  for (const auto& c : cases) {
    Result<XmlElement> tree = parse_xml_tree(c.document);
    ASSERT_FALSE(tree) << c.document;
    EXPECT_EQ(tree.message(), c.message) << c.document;
  }
}

TEST(XmlTree, BoundsTheNestingDepth) {
  std::string deep;
  // The loops build exactly the permitted depth, which must still parse. The wrapper added below
  // is the one level too many.
  for (std::size_t i = 0; i < kMaxXmlDepth; ++i) deep += "<d>";
  for (std::size_t i = 0; i < kMaxXmlDepth; ++i) deep += "</d>";
  EXPECT_TRUE(parse_xml_tree(deep));
  Result<XmlElement> deeper = parse_xml_tree("<d>" + deep + "</d>");
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.message(), "XML nesting is deeper than 512 levels");
}

TEST(XmlTree, QueriesWalkInDocumentOrderIgnoringCase) {
  const XmlElement doc = parse(R"(<r><p n="1"><p n="2"/></p><x><P n="3"/></x></r>)");
  const XmlElement& r = doc.children.at(0);
  std::vector<std::string> order;
  // A parent comes before its own descendants, so the nested p with n="2" precedes the later P
  // with n="3".
  for (const XmlElement* p : descendants_named_xml(r, "P")) order.push_back(p->attributes.at("n"));
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(children_named(r, "p").size(), 1u);
  EXPECT_EQ(first_descendant_named(r, "P")->attributes.at("n"), "1");

  const XmlElement titled = parse("<x><title> A <i>B</i> C </title></x>");
  // The title's own text comes first and its descendants' text after it: " A " and " C " join,
  // then "B" follows. The ends are trimmed but the inner double space stays.
  EXPECT_EQ(child_text_named(titled.children.at(0), "Title"), "A  C B");
  EXPECT_EQ(child_text_named(titled.children.at(0), "subtitle"), std::nullopt);
}

}  // namespace
}  // namespace norvi::import
