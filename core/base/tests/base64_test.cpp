/*
 * Round-trips byte strings of different lengths modulo three through base64_encode and
 * base64_decode, then checks that the decoder answers with a failed Result for text no encoder
 * would write.
 */
#include "core/base/base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace norvi::base {
namespace {

TEST(Base64, EncodesAndDecodesEveryPaddingLength) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xFB\xFF\0", 3), "+/8A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(c.bytes), c.text);
    Result<std::string> back = base64_decode(c.text);
    ASSERT_TRUE(back) << c.text << ": " << back.message();
    EXPECT_EQ(*back, c.bytes);
  }
}

TEST(Base64, RefusesTextThatIsNotCanonical) {
  // In "Zh==" the last letter stands for 33, binary 100001; its low four bits lie beyond the
  // single decoded byte and must be zero, as in "Zg==" (32).
  for (const std::string_view text : {"Zg", "Zg=", "Zh==", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm8 ", "Zm-v"}) {
    EXPECT_FALSE(base64_decode(text)) << text;
  }
}

}  // namespace
}  // namespace norvi::base
