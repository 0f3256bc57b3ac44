#pragma once

// Picture bytes as the writers need them: the format recognised from the content, decoding to
// pixels (stb for PNG, JPEG, GIF, BMP and the portable anymaps; libwebp for WebP) and PNG
// encoding for pictures a reader cannot show as they are.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvi::publish {

enum class ImageFormat { png, jpeg, gif, bmp, tiff, webp, pnm, other };

ImageFormat sniff_image_format(std::string_view bytes);
// "png", "jpg", "gif", "bmp", "tif", "webp", "pnm"; empty for other.
std::string_view image_format_extension(ImageFormat format);
// The MIME type of a format ("image/png", ...).
std::string_view image_format_mime(ImageFormat format);

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::string rgb;  // 3 bytes per pixel, rows top to bottom; transparency laid on white
};

std::optional<DecodedImage> decode_image(std::string_view bytes);
std::string encode_png(const DecodedImage& image);

}  // namespace norvi::publish
