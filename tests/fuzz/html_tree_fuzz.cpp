// The trees of web pages and web archives (by HTML's rules and by the tolerant XHTML reader),
// written back as XHTML, and a page as card Markdown.

#include <set>
#include <vector>

#include "core/records/import_plan.hpp"
#include "import/xhtml_markdown.hpp"
#include "import/xhtml_tree.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvi::import;
  const std::string_view text = norvi::fuzz::as_text(data, size);
  (void)parse_html_tree(text);
  const XhtmlElement tree = parse_xhtml_tree(text);
  (void)element_to_xhtml(tree);
  (void)element_text_content(tree);
  (void)descendants_named(tree, "h1");
  (void)html_title(text, MarkupRules::html);
  (void)mime_header_value(text, "Content-Type");

  const auto& folder = norvi::fuzz::scratch_dir();
  std::vector<norvi::records::ImportAsset> assets;
  std::set<std::string> used_names;
  ImportPictures pictures(assets, used_names);
  (void)html_document_to_markdown(text, MarkupRules::html, folder / "page.html", folder, nullptr, pictures);
  return 0;
}
