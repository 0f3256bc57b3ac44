#pragma once

// The PDF reading copy of a manuscript: A5 pages, every entry's title in bold and its body as
// plain lines wrapped at 72 bytes, an optional cover page. The layout is computed first (in
// millimetres from the lower-left corner), then drawn with libharu in Liberation Serif,
// embedded as TrueType with UTF-8 text, so that every script the font covers prints.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "publish/manuscript.hpp"

namespace norvi::publish {

struct PdfLine {
  int page = 1;  // counted from 1
  float x_mm = 15;
  float y_mm = 195;
  bool bold = false;
  float size_pt = 12;
  std::string text;
};

struct PdfLayout {
  int pages = 1;
  std::vector<PdfLine> lines;
};

// The lines of the entries; with a cover page the text starts on page 2.
PdfLayout pdf_layout(const std::vector<ManuscriptEntry>& entries, const EffectiveTheme& theme, bool cover_page);

// The printed lines of a body: block tags removed, split at line feeds, wrapped at 72 bytes.
std::vector<std::string> pdf_body_lines(std::string_view body);

// The regular and bold Liberation Serif files, looked up in the font folders of the system.
struct PdfFonts {
  std::filesystem::path regular;
  std::filesystem::path bold;
};
Result<PdfFonts> find_pdf_fonts();

}  // namespace norvi::publish
