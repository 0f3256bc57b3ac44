#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "aids/comments/anchors.hpp"

namespace norvi::aids {
namespace {

using records::CommentAnchor;
using records::InlineComment;

TEST(SliceUtf16Range, OffsetsCountUtf16Units) {
  const std::string body = "\U0001F600ab";
  EXPECT_EQ(slice_utf16_range(body, 2, 4), "ab");
  EXPECT_EQ(slice_utf16_range(body, 0, 2), "\U0001F600");
  EXPECT_EQ(slice_utf16_range(body, 1, 3), std::nullopt);  // inside the surrogate pair
  EXPECT_EQ(slice_utf16_range(body, 3, 5), std::nullopt);  // past the end
  EXPECT_EQ(slice_utf16_range(body, 3, 2), std::nullopt);
  EXPECT_EQ(slice_utf16_range(body, 4, 4), "");
}

TEST(ReanchorComment, KeepsFindsNearestOrLoses) {
  struct Case {
    std::string body;
    CommentAnchor anchor;
    std::optional<CommentAnchor> expected;
  } cases[] = {
      {"the cat, the cat", {"cat", 4, 7}, CommentAnchor{"cat", 4, 7}},                  // still in place
      {"aaaa", {"aa", 1, 4}, CommentAnchor{"aa", 1, 3}},                                // overlapping occurrences
      {"xab.....ab", {"ab", 5, 7}, CommentAnchor{"ab", 8, 10}},                         // the nearest
      {"ab..ab", {"ab", 2, 4}, CommentAnchor{"ab", 0, 2}},                              // equally near: the earlier
      {"\U0001F600 moved here", {"moved", 0, 5}, CommentAnchor{"moved", 3, 8}},         // UTF-16 offsets
      {"nothing", {"gone", 0, 4}, std::nullopt},
      {"anything", {"", 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(reanchor_comment(c.body, c.anchor), c.expected) << c.body;
}

InlineComment comment(std::string id, std::string card, CommentAnchor anchor) {
  return InlineComment{id, card, records::CommentTag::note, "", false, "t0", "t0", std::nullopt, anchor};
}

TEST(SplitComments, EachCommentFollowsItsText) {
  const std::string old_body = "Alpha beta.\n\nGamma delta.";
  const std::string prefix = "Alpha beta.";  // P = 11
  const std::string suffix = "Gamma delta.";  // the blank lines were dropped
  const std::vector<InlineComment> comments = {
      comment("kept", "src", {"beta", 6, 10}),
      comment("moved-up", "src", {"beta", 0, 4}),      // re-anchored inside the prefix: updated
      comment("across", "src", {"beta.\n\nGam", 6, 16}),  // starts in the prefix, ends past it
      comment("lost", "src", {"omega", 0, 5}),
      comment("at-p", "src", {"\n\nGamma", 11, 18}),     // starts exactly at P
      comment("moved", "src", {"delta", 19, 24}),
      comment("other", "elsewhere", {"delta", 19, 24}),
  };
  SplitComments shared = split_comments_between_cards(old_body, prefix, suffix, "src", "new", comments, "t1");
  std::vector<std::string> staying;
  for (const InlineComment& c : shared.staying) staying.push_back(c.id);
  EXPECT_THAT(staying, ::testing::ElementsAre("kept", "moved-up", "across", "lost", "other"));
  EXPECT_EQ(shared.staying[0].updated_at, "t0");
  EXPECT_EQ(shared.staying[1].updated_at, "t1");
  EXPECT_EQ(shared.staying[1].anchor, (CommentAnchor{"beta", 6, 10}));
  EXPECT_EQ(shared.staying[2].anchor.end, 16u);
  EXPECT_EQ(shared.staying[3], comments[3]);

  ASSERT_EQ(shared.moving.size(), 2u);
  EXPECT_EQ(shared.moving[0].card_id, "new");
  EXPECT_EQ(shared.moving[0].updated_at, "t1");
  // Its text is not at the shifted place in the suffix: placed at the top, cut to the suffix.
  EXPECT_EQ(shared.moving[0].anchor, (CommentAnchor{"\n\nGamma", 0, 7}));
  // Shifted by P it lands on "ta." of the suffix, not on "delta": placed at the top as well.
  EXPECT_EQ(shared.moving[1].anchor, (CommentAnchor{"delta", 0, 5}));

  SplitComments clean = split_comments_between_cards("ab\ncd", "ab", "\ncd", "src", "new",
                                                     {comment("c", "src", {"cd", 3, 5})}, "t1");
  EXPECT_EQ(clean.moving.at(0).anchor, (CommentAnchor{"cd", 1, 3}));
  SplitComments empty_suffix = split_comments_between_cards("ab", "a", "", "src", "new",
                                                            {comment("c", "src", {"b", 1, 2})}, "t1");
  EXPECT_EQ(empty_suffix.moving.at(0).anchor, (CommentAnchor{"b", 0, 0}));
}

}  // namespace
}  // namespace norvi::aids
