#pragma once

// The PDF reading copy of a manuscript: A5 pages, every entry's title in bold and its body as
// plain lines wrapped at 72 bytes, an optional cover page. The layout is computed first (in
// millimetres from the lower-left corner), then set with Pango and drawn by cairo in Liberation
// Serif, falling back to IPAex Mincho and then to any font fontconfig has for a character; the
// fonts are embedded as subsets with a text layer that reads back as the manuscript's text.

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

}  // namespace norvi::publish
