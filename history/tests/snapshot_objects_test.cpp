/*
 * Checks how a project and its side files become a map of named byte objects and how that map
 * turns back into an equal snapshot. The first tests work in memory: they pin object names and
 * bytes, damage the map to see which error comes back, and compare two states with
 * history_shell_matches and files_hold_state. The later ones use the test folder: they check which
 * side file keys are accepted, restore side files over existing ones, and send a full snapshot and
 * a delta through the store. Most start from sample_snapshot(), whose cards are listed as card-b,
 * card-a so that list order and name order can be told apart.
 */
#include "history/snapshots/snapshot_objects.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/json/read.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/project_wire_card.hpp"
#include "history/tests/history_test_support.hpp"
#include "history/tests/project_test_support.hpp"

namespace norvi::history {
namespace {

using namespace testing;
using ::testing::Contains;
using ::testing::Key;
using ::testing::Not;

class SnapshotObjectsTest : public testing::HistoryFolderTest {};

// Keeps the iteration order of the map, so the ElementsAre checks below also pin that names come
// out sorted.
std::vector<std::string> names_of(const SnapshotObjects& objects) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : objects) names.push_back(name);
  return names;
}

// The attachment's bytes hold a NUL, so the string is built with its explicit length of 6; without
// it the literal would end after four bytes. A store or comparison that treats side files as text
// would lose the tail.
ProjectSnapshot sample_snapshot() {
  return {sample_project(),
          {{"attachments/a.png", std::string("\x89PNG\0\x01", 6)}, {".norvi/comments/card-a.json", "[]"}}};
}

TEST_F(SnapshotObjectsTest, EmptyProjectIsShellAndFieldsOnly) {
  model::Project project;
  project.id = "p1";
  project.name = "Empty";
  const SnapshotObjects objects = snapshot_objects({project, {}});
  EXPECT_THAT(names_of(objects), ElementsAre("fields", "shell"));
  EXPECT_EQ(objects.at("fields"), "[]");
  // The exact text pins key order and how unset values are written: a missing default board is an
  // explicit null, while the unset colour theme and board order leave no key at all.
  EXPECT_EQ(objects.at("shell"),
            "{\"id\":\"p1\",\"name\":\"Empty\",\"defaultBoardId\":null,\"screenplayMode\":false,"
            "\"industryScreenplayTypography\":true,\"alwaysOpenCardsAsTabs\":false,\"lineBreaks\":\"hard\","
            "\"paragraphIndent\":true,\"pageWidth\":\"wide\",\"cardIds\":[],\"boardIds\":[],\"filterIds\":[]}");
}

TEST_F(SnapshotObjectsTest, ObjectsNameEveryRecordAndSideFile) {
  const ProjectSnapshot snapshot = sample_snapshot();
  const SnapshotObjects objects = snapshot_objects(snapshot);
  // Names sort by byte, so "aux/.norvi/..." comes before "aux/attachments/..." because '.' is
  // below 'a'. Side files carry the "aux/" prefix in front of their own key.
  EXPECT_THAT(names_of(objects),
              ElementsAre("aux/.norvi/comments/card-a.json", "aux/attachments/a.png", "board/board-1", "card/card-a",
                          "card/card-b", "fields", "filter/filter-1", "shell"));
  // A card object is the card record itself, body included.
  EXPECT_EQ(objects.at("card/card-b"), json::to_compact(snapshot.project.cards[0]));
  EXPECT_THAT(objects.at("card/card-b"), HasSubstr("\"body\":\"The second card.\\n\""));
  EXPECT_EQ(objects.at("aux/attachments/a.png"), std::string("\x89PNG\0\x01", 6));
  // The shell keeps the list order, card-b first, which the sorted object names cannot express.
  EXPECT_THAT(objects.at("shell"), HasSubstr("\"cardIds\":[\"card-b\",\"card-a\"]"));

  // The size is the sum of the object bytes alone; the names are not counted.
  std::uint64_t total = 0;
  for (const auto& [name, bytes] : objects) total += bytes.size();
  EXPECT_EQ(snapshot_size(snapshot), total);
}

