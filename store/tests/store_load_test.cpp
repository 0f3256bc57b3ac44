/*
 * Builds project folders file by file and checks what a load answers, what it refuses and what it
 * leaves on disk. The tests put cards, boards, filters or a field catalogue into the fixture's
 * folder and then load it, either for the project or for the failure's message. Where every case
 * needs a clean folder, root_ is pointed at a fresh temporary one and the manifest is written
 * again. Hydrating, reading single cards, saving and searching run on the same store, to show that
 * what it keeps between calls agrees with the files.
 */
#include "store/store_load.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "aids/text/file_stems.hpp"
#include "store/card_file.hpp"
#include "store/search_index.hpp"
#include "store/store_files.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::file_text;
using testing::names_in;
using testing::put_file;
namespace fs = std::filesystem;

class LoadProject : public testing::ProjectFolderTest {};

// The id inside is ghost whatever file name it is put under, which lets tests separate the two.
constexpr std::string_view kGhostCard = "---\nid: ghost\ntitle: Ghost\n---\n\nThe keeper saw a light.\n";

TEST_F(LoadProject, WithoutManifestIsNotAProject) {
  fs::remove(at(".norvi/project.json"));
  EXPECT_EQ(load_failure(), root_.string() + " is not a Norvi project (no .norvi/project.json)");
  // A folder under the manifest's name counts as no manifest, so the mere existence of the path is
  // not enough.
  fs::create_directories(at(".norvi/project.json"));
  EXPECT_EQ(load_failure(), root_.string() + " is not a Norvi project (no .norvi/project.json)");
  // The kind is checked beside the text, so that code can tell this failure from others without
  // reading the message.
  EXPECT_EQ(load_project(root_).error().kind(), ProjectStoreError::Kind::NotAProject);
}

// Work done beside what the store keeps of a loaded project sees the project the load answers,
// once, and a load that fails calls it not at all; the first save after it finds what was kept.
TEST_F(LoadProject, WorkDoneMeanwhileSeesTheLoadedProjectOnlyWhenTheLoadSucceeds) {
  put("cards/Harbor.md", "---\nid: harbor\ntitle: Harbor\n---\n\nThe harbor at dawn.\n");
  std::vector<model::Project> seen;
  StoreResult<model::Project> loaded =
      store_->load_project_meanwhile(root_, [&](const model::Project& project, const LoadedCardFiles& files) {
        // The work gets one loaded file for each card of the project.
        EXPECT_EQ(files.size(), project.cards.size());
        seen.push_back(project);
      });
  ASSERT_TRUE(loaded) << loaded.message();
  // Asserted before front(), which needs an element.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.front(), *loaded);
  // An ordinary load of the same folder has to give an equal project.
  EXPECT_EQ(*loaded, load());
  model::Project renamed = *loaded;
  ASSERT_TRUE(store_->hydrate_card_bodies(root_, renamed));
  renamed.cards.front().title = "Harbor at dawn";
  ASSERT_TRUE(store_->save_changes(root_, *loaded, renamed));
  // The new title gives the stem Harbor-at-dawn, with hyphens for spaces. The exact list also
  // shows that Harbor.md is gone, so the save knew which file held the card.
  EXPECT_THAT(names_in(at("cards")), ElementsAre("Harbor-at-dawn.md"));

  // A lone brace is not complete JSON, so this load fails although the store has already loaded
  // the same folder once.
  put(".norvi/project.json", "{");
  seen.clear();
  StoreResult<model::Project> failed =
      store_->load_project_meanwhile(root_, [&](const model::Project& project, const LoadedCardFiles& files) {
        EXPECT_EQ(files.size(), project.cards.size());
        seen.push_back(project);
      });
  ASSERT_FALSE(failed);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(failed.message(), load_failure());
}

TEST_F(LoadProject, ManifestAloneLoadsEmptyAndBuildsTheIndexMarker) {
  const model::Project project = load();
  EXPECT_EQ(project.id, "proj");
  EXPECT_EQ(project.name, "Harbor Lights");
  EXPECT_TRUE(project.boards.empty());
  EXPECT_TRUE(project.cards.empty());
  EXPECT_TRUE(project.fields.empty());
  // Even a project with no cards gets its index file from the load, so readiness does not depend
  // on there being something to search.
  EXPECT_TRUE(fs::is_regular_file(at(".norvi/search.sqlite")));
  EXPECT_TRUE(store_->index_ready(root_));
  EXPECT_FALSE(fs::exists(at("cards")));  // reading creates no entity folder
}

