/*
 * Pins how inline comments, their meta record and the inputs for creating, patching and migrating
 * them are read and written as JSON. One sample comment is the base: the golden card file spells
 * out its values, and variants are made by replacing or removing a single member. Comments and
 * meta are read from text, as stored files are, while the inputs are read as parsed values, and
 * the error wording differs between the two. The anchor is checked on both roads. The tests share
 * no mutable state and can run in any order.
 */
#include "core/records/side_comments.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/tests/side_test_support.hpp"

namespace norvi::records {
namespace {

using namespace side_testing;

// kCardFile and the compact text of the resolved comment repeat these values, so they have to
// change together. The quotation marks in the body make those texts cover escaping. The anchor
// fits its excerpt: "the sea" has 7 characters and 12 - 5 = 7, with the end exclusive.
InlineComment sample_comment() {
  return InlineComment{"comment-V1StGXR8_Z5jdHi6B-myT",
                       "card-1",
                       CommentTag::idea,
                       "Check \"this\"",
                       false,
                       "2026-01-12T09:30:05.042Z",
                       "2026-01-12T09:31:00.000Z",
                       std::nullopt,
                       {"the sea", 5, 12}};
}

// Compared character for character, so indentation and member order count, and there is no line
// break after the closing bracket. An unresolved comment still has its `resolvedAt` member,
// written as null.
constexpr std::string_view kCardFile = R"([
  {
    "id": "comment-V1StGXR8_Z5jdHi6B-myT",
    "cardId": "card-1",
    "tag": "idea",
    "body": "Check \"this\"",
    "resolved": false,
    "createdAt": "2026-01-12T09:30:05.042Z",
    "updatedAt": "2026-01-12T09:31:00.000Z",
    "resolvedAt": null,
    "anchor": {
      "excerpt": "the sea",
      "start": 5,
      "end": 12
    }
  }
])";

TEST(SideComments, CardFileIsThePrettyArrayOfItsComments) {
  std::vector<InlineComment> comments{sample_comment()};
  EXPECT_EQ(json::to_pretty(comments), kCardFile);
  auto back = parse_inline_comments_json(kCardFile);
  // ASSERT, not EXPECT, because the next line dereferences the result.
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(*back, comments);

  // An empty list stays on one line even in the pretty form.
  EXPECT_EQ(json::to_pretty(std::vector<InlineComment>{}), "[]");
  InlineComment resolved = sample_comment();
  resolved.resolved = true;
  resolved.resolved_at = "2026-01-13T00:00:00.000Z";
  resolved.tag = CommentTag::note;
  // Compared with the sample, just the tag, `resolved` and `resolvedAt` differ; the time turns
  // from null into a string in the same place.
  EXPECT_EQ(json::to_compact(resolved),
            R"({"id":"comment-V1StGXR8_Z5jdHi6B-myT","cardId":"card-1","tag":"note","body":"Check \"this\"",)"
            R"("resolved":true,"createdAt":"2026-01-12T09:30:05.042Z","updatedAt":"2026-01-12T09:31:00.000Z",)"
            R"("resolvedAt":"2026-01-13T00:00:00.000Z","anchor":{"excerpt":"the sea","start":5,"end":12}})");
}

TEST(SideComments, MetaAlwaysCarriesLastTag) {
  // An empty tag is written as null, unlike the timeline's field filter, which is left out when
  // unset. Reading is more lenient and takes a missing `lastTag` for an empty one.
  EXPECT_EQ(json::to_pretty(CommentsMeta{}), "{\n  \"lastTag\": null\n}");
  EXPECT_EQ(json::to_compact(CommentsMeta{}), R"({"lastTag":null})");
  EXPECT_EQ(json::to_compact(CommentsMeta{CommentTag::todo}), R"({"lastTag":"todo"})");
  EXPECT_EQ(read_text<CommentsMeta>("{}"), CommentsMeta{});
  // The extra spaces check that whitespace is skipped before the reader decides between null and a
  // tag.
  EXPECT_EQ(read_text<CommentsMeta>(R"({"lastTag":  null})"), CommentsMeta{});
  EXPECT_EQ(read_text<CommentsMeta>(R"([{"note":null}])"), CommentsMeta{CommentTag::note});
  // On the text road a value starting with `n` is taken for the word null: a wrong letter in it
  // gives "expected ident", and running out of input gives the EOF message. The array form needs
  // its one element, although `{}` is accepted.
  expect_text_failures<CommentsMeta>({
      {R"({"lastTag":3})", "expected value"},
      {R"({"lastTag":nul})", "expected ident"},
      {R"({"lastTag":nu)", "EOF while parsing a value"},
      {R"({"lastTag":"Note"})", "unknown variant `Note`, expected one of `todo`, `idea`, `note`"},
      {"[]", "invalid length 0, expected struct CommentsMeta with 1 element"},
  });
}

