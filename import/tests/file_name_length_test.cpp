// Every place that names a project file after an outside name keeps the name to one file name's
// length: each place of model::kOutsideNamePlaces is driven here through its real operation with
// a name far too long, twice where a place can hold two files of one name.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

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
  using Driver = std::function<Written(const fs::path& root)>;

  std::map<OutsideNamePlace, Driver> drivers() {
    std::map<OutsideNamePlace, Driver> made;
    made[OutsideNamePlace::card_file] = [this](const fs::path& root) {
      const model::Board board = project_of("main").boards.front();
      return Written{".md", names_added(root / "cards", [&] {
                       for (int copy = 0; copy < 2; ++copy) {
                         EXPECT_EQ(outcome(workspace::create_card(*workspace_, "main", board.id,
                                                                  board.columns.front().id, kLongTitle)),
                                   "ok");
                       }
                     }),
                     root / "cards"};
    };
    made[OutsideNamePlace::board_file] = [this](const fs::path& root) {
      return Written{".json", names_added(root / "boards", [&] {
                       for (int copy = 0; copy < 2; ++copy) {
                         EXPECT_EQ(outcome(workspace::create_board(*workspace_, "main", kLongTitle, std::nullopt)), "ok");
                       }
                     }),
                     root / "boards"};
    };
    made[OutsideNamePlace::filter_file] = [this](const fs::path& root) {
      return Written{".json", names_added(root / "filters", [&] {
                       for (int copy = 0; copy < 2; ++copy) {
                         EXPECT_EQ(outcome(workspace::create_filter(*workspace_, "main", kLongTitle, {})), "ok");
                       }
                     }),
                     root / "filters"};
    };
    made[OutsideNamePlace::attachment] = [this](const fs::path& root) {
      Written written{".png", {}, root / "attachments"};
      for (const std::string content : {"first", "second"}) {
        WorkspaceResult<std::string> stored =
            workspace::store_card_attachment(*workspace_, "main", kLongStem + ".png", bytes_of(content));
        EXPECT_EQ(outcome(stored), "ok");
        if (!stored) continue;
        EXPECT_EQ(workspace::testing::read_text(root / *stored), content);
        written.names.push_back(fs::path(*stored).filename().string());
      }
      return written;
    };
    made[OutsideNamePlace::project_cover] = [this](const fs::path& root) {
      Written written{".jpg", {}, root / "attachments", false};
      WorkspaceResult<records::WorkspaceState> set =
          workspace::set_project_cover(*workspace_, "main", kLongStem + ".jpeg", bytes_of("cover"));
      EXPECT_EQ(outcome(set), "ok");
      if (set && project_of("main").cover_image) {
        written.names.push_back(fs::path(*project_of("main").cover_image).filename().string());
      }
      return written;
    };
    made[OutsideNamePlace::imported_picture] = [this](const fs::path& root) {
      // Two pictures the importer named apart, both far too long, each shown by the card.
      ImportPlan plan;
      plan.title = "Pictures";
      const std::string first = kLongStem + ".png";
      const std::string second = kLongStem + "-2.png";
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
      // The card refers to the names written.
      for (const model::Card& card : project_of("main").cards) {
        if (card.title != "Shown") continue;
        WorkspaceResult<std::string> body = workspace::load_card_body(*workspace_, "main", card.id);
        std::string_view rest = *body;
        for (std::size_t at = rest.find("(attachments/"); at != std::string_view::npos; at = rest.find("(attachments/")) {
          rest.remove_prefix(at + 13);
          written.names.emplace_back(rest.substr(0, rest.find(')')));
        }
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
};

TEST_F(FileNameLength, EveryPlaceShortensAnOutsideNameToOneFileNameKeepingItsExtensionAndUnique) {
  const std::map<OutsideNamePlace, Driver> drive = drivers();
  for (const model::OutsideNamePlaceInfo& place : model::kOutsideNamePlaces) {
    SCOPED_TRACE(std::string(place.what));
    const auto driver = drive.find(place.place);
    if (driver == drive.end()) {
      ADD_FAILURE() << place.what << " has no case in this test";
      continue;
    }
    const fs::path root = create("Novel " + std::to_string(static_cast<int>(place.place)));
    const Written written = driver->second(root);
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
  }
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