TEST_F(SnapshotObjectsTest, RebuildsTheSnapshotInTheShellsOrder) {
  ProjectSnapshot snapshot = sample_snapshot();
  // Both optional settings are filled here because the sample leaves them unset, so the comparison
  // below also covers them.
  snapshot.project.color_theme_id = "dusk";
  snapshot.project.board_order = std::vector<std::string>{"board-1"};
  auto rebuilt = project_from_snapshot(snapshot_objects(snapshot));
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.message();
  EXPECT_EQ(*rebuilt, snapshot);
  // In the map card/card-a precedes card/card-b, so card-b in front shows that the order was read
  // from the shell's cardIds.
  EXPECT_EQ(rebuilt->project.cards[0].id, "card-b");
}

TEST_F(SnapshotObjectsTest, RebuildingReadsDefaultsAndReportsWhatIsMissing) {
  const SnapshotObjects objects = snapshot_objects(sample_snapshot());
  struct Case {
    std::string what;
    std::function<void(SnapshotObjects&)> change;
    std::string outcome;
  };
  // Each outcome is the start of the expected message. The word "error" stands for a failure of
  // whatever wording, used where the text comes from parsing the card.
  const std::vector<Case> cases = {
      {"no shell", [](SnapshotObjects& o) { o.erase("shell"); }, "history snapshot missing shell"},
      {"no card object", [](SnapshotObjects& o) { o.erase("card/card-a"); }, "history snapshot missing card/card-a"},
      {"no filter object", [](SnapshotObjects& o) { o.erase("filter/filter-1"); },
       "history snapshot missing filter/filter-1"},
      {"shell without cardIds",
       [](SnapshotObjects& o) { o["shell"] = "{\"id\":\"p\",\"name\":\"n\",\"boardIds\":[],\"filterIds\":[]}"; },
       "missing field `cardIds`"},
      {"card that does not parse", [](SnapshotObjects& o) { o["card/card-a"] = "{\"id\":1}"; }, "error"},
  };
  for (const auto& c : cases) {
    // Each case damages its own copy, so one missing object cannot hide the effect of the next.
    SnapshotObjects changed = objects;
    c.change(changed);
    auto rebuilt = project_from_snapshot(std::move(changed));
    ASSERT_FALSE(rebuilt.ok()) << c.what;
    if (c.outcome == "error") continue;
    EXPECT_THAT(rebuilt.message(), StartsWith(c.outcome)) << c.what;
  }

  // A minimal shell: the absent settings read as their defaults; no "fields" means none.
  auto minimal = project_from_snapshot(
      {{"shell", "{\"id\":\"p\",\"name\":\"n\",\"cardIds\":[],\"boardIds\":[],\"filterIds\":[]}"}});
  // The four settings checked here are absent from the shell, and two of them default to something
  // other than false or empty, so a plain zero value would not pass.
  ASSERT_TRUE(minimal.ok()) << minimal.message();
  EXPECT_EQ(minimal->project.line_breaks, "hard");
  EXPECT_EQ(minimal->project.page_width, "wide");
  EXPECT_TRUE(minimal->project.industry_screenplay_typography);
  EXPECT_FALSE(minimal->project.screenplay_mode);
  EXPECT_TRUE(minimal->project.fields.empty());
  EXPECT_FALSE(minimal->project.default_board_id);
}

TEST_F(SnapshotObjectsTest, ApplyingTheShellCarriesSettingsButNotStructure) {
  const model::Project recorded = sample_project();
  model::Project current = recorded;
  current.color_theme_id = "dusk";
  current.name = "Renamed";
  current.boards[0].settings.card_face_fields = {"mood"};
  current.boards[0].name = "Plot, renamed";

  model::Project restored = recorded;
  // The source comes first and the destination second. The project's name travels as a setting,
  // but a board's name counts as structure: "Renamed" arrives, while the board stays "Plot".
  apply_history_shell(current, restored);
  EXPECT_EQ(restored.color_theme_id, "dusk");
  EXPECT_EQ(restored.name, "Renamed");
  EXPECT_EQ(restored.boards[0].settings.card_face_fields, std::vector<std::string>{"mood"});
  EXPECT_EQ(restored.boards[0].name, "Plot");
  EXPECT_EQ(restored.id, recorded.id);

  // An optional setting the source lacks goes from the destination too.
  model::Project bare = recorded;
  bare.color_theme_id.reset();
  // The destination still holds "dusk" from the call above, so an empty value afterwards means the
  // call cleared it, not that it was never set.
  apply_history_shell(bare, restored);
  EXPECT_FALSE(restored.color_theme_id);
}