// The sample comment as object text with the member `key` set to the JSON `raw`, or removed
// when `raw` is empty.
std::string comment_with(std::string_view key, std::string_view raw) {
  // Editing the parsed form lets a test alter one member and keep the rest valid. The text comes
  // out in the value's member order, not the record's, which does not matter because members are
  // matched by name.
  json::Value v = json::to_value(sample_comment());
  if (raw.empty()) {
    // Empty text is not a JSON value, so it is free to mean removal.
    v.as_object().erase(key);
  } else {
    // `raw` has to be valid JSON, because the parse result is dereferenced at once. A string needs
    // its own quotation marks, as in `"yesterday"` below.
    v.as_object().set(std::string(key), *json::parse_json_value(raw));
  }
  return json::to_compact_text(v);
}

TEST(SideComments, CommentReadingRules) {
  InlineComment base = sample_comment();
  // A missing `resolvedAt` reads like null, so the result equals the sample, which has no resolve
  // time.
  EXPECT_EQ(read_text<InlineComment>(comment_with("resolvedAt", "")), base);
  InlineComment with_object_tag = read_text<InlineComment>(comment_with("tag", R"({"idea":null})"));
  EXPECT_EQ(with_object_tag.tag, CommentTag::idea);
  // Reading does not compare the two ends: start 5 with end 2 is kept as given. Code that takes a
  // length from an anchor has to allow for that.
  InlineComment reversed = read_text<InlineComment>(comment_with("anchor", R"(["x",5,2])"));
  EXPECT_EQ(reversed.anchor, (CommentAnchor{"x", 5, 2}));
  // Times are plain strings to the reader and are not checked as dates.
  EXPECT_EQ(read_text<InlineComment>(comment_with("createdAt", R"("yesterday")")).created_at, "yesterday");
  // Resolved state and time are taken as they stand.
  InlineComment odd = read_text<InlineComment>(comment_with("resolved", "true"));
  EXPECT_TRUE(odd.resolved);
  EXPECT_FALSE(odd.resolved_at);

  // Member names are matched with their case. `Id` counts as an unknown member and is skipped, so
  // the error is the missing `id` and not the odd name.
  json::Value capital = json::to_value(sample_comment());
  capital.as_object().erase("id");
  capital.as_object().set("Id", "x");
  std::string capital_id = json::to_compact_text(capital);
  // In the array form `resolvedAt` may be null but still takes its place. The last row has eight
  // elements because the anchor, the ninth, is absent.
  expect_text_failures<InlineComment>({
      {comment_with("tag", R"("Todo")"), "unknown variant `Todo`, expected one of `todo`, `idea`, `note`"},
      {comment_with("tag", "null"), "expected value"},
      {comment_with("tag", R"({"idea":1})"), "invalid type: integer `1`, expected unit"},
      {comment_with("anchor", "null"), "invalid type: null, expected struct CommentAnchor"},
      {comment_with("anchor", R"({"excerpt":"x","start":-1,"end":2})"),
       "invalid value: integer `-1`, expected usize"},
      {comment_with("anchor", R"({"excerpt":"x","start":2.5,"end":2})"),
       "invalid type: floating point `2.5`, expected usize"},
      {comment_with("resolved", ""), "missing field `resolved`"},
      {capital_id, "missing field `id`"},
      {R"(["i","c","todo","b",false,"t","t",null])", "invalid length 8, expected struct InlineComment with 9 elements"},
  });
}

