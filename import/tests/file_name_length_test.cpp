// Every place that names a project file after an outside name keeps the name to one file name's
// length and to a name Windows, macOS and Linux all take: each place of model::kOutsideNamePlaces
// is driven here through its real operation with a name far too long, and with names those
// systems refuse or take for one another, twice where a place can hold two files of one name.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "aids/text/file_stems.hpp"
#include "core/base/base64.hpp"
#include "core/model/file_names.hpp"
#include "import/import_ops.hpp"
#include "import/tests/plan_test_support.hpp"
#include "workspace/attachment_ops.hpp"
#include "workspace/board_ops.hpp"
#include "workspace/card_ops.hpp"
#include "workspace/filter_ops.hpp"
#include "workspace/project_settings.hpp"
#include "workspace/search_index.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::import {
namespace {

namespace fs = std::filesystem;
using model::OutsideNamePlace;
using workspace::testing::names_in;
using workspace::testing::outcome;

// 300 characters, 1,200 bytes: no file system takes it as one name.
const std::string kLongTitle = [] {
  std::string title;
  for (int i = 0; i < 300; ++i) title += "\xF0\x9F\x8C\x8A";  // a wave
  return title;
}();
const std::string kLongStem(300, 'a');

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The names in a folder that `act` adds to it.
template <class Act>
std::vector<std::string> names_added(const fs::path& folder, Act act) {
  const std::vector<std::string> before = names_in(folder);
  act();
  std::vector<std::string> added;
  for (const std::string& name : names_in(folder)) {
    if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
  }
  return added;
}

class FileNameLength : public workspace::testing::WorkspaceTest {
 protected:
  struct Written {
    std::string extension;            // the one every name must keep
    std::vector<std::string> names;   // the files written, each in `folder`
    fs::path folder;
    bool named_after_stem = true;     // false where only the extension comes from outside
  };
  // The outside name a driver gives its place: a title or name typed, or a file's stem.
  struct Outside {
    std::string title;
    std::string file_stem;
  };
  using Driver = std::function<Written(const fs::path& root, const Outside& outside)>;

  std::map<OutsideNamePlace, Driver> drivers() {
    std::map<OutsideNamePlace, Driver> made;
    made[OutsideNamePlace::card_file] = [this](const fs::path& root, const Outside& outside) {
      const model::Board board = project_of("main").boards.front();
      return Written{".md", names_added(root / "cards", [&] {
                       for (int copy = 0; copy < 2; ++copy) {
                         EXPECT_EQ(outcome(workspace::create_card(*workspace_, "main", board.id,
                                                                  board.columns.front().id, outside.title)),
                                   "ok");
                       }
                     }),
                     root / "cards"};
    };
    made[OutsideNamePlace::board_file] = [this](const fs::path& root, const Outside& outside) {
      return Written{".json", names_added(root / "boards", [&] {
                       for (int copy = 0; copy < 2; ++copy) {
                         EXPECT_EQ(outcome(workspace::create_board(*workspace_, "main", outside.title, std::nullopt)), "ok");
                       }
                     }),
                     root / "boards"};
    };
    made[OutsideNamePlace::filter_file] = [this](const fs::path& root, const Outside& outside) {
      return Written{".json", names_added(root / "filters", [&] {
                       for (int copy = 0; copy < 2; ++copy) {
                         EXPECT_EQ(outcome(workspace::create_filter(*workspace_, "main", outside.title, {})), "ok");
                       }
                     }),
                     root / "filters"};
    };
    made[OutsideNamePlace::attachment] = [this](const fs::path& root, const Outside& outside) {
      Written written{".png", {}, root / "attachments"};
      for (const std::string content : {"first", "second"}) {
        WorkspaceResult<std::string> stored =
            workspace::store_card_attachment(*workspace_, "main", outside.file_stem + ".png", bytes_of(content));
        EXPECT_EQ(outcome(stored), "ok");
        if (!stored) continue;
        EXPECT_EQ(workspace::testing::read_text(root / *stored), content);
        written.names.push_back(fs::path(*stored).filename().string());
      }
      return written;
    };
    made[OutsideNamePlace::project_cover] = [this](const fs::path& root, const Outside& outside) {
      Written written{".jpg", {}, root / "attachments", false};
      WorkspaceResult<records::WorkspaceState> set =
          workspace::set_project_cover(*workspace_, "main", outside.file_stem + ".jpeg", bytes_of("cover"));
      EXPECT_EQ(outcome(set), "ok");
      if (set && project_of("main").cover_image) {
        written.names.push_back(fs::path(*project_of("main").cover_image).filename().string());
      }
      return written;
    };
    made[OutsideNamePlace::imported_picture] = [this](const fs::path& root, const Outside& outside) {
      // Two pictures the importer named apart, each shown by the card.
      ImportPlan plan;
      plan.title = "Pictures";
      const std::string first = outside.file_stem + ".png";
      const std::string second = outside.file_stem + "-2.png";
      plan.boards = {records::ImportBoard{
          "Story",
          {records::ImportColumn{"Story",
                                 {testing::card("Shown", "![](attachments/" + first + ") ![](attachments/" + second + ")")}}},
          std::nullopt}};
      plan.assets = {{first, base::base64_encode("one")}, {second, base::base64_encode("two")}};
      Written written{".png", {}, root / "attachments"};
      WorkspaceResult<ImportResult> imported = apply_import_file(*workspace_, "main", plan, std::nullopt, std::nullopt);
      EXPECT_EQ(outcome(imported), "ok");
      if (!imported) return written;
      // The card refers to the names written; the card this import made is the last one shown so.
      const std::vector<model::Card>& cards = project_of("main").cards;
      for (auto card_at = cards.rbegin(); card_at != cards.rend(); ++card_at) {
        const model::Card& card = *card_at;
        if (card.title != "Shown") continue;
        WorkspaceResult<std::string> body = workspace::load_card_body(*workspace_, "main", card.id);
        std::string_view rest = *body;
        for (std::size_t at = rest.find("(attachments/"); at != std::string_view::npos; at = rest.find("(attachments/")) {
          rest.remove_prefix(at + 13);
          written.names.emplace_back(rest.substr(0, rest.find(')')));
        }
        break;
      }
      EXPECT_EQ(written.names.size(), 2u);
      if (written.names.size() == 2) {
        EXPECT_EQ(workspace::testing::read_text(written.folder / written.names[0]), "one");
        EXPECT_EQ(workspace::testing::read_text(written.folder / written.names[1]), "two");
      }
      return written;
    };
    return made;
  }

