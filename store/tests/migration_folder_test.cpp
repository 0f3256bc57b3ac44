/*
 * Runs project folder migrations on throwaway copies of stored folders in format versions 0 to 5,
 * and on a few folders built by hand, then checks the files left on disk. Tests copy a fixture,
 * migrate it and read the result back as JSON, as a decoded card or as a snapshot of the whole
 * folder. Interruptions come from a write gate that refuses a chosen write, after which a run
 * without a gate has to finish the work. Failure tests compare snapshots taken before and after,
 * to show that nothing was written.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/records/project_file_card.hpp"
#include "platform/files.hpp"
#include "store/card_file.hpp"
#include "store/migrations.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Without NORVI_SOURCE_DIR the path is relative, so the tests must then run from the source root.
// Version 3 gives store/tests/fixtures/migrations/v3.
fs::path fixture(int version) {
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  return fs::path(source ? source : ".") / "store/tests/fixtures/migrations" / ("v" + std::to_string(version));
}

using testing::TempFolder;
using testing::names_in;

// A copy of a fixture in a fresh temporary folder.
fs::path copy_fixture(const TempFolder& temp, int version) {
  // The target must not exist yet. A second copy into the same TempFolder would meet existing
  // files and throw, so a test that needs two copies makes two TempFolders.
  const fs::path root = temp.path() / "project";
  fs::copy(fixture(version), root, fs::copy_options::recursive);
  return root;
}

std::string read_text(const fs::path& path) {
  EXPECT_TRUE(fs::is_regular_file(path)) << path;
  return testing::file_text(path);
}

// Text that does not parse fails the test but does not stop it: the caller goes on with a default
// Value.
json::Value read_json(const fs::path& path) {
  Result<json::Value> value = json::parse_json_value(read_text(path));
  EXPECT_TRUE(value.ok()) << path;
  return value.ok() ? *value : json::Value();
}

// Every file under the root (relative path to content), the search index aside.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  // The map sorts by path, so comparing two snapshots does not depend on the order in which the
  // directory is walked. Empty folders leave no entry.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = read_text(entry.path());
  }
  return files;
}

// For runs that must succeed: an error fails the test and comes back as an empty list. Tests that
// expect an error call migrate_project_folder themselves. The list has one entry per migration
// step applied.
std::vector<std::string> migrate(const fs::path& root, const MigrationWriteGate& gate = {}) {
  StoreResult<std::vector<std::string>> applied = migrate_project_folder(root, gate);
  EXPECT_TRUE(applied.ok()) << (applied.ok() ? "" : applied.message());
  return applied.ok() ? *applied : std::vector<std::string>{};
}

struct CardSeen {
  std::string id;
  std::string title;
  std::string body;
  // Stays empty when the card has no fields key, which differs from "{}" for an empty object.
  std::string fields;  // compact JSON
};

// Reads the card with the store's own reader and then decodes its front matter, so a migrated card
// must be valid for both. The fields are taken from the raw front matter, which shows their keys
// and values as they stand in the file.
CardSeen card_at(const fs::path& path) {
  StoreResult<CardDocument> card = read_card_file(path);
  EXPECT_TRUE(card.ok()) << path << (card.ok() ? "" : card.message());
  if (!card.ok()) return {};
  Result<records::CardFrontmatterDto> frontmatter = records::card_frontmatter_from_value(card->frontmatter);
  EXPECT_TRUE(frontmatter.ok()) << path;
  const json::Value* fields = card->frontmatter.find("fields");
  return {frontmatter.ok() ? frontmatter->id : "", frontmatter.ok() ? frontmatter->title : "", card->body,
          fields ? json::to_compact_text(*fields) : ""};
}

// ---- What each version becomes

struct VersionCase {
  // Picks the fixture folder and also sets the expected number of steps.
  int version;
  std::set<std::string> boards;  // file names after the migration
  std::set<std::string> cards;
};

// GoogleTest finds this by argument-dependent lookup and prints v3 in a failure message instead of
// the raw bytes of the struct.
void PrintTo(const VersionCase& c, std::ostream* out) { *out << "v" << c.version; }

class MigrateFixture : public ::testing::TestWithParam<VersionCase> {};

TEST_P(MigrateFixture, RewritesTheFolderInTheCurrentForm) {
  const VersionCase& c = GetParam();
  TempFolder temp;
  const fs::path root = copy_fixture(temp, c.version);
  // Each step raises the format by one version: version 0 needs six steps, version 5 just one.
  EXPECT_THAT(migrate(root), SizeIs(6 - c.version));

  const json::Value manifest = read_json(root / ".norvi/project.json");
  // Compact text tells the number 6 from a string, which would come out with its quotes.
  EXPECT_EQ(json::to_compact_text(*manifest.find("schemaVersion")), "6");
  EXPECT_EQ(manifest.find("name")->as_string(), "Lighthouse");
  // Only the length is compared, because an id may be made afresh during the migration and then
  // differs from run to run.
  EXPECT_EQ(manifest.find("projectId")->as_string().size(), c.version >= 4 ? 20u : 21u);
  // Whole sets are compared, so a file left behind under its old name fails the test as surely as
  // a missing one.
  EXPECT_EQ(names_in(root / "boards"), c.boards);
  EXPECT_EQ(names_in(root / "cards"), c.cards);
  EXPECT_TRUE(fs::is_regular_file(root / ".norvi/fields.json"));
  for (const std::string& board : c.boards) {
    const json::Value value = read_json(root / "boards" / board);
    const json::Value* kind = value.find("kind");
    // No board may keep schemas of its own, as they belong in .norvi/fields.json after the
    // migration.
    EXPECT_EQ(value.find("fieldSchemas"), nullptr) << board;
    // A board with a kind is not checked for sections.
    if (!kind) {
      EXPECT_NE(value.find("sections"), nullptr) << board;
    }
  }
  // Running again finds the folder current and changes nothing.
  const auto before = snapshot(root);
  EXPECT_THAT(migrate(root), IsEmpty());
  EXPECT_EQ(snapshot(root), before);
}

// The last argument names the cases, which gives test names such as
// Versions/MigrateFixture.RewritesTheFolderInTheCurrentForm/v3.
INSTANTIATE_TEST_SUITE_P(
    Versions, MigrateFixture,
    ::testing::Values(VersionCase{0, {"Plot.json"}, {"Ghost.md", "Harbor.md"}},
                      VersionCase{1, {"Plot.json"}, {"Ghost.md"}},
                      VersionCase{2, {"Manuscript.json"}, {"The-Keeper.md"}},
                      VersionCase{3, {"Plot.json"}, {"Ghost.md"}},
                      VersionCase{4, {"Chronology.json"}, {"Ghost.md", "Harbor.md"}},
                      VersionCase{5, {"Chronology.json", "Plot.json"}, {"Ghost.md"}}),
    [](const auto& info) { return "v" + std::to_string(info.param.version); });

TEST(MigrateFolder, PreviewContentSurvives) {
  TempFolder temp;
  const fs::path root = copy_fixture(temp, 0);
  migrate(root);
  const CardSeen ghost = card_at(root / "cards/Ghost.md");
  EXPECT_EQ(ghost.id, "card00000000000000k1");
  EXPECT_EQ(ghost.body, "The keeper saw a light.\n\nIt was not his.");
  const CardSeen harbor = card_at(root / "cards/Harbor.md");
  EXPECT_EQ(harbor.body, "Boats *rocked* in the dark.");
  // The field key keeps its capital letter.
  EXPECT_EQ(harbor.fields, R"({"Mood":"grim"})");
  const json::Value board = read_json(root / "boards/Plot.json");
  // Comparing the text pins the order of columns and placements, and shows that a column without
  // cards survives with an empty list.
  EXPECT_EQ(json::to_compact_text(*board.find("columns")),
            R"([{"id":"col-act-one","name":"Act One","placements":[{"cardId":"card00000000000000k1"},)"
            R"({"cardId":"card00000000000000k2"}]},{"id":"col-act-two","name":"Act Two","placements":[]}])");
}

TEST(MigrateFolder, BoardFieldSchemasMoveIntoTheCatalogue) {
  TempFolder temp;
  const fs::path root = copy_fixture(temp, 1);
  migrate(root);
  EXPECT_EQ(json::to_compact_text(read_json(root / ".norvi/fields.json")),
            R"({"fields":[{"key":"mood","kind":{"type":"text"},"label":"Mood"}]})");
  // The schema moves but the card's value stays under the same key, so the catalogue entry still
  // matches it.
  EXPECT_EQ(card_at(root / "cards/Ghost.md").fields, R"({"mood":"grim"})");
}

TEST(MigrateFolder, TimelineAndStoryDates) {
  TempFolder temp;
  const fs::path root = copy_fixture(temp, 4);
  migrate(root);
  // Copied by value because find points into the document read_json returns, and that temporary is
  // gone after this statement.
  const json::Value timeline = *read_json(root / "boards/Chronology.json").find("timeline");
  EXPECT_EQ(json::to_compact_text(*timeline.find("items")),
            R"([{"id":"s-winter","kind":"label","text":"Winter"},{"cardId":"card00000000000000k1","kind":"card"},)"
            R"({"cardId":"card00000000000000k2","kind":"card"},{"id":"s-spring","kind":"label","text":"Spring"}])");
  EXPECT_EQ(timeline.find("orientation")->as_string(), "horizontal");
  // The story date joins the fields a card already has. Harbor ends up with the date as its only
  // field.
  EXPECT_EQ(card_at(root / "cards/Ghost.md").fields, R"({"mood":"grim","storydate":"1901-01-02"})");
  EXPECT_EQ(card_at(root / "cards/Harbor.md").fields, R"({"storydate":"1901-01-05"})");
  // The catalogue gains an entry for storydate after the existing one, so the new card fields have
  // a definition.
  EXPECT_EQ(json::to_compact_text(read_json(root / ".norvi/fields.json")),
            R"({"fields":[{"key":"mood","kind":{"type":"text"},"label":"Mood"},)"
            R"({"key":"storydate","kind":{"type":"text"},"label":"Story date"}]})");
}

TEST(MigrateFolder, FiltersAndSettingsSurvive) {
  TempFolder temp;
  const fs::path root = copy_fixture(temp, 3);
  migrate(root);
  EXPECT_EQ(names_in(root / "filters"), std::set<std::string>{"Drafts.json"});
  // The file gets a new name but the same content. Comparing parsed values lets the layout of the
  // text differ, and the expected side is the stored fixture, which no migration touches.
  EXPECT_EQ(read_json(root / "filters/Drafts.json"), read_json(fixture(3) / "filters/drafts.json"));
  EXPECT_EQ(json::to_compact_text(read_json(root / ".norvi/fields.json")),
            json::to_compact_text(read_json(fixture(3) / ".norvi/fields.json")));

  // A second temporary folder, since copy_fixture uses the same project path inside whichever one
  // it is given.
  TempFolder other;
  const fs::path story = copy_fixture(other, 2);
  migrate(story);
  const json::Value manifest = read_json(story / ".norvi/project.json");
  EXPECT_TRUE(manifest.find("screenplayMode")->as_bool());
  EXPECT_FALSE(manifest.find("industryScreenplayTypography")->as_bool());
  EXPECT_TRUE(read_json(story / "boards/Manuscript.json").find("settings")->find("alwaysOpenCardsAsTabs")->as_bool());
  EXPECT_EQ(card_at(story / "cards/The-Keeper.md").body, "# One\n\nHe climbed the stairs.");
}

// ---- Interrupted migrations

// Refuses the write of every file whose name is `name`.
MigrationWriteGate fail_at(std::string name) {
  // The name is captured by value because the gate outlives this call. Only the last path part is
  // compared, so a file of that name is refused in any folder.
  return [name](const fs::path& target) -> Status {
    if (target.filename() == name) return make_error("disk full");
    // A default Status lets the write go ahead.
    return {};
  };
}

// While the old manifest stands, the folder still counts as its old version. A rerun therefore
// applies every step again, over files that may already have their new form, and must reach the
// same result.
TEST(MigrateFolder, InterruptedBeforeTheManifestMigratesAgain) {
  for (int version = 0; version <= 5; ++version) {
    TempFolder temp;
    const fs::path root = copy_fixture(temp, version);
    const std::string old_manifest = read_text(root / ".norvi/project.json");
    StoreResult<std::vector<std::string>> failed = migrate_project_folder(root, fail_at("project.json"));
    ASSERT_FALSE(failed.ok());
    // The gate's own message arrives behind the path of the refused file.
    EXPECT_EQ(failed.message(), "cannot access " + (root / ".norvi/project.json").string() + ": disk full");
    EXPECT_EQ(read_text(root / ".norvi/project.json"), old_manifest) << version;

    // The count is the same as for an untouched folder: a version 2 fixture reports four steps
    // again.
    EXPECT_THAT(migrate(root), SizeIs(6 - version)) << version;
    const auto after_rerun = snapshot(root);

    TempFolder clean;
    const fs::path reference = copy_fixture(clean, version);
    migrate(reference);
    const auto expected = snapshot(reference);
    // The same files as an uninterrupted migration; only fresh ids may differ.
    std::vector<std::string> names, expected_names;
    for (const auto& [name, text] : after_rerun) names.push_back(name);
    for (const auto& [name, text] : expected) expected_names.push_back(name);
    // The names are compared for the whole folder, which also catches files the interrupted run
    // left lying about.
    EXPECT_EQ(names, expected_names) << version;
    for (const auto& [name, text] : expected) {
      // True for paths that start with cards/. Other files are compared by name only, since fresh
      // ids may make their text differ.
      if (name.rfind("cards/", 0) == 0) {
        EXPECT_EQ(after_rerun.at(name), text) << name;
      }
    }
  }
}

TEST(MigrateFolder, InterruptedBetweenCardsLosesNothing) {
  TempFolder temp;
  const fs::path root = copy_fixture(temp, 0);
  // Harbor.md is the new name of the second card, so the refusal comes when the first card has
  // already moved.
  ASSERT_FALSE(migrate_project_folder(root, fail_at("Harbor.md")).ok());
  // Ghost is in its new file; Harbor is still in its old one; nothing is gone.
  EXPECT_EQ(names_in(root / "cards"), (std::set<std::string>{"Ghost.md", "card-2.md"}));
  EXPECT_THAT(migrate(root), SizeIs(6));
  // The old card-2.md has to go once its card is in Harbor.md, or the project would hold the card
  // twice.
  EXPECT_EQ(names_in(root / "cards"), (std::set<std::string>{"Ghost.md", "Harbor.md"}));
  EXPECT_EQ(card_at(root / "cards/Harbor.md").body, "Boats *rocked* in the dark.");
  EXPECT_EQ(card_at(root / "cards/Ghost.md").body, "The keeper saw a light.\n\nIt was not his.");
}

// ---- Files whose names swap

void write_card(const fs::path& path, std::string_view id, std::string_view title, std::string_view body) {
  // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper: the
  // calling test runs on.
  ASSERT_TRUE(platform::write_file_atomically(
                  path, "---\nuid: " + std::string(id) + "\ntitle: " + std::string(title) + "\n---\n\n" + std::string(body) + "\n")
                  .ok());
}

// Each card's title names the file another card sits in: Ghost.md holds Harbor and Harbor.md holds
// Ghost, and Tide and Moon are crossed likewise. Writing one card straight to its new name would
// overwrite the other's only copy.
TEST(MigrateFolder, CardsInEachOthersFilesKeepTheirText) {
  for (bool interrupted : {false, true}) {
    TempFolder temp;
    const fs::path root = temp.path() / "swap";
    fs::create_directories(root / ".norvi");
    fs::create_directories(root / "cards");
    // This manifest has no schemaVersion and the project has no boards folder. The migration has
    // to accept both.
    ASSERT_TRUE(platform::write_file_atomically(root / ".norvi/project.json", R"({"title":"Swap"})").ok());
    write_card(root / "cards/Ghost.md", "card00000000000000k1", "Harbor", "Harbor text.");
    write_card(root / "cards/Harbor.md", "card00000000000000k2", "Ghost", "Ghost text.");
    write_card(root / "cards/Tide.md", "card00000000000000k3", "Moon", "Moon text.");
    write_card(root / "cards/Moon.md", "card00000000000000k4", "Tide", "Tide text.");
    if (interrupted) {
      // Stops right after the first card that must wait for another.
      int writes = 0;
      // The first two writes pass and the third is refused. The counter is captured by reference
      // so that it keeps its value between calls.
      ASSERT_FALSE(migrate_project_folder(root, [&](const fs::path&) -> Status {
                     return ++writes == 3 ? Status(make_error("stop")) : Status();
                   }).ok());
    }
    // In the second round this starts from the half-moved folder the refusal left, and must still
    // bring all four texts home.
    migrate(root);
    EXPECT_EQ(names_in(root / "cards"), (std::set<std::string>{"Ghost.md", "Harbor.md", "Moon.md", "Tide.md"}));
    for (std::string title : {"Ghost", "Harbor", "Moon", "Tide"}) {
      // File name, title and body must agree, so a text that ended up in the wrong file is caught
      // even though all four names exist.
      const CardSeen card = card_at(root / "cards" / (title + ".md"));
      EXPECT_EQ(card.title, title);
      EXPECT_EQ(card.body, title + " text.");
    }
  }
}

// ---- Errors

TEST(MigrateFolder, FailuresLeaveTheFolderUntouched) {
  TempFolder temp;
  const fs::path empty = temp.path() / "empty";
  fs::create_directories(empty);
  StoreResult<std::vector<std::string>> none = migrate_project_folder(empty);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.message(), empty.string() + " is not a Norvi project (no .norvi/project.json)");

  const fs::path root = copy_fixture(temp, 0);
  // This board has no columns, which the first step needs. The fixture's other files stay in
  // place, so a step that wrote some of them before reading this one would show up in the
  // snapshot.
  ASSERT_TRUE(platform::write_file_atomically(root / "boards/board-1.json", R"({"id":"b","name":"Plot"})").ok());
  const auto before = snapshot(root);
  StoreResult<std::vector<std::string>> failed = migrate_project_folder(root);
  ASSERT_FALSE(failed.ok());
  // The message names the step, the board without its extension and the part that could not be
  // read.
  EXPECT_EQ(failed.message(),
            "migration \"preview format to v1\" cannot read boards/board-1 columns: expected an object");
  EXPECT_EQ(snapshot(root), before);

  // The broken board is still there, yet the message is about the version, so the version is
  // checked before any board is read.
  ASSERT_TRUE(platform::write_file_atomically(root / ".norvi/project.json", R"({"schemaVersion":9})").ok());
  failed = migrate_project_folder(root);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.message(), "this project uses format version 9; this build of Norvi understands up to version 6");
}

TEST(MigrateFolder, UndecodableCardStopsBeforeAnyWrite) {
  TempFolder temp;
  const fs::path root = copy_fixture(temp, 3);
  // The front matter is well-formed, but its title is a list where a card needs text, so decoding
  // fails and not parsing.
  ASSERT_TRUE(platform::write_file_atomically(root / "cards/a.md", "---\nid: k\ntitle: [1, 2]\n---\nBody\n").ok());
  const auto before = snapshot(root);
  StoreResult<std::vector<std::string>> failed = migrate_project_folder(root);
  ASSERT_FALSE(failed.ok());
  // Only the start is pinned. The rest is the decoder's own account of the fault.
  EXPECT_THAT(failed.message(), ::testing::StartsWith((root / "cards/a.md").string() + " is not valid card frontmatter: "));
  EXPECT_EQ(snapshot(root), before);
}

TEST(MigrateFolder, UnreadableCatalogueIsKeptBeside) {
  TempFolder temp;
  const fs::path root = copy_fixture(temp, 3);
  // This parses as JSON, but fields holds a number. Unlike a bad card or board, it does not stop
  // the migration: migrate expects success here.
  ASSERT_TRUE(platform::write_file_atomically(root / ".norvi/fields.json", R"({"fields":5})").ok());
  migrate(root);
  // The kept copy is compared as raw text, so the old content must survive unchanged.
  EXPECT_EQ(read_text(root / ".norvi/fields.json.corrupt"), R"({"fields":5})");
}

}  // namespace
}  // namespace norvi::store
