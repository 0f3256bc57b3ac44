#include "core/base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace norvi::base {
namespace {

TEST(Utf8, ValidTextHoldsOnlyWholeShortestSequences) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::string ascii(20, 'a');
  const Case cases[] = {
      {"", true},
      {ascii, true},
      {ascii + "\xC3\xA9" + ascii + "\xE2\x80\xA6" + ascii + "\xF0\x9F\x8C\x8A", true},
      {ascii.substr(0, 7) + "\xC3\xA9" + ascii, true},  // a sequence across an eight-byte boundary
      {ascii.substr(0, 8) + "\xC3", false},             // cut short at the end
      {ascii + "\xC0\xAF", false},                      // overlong
      {ascii + "\xED\xA0\x80", false},                  // surrogate
      {ascii + "\xF4\x90\x80\x80", false},              // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
  // One stray byte anywhere in a run of ASCII, also at and around every eight-byte boundary.
  for (std::size_t at = 0; at < ascii.size(); ++at) {
    std::string text = ascii;
    text[at] = '\xFF';
    EXPECT_FALSE(is_valid_utf8(text)) << at;
  }
}

}  // namespace
}  // namespace norvi::base
