/*
 * Upgrades small project documents from older format versions to version 6 and compares the
 * results, first through the runner that picks the steps, then one step at a time. Each test
 * parses JSON literals into a ProjectDocuments, hands it to a run or a step that edits it in
 * place, and compares the compact text. Object keys come out sorted by name in that text, so an
 * expected string may order them differently from its input. A failure is compared by its whole
 * message, which names the step and the part of the project it could not read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "store/migrations.hpp"

namespace norvi::store {
namespace {

// A literal that does not parse records a test failure and gives a default Value, so the test goes
// on to its own comparisons. EXPECT is used because the ASSERT macros return without a value and
// cannot stand in a function that returns one.
json::Value parse(std::string_view text) {
  Result<json::Value> value = json::parse_json_value(text);
  EXPECT_TRUE(value.ok()) << value.message() << " in " << text;
  return value.ok() ? *value : json::Value();
}

std::string compact(const json::Value& value) { return json::to_compact_text(value); }

// Boards, cards and filters start empty and the fields document starts as the store's empty one,
// so a test adds only what its step looks at. A manifest of "{}" stands for a project at version
// 0.
ProjectDocuments with_manifest(std::string_view manifest) {
  ProjectDocuments documents;
  documents.manifest = parse(manifest);
  documents.fields = empty_fields_document();
  return documents;
}

// Compares all the parts that a run could have edited. Cards are compared member by member,
// frontmatter and body, under the same stem.
bool same(const ProjectDocuments& a, const ProjectDocuments& b) {
  auto same_cards = [&] {
    // Equal sizes make the one-way lookup below enough. Without this check, a with card x and b
    // with cards x and y would count as the same, since only the stems of a are looked up.
    if (a.cards.size() != b.cards.size()) return false;
    for (const auto& [stem, card] : a.cards) {
      auto other = b.cards.find(stem);
      if (other == b.cards.end() || !(other->second.frontmatter == card.frontmatter) || other->second.body != card.body) return false;
    }
    return true;
  };
  return a.manifest == b.manifest && a.fields == b.fields && a.boards == b.boards && a.filters == b.filters && same_cards();
}

// The step names in the order they run: the entry at index i belongs to the step that starts from
// version i. The same names appear in the error texts, so renaming a step changes both.
const std::vector<std::string> kAllSteps = {
    "preview format to v1",           "v1 to v2 screenplay formatting",
    "v2 to v3 story always open cards as tabs", "v3 to v4 stable project id",
    "v4 to v5 timeline items",        "v5 to v6 board sections"};

// A run holds either an error or the names of the steps it applied. An error is recorded as a test
// failure before the empty list is returned, so a test that expects no steps cannot pass because
// the run failed.
std::vector<std::string> applied(MigrationRun run) {
  if (auto* error = std::get_if<MigrationError>(&run)) {
    ADD_FAILURE() << error->text();
    return {};
  }
  return std::get<std::vector<std::string>>(run);
}

// The opposite of applied(): here a run that succeeds is the test failure. The empty text returned
// then matches none of the expected messages.
std::string failure(MigrationRun run) {
  if (auto* error = std::get_if<MigrationError>(&run)) return error->text();
  ADD_FAILURE() << "the run succeeded";
  return {};
}

// The same for a single step, whose status holds an error when it is set and is empty on success.
// That is why the tests below write ASSERT_FALSE around a step that has to succeed.
std::string failure(MigrationStatus status) {
  if (status) return status->text();
  ADD_FAILURE() << "the step succeeded";
  return {};
}

// ---- Runner

TEST(MigrationRunner, VersionsThatReadAsZeroRunEverySteps) {
  // Only a whole, non-negative number counts as a version. A missing key, the string "3", -1, 2.5
  // and null read as 0, and so does 3.0, because it is written with a fraction: its manifest goes
  // through all six steps, not just the last three.
  for (std::string_view manifest : {R"({"name":"P"})", R"({"name":"P","schemaVersion":"3"})",
                                    R"({"name":"P","schemaVersion":-1})", R"({"name":"P","schemaVersion":2.5})",
                                    R"({"name":"P","schemaVersion":3.0})", R"({"name":"P","schemaVersion":null})"}) {
    ProjectDocuments documents = with_manifest(manifest);
    EXPECT_EQ(applied(run_migrations(documents)), kAllSteps) << manifest;
    // The old value is replaced whatever its type was, and the new one is written as the integer
    // 6.
    EXPECT_EQ(compact(*documents.manifest.find("schemaVersion")), "6");
  }
}

TEST(MigrationRunner, CurrentVersionChangesNothing) {
  ProjectDocuments documents = with_manifest(R"({"schemaVersion":6,"name":"P"})");
  // A board with columns and no sections is what the last step would change, so a step run by
  // mistake shows up in the comparison with the copy.
  documents.boards["Plot"] = parse(R"({"id":"b","columns":[]})");
  const ProjectDocuments before = documents;
  EXPECT_TRUE(applied(run_migrations(documents)).empty());
  EXPECT_TRUE(same(documents, before));
}

// The first case is one above the newest known version. The second is 2 to the power 32, which
// would become 0 if it were cut to 32 bits, and the project would then be upgraded as if it were
// the oldest format; the message has to show the full number.
TEST(MigrationRunner, NewerVersionIsRefusedBeforeAnyChange) {
  for (auto [manifest, text] : std::vector<std::pair<std::string_view, std::string_view>>{
           {R"({"schemaVersion":7})", "this project uses format version 7; this build of Norvi understands up to version 6"},
           {R"({"schemaVersion":4294967296})",
            "this project uses format version 4294967296; this build of Norvi understands up to version 6"}}) {
    ProjectDocuments documents = with_manifest(manifest);
    const ProjectDocuments before = documents;
    EXPECT_EQ(failure(run_migrations(documents)), text);
    EXPECT_TRUE(same(documents, before));
  }
}

// Reports success but leaves the version where it was.
MigrationStatus leaves_version(ProjectDocuments&) { return std::nullopt; }
// Reports success and moves from 0 straight past the versions 1 and 2.
MigrationStatus jumps_to_three(ProjectDocuments& documents) {
  documents.set_schema_version(3);
  return std::nullopt;
}

// The runner also takes a list of steps in place of the built-in one; an entry holds the version
// it starts from, its name and its function. These lists break the rule that a run must move
// forward, step by step, to the current version.
TEST(MigrationRunner, RegistryGuards) {
  const ProjectMigration stuck[] = {{0, "stuck step", &leaves_version}};
  ProjectDocuments documents = with_manifest("{}");
  EXPECT_EQ(failure(run_migrations(documents, stuck)), "migration \"stuck step\" left the project at version 0");

  // After the jump the project stands at 3, which is below 6, and the list has no step that starts
  // there. The run has to end in an error, or a half-upgraded project would pass for a finished
  // one.
  const ProjectMigration gap[] = {{0, "jump", &jumps_to_three}};
  documents = with_manifest("{}");
  EXPECT_EQ(failure(run_migrations(documents, gap)), "no migration upgrades project format version 3");
}

// An array is valid JSON but has no version to read, so the run starts at step 0 and it is that
// step which reports the manifest, by its path inside the project.
TEST(MigrationRunner, ManifestThatIsNoObjectFailsInTheFirstStep) {
  ProjectDocuments documents = with_manifest("[1]");
  EXPECT_EQ(failure(run_migrations(documents)),
            "migration \"preview format to v1\" cannot read .norvi/project.json: expected an object");
}

// ---- 0 to 1

TEST(MigratePreview, ManifestBoardsAndCards) {
  // An existing name wins over the older title, and both title and version are gone afterwards.
  ProjectDocuments documents = with_manifest(R"({"title":"Old","name":"Kept","version":"0.2"})");
  // The list of card ids becomes placements. In c1 the number 5 is dropped and "a" and "b" stay in
  // order; in c2 cardIds is no list, which gives no placements and also discards the "z" given
  // beside it; c3 has neither key and gets an empty list.
  documents.boards["Plot"] = parse(R"({"id":"b","swimlanes":[
      {"id":"c1","cardIds":["a",5,"b"]},
      {"id":"c2","cardIds":"a","placements":[{"cardId":"z"}]},
      {"id":"c3"}]})");
  // With both keys present the columns win and the swimlanes are dropped. A settings value of null
  // counts as present, so no defaults are put in its place.
  documents.boards["Both"] = parse(R"({"id":"b2","swimlanes":[{"id":"s"}],"columns":[],"settings":null})");
  // An existing id is kept and the uid beside it removed; card "two" has only a uid, which becomes
  // its id. Missing fields become an empty object, existing ones stay.
  documents.cards["one"] = {parse(R"({"uid":"u","id":"kept"})"), "body"};
  documents.cards["two"] = {parse(R"({"uid":"u2","fields":{"x":1}})"), ""};
  ASSERT_FALSE(migrate_preview_to_v1(documents));

  EXPECT_EQ(compact(documents.manifest), R"({"name":"Kept","schemaVersion":1})");
  EXPECT_EQ(compact(documents.boards["Plot"]),
            R"({"columns":[{"id":"c1","placements":[{"cardId":"a"},{"cardId":"b"}]},)"
            R"({"id":"c2","placements":[]},{"id":"c3","placements":[]}],"fieldSchemas":[],"id":"b",)"
            R"("settings":{"cardFaceFields":[],"emphasizedFields":[]}})");
  EXPECT_EQ(compact(documents.boards["Both"]), R"({"columns":[],"fieldSchemas":[],"id":"b2","settings":null})");
  EXPECT_EQ(compact(documents.cards["one"].frontmatter), R"({"fields":{},"id":"kept"})");
  EXPECT_EQ(compact(documents.cards["two"].frontmatter), R"({"fields":{"x":1},"id":"u2"})");
  EXPECT_EQ(documents.cards["one"].body, "body");
}

// The text names the part that failed: the board, its columns, one column, or a card's
// frontmatter. A board without columns and one whose columns are of the wrong type give the same
// text.
TEST(MigratePreview, ShapeFailures) {
  struct Case {
    std::string_view board;
    std::string_view card;
    std::string_view text;
  };
  const Case cases[] = {
      {R"([1])", "{}", "migration \"preview format to v1\" cannot read boards/Plot: expected an object"},
      {R"({"id":"b"})", "{}", "migration \"preview format to v1\" cannot read boards/Plot columns: expected an object"},
      {R"({"columns":{}})", "{}", "migration \"preview format to v1\" cannot read boards/Plot columns: expected an object"},
      {R"({"columns":[3]})", "{}", "migration \"preview format to v1\" cannot read boards/Plot column: expected an object"},
      {R"({"columns":[]})", "null", "migration \"preview format to v1\" cannot read cards/Ghost frontmatter: expected an object"},
  };
  for (const Case& c : cases) {
    ProjectDocuments documents = with_manifest("{}");
    documents.boards["Plot"] = parse(c.board);
    documents.cards["Ghost"] = {parse(c.card), ""};
    EXPECT_EQ(failure(migrate_preview_to_v1(documents)), c.text) << c.board;
  }
}

// ---- 1 to 2, 2 to 3, 3 to 4

TEST(MigrateScreenplay, DefaultsOnlyWhatIsMissing) {
  // The typography setting is missing and becomes true; the screenplayMode already there is left
  // alone.
  ProjectDocuments documents = with_manifest(R"({"screenplayMode":true})");
  ASSERT_FALSE(migrate_v1_to_v2(documents));
  EXPECT_EQ(compact(documents.manifest), R"({"industryScreenplayTypography":true,"schemaVersion":2,"screenplayMode":true})");
}

// The role has to be exactly "story": with a capital letter the board is passed over. A false
// already chosen is kept, null is treated as missing and becomes true, and a board without
// settings gets the default ones with the flag added.
TEST(MigrateStoryTabs, OnlyStoryBoards) {
  struct Case {
    std::string_view board;
    std::string_view settings_after;  // compact "settings", or "-" when absent
  };
  const Case cases[] = {
      {R"({"role":"story","settings":{"alwaysOpenCardsAsTabs":false}})", R"({"alwaysOpenCardsAsTabs":false})"},
      {R"({"role":"story","settings":{"alwaysOpenCardsAsTabs":null}})", R"({"alwaysOpenCardsAsTabs":true})"},
      {R"({"role":"story"})", R"({"alwaysOpenCardsAsTabs":true,"cardFaceFields":[],"emphasizedFields":[]})"},
      {R"({"role":"Story"})", "-"},
      {R"({"role":"notes"})", "-"},
  };
  for (const Case& c : cases) {
    ProjectDocuments documents = with_manifest("{}");
    documents.boards["B"] = parse(c.board);
    ASSERT_FALSE(migrate_v2_to_v3(documents));
    // The lookup gives a null pointer for an absent key, which tells a board that got no settings
    // from one whose settings are empty.
    const json::Value* settings = documents.boards["B"].find("settings");
    EXPECT_EQ(settings ? compact(*settings) : "-", c.settings_after) << c.board;
  }
  // Settings that are present but no object stop the step with an error; they are not replaced by
  // defaults.
  ProjectDocuments documents = with_manifest("{}");
  documents.boards["B"] = parse(R"({"role":"story","settings":[]})");
  EXPECT_EQ(failure(migrate_v2_to_v3(documents)),
            "migration \"v2 to v3 story always open cards as tabs\" cannot read boards/B settings: expected an object");
}

// What counts is whether the key is there, not what it holds: an empty projectId stays empty.
TEST(MigrateProjectId, AddsAnIdOnlyWhenMissing) {
  ProjectDocuments documents = with_manifest(R"({"projectId":""})");
  ASSERT_FALSE(migrate_v3_to_v4(documents));
  EXPECT_EQ(compact(*documents.manifest.find("projectId")), R"("")");
  documents = with_manifest("{}");
  ASSERT_FALSE(migrate_v3_to_v4(documents));
  // The generated id cannot be known beforehand, so only its length of 21 is checked.
  EXPECT_EQ(documents.manifest.find("projectId")->as_string().size(), 21u);
}

// ---- 4 to 5

std::string items_after(std::string_view timeline) {
  ProjectDocuments documents = with_manifest("{}");
  // The timeline text is spliced in as it stands, so a case may be any JSON value: "null" gives a
  // board of {"timeline":null}.
  documents.boards["T"] = parse(std::string(R"({"timeline":)") + std::string(timeline) + "}");
  MigrationStatus failed = migrate_v4_to_v5(documents);
  // The error text is returned in place of the items, which lets one table hold both the good and
  // the failing timelines.
  if (failed) return failed->text();
  return compact(*documents.boards["T"].find("timeline"));
}

// Placements are sorted by sortKey, and a label is put in where the section changes. In the third
// case the second "a" is dropped before its section s2 can open, so "b" stays in the first run of
// s1; "e" opens s1 again, and as the id is taken its label becomes "s1-2". A section nobody
// declared gives no label, label texts are trimmed, and an empty one falls back to the id.
TEST(MigrateTimeline, ItemsFromSectionsAndPlacements) {
  struct Case {
    std::string_view timeline;
    std::string_view after;
  };
  // In the fourth case a sortIndex that is missing or no whole number counts as 0. The order is
  // therefore -1 for "first", then the three entries at 0 in their given order (2.5, the bare 7
  // and "x"), then 1 for "late". A placement without a card id makes no item and does not place
  // its section.
  const Case cases[] = {
      {R"({"orientation":"horizontal"})", R"({"items":[],"orientation":"horizontal"})"},
      // sort keys b, a, none: none first; equal keys keep their order
      {R"({"placements":[{"cardId":"b","sortKey":"b"},{"cardId":"a","sortKey":"a"},{"cardId":"n"},{"cardId":"a2","sortKey":"a"}]})",
       R"({"items":[{"cardId":"n","kind":"card"},{"cardId":"a","kind":"card"},{"cardId":"a2","kind":"card"},{"cardId":"b","kind":"card"}]})"},
      // sections s1, s2, s1 and a duplicate card that does not break the run
      {R"({"sections":[{"id":"s1","label":" One "},{"id":"s2","label":""}],"placements":[
          {"cardId":"a","sectionId":"s1","sortKey":"1"},{"cardId":"a","sectionId":"s2","sortKey":"2"},
          {"cardId":"b","sectionId":"s1","sortKey":"3"},{"cardId":"c","sectionId":"s2","sortKey":"4"},
          {"cardId":"d","sortKey":"5"},{"cardId":"e","sectionId":"s1","sortKey":"6"},{"cardId":"f","sectionId":"nope","sortKey":"7"}]})",
       R"({"items":[{"id":"s1","kind":"label","text":"One"},{"cardId":"a","kind":"card"},{"cardId":"b","kind":"card"},)"
       R"({"id":"s2","kind":"label","text":"s2"},{"cardId":"c","kind":"card"},{"cardId":"d","kind":"card"},)"
       R"({"id":"s1-2","kind":"label","text":"One"},{"cardId":"e","kind":"card"},{"cardId":"f","kind":"card"}]})"},
      // unplaced sections at the end by sortIndex; no id and no label; an item that is no object
      {R"({"sections":[{"sortIndex":2.5},{"id":"late","sortIndex":1},{"id":"first","sortIndex":-1},7,{"label":"x"}],
          "placements":[5,{"sectionId":"late"}]})",
       R"({"items":[{"id":"first","kind":"label","text":"first"},{"id":"timeline-label","kind":"label","text":"timeline-label"},)"
       R"({"id":"timeline-label-2","kind":"label","text":"timeline-label"},{"id":"timeline-label-3","kind":"label","text":"x"},)"
       R"({"id":"late","kind":"label","text":"late"}]})"},
      // already in the item form (an interrupted earlier rewrite): kept
      {R"({"items":[{"kind":"card","cardId":"a"}],"zoom":2})", R"({"items":[{"cardId":"a","kind":"card"}],"zoom":2})"},
      {"null", "migration \"v4 to v5 timeline items\" cannot read boards/T timeline: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(items_after(c.timeline), c.after) << c.timeline;
}

TEST(MigrateTimeline, StoryDatesMoveIntoTheStoryDateField) {
  ProjectDocuments documents = with_manifest("{}");
  // The field is looked for by its label "Story date", which is not here, while the key it would
  // take is used by another field. The new field therefore gets the key "storydate2".
  documents.fields = parse(R"({"fields":[{"key":"storydate","label":"Other","kind":{"type":"text"}}]})");
  // Five outcomes: k1's date is trimmed, k2 already has a value and keeps it, k3's blank date is
  // ignored, "ghost" has no card and is passed over, and k4's blank value is filled with "1904".
  documents.boards["A"] = parse(R"({"timeline":{"placements":[
      {"cardId":"k1","storyDate":" 1901-01-02 "},{"cardId":"k2","storyDate":"1902"},{"cardId":"k3","storyDate":"  "},
      {"cardId":"ghost","storyDate":"1903"},{"cardId":"k4","storyDate":"1904"}]}})");
  // A second date for k1 from another board; the card is expected to keep the one from board A.
  documents.boards["B"] = parse(R"({"timeline":{"placements":[{"cardId":"k1","storyDate":"later"}]}})");
  documents.boards["K"] = parse(R"({"columns":[]})");
  // Cards are stored by stem but placements name them by the id in their frontmatter, so "k1" has
  // to be found under the stem "1".
  documents.cards["1"] = {parse(R"({"id":"k1"})"), "one"};
  documents.cards["2"] = {parse(R"({"id":"k2","fields":{"storydate2":"kept"}})"), "two"};
  documents.cards["3"] = {parse(R"({"id":"k3","fields":{}})"), ""};
  documents.cards["4"] = {parse(R"({"id":"k4","fields":{"storydate2":" "}})"), ""};
  ASSERT_FALSE(migrate_v4_to_v5(documents));
  EXPECT_EQ(compact(documents.fields),
            R"({"fields":[{"key":"storydate","kind":{"type":"text"},"label":"Other"},)"
            R"({"key":"storydate2","kind":{"type":"text"},"label":"Story date"}]})");
  EXPECT_EQ(compact(documents.cards["1"].frontmatter), R"({"fields":{"storydate2":"1901-01-02"},"id":"k1"})");
  EXPECT_EQ(compact(documents.cards["2"].frontmatter), R"({"fields":{"storydate2":"kept"},"id":"k2"})");
  EXPECT_EQ(compact(documents.cards["3"].frontmatter), R"({"fields":{},"id":"k3"})");
  EXPECT_EQ(compact(documents.cards["4"].frontmatter), R"({"fields":{"storydate2":"1904"},"id":"k4"})");
  EXPECT_EQ(compact(documents.boards["K"]), R"({"columns":[]})");
  EXPECT_EQ(compact(*documents.manifest.find("schemaVersion")), "5");
}

TEST(MigrateTimeline, ExistingStoryDateFieldAndFailures) {
  ProjectDocuments documents = with_manifest("{}");
  // Here a field with the right label exists under the key "when". The date goes to that key and
  // no second field is added.
  documents.fields = parse(R"({"fields":[{"key":"when","label":"Story date","kind":{"type":"text"}}]})");
  documents.boards["A"] = parse(R"({"timeline":{"placements":[{"cardId":"k1","storyDate":"1901"}]}})");
  documents.cards["1"] = {parse(R"({"id":"k1"})"), ""};
  ASSERT_FALSE(migrate_v4_to_v5(documents));
  EXPECT_EQ(compact(documents.cards["1"].frontmatter), R"({"fields":{"when":"1901"},"id":"k1"})");
  EXPECT_EQ(documents.fields.find("fields")->as_array().size(), 1u);

  // The first two cases spoil the fields document, the third the card that has to take the date.
  // All of them use the same timeline, whose one date makes the step look at both.
  struct Case {
    std::string_view fields;
    std::string_view card;
    std::string_view text;
  };
  const Case cases[] = {
      {"[]", R"({"id":"k1"})", "migration \"v4 to v5 timeline items\" cannot read .norvi/fields.json: expected an object"},
      {R"({"fields":{}})", R"({"id":"k1"})",
       "migration \"v4 to v5 timeline items\" cannot read .norvi/fields.json fields: expected an object"},
      {R"({})", R"({"id":"k1","fields":[]})", "migration \"v4 to v5 timeline items\" cannot read cards/1 fields: expected an object"},
  };
  for (const Case& c : cases) {
    // Everything is set again each round, because a failed step may already have changed some of
    // the documents.
    documents = with_manifest("{}");
    documents.fields = parse(c.fields);
    documents.boards["A"] = parse(R"({"timeline":{"placements":[{"cardId":"k1","storyDate":"1901"}]}})");
    documents.cards["1"] = {parse(c.card), ""};
    EXPECT_EQ(failure(migrate_v4_to_v5(documents)), c.text);
  }
  // Without story dates the fields document is not looked at.
  documents = with_manifest("{}");
  documents.fields = parse("[]");
  documents.boards["A"] = parse(R"({"timeline":{"placements":[{"cardId":"k1"}]}})");
  EXPECT_FALSE(migrate_v4_to_v5(documents));
  EXPECT_EQ(compact(documents.fields), "[]");
}

// ---- 5 to 6

TEST(MigrateSections, RootSectionAroundTheColumns) {
  ProjectDocuments documents = with_manifest("{}");
  // Ids are taken over as they are, so the number 7 stays in the list; the object without an id
  // and the bare 3 are left out.
  documents.boards["A"] = parse(R"({"columns":[{"id":"c1"},{"name":"no id"},{"id":7},3,{"id":"c2"}]})");
  // Columns that are no list do not fail this step, they give a section without columns. Boards C
  // and D must stay as they are: one is a timeline, the other already has a sections key, even
  // though it is null.
  documents.boards["B"] = parse(R"({"columns":{}})");
  documents.boards["C"] = parse(R"({"kind":"timeline","columns":[{"id":"c"}]})");
  documents.boards["D"] = parse(R"({"sections":null})");
  ASSERT_FALSE(migrate_v5_to_v6(documents));
  const json::Value& a = *documents.boards["A"].find("sections");
  EXPECT_EQ(a.find("id")->as_string().size(), 21u);
  EXPECT_EQ(compact(*a.find("name")), R"("")");
  EXPECT_EQ(compact(*a.find("children")), R"({"columnIds":["c1",7,"c2"],"type":"columns"})");
  const json::Value& b = *documents.boards["B"].find("sections");
  EXPECT_EQ(compact(*b.find("children")), R"({"columnIds":[],"type":"columns"})");
  // Each board gets an id of its own for its root section.
  EXPECT_NE(a.find("id")->as_string(), b.find("id")->as_string());
  EXPECT_EQ(documents.boards["C"].find("sections"), nullptr);
  EXPECT_EQ(compact(documents.boards["D"]), R"({"sections":null})");

  // This second run passes over the boards already handled and stops at the one that is no object.
  documents.boards["E"] = parse("true");
  EXPECT_EQ(failure(migrate_v5_to_v6(documents)),
            "migration \"v5 to v6 board sections\" cannot read boards/E: expected an object");
}

TEST(MigrationHelpers, RenameAndUniqueIds) {
  // When both keys exist the value already under the new one wins and the old key is removed,
  // giving 2 and not 1. Only when the new key is free does the value move.
  json::Value object = parse(R"({"from":1,"to":2})");
  rename_json_key(object.as_object(), "from", "to");
  EXPECT_EQ(compact(object), R"({"to":2})");
  rename_json_key(object.as_object(), "to", "moved");
  EXPECT_EQ(compact(object), R"({"moved":2})");
  // The function adds each id it gives out to this set, so the same wish gives "s", then "s-2",
  // then "s-3".
  std::set<std::string> used;
  EXPECT_EQ(unique_item_id("s", used), "s");
  EXPECT_EQ(unique_item_id("s", used), "s-2");
  EXPECT_EQ(unique_item_id("s", used), "s-3");
}

}  // namespace
}  // namespace norvi::store
