// The XML element tree of the importers and its queries.

#include "import/xml_tree.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

std::size_t depth(const norvi::import::XmlElement& element) {
  std::size_t deepest = 0;
  for (const auto& child : element.children) deepest = std::max(deepest, depth(child));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvi::import;
  auto tree = parse_xml_tree(norvi::fuzz::as_text(data, size));
  if (!tree) return 0;
  // The document node sits above the deepest element the reader lets through.
  norvi::fuzz::check(depth(*tree) <= kMaxXmlDepth + 1);
  (void)element_text_content(*tree);
  for (const char* name : {"p", "body", "w:t", "t", "item", "a"}) {
    (void)descendants_named_xml(*tree, name);
    (void)first_descendant_named(*tree, name);
    (void)child_text_named(*tree, name);
  }
  for (const auto& top : tree->children) {
    (void)attribute_value(top, "id");
    (void)children_named(top, "p");
  }
  return 0;
}