TEST_F(SnapshotObjectsTest, ShellMatchIgnoresSettingsOnlyAndTheFilesAlsoWhatTheyDoNotKeep) {
  const ProjectSnapshot recorded = sample_snapshot();
  struct Case {
    std::string what;
    std::function<void(ProjectSnapshot&)> change;
    bool matches;     // history_shell_matches
    bool files_hold;  // files_hold_state
  };
  // cards[1] is card-a, since the sample lists card-b first. Its body ends in one line end, which
  // the stored form drops.
  const std::string body = recorded.project.cards[1].body;
  // The two answers part where a difference does not survive in the files: card order, and blanks
  // or line ends at the end of a body. For example, adding "  \r\n\n" to the body fails the shell
  // match but the files still hold the state, whereas two blanks in front of the body fail both.
  // Settings of the project or of a board affect neither answer.
  const std::vector<Case> cases = {
      {"unchanged", [](ProjectSnapshot&) {}, true, true},
      {"project settings", [](ProjectSnapshot& s) { s.project.page_width = "narrow"; }, true, true},
      {"board settings", [](ProjectSnapshot& s) { s.project.boards[0].settings.show_associated_images = false; },
       true, true},
      {"board name", [](ProjectSnapshot& s) { s.project.boards[0].name = "Other"; }, false, false},
      {"card body", [](ProjectSnapshot& s) { s.project.cards[1].set_body("changed"); }, false, false},
      {"project id", [](ProjectSnapshot& s) { s.project.id = "another"; }, false, false},
      {"attachment bytes", [](ProjectSnapshot& s) { s.side_files["attachments/a.png"] = "other"; }, false, false},
      {"comment file added", [](ProjectSnapshot& s) { s.side_files[".norvi/comments/card-b.json"] = "[]"; }, false,
       false},
      {"cards in another order",
       [](ProjectSnapshot& s) { std::swap(s.project.cards[0], s.project.cards[1]); }, false, true},
      {"a body stored without its line ends and trailing blanks",
       [&](ProjectSnapshot& s) { s.project.cards[1].set_body(std::string(model::stored_card_body(body))); }, false,
       true},
      {"a body with a blank line more at its end",
       [&](ProjectSnapshot& s) { s.project.cards[1].set_body(body + "  \r\n\n"); }, false, true},
      {"a body indented", [&](ProjectSnapshot& s) { s.project.cards[1].set_body("  " + body); }, false, false},
      {"a card fewer",
       [](ProjectSnapshot& s) { s.project.cards.pop_back(); }, false, false},
  };
  for (const auto& c : cases) {
    ProjectSnapshot current = recorded;
    c.change(current);
    EXPECT_EQ(history_shell_matches(recorded, current), c.matches) << c.what;
    EXPECT_EQ(files_hold_state(recorded, current), c.files_hold) << c.what;
  }
}

TEST_F(SnapshotObjectsTest, SideFileKeysStayInTheirAreas) {
  fs::create_directories(root() / "attachments");
  fs::create_directories(base() / "outside");
  // A link inside attachments that leads out of the project. Its key looks well formed, so
  // refusing "attachments/link/escape.txt" takes a look at the disk and not just at the text.
  fs::create_directory_symlink(base() / "outside", root() / "attachments" / "link");
  struct Case {
    std::string key;
    bool accepted;
  };
  // A key needs one of the two area prefixes with its slash, then a non-empty path without empty,
  // "." or ".." parts. Hence "attachmentsX/a" and a bare "attachments/" are refused. The file need
  // not exist: "attachments/deep/er/b.txt" is accepted though nothing created its folders.
  const std::vector<Case> cases = {
      {"attachments/a.png", true},
      {"attachments/deep/er/b.txt", true},
      {".norvi/comments/card-a.json", true},
      {"attachments", false},
      {"attachments/", false},
      {"attachments//a", false},
      {"attachments/./a", false},
      {"attachments/../card.md", false},
      {"attachments/a/../../x", false},
      {".norvi/history/format-v3.json", false},
      {"cards/a.md", false},
      {"/etc/passwd", false},
      {"attachmentsX/a", false},
      {"attachments/link/escape.txt", false},
  };
  for (const auto& c : cases) {
    const auto checked = check_side_file_key(root(), c.key);
    EXPECT_EQ(checked.ok(), c.accepted) << c.key;
    if (!c.accepted) {
      EXPECT_EQ(outcome_text(checked), "project history is malformed: invalid side file key \"" + c.key + "\"");
    }
  }
}