TEST_F(LoadProject, ListsOnlyEntityFilesDirectlyInsideTheFolders) {
  // The extension is matched without regard to case, while the stem keeps its own, as the check
  // for Plot shows.
  put("boards/Plot.JSON", R"({"id": "b-plot", "name": "Plot", "columns": [], "settings": {}})");
  // This content and that of the next files would not parse as a board, so a load that succeeds
  // shows they were not read.
  put("boards/.draft.json", "not json");
  put("boards/notes.txt", "not json");
  // A folder is passed over even when its name ends in the right extension, and the listing does
  // not go down into deeper.
  fs::create_directories(at("boards/old.json"));
  put("boards/deeper/inner.json", "not json");

  StoreResult<StemPaths> listed = list_entity_files(at("boards"), "json");
  ASSERT_TRUE(listed) << listed.message();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->begin()->first, "Plot");
  const model::Project project = load();
  ASSERT_EQ(project.boards.size(), 1u);
  EXPECT_EQ(project.boards[0].id, "b-plot");
}

// The files sync tools, editors and Office programs leave beside the cards, whatever they hold,
// are no cards: the project opens without them and they stay as they are. Every beginning of
// such a name the listing knows is tried.
TEST_F(LoadProject, OtherProgramsFilesInTheCardsFolderAreNoCards) {
  put("cards/Harbour.md", kGhostCard);
  std::vector<std::string> names = {".DS_Store", ".~lock.Harbour.md#", ".syncthing.Harbour.md.tmp",
                                    "Harbour.md.icloud", ".Harbour.md.swp"};
  for (const std::string_view start : aids::kPassedOverStemStarts) names.push_back(std::string(start) + "Harbour.md");
  // The first byte is a string of its own because the a of author is a hex digit and would be
  // drawn into the escape. The zeros are made by count, as a literal would end at the first one.
  // The 162 bytes open with no frontmatter fence, so taking one of these files for a card would
  // fail the load.
  const std::string owner = std::string("\x06") + "author" + std::string(155, '\0');
  for (const std::string& name : names) put("cards/" + name, owner);
  StoreResult<StemPaths> listed = list_entity_files(at("cards"), "md");
  ASSERT_TRUE(listed) << listed.message();
  EXPECT_EQ(listed->size(), 1u);
  const model::Project project = load();
  ASSERT_EQ(project.cards.size(), 1u);
  EXPECT_EQ(project.cards[0].id, "ghost");
  for (const std::string& name : names) EXPECT_EQ(text("cards/" + name), owner) << name;
}

