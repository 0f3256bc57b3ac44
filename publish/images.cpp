/*
 * Recognises, decodes and encodes picture bytes for the writers. Content is tested first by
 * signature and then as SVG markup, and an extension is looked up only when both show nothing.
 * Names and MIME types come from the shared table of kinds. Decoding turns the pixels into RGBA,
 * lays them on white and keeps three bytes a pixel, the layout the PNG encoder expects. The
 * functions keep no state between calls.
 */
#include "publish/images.hpp"

#include <stb_image.h>
#include <stb_image_write.h>
#include <webp/decode.h>

#include <cstdlib>

#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::publish {

namespace {

bool starts_with_bytes(std::string_view bytes, std::string_view magic) { return bytes.starts_with(magic); }

// Whether the text's first element is "svg", after a byte order mark, white space, an XML
// declaration, comments and a document type.
bool svg_markup(std::string_view text) {
  // The three bytes are the UTF-8 byte order mark, which is not white space and would hide the
  // first tag.
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  for (;;) {
    while (!text.empty() && base::is_ascii_space(text.front())) text.remove_prefix(1);
    std::string_view close;
    if (text.starts_with("<?")) {
      close = "?>";
    } else if (text.starts_with("<!--")) {
      // Tested before the plain "<!" case, since a comment may hold a ">" of its own and would
      // otherwise end there.
      close = "-->";
    } else if (text.starts_with("<!")) {
      close = ">";
    } else {
      break;
    }
    // For "<!--a-->" the close is found at 5 and 8 bytes are removed. An unclosed construct means
    // no root element can be reached, so the answer is no.
    const std::size_t end = text.find(close, 2);
    if (end == std::string_view::npos) return false;
    text.remove_prefix(end + close.size());
  }
  // A text of just "<svg" is refused here, which keeps text[4] in range; the byte after the name
  // then rules out longer names such as "<svgfoo".
  if (!text.starts_with("<svg") || text.size() == 4) return false;
  const char after = text[4];
  return base::is_ascii_space(after) || after == '>' || after == '/';
}

// Expects four bytes per pixel, rows without padding. The result is a copy, so the caller may free
// the source at once.
DecodedImage on_white(const unsigned char* rgba, int width, int height) {
  DecodedImage image{width, height, {}};
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  image.rgb.resize(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned alpha = rgba[i * 4 + 3];
    for (int c = 0; c < 3; ++c) {
      // A channel of 200 at alpha 128 gives (25600 + 32385) / 255 = 227. Alpha 255 leaves the
      // channel as it is and alpha 0 gives 255, so the value fits a byte.
      const unsigned value = (rgba[i * 4 + c] * alpha + 255u * (255u - alpha)) / 255u;
      image.rgb[i * 3 + c] = static_cast<char>(value);
    }
  }
  return image;
}

void append_bytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

// The pointer leads into the constant table: it stays valid for the whole run and is not the
// caller's to free.
const ImageKind* image_kind(ImageFormat format) {
  for (const ImageKind& kind : kImageKinds) {
    if (kind.format == format) return &kind;
  }
  return nullptr;
}

ImageFormat sniff_image_format(std::string_view bytes) {
  if (starts_with_bytes(bytes, "\x89PNG\r\n\x1a\n")) return ImageFormat::png;
  if (starts_with_bytes(bytes, "\xff\xd8\xff")) return ImageFormat::jpeg;
  if (starts_with_bytes(bytes, "GIF87a") || starts_with_bytes(bytes, "GIF89a")) return ImageFormat::gif;
  if (starts_with_bytes(bytes, "BM")) return ImageFormat::bmp;
  // The lengths are given because a zero byte ends a plain literal: "II*\0" would shrink to three
  // bytes and "MM\0*" to two.
  if (starts_with_bytes(bytes, std::string_view("II*\0", 4)) || starts_with_bytes(bytes, std::string_view("MM\0*", 4))) {
    return ImageFormat::tiff;
  }
  // Bytes 4 to 7 hold the container's size and vary, so they are skipped. The length test comes
  // first because substr throws when it starts past the end.
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return ImageFormat::webp;
  if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7') return ImageFormat::pnm;
  if (svg_markup(bytes)) return ImageFormat::svg;
  return ImageFormat::other;
}

ImageFormat image_format_for_extension(std::string_view extension) {
  std::string_view trimmed = model::trim_white_space(extension);
  while (trimmed.starts_with('.')) trimmed.remove_prefix(1);
  std::string lower;
  base::push_ascii_lowercase(trimmed, lower);
  for (const ImageKind& kind : kImageKinds) {
    if (kind.extension == lower) return kind.format;
    for (std::string_view name : kind.also_named) {
      // Unused slots of also_named are empty views. Without the emptiness test a missing extension
      // would match the first kind's empty slot and pass for PNG.
      if (!name.empty() && name == lower) return kind.format;
    }
  }
  return ImageFormat::other;
}

// JPEG bytes with the extension "png" therefore come out as jpeg.
ImageFormat identify_image(std::string_view bytes, std::string_view extension) {
  const ImageFormat shown = sniff_image_format(bytes);
  return shown != ImageFormat::other ? shown : image_format_for_extension(extension);
}

std::string_view image_format_extension(ImageFormat format) {
  const ImageKind* kind = image_kind(format);
  return kind != nullptr ? kind->extension : std::string_view();
}

std::string_view image_format_mime(ImageFormat format) {
  const ImageKind* kind = image_kind(format);
  return kind != nullptr ? kind->mime : std::string_view("image/png");
}

std::optional<DecodedImage> decode_image(std::string_view bytes) {
  // stb takes the length as an int, so larger inputs are refused before the cast.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  if (sniff_image_format(bytes) == ImageFormat::webp) {
    int width = 0, height = 0;
    unsigned char* rgba = WebPDecodeRGBA(data, bytes.size(), &width, &height);
    if (rgba == nullptr) return std::nullopt;
    DecodedImage image = on_white(rgba, width, height);
    WebPFree(rgba);
    return image;
  }
  int width = 0, height = 0, channels = 0;
  // The final 4 asks for RGBA whatever the file holds, as on_white reads four bytes a pixel. Each
  // library's buffer goes back to that library's own free function.
  unsigned char* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (rgba == nullptr) return std::nullopt;
  DecodedImage image = on_white(rgba, width, height);
  stbi_image_free(rgba);
  return image;
}

std::string encode_png(const DecodedImage& image) {
  std::string out;
  // The last argument is the row stride, with no padding, so rgb must hold width * height * 3
  // bytes. The output arrives through append_bytes, possibly in several pieces.
  stbi_write_png_to_func(append_bytes, &out, image.width, image.height, 3, image.rgb.data(), image.width * 3);
  return out;
}

}  // namespace norvi::publish
