/*
 * Pins how a card file's text is cut into front matter and body, joined again, and written to and
 * read from disk. Tables of named cases check the pure text functions first, and the later tests
 * go through real files in a temporary folder. Splitting and joining have to agree on what counts
 * as the body, because a save keeps the old bytes only where the body is unchanged. Reading a
 * whole card explains a failure in a message, while reading just the id gives an empty optional
 * for the same files.
 */
#include "store/card_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

using testing::file_text;
using testing::make_card;
using testing::put_file;
using testing::TempFolder;
namespace fs = std::filesystem;

// One input of the splitter with its expected outcome. An empty `parts` means the text is refused
// because it lacks an opening or a closing fence; that differs from parts whose strings are empty,
// as with adjacent fences.
struct SplitCase {
  const char* name;
  std::string text;
  std::optional<CardFileParts> parts;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitCardFile : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCardFile, CutsFrontMatterAndBody) { EXPECT_EQ(split_card_file(GetParam().text), GetParam().parts); }

// The body loses its leading blank lines and its trailing whitespace, but the indent of its first
// written line stays: "\n\n  indented  \n\n" gives "  indented". CRLF becomes LF in both parts,
// while a CR without an LF is content and is kept. A fence starts in the first column and may have
// blanks after it, and only the first one after the opening closes the front matter, so later ones
// belong to the body.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitCardFile,
    ::testing::Values(
        SplitCase{"plain", "---\nid: a\n---\n\nBody\n", CardFileParts{"id: a\n", "Body"}},
        SplitCase{"byte_order_marks", "\xEF\xBB\xBF\xEF\xBB\xBF---\nid: a\n---\nBody", CardFileParts{"id: a\n", "Body"}},
        SplitCase{"crlf", "---\r\nid: a\r\ntitle: T\r\n---\r\n\r\nOne\r\nTwo\r\n",
                  CardFileParts{"id: a\ntitle: T\n", "One\nTwo"}},
        SplitCase{"lone_cr_in_body_kept", "---\nid: a\n---\nOne\rTwo\r\n", CardFileParts{"id: a\n", "One\rTwo"}},
        SplitCase{"crlf_body_after_lf_front_matter", "---\nid: a\n---\r\n\r\nOne\r\n\r\n",
                  CardFileParts{"id: a\n", "One"}},
        SplitCase{"body_of_blank_lines", "---\nid: a\n---\n\n \t\n\n", CardFileParts{"id: a\n", ""}},
        SplitCase{"fence_with_trailing_blanks", "---  \t\nid: a\n--- \nBody", CardFileParts{"id: a\n", "Body"}},
        SplitCase{"nothing_after_closing_fence", "---\nid: a\n---", CardFileParts{"id: a\n", ""}},
        SplitCase{"adjacent_fences", "---\n---\nBody", CardFileParts{"", "Body"}},
        SplitCase{"later_fence_is_body", "---\nid: a\n---\n---\nmore\n---\n", CardFileParts{"id: a\n", "---\nmore\n---"}},
        SplitCase{"leading_spaces_of_body_kept", "---\nid: a\n---\n\n\n  indented  \n\n",
                  CardFileParts{"id: a\n", "  indented"}},
        SplitCase{"only_fence", "---", std::nullopt},
        SplitCase{"only_fence_line", "---\n", std::nullopt},
        SplitCase{"unclosed", "---\nid: a\nbody\n", std::nullopt},
        SplitCase{"indented_fence", " ---\nid: a\n---\n", std::nullopt},
        SplitCase{"no_fence", "# Title\n", std::nullopt},
        SplitCase{"only_marks", "\xEF\xBB\xBF", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The front matter ends in exactly one LF whether it came with none, one or two. A body with text
// gets one blank line before it and one LF after it; a body of whitespace alone gets neither, so
// the file stops at the closing fence.
TEST(JoinCardFile, FramesTheBodyOrEndsAfterTheFence) {
  EXPECT_EQ(join_card_file("id: a\n\n", "\r\n\nBody  \n\n"), "---\nid: a\n---\n\nBody\n");
  EXPECT_EQ(join_card_file("id: a\n", " \n"), "---\nid: a\n---\n");
  EXPECT_EQ(join_card_file("id: a", "  lead\ntrail \t"), "---\nid: a\n---\n\n  lead\ntrail\n");
}

// What follows the front matter of the file before a write is kept, byte for byte, where it
// holds the body written; otherwise the file is written as the program writes it.
struct KeepCase {
  const char* name;
  std::string body;      // the body written
  std::string previous;  // the file's text before
  // The whole text expected of the file, line ends included.
  std::string written;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class JoinKeeping : public ::testing::TestWithParam<KeepCase> {};

// The front matter passed in is the same for every case, so differences between the results come
// from the body and the previous text alone.
TEST_P(JoinKeeping, KeepsAnUnchangedBodyAsTheFileHeldIt) {
  EXPECT_EQ(join_card_file("id: a\ntitle: New\n", GetParam().body, GetParam().previous), GetParam().written);
}

// The body is compared in its split form, so "Line one.  \r\nLine two.  \r\n\r\n\r\n" counts as
// the unchanged "Line one.  \nLine two." and its bytes stay. With a CRLF front matter before, the
// new one is written with CRLF too. With LF front matter and a CRLF body, the closing fence's own
// line end becomes LF, and keeping starts at the blank line after it. A changed body drops the old
// line ends altogether.
INSTANTIATE_TEST_SUITE_P(
    Texts, JoinKeeping,
    ::testing::Values(
        KeepCase{"crlf_file_keeps_its_line_ends",
                 "Line one.  \nLine two.",
                 "---\r\nid: a\r\ntitle: Old\r\ntags: [x]\r\n---\r\n\r\nLine one.  \r\nLine two.  \r\n\r\n\r\n",
                 "---\r\nid: a\r\ntitle: New\r\n---\r\n\r\nLine one.  \r\nLine two.  \r\n\r\n\r\n"},
        KeepCase{"blanks_and_trailing_spaces_kept", "<!-- c -->\n\n~~~\ncode\n~~~",
                 "---\nid: a\n---\n\n\n<!-- c -->\n\n~~~\ncode\n~~~\n  \n",
                 "---\nid: a\ntitle: New\n---\n\n\n<!-- c -->\n\n~~~\ncode\n~~~\n  \n"},
        KeepCase{"crlf_body_after_lf_front_matter", "One", "---\nid: a\n---\r\n\r\nOne\r\n",
                 "---\nid: a\ntitle: New\n---\n\r\nOne\r\n"},
        KeepCase{"own_file_written_as_before", "Body", "---\nid: a\ntitle: Old\n---\n\nBody\n",
                 "---\nid: a\ntitle: New\n---\n\nBody\n"},
        KeepCase{"no_body_kept_without_one", "", "---\r\nid: a\r\n---\r\n", "---\r\nid: a\r\ntitle: New\r\n---\r\n"},
        KeepCase{"changed_body_written_anew", "Line one.\nLine three.",
                 "---\r\nid: a\r\n---\r\n\r\nLine one.  \r\nLine two.\r\n",
                 "---\nid: a\ntitle: New\n---\n\nLine one.\nLine three.\n"},
        KeepCase{"no_card_file_before", "Body", "# notes\r\nBody\r\n", "---\nid: a\ntitle: New\n---\n\nBody\n"},
        KeepCase{"nothing_before", "Body", "", "---\nid: a\ntitle: New\n---\n\nBody\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The body opens with a fence line on purpose: it must come back as body, because the front matter
// was already closed above it. Only the space after "Tail" is lost.
TEST(CardFile, WrittenCardReadsBackWithItsBody) {
  TempFolder temp;
  const fs::path path = temp.path() / "Ghost.md";
  model::Card card = make_card("Ab3dE9xxxxxxxxxxxxxxx", "Ghost", "---\nnot a fence of the front matter\n\n  Tail ");
  card.fields.insert_or_assign("status", std::string("draft"));
  card.fields.insert_or_assign("words", 2.5);
  ASSERT_TRUE(write_card_file(temp.path(), path, card));

  StoreResult<CardDocument> read = read_card_file(path);
  ASSERT_TRUE(read) << read.message();
  EXPECT_EQ(read->body, "---\nnot a fence of the front matter\n\n  Tail");
  EXPECT_EQ(read_card_file_id(path), card.id);
  EXPECT_EQ(*read->frontmatter.find("title"), json::Value("Ghost"));

  // This write goes over the file that still holds the longer body, so it also shows that the old
  // body is not kept when the new one is empty.
  ASSERT_TRUE(write_card_file(temp.path(), path, make_card("Ab3dE9xxxxxxxxxxxxxxx", "Ghost")));
  const std::string empty_body = file_text(path);
  // The last five characters are the closing fence with its line ends; a blank line after the
  // fence would make them "---\n\n" and fail here.
  EXPECT_EQ(empty_body.substr(empty_body.size() - 5), "\n---\n");
}

// A title equal to the fence text must neither end the front matter early nor come back as
// anything but a string.
TEST(CardFile, TitlesThatLookLikeFencesStayInsideTheFrontMatter) {
  TempFolder temp;
  const fs::path path = temp.path() / "x.md";
  ASSERT_TRUE(write_card_file(temp.path(), path, make_card("id1", "---", "body")));
  StoreResult<CardDocument> read = read_card_file(path);
  ASSERT_TRUE(read) << read.message();
  EXPECT_EQ(*read->frontmatter.find("title"), json::Value("---"));
  EXPECT_EQ(read->body, "body");
}

TEST(CardFile, ReadingFailuresNameTheFile) {
  TempFolder temp;
  const fs::path unfenced = temp.path() / "unfenced.md";
  put_file(unfenced, "---\nid: a\n");
  EXPECT_EQ(read_card_file(unfenced).message(),
            unfenced.string() + " is not valid a card file: expected YAML frontmatter fenced by --- lines");

  const fs::path bad_yaml = temp.path() / "bad.md";
  put_file(bad_yaml, "---\nid: [a\n---\n");
  const std::string message = read_card_file(bad_yaml).message();
  // A search limited to position 0 is a starts-with test; the parser's own wording after the
  // prefix is left open.
  EXPECT_EQ(message.rfind(bad_yaml.string() + " is not valid YAML frontmatter: ", 0), 0u) << message;

  const fs::path latin1 = temp.path() / "latin1.md";
  put_file(latin1, "---\nid: caf\xE9\n---\n");
  EXPECT_EQ(read_card_file(latin1).message(),
            "cannot access " + latin1.string() +
                ": stream did not contain valid UTF-8: it looks like text in a single-byte encoding such as "
                "Windows-1252 or Latin-1 (the byte 0xE9 on line 2 is not UTF-8); save it as UTF-8 text");

  // Reading the id alone carries no reason, so a caller cannot tell a missing file from a broken
  // one by its result.
  for (const fs::path& path : {unfenced, bad_yaml, latin1, temp.path() / "missing.md"}) {
    EXPECT_EQ(read_card_file_id(path), std::nullopt) << path;
  }
}

// A front matter another tool closed with YAML's document end "..." runs, for this store, to the
// first "---" line: a scene break later in the body. What lies between is the body's, so the card
// is refused as it stands rather than read with its first lines taken for front matter (a heading
// there reads as a YAML comment, and went at the next save).
TEST(CardFile, FrontMatterClosedByADocumentEndIsRefusedWhole) {
  TempFolder temp;
  // The body's lines before its scene break; the first of them is the front matter's sixth line.
  for (const std::string between : {"\n# Chapter One\n\n", "\nThe night was long.\n\n"}) {
    const fs::path path = temp.path() / "dots.md";
    const std::string text = "---\nid: a\ntitle: Dots\nfields: {}\n...\n" + between + "---\n\nAfter the break.\n";
    put_file(path, text);
    EXPECT_EQ(read_card_file(path).message(),
              path.string() + " is not valid YAML frontmatter: text after the document end marker \"...\" at line 6 column 1")
        << between;
    EXPECT_EQ(read_card_file_id(path), std::nullopt);
  }
}

// What is no regular file, or is past a card's bound, is refused before it is read (a FIFO
// without waiting for a writer), with a message naming the file.
TEST(CardFile, ReadsTakeRegularFilesWithinACardsBound) {
  TempFolder temp;
  const std::uint64_t bound = model::read_budget(model::ProjectFileKind::card);
  const fs::path fifo = temp.path() / "fifo.md";
  // Nothing ever opens the other end, so a plain blocking open for reading would hang the test
  // here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path device = temp.path() / "zero.md";
  // The link is judged by what it leads to, a device that never reaches an end of file.
  fs::create_symlink("/dev/zero", device);
  const fs::path large = temp.path() / "large.md";
  put_file(large, "---\nid: a\n---\n");
  // Growing the file pads it with NUL bytes, so its front matter stays valid and its size alone,
  // one byte past the bound, causes the refusal.
  fs::resize_file(large, bound + 1);
  const fs::path at_bound = temp.path() / "at-bound.md";
  put_file(at_bound, "---\nid: a\n---\n");
  fs::resize_file(at_bound, bound);
  struct Case {
    // `reason` is the part of the message that follows the path.
    fs::path path;
    std::string reason;
  };
  for (const Case& c : {Case{fifo, std::string(platform::kNotRegularFile)},
                        Case{device, std::string(platform::kNotRegularFile)},
                        Case{large, platform::too_large_text(bound)}}) {
    EXPECT_EQ(read_card_file(c.path).message(), "cannot access " + c.path.string() + ": " + c.reason);
    EXPECT_EQ(read_card_file_id(c.path), std::nullopt) << c.path;
  }
  // A file of exactly the bound is read (its NUL padding ends in the body).
  EXPECT_EQ(read_card_file_id(at_bound), "a");
}

}  // namespace
}  // namespace norvi::store