TEST_F(LoadProject, DecodesBoardsFiltersCardsAndFields) {
  put(".norvi/fields.json", R"({"fields": [{"key": "status", "label": "Status", "kind": {"type": "text"}}]})");
  // Ids, names and file names would each sort the three boards differently from the b2, b1, b3
  // expected below, so that order has to come from the manifest.
  put("boards/b.json", R"({"id": "b2", "name": "Zeta", "columns": [{"id": "A", "name": "A", "placements": []},
      {"id": "B", "name": "B", "placements": []}], "settings": {},
      "fieldSchemas": [{"key": "pov", "label": "POV", "kind": {"type": "text"}},
                       {"key": "status", "label": "Other", "kind": {"type": "flag"}}]})");
  put("boards/a.json", R"({"id": "b1", "name": "Alpha", "columns": [], "settings": {}})");
  put("boards/c.json", R"({"id": "b3", "name": "Beta", "columns": [], "settings": {}})");
  put(".norvi/project.json",
      R"({"schemaVersion": 6, "projectId": "proj", "name": "Harbor Lights", "boardOrder": ["b2", "missing", "b1"]})");
  // A filter without an id and one that does not parse are both left out while the load goes on; a
  // board that does not parse fails it.
  put("filters/no-id.json", R"({"name": "Loose", "criteria": []})");
  put("filters/bad.json", "{");
  put("filters/good.json", R"({"id": "f1", "name": "Drafts", "criteria": []})");
  // Status is a label here and its value moves to the key status. POV is a label too, but pov has
  // a value of its own, so Ada stays and Mina is dropped.
  put("cards/ghost.md", "---\nid: ghost\ntitle: Ghost\nfields:\n  Status: draft\n  POV: Mina\n  pov: Ada\n---\n\nBody\n");

  const model::Project project = load();
  ASSERT_EQ(project.boards.size(), 3u);
  // The order names b2, then missing, which no board has and which is skipped, then b1. Not being
  // named, b3 comes last.
  EXPECT_EQ(project.boards[0].id, "b2");
  EXPECT_EQ(project.boards[1].id, "b1");
  EXPECT_EQ(project.boards[2].id, "b3");
  // The file gives b2 columns but no sections, so the load makes an unnamed one that takes in both
  // columns in their order.
  ASSERT_TRUE(project.boards[0].sections.has_value());
  EXPECT_EQ(project.boards[0].sections->name, "");
  EXPECT_THAT(project.boards[0].sections->collect_column_ids(), ElementsAre("A", "B"));
  // There are two fields and not three: status is defined in both the catalogue and the board but
  // counts once, and pov joins after it.
  ASSERT_EQ(project.fields.size(), 2u);
  EXPECT_EQ(project.fields[1].key, "pov");
  EXPECT_EQ(project.fields[0].kind, model::FieldKind::text());  // the catalogue's definition wins
  ASSERT_EQ(project.filters.size(), 1u);
  EXPECT_EQ(project.filters[0].id, "f1");
  EXPECT_TRUE(fs::exists(at("filters/no-id.json")));
  ASSERT_EQ(project.cards.size(), 1u);
  const model::Card& ghost = project.cards[0];
  // Neither the blank line after the fence nor the last line end belongs to the body.
  EXPECT_EQ(ghost.body, "Body");
  EXPECT_EQ(ghost.fields.at("status"), model::FieldValue(std::string("draft")));
  EXPECT_EQ(ghost.fields.at("pov"), model::FieldValue(std::string("Ada")));  // the key's value wins
  EXPECT_EQ(ghost.fields.count("POV"), 0u);

  // Sections made on load are not written back, and every load makes the same: two readings of
  // an unchanged folder are one project (a fresh id each time made every untouched board look
  // changed to whatever compares them).
  EXPECT_EQ(file_text(at("boards/b.json")).find("sections"), std::string::npos);
  const model::Project again = load();
  EXPECT_EQ(again.boards[0].sections->id, project.boards[0].sections->id);
  // Ids that repeat from load to load must still differ between boards.
  EXPECT_NE(again.boards[1].sections->id, project.boards[0].sections->id);
}

// Every JSON record of a project saved by another editor with a byte-order mark before it (and
// CRLF line ends) reads as it does without.
TEST_F(LoadProject, JsonRecordsWithAByteOrderMarkReadAsWithout) {
  const std::pair<std::string_view, std::string_view> files[] = {
      {".norvi/project.json", R"({"schemaVersion": 6, "projectId": "proj", "name": "Harbor Lights"})"},
      {".norvi/fields.json", R"({"fields": [{"key": "status", "label": "Status", "kind": {"type": "text"}}]})"},
      {"boards/a.json", R"({"id": "b1", "name": "Alpha", "columns": [{"id": "A", "name": "A", "placements": []}], "settings": {}})"},
      {"filters/good.json", R"({"id": "f1", "name": "Drafts", "criteria": []})"},
  };
  // All files go in plain first, and the loop then marks one at a time, so that a failure points
  // at a single path.
  for (const auto& [path, text] : files) put(path, text);
  const model::Project plain = load();
  for (const auto& [path, text] : files) {
    std::string crlf;
    // A line break after a comma is mere whitespace to JSON. No string in these files holds a
    // comma, so the values stay the same.
    for (char c : text) crlf += c == ',' ? std::string(",\r\n") : std::string(1, c);
    // EF BB BF is the byte-order mark in UTF-8.
    put(path, "\xEF\xBB\xBF" + crlf);
    const model::Project marked = load();
    EXPECT_EQ(marked.name, plain.name) << path;
    ASSERT_EQ(marked.boards.size(), 1u) << path;
    EXPECT_EQ(marked.boards[0].name, "Alpha") << path;
    ASSERT_EQ(marked.filters.size(), 1u) << path;
    ASSERT_EQ(marked.fields.size(), 1u) << path;
    // Put back plain, so that the next round again has just one marked file.
    put(path, text);
  }
}

