#include "publish/pdf.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fmt/format.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <unordered_map>

#include "core/model/text_rules.hpp"
#include "publish/card_body.hpp"
#include "publish/output_file.hpp"
#include "publish/images.hpp"
#include "publish/publish_file.hpp"
#include "publish/sanitize.hpp"

namespace norvi::publish {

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

// Every line names Liberation Serif first and IPAex Mincho second; a character neither holds
// is drawn from the first font fontconfig offers for it. Fonts are embedded as subsets.
constexpr const char* kFamilies = "Liberation Serif,IPAexMincho";
constexpr const char* kMainFamily = "Liberation Serif";

Status check_main_font() {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kMainFamily));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  bool found = false;
  FcChar8* family = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
    found = FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(kMainFamily)) == 0;
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  if (!found) return make_error("cannot find the Liberation Serif font");
  return {};
}

std::string cairo_text(cairo_status_t status) {
  return fmt::format("the PDF writer failed: {}", cairo_status_to_string(status));
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A title is drawn as one line however it is written: its line breaks and tabs stand as spaces.
std::string one_line(std::string_view text) {
  std::string line = xml_clean_text(text);
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  return line;
}

// Lines of text set with Pango, each with its baseline at the point given, in the fonts of one
// weight and size at a time. Prose repeats its words: each word, with the spaces after it, is
// itemized and shaped once per font, and a line is drawn from its words' shapes, a run of glyphs
// per font. A line with a word that cannot be shaped alone is laid out whole.
class LineSetter {
 public:
  explicit LineSetter(cairo_t* cairo) : layout_(pango_cairo_create_layout(cairo)), context_(pango_layout_get_context(layout_)) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout_);
    pango_layout_set_single_paragraph_mode(layout_, TRUE);
    flags_ = pango_context_get_round_glyph_positions(context_) ? PANGO_SHAPE_ROUND_POSITIONS : PANGO_SHAPE_NONE;
  }
  ~LineSetter() {
    for (Font& font : fonts_) {
      pango_font_description_free(font.description);
      pango_attr_list_unref(font.attributes);
      for (auto& [text, word] : font.words) free_runs(word.runs);
    }
    free_runs(line_runs_);
    g_object_unref(layout_);
  }
  LineSetter(const LineSetter&) = delete;
  LineSetter& operator=(const LineSetter&) = delete;

  void draw(cairo_t* cairo, double x, double baseline, bool bold, float size, const std::string& text) {
    Font& font = font_for(bold, size);
    if (!set_from_words(font, text)) {
      if (&font != current_) {
        pango_layout_set_font_description(layout_, font.description);
        current_ = &font;
      }
      pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
      cairo_move_to(cairo, x, baseline);
      pango_cairo_show_layout_line(cairo, pango_layout_get_line_readonly(layout_, 0));
      return;
    }
    for (PangoGlyphItem& run : line_runs_) {
      cairo_move_to(cairo, x, baseline);
      pango_cairo_show_glyph_item(cairo, text.c_str(), &run);
      x += static_cast<double>(pango_glyph_string_get_width(run.glyphs)) / PANGO_SCALE;
    }
  }

 private:
  // A word's runs, each an item (its offset within the word) and its glyphs. A word is shaped
  // alone as it is in its line unless it runs right to left or has no script of its own (a
  // number, a dash), which it would take from the words around it.
  struct Word {
    std::vector<PangoGlyphItem> runs;
    bool alone = true;
  };
  struct Font {
    bool bold;
    float size;
    PangoFontDescription* description;
    PangoAttrList* attributes;
    std::unordered_map<std::string, Word> words;
  };

  static void free_runs(std::vector<PangoGlyphItem>& runs) {
    for (PangoGlyphItem& run : runs) {
      pango_item_free(run.item);
      pango_glyph_string_free(run.glyphs);
    }
    runs.clear();
  }

  const Word& word_of(Font& font, std::string_view text) {
    auto found = font.words.find(std::string(text));
    if (found != font.words.end()) return found->second;
    Word word;
    const int length = static_cast<int>(text.size());
    GList* items = pango_itemize(context_, text.data(), 0, length, font.attributes, nullptr);
    for (GList* at = items; at != nullptr; at = at->next) {
      auto* item = static_cast<PangoItem*>(at->data);
      const PangoScript script = static_cast<PangoScript>(item->analysis.script);
      if (item->analysis.level % 2 != 0 || script == PANGO_SCRIPT_COMMON || script == PANGO_SCRIPT_INHERITED) word.alone = false;
      PangoGlyphString* glyphs = pango_glyph_string_new();
      pango_shape_with_flags(text.data() + item->offset, item->length, text.data(), length, &item->analysis, glyphs, flags_);
      word.runs.push_back({item, glyphs, 0, 0, 0});
    }
    g_list_free(items);
    return font.words.emplace(std::string(text), std::move(word)).first->second;
  }

  // The line's runs from its words, one run per font in a row; false when a word cannot be
  // shaped alone.
  bool set_from_words(Font& font, const std::string& text) {
    free_runs(line_runs_);
    std::size_t at = 0;
    while (at < text.size()) {
      // A word with the spaces after it, which take its script as they would in the line.
      std::size_t end = text.find_first_not_of(' ', text.find(' ', at));
      if (end == std::string::npos) end = text.size();
      const Word& word = word_of(font, std::string_view(text).substr(at, end - at));
      if (!word.alone) return false;
      for (const PangoGlyphItem& run : word.runs) append(run, static_cast<int>(at));
      at = end;
    }
    return true;
  }

  // A word's run at its place in the line: joined to the line's last run when it is in the
  // same font, its clusters counted from that run's start.
  void append(const PangoGlyphItem& run, int word_offset) {
    const int offset = word_offset + run.item->offset;
    PangoGlyphItem* last = line_runs_.empty() ? nullptr : &line_runs_.back();
    if (last == nullptr || last->item->analysis.font != run.item->analysis.font ||
        last->item->offset + last->item->length != offset) {
      PangoItem* item = pango_item_copy(run.item);
      item->offset = offset;
      item->length = 0;
      item->num_chars = 0;
      line_runs_.push_back({item, pango_glyph_string_new(), 0, 0, 0});
      last = &line_runs_.back();
    }
    const int from = last->glyphs->num_glyphs;
    const int shift = offset - last->item->offset;
    pango_glyph_string_set_size(last->glyphs, from + run.glyphs->num_glyphs);
    for (int i = 0; i < run.glyphs->num_glyphs; ++i) {
      last->glyphs->glyphs[from + i] = run.glyphs->glyphs[i];
      last->glyphs->log_clusters[from + i] = run.glyphs->log_clusters[i] + shift;
    }
    last->item->length += run.item->length;
    last->item->num_chars += run.item->num_chars;
  }

  Font& font_for(bool bold, float size) {
    for (Font& font : fonts_) {
      if (font.bold == bold && font.size == size) return font;
    }
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, kFamilies);
    pango_font_description_set_weight(description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description, static_cast<double>(size) * PANGO_SCALE);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_desc_new(description));
    fonts_.push_back({bold, size, description, attributes, {}});
    return fonts_.back();
  }

  PangoLayout* layout_;
  PangoContext* context_;
  PangoShapeFlags flags_ = PANGO_SHAPE_NONE;
  std::deque<Font> fonts_;
  const Font* current_ = nullptr;
  std::vector<PangoGlyphItem> line_runs_;
};

