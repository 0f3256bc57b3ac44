// A card body published: Markdown (with its block tags) to a DOCX document and to HTML.

#include <vector>

#include "publish/markdown.hpp"
#include "publish/publish_file.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace norvi::publish;
  const std::string body(norvi::fuzz::as_text(data, size));
  (void)render_markdown_html(body);

  norvi::fuzz::clear_scratch_dir();
  const auto& root = norvi::fuzz::scratch_dir();
  ManuscriptEntry entry;
  entry.title = "Chapter";
  entry.body = body;
  PublishRenderContext context;
  context.project_root = root.string();
  context.theme = {"Georgia, serif", "1in", 2.0, 12};
  (void)write_publish_docx((root / "out.docx").string(), {entry}, context);
  return 0;
}