  // Runs `check` with the driver of each place of model::kOutsideNamePlaces, in a project of its
  // own; a place without a driver fails by its name.
  void for_each_place(const std::function<void(const Driver& drive, const fs::path& root)>& check) {
    const std::map<OutsideNamePlace, Driver> drive = drivers();
    for (const model::OutsideNamePlaceInfo& place : model::kOutsideNamePlaces) {
      SCOPED_TRACE(std::string(place.what));
      const auto driver = drive.find(place.place);
      if (driver == drive.end()) {
        ADD_FAILURE() << place.what << " has no case in this test";
        continue;
      }
      check(driver->second, create("Novel " + std::to_string(static_cast<int>(place.place))));
    }
  }
};

TEST_F(FileNameLength, EveryPlaceShortensAnOutsideNameToOneFileNameKeepingItsExtensionAndUnique) {
  for_each_place([](const Driver& drive, const fs::path& root) {
    const Written written = drive(root, {kLongTitle, kLongStem});
    ASSERT_FALSE(written.names.empty());
    for (const std::string& name : written.names) {
      EXPECT_LE(name.size(), base::kFileNameBytes) << name;
      EXPECT_TRUE(name.ends_with(written.extension)) << name;
      if (written.named_after_stem) {
        EXPECT_GT(name.size(), written.extension.size() + 200) << name;  // shortened, not replaced
      }
      EXPECT_TRUE(fs::is_regular_file(written.folder / name)) << name;
    }
    EXPECT_EQ(std::set<std::string>(written.names.begin(), written.names.end()).size(), written.names.size());
  });
}

// Names Windows refuses (characters, a dot or space at the end, device names whatever extension
// follows them, control characters), and names macOS and Windows take for one (letter case,
// composed and decomposed forms): every place makes names all three systems take, none of them
// one another's.
TEST_F(FileNameLength, EveryPlaceMakesNamesEverySystemTakesAsTheyAre) {
  const std::vector<std::string> outside_names = {
      "Act: One?", "a<b>c|d\"e*f", "trailing dot.", "trailing space ", "dots and space. .",
      "CON", "con.txt", "Nul", "COM1", "lpt9.final", "com\xc2\xb9", "CONIN$", "aux .draft",
      "tab\there\x01" "bell\x7f", "Cafe\xcc\x81", "Caf\xc3\xa9", "CAF\xc3\x89"};
  for_each_place([&](const Driver& drive, const fs::path& root) {
    std::map<std::string, std::string> by_key;  // the key of each name written -> the name
    for (const std::string& outside : outside_names) {
      SCOPED_TRACE(outside);
      const Written written = drive(root, {outside, outside});
      ASSERT_FALSE(written.names.empty());
      for (const std::string& name : written.names) {
        EXPECT_TRUE(aids::portable_file_name(name)) << name;
        EXPECT_TRUE(name.ends_with(written.extension)) << name;
        EXPECT_TRUE(fs::is_regular_file(written.folder / name)) << name;
        if (!written.named_after_stem) continue;
        const auto [at, fresh] = by_key.emplace(aids::path_key(name), name);
        EXPECT_TRUE(fresh) << name << " is " << at->second << " on macOS and Windows";
      }
    }
  });
}

// A name whose extension alone is too long for a file name cannot be shortened: the refusal says so.
TEST_F(FileNameLength, ANameThatCannotBeShortenedEnoughIsRefusedSayingWhy) {
  const fs::path root = create();
  const std::string extension(300, 'x');
  EXPECT_EQ(outcome(workspace::store_card_attachment(*workspace_, "main", "notes." + extension, bytes_of("n"))),
            "the attachment cannot be named notes." + extension +
                ": its extension is too long for a file name (at most 255 bytes)");
  EXPECT_EQ(outcome(workspace::set_project_cover(*workspace_, "main", "cover." + extension, bytes_of("c"))),
            "the cover cannot be named cover." + extension +
                ": its extension is too long for a file name (at most 255 bytes)");
  EXPECT_TRUE(names_in(root / "attachments").empty());
}

}  // namespace
}  // namespace norvi::import
