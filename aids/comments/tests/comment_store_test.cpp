/*
 * Runs the comment store against a real folder and checks both what the calls return and what ends
 * up on disk. Some tests write files by hand first, to stand for broken JSON, unrelated files or a
 * sync tool's copy, and then go through the public functions. The fixture supplies the project
 * root and a helper that creates comments, so the order of the calls in a test is also the order
 * of the comments in a card's file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "aids/comments/comment_store.hpp"
#include "platform/tests/test_folder.hpp"

namespace norvi::aids {
namespace {

namespace fs = std::filesystem;
using records::CommentTag;
using records::InlineComment;

// Binary mode keeps line ends as they are, so tests can compare exact bytes. A missing file reads
// as an empty string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the folder itself, since a test may write before the store has created it. The temporary
// stream closes at the end of the statement, so the text is on disk before the next call.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// GoogleTest builds a new fixture object for each test, so `root_` is set up again each time.
class CommentStoreTest : public ::testing::Test {
 protected:
  fs::path root_ = platform::testing::fresh_test_folder("norvi-comments");
  fs::path folder() const { return comments_folder(root_); }

  // The end is the start plus the excerpt's size in bytes, which equals its UTF-16 length only for
  // ASCII excerpts such as those used here.
  InlineComment create(std::string card, CommentTag tag, std::uint64_t start, std::string excerpt = "word") {
    Result<InlineComment> made =
        create_comment(root_, {card, tag, "body", {excerpt, start, start + excerpt.size()}});
    // EXPECT, not ASSERT, because a fatal assertion needs a function that returns void; after a
    // failure a blank comment is returned.
    EXPECT_TRUE(made.ok()) << made.message();
    return made ? *made : InlineComment{};
  }
};

TEST_F(CommentStoreTest, AProjectWithoutCommentsListsNone) {
  EXPECT_TRUE(list_comments(root_, std::nullopt)->empty());
  EXPECT_TRUE(list_comments(root_, std::string("card-1"))->empty());
  EXPECT_EQ(read_comments_meta(root_)->last_tag, std::nullopt);
  // Reading must not create the folder.
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(CommentStoreTest, CreateWritesTheCardFileAndTheLastTag) {
  const InlineComment first = create("card-1", CommentTag::idea, 5);
  EXPECT_THAT(first.id, ::testing::MatchesRegex("comment-[A-Za-z0-9_-]{21}"));
  EXPECT_EQ(first.created_at, first.updated_at);
  EXPECT_FALSE(first.resolved);
  EXPECT_EQ(read_comments_meta(root_)->last_tag, CommentTag::idea);
  // The whole text is compared, so the indentation and the missing final newline are part of the
  // checked format.
  EXPECT_EQ(read_text(folder() / "meta.json"), "{\n  \"lastTag\": \"idea\"\n}");
  const std::string file = read_text(folder() / "card-1.json");
  EXPECT_THAT(file, ::testing::HasSubstr("\"resolvedAt\": null"));
  EXPECT_NE(file.back(), '\n');

  // Cards interleave by anchor start in the project-wide list.
  create("card-2", CommentTag::todo, 1);
  create("card-1", CommentTag::note, 0);
  std::vector<std::uint64_t> starts;
  for (const InlineComment& c : *list_comments(root_, std::nullopt)) starts.push_back(c.anchor.start);
  // The starts were created as 5, 1, 0 across two cards, so this order can only come from sorting
  // after the files are joined.
  EXPECT_THAT(starts, ::testing::ElementsAre(0, 1, 5));
  EXPECT_EQ(list_comments(root_, std::string("card-1"))->size(), 2u);
}

TEST_F(CommentStoreTest, CardIdsThatCouldLeaveTheFolderAreRefused) {
  for (const std::string id : {"", "../x", "a.b", "a/b", "with space", "\u00e9t\u00e9"}) {
    EXPECT_EQ(create_comment(root_, {id, CommentTag::note, "", {"x", 0, 1}}).message(), "invalid card id") << id;
    EXPECT_EQ(list_comments(root_, id).message(), "invalid card id");
    EXPECT_EQ(migrate_comments_on_split(root_, {id, "ok", "", "", ""}).message(), "invalid card id");
    // The first id is valid here, so the refusal must come from the check of the second.
    EXPECT_EQ(migrate_comments_on_split(root_, {"ok", id, "", "", ""}).message(), "invalid card id");
  }
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(CommentStoreTest, ListingReadsOnlyCommentFilesAndStopsAtABrokenOne) {
  create("card-1", CommentTag::note, 3);
  // Neither file holds valid JSON, so the listing would fail if it opened one of them.
  write_text(folder() / "notes.JSON", "not json");
  write_text(folder() / "readme.txt", "not json");
  write_text(folder() / "Meta.json", "[]");  // a comment file like any other
  EXPECT_EQ(list_comments(root_, std::nullopt)->size(), 1u);

  // Valid JSON, but not a valid comment: the error must name the file that stopped the listing.
  write_text(folder() / "broken.json", "[{\"id\": 1}] ");
  Result<std::vector<InlineComment>> listed = list_comments(root_, std::nullopt);
  ASSERT_FALSE(listed.ok());
  EXPECT_THAT(listed.message(), ::testing::StartsWith((folder() / "broken.json").string() + ": "));
  write_text(folder() / "trailing.json", "[] x");
  // Asked for by card id, because broken.json would already fail a project-wide listing. Text
  // after the array is refused.
  EXPECT_FALSE(list_comments(root_, std::string("trailing")).ok());
}

TEST_F(CommentStoreTest, UpdatesPatchResolveAndRetag) {
  const InlineComment made = create("card-1", CommentTag::todo, 0);
  const std::string meta_before = read_text(folder() / "meta.json");

  // An empty patch still finds the comment; without a tag in it, the meta file must stay as it
  // was.
  Result<std::optional<InlineComment>> empty = update_comment(root_, made.id, {});
  ASSERT_TRUE(empty.ok() && empty->has_value());
  EXPECT_EQ((*empty)->body, made.body);
  EXPECT_EQ(read_text(folder() / "meta.json"), meta_before);

  Result<std::optional<InlineComment>> resolved =
      update_comment(root_, made.id, {std::string("new text"), CommentTag::note, true});
  ASSERT_TRUE(resolved.ok() && resolved->has_value());
  // Both stamps come from a single reading of the clock, so they are equal.
  EXPECT_EQ((*resolved)->resolved_at, (*resolved)->updated_at);
  EXPECT_EQ(read_comments_meta(root_)->last_tag, CommentTag::note);
  EXPECT_EQ(list_comments(root_, std::string("card-1"))->at(0).body, "new text");

  Result<std::optional<InlineComment>> reopened = update_comment(root_, made.id, {std::nullopt, std::nullopt, false});
  EXPECT_EQ((*reopened)->resolved_at, std::nullopt);
  EXPECT_THAT(read_text(folder() / "card-1.json"), ::testing::HasSubstr("\"resolvedAt\": null"));

  const std::string file_before = read_text(folder() / "card-1.json");
  Result<std::optional<InlineComment>> unknown = update_comment(root_, "comment-none", {std::string("x"), std::nullopt, std::nullopt});
  // An unknown id is a success without a value, not an error.
  ASSERT_TRUE(unknown.ok());
  EXPECT_FALSE(unknown->has_value());
  EXPECT_EQ(read_text(folder() / "card-1.json"), file_before);
}

TEST_F(CommentStoreTest, AnUnreadableMetaFileIsKeptAsideBeforeItIsReplaced) {
  write_text(folder() / "meta.json", "{broken");
  // A broken meta file fails a read but does not block `create_comment`, which keeps the old text
  // aside and writes a new file.
  EXPECT_FALSE(read_comments_meta(root_).ok());
  create("card-1", CommentTag::idea, 0);
  EXPECT_EQ(read_text(folder() / "meta.json.corrupt"), "{broken");
  EXPECT_EQ(read_comments_meta(root_)->last_tag, CommentTag::idea);
}

TEST_F(CommentStoreTest, ASplitWritesBothFilesAndAppendsMovedComments) {
  Result<std::vector<InlineComment>> none = migrate_comments_on_split(root_, {"src", "new", "ab", "a", "b"});
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(read_text(folder() / "src.json"), "[]");
  EXPECT_EQ(read_text(folder() / "new.json"), "[]");

  // Placed on the new card beforehand, so that the moved comment has to show up behind it.
  create("new", CommentTag::note, 0, "x");
  const InlineComment moving = create("src", CommentTag::todo, 6, "later");
  const InlineComment staying = create("src", CommentTag::todo, 0, "first");
  Result<std::vector<InlineComment>> all =
      migrate_comments_on_split(root_, {"src", "new", "first later", "first", " later"});
  ASSERT_TRUE(all.ok()) << all.message();
  EXPECT_EQ(all->size(), 3u);
  const std::vector<InlineComment> on_new = *list_comments(root_, std::string("new"));
  ASSERT_EQ(on_new.size(), 2u);
  EXPECT_EQ(on_new[1].id, moving.id);
  // The prefix "first" is 5 units long, so the range 6 to 11 becomes 1 to 6 in " later".
  EXPECT_EQ(on_new[1].anchor, (records::CommentAnchor{"later", 1, 6}));
  EXPECT_EQ(list_comments(root_, std::string("src"))->at(0).id, staying.id);
}

// A sync tool's conflict copy of a card's comment file holds the same comment ids: both comments
// stay, the card's own file keeps its ids, and a change of either reaches that one, whichever
// name sorts first and whether or not the comments were listed before.
TEST_F(CommentStoreTest, AConflictCopyOfACommentFileKeepsBothCommentsEachChangedAsItself) {
  for (const bool listed_first : {false, true}) {
    SCOPED_TRACE(listed_first ? "listed first" : "changed first");
    // Clears the folder so the second round does not start with the renewed ids of the first.
    fs::remove_all(folder());
    const InlineComment own = create("card-1", CommentTag::todo, 0);
    const fs::path copy = folder() / "card-1 (conflicted copy 2026-12-30).json";
    std::string other = read_text(folder() / "card-1.json");
    // Changes only the body's value: the first match is the key, and the id stays the same as in
    // the card's own file.
    other.replace(other.find("\"body\""), std::string_view("\"body\": \"body\"").size(), "\"body\": \"laptop\"");
    write_text(copy, other);
    if (listed_first) {
      const std::vector<InlineComment> all = *list_comments(root_, std::nullopt);
      ASSERT_EQ(all.size(), 2u);
      EXPECT_NE(all[0].id, all[1].id);
    }
    // In the "changed first" round this call is the first to meet the repeated id, so it has to
    // renew the copy's id before it looks for a match.
    Result<std::optional<InlineComment>> resolved = update_comment(root_, own.id, {std::nullopt, std::nullopt, true});
    ASSERT_TRUE(resolved.ok() && *resolved) << resolved.message();
    EXPECT_EQ((*resolved)->body, "body");
    const std::vector<InlineComment> on_card = *list_comments(root_, std::string("card-1"));
    ASSERT_EQ(on_card.size(), 1u);
    EXPECT_EQ(on_card[0].id, own.id);
    EXPECT_TRUE(on_card[0].resolved);
    std::vector<InlineComment> all = *list_comments(root_, std::nullopt);
    ASSERT_EQ(all.size(), 2u);
    const auto laptop = std::find_if(all.begin(), all.end(), [](const InlineComment& c) { return c.body == "laptop"; });
    ASSERT_NE(laptop, all.end());
    EXPECT_NE(laptop->id, own.id);
    EXPECT_FALSE(laptop->resolved);
    // The fresh id must be in the copy itself, since the next update reads the files again and
    // searches for it there.
    EXPECT_THAT(read_text(copy), ::testing::HasSubstr(laptop->id));
    ASSERT_TRUE(update_comment(root_, laptop->id, {std::string("laptop, kept"), std::nullopt, std::nullopt}).ok());
    all = *list_comments(root_, std::nullopt);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const InlineComment& c) { return c.body == "laptop, kept"; }), 1);
    EXPECT_EQ(list_comments(root_, std::string("card-1"))->at(0).body, "body");
  }
}

}  // namespace
}  // namespace norvi::aids
