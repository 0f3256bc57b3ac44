/*
 * Builds the SQLite search index of small projects in temporary folders and checks what searches,
 * mention lists and raw SQL find in it. Full-text rows and mention postings are derived from the
 * cards and can be rebuilt, while dismissals are the user's and have to outlive a rebuild. An
 * update takes the later project first and the earlier one second, and writes only what differs
 * between them. The later tests hold such updates against full rebuilds, change the file between
 * two saves, count the connections each cache owner keeps, and let two writers race.
 */
#include "store/search_index.hpp"
#include "store/store_caches.hpp"

#include "store/tests/store_test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace norvi::store {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using testing::TempFolder;

// The aliases field is set only when there are aliases, so the other cards have no such field at
// all.
model::Card card(std::string id, std::string title, std::string body, std::vector<std::string> aliases = {}) {
  model::Card c;
  c.id = std::move(id);
  c.title = std::move(title);
  if (!aliases.empty()) c.fields.insert_or_assign("aliases", aliases);
  c.set_body(std::move(body));
  return c;
}

// One column holds all the cards, in the order given. The role is what the tests turn on: cards on
// a Notes board are trackable, which means their titles and aliases are searched for in the other
// cards.
model::Board board(std::string id, std::optional<model::BoardRole> role, std::vector<std::string> card_ids) {
  model::Board b;
  b.id = std::move(id);
  // The id has been moved into the board by now, so the name is copied from there and not from the
  // parameter.
  b.name = b.id;
  b.role = role;
  model::Column column;
  column.id = b.id + "-col";
  for (auto& card_id : card_ids) column.placements.push_back(model::Placement{std::move(card_id)});
  b.columns.push_back(std::move(column));
  return b;
}

// Mina is trackable (on the notes board); the chapters mention her.
model::Project story_project() {
  model::Project project;
  project.id = "p";
  project.name = "Story";
  project.cards = {
      card("mina", "Mina", "Mina writes to herself.", {"Miss Mina"}),
      card("ch1", "Chapter One", "Miss Mina smiled. Then Mina left."),
      card("ch2", "Chapter Two", "Nobody came."),
  };
  // The notes board comes first and the story board second; a test below replaces boards[0] and
  // relies on this.
  project.boards = {board("notes", model::BoardRole::Notes, {"mina"}),
                    board("story", model::BoardRole::Story, {"ch1", "ch2"})};
  return project;
}

// A dismissal is matched by source, trackable card, term and position. The excerpt is not part of
// it, and the same mention found again by a rebuild stays dismissed as long as it stands at the
// same place.
MentionDismissal dismissal_of(const MentionPosting& p) {
  return MentionDismissal{p.source_card, p.trackable_card, p.term, p.start, p.end};
}

// Keeps the order of the hits, so a test can check the ranking or ignore it.
std::vector<std::string> hit_cards(const std::vector<CardSearchHit>& hits) {
  std::vector<std::string> ids;
  for (const auto& hit : hits) ids.push_back(hit.card);
  return ids;
}

// Writes a posting as source, term and start, such as "ch1:Mina@23", which makes a whole list
// readable in one matcher.
std::vector<std::string> mention_terms(const std::vector<MentionPosting>& postings) {
  std::vector<std::string> out;
  for (const auto& p : postings) out.push_back(p.source_card + ":" + p.term + "@" + std::to_string(p.start));
  return out;
}

