#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "aids/text/file_stems.hpp"
#include "platform/folder_watch.hpp"
#include "store/card_file.hpp"
#include "store/search_index.hpp"
#include "store/store_files.hpp"
#include "store/store_writes.hpp"
#include "store/tests/store_test_support.hpp"

namespace norvi::store {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::make_board;
using testing::make_card;
using testing::names_in;
namespace fs = std::filesystem;

using testing::kGhostId;
using testing::kHarborId;
// An id of 21 characters whose first six tell it apart from the others.
constexpr const char* kMinaId = "Mina00ccccccccccccccc";

class SaveChanges : public testing::ProjectFolderTest {
 protected:
  void SetUp() override {
    ProjectFolderTest::SetUp();
    base_ = model::Project::create("Harbor Lights");
    base_.id = "proj";
    base_.fields.push_back({"status", "Status", model::FieldKind::text()});
    base_.boards.push_back(make_board("board-plot", "Plot", {kGhostId, kHarborId}));
    base_.filters.push_back({"filter-1", "Drafts", {}});
    base_.cards.push_back(make_card(kGhostId, "Ghost", "The keeper saw a light."));
    base_.cards.push_back(make_card(kHarborId, "Harbor", "Boats came in."));
    ASSERT_TRUE(store_->write_project(root_, base_));
    testing::age_files(root_);
  }

  // Saves `after` against the base project and answers the files written.
  std::set<std::string> save(const model::Project& after) {
    StoreStatus saved = store_->save_changes(root_, base_, after);
    EXPECT_TRUE(saved) << saved.message();
    return testing::written_files(root_);
  }

  model::Card& card(model::Project& project, std::string_view id) { return *project.card_by_id(id); }

  model::Project base_;
};

TEST_F(SaveChanges, WritesOnlyTheChangedCard) {
  model::Project after = base_;
  card(after, kGhostId).fields.insert_or_assign("status", std::string("draft"));
  EXPECT_THAT(save(after), ElementsAre("cards/Ghost.md"));
  EXPECT_THAT(text("cards/Ghost.md"), HasSubstr("status: draft"));
  EXPECT_THAT(save(base_), ElementsAre("cards/Ghost.md"));  // and back
  testing::age_files(root_);
  EXPECT_THAT(save(base_), IsEmpty());
}

TEST_F(SaveChanges, ManifestAndCatalogueOnlyWhenTheyDiffer) {
  model::Project after = base_;
  after.cover_image = "cover.png";
  EXPECT_THAT(save(after), ElementsAre(".norvi/project.json"));
  EXPECT_THAT(text(".norvi/project.json"), HasSubstr("\"coverImage\": \"cover.png\""));
  EXPECT_THAT(text(".norvi/project.json"), HasSubstr("\"schemaVersion\": 6"));
  EXPECT_EQ(text(".norvi/project.json").back(), '\n');

  testing::age_files(root_);
  model::Project relabelled = base_;
  relabelled.fields[0].label = "State";
  EXPECT_THAT(save(relabelled), ElementsAre(".norvi/fields.json"));
}

TEST_F(SaveChanges, RenameWritesTheNewFileThenRemovesTheOld) {
  model::Project after = base_;
  card(after, kGhostId).title = "Lantern";
  after.boards[0].name = "Story";
  after.filters[0].name = "Ready";
  EXPECT_THAT(save(after), ElementsAre("boards/Story.json", "cards/Lantern.md", "filters/Ready.json"));
  EXPECT_THAT(names_in(at("cards")), ElementsAre("Harbor.md", "Lantern.md"));
  EXPECT_THAT(names_in(at("boards")), ElementsAre("Story.json"));
  EXPECT_THAT(names_in(at("filters")), ElementsAre("Ready.json"));
}

TEST_F(SaveChanges, ARenameFindsAFileTheAuthorRenamedByHand) {
  // The card's file is no longer under the stem its title gives, and another file holds the
  // stem the card had: the save must still find the card's own file by its id.
  fs::rename(at("cards/Ghost.md"), at("cards/Keeper notes.md"));
  testing::put_file(at("cards/Ghost.md"), "just a note the author keeps\n");
  testing::age_files(root_);
  model::Project after = base_;
  card(after, kGhostId).title = "Lantern";
  EXPECT_THAT(save(after), ElementsAre("cards/Lantern.md"));
  EXPECT_THAT(names_in(at("cards")), ElementsAre("Ghost.md", "Harbor.md", "Lantern.md"));
  EXPECT_EQ(text("cards/Ghost.md"), "just a note the author keeps\n");
  EXPECT_THAT(text("cards/Lantern.md"), HasSubstr("The keeper saw a light."));
}

TEST_F(SaveChanges, FailedWriteKeepsThePreviousFile) {
  fs::create_directories(at("cards/Lantern.md"));  // a folder where the new file should go
  model::Project after = base_;
  card(after, kGhostId).title = "Lantern";
  StoreStatus saved = store_->save_changes(root_, base_, after);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), ProjectStoreError::Kind::Access);
  EXPECT_THAT(saved.message(), HasSubstr("cannot access " + at("cards/Lantern.md").string() + ": "));
  EXPECT_THAT(text("cards/Ghost.md"), HasSubstr("The keeper saw a light."));
}