TEST_F(LoadProject, TimelineProblemsFailWithTheBoardFile) {
  struct Case {
    const char* items;
    const char* message;
  };
  // An empty label id and a repeated one share a message, and a label text of two spaces counts as
  // missing.
  const Case cases[] = {
      {R"([{"kind": "card", "cardId": "x"}, {"kind": "card", "cardId": "x"}])",
       "a card can occur only once on a timeline"},
      {R"([{"kind": "label", "id": "", "text": "Day"}])", "timeline label ids must be non-empty and unique"},
      {R"([{"kind": "label", "id": "l", "text": "A"}, {"kind": "label", "id": "l", "text": "B"}])",
       "timeline label ids must be non-empty and unique"},
      {R"([{"kind": "label", "id": "l", "text": "  "}])", "timeline label text is required"},
  };
  for (const Case& c : cases) {
    // The file is written as time.JSON but the message names time.json: the reported path carries
    // the extension in lower case.
    put("boards/time.JSON", std::string(R"({"id": "t", "name": "Time", "kind": "timeline", "columns": [],
        "settings": {}, "timeline": {"items": )") + c.items + "}}");
    EXPECT_EQ(load_failure(), "cannot access " + (root_ / "boards" / "time.json").string() + ": " + c.message)
        << c.items;
  }
}

TEST_F(LoadProject, BadFilesFailWithTheirPathAndNothingIsWritten) {
  struct Case {
    const char* file;
    std::string content;
    std::string expected_start;  // "@" stands for the project root
  };
  // The rows fail at different stages of reading: the bytes as UTF-8, the fence, the YAML or JSON
  // syntax, and last the fields a record needs. Those that end in a colon stop before the detail
  // that follows, which is why only the start of the message is compared.
  const std::vector<Case> cases = {
      {"cards/open.md", "---\nid: a\ntitle: A\n",
       "@/cards/open.md is not valid a card file: expected YAML frontmatter fenced by --- lines"},
      {"cards/yaml.md", "---\nid: [\n---\n", "@/cards/yaml.md is not valid YAML frontmatter: "},
      {"cards/noid.MD", "---\ntitle: A\n---\n", "@/cards/noid.md is not valid card frontmatter: missing field `id`"},
      {"cards/empty.md", "---\n---\n", "@/cards/empty.md is not valid card frontmatter: "},
      {"cards/bytes.md", "---\nid: a\ntitle: caf\xE9\n---\n",
       "cannot access @/cards/bytes.md: stream did not contain valid UTF-8"},
      {"boards/plot.json", "\xFF{}", "cannot access @/boards/plot.json: stream did not contain valid UTF-8"},
      {"boards/plot.json", "{\"id\": ", "@/boards/plot.json is not valid JSON: "},
      {"boards/plot.json", "{\"id\": 3}", "@/boards/plot.json is not valid a board file: "},
      {".norvi/project.json", "{\"schemaVersion\": 6}", "@/.norvi/project.json is not valid a Norvi manifest: "},
      {".norvi/fields.json", "[1,", "@/.norvi/fields.json is not valid JSON: "},
  };
  for (const Case& c : cases) {
    // Each row gets its own folder, or the bad file of one row would fail the load of the next.
    // The manifest goes in before the row's file, so that the row about the manifest overwrites
    // it.
    testing::TempFolder fresh;
    root_ = fresh.path() / "p";
    put(".norvi/project.json", testing::kManifestV6);
    put(c.file, c.content);
    std::string expected = c.expected_start;
    // Every row needs an @: without one, find answers npos and replace throws.
    expected.replace(expected.find('@'), 1, root_.string());
    const std::string message = load_failure();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
    EXPECT_EQ(file_text(at(c.file)), c.content);
    // A catalogue that is not JSON at all fails the load and is not set aside. One that parses but
    // has the wrong shape is treated otherwise, as the test of the unreadable catalogue shows.
    EXPECT_EQ(names_in(at(".norvi")).count("fields.json.corrupt"), 0u);
  }
}

