/*
 * Sends a prepared manuscript to the writer of the chosen format and gives each outcome one shape:
 * an error, or a list of warnings, empty for PDF and HTML because their writers answer with a
 * Status alone.
 */
#include "publish/publish_file.hpp"

#include "publish/output_file.hpp"
#include "publish/html.hpp"

namespace norvi::publish {

Result<std::vector<std::string>> publish_manuscript_file(const std::string& path, PublishFormat format,
                                                         const std::vector<ManuscriptEntry>& entries,
                                                         const PublishRenderContext& context) {
  switch (format) {
    case PublishFormat::docx: return write_publish_docx(path, entries, context);
    case PublishFormat::pdf: {
      Status written = write_publish_pdf(path, entries, context);
      if (!written) return written.error();
      return std::vector<std::string>{};
    }
    case PublishFormat::html: {
      Status written = write_output_file(path, render_publish_html(entries, context));
      if (!written) return written.error();
      return std::vector<std::string>{};
    }
    case PublishFormat::epub: break;
  }
  // EPUB leaves the switch by break, so this call is also the answer for a format value outside
  // the enumerators.
  return write_publish_epub(path, entries, context);
}

}  // namespace norvi::publish