// The cover on the current page: decoded from its content (PNG, JPEG, GIF, BMP or a portable
// anymap), its lower-left corner at the text's left edge and bottom limit, unscaled at 300
// pixels per inch. A cover that does not decode draws nothing and answers false.
bool draw_cover(cairo_t* cairo, const std::string& cover) {
  const ImageFormat format = sniff_image_format(cover);
  if (format == ImageFormat::webp || format == ImageFormat::tiff) return false;
  const std::optional<DecodedImage> decoded = decode_image(cover);
  if (!decoded || decoded->width <= 0 || decoded->height <= 0) return false;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, decoded->width, decoded->height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return false;
  }
  cairo_surface_flush(image);
  unsigned char* pixels = cairo_image_surface_get_data(image);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(image));
  const auto width = static_cast<std::size_t>(decoded->width);
  const auto* rgb = reinterpret_cast<const unsigned char*>(decoded->rgb.data());
  for (std::size_t row = 0; row < static_cast<std::size_t>(decoded->height); ++row) {
    for (std::size_t column = 0; column < width; ++column) {
      const unsigned char* from = rgb + (row * width + column) * 3;
      const std::uint32_t pixel = (std::uint32_t{from[0]} << 16) | (std::uint32_t{from[1]} << 8) | from[2];
      std::memcpy(pixels + row * stride + column * 4, &pixel, 4);
    }
  }
  cairo_surface_mark_dirty(image);
  const double scale = 72.0 / 300.0;
  cairo_save(cairo);
  cairo_translate(cairo, points(kLeftMm), points(kPageHeightMm) - points(kBottomMm) - decoded->height * scale);
  cairo_scale(cairo, scale, scale);
  cairo_set_source_surface(cairo, image, 0, 0);
  cairo_paint(cairo);
  cairo_restore(cairo);
  cairo_surface_destroy(image);
  return cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
}
}  // namespace

