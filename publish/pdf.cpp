#include "publish/pdf.hpp"

#include <hpdf.h>
#include <fmt/format.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "core/model/text_rules.hpp"
#include "platform/files.hpp"
#include "publish/images.hpp"
#include "publish/publish_file.hpp"
#include "publish/sanitize.hpp"

namespace norvi::publish {

namespace fs = std::filesystem;

namespace {

// A5 portrait. The width is 420 pt (148.17 mm, well inside the paper tolerance), the whole-point
// width readers and printers match as A5; 148 mm exactly (419.53 pt) falls outside their match.
constexpr float kPageWidthPt = 420;
constexpr float kPageHeightMm = 210;
constexpr float kLeftMm = 15;
constexpr float kTopMm = 195;
constexpr float kBottomMm = 15;
constexpr float kMmPerPoint = 0.352778f;
constexpr std::size_t kLineBytes = 72;

float points(float mm) { return mm * 72.0f / 25.4f; }

void remove_all(std::string& text, std::string_view piece) {
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
}

std::vector<std::string_view> words_of(std::string_view piece) {
  std::vector<std::string_view> words;
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(piece.size());
  std::int32_t start = -1;
  while (i < length) {
    const std::int32_t at = i;
    UChar32 c;
    U8_NEXT(piece.data(), i, length, c);
    const bool space = c >= 0 && model::is_white_space(static_cast<char32_t>(c));
    if (space && start >= 0) {
      words.push_back(piece.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
      start = -1;
    } else if (!space && start < 0) {
      start = at;
    }
  }
  if (start >= 0) words.push_back(piece.substr(static_cast<std::size_t>(start)));
  return words;
}

struct HaruError {
  HPDF_STATUS code = 0;
  HPDF_STATUS detail = 0;
};

void on_haru_error(HPDF_STATUS code, HPDF_STATUS detail, void* data) {
  auto* error = static_cast<HaruError*>(data);
  if (error->code == 0) *error = {code, detail};
}

std::string haru_text(const HaruError& error) {
  return fmt::format("the PDF writer failed (error 0x{:04X}, detail {})", static_cast<unsigned>(error.code),
                     static_cast<unsigned>(error.detail));
}

std::vector<fs::path> font_folders() {
  std::vector<fs::path> folders;
  const char* home = std::getenv("HOME");
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home != nullptr && *data_home != '\0') {
    folders.push_back(fs::path(data_home) / "fonts");
  } else if (home != nullptr) {
    folders.push_back(fs::path(home) / ".local/share/fonts");
  }
  if (home != nullptr) folders.push_back(fs::path(home) / ".fonts");
  std::string dirs = "/usr/local/share:/usr/share";
  if (const char* data_dirs = std::getenv("XDG_DATA_DIRS"); data_dirs != nullptr && *data_dirs != '\0') {
    dirs = data_dirs;
  }
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    if (end > at) folders.push_back(fs::path(dirs.substr(at, end - at)) / "fonts");
    at = end + 1;
  }
  return folders;
}

std::optional<fs::path> find_font_file(std::string_view name) {
  for (const fs::path& folder : font_folders()) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->path().filename() == name && it->is_regular_file(error)) return it->path();
    }
  }
  return std::nullopt;
}

HPDF_Date utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  HPDF_Date date{};
  date.year = utc.tm_year + 1900;
  date.month = utc.tm_mon + 1;
  date.day = utc.tm_mday;
  date.hour = utc.tm_hour;
  date.minutes = utc.tm_min;
  date.seconds = utc.tm_sec;
  date.ind = 'Z';
  return date;
}

}  // namespace

std::vector<std::string> pdf_body_lines(std::string_view body) {
  std::string text(body);
  for (std::string_view name : {"callout", "aside", "caption"}) {
    remove_all(text, "<" + std::string(name) + ">");
    remove_all(text, "</" + std::string(name) + ">");
    const std::string opening = "<" + std::string(name) + " ";
    for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening)) {
      const std::size_t close = text.find('>', at + opening.size());
      if (close == std::string::npos) break;
      text.erase(at, close + 1 - at);
    }
  }
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = text.find('\n', at);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    const std::string_view piece = std::string_view(text).substr(at, end - at);
    if (piece.empty()) {
      lines.emplace_back();
    } else {
      std::string line;
      for (std::string_view word : words_of(piece)) {
        if (line.empty()) {
          line = std::string(word);
        } else if (line.size() + 1 + word.size() < kLineBytes + 1) {
          line += ' ';
          line += word;
        } else {
          lines.push_back(std::move(line));
          line = std::string(word);
        }
      }
      if (!line.empty()) lines.push_back(std::move(line));
    }
    if (last) break;
    at = end + 1;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