TEST_F(SaveChanges, SwappedAndChainedTitlesLoseNoFile) {
  model::Project swapped = base_;
  card(swapped, kGhostId).title = "Harbor";
  card(swapped, kHarborId).title = "Ghost";
  save(swapped);
  EXPECT_THAT(names_in(at("cards")), ElementsAre("Ghost.md", "Harbor.md"));
  EXPECT_EQ(read_card_file_id(at("cards/Harbor.md")), kGhostId);
  EXPECT_EQ(read_card_file_id(at("cards/Ghost.md")), kHarborId);
  EXPECT_EQ(load().cards.size(), 2u);

  // A chain: Ghost -> Harbor -> Mina, with a third card taking Ghost.
  model::Project three = swapped;
  three.cards.push_back(make_card(kMinaId, "Mina", "She rowed out."));
  ASSERT_TRUE(store_->save_changes(root_, swapped, three));
  model::Project chained = three;
  card(chained, kGhostId).title = "Ghost";   // file Harbor.md -> Ghost.md
  card(chained, kHarborId).title = "Mina";   // file Ghost.md -> Mina.md
  card(chained, kMinaId).title = "Harbor";   // file Mina.md -> Harbor.md
  ASSERT_TRUE(store_->save_changes(root_, three, chained));
  EXPECT_THAT(names_in(at("cards")), ElementsAre("Ghost.md", "Harbor.md", "Mina.md"));
  EXPECT_EQ(read_card_file_id(at("cards/Ghost.md")), kGhostId);
  EXPECT_EQ(read_card_file_id(at("cards/Mina.md")), kHarborId);
  EXPECT_EQ(read_card_file_id(at("cards/Harbor.md")), kMinaId);
  EXPECT_THAT(text("cards/Harbor.md"), HasSubstr("She rowed out."));
}

TEST_F(SaveChanges, StemsThatDifferOnlyInCaseGetFilesOfTheirOwn) {
  model::Project after = base_;
  after.cards.push_back(make_card(kMinaId, "ghost", "lower case"));
  EXPECT_THAT(save(after), ElementsAre("cards/ghost-Mina00.md"));
  // The existing card keeps its file until it changes itself, then takes its suffixed name.
  testing::age_files(root_);
  model::Project edited = after;
  card(edited, kGhostId).body = "Changed.";
  ASSERT_TRUE(store_->save_changes(root_, after, edited));
  EXPECT_THAT(names_in(at("cards")), ElementsAre("Ghost-Ab3dE9.md", "Harbor.md", "ghost-Mina00.md"));

  // A card whose title changes only in letter case moves to that spelling.
  model::Project recased = base_;
  card(recased, kHarborId).title = "HARBOR";
  ASSERT_TRUE(store_->save_changes(root_, edited, recased));
  EXPECT_EQ(names_in(at("cards")).count("HARBOR.md"), 1u);
  EXPECT_EQ(names_in(at("cards")).count("Harbor.md"), 0u);
}

// A folder received from elsewhere holds names this program never makes (made on Linux, where
// Windows refuses them; a name ending in a space; a decomposed name copied from a Mac): the
// project opens with every card and board, and a card that changes moves to the name its title
// gives while the others keep theirs.
TEST_F(SaveChanges, NamesNoSystemButLinuxTakesOpenAndSave) {
  fs::rename(at("cards/Ghost.md"), at("cards/Ghost: the <keeper>?.md"));
  fs::rename(at("cards/Harbor.md"), at("cards/Harbor .md"));
  fs::rename(at("boards/Plot.json"), at("boards/Plo\xcc\x81t|draft.json"));
  testing::age_files(root_);
  const model::Project loaded = load();
  ASSERT_EQ(loaded.cards.size(), 2u);
  ASSERT_EQ(loaded.boards.size(), 1u);
  EXPECT_EQ(loaded.boards[0].id, "board-plot");
  EXPECT_EQ(loaded.card_by_id(kGhostId)->title, "Ghost");
  EXPECT_EQ(loaded.card_by_id(kHarborId)->title, "Harbor");
  model::Project after = base_;
  card(after, kGhostId).body = "Changed.";
  EXPECT_THAT(save(after), ElementsAre("cards/Ghost.md"));
  EXPECT_THAT(names_in(at("cards")), ElementsAre("Ghost.md", "Harbor .md"));
  EXPECT_THAT(names_in(at("boards")), ElementsAre("Plo\xcc\x81t|draft.json"));
  EXPECT_THAT(text("cards/Ghost.md"), HasSubstr("Changed."));
}