namespace {

// The text from `from` to `to` of a body without its block tags outside code and not escaped:
// first each bare opening and each closing tag, then each opening tag with attributes up to the
// first ">" of what is left after it.
std::string without_block_tags(std::string_view body, const BodyCode& code, std::size_t from, std::size_t to) {
  std::vector<bool> removed(to - from, false);
  const auto remove = [&](std::size_t at, std::size_t end) { std::fill(removed.begin() + (at - from), removed.begin() + (end - from), true); };
  const auto kept = [&](std::size_t at) { return at < to && !removed[at - from]; };
  for (std::string_view name : kBlockTags) {
    for (const std::string& tag : {"<" + std::string(name) + ">", "</" + std::string(name) + ">"}) {
      for (std::size_t at = code.find(body, tag, from); at < to && at + tag.size() <= to; at = code.find(body, tag, at + 1)) {
        remove(at, at + tag.size());
      }
    }
  }
  for (std::string_view name : kBlockTags) {
    const std::string opening = "<" + std::string(name) + " ";
    for (;;) {
      std::size_t at = code.find(body, opening, from);
      while (at < to && !kept(at)) at = code.find(body, opening, at + 1);
      if (at >= to) break;
      std::size_t gt = body.find('>', at + opening.size());
      while (gt < to && !kept(gt)) gt = body.find('>', gt + 1);
      if (gt >= to) break;
      remove(at, gt + 1);
    }
  }
  std::string out;
  for (std::size_t at = from; at < to; ++at) {
    if (kept(at)) out.push_back(body[at]);
  }
  return out;
}

}  // namespace

std::vector<std::string> pdf_body_lines(std::string_view body) {
  // The block tags go and their text stays; the Markdown's escapes give their characters, and a
  // caption's text is shown as it stands.
  const BodyCode code(body);
  std::string text;
  std::size_t done = 0;
  for (const CaptionPlace& caption : caption_places(body, code)) {
    text += markdown_plain_text(without_block_tags(body, code, done, caption.gt + 1));
    text += unescape_literal(caption.inner(body));
    done = caption.close;
  }
  text += markdown_plain_text(without_block_tags(body, code, done, body.size()));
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

Status write_publish_pdf(const std::string& path, const std::vector<ManuscriptEntry>& entries,
                         const PublishRenderContext& context) {
  if (Status font = check_main_font(); !font) return font;

  std::string bytes;
  const double page_height = points(kPageHeightMm);
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append_bytes, &bytes, kPageWidthPt, page_height);
  struct SurfaceCloser {
    cairo_surface_t* surface;
    ~SurfaceCloser() { cairo_surface_destroy(surface); }
  } surface_closer{surface};
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return make_error(cairo_text(cairo_surface_status(surface)));
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Norvi manuscript");
  const std::string now = utc_now();
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, now.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, now.c_str());

  {
    cairo_t* cairo = cairo_create(surface);
    struct Closer {
      cairo_t* cairo;
      ~Closer() { cairo_destroy(cairo); }
    } closer{cairo};
    const bool cover_page = context.cover_image && draw_cover(cairo, *context.cover_image);
    const PdfLayout layout = pdf_layout(entries, context.theme, cover_page);
    LineSetter setter(cairo);
    cairo_set_source_rgb(cairo, 0, 0, 0);
    int page = 1;
    for (const PdfLine& line : layout.lines) {
      for (; page < line.page; ++page) cairo_show_page(cairo);
      if (line.text.empty()) continue;
      setter.draw(cairo, points(line.x_mm), page_height - points(line.y_mm), line.bold, line.size_pt,
                  one_line(line.text));
    }
    // Every page is shown here, the last one and blank ones included.
    for (; page <= layout.pages; ++page) cairo_show_page(cairo);
    if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) return make_error(cairo_text(cairo_status(cairo)));
  }
  cairo_surface_finish(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return make_error(cairo_text(cairo_surface_status(surface)));
  return write_output_file(path, bytes);
}

}  // namespace norvi::publish
