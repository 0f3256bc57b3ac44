/*
 * Checks how titles become file stems, which finished names count as portable, and how paths are
 * turned into keys for comparison. sanitize_file_stem repairs its input and falls back to
 * "Untitled" when nothing usable is left, whereas portable_file_name only judges a name and
 * changes nothing. One test joins the two by adding an extension to a stem and asking whether the
 * result is portable. Accented and unusual characters are mostly spelled as UTF-8 bytes, because
 * the rules treat characters and bytes differently.
 */
#include <gtest/gtest.h>

#include "aids/text/file_stems.hpp"

namespace {

using norvi::aids::path_key;
using norvi::aids::sanitize_file_stem;

TEST(SanitizeFileStem, Table) {
  struct Case {
    std::string title;
    std::string stem;
  };
  // Six groups of ten characters, then "abc defghi": the 64th character is the space after "abc",
  // so the cut leaves a separator at the end, which is dropped too. The expected stem has 63
  // characters.
  const std::string seventy = "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abc defghi";
  // Forbidden characters vanish without leaving a hyphen; the hyphen comes from white space. That
  // is why "Act: Two" gives "Act-Two" but "Act:Two" gives "ActTwo".
  const Case cases[] = {
      {"Chapter One", "Chapter-One"},
      {"   ", "Untitled"},
      {"", "Untitled"},
      {"<>:\"/\\|?*", "Untitled"},
      {"-.-..--", "Untitled"},
      {"a\t  b", "a-b"},
      {"-Opening", "Opening"},
      {"  - - lead", "lead"},
      {"Act: Two", "Act-Two"},
      {"Act:Two", "ActTwo"},
      {"end.", "end"},
      {"...dots...", "dots"},
      // Never the stem of another program's file, which no listing takes for an entity's.
      {"~$Money", "Money"},
      {"~$.~$-Harbour", "Harbour"},
      {"~$", "Untitled"},
      {"Bank~$Money", "Bank~$Money"},
      {"It's (almost) done", "It's-(almost)-done"},
      {"a\x01" "b\x7f" "c", "abc"},
      {"a\xc2\x85" "b", "a-b"},          // U+0085 is white space, not a dropped control
      {"a\xe3\x80\x80" "b", "a-b"},      // ideographic space
      {"a\xe2\x80\x8b" "b", "a\xe2\x80\x8b" "b"},  // zero-width space is not white space
      {"con", "con-card"},
      {"Com1", "Com1-card"},
      {"LPT9", "LPT9-card"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"nul.", "nul-card"},
      // Windows reserves a device name whatever extension follows it, and a few more names.
      {"con.txt", "con-card.txt"},
      {"Aux.Draft.", "Aux-card.Draft"},
      {"COM0", "COM0-card"},
      {"lpt\xc2\xb9", "lpt\xc2\xb9-card"},
      {"CONIN$", "CONIN$-card"},
      {"conout$.md", "conout$-card.md"},
      {"COM1a", "COM1a"},
      {"com", "com"},
      {"lpt\xc2\xb9\xc2\xb9", "lpt\xc2\xb9\xc2\xb9"},
      {"end. ", "end"},
      {"\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0 1", "\xd0\x93\xd0\xbb\xd0\xb0\xd0\xb2\xd0\xb0-1"},
      {"Party \xf0\x9f\x8e\x89", "Party-\xf0\x9f\x8e\x89"},
      {seventy, "abcdefghi-abcdefghi-abcdefghi-abcdefghi-abcdefghi-abcdefghi-abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitize_file_stem(c.title), c.stem) << c.title;
}

TEST(SanitizeFileStem, CutsAtSixtyFourCharactersNotBytes) {
  std::string title;
  for (int i = 0; i < 70; ++i) title += "\xc3\xa9";  // é, two bytes each
  const std::string stem = sanitize_file_stem(title);
  // 64 of the 70 characters stay, at two bytes each.
  EXPECT_EQ(stem.size(), 128u);
  std::string sixty_third_is_space(62, 'x');
  sixty_third_is_space += " yyyyyyyy";
  // The space is the 63rd character, so one "y" still fits as the 64th.
  EXPECT_EQ(sanitize_file_stem(sixty_third_is_space), std::string(62, 'x') + "-y");
  std::string sixty_fourth_is_space(63, 'x');
  sixty_fourth_is_space += " yyyyyyyy";
  // Here the space is the 64th character; its hyphen would end the stem and is trimmed, leaving
  // 63.
  EXPECT_EQ(sanitize_file_stem(sixty_fourth_is_space), std::string(63, 'x'));
}

TEST(SanitizeFileStem, AReservedNameKeepsItsMarkWithinOneFileName) {
  std::string title = "con.";
  for (int i = 0; i < 63; ++i) title += "\xf0\x9f\x8c\x8a";  // a wave, four bytes
  const std::string stem = sanitize_file_stem(title);
  EXPECT_TRUE(stem.starts_with("con-card.")) << stem;
  // Even if 64 title characters are kept before the mark goes in, "con." and 60 waves take 244
  // bytes, "-card" makes 249 and ".json" 254.
  EXPECT_LE(stem.size() + std::string_view(".json").size(), 255u);
  EXPECT_TRUE(norvi::aids::portable_file_name(stem + ".json")) << stem;
}

TEST(PortableFileName, Table) {
  struct Case {
    std::string name;
    bool portable;
  };
  // Length is limited to 255 bytes. A device name is refused with an extension and also with a
  // space before the dot, as in "CON .md".
  const Case cases[] = {
      {"Chapter-One.md", true},  {"console.md", true},   {"It's (almost) done.md", true},
      {"Caf\xc3\xa9.md", true},   {"Cafe\xcc\x81.md", true}, {std::string(255, 'a'), true},
      {"", false},               {std::string(256, 'a'), false},
      {"a:b.md", false},         {"a?b", false},         {"a\\b", false},  {"a/b", false},
      {"a\x01" "b", false},      {"a\xc2\x85" "b", false},
      {"notes.md.", false},      {"notes ", false},      {"notes.md ", false},
      {"nul.txt", false},        {"CON .md", false},     {"com\xc2\xb3.png", false},
      {"ab\xff", false},
  };
  for (const Case& c : cases) EXPECT_EQ(norvi::aids::portable_file_name(c.name), c.portable) << c.name;
}

TEST(SanitizeFileStem, MalformedBytesAreDroppedAndTheRestKept) {
  EXPECT_EQ(sanitize_file_stem("ab\xff\xfe" "cd"), "abcd");
  // A lone lead byte is dropped as well, which leaves nothing and so brings the fallback name.
  EXPECT_EQ(sanitize_file_stem("\xc3"), "Untitled");
}

TEST(PathKey, CaseAndSeparatorsCompareEqualTrailingSeparatorDoesNot) {
  EXPECT_EQ(path_key("C:\\Users\\Ana\\Novel"), path_key("c:/users/ana/novel"));
  EXPECT_EQ(path_key("/home/ana/\xc3\x89t\xc3\xa9"), "/home/ana/\xc3\xa9t\xc3\xa9");
  EXPECT_NE(path_key("/home/ana/novel/"), path_key("/home/ana/novel"));
  // Dot segments stay as they are: the key is made from the text alone and does not resolve the
  // path.
  EXPECT_EQ(path_key("/a/./b/../c"), "/a/./b/../c");
  // Full lower-casing: the capital I with dot above becomes "i" and a combining dot.
  EXPECT_EQ(path_key("\xc4\xb0"), "i\xcc\x87");
  // Composed and decomposed spellings of one name have one key, whatever their case.
  EXPECT_EQ(path_key("Cafe\xcc\x81"), "caf\xc3\xa9");
  EXPECT_EQ(path_key("CAF\xc3\x89"), path_key("cafe\xcc\x81"));
  EXPECT_NE(path_key("Cafe"), path_key("Caf\xc3\xa9"));
}

}  // namespace