TEST_F(SaveChanges, TitlesThatDifferOnlyInNormalizationGetFilesOfTheirOwn) {
  // One title decomposed (as a Mac gives it), one composed (as Windows and Linux give it): the
  // two look the same, and macOS and Windows file systems take their names for one.
  model::Project after = base_;
  after.cards.push_back(make_card(kMinaId, "Cafe\xcc\x81", "decomposed"));
  after.cards.push_back(make_card("Zz9zz9ddddddddddddddd", "Caf\xc3\xa9", "composed"));
  EXPECT_THAT(save(after), ElementsAre("cards/Cafe\xcc\x81-Mina00.md", "cards/Caf\xc3\xa9-Zz9zz9.md"));
  EXPECT_EQ(read_card_file_id(at("cards/Cafe\xcc\x81-Mina00.md")), kMinaId);
  EXPECT_EQ(load().cards.size(), 4u);
}

// Title edits saved one after the other name the files as a store that keeps nothing names
// them, saving the same edits in a twin folder: the stems kept from the save before and
// updated for the renamed cards alone are the ones assigned afresh.
TEST_F(SaveChanges, RenamesOneAfterAnotherNameTheFilesAsAStoreKeepingNothing) {
  const fs::path twin = temp_.path() / "Twin";
  std::shared_ptr<ProjectStore> fresh =
      make_project_store(trash_, {}, platform::system_folder_watcher(), StoreCaching::off);
  model::Project current = base_;
  current.cards.push_back(make_card(kMinaId, "Mina", "She rowed out."));
  current.cards.push_back(make_card("Zz9zz9ddddddddddddddd", "Lamp", "A lamp."));
  ASSERT_TRUE(store_->save_changes(root_, base_, current));
  ASSERT_TRUE(fresh->write_project(twin, current));
  const auto titled = [](std::map<std::string, std::string> titles) {
    return [titles](model::Project& project) {
      for (const auto& [id, title] : titles) project.card_by_id(id)->title = title;
    };
  };
  const auto edited = [](std::string id) {
    return [id](model::Project& project) { project.card_by_id(id)->set_body("Edited again."); };
  };
  const std::vector<std::pair<const char*, std::function<void(model::Project&)>>> edits = {
      {"a title no other card has", titled({{kGhostId, "Lantern"}})},
      {"one taken by another card in another case", titled({{kHarborId, "lantern"}})},
      {"the body of the card whose title was taken", edited(kGhostId)},
      {"back, so that no title is shared", titled({{kHarborId, "Harbor"}})},
      {"the body of the card that had to take another name", edited(kGhostId)},
      {"two cards to titles differing in case only",
       titled({{kMinaId, "Caf\u00e9"}, {"Zz9zz9ddddddddddddddd", "CAF\u00c9"}})},
      {"one of them away again", titled({{"Zz9zz9ddddddddddddddd", "Lamp"}})},
      {"the body of the other", edited(kMinaId)},
      {"two titles traded", titled({{kGhostId, "Harbor"}, {kHarborId, "Lantern"}})},
      {"another card's suffixed name", titled({{kMinaId, "Harbor-Ab3dE9"}})},
      {"the body of the card it was the suffixed name of", edited(kGhostId)},
      {"a title of no usable characters", titled({{kMinaId, "???"}})},
      {"every body", [&](model::Project& project) {
         for (model::Card& each : project.cards) each.set_body("All of them.");
       }},
  };
  for (const auto& [change, edit] : edits) {
    SCOPED_TRACE(change);
    model::Project next = current;
    edit(next);
    ASSERT_TRUE(store_->save_changes(root_, current, next));
    ASSERT_TRUE(fresh->save_changes(twin, current, next));
    const std::set<std::string> names = names_in(at("cards"));
    EXPECT_EQ(names, names_in(twin / "cards"));
    for (const std::string& name : names) {
      EXPECT_EQ(read_card_file_id(at("cards") / name), read_card_file_id(twin / "cards" / name)) << name;
    }
    current = next;
  }
}

