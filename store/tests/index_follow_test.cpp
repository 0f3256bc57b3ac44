// The search index follows the card files as a load finds them, also where they were written
// while no store of the program wrote them (a sync tool, another editor, a file dropped in).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "store/search_index.hpp"
#include "store/store_files.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Files written now count as settled, as files are once a few seconds old.
struct FollowedFilesSettled {
  // Adding ten settle spans to the clock puts a stamp made a moment ago well past the settling
  // time, so the tests need no sleep before a load.
  FollowedFilesSettled() { set_stamp_clock_offset_for_testing(10 * kStampSettleNs); }
  // Sets the offset to 0 rather than to an earlier value, so two of these objects must not
  // overlap.
  ~FollowedFilesSettled() { set_stamp_clock_offset_for_testing(0); }
};

// The parts go in unescaped. Callers must pass values that read as plain front matter, since a
// line break in a title would start a new key.
std::string card_text(std::string_view id, std::string_view title, std::string_view body) {
  return "---\nid: " + std::string(id) + "\ntitle: " + std::string(title) + "\n---\n\n" + std::string(body) + "\n";
}

// The members are public because the lambdas in the case table reach the fixture through an
// IndexFollow reference.
class IndexFollow : public testing::ProjectFolderTest {
 public:
  void write(std::string_view relative, std::string_view text) const { put(relative, text); }
  fs::path path(std::string_view relative) const { return at(relative); }

  // Mina is trackable (on the notes board); the chapter mentions her and Lucy.
  void SetUp() override {
    testing::ProjectFolderTest::SetUp();
    seed();
  }
  void seed() {
    // Only mina has a placement. Lucy has no card yet, so her name in the chapter is plain text
    // and not a mention until a case changes that.
    put("boards/Notes.json",
        R"({"id": "notes", "name": "Notes", "role": "notes", "columns": [{"id": "c", "name": "C", "placements": [{"cardId": "mina"}]}], "settings": {}})");
    put("cards/Mina.md", card_text("mina", "Mina", "A character."));
    put("cards/Chapter.md", card_text("ch1", "Chapter", "Mina and Lucy walk to the lighthouse."));
  }

  // Returns card ids in the order the search gives them, so ElementsAre checks the order too. A
  // failed search also returns an empty list, but the EXPECT_TRUE has then already failed the
  // test.
  std::vector<std::string> found(std::string_view word) {
    std::vector<std::string> cards;
    StoreResult<std::vector<records::CardSearchHit>> hits = store_->search_cards(root_, word);
    EXPECT_TRUE(hits) << hits.message();
    if (hits) {
      for (const records::CardSearchHit& hit : *hits) cards.push_back(hit.card);
    }
    return cards;
  }

  // Gives one term per posting, unsorted and with repeats kept.
  std::vector<std::string> mentioned(std::string_view card) {
    std::vector<std::string> terms;
    StoreResult<std::vector<aids::MentionPosting>> postings = store_->mentions_for_source(root_, card);
    EXPECT_TRUE(postings) << postings.message();
    if (postings) {
      for (const aids::MentionPosting& posting : *postings) terms.push_back(posting.term);
    }
    return terms;
  }

  // The index file's change counter (bytes 24 to 27), which every transaction that writes it raises.
  std::uint32_t index_writes() const {
    // A missing file leaves the zeroed header as it is and the result is 0, with no error.
    std::ifstream in(search_index_path(root_), std::ios::binary);
    unsigned char header[28] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    // The bytes are big-endian: 0, 0, 1, 2 gives 258. Widening each to 32 unsigned bits first
    // keeps a high top byte out of an int's sign bit.
    return (std::uint32_t{header[24]} << 24) | (std::uint32_t{header[25]} << 16) | (std::uint32_t{header[26]} << 8) |
           std::uint32_t{header[27]};
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the offset covers every
  // load in a test.
  FollowedFilesSettled settled_;
};

TEST_F(IndexFollow, ALoadIndexesTheCardFilesChangedSinceTheIndexFollowedThem) {
  struct Case {
    const char* change;
    std::function<void(IndexFollow&)> write;
    std::function<void(IndexFollow&)> check;
  };
  // The last two cases leave Chapter.md alone and still expect its mentions to change, so
  // following only the changed files' own text would not be enough.
  const std::vector<Case> cases = {
      {"a card file dropped in",
       [](IndexFollow& t) { t.write("cards/outside.md", card_text("o-1", "Outside card", "The zebraword walks.")); },
       [](IndexFollow& t) {
         EXPECT_THAT(t.found("zebraword"), ElementsAre("o-1"));
         EXPECT_THAT(t.found("Outside"), ElementsAre("o-1"));
       }},
      {"a word replaced by another editor",
       [](IndexFollow& t) { t.write("cards/Chapter.md", card_text("ch1", "Chapter", "Mina and Lucy walk to the beacon.")); },
       [](IndexFollow& t) {
         EXPECT_THAT(t.found("lighthouse"), IsEmpty());
         EXPECT_THAT(t.found("beacon"), ElementsAre("ch1"));
       }},
      {"a card file removed",
       [](IndexFollow& t) { fs::remove(t.path("cards/Chapter.md")); },
       [](IndexFollow& t) {
         EXPECT_THAT(t.found("lighthouse"), IsEmpty());
         EXPECT_THAT(t.mentioned("ch1"), IsEmpty());
       }},
      {"a trackable card renamed",
       [](IndexFollow& t) { t.write("cards/Mina.md", card_text("mina", "Lucy", "A character.")); },
       [](IndexFollow& t) { EXPECT_THAT(t.mentioned("ch1"), ElementsAre("Lucy")); }},
      {"a card placed on the notes board",
       [](IndexFollow& t) {
         t.write("cards/Lucy.md", card_text("lucy", "Lucy", "Another character."));
         t.write("boards/Notes.json",
               R"({"id": "notes", "name": "Notes", "role": "notes", "columns": [{"id": "c", "name": "C", "placements": [{"cardId": "mina"}, {"cardId": "lucy"}]}], "settings": {}})");
       },
       [](IndexFollow& t) { EXPECT_THAT(t.mentioned("ch1"), ElementsAre("Mina", "Lucy")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    testing::TempFolder fresh;
    // Moving root_ to a new folder keeps one case's changes out of the next.
    root_ = fresh.path() / "p";
    put(".norvi/project.json", testing::kManifestV6);
    seed();
    (void)load();
    // Shows that the index held the old state before the change. Without this, a first full
    // indexing could pass for following.
    EXPECT_THAT(found("lighthouse"), ElementsAre("ch1"));
    EXPECT_THAT(mentioned("ch1"), ElementsAre("Mina"));
    // Written while the project is closed: no store of this program writes it.
    c.write(*this);
    (void)load();
    c.check(*this);
    // As a fresh process finds it.
    store_ = testing::make_test_store(trash_);
    (void)load();
    c.check(*this);
  }
}

TEST_F(IndexFollow, AnUnchangedFolderIsOpenedWithoutWritingTheIndex) {
  (void)load();
  (void)load();
  // Counted after two loads, so the test makes no claim about what those two write.
  const std::uint32_t writes = index_writes();
  (void)load();
  store_ = testing::make_test_store(trash_);
  (void)load();
  EXPECT_EQ(index_writes(), writes);
  // Equal counters alone would also come from an index file that was never made, as both would
  // read 0.
  EXPECT_THAT(found("lighthouse"), ElementsAre("ch1"));
}

}  // namespace
}  // namespace norvi::store
