/*
 * Checks how bytes that are not plain UTF-8 text are described to a user. A table runs
 * foreign_text_trait over encodings with and without byte-order marks, stray NULs and odd line
 * ends, and a second test checks the whole sentence that not_utf8_message builds around such a
 * description. The helper utf16 makes the two-byte samples from narrow literals.
 */
#include "core/base/foreign_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace norvi::base {
namespace {

// The text in UTF-16 of either byte order (its characters all below U+0100), after `mark`.
std::string utf16(std::string_view text, bool big_endian, std::string_view mark = {}) {
  std::string out(mark);
  for (char c : text) {
    // The braces pick the initializer-list constructor, so each unit is exactly two bytes and
    // keeps its NUL: '-' gives 00 2D in big-endian order and 2D 00 in little-endian.
    const std::string unit = big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    out += unit;
  }
  return out;
}

TEST(ForeignText, TellsWhatBytesThatAreNoUtf8TextLookLike) {
  const std::string card = "---\nid: a\ntitle: Caf\xC3\xA9\n---\n\nThe harbour.\n";
  // A `trait` of nullopt means that nothing foreign was found, which is also the answer for empty
  // input.
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> trait;
  };
  // Several rows fit more than one description, so they fix which one wins. FF FE 00 00 begins
  // with the UTF-16 mark FF FE yet must be called UTF-32, and the unmarked UTF-16 rows hold NULs
  // yet must not get the NUL answer. The lengths 8 and 15 are passed because a literal would
  // otherwise end at its first NUL.
  const Case cases[] = {
      {"UTF-8 text", card, std::nullopt},
      {"UTF-8 text with CR LF line ends", "---\r\nid: a\r\n---\r\n", std::nullopt},
      {"a lone CR inside a line of LF text", "---\nid: a\rb\n---\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"UTF-16 LE with its mark", utf16("---\nid: a\n", false, "\xFF\xFE"),
       "it is UTF-16 text (little-endian, with a byte-order mark)"},
      {"UTF-16 BE with its mark", utf16("---\nid: a\n", true, "\xFE\xFF"),
       "it is UTF-16 text (big-endian, with a byte-order mark)"},
      {"UTF-32 LE with its mark", std::string("\xFF\xFE\0\0-\0\0\0", 8),
       "it is UTF-32 text (little-endian, with a byte-order mark)"},
      {"UTF-32 BE with its mark", std::string("\0\0\xFE\xFF\0\0\0-", 8),
       "it is UTF-32 text (big-endian, with a byte-order mark)"},
      {"UTF-16 LE without a mark", utf16("---\nid: a\ntitle: Caf\xE9\n", false), "it looks like UTF-16 text (little-endian)"},
      {"UTF-16 BE without a mark", utf16("---\nid: a\n", true), "it looks like UTF-16 text (big-endian)"},
      {"Latin-1", "---\nid: a\ntitle: Caf\xE9\n---\n",
       "it looks like text in a single-byte encoding such as Windows-1252 or Latin-1 (the byte 0xE9 on line 3 is "
       "not UTF-8)"},
      {"Windows-1252 quotes", "\x93Quoted\x94\n",
       "it looks like text in a single-byte encoding such as Windows-1252 or Latin-1 (the byte 0x93 on line 1 is "
       "not UTF-8)"},
      {"a NUL byte in text", std::string("---\nid: a\0\n---\n", 15), "it holds NUL bytes, which no text holds"},
      {"lone CR line ends", "---\rid: a\rtitle: A\r---\r\rThe harbour.\r",
       "its lines end in a carriage return alone, as older Mac programs wrote them"},
  };
  for (const Case& c : cases) EXPECT_EQ(foreign_text_trait(c.bytes), c.trait) << c.what;
}

TEST(ForeignText, TheMessageOfBytesThatAreNoUtf8KeepsTheReadersWordsFirst) {
  // The description sits between a fixed opening and fixed advice, joined by ": " and "; ".
  EXPECT_EQ(not_utf8_message(utf16("---\n", false, "\xFF\xFE")),
            "stream did not contain valid UTF-8: it is UTF-16 text (little-endian, with a byte-order mark); save it "
            "as UTF-8 text");
  // A byte that is no UTF-8 is named with its line.
  EXPECT_EQ(not_utf8_message("\xC3"), "stream did not contain valid UTF-8: it looks like text in a single-byte "
                                      "encoding such as Windows-1252 or Latin-1 (the byte 0xC3 on line 1 is not UTF-8)"
                                      "; save it as UTF-8 text");
}

}  // namespace
}  // namespace norvi::base