// A file another editor saved in another encoding, or with the line ends of another system, fails
// the opening as any unreadable file does, named, with what its bytes look like in the message; it
// is neither converted nor rewritten.
TEST_F(LoadProject, FilesInAnotherEncodingAreNamedWithWhatTheyLookLike) {
  // Giving each char a zero byte beside it is valid UTF-16 for code points up to 0xFF, which is
  // all the texts here hold: 0xE9 becomes E9 00 in little-endian order.
  const auto utf16 = [](std::string_view text, bool big_endian, std::string_view mark) {
    std::string out(mark);
    for (char c : text) out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  // The byte 0xE9 is an accented e in Latin-1, but before a line end it is not valid UTF-8. It
  // stands in the title, the third line counting the fence, and the message for the unconverted
  // card names that line.
  const std::string card = "---\nid: a\ntitle: Caf\xE9\n---\n\nThe harbour.\n";
  const std::string board = R"({"id": "b", "name": "Plot", "columns": []})";
  const std::vector<std::pair<std::string, std::string>> encodings = {
      {utf16(card, false, "\xFF\xFE"), "it is UTF-16 text (little-endian, with a byte-order mark)"},
      {utf16(card, true, "\xFE\xFF"), "it is UTF-16 text (big-endian, with a byte-order mark)"},
      {utf16(card, false, ""), "it looks like UTF-16 text (little-endian)"},
      {card, "it looks like text in a single-byte encoding such as Windows-1252 or Latin-1 (the byte 0xE9 on line 3"},
      {"---\rid: a\rtitle: A\r---\r\rThe harbour.\r",
       "its lines end in a carriage return alone, as older Mac programs wrote them"},
  };
  // Boards are told apart as cards are. Without a mark the wording changes from what the file is
  // to what it looks like.
  const std::vector<std::pair<std::string, std::string>> boards = {
      {utf16(board, false, "\xFF\xFE"), "it is UTF-16 text (little-endian, with a byte-order mark)"},
      {utf16(board, true, ""), "it looks like UTF-16 text (big-endian)"},
  };
  // Points root_ at a new folder for each file, since put, at and load_failure follow it.
  const auto check = [&](const char* file, const std::string& bytes, const std::string& trait) {
    testing::TempFolder fresh;
    root_ = fresh.path() / "p";
    put(".norvi/project.json", testing::kManifestV6);
    put(file, bytes);
    const std::string message = load_failure();
    EXPECT_THAT(message, HasSubstr(at(file).string())) << file;
    EXPECT_THAT(message, HasSubstr(trait)) << file;
    // The bytes are compared whole, so a converted or rewritten file would fail here.
    EXPECT_EQ(file_text(at(file)), bytes) << file;
  };
  for (const auto& [bytes, trait] : encodings) check("cards/Harbour.md", bytes, trait);
  for (const auto& [bytes, trait] : boards) check("boards/plot.json", bytes, trait);
}

// A file of no bytes where a record should be (a sync tool's stand-in for a file it has not
// downloaded yet, a copy cut short) fails the opening as an unreadable file does, named, saying
// that it is empty; it is left as it is, for the sync to fill. (A filter file that does not read
// is passed over as the opening passes over any such one.)
TEST_F(LoadProject, AnEmptyRecordFileIsNamedAsEmptyAndLeftAsItIs) {
  for (const char* file : {"cards/Harbour.md", "boards/plot.json"}) {
    testing::TempFolder fresh;
    root_ = fresh.path() / "p";
    put(".norvi/project.json", testing::kManifestV6);
    put(file, "");
    const std::string message = load_failure();
    EXPECT_THAT(message, HasSubstr(at(file).string())) << file;
    // The words come from the store's own constant, so rewording the message there does not break
    // this test.
    EXPECT_THAT(message, HasSubstr(std::string(kEmptyFileWords))) << file;
    // Checked apart from the text, so that the empty text below cannot stand for a file that is
    // gone.
    EXPECT_TRUE(fs::exists(at(file))) << file;
    EXPECT_EQ(file_text(at(file)), "") << file;
  }
}

TEST_F(LoadProject, FilesAndFoldersInTheWrongPlaceAreRefused) {
  put("cards", "a file where the cards folder should be");
  EXPECT_THAT(load_failure(), HasSubstr("cannot access " + at("cards").string() + ": "));

  // The plain file has to be removed before a link can take its name.
  fs::remove(at("cards"));
  testing::TempFolder outside;
  // A readable card waits behind the link, so the refusal comes from where the folder leads and
  // not from what it holds.
  put_file(outside.path() / "elsewhere.md", kGhostCard);
  fs::create_directory_symlink(outside.path(), at("cards"));
  EXPECT_EQ(load_failure(), "cannot access " + at("cards").string() + ": the folder leads outside the project folder");
  model::Project project = model::Project::create("P");
  project.cards.push_back(testing::make_card("c1", "Elsewhere", "text"));
  // Writing is refused through the same link, and the list below shows that no card reached the
  // outer folder.
  EXPECT_FALSE(store_->write_project(root_, project));
  EXPECT_THAT(names_in(outside.path()), ElementsAre("elsewhere.md"));
}

TEST_F(LoadProject, UnreadableCatalogueLoadsWithoutFieldsAndIsKeptAside) {
  // This is valid JSON, but fields is a number where a list belongs. That costs the project its
  // fields, not its opening.
  const std::string catalogue = R"({"fields": 3})";
  put(".norvi/fields.json", catalogue);
  EXPECT_TRUE(load().fields.empty());
  EXPECT_EQ(text(".norvi/fields.json.corrupt"), catalogue);

  // A later whole write replaces the catalogue; the copy stays.
  ASSERT_TRUE(store_->write_project(root_, load()));
  // The copy is compared again because the write above must not replace it with the new catalogue.
  EXPECT_EQ(text(".norvi/fields.json.corrupt"), catalogue);
  EXPECT_NE(text(".norvi/fields.json"), catalogue);
}

TEST_F(LoadProject, DuplicateIdsLoadBothAndTheGreaterStemIsTheCardsFile) {
  put("cards/a.md", "---\nid: same\ntitle: First\n---\n\nOne\n");
  put("cards/b.md", "---\nid: same\ntitle: Second\n---\n\nTwo\n");
  // Both cards stay in the project, although a lookup by id can answer only one of them.
  EXPECT_EQ(load().cards.size(), 2u);
  StoreResult<IdPaths> by_id = entity_files_by_id(at("cards"), "md", &read_card_file_id);
  ASSERT_TRUE(by_id);
  // Stem b is greater than a, so b.md stands for the id; read_card follows the same rule and
  // answers Two.
  EXPECT_EQ(by_id->at("same"), at("cards/b.md"));
  StoreResult<CardDocument> card = store_->read_card(root_, "same");
  ASSERT_TRUE(card) << card.message();
  EXPECT_EQ(card->body, "Two");
}

TEST_F(LoadProject, ReadCardAndHydrateFindCardsByTheIdInside) {
  // The file name has nothing to do with the id, so ghost can be found only by reading the
  // frontmatter.
  put("cards/renamed by hand.md", kGhostCard);
  StoreResult<CardDocument> card = store_->read_card(root_, "ghost");
  ASSERT_TRUE(card) << card.message();
  EXPECT_EQ(card->body, "The keeper saw a light.");
  // With no file to name, the message gives the cards folder and the id that was asked for.
  EXPECT_EQ(store_->read_card(root_, "nobody").message(),
            "cannot access " + at("cards").string() + ": card nobody has no markdown file");

  model::Project project = load();
  // Emptied so that hydrating has something to put back.
  project.cards[0].body.clear();
  // This card has no file. Hydrating leaves its body empty and still succeeds, whereas read_card
  // fails for an id it cannot find.
  project.cards.push_back(testing::make_card("unsaved", "New"));
  project.cards.back().body.clear();
  ASSERT_TRUE(store_->hydrate_card_bodies(root_, project));
  EXPECT_EQ(project.cards[0].body, "The keeper saw a light.");
  EXPECT_EQ(project.cards[1].body, "");

  // A file that is no card, come while the project is open, is passed over.
  put("cards/broken.md", "---\n");
  // Emptied again, or the body from the first hydration would pass the check below. The same
  // broken file would fail a load, but hydrating an open project goes on without it.
  project.cards[0].body.clear();
  EXPECT_TRUE(store_->hydrate_card_bodies(root_, project));
  EXPECT_EQ(project.cards[0].body, "The keeper saw a light.");
}

// What a card's summary is made of, as summarising its body anew makes it.
std::tuple<std::string, std::string, std::int64_t> fresh_summary(const model::Card& card) {
  model::Card fresh;
  // Setting the body also sets the excerpt and the word count, so a new card yields the values to
  // compare with.
  fresh.set_body(card.body.str());
  return {fresh.body.str(), fresh.body_excerpt.str(), fresh.body_word_count};
}

TEST_F(LoadProject, LoadedAndHydratedSummariesAreThoseOfTheBodiesOnDisk) {
  // These 4113 characters make only four words, so length and word count lie far apart.
  const std::string long_body = std::string(4100, 'w') + " and two more";
  put("cards/ghost.md", kGhostCard);
  put("cards/long.md", "---\nid: long\ntitle: Long\n---\n\n" + long_body + "\n");
  // The second round changes ghost.md under a store that has already loaded it, so a body or
  // summary kept from the first round would show.
  for (const std::string& ghost_body : {std::string("The keeper saw a light."), std::string("Now three words")}) {
    SCOPED_TRACE(ghost_body);
    // The first round's text is already on disk from kGhostCard; only the second has to write.
    if (ghost_body != "The keeper saw a light.") put("cards/ghost.md", "---\nid: ghost\ntitle: Ghost\n---\n\n" + ghost_body + "\n");
    model::Project project = load();
    ASSERT_EQ(project.cards.size(), 2u);
    EXPECT_EQ(project.card_by_id("ghost")->body, ghost_body);
    EXPECT_EQ(project.card_by_id("long")->body, long_body);
    for (const model::Card& card : project.cards) {
      // The outer parentheses keep the macro from splitting the braces at their commas.
      EXPECT_EQ((std::tuple{card.body.str(), card.body_excerpt.str(), card.body_word_count}), fresh_summary(card));
    }
    model::Project summarized = project;
    // Summaries made anew in memory and then hydrated must give the same cards as the load did.
    for (model::Card& card : summarized.cards) card.refresh_body_summary();
    ASSERT_TRUE(store_->hydrate_card_bodies(root_, summarized));
    // Pairing by index holds because summarized is a copy and hydrating fills cards where they
    // stand.
    for (std::size_t i = 0; i < project.cards.size(); ++i) EXPECT_EQ(summarized.cards[i], project.cards[i]);
  }
}

TEST_F(LoadProject, OlderFormatIsRewrittenUnderTitleStemsAndIndexed) {
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  // The test run has to set the variable; stopping here keeps a null pointer out of the path below
  // and leaves the folder untouched.
  ASSERT_NE(source, nullptr);
  // The fixture's current-format folder is cleared away first, so that none of its files mix with
  // the older project.
  fs::remove_all(root_);
  fs::copy(fs::path(source) / "store/tests/fixtures/migrations/v1", root_, fs::copy_options::recursive);

  const model::Project project = load();
  ASSERT_EQ(project.cards.size(), 1u);
  EXPECT_EQ(project.cards[0].title, "Ghost");
  // The lists are exact, so a file left behind under another stem would fail.
  EXPECT_THAT(names_in(at("cards")), ElementsAre("Ghost.md"));
  EXPECT_THAT(names_in(at("boards")), ElementsAre("Plot.json"));
  EXPECT_THAT(text(".norvi/project.json"), HasSubstr("\"schemaVersion\": 6"));
  EXPECT_TRUE(store_->index_ready(root_));
  // No rebuild is asked for in between, so the load itself must have filled the index.
  StoreResult<std::vector<records::CardSearchHit>> hits = store_->search_cards(root_, "keeper");
  ASSERT_TRUE(hits) << hits.message();
  EXPECT_EQ(hits->size(), 1u);
  // The second load starts from the rewritten files, so anything lost in the rewriting would show
  // as a difference.
  EXPECT_EQ(load(), project);  // the rewritten folder is current and reads the same
}

TEST_F(LoadProject, TooNewFormatIsRefusedWithTheMigrationText) {
  // Version 7 is one past the newest that is understood, so the limit is tested at its edge.
  put(".norvi/project.json", R"({"schemaVersion": 7, "projectId": "p", "name": "N"})");
  EXPECT_EQ(load_failure(), "this project uses format version 7; this build of Norvi understands up to version 6");
  // The folder does count as a project, so the kind is Migration and not NotAProject.
  EXPECT_EQ(load_project(root_).error().kind(), ProjectStoreError::Kind::Migration);
}

}  // namespace
}  // namespace norvi::store
