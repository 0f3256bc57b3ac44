#pragma once

// Picture bytes as the writers need them: the format recognised from the content, its name and
// type from one table of kinds, decoding to
// pixels (stb for PNG, JPEG, GIF, BMP and the portable anymaps; libwebp for WebP) and PNG
// encoding for pictures a reader cannot show as they are.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvi::publish {

enum class ImageFormat { png, jpeg, gif, bmp, tiff, webp, pnm, svg, other };

// One kind of picture as the writers name and carry it. Every place that names a picture's
// type (a package's manifest, a document's content types, a data address) asks this table.
struct ImageKind {
  ImageFormat format;
  std::string_view extension;                      // the file name extension written for it
  std::array<std::string_view, 3> also_named;      // other extensions it goes by
  std::string_view mime;
  bool ebook;  // an EPUB holds it as it is (a core media type)
  bool word;   // a DOCX document holds it as it is
};

inline constexpr std::array<ImageKind, 8> kImageKinds{{
    {ImageFormat::png, "png", {}, "image/png", true, true},
    {ImageFormat::jpeg, "jpg", {"jpeg", "jpe"}, "image/jpeg", true, true},
    {ImageFormat::gif, "gif", {}, "image/gif", true, true},
    {ImageFormat::webp, "webp", {}, "image/webp", true, false},
    {ImageFormat::svg, "svg", {}, "image/svg+xml", true, false},
    {ImageFormat::bmp, "bmp", {}, "image/bmp", false, true},
    {ImageFormat::tiff, "tif", {"tiff"}, "image/tiff", false, true},
    {ImageFormat::pnm, "pnm", {"ppm", "pgm", "pbm"}, "image/x-portable-anymap", false, false},
}};

// The kind of a format; none for other.
const ImageKind* image_kind(ImageFormat format);

// The format the content shows (a PNG, JPEG, GIF, BMP, TIFF, WebP or portable anymap signature,
// or SVG markup); other when it shows none.
ImageFormat sniff_image_format(std::string_view bytes);
// The format an extension names (blanks, leading dots and letter case aside); other when none.
ImageFormat image_format_for_extension(std::string_view extension);
// What a picture is: its content decides, its extension only when the content shows nothing.
ImageFormat identify_image(std::string_view bytes, std::string_view extension);
// The format's extension ("png", "jpg", ...); empty for other.
std::string_view image_format_extension(ImageFormat format);
// The format's MIME type; "image/png" for other.
std::string_view image_format_mime(ImageFormat format);

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::string rgb;  // 3 bytes per pixel, rows top to bottom; transparency laid on white
};

std::optional<DecodedImage> decode_image(std::string_view bytes);
std::string encode_png(const DecodedImage& image);

}  // namespace norvi::publish