TEST_F(SnapshotObjectsTest, RestoringWritesTheStateAndDeletesOnlyWhatTheLeftStateHeld) {
  // One file for each fate: added-by-step.png is only in the left state and goes, kept.png and the
  // comment file are in both and are overwritten, and by-hand.txt is in neither and stays.
  put(root() / "attachments" / "added-by-step.png", "step");
  put(root() / "attachments" / "kept.png", "changed since");
  put(root() / "attachments" / "by-hand.txt", "mine");
  put(root() / ".norvi" / "comments" / "card-a.json", "[1]");

  const SideFiles target{{"attachments/kept.png", "original"}, {".norvi/comments/card-a.json", "[]"}};
  // Deletion candidates are these keys minus those in target, which leaves just added-by-step.png.
  const SideFileKeys left{"attachments/added-by-step.png", "attachments/kept.png", ".norvi/comments/card-a.json"};
  ASSERT_TRUE(restore_side_files(root(), target, left).ok());

  EXPECT_THAT(names_in(root() / "attachments"), ElementsAre("by-hand.txt", "kept.png"));
  EXPECT_EQ(get(root() / "attachments" / "kept.png"), "original");
  EXPECT_EQ(get(root() / "attachments" / "by-hand.txt"), "mine");
  EXPECT_EQ(get(root() / ".norvi" / "comments" / "card-a.json"), "[]");
}

TEST_F(SnapshotObjectsTest, RestoringRefusesABadKeyBeforeChangingAnything) {
  put(root() / "attachments" / "a.png", "before");
  // The bad key sits once among the files to write and once among the keys of the left state. In
  // the second case every file to write is valid, so the surviving "before" shows that the left
  // keys are checked ahead of the first write.
  for (const auto& [files, left] : std::vector<std::pair<SideFiles, SideFileKeys>>{
           {{{"attachments/a.png", "after"}, {"attachments/../../escape.txt", "x"}}, {}},
           {{{"attachments/a.png", "after"}}, {"cards/scene.md"}},
       }) {
    const auto restored = restore_side_files(root(), files, left);
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error().kind(), HistoryErrorKind::malformed);
    EXPECT_EQ(get(root() / "attachments" / "a.png"), "before");
  }
  EXPECT_FALSE(fs::exists(base() / "escape.txt"));
}

TEST_F(SnapshotObjectsTest, SnapshotsRoundTripThroughTheBlobStore) {
  const ProjectSnapshot first = sample_snapshot();
  // No base is given, so this snapshot is stored in full; the next one passes its id as the base
  // and stores differences.
  auto full = write_snapshot(root(), first, std::nullopt);
  ASSERT_TRUE(full.ok()) << outcome_text(full);

  // One change of each kind a delta must express: a rewritten object and a removed one. The shell
  // lists ids and settings, not bodies, so it stays the same and is not written again.
  ProjectSnapshot second = first;
  second.project = with_body(second.project, "card-a", "Rewritten.\n");
  second.side_files.erase("attachments/a.png");
  auto delta = write_snapshot(root(), second, *full);
  ASSERT_TRUE(delta.ok()) << outcome_text(delta);

  // The delta names only the changed card and drops the attachment.
  auto manifest = read_snapshot_manifest(root(), *delta);
  ASSERT_TRUE(manifest.ok());
  EXPECT_EQ(manifest->base, *full);
  EXPECT_THAT(names_of(manifest->objects), ElementsAre("card/card-a"));
  EXPECT_THAT(manifest->removed, ElementsAre("aux/attachments/a.png"));

  // Only the delta's id is passed; the unchanged objects are found through the base named in its
  // manifest.
  auto back = materialize_snapshot(root(), *delta);
  ASSERT_TRUE(back.ok()) << outcome_text(back);
  EXPECT_EQ(*back, second);
  auto keys = snapshot_side_file_keys(root(), *full);
  ASSERT_TRUE(keys.ok());
  // Keys come back without the "aux/" prefix, in the form check_side_file_key and
  // restore_side_files take.
  EXPECT_THAT(*keys, ElementsAre(".norvi/comments/card-a.json", "attachments/a.png"));

  // Objects that do not rebuild are malformed history.
  auto shell_less = write_snapshot_objects(root(), {{"fields", "[]"}}, std::nullopt);
  // Writing does not ask whether the objects form a whole project; the absent shell is noticed
  // when the snapshot is materialized.
  ASSERT_TRUE(shell_less.ok());
  EXPECT_EQ(outcome_text(materialize_snapshot(root(), *shell_less)),
            "project history is malformed: history snapshot missing shell");
}

}  // namespace
}  // namespace norvi::history