// Changes saved one after the other as the change road saves them (described, the bodies put
// back by hydration first), with the store's tables of the kept card files brought up to date
// rather than made anew: after each, the folder is the one a store keeping nothing writes in a
// twin folder, and hydrating the project with its bodies dropped gives a whole load's bodies.
TEST_F(SaveChanges, DescribedChangesOneAfterAnotherKeepTheFolderAsAStoreKeepingNothing) {
  const fs::path twin = temp_.path() / "Twin";
  std::shared_ptr<ProjectStore> fresh =
      make_project_store(trash_, {}, platform::system_folder_watcher(), StoreCaching::off);
  model::Project current = base_;
  current.boards.push_back(make_board("board-sea", "Sea"));
  current.cards.push_back(make_card(kMinaId, "Mina", "She rowed out."));
  ASSERT_TRUE(store_->save_changes(root_, base_, current));
  ASSERT_TRUE(fresh->write_project(twin, current));
  const auto hydrated_bodies = [&](const model::Project& project) {
    model::Project dropped = project;
    for (model::Card& each : dropped.cards) each.refresh_body_summary();
    StoreStatus filled = store_->hydrate_card_bodies(root_, dropped);
    EXPECT_TRUE(filled) << filled.message();
    std::map<std::string, std::string> bodies;
    for (const model::Card& each : dropped.cards) bodies[each.id] = each.body;
    return bodies;
  };
  // The bodies of the project's cards in a whole load (a removed card's file stays).
  const auto loaded_bodies = [&](const model::Project& project) {
    StoreResult<model::Project> loaded = store_->load_project(root_);
    EXPECT_TRUE(loaded) << loaded.message();
    std::map<std::string, std::string> bodies;
    for (const model::Card& each : project.cards) bodies[each.id] = "";
    if (loaded) {
      for (const model::Card& each : loaded->cards) {
        if (bodies.count(each.id) != 0) bodies[each.id] = each.body;
      }
    }
    return bodies;
  };
  const auto file_of = [](const fs::path& folder, std::string_view id) {
    for (const std::string& name : names_in(folder)) {
      if (read_card_file_id(folder / name) == id) return name;
    }
    return std::string();
  };
  const auto titled = [](std::string id, std::string title) {
    return [id, title](model::Project& project) { project.card_by_id(id)->title = title; };
  };
  const auto moved = [](std::string id, std::size_t from, std::size_t to) {
    return [id, from, to](model::Project& project) {
      std::vector<model::Placement>& placements = project.boards[from].columns.front().placements;
      std::erase_if(placements, [&](const model::Placement& placed) { return placed.card == id; });
      project.boards[to].columns.front().placements.push_back(model::Placement{id});
    };
  };
  const std::vector<std::pair<const char*, std::function<void(model::Project&)>>> edits = {
      {"a title no other card has", titled(kGhostId, "Lantern")},
      {"a card deleted and another renamed to its title in one change",
       [](model::Project& project) {
         model::remove_card_by_id(project.cards, kHarborId);
         project.card_by_id(kMinaId)->title = "Harbor";
       }},
      {"a card deleted and a new one made under its title in one change",
       [](model::Project& project) {
         model::remove_card_by_id(project.cards, kGhostId);
         project.cards.push_back(make_card("Nw1nw1eeeeeeeeeeeeeee", "Lantern", "A new lamp."));
       }},
      {"the new card's body", [](model::Project& project) {
         project.card_by_id("Nw1nw1eeeeeeeeeeeeeee")->set_body("A new lamp, lit.");
       }},
      {"a card moved to another board", moved(kMinaId, 0, 1)},
      {"a title differing in case only from another card's", titled(kMinaId, "LANTERN")},
      {"that card renamed again", titled(kMinaId, "Mina")},
      {"and back to the title it had before", titled(kMinaId, "Harbor")},
      {"two cards trading titles",
       [](model::Project& project) {
         project.card_by_id(kMinaId)->title = "Lantern";
         project.card_by_id("Nw1nw1eeeeeeeeeeeeeee")->title = "Harbor";
       }},
  };
  for (const auto& [change, edit] : edits) {
    SCOPED_TRACE(change);
    model::Project before = current;
    for (model::Card& each : before.cards) each.refresh_body_summary();
    ASSERT_TRUE(store_->hydrate_card_bodies(root_, before));
    model::Project next = before;
    edit(next);
    const model::ProjectChange described = model::describe_change(before, next);
    StoreStatus saved = store_->save_changes(root_, before, next, &described);
    ASSERT_TRUE(saved) << saved.message();
    ASSERT_TRUE(fresh->save_changes(twin, current, next));
    const std::set<std::string> names = names_in(at("cards"));
    EXPECT_EQ(names, names_in(twin / "cards"));
    for (const std::string& name : names) {
      EXPECT_EQ(read_card_file_id(at("cards") / name), read_card_file_id(twin / "cards" / name)) << name;
    }
    EXPECT_EQ(hydrated_bodies(next), loaded_bodies(next));
    current = next;
  }
  // A card's file renamed twice by hand before the next save: hydration finds its body under
  // the second name, and the save moves the file back to the name its title gives.
  const std::string own = file_of(at("cards"), kMinaId);
  ASSERT_FALSE(own.empty());
  fs::rename(at("cards") / own, at("cards/Lamp.md"));
  fs::rename(at("cards/Lamp.md"), at("cards/Beacon.md"));
  fs::rename(twin / "cards" / file_of(twin / "cards", kMinaId), twin / "cards/Beacon.md");
  EXPECT_EQ(hydrated_bodies(current), loaded_bodies(current));
  model::Project before = current;
  for (model::Card& each : before.cards) each.refresh_body_summary();
  ASSERT_TRUE(store_->hydrate_card_bodies(root_, before));
  model::Project next = before;
  next.card_by_id(kMinaId)->set_body("She rowed back.");
  const model::ProjectChange described = model::describe_change(before, next);
  ASSERT_TRUE(store_->save_changes(root_, before, next, &described));
  ASSERT_TRUE(fresh->save_changes(twin, current, next));
  EXPECT_EQ(names_in(at("cards")), names_in(twin / "cards"));
  EXPECT_EQ(file_of(at("cards"), kMinaId), own);
  EXPECT_EQ(hydrated_bodies(next), loaded_bodies(next));
}