// Reading a file gives every comment or none: the first comment here is valid, yet the second
// one's missing body fails the whole read and no partial list is returned.
TEST(SideComments, OneBadCommentFailsTheWholeFile) {
  std::string file = "[" + json::to_compact(sample_comment()) + "," + comment_with("body", "") + "]";
  auto read = parse_inline_comments_json(file);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(without_position(read.message()), "missing field `body`");
  auto extra = parse_inline_comments_json("[] []");
  ASSERT_FALSE(extra.ok());
  // The position is kept in this message: in `[] []` the second bracket is the fourth character.
  // After the array nothing but whitespace may follow, as the last case shows with a line break.
  EXPECT_EQ(extra.message(), "trailing characters at line 1 column 4");
  auto object = parse_inline_comments_json("{}");
  ASSERT_FALSE(object.ok());
  EXPECT_EQ(without_position(object.message()), "invalid type: map, expected a sequence");
  auto empty = parse_inline_comments_json(" [ ] \n");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(SideComments, AnchorReadsAlikeOnBothRoads) {
  // An unknown member is skipped together with its nested value.
  EXPECT_EQ(read_both<CommentAnchor>(R"({"excerpt":"x","start":5,"end":2,"more":[1]})"), (CommentAnchor{"x", 5, 2}));
  // This is 2^64 - 1, the largest 64-bit unsigned number. A double cannot hold it exactly, so the
  // test fails if either road takes integers through floating point.
  EXPECT_EQ(read_both<CommentAnchor>(R"(["x",18446744073709551615,0])"),
            (CommentAnchor{"x", 18446744073709551615u, 0}));
  // Offsets are not converted: a fraction and a quoted number are type errors, while -1 is an
  // integer of the right type but outside the range, hence "invalid value".
  expect_failures_on_both_roads<CommentAnchor>({
      {R"(["x",1])", "invalid length 2, expected struct CommentAnchor with 3 elements"},
      {R"({"start":1,"end":2})", "missing field `excerpt`"},
      {R"({"excerpt":"x","start":1,"end":2.5})", "invalid type: floating point `2.5`, expected usize"},
      {R"({"excerpt":"x","start":-1,"end":2})", "invalid value: integer `-1`, expected usize"},
      {R"({"excerpt":"x","start":"1","end":2})", R"(invalid type: string "1", expected usize)"},
  });
}

TEST(SideComments, CreateInput) {
  // Both spellings below give this one record: members may be objects or arrays independently of
  // the form around them. An empty body is accepted.
  CreateInlineCommentInput expected{"c1", CommentTag::idea, "", {"x", 1, 4}};
  EXPECT_EQ(read_value<CreateInlineCommentInput>(R"({"cardId":"c1","tag":"idea","body":"","anchor":["x",1,4]})"),
            expected);
  EXPECT_EQ(read_value<CreateInlineCommentInput>(R"(["c1",{"idea":null},"",{"excerpt":"x","start":1,"end":4}])"),
            expected);
  // A bad value is reported before a missing member: the rows with the tag `urgent` or `{}` lack
  // an anchor as well, but the tag is what they report. A tag object must have exactly one member,
  // so none and two fail alike. A null tag reads "expected string or map" here, where the text
  // road says "expected value".
  expect_value_failures<CreateInlineCommentInput>({
      {R"({"cardId":"c","body":"","anchor":["x",1,4]})", "missing field `tag`"},
      {R"({"cardId":"c","tag":null,"body":"","anchor":["x",1,4]})", "invalid type: null, expected string or map"},
      {R"({"cardId":"c","tag":"urgent","body":""})", "unknown variant `urgent`, expected one of `todo`, `idea`, `note`"},
      {R"({"cardId":"c","tag":{},"body":""})", "invalid value: map, expected map with a single key"},
      {R"({"cardId":"c","tag":{"note":null,"idea":null}})", "invalid value: map, expected map with a single key"},
      {R"({"cardId":"c","tag":{"note":false}})", "invalid type: boolean `false`, expected unit"},
      {R"({"cardId":"c","tag":"note","body":"","anchor":null})", "invalid type: null, expected struct CommentAnchor"},
      {R"(["c","note",""])", "invalid length 3, expected struct CreateInlineCommentInput with 4 elements"},
      {"true", "invalid type: boolean `true`, expected struct CreateInlineCommentInput"},
  });
  // Read as a command argument, the same kind of failure gets a prefix naming the argument and the
  // command.
  auto args = args_of(R"({"input":{"cardId":"c","tag":"note","body":""}})");
  auto refused = json::command_arg<CreateInlineCommentInput>({"create_inline_comment", "input", &args});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "invalid args `input` for command `create_inline_comment`: missing field `anchor`");
}

TEST(SideComments, UpdatePatch) {
  struct Case {
    std::string_view text;
    UpdateInlineCommentPatch expected;
  };
  // Absent and null both leave a member empty, so the patch cannot tell them apart, and null is no
  // way to ask for a value to be cleared.
  const Case cases[] = {
      {"{}", {}},
      {R"({"body":null,"tag":null})", {}},
      {"[null,null,null]", {}},
      {R"({"resolved":true})", {std::nullopt, std::nullopt, true}},
      {R"([null,"note",null])", {std::nullopt, CommentTag::note, std::nullopt}},
      {R"({"body":"new","tag":{"todo":null}})", {"new", CommentTag::todo, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_value<UpdateInlineCommentPatch>(c.text), c.expected) << c.text;
  // Each member is optional in the object form, yet the array form needs all three places, with
  // null for an unchanged member. This differs from the timeline state, where `[]` is accepted.
  expect_value_failures<UpdateInlineCommentPatch>({
      {"[]", "invalid length 0, expected struct UpdateInlineCommentPatch with 3 elements"},
      {"[null,null]", "invalid length 2, expected struct UpdateInlineCommentPatch with 3 elements"},
      {R"({"tag":"Idea"})", "unknown variant `Idea`, expected one of `todo`, `idea`, `note`"},
      {R"({"resolved":"yes"})", R"(invalid type: string "yes", expected a boolean)"},
  });
}

TEST(SideComments, MigrateInput) {
  // Elements are matched by position: source card, new card, the body before, then prefix and
  // suffix. In this sample the prefix "a" and the suffix "b" together make the earlier body "ab".
  EXPECT_EQ(read_value<MigrateInlineCommentsInput>(R"(["a","b","ab","a","b"])"),
            (MigrateInlineCommentsInput{"a", "b", "ab", "a", "b"}));
  expect_value_failures<MigrateInlineCommentsInput>({
      {R"({"sourceCardId":"a","newCardId":"b","sourceBodyBefore":"ab","prefixBody":"a"})",
       "missing field `suffixBody`"},
      {R"(["a","b","c","d","e","f"])", "invalid length 6, expected fewer elements in array"},
  });
}

}  // namespace
}  // namespace norvi::records