// One integer answered by a query on the project's index.
std::int64_t count(const fs::path& root, const std::string& sql) {
  // Opening creates the index when there is none, so this must not be used to find out whether a
  // file exists.
  auto index = open_search_index(root);
  EXPECT_TRUE(index.ok()) << index.message();
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(index->handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  const std::int64_t value = sqlite3_column_int64(stmt, 0);
  // Finalized while the index is still open, since SQLite does not fully close a connection that
  // has statements left.
  sqlite3_finalize(stmt);
  return value;
}

class SearchIndexTest : public ::testing::Test {
 protected:
  fs::path root() const { return folder_.path(); }
  // A failed ASSERT in here leaves only this function; the failure is recorded, but the test that
  // called it goes on.
  void build(const model::Project& project) { ASSERT_TRUE(rebuild_index(root(), project).ok()); }

  TempFolder folder_;
};

// ---- Readiness and rebuilds

TEST_F(SearchIndexTest, IndexReadyIsFalseWithoutAnIndexAndCreatesNothing) {
  // Asking must not have side effects. The test goes from no folder, to an empty folder, to an
  // index without its key, and looks after each of the first two whether the question itself
  // created something.
  EXPECT_FALSE(index_ready(root()));
  EXPECT_FALSE(fs::exists(root() / ".norvi"));
  fs::create_directory(root() / ".norvi");
  EXPECT_FALSE(index_ready(root()));
  EXPECT_FALSE(fs::exists(search_index_path(root())));
  // An index whose key was never written is not ready either.
  ASSERT_TRUE(open_search_index(root()).ok());
  EXPECT_FALSE(index_ready(root()));
}

TEST_F(SearchIndexTest, RebuildOfAnEmptyProjectLeavesEmptyTablesAndIsReady) {
  // Ready means that the build was finished and noted, not that there are rows: an empty project
  // is ready with none.
  build(model::Project{});
  EXPECT_TRUE(index_ready(root()));
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM cards_fts"), 0);
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM mention_postings"), 0);
}

TEST_F(SearchIndexTest, RebuildReplacesRowsAndKeepsDismissals) {
  build(story_project());
  auto mentions = mentions_for_source(root(), "ch1");
  ASSERT_TRUE(mentions.ok()) << mentions.message();
  // In "Miss Mina smiled. Then Mina left." the longer term wins at 0, and the "Mina" inside it at
  // 5 is not listed again. The second mention starts at 23, after the 18 characters of the first
  // sentence with its space and the five of "Then ".
  ASSERT_THAT(mention_terms(*mentions), ElementsAre("ch1:Miss Mina@0", "ch1:Mina@23"));
  ASSERT_TRUE(dismiss_mention(root(), dismissal_of((*mentions)[1])).ok());

  build(story_project());
  // Three rows and not six: the second build replaced those of the first. The dismissal made
  // between the two is still stored and still hides its mention.
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM cards_fts"), 3);
  EXPECT_THAT(mention_terms(mentions_for_source(root(), "ch1").value()), ElementsAre("ch1:Miss Mina@0"));
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM mention_dismissals"), 1);
}

TEST_F(SearchIndexTest, CheckOnLoadRebuildsMissingPostingsOrOnlySetsTheKey) {
  ASSERT_TRUE(open_search_index(root()).ok());
  ASSERT_TRUE(check_mentions_built(root(), story_project()).ok());
  EXPECT_TRUE(index_ready(root()));
  // Two mentions in ch1 and the one in Mina's own card, which is stored too.
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM mention_postings"), 3);

  // Postings present without the key: the key is set, the postings are kept as they are.
  TempFolder other;
  {
    // The made-up row belongs to no card of the project, so it could not survive a rebuild. The
    // inner block closes this connection before the check runs.
    auto index = open_search_index(other.path());
    ASSERT_TRUE(index.ok());
    ASSERT_EQ(sqlite3_exec(index->handle(),
                           "INSERT INTO mention_postings VALUES ('x', 'y', 'stale', 1, 2, 'stale')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
  }
  ASSERT_TRUE(check_mentions_built(other.path(), story_project()).ok());
  EXPECT_TRUE(index_ready(other.path()));
  EXPECT_THAT(mention_terms(mentions_for_source(other.path(), "x").value()), ElementsAre("x:stale@1"));
  EXPECT_EQ(count(other.path(), "SELECT COUNT(*) FROM mention_postings"), 1);
}

// ---- Damaged or misplaced index files

TEST_F(SearchIndexTest, DamagedIndexFileIsSetAsideAndRebuilt) {
  fs::create_directory(root() / ".norvi");
  {
    // The file is 4096 bytes without SQLite's header. The block around it closes the stream, so
    // the bytes are on disk before the index is looked at.
    std::ofstream(search_index_path(root()), std::ios::binary) << std::string(4096, 'x');
  }
  EXPECT_FALSE(index_ready(root()));
  // Queries report the engine's complaint with the index path.
  auto refused = search_cards(root(), "Mina");
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.message(), HasSubstr("cannot access " + search_index_path(root()).string() + ": "));

  // A search only reports the damage; the check on load and the rebuild are what repair it. The
  // old file is moved aside whole, as its unchanged size shows.
  ASSERT_TRUE(check_mentions_built(root(), story_project()).ok());
  EXPECT_TRUE(index_ready(root()));
  EXPECT_THAT(hit_cards(search_cards(root(), "nobody").value()), ElementsAre("ch2"));
  EXPECT_EQ(fs::file_size(root() / ".norvi" / "search.sqlite.corrupt"), 4096u);

  // The worker's rebuild recovers the same way.
  {
    // By now a set-aside file from the first repair exists, and the second repair has to succeed
    // with its name already taken.
    std::ofstream(search_index_path(root()), std::ios::binary | std::ios::trunc) << "not a database at all";
  }
  ASSERT_TRUE(rebuild_index(root(), story_project()).ok());
  EXPECT_TRUE(index_ready(root()));
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM cards_fts"), 3);
}

TEST_F(SearchIndexTest, IndexOutsideTheProjectIsRefused) {
  // The folder inside the project is a link to a directory outside it. Opening and rebuilding both
  // have to fail, and nothing may be written at the far end of the link.
  TempFolder elsewhere;
  fs::create_directory_symlink(elsewhere.path(), root() / ".norvi");
  auto opened = open_search_index(root());
  ASSERT_FALSE(opened.ok());
  EXPECT_THAT(opened.message(), HasSubstr("cannot access " + search_index_path(root()).string() + ": "));
  EXPECT_FALSE(rebuild_index(root(), story_project()).ok());
  EXPECT_FALSE(fs::exists(elsewhere.path() / "search.sqlite"));
  EXPECT_FALSE(index_ready(root()));
}

TEST_F(SearchIndexTest, NorviFolderThatIsAFileGivesTheFolderError) {
  { std::ofstream(root() / ".norvi") << "file"; }
  // The error names the folder and not the index file in it, because it is the folder that cannot
  // be used.
  auto opened = open_search_index(root());
  ASSERT_FALSE(opened.ok());
  EXPECT_THAT(opened.message(), HasSubstr("cannot access " + (root() / ".norvi").string() + ": "));
}

// ---- Search

TEST_F(SearchIndexTest, SearchMatchesWordPrefixesInTitleOrBodyWithMarkedSnippets) {
  model::Project project;
  project.cards = {card("a", "Harbour lights", "The ferry leaves at dawn."),
                   card("b", "Station", "A harbourmaster waits for the FERRYMAN."),
                   card("c", "Ferry", "Nothing else here."), card("d", "Unrelated", "Birds.")};
  build(project);

  // Every word has to match the start of some word, in either case, but the words may be spread
  // over title and body. Card "a" has "Harbour" in its title and "ferry" in its body, "b" has both
  // in its body, and "c" lacks the first word.
  auto two_words = search_cards(root(), "  harb   FERRY ");
  ASSERT_TRUE(two_words.ok()) << two_words.message();
  EXPECT_THAT(hit_cards(*two_words), ::testing::UnorderedElementsAre("a", "b"));
  // The order of the two hits is left open above, so the one to check is picked by its id. The
  // marks go around the whole word found and not just the typed beginning.
  for (const auto& hit : *two_words) {
    if (hit.card == "b") {
      EXPECT_EQ(hit.title, "Station");
      EXPECT_EQ(hit.preview, "A <mark>harbourmaster</mark> waits for the <mark>FERRYMAN</mark>.");
    }
  }
  // Found only in the title: still a hit.
  EXPECT_THAT(hit_cards(search_cards(root(), "ferry nothing").value()), ElementsAre("c"));
  EXPECT_THAT(search_cards(root(), "zebra").value(), IsEmpty());
}

TEST_F(SearchIndexTest, SearchWordsAreQuotedSoNoTextBreaksTheQuery) {
  // Each word is put in quotes, quotes inside it are doubled, and a star outside asks for a
  // prefix. So 12" becomes 12"" and then "12"""*, and the parts are joined by AND.
  EXPECT_EQ(search_match_expression(R"(a 12" b"c)"), R"("a"* AND "12"""* AND "b""c"*)");
  model::Project project;
  project.cards = {card("m", "Measure", R"(The board is 12" long.)"), card("q", "Other", "OR NOT AND NEAR")};
  build(project);
  // Each of these is an operator, a column filter or unbalanced syntax if passed on bare. The loop
  // asks only that the query runs; the two checks after it show that such words are also found as
  // plain text.
  for (const char* query : {R"(12")", "\"", "OR", "NOT", "AND", "NEAR(", "*", "-", "col:x", "\"\"\" )("}) {
    auto hits = search_cards(root(), query);
    EXPECT_TRUE(hits.ok()) << query << ": " << hits.message();
  }
  EXPECT_THAT(hit_cards(search_cards(root(), R"(12")").value()), ElementsAre("m"));
  EXPECT_THAT(hit_cards(search_cards(root(), "not and").value()), ElementsAre("q"));
}

TEST_F(SearchIndexTest, BlankQueryAnswersNothingWithoutOpeningTheIndex) {
  // Opening the index would create the folder, so its absence afterwards shows that the blank
  // query was answered before that.
  auto hits = search_cards(root(), " \t\n ");
  ASSERT_TRUE(hits.ok());
  EXPECT_THAT(*hits, IsEmpty());
  EXPECT_FALSE(fs::exists(root() / ".norvi"));
}

TEST_F(SearchIndexTest, SearchAnswersAtMostThirtyHits) {
  model::Project project;
  // All 35 cards match, which is more than the limit allows.
  for (int i = 0; i < 35; ++i) project.cards.push_back(card("c" + std::to_string(i), "Card", "lantern"));
  build(project);
  EXPECT_THAT(search_cards(root(), "lant").value(), SizeIs(kMaxSearchHits));
}

// ---- Mentions and dismissals

TEST_F(SearchIndexTest, MentionListsKeepOrLeaveOutSelfMentionsAndDismissals) {
  build(story_project());
  // The list for a source card keeps its mention of itself; the list of where a card appears
  // leaves that one out and shows only the other cards.
  auto own = mentions_for_source(root(), "mina");
  ASSERT_TRUE(own.ok());
  EXPECT_THAT(mention_terms(*own), ElementsAre("mina:Mina@0"));
  auto appears = appears_in(root(), "mina");
  ASSERT_TRUE(appears.ok());
  ASSERT_THAT(mention_terms(*appears), ElementsAre("ch1:Miss Mina@0", "ch1:Mina@23"));
  EXPECT_EQ((*appears)[0].excerpt, "Miss Mina smiled. Then Mina left.");
  // The end is one past the last character: 23 plus the four letters of "Mina".
  EXPECT_EQ((*appears)[1].end, 27u);

  const MentionDismissal hidden = dismissal_of((*appears)[0]);
  // Dismissing twice must succeed and count once, and so must taking it back twice. The final
  // count of 0 shows that no second row was left behind.
  ASSERT_TRUE(dismiss_mention(root(), hidden).ok());
  ASSERT_TRUE(dismiss_mention(root(), hidden).ok());
  EXPECT_THAT(mention_terms(appears_in(root(), "mina").value()), ElementsAre("ch1:Mina@23"));
  // Both lists hide the dismissed mention, whether it is looked up by its source or by the card it
  // names.
  EXPECT_THAT(mention_terms(mentions_for_source(root(), "ch1").value()), ElementsAre("ch1:Mina@23"));

  ASSERT_TRUE(undismiss_mention(root(), hidden).ok());
  ASSERT_TRUE(undismiss_mention(root(), hidden).ok());
  EXPECT_THAT(appears_in(root(), "mina").value(), SizeIs(2));
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM mention_dismissals"), 0);
}

// ---- Saves and removals

TEST_F(SearchIndexTest, SaveUpdatesChangedCardsAndPostings) {
  const model::Project before = story_project();
  build(before);

  model::Project after = before;
  after.card_by_id("ch2")->set_body("Mina came back.");
  after.card_by_id("ch1")->title = "Chapter First";  // title only: postings stay
  // The trackable card is replaced by another with the same title but without the alias. Terms and
  // the card they point to both change, which forces the postings of unedited cards to be found
  // again.
  model::remove_card_by_id(after.cards, "mina");
  after.cards.push_back(card("mina2", "Mina", "Mina again."));
  after.boards[0] = board("notes", model::BoardRole::Notes, {"mina2"});
  // The later project goes first. In the other order the call would write the old texts back.
  ASSERT_TRUE(update_index_for_changes(root(), after, before).ok());

  EXPECT_THAT(hit_cards(search_cards(root(), "first").value()), ElementsAre("ch1"));
  EXPECT_THAT(hit_cards(search_cards(root(), "herself").value()), IsEmpty());
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM cards_fts"), 3);
  // The terms changed (the trackable card was replaced): every posting was found again, and the
  // old card's alias "Miss Mina" is no longer a term.
  EXPECT_THAT(mention_terms(appears_in(root(), "mina2").value()),
              ElementsAre("ch1:Mina@5", "ch1:Mina@23", "ch2:Mina@0"));
  // No posting may go on pointing at a card that is no longer in the project.
  EXPECT_THAT(appears_in(root(), "mina").value(), IsEmpty());
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM mention_postings WHERE term = 'Miss Mina'"), 0);
}

TEST_F(SearchIndexTest, SaveWithTheSameTermsReplacesOnlyTheEditedCardsPostings) {
  const model::Project before = story_project();
  build(before);
  // A marker row under ch1 shows whether ch1's postings were rewritten.
  {
    // The marker matches nothing in ch1's text, so it would vanish if ch1's postings were computed
    // again. The block closes the connection before the save.
    auto index = open_search_index(root());
    ASSERT_EQ(sqlite3_exec(index->handle(), "INSERT INTO mention_postings VALUES ('ch1','mina','marker',90,91,'m')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  model::Project after = before;
  after.card_by_id("ch2")->set_body("Then Mina.");
  ASSERT_TRUE(update_index_for_changes(root(), after, before).ok());
  EXPECT_THAT(mention_terms(mentions_for_source(root(), "ch2").value()), ElementsAre("ch2:Mina@5"));
  // The save edited ch2 and left the terms alone, so ch1's postings were not touched and the
  // marker is still there.
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM mention_postings WHERE term = 'marker'"), 1);

  model::Project later = after;
  // Now ch1 itself is edited. Its postings are replaced by those of the new text, which has none,
  // and the marker goes with them.
  later.card_by_id("ch1")->set_body("Quiet.");
  ASSERT_TRUE(update_index_for_changes(root(), later, after).ok());
  EXPECT_THAT(mentions_for_source(root(), "ch1").value(), IsEmpty());
}

TEST_F(SearchIndexTest, SaveOfACardsFaceOnlyLeavesTheIndexAsItIs) {
  const model::Project before = story_project();
  build(before);
  // A second row under ch1 shows whether ch1's rows were written again.
  {
    auto index = open_search_index(root());
    ASSERT_EQ(sqlite3_exec(index->handle(), "INSERT INTO cards_fts (card, title, body) VALUES ('ch1','marker','m')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  // Asks the file afresh on each call, so the same question can be put before and after a save.
  const auto markers = [&] { return count(root(), "SELECT COUNT(*) FROM cards_fts WHERE title = 'marker'"); };
  model::Project faced = before;
  // Colour and formatting are not stored in the index, so such a save has nothing to write for the
  // card. A change of title below does rewrite it, which removes the marker row as well.
  faced.card_by_id("ch1")->face_color_id = "rose";
  faced.card_by_id("ch1")->formatting = model::CardFormatting::Screenplay;
  ASSERT_TRUE(update_index_for_changes(root(), faced, before).ok());
  EXPECT_EQ(markers(), 1);

  model::Project titled = faced;
  titled.card_by_id("ch1")->title = "Opening";
  ASSERT_TRUE(update_index_for_changes(root(), titled, faced).ok());
  EXPECT_EQ(markers(), 0);
  EXPECT_THAT(hit_cards(search_cards(root(), "opening").value()), ElementsAre("ch1"));

  // Without an index file the save makes one with the changed cards' rows, whatever changed.
  fs::remove(root() / ".norvi" / "search.sqlite");
  // Only the colour differs here, which would change nothing in an existing index. As the file is
  // gone, the card's row has to be written all the same.
  model::Project refaced = titled;
  refaced.card_by_id("ch1")->face_color_id = "teal";
  ASSERT_TRUE(update_index_for_changes(root(), refaced, titled).ok());
  EXPECT_THAT(hit_cards(search_cards(root(), "opening").value()), ElementsAre("ch1"));
}

TEST_F(SearchIndexTest, PurgeRemovesTheCardsRowsPostingsAndDismissals) {
  build(story_project());
  auto appears = appears_in(root(), "mina").value();
  // One dismissal names the card to be purged and the next has nothing to do with it; only the
  // second may remain.
  ASSERT_TRUE(dismiss_mention(root(), dismissal_of(appears[0])).ok());
  ASSERT_TRUE(dismiss_mention(root(), MentionDismissal{"ch2", "other", "x", 0, 1}).ok());

  ASSERT_TRUE(purge_card_from_index(root(), "mina").ok());
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM cards_fts WHERE card = 'mina'"), 0);
  // None is left because each posting of this project names mina, as the card mentioned, the
  // source, or both.
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM mention_postings"), 0);
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM mention_dismissals"), 1);
  EXPECT_EQ(count(root(), "SELECT COUNT(*) FROM cards_fts"), 2);
}

// ---- Saves against the full computation

// Every derived row of the index (full-text rows and postings) as sorted texts, so that two
// indexes compare whole.
std::vector<std::string> derived_rows(const fs::path& root) {
  auto index = open_search_index(root);
  EXPECT_TRUE(index.ok()) << index.message();
  // Row ids are not selected, since an updated index and a rebuilt one may number the same rows
  // differently. Dismissals are left out too: they are not derived from the project.
  std::vector<std::string> rows;
  // It captures nothing, so it can be passed as SQLite's plain function pointer; the list travels
  // through the first argument. Null columns arrive as null pointers and are written as a word.
  // Any result other than 0 would end the query early.
  const auto collect = [](void* out, int columns, char** values, char**) {
    std::string row;
    for (int i = 0; i < columns; ++i) row += std::string(values[i] ? values[i] : "<null>") + "|";
    static_cast<std::vector<std::string>*>(out)->push_back(std::move(row));
    return 0;
  };
  for (const char* sql : {"SELECT 'fts', card, title, body FROM cards_fts",
                          "SELECT 'posting', source_card, trackable_card, term, start, end, excerpt FROM mention_postings"}) {
    EXPECT_EQ(sqlite3_exec(index->handle(), sql, collect, &rows, nullptr), SQLITE_OK);
  }
  // The order rows come in depends on how the file was written, so both sides are sorted before
  // they are compared.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A write by another connection that leaves the rows as they were: a map of rows this process
// kept is then no longer taken up.
void touch_from_outside(const fs::path& root) {
  // The scratch row is added and removed within one transaction. Its commit still marks the file
  // as changed, which is enough to make kept rows outdated while the contents stay equal.
  auto index = open_search_index(root);
  ASSERT_TRUE(index.ok());
  ASSERT_EQ(sqlite3_exec(index->handle(),
                         "BEGIN IMMEDIATE; INSERT INTO norvi_index_meta VALUES ('scratch', 'x');"
                         "DELETE FROM norvi_index_meta WHERE key = 'scratch'; COMMIT;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
}

// Two trackable cards share the term Mina, so the order of the cards decides which one a
// mention names.
model::Project mentions_project() {
  model::Project project;
  project.id = "p";
  project.name = "Story";
  // The edits below reach cards by position: 0 and 2 are the two titled "Mina", 3 and 4 the
  // chapters. The last card is on no board, yet its text is searched for mentions like the others.
  project.cards = {
      card("mina", "Mina", "Mina writes to herself.", {"Miss Mina"}),
      card("harbor", "Harbor", "Boats."),
      card("twin", "Mina", "The other one."),
      card("ch1", "Chapter One", "Miss Mina smiled. Then Mina left for the Harbor."),
      card("ch2", "Chapter Two", "Nobody came."),
      card("loose", "Loose", "Mina? Harbor!"),
  };
  // Edits use boards[0] as the notes board and boards[1] as the story board.
  project.boards = {board("notes", model::BoardRole::Notes, {"mina", "harbor", "twin"}),
                    board("story", model::BoardRole::Story, {"ch1", "ch2"})};
  return project;
}

// The name becomes part of the test's name, where only letters, digits and underscores are
// allowed.
struct IndexEdit {
  const char* name;
  std::function<void(model::Project&)> edit;
};

// Without this, a failing test would print its parameter as raw bytes.
void PrintTo(const IndexEdit& edit, std::ostream* out) { *out << edit.name; }

// Each entry changes one thing that may or may not reach the index: texts, terms, which cards are
// trackable, the order of cards, or something not indexed. Swapping the twins alters no text at
// all but changes which card a "Mina" refers to, so the postings have to follow the order too.
const IndexEdit kIndexEdits[] = {
    {"chapter_body", [](model::Project& p) { p.card_by_id("ch2")->set_body("Mina came to the Harbor."); }},
    {"trackable_body", [](model::Project& p) { p.card_by_id("mina")->set_body("Harbor lights, said Mina."); }},
    {"trackable_title", [](model::Project& p) { p.card_by_id("harbor")->title = "Port"; }},
    {"chapter_title", [](model::Project& p) { p.card_by_id("ch1")->title = "Opening"; }},
    {"trackable_aliases",
     [](model::Project& p) { p.card_by_id("mina")->fields.insert_or_assign("aliases", std::vector<std::string>{"Wilhelmina"}); }},
    {"untracked_aliases",
     [](model::Project& p) { p.card_by_id("ch2")->fields.insert_or_assign("aliases", std::vector<std::string>{"Nobody"}); }},
    {"other_field", [](model::Project& p) { p.card_by_id("mina")->fields.insert_or_assign("status", std::string("draft")); }},
    {"new_untracked_card",
     [](model::Project& p) {
       // The new chapter goes on the story board, so it brings mentions but no new term.
       p.cards.push_back(card("ch3", "Chapter Three", "Mina and the Harbor."));
       p.boards[1].columns[0].placements.push_back(model::Placement{"ch3"});
     }},
    {"new_trackable_card",
     [](model::Project& p) {
       // The new card adds the term "Lantern", and a chapter edited in the same save uses it. The
       // update has to look for the later project's terms, not the earlier ones.
       p.cards.push_back(card("lantern", "Lantern", "Lit."));
       p.boards[0].columns[0].placements.push_back(model::Placement{"lantern"});
       p.card_by_id("ch2")->set_body("A Lantern came.");
     }},
    {"trackable_card_removed", [](model::Project& p) { model::remove_card_by_id(p.cards, "harbor"); }},
    {"untracked_card_removed", [](model::Project& p) { model::remove_card_by_id(p.cards, "ch2"); }},
    {"board_made_notes", [](model::Project& p) { p.boards[1].role = model::BoardRole::Notes; }},
    {"placed_on_notes", [](model::Project& p) { p.boards[0].columns[0].placements.push_back(model::Placement{"ch1"}); }},
    {"chapters_reordered", [](model::Project& p) { std::swap(p.cards[3], p.cards[4]); }},
    {"twins_reordered", [](model::Project& p) { std::swap(p.cards[0], p.cards[2]); }},
    {"face_colour", [](model::Project& p) { p.card_by_id("ch1")->face_color_id = "rose"; }},
    {"face_colour_and_body",
     [](model::Project& p) {
       p.card_by_id("mina")->face_color_id = "teal";
       p.card_by_id("ch2")->set_body("Mina came back.");
     }},
    {"title_and_body", [](model::Project& p) {
       p.card_by_id("ch1")->title = "Opening";
       p.card_by_id("twin")->set_body("Miss Mina, again.");
     }},
};

// An update after a save leaves exactly the rows a full rebuild of the later project gives,
// whether it finds the rows through the map this process kept or reads them afresh.
class IndexUpdateTest : public ::testing::TestWithParam<std::tuple<IndexEdit, bool>> {};

TEST_P(IndexUpdateTest, EqualsTheFullRebuild) {
  const auto& [edit, cached_map] = GetParam();
  const model::Project before = mentions_project();
  model::Project after = before;
  edit.edit(after);

  TempFolder updated;
  ASSERT_TRUE(rebuild_index(updated.path(), before).ok());
  // The rebuild above may have left kept rows behind; this write makes them outdated, so the
  // update has to read the file.
  if (!cached_map) touch_from_outside(updated.path());
  ASSERT_TRUE(update_index_for_changes(updated.path(), after, before).ok());
  TempFolder rebuilt;
  // The expected rows come from a fresh folder that has seen only the later project, so nothing
  // left over from an update can be in them.
  ASSERT_TRUE(rebuild_index(rebuilt.path(), after).ok());
  EXPECT_EQ(derived_rows(updated.path()), derived_rows(rebuilt.path()));

  // And once more back, now through the map the update kept.
  ASSERT_TRUE(update_index_for_changes(updated.path(), before, after).ok());
  // Going back reverses each edit: an added card becomes a removed one, and a removed card has to
  // be indexed again.
  TempFolder original;
  ASSERT_TRUE(rebuild_index(original.path(), before).ok());
  EXPECT_EQ(derived_rows(updated.path()), derived_rows(original.path()));
}

// Combines each edit with both ways of finding the rows and puts both in the test's name.
INSTANTIATE_TEST_SUITE_P(Edits, IndexUpdateTest, ::testing::Combine(::testing::ValuesIn(kIndexEdits), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<IndexEdit, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_kept_map" : "_read_afresh");
                         });

// Whatever happened to the file since this process last wrote it, a save leaves one full-text
// row per card, the saved card's row holding its new text.
struct OutsideWrite {
  const char* name;
  // Gets the project as the save before it left it, for a change that has to make a save of its
  // own.
  std::function<void(const fs::path& root, const model::Project& current)> write;
};

void PrintTo(const OutsideWrite& write, std::ostream* out) { *out << write.name; }

// Runs the statements on a connection of its own, so the caches under test have no part in the
// write.
void exec_outside(const fs::path& root, const char* sql) {
  auto index = open_search_index(root);
  ASSERT_TRUE(index.ok());
  char* message = nullptr;
  ASSERT_EQ(sqlite3_exec(index->handle(), sql, nullptr, nullptr, &message), SQLITE_OK) << message;
}

// The file switched to write-ahead-log mode, a save of this process in that mode, then a write
// by another connection, which leaves the header of the database file as it was.
void save_in_wal_mode(const fs::path& root, const model::Project& current) {
  exec_outside(root, "PRAGMA journal_mode = WAL");
  // The caller does not learn of this state. Its next save still starts from the earlier text of
  // ch2, while the file holds this one and a stale second row; both have to go.
  model::Project between = current;
  between.card_by_id("ch2")->set_body("Between saves.");
  ASSERT_TRUE(update_index_for_changes(root, between, current).ok());
  exec_outside(root, "INSERT INTO cards_fts (card, title, body) VALUES ('ch2', 'stale', 'stale')");
}

// Tells whether a path still leads to the same file after its contents were replaced.
ino_t inode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_ino;
}

const OutsideWrite kOutsideWrites[] = {
    {"second_row_for_the_card",
     [](const fs::path& root, const model::Project&) {
       // A save that deleted only the row it remembers would leave this one, and ch2 would have
       // two.
       exec_outside(root, "INSERT INTO cards_fts (card, title, body) VALUES ('ch2', 'stale', 'stale')");
     }},
    {"row_moved",
     [](const fs::path& root, const model::Project&) {
       // Copies the row of ch2 and deletes the one with the smaller row id, which is the older.
       // The contents are unchanged, but a remembered row id no longer leads to the card.
       exec_outside(root,
                    "BEGIN IMMEDIATE; INSERT INTO cards_fts (card, title, body) SELECT card, title, body FROM cards_fts "
                    "WHERE card = 'ch2'; DELETE FROM cards_fts WHERE rowid = (SELECT MIN(rowid) FROM cards_fts WHERE "
                    "card = 'ch2'); COMMIT;");
     }},
    {"write_ahead_log", [](const fs::path& root, const model::Project& current) { save_in_wal_mode(root, current); }},
    {"write_ahead_log_and_back",
     [](const fs::path& root, const model::Project& current) {
       save_in_wal_mode(root, current);
       // Leaving the mode moves the log's contents into the database file and removes the log, so
       // the same writes are now seen in the main file.
       exec_outside(root, "PRAGMA journal_mode = DELETE");
     }},
    {"copied_over_from_another_history",
     [](const fs::path& root, const model::Project&) {
       // The same start and as many transactions, but another card saved: the file has the
       // kept map's state number and other rows.
       TempFolder other;
       const model::Project start = mentions_project();
       ASSERT_TRUE(rebuild_index(other.path(), start).ok());
       model::Project edited = start;
       edited.card_by_id("ch1")->set_body("Elsewhere.");
       ASSERT_TRUE(update_index_for_changes(other.path(), edited, start).ok());
       // Copying over the file keeps its inode, and the check afterwards makes sure of it. The
       // case is meant for a file that looks like the same one by its identity.
       const ino_t inode = inode_of(search_index_path(root));
       fs::copy_file(search_index_path(other.path()), search_index_path(root), fs::copy_options::overwrite_existing);
       ASSERT_EQ(inode_of(search_index_path(root)), inode);
     }},
    {"replaced_by_another_file",
     [](const fs::path& root, const model::Project&) {
       // A file with as many transactions behind it, put in place by a rename.
       TempFolder other;
       ASSERT_TRUE(rebuild_index(other.path(), mentions_project()).ok());
       exec_outside(other.path(), "INSERT INTO cards_fts (card, title, body) VALUES ('ch2', 'stale', 'stale')");
       // Made in the same folder so that the rename stays within one file system. The path then
       // leads to a different file in a single step.
       const fs::path beside = root / ".norvi" / "search.sqlite.new";
       fs::copy_file(search_index_path(other.path()), beside);
       fs::rename(beside, search_index_path(root));
     }},
    {"rebuilt_from_an_older_state",
     [](const fs::path& root, const model::Project&) { ASSERT_TRUE(rebuild_index(root, mentions_project()).ok()); }},
    {"card_purged", [](const fs::path& root, const model::Project&) { ASSERT_TRUE(purge_card_from_index(root, "ch1").ok()); }},
    {"purge_that_changed_nothing_then_a_second_row",
     [](const fs::path& root, const model::Project&) {
       // The first purge finds no row to delete. It must not lead the next save to take its kept
       // rows for current, because a real change follows.
       ASSERT_TRUE(purge_card_from_index(root, "never-indexed").ok());
       exec_outside(root, "INSERT INTO cards_fts (card, title, body) VALUES ('ch2', 'stale', 'stale')");
     }},
    {"dismissal",
     [](const fs::path& root, const model::Project&) {
       // Writes to the file without touching any full-text row. The span 23 to 27 is the second
       // "Mina" in ch1.
       ASSERT_TRUE(dismiss_mention(root, MentionDismissal{"ch1", "mina", "Mina", 23, 27}).ok());
     }},
};

class IndexOutsideWriteTest : public ::testing::TestWithParam<OutsideWrite> {};

// Whether the rows the second save starts from were kept by a first save or read when the
// project was opened, they serve it only for the file as it was then: after any write from
// outside, the save still leaves one row per card.
TEST_P(IndexOutsideWriteTest, SaveLeavesOneRowPerCard) {
  // Each write from outside is tried against both ways in which rows come to be kept.
  for (const bool read_at_opening : {false, true}) {
    SCOPED_TRACE(read_at_opening ? "rows read at opening" : "rows kept by the first save");
    TempFolder folder;
    const fs::path root = folder.path();
    const model::Project start = mentions_project();
    ASSERT_TRUE(rebuild_index(root, start).ok());
    // Made after the rebuild and anew in each round, so it holds only what the branch below puts
    // in.
    StoreCaches caches(testing::test_caching());
    model::Project first = start;
    if (read_at_opening) {
      keep_index_rows(root, &caches);
    } else {
      first.card_by_id("ch2")->set_body("First save.");
      ASSERT_TRUE(update_index_for_changes(root, first, start, {}, &caches).ok());
    }

    GetParam().write(root, first);

    // Starts from the last state this process knows of and edits ch2, the card most of the outside
    // writes have tampered with.
    model::Project second = first;
    second.card_by_id("ch2")->set_body("Second save.");
    ASSERT_TRUE(update_index_for_changes(root, second, first, {}, &caches).ok());
    const auto cards = static_cast<std::int64_t>(second.cards.size());
    // The purge took ch1 out of the index, and a save that edits only ch2 does not bring it back:
    // six cards, five rows. In the other cases this is 0.
    const std::int64_t purged = GetParam().name == std::string("card_purged");
    EXPECT_EQ(count(root, "SELECT COUNT(*) FROM cards_fts"), cards - purged);
    // Together with the plain count this rules out duplicates: if one card had two rows and
    // another none, the total would fit but the distinct count would be one short.
    EXPECT_EQ(count(root, "SELECT COUNT(DISTINCT card) FROM cards_fts"), cards - purged);
    EXPECT_EQ(count(root, "SELECT COUNT(*) FROM cards_fts WHERE card = 'ch2' AND body = 'Second save.'"), 1);
    EXPECT_THAT(hit_cards(search_cards(root, "second").value()), ElementsAre("ch2"));
  }
}

// Without any write between the opening and the save, the rows read then are the ones removed.
TEST(IndexRowsKeptAtOpening, SaveAfterOpeningReplacesTheEditedCardsRows) {
  TempFolder folder;
  const fs::path root = folder.path();
  const model::Project start = mentions_project();
  ASSERT_TRUE(rebuild_index(root, start).ok());
  StoreCaches caches(testing::test_caching());
  keep_index_rows(root, &caches);
  model::Project edited = start;
  // One card is edited and another, "harbor" at position 1, is removed, so kept rows are used both
  // for replacing and for deleting.
  edited.card_by_id("ch1")->set_body("Replaced wholly.");
  edited.cards.erase(edited.cards.begin() + 1);
  ASSERT_TRUE(update_index_for_changes(root, edited, start, {}, &caches).ok());
  EXPECT_EQ(count(root, "SELECT COUNT(*) FROM cards_fts"), static_cast<std::int64_t>(edited.cards.size()));
  EXPECT_THAT(hit_cards(search_cards(root, "wholly").value()), ElementsAre("ch1"));
  // The id is taken from the project as it was, since the edited one no longer has the card.
  EXPECT_EQ(count(root, "SELECT COUNT(*) FROM cards_fts WHERE card = '" + start.cards[1].id.str() + "'"), 0);
}

// Loading a folder that has no index (a template listed, a project not yet indexed) creates none.
TEST(IndexRowsKeptAtOpening, AFolderWithoutAnIndexIsLeftWithout) {
  TempFolder folder;
  StoreCaches caches(testing::test_caching());
  // Reading ahead must not open the index in the way that creates it; neither the file nor its
  // folder may appear.
  keep_index_rows(folder.path(), &caches);
  EXPECT_FALSE(fs::exists(search_index_path(folder.path())));
  EXPECT_FALSE(fs::exists(folder.path() / ".norvi"));
}

// The index connections belong to the caches that kept them: each store's keeps its own, the
// other's untouched, and caches switched off keep none, whatever they are used for.
TEST(IndexConnectionsKept, EachOwnerKeepsItsOwnAndOffKeepsNone) {
  TempFolder one;
  TempFolder two;
  const model::Project project = mentions_project();
  StoreCaches first(StoreCaching::on);
  StoreCaches second(StoreCaching::on);
  StoreCaches off(StoreCaching::off);
  // A cache owner keeps one connection for each index it has used. The second store works on both
  // folders and ends with two, while the first stays at one although its folder was used by
  // another.
  ASSERT_TRUE(rebuild_index(one.path(), project, {}, &first).ok());
  EXPECT_EQ(first.connections().kept_count(), 1u);
  EXPECT_EQ(second.connections().kept_count(), 0u);
  ASSERT_TRUE(rebuild_index(two.path(), project, {}, &second).ok());
  ASSERT_TRUE(rebuild_index(one.path(), project, {}, &second).ok());
  EXPECT_EQ(first.connections().kept_count(), 1u);
  EXPECT_EQ(second.connections().kept_count(), 2u);

  model::Project edited = project;
  // The word stands in no other card, so finding it shows that the update was written even though
  // no connection was kept.
  edited.card_by_id("ch1")->set_body("Quagmire kept by none.");
  // Goes through each operation here that takes caches, so that none of them keeps a connection
  // when caching is off.
  ASSERT_TRUE(rebuild_index(one.path(), project, {}, &off).ok());
  ASSERT_TRUE(update_index_for_changes(one.path(), edited, project, {}, &off).ok());
  keep_index_rows(one.path(), &off);
  ASSERT_TRUE(purge_card_from_index(one.path(), "ch2", &off).ok());
  EXPECT_EQ(off.connections().kept_count(), 0u);
  EXPECT_THAT(hit_cards(search_cards(one.path(), "quagmire").value()), ElementsAre("ch1"));
  // The first owner's connection sees what the others wrote through their own.
  ASSERT_TRUE(update_index_for_changes(one.path(), project, edited, {}, &first).ok());
  EXPECT_THAT(hit_cards(search_cards(one.path(), "quagmire").value()), IsEmpty());
  // The purge of ch2 went through another owner. The last update covers only ch1, so the row must
  // still be missing.
  EXPECT_EQ(count(one.path(), "SELECT COUNT(*) FROM cards_fts WHERE card = 'ch2'"), 0);
}

// Runs each outside write as a test of its own, named after it.
INSTANTIATE_TEST_SUITE_P(Writes, IndexOutsideWriteTest, ::testing::ValuesIn(kOutsideWrites),
                         [](const ::testing::TestParamInfo<OutsideWrite>& info) { return std::string(info.param.name); });

// ---- Concurrency

// A worker's full rebuild and a run of saves on the same index, on a new file and on one already
// built: every operation succeeds (writers wait for each other), and the index ends with the
// one state both lead to.
class SearchIndexRaceTest : public ::testing::TestWithParam<bool> {};

TEST_P(SearchIndexRaceTest, RebuildRacingSavesLosesNothing) {
  TempFolder folder;
  const fs::path root = folder.path();
  // Each state is the one before it with a new text for ch2 and one more card, so a save of any
  // neighbouring pair writes two cards.
  std::vector<model::Project> states{story_project()};
  for (int i = 0; i < 30; ++i) {
    model::Project next = states.back();
    next.card_by_id("ch2")->set_body("Mina step " + std::to_string(i));
    next.cards.push_back(card("extra" + std::to_string(i), "Extra", "Miss Mina " + std::to_string(i)));
    states.push_back(std::move(next));
  }
  if (GetParam()) {
    ASSERT_TRUE(rebuild_index(root, states.front()).ok());
  }
  // A reference into the list, valid because the list does not grow after this point.
  const model::Project& final_state = states.back();

  // Each thread writes to a list of its own, so no lock is needed; they are read after both
  // threads have been joined.
  std::vector<std::string> errors_a;
  std::vector<std::string> errors_b;
  std::thread worker([&] {
    // Each rebuild writes the final state, whatever the saver has reached. Saves that follow may
    // put an older text of ch2 back for a while, but the last of them sets the final one, so both
    // orders end alike.
    for (int i = 0; i < 10; ++i) {
      if (auto done = rebuild_index(root, final_state); !done) errors_a.push_back(done.message());
    }
  });
  std::thread saver([&] {
    // Starts at 1, because each save needs the state before it.
    for (std::size_t i = 1; i < states.size(); ++i) {
      if (auto done = update_index_for_changes(root, states[i], states[i - 1]); !done) {
        errors_b.push_back(done.message());
      }
    }
  });
  worker.join();
  saver.join();
  EXPECT_THAT(errors_a, IsEmpty());
  EXPECT_THAT(errors_b, IsEmpty());

  const auto cards = static_cast<std::int64_t>(final_state.cards.size());
  EXPECT_EQ(count(root, "SELECT COUNT(*) FROM cards_fts"), cards);
  // A rebuild may already have indexed an extra card that a later save then adds as new. Equal
  // counts show that the save replaced that row and did not add a second.
  EXPECT_EQ(count(root, "SELECT COUNT(DISTINCT card) FROM cards_fts"), cards);
  EXPECT_THAT(mention_terms(mentions_for_source(root, "ch2").value()), ElementsAre("ch2:Mina@0"));
  // Two mentions in ch1, one in ch2 and one in each of the thirty extra cards. Mina's mention of
  // herself is not in this list.
  EXPECT_THAT(appears_in(root, "mina").value(), SizeIs(2 + 1 + 30));
  EXPECT_TRUE(index_ready(root));
}

// False starts both threads on a folder without an index, so they also race to create it; true
// starts from a finished one.
INSTANTIATE_TEST_SUITE_P(NewAndBuiltIndex, SearchIndexRaceTest, ::testing::Bool());

}  // namespace
}  // namespace norvi::store