TEST_F(SaveChanges, ACardInTheSamePlaceWithTheSameTitleTakesItsOwnSuffix) {
  model::Project first = base_;
  first.cards.push_back(make_card(kMinaId, "Ghost", "one"));
  ASSERT_TRUE(store_->save_changes(root_, base_, first));
  ASSERT_TRUE(store_->trash_card_files(root_, kMinaId));
  model::Project second = base_;
  second.cards.push_back(make_card("Zz9zz9ddddddddddddddd", "Ghost", "two"));
  ASSERT_TRUE(store_->save_changes(root_, first, second));
  EXPECT_THAT(names_in(at("cards")), ElementsAre("Ghost-Zz9zz9.md", "Ghost.md", "Harbor.md"));
  EXPECT_EQ(read_card_file_id(at("cards/Ghost-Zz9zz9.md")), "Zz9zz9ddddddddddddddd");
}

TEST_F(SaveChanges, UnusableTitlesBecomeUntitled) {
  model::Project after = base_;
  after.cards.push_back(make_card(kMinaId, "???", "one"));
  after.cards.push_back(make_card("Zz9zz9ddddddddddddddd", "<>:", "two"));
  EXPECT_THAT(save(after), ElementsAre("cards/Untitled-Mina00.md", "cards/Untitled-Zz9zz9.md"));
}

TEST_F(SaveChanges, TitleTakingAStrangersFileNameNeverOverwritesIt) {
  testing::put_file(at("cards/Lantern.md"), "---\nid: written-by-hand\ntitle: Notes\n---\n\nKeep me.\n");
  testing::put_file(at("cards/Beacon.md"), "no front matter at all\n");
  model::Project after = base_;
  card(after, kGhostId).title = "Lantern";
  card(after, kHarborId).title = "Beacon";
  save(after);
  EXPECT_THAT(text("cards/Lantern.md"), HasSubstr("Keep me."));
  EXPECT_EQ(text("cards/Beacon.md"), "no front matter at all\n");
  EXPECT_EQ(read_card_file_id(at("cards/Lantern-Ab3dE9.md")), kGhostId);
  EXPECT_EQ(read_card_file_id(at("cards/Beacon-Qx7LmP.md")), kHarborId);
  EXPECT_EQ(names_in(at("cards")).count("Ghost.md"), 0u);
}

TEST_F(SaveChanges, PreviousFileAlreadyGoneIsNoFailure) {
  fs::remove(at("cards/Ghost.md"));
  model::Project after = base_;
  card(after, kGhostId).title = "Lantern";
  EXPECT_THAT(save(after), ElementsAre("cards/Lantern.md"));
}

TEST_F(SaveChanges, ACardWhoseBodyWasDroppedKeepsItsBodyOnDisk) {
  model::Project before = base_;
  card(before, kGhostId).refresh_body_summary();
  model::Project after = before;
  card(after, kGhostId).title = "Lantern";
  ASSERT_TRUE(store_->save_changes(root_, before, after));
  EXPECT_THAT(text("cards/Lantern.md"), HasSubstr("The keeper saw a light."));
}

// A card file another program wrote: CR LF line ends, a key this program does not know, blank
// lines and trailing blanks in the body.
TEST_F(SaveChanges, AnUnchangedBodyKeepsTheBytesAnotherProgramWrote) {
  const std::string rest = "\r\nThe keeper saw a light.  \r\n<!-- fix this -->\r\n\r\n~~~\r\ncode\r\n~~~\r\n\r\n\r\n";
  const std::string foreign = "---\r\n# exported\r\nid: " + std::string(kGhostId) + "\r\ntitle: Ghost\r\naliases: [Keeper]\r\n---\r\n" + rest;
  testing::put_file(at("cards/Ghost.md"), foreign);
  card(base_, kGhostId).set_body("The keeper saw a light.  \n<!-- fix this -->\n\n~~~\ncode\n~~~");
  testing::age_files(root_);

  model::Project renamed = base_;
  card(renamed, kGhostId).title = "Lantern";
  EXPECT_THAT(save(renamed), ElementsAre("cards/Lantern.md"));
  const std::string kept = text("cards/Lantern.md");
  ASSERT_GE(kept.size(), rest.size());
  EXPECT_EQ(kept.substr(kept.size() - rest.size()), rest);
  const std::string frontmatter = kept.substr(0, kept.size() - rest.size());
  EXPECT_THAT(frontmatter, HasSubstr("\r\ntitle: Lantern\r\n"));
  // The front matter is this program's: the keys it does not know are gone, every line ends as the file's did.
  EXPECT_THAT(frontmatter, ::testing::Not(HasSubstr("aliases")));
  EXPECT_EQ(std::count(frontmatter.begin(), frontmatter.end(), '\n'), std::count(frontmatter.begin(), frontmatter.end(), '\r'));

  // An edited body is written as this program writes it.
  testing::age_files(root_);
  model::Project edited = renamed;
  card(edited, kGhostId).set_body("The keeper saw a light.");
  base_ = renamed;
  EXPECT_THAT(save(edited), ElementsAre("cards/Lantern.md"));
  EXPECT_EQ(text("cards/Lantern.md").find('\r'), std::string::npos);
  EXPECT_THAT(text("cards/Lantern.md"), ::testing::EndsWith("---\n\nThe keeper saw a light.\n"));
}

