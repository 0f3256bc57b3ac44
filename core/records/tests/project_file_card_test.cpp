/*
 * Pins the YAML frontmatter of card files: the exact text written, the defaults on reading, the
 * quoting of texts that look like other types, and the errors for bad input. Most tests go through
 * two small helpers that read, or read and rewrite, and return any error as text, so success and
 * failure are compared as plain strings. The later tests use JSON values to check the array form
 * and the links, then turn a file into a model card and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/records/project_file_card.hpp"
#include "core/records/tests/project_file_test_support.hpp"

namespace norvi::records {
namespace {

// Each field shows one value shape: a number, a flag, an empty list, a text of several lines, a
// plain text and a list. The title is quoted because of its colon and space, and '007' because it
// would otherwise read as a number.
constexpr std::string_view kFrontmatter = R"(id: c-1
title: 'The Storm: Night'
fields:
  act: 2.0
  done: true
  empty: []
  note: |
    line one
    line two
  pov: Anna
  tags:
    - a
    - '007'
formatting: normal
faceColorId: red
faceGradientId: dawn
cardImage: attachments/storm.png
)";

// Starts from a card with defaults everywhere but id and title. The id `c-1` is fixed because the
// error text for non-finite numbers quotes it.
CardFrontmatterDto titled(std::string title) {
  CardFrontmatterDto dto;
  dto.id = "c-1";
  dto.title = std::move(title);
  return dto;
}

// Returns the error as text instead of failing, so a refused input shows its message in the
// comparison. Both steps can fail: the read on malformed input, the write on numbers that aren't
// finite.
std::string rewrite_yaml(std::string_view text) {
  auto read = card_frontmatter_from_yaml(text);
  if (!read) return "error: " + read.message();
  auto written = write_card_frontmatter(*read);
  return written ? *written : "error: " + written.message();
}

// Gives the word `read` on success, which lets the table of refused inputs also hold a case that
// must be accepted.
std::string yaml_error(std::string_view text) {
  auto read = card_frontmatter_from_yaml(text);
  return read ? std::string("read") : read.message();
}

TEST(ProjectFileCard, GoldenFrontmatterRoundTripsByteForByte) {
  EXPECT_EQ(rewrite_yaml(kFrontmatter), kFrontmatter);
  auto read = card_frontmatter_from_yaml(kFrontmatter);
  ASSERT_TRUE(read) << read.message();
  // Checks the values as well as the text: the block text keeps its final line break, and '007'
  // stays a string with its zeros.
  EXPECT_EQ(read->fields.at("act"), model::FieldValue(2.0));
  EXPECT_EQ(read->fields.at("note"), model::FieldValue(std::string("line one\nline two\n")));
  EXPECT_EQ(read->fields.at("tags"), model::FieldValue(std::vector<std::string>{"a", "007"}));
}

// Here a missing formatting means screenplay, and since that is the default it isn't written back.
// `fields` is written even when empty, and `id` comes first although the input starts with
// `title`.
TEST(ProjectFileCard, MinimalFrontmatterTakesTheDefaults) {
  auto read = card_frontmatter_from_yaml("title: T\nid: c-1\n");
  ASSERT_TRUE(read) << read.message();
  CardFrontmatterDto expected = titled("T");
  EXPECT_EQ(*read, expected);
  EXPECT_EQ(read->formatting, model::CardFormatting::Screenplay);
  EXPECT_EQ(rewrite_yaml("title: T\nid: c-1\n"), "id: c-1\ntitle: T\nfields: {}\n");
}

TEST(ProjectFileCard, DroppedAndDefaultedMembersLeaveTheRewrittenText) {
  // "default" is screenplay, which is left out; null face members are none; links are read,
  // checked and dropped; a stray top-level key is skipped.
  EXPECT_EQ(rewrite_yaml(R"(id: c-1
title: T
formatting: default
faceColorId: ~
faceGradientId: null
cardImage:
pov: Anna
links:
  - Other card
  - target: c-2
    label: the sister
fields:
  b: 3
  a: '3'
  Beta: x
)"),
            "id: c-1\ntitle: T\nfields:\n  Beta: x\n  a: '3'\n  b: 3.0\n");
  // Formatting may also be a map with one null member. `normal` is not the default here, so it is
  // written out in its short form.
  EXPECT_EQ(rewrite_yaml("id: c-1\ntitle: T\nformatting: {normal: ~}\n"),
            "id: c-1\ntitle: T\nfields: {}\nformatting: normal\n");
}

TEST(ProjectFileCard, TrickyTextsReadBackAsText) {
  // Texts that a plain scalar would turn into a number, a flag or null are quoted; each text
  // reads back unchanged as a title, a field value and a list element.
  struct Case {
    std::string text;
    const char* title_line;  // nullptr: any style that reads back
  };
  // A fixed title line is given just where the exact quoting matters; for the others any style
  // passes that reads back as the same text.
  const std::vector<Case> cases = {
      {"1984", "title: '1984'"}, {"true", "title: 'true'"}, {"~", "title: '~'"},
      {"", "title: ''"},         {"007", "title: '007'"},   {".nan", "title: '.nan'"},
      {"a: b", "title: 'a: b'"}, {"True", nullptr},         {"null", nullptr},
      {"-.inf", nullptr},        {"0x1F", nullptr},         {"3.0", nullptr},
      {"- dash", nullptr},       {"#hash", nullptr},        {"[x]", nullptr},
      {"two\nlines", nullptr},  {"trailing\n", nullptr},  {" padded ", nullptr},
      {"---", nullptr},          {"été", nullptr},
  };
  for (const Case& c : cases) {
    CardFrontmatterDto dto = titled(c.text);
    dto.fields.insert_or_assign("k", c.text);
    // The text also serves as a key, so keys have to be quoted as carefully as values. The empty
    // text is stored under `empty` instead.
    dto.fields.insert_or_assign(c.text.empty() ? std::string("empty") : c.text, std::vector<std::string>{c.text});
    auto written = write_card_frontmatter(dto);
    ASSERT_TRUE(written) << written.message();
    if (c.title_line != nullptr) {
      // Searching with a line break on both sides matches a whole line, so a longer title that
      // starts the same wouldn't pass. It works because the id line always comes before the title.
      EXPECT_NE(written->find(std::string("\n") + c.title_line + "\n"), std::string::npos) << *written;
    }
    auto read = card_frontmatter_from_yaml(*written);
    ASSERT_TRUE(read) << "[" << c.text << "]: " << read.message() << "\n" << *written;
    EXPECT_EQ(*read, dto) << "[" << c.text << "]\n" << *written;
  }
}

// The reader refuses `.nan` as a field value, so writing it would leave a card that can't be
// loaded. The sound field `ok` sorts before `wordGoal`, which shows that the message names the
// offending field and not merely the first.
TEST(ProjectFileCard, WriterRefusesNumbersThatAreNotFinite) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    CardFrontmatterDto dto = titled("T");
    dto.fields.insert_or_assign("ok", 1.5);
    dto.fields.insert_or_assign("wordGoal", bad);
    auto written = write_card_frontmatter(dto);
    ASSERT_FALSE(written) << *written;
    EXPECT_EQ(written.message(), "field `wordGoal` of card `c-1` holds a number that is not finite");
  }
}

TEST(ProjectFileCard, RefusesMalformedFrontmatter) {
  // Type follows from quoting: a bare 1984 is an integer and no title, a quoted one is. A key with
  // nothing after it is null, which `fields` and `formatting` refuse although both may be left
  // out. Links are dropped on writing but still checked, so a target without a label fails.
  for (const auto& [text, message] : std::initializer_list<std::pair<const char*, const char*>>{
           {"id: c-1\ntitle: 1984\n", "invalid type: integer `1984`, expected a string"},
           {"id: c-1\ntitle: \"1984\"\nfields: {n: 1984}\n", "read"},
           {"id: c-1\ntitle:\n", "invalid type: null, expected a string"},
           {"id: c-1\n", "missing field `title`"},
           {"title: T\n", "missing field `id`"},
           {"id: c-1\ntitle: T\nfields:\n", "invalid type: null, expected a map"},
           {"id: c-1\ntitle: T\nfields: {a: .nan}\n", "data did not match any variant of untagged enum FieldValue"},
           {"id: c-1\ntitle: T\nfields: {a: null}\n", "data did not match any variant of untagged enum FieldValue"},
           {"id: c-1\ntitle: T\nfields: {a: [x, 1]}\n",
            "data did not match any variant of untagged enum FieldValue"},
           {"id: c-1\ntitle: T\nlinks: c-2\n", "invalid type: string \"c-2\", expected a sequence"},
           {"id: c-1\ntitle: T\nlinks:\n  - target: c-2\n", "data did not match any variant of untagged enum LinkDto"},
           {"id: c-1\ntitle: T\nlinks:\n  - [c-2, sister]\n",
            "data did not match any variant of untagged enum LinkDto"},
           {"id: c-1\ntitle: T\nformatting: Normal\n",
            "unknown variant `Normal`, expected one of `default`, `screenplay`, `normal`"},
           {"id: c-1\ntitle: T\nformatting:\n", "invalid type: null, expected string or map"},
           {"just a title\n", "invalid type: string \"just a title\", expected struct CardFrontmatterDto"},
       }) {
    EXPECT_EQ(yaml_error(text), message) << text;
  }
}

// The positions are id, title, links, fields, formatting, then the rest up to eight. Only the
// first two are required, so one element is too few, and a ninth is refused.
TEST(ProjectFileCard, ArrayFormNeedsTheTwoRequiredMembers) {
  auto ok = json::parse_json_value(R"(["c-1","T",[],{"a":1},"normal"])");
  ASSERT_TRUE(ok);
  auto read = card_frontmatter_from_value(*ok);
  ASSERT_TRUE(read) << read.message();
  EXPECT_EQ(read->formatting, model::CardFormatting::Normal);
  EXPECT_EQ(testing::read_error<CardFrontmatterDto>(R"(["c-1"])"),
            "invalid length 1, expected struct CardFrontmatterDto with 8 elements");
  EXPECT_EQ(testing::read_error<CardFrontmatterDto>(R"(["c","t",[],{},"normal",null,null,null,1])"),
            "invalid length 9, expected fewer elements in array");
}

// A link is either a bare text or a mapping with target and label. The extra member is ignored and
// doesn't stop the mapping from matching.
TEST(ProjectFileCard, LinksReadAsTextsOrLabelledMappings) {
  auto text = link_dto_from_value(json::Value("c-2"));
  ASSERT_TRUE(text);
  EXPECT_EQ(std::get<std::string>(*text), "c-2");
  auto labelled = json::parse_json_value(R"({"target":"c-3","label":"L","extra":1})");
  ASSERT_TRUE(labelled);
  auto link = link_dto_from_value(*labelled);
  ASSERT_TRUE(link) << link.message();
  EXPECT_EQ(std::get<LabelledLink>(*link), (LabelledLink{"c-3", "L"}));
}

// The excerpt of this short body is the whole body. The word count is 4 (Rain, fell., The, end.),
// with the blank line acting as a gap between words. The body isn't part of the frontmatter, so
// converting back gives the DTO that was read, and `body` has no key number.
TEST(ProjectFileCard, CardsConvertToAndFromTheirFiles) {
  auto read = card_frontmatter_from_yaml(kFrontmatter);
  ASSERT_TRUE(read);
  model::Card card = card_from_file(*read, "Rain fell.\n\nThe end.");
  EXPECT_EQ(card.title, "The Storm: Night");
  EXPECT_EQ(card.body, "Rain fell.\n\nThe end.");
  EXPECT_EQ(card.body_excerpt, "Rain fell.\n\nThe end.");
  EXPECT_EQ(card.body_word_count, 4);
  EXPECT_EQ(card.formatting, model::CardFormatting::Normal);
  EXPECT_EQ(frontmatter_from_card(card), *read);
  EXPECT_EQ(card_frontmatter_field_key("links"), 2u);
  EXPECT_EQ(card_frontmatter_field_key("body"), std::nullopt);
}

}  // namespace
}  // namespace norvi::records
