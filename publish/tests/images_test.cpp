// The kinds of picture: each known by its content and by its names, the content deciding, and
// the HTML page's cover declared as what it is.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>

#include "publish/html.hpp"
#include "publish/images.hpp"
#include "publish/tests/support.hpp"

namespace norvi::publish::testing {
namespace {

using ::testing::HasSubstr;

TEST(ImageKinds, EachKindIsKnownByItsContentAndItsNames) {
  for (const ImageKind& kind : kImageKinds) {
    const std::string sample = sample_picture(kind.format);
    EXPECT_EQ(sniff_image_format(sample), kind.format) << kind.extension;
    std::string upper(kind.extension);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::string> names{std::string(kind.extension), " ." + upper + " "};
    for (std::string_view name : kind.also_named) {
      if (!name.empty()) names.emplace_back(name);
    }
    for (const std::string& name : names) {
      EXPECT_EQ(image_format_for_extension(name), kind.format) << name;
      EXPECT_EQ(image_mime_for_extension(name), kind.mime) << name;
      // A name guides only where the content tells nothing.
      EXPECT_EQ(identify_image("not a picture", name), kind.format) << name;
    }
    EXPECT_EQ(identify_image(sample, kind.format == ImageFormat::png ? "jpg" : "png"), kind.format) << kind.extension;
    EXPECT_EQ(image_format_extension(kind.format), kind.extension);
    EXPECT_EQ(image_format_mime(kind.format), kind.mime);
  }
  EXPECT_EQ(identify_image("not a picture", "txt"), ImageFormat::other);
  EXPECT_EQ(image_mime_for_extension(""), "image/png");
  EXPECT_EQ(sniff_image_format("<svgs/>"), ImageFormat::other);
  EXPECT_EQ(sniff_image_format("<html><svg></svg></html>"), ImageFormat::other);
}

// The cover inside the page is the picture's own type, whatever the name of its file says.
TEST(ImageKinds, ThePageCoverIsDeclaredAsWhatItIs) {
  for (const ImageKind& kind : kImageKinds) {
    PublishOptions chosen;
    const PublishRenderContext context =
        publish_render_context(chosen, "/nowhere", sample_picture(kind.format), std::string("png"));
    EXPECT_THAT(render_publish_html({}, context), HasSubstr("src=\"data:" + std::string(kind.mime) + ";base64,"))
        << kind.extension;
  }
}

}  // namespace
}  // namespace norvi::publish::testing