PdfLayout pdf_layout(const std::vector<ManuscriptEntry>& entries, const EffectiveTheme& theme, bool cover_page) {
  PdfLayout layout;
  const float size = static_cast<float>(theme.font_size_pt);
  const float spacing = static_cast<float>(theme.line_spacing);
  const float line = std::max(size * spacing * kMmPerPoint, 4.0f);
  int page = 1;
  if (cover_page) page = ++layout.pages;
  float y = kTopMm;
  auto new_page = [&] {
    page = ++layout.pages;
    y = kTopMm;
  };
  for (const ManuscriptEntry& entry : entries) {
    if (y - 2 * line < kBottomMm) new_page();
    layout.lines.push_back({page, kLeftMm, y, true, size + (entry.structure_role ? 2.0f : 3.0f), entry.title});
    y = y - 1.4f * line;
    if (entry.body) {
      for (std::string& text : pdf_body_lines(*entry.body)) {
        if (y - line < kBottomMm) new_page();
        layout.lines.push_back({page, kLeftMm, y, false, size, std::move(text)});
        y = y - line;
      }
    }
    y = y - 0.6f * line;
  }
  return layout;
}

Result<PdfFonts> find_pdf_fonts() {
  std::optional<fs::path> regular = find_font_file("LiberationSerif-Regular.ttf");
  std::optional<fs::path> bold = find_font_file("LiberationSerif-Bold.ttf");
  if (!regular || !bold) {
    return make_error("cannot find the Liberation Serif fonts (LiberationSerif-Regular.ttf, LiberationSerif-Bold.ttf)");
  }
  return PdfFonts{*regular, *bold};
}

Status write_publish_pdf(const std::string& path, const std::vector<ManuscriptEntry>& entries,
                         const PublishRenderContext& context) {
  auto fonts = find_pdf_fonts();
  if (!fonts) return fonts.error();

  HaruError error;
  HPDF_Doc pdf = HPDF_New(on_haru_error, &error);
  if (pdf == nullptr) return make_error("the PDF writer could not start");
  struct Closer {
    HPDF_Doc pdf;
    ~Closer() { HPDF_Free(pdf); }
  } closer{pdf};

  HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
  HPDF_UseUTFEncodings(pdf);
  HPDF_SetInfoAttr(pdf, HPDF_INFO_TITLE, "Norvi manuscript");
  const HPDF_Date now = utc_now();
  HPDF_SetInfoDateAttr(pdf, HPDF_INFO_CREATION_DATE, now);
  HPDF_SetInfoDateAttr(pdf, HPDF_INFO_MOD_DATE, now);
  const char* regular_name = HPDF_LoadTTFontFromFile(pdf, fonts->regular.c_str(), HPDF_TRUE);
  const char* bold_name = HPDF_LoadTTFontFromFile(pdf, fonts->bold.c_str(), HPDF_TRUE);
  HPDF_Font regular = regular_name ? HPDF_GetFont(pdf, regular_name, "UTF-8") : nullptr;
  HPDF_Font bold = bold_name ? HPDF_GetFont(pdf, bold_name, "UTF-8") : nullptr;
  if (regular == nullptr || bold == nullptr || error.code != 0) return make_error(haru_text(error));

  std::vector<HPDF_Page> pages;
  auto add_page = [&] {
    HPDF_Page page = HPDF_AddPage(pdf);
    HPDF_Page_SetWidth(page, kPageWidthPt);
    HPDF_Page_SetHeight(page, points(kPageHeightMm));
    pages.push_back(page);
  };
  add_page();

  // The cover: decoded from its content (PNG, JPEG, GIF, BMP or a portable anymap), placed
  // unscaled at 300 pixels per inch; a cover that does not decode gives no cover page.
  bool cover_page = false;
  if (context.cover_image) {
    const ImageFormat format = sniff_image_format(*context.cover_image);
    std::optional<DecodedImage> decoded;
    if (format != ImageFormat::webp && format != ImageFormat::tiff) decoded = decode_image(*context.cover_image);
    if (decoded && decoded->width > 0 && decoded->height > 0) {
      HPDF_Image image =
          HPDF_LoadRawImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE*>(decoded->rgb.data()),
                                   static_cast<HPDF_UINT>(decoded->width), static_cast<HPDF_UINT>(decoded->height),
                                   HPDF_CS_DEVICE_RGB, 8);
      if (image != nullptr && error.code == 0) {
        HPDF_Page_DrawImage(pages[0], image, points(kLeftMm), points(kBottomMm), decoded->width * 72.0f / 300.0f,
                            decoded->height * 72.0f / 300.0f);
        cover_page = true;
      } else {
        error = {};
        HPDF_ResetError(pdf);
      }
    }
  }

  const PdfLayout layout = pdf_layout(entries, context.theme, cover_page);
  while (static_cast<int>(pages.size()) < layout.pages) add_page();
  for (const PdfLine& line : layout.lines) {
    if (line.text.empty()) continue;
    HPDF_Page page = pages[static_cast<std::size_t>(line.page - 1)];
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, line.bold ? bold : regular, line.size_pt);
    HPDF_Page_TextOut(page, points(line.x_mm), points(line.y_mm), xml_clean_text(line.text).c_str());
    HPDF_Page_EndText(page);
  }
  if (error.code != 0) return make_error(haru_text(error));

  if (HPDF_SaveToStream(pdf) != HPDF_OK) return make_error(haru_text(error));
  std::string bytes(HPDF_GetStreamSize(pdf), '\0');
  HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
  HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
  bytes.resize(size);
  return platform::write_file_atomically(path, bytes);
}

}  // namespace norvi::publish