TEST_F(SaveChanges, RemovedCardKeepsItsFileAndLeavesTheIndex) {
  model::Project after = base_;
  model::remove_card_by_id(after.cards, kHarborId);
  EXPECT_THAT(save(after), IsEmpty());
  EXPECT_TRUE(fs::exists(at("cards/Harbor.md")));
  StoreResult<std::vector<records::CardSearchHit>> hits = store_->search_cards(root_, "boats");
  ASSERT_TRUE(hits) << hits.message();
  EXPECT_THAT(*hits, IsEmpty());
}

TEST_F(SaveChanges, MissingBoardsFolderIsMadeAgainWithOnlyTheChangedBoard) {
  fs::remove_all(at("boards"));
  model::Project before = base_;
  before.boards.push_back(make_board("board-two", "Second"));
  model::Project after = before;
  after.boards[1].name = "Later";
  ASSERT_TRUE(store_->save_changes(root_, before, after));
  EXPECT_THAT(names_in(at("boards")), ElementsAre("Later.json"));
}

// A save that writes one card looks only at the names in the folder and the card's own file
// when it can; whenever the folder holds something else that matters, it must end as the
// reading of the whole folder does.
struct FolderCase {
  const char* name;
  std::function<void(const fs::path& cards)> prepare;  // files put in "cards" before the save
  std::function<void(model::Project&)> edit;
  std::set<std::string> names;                         // the names in "cards" afterwards
  std::map<std::string, std::string> ids;              // name -> the card id its front matter carries
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class SaveInAFolder : public SaveChanges, public ::testing::WithParamInterface<FolderCase> {
 protected:
  // Puts the case's files in, saves its edit of `before` and checks the folder.
  void save_and_check(const model::Project& before) {
    const FolderCase& c = GetParam();
    c.prepare(at("cards"));
    model::Project after = before;
    c.edit(after);
    ASSERT_TRUE(store_->save_changes(root_, before, after));
    EXPECT_EQ(names_in(at("cards")), c.names);
    for (const auto& [name, id] : c.ids) EXPECT_EQ(read_card_file_id(at("cards") / name), id) << name;
  }
};

TEST_P(SaveInAFolder, EndsAsTheWholeListingSays) { save_and_check(base_); }

// The same after an earlier save, where the store keeps the folder's files and its watch tells
// it what changed since: the outside changes are seen as the listing sees them.
TEST_P(SaveInAFolder, EndsAsTheWholeListingSaysWhenTheFolderWasSavedBefore) {
  model::Project earlier = base_;
  card(earlier, kHarborId).body = "Boats came in late.";
  ASSERT_TRUE(store_->save_changes(root_, base_, earlier));
  save_and_check(earlier);
}

// The same where no watch can be had and the save looks at the folder itself.
TEST_P(SaveInAFolder, EndsAsTheWholeListingSaysWithoutAWatch) {
  store_ = testing::make_test_store(trash_, {}, platform::no_folder_watcher());
  model::Project earlier = base_;
  card(earlier, kHarborId).body = "Boats came in late.";
  ASSERT_TRUE(store_->save_changes(root_, base_, earlier));
  save_and_check(earlier);
}

const auto kBodyOfGhost = [](model::Project& p) { p.card_by_id(kGhostId)->body = "Changed."; };

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveInAFolder,
    ::testing::Values(
        FolderCase{"only_the_cards_own_files", [](const fs::path&) {}, kBodyOfGhost, {"Ghost.md", "Harbor.md"},
                   {{"Ghost.md", kGhostId}}},
        // Another file whose stem differs only in case: the card moves to its suffixed name.
        FolderCase{"a_stranger_under_another_case",
                   [](const fs::path& cards) { testing::put_file(cards / "ghost.md", "a note\n"); }, kBodyOfGhost,
                   {"Ghost-Ab3dE9.md", "Harbor.md", "ghost.md"},
                   {{"Ghost-Ab3dE9.md", kGhostId}}},
        // Another file whose stem differs only in normalization (a note copied from a Mac, its
        // name decomposed, where the card's new title is composed): the card takes its
        // suffixed name, since macOS takes the two names for one.
        FolderCase{"a_stranger_under_another_normalization",
                   [](const fs::path& cards) { testing::put_file(cards / "Cafe\xcc\x81.md", "a note\n"); },
                   [](model::Project& p) { p.card_by_id(kGhostId)->title = "Caf\xc3\xa9"; },
                   {"Caf\xc3\xa9-Ab3dE9.md", "Cafe\xcc\x81.md", "Harbor.md"},
                   {{"Caf\xc3\xa9-Ab3dE9.md", kGhostId}}},
        // The card's file has an upper-case extension: written as ".md", the old name removed.
        FolderCase{"the_cards_file_in_capitals",
                   [](const fs::path& cards) { fs::rename(cards / "Ghost.md", cards / "Ghost.MD"); }, kBodyOfGhost,
                   {"Ghost.md", "Harbor.md"},
                   {{"Ghost.md", kGhostId}}},
        // The card's file is gone: written again under its stem.
        FolderCase{"the_cards_file_deleted", [](const fs::path& cards) { fs::remove(cards / "Ghost.md"); },
                   kBodyOfGhost, {"Ghost.md", "Harbor.md"}, {{"Ghost.md", kGhostId}}},
        // The file under the card's stem belongs to the other card: both found by their ids.
        FolderCase{"the_cards_stem_holds_another_card",
                   [](const fs::path& cards) {
                     fs::rename(cards / "Ghost.md", cards / "Keeper.md");
                     fs::rename(cards / "Harbor.md", cards / "Ghost.md");
                   },
                   kBodyOfGhost, {"Ghost-Ab3dE9.md", "Ghost.md"},
                   {{"Ghost-Ab3dE9.md", kGhostId}, {"Ghost.md", kHarborId}}},
        // Renamed to a title under which a copy of its file already lies: the copy is a file of
        // its own, so the card takes its suffixed name and its own file goes.
        FolderCase{"a_copy_under_the_new_title",
                   [](const fs::path& cards) { fs::copy_file(cards / "Ghost.md", cards / "Lantern.md"); },
                   [](model::Project& p) { p.card_by_id(kGhostId)->title = "Lantern"; },
                   {"Harbor.md", "Lantern-Ab3dE9.md", "Lantern.md"},
                   {{"Lantern-Ab3dE9.md", kGhostId}}},
        // A card new to the project whose id a file already carries: that file gives way.
        FolderCase{"a_new_card_with_a_file_already",
                   [](const fs::path& cards) {
                     testing::put_file(cards / "Old notes.md", std::string("---\nid: ") + kMinaId +
                                                                   "\ntitle: Old notes\n---\n\nold\n");
                   },
                   [](model::Project& p) { p.cards.push_back(make_card(kMinaId, "Mina", "She rowed out.")); },
                   {"Ghost.md", "Harbor.md", "Mina.md"},
                   {{"Mina.md", kMinaId}}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(StemKey, AsciiStemsGiveThePathKey) {
  for (const std::string_view stem : {"Ghost", "GHOST-ab3De9-2", "a\\b", "Chapter 1 (draft)", "~`!@#$%^&_+=[]{};',.",
                                      "ΟΔΟΣ", "İstanbul", "Kelvin\u212A", "Ghost\xff"}) {
    EXPECT_EQ(stem_key(stem), aids::path_key(stem)) << stem;
    for (const std::string_view other : {"ghost", "ghost-ab3de9-2", "a/b", "a\\b", "οδος", "kelvink"}) {
      EXPECT_EQ(stem_has_key(stem, other), aids::path_key(stem) == other) << stem << " / " << other;
    }
  }
}

// A file a card refers to under the composed form of its name while the folder holds it
// decomposed (copied from a Mac), or the other way round, is the file referred to.
TEST_F(SaveChanges, AFileIsFoundUnderEitherFormOfItsName) {
  const std::string composed = "Caf\xc3\xa9.png";
  const std::string decomposed = "Cafe\xcc\x81.png";
  put("attachments/" + decomposed, "from a Mac");
  put("attachments/" + composed + "-plain.png", "composed");
  EXPECT_EQ(as_found_in_folder(at("attachments/" + composed)), at("attachments/" + decomposed));
  EXPECT_EQ(as_found_in_folder(at("attachments/" + decomposed)), at("attachments/" + decomposed));
  EXPECT_EQ(as_found_in_folder(at("attachments/cafe\xcc\x81.png")), at("attachments/cafe\xcc\x81.png"));  // case counts
  EXPECT_EQ(as_found_in_folder(at("attachments/missing.png")), at("attachments/missing.png"));
  EXPECT_EQ(as_found_in_folder(at("nowhere/" + composed)), at("nowhere/" + composed));
  // Both forms in the folder: each name is its own file.
  put("attachments/" + composed, "composed too");
  EXPECT_EQ(as_found_in_folder(at("attachments/" + composed)), at("attachments/" + composed));
  fs::remove(at("attachments/" + composed));
  put("attachments/Caf\xc3\xa9\xcc\x81.png", "another");
  EXPECT_EQ(as_found_in_folder(at("attachments/Cafe\xcc\x81\xcc\x81.png")), at("attachments/Caf\xc3\xa9\xcc\x81.png"));
}

TEST(AssignFileStems, SuffixesSharedStemsAndCountsPastTakenOnes) {
  const std::vector<StemEntry> entries = {
      {kGhostId, "Ghost"}, {kHarborId, "Ghost"}, {kMinaId, "Harbor"}, {"Zz9zz9ddddddddddddddd", "Ghost-Ab3dE9"},
      {"Ab3dE9eeeeeeeeeeeeeee", "Ghost"}};
  EXPECT_THAT(assign_file_stems(entries),
              ElementsAre("Ghost-Ab3dE9", "Ghost-Qx7LmP", "Harbor", "Ghost-Ab3dE9-Zz9zz9-2", "Ghost-Ab3dE9-2"));
  EXPECT_THAT(assign_file_stems({{"../../x", "A"}, {"../../y", "A"}}), ElementsAre("A-------", "A--------2"));
  // Bases whose keys are all their own keep them, unless a key is reserved; keys that differ
  // only by case are one key.
  EXPECT_THAT(assign_file_stems({{kGhostId, "Ghost"}, {kMinaId, "Harbor"}}), ElementsAre("Ghost", "Harbor"));
  EXPECT_THAT(assign_file_stems({{kGhostId, "Ghost"}, {kMinaId, "Harbor"}}, {"harbor"}),
              ElementsAre("Ghost", "Harbor-Mina00-2"));
  EXPECT_THAT(assign_file_stems({{kGhostId, "Ghost"}, {kMinaId, "GHOST"}}), ElementsAre("Ghost-Ab3dE9", "GHOST-Mina00"));
}

}  // namespace
}  // namespace norvi::store

namespace norvi::store {
namespace {

// A step that writes the author's files while the index file cannot be written, and what the
// index holds once it can be again and the next save has run.
struct WhileTheIndexIsAway {
  const char* name;
  std::function<StoreStatus(ProjectStore&, const fs::path&, model::Project&)> step;
  const char* query;               // the words the step put in or took out
  std::vector<std::string> found;  // what searching for them finds then
};

void PrintTo(const WhileTheIndexIsAway& c, std::ostream* out) { *out << c.name; }

const WhileTheIndexIsAway kWhileAway[] = {
    {"card_saved",
     [](ProjectStore& store, const fs::path& root, model::Project& project) {
       model::Project before = project;
       project.card_by_id(kGhostId)->body = "The keeper lit the lantern.";
       return store.save_changes(root, before, project);
     },
     "lantern",
     {kGhostId}},
    {"card_trashed",
     [](ProjectStore& store, const fs::path& root, model::Project& project) {
       StoreStatus trashed = store.trash_card_files(root, kHarborId);
       std::erase_if(project.cards, [](const model::Card& card) { return card.id == kHarborId; });
       for (model::Board& board : project.boards) board.remove_cards({kHarborId});
       return trashed;
     },
     "Boats",
     {}},
};

class SaveWhileTheIndexIsAway : public SaveChanges, public ::testing::WithParamInterface<WhileTheIndexIsAway> {};

TEST_P(SaveWhileTheIndexIsAway, WritesTheFilesTellsTheLogAndTheNextSaveCatchesTheIndexUp) {
  std::vector<std::string> lines;
  store_ = testing::make_test_store(trash_, [&](std::string_view line) { lines.emplace_back(line); });
  model::Project project = load();
  ASSERT_TRUE(store_->hydrate_card_bodies(root_, project));
  const fs::path index = search_index_path(root_);
  const fs::path aside = at(".norvi/search.sqlite.away");
  fs::rename(index, aside);
  fs::create_directories(index);  // a folder where the database should be: it cannot be opened

  StoreStatus done = GetParam().step(*store_, root_, project);
  ASSERT_TRUE(done) << done.message();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("cannot access " + index.string() + ": "));

  fs::remove(index);
  fs::rename(aside, index);
  model::Project before = project;
  project.card_by_id(kGhostId)->title = "Ghost Light";
  ASSERT_TRUE(store_->save_changes(root_, before, project));
  EXPECT_EQ(lines.size(), 1u);
  std::vector<std::string> found;
  StoreResult<std::vector<records::CardSearchHit>> hits = store_->search_cards(root_, GetParam().query);
  ASSERT_TRUE(hits) << hits.message();
  for (const records::CardSearchHit& hit : *hits) found.push_back(hit.card);
  EXPECT_EQ(found, GetParam().found);
  hits = store_->search_cards(root_, "Light");
  ASSERT_TRUE(hits) << hits.message();
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ(hits->front().title, "Ghost Light");
  // The file holds what the save wrote while the index was away.
  StoreResult<CardDocument> ghost = store_->read_card(root_, kGhostId);
  ASSERT_TRUE(ghost) << ghost.message();
  EXPECT_EQ(std::string(ghost->body), std::string(project.card_by_id(kGhostId)->body));
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveWhileTheIndexIsAway, ::testing::ValuesIn(kWhileAway),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace norvi::store
