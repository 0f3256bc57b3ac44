#include "publish/images.hpp"

#include <stb_image.h>
#include <stb_image_write.h>
#include <webp/decode.h>

#include <cstdlib>

namespace norvi::publish {

namespace {

bool starts_with_bytes(std::string_view bytes, std::string_view magic) { return bytes.starts_with(magic); }

DecodedImage on_white(const unsigned char* rgba, int width, int height) {
  DecodedImage image{width, height, {}};
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  image.rgb.resize(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned alpha = rgba[i * 4 + 3];
    for (int c = 0; c < 3; ++c) {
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

ImageFormat sniff_image_format(std::string_view bytes) {
  if (starts_with_bytes(bytes, "\x89PNG\r\n\x1a\n")) return ImageFormat::png;
  if (starts_with_bytes(bytes, "\xff\xd8\xff")) return ImageFormat::jpeg;
  if (starts_with_bytes(bytes, "GIF87a") || starts_with_bytes(bytes, "GIF89a")) return ImageFormat::gif;
  if (starts_with_bytes(bytes, "BM")) return ImageFormat::bmp;
  if (starts_with_bytes(bytes, std::string_view("II*\0", 4)) || starts_with_bytes(bytes, std::string_view("MM\0*", 4))) {
    return ImageFormat::tiff;
  }
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return ImageFormat::webp;
  if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7') return ImageFormat::pnm;
  return ImageFormat::other;
}

std::string_view image_format_extension(ImageFormat format) {
  switch (format) {
    case ImageFormat::png: return "png";
    case ImageFormat::jpeg: return "jpg";
    case ImageFormat::gif: return "gif";
    case ImageFormat::bmp: return "bmp";
    case ImageFormat::tiff: return "tif";
    case ImageFormat::webp: return "webp";
    case ImageFormat::pnm: return "pnm";
    case ImageFormat::other: break;
  }
  return "";
}

std::string_view image_format_mime(ImageFormat format) {
  switch (format) {
    case ImageFormat::jpeg: return "image/jpeg";
    case ImageFormat::gif: return "image/gif";
    case ImageFormat::bmp: return "image/bmp";
    case ImageFormat::tiff: return "image/tiff";
    case ImageFormat::webp: return "image/webp";
    case ImageFormat::pnm: return "image/x-portable-anymap";
    default: return "image/png";
  }
}

std::optional<DecodedImage> decode_image(std::string_view bytes) {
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
  unsigned char* rgba = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (rgba == nullptr) return std::nullopt;
  DecodedImage image = on_white(rgba, width, height);
  stbi_image_free(rgba);
  return image;
}

std::string encode_png(const DecodedImage& image) {
  std::string out;
  stbi_write_png_to_func(append_bytes, &out, image.width, image.height, 3, image.rgb.data(), image.width * 3);
  return out;
}

}  // namespace norvi::publish
