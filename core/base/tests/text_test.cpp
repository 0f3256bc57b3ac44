/*
 * Checks the text helpers on ASCII, multi-byte and malformed input. take_chars must cut between
 * characters, key_from_label must drop whatever is not an ASCII letter or digit, and the push
 * functions must append to what `out` already holds.
 */
#include "core/base/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace norvi::base {
namespace {

TEST(TakeChars, CutsWholeCharactersOnly) {
  struct Case {
    std::string text;
    std::size_t count;
    std::string expected;
  };
  // Counts are in code points, not bytes: two characters of "h\xC3\xA9llo" take three bytes.
  const Case cases[] = {
      {"h\xC3\xA9llo", 2, "h\xC3\xA9"},
      {"abc", 10, "abc"},
      {"abc", 0, ""},
      {"", 5, ""},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82\xF0\x9F\x98\x83", 3,
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82"},
      {"2024-05-06T10:11:12Z", 10, "2024-05-06"},
      // e + combining acute is two characters; a flag is two regional indicators.
      {"e\xCC\x81x", 1, "e"},
      {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 1, "\xF0\x9F\x87\xAB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(take_chars(c.text, c.count), c.expected) << c.text << " / " << c.count;
  }
}

TEST(TakeChars, MalformedBytesCountAsOneCharacterEach) {
  // The literal is split because "a" and "b" are hex digits and would otherwise extend the \xFE
  // escape.
  EXPECT_EQ(take_chars("\xFF\xFE" "ab", 2), "\xFF\xFE");
  // E2 82 lacks its third byte, so it counts as two characters; with the "a" that makes three,
  // fewer than the five asked for.
  EXPECT_EQ(take_chars("a\xE2\x82", 5), "a\xE2\x82");  // truncated sequence at the end
}

TEST(KeyFromLabel, KeepsAsciiLettersAndDigitsLowerCased) {
  EXPECT_EQ(key_from_label("Story date"), "storydate");
  EXPECT_EQ(key_from_label("Act 2: Rising"), "act2rising");
  EXPECT_EQ(key_from_label("\xC3\x84rger"), "rger");
  EXPECT_EQ(key_from_label("-?"), "");
  EXPECT_EQ(key_from_label("\xEF\xBC\x91x"), "x");  // full-width digit is not a digit
}

TEST(PushChars, MappingPasses) {
  std::string out = "x:";
  push_slug_chars("Act I: The Call", out);
  // The colon and the space after it each give a "-"; runs are not merged.
  EXPECT_EQ(out, "x:act-i--the-call");

  out.clear();
  push_slug_chars("_-\xC3\xA9", out);
  EXPECT_EQ(out, "---");

  out.clear();
  push_id_safe_chars("conv 1/\xC3\xA9", out);
  EXPECT_EQ(out, "conv-1--");

  out.clear();
  push_id_safe_chars("Ab_9-z", out);
  EXPECT_EQ(out, "Ab_9-z");

  out.clear();
  push_ascii_lowercase("\xC3\x84" "BC", out);
  EXPECT_EQ(out, "\xC3\x84" "bc");
}

}  // namespace
}  // namespace norvi::base
