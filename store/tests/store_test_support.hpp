#pragma once

// Real temporary project folders for the project store's tests.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/project.hpp"
#include "platform/testing/fakes.hpp"
#include "store/project_store.hpp"

namespace norvi::store::testing {

namespace fs = std::filesystem;

// Card ids of 21 characters whose first six tell them apart.
inline constexpr const char* kGhostId = "Ab3dE9aaaaaaaaaaaaaaa";
inline constexpr const char* kHarborId = "Qx7LmPbbbbbbbbbbbbbbb";

inline constexpr std::string_view kManifestV6 =
    "{\"schemaVersion\": 6, \"projectId\": \"proj\", \"name\": \"Harbor Lights\"}\n";

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "norvi-store-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void put_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names of the files directly inside a folder, sorted.
inline std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
  return names;
}

// A card with its body held.
inline model::Card make_card(std::string id, std::string title, std::string body = "") {
  model::Card card;
  card.id = std::move(id);
  card.title = std::move(title);
  card.set_body(std::move(body));
  return card;
}

inline model::Board make_board(std::string id, std::string name, std::vector<std::string> card_ids = {}) {
  model::Board board;
  board.id = std::move(id);
  board.name = std::move(name);
  model::Column column;
  column.id = board.id + "-c1";
  column.name = "Draft";
  for (std::string& card_id : card_ids) column.placements.push_back(model::Placement{std::move(card_id)});
  board.columns.push_back(std::move(column));
  board.sections = model::SectionNode::columns_root({board.columns.front().id});
  return board;
}

using RecordingTrash = platform::testing::FolderTrash;

// The caching of the stores the tests make: every store test runs twice, once with the store's
// caches on and once with them off ("NORVI_STORE_CACHING=off", set by CTest for the second
// run), and must give the same answers both ways.
inline StoreCaching test_caching() {
  const char* caching = std::getenv("NORVI_STORE_CACHING");
  return caching != nullptr && std::string_view(caching) == "off" ? StoreCaching::off : StoreCaching::on;
}

// make_project_store with the tests' caching.
inline std::shared_ptr<ProjectStore> make_test_store(
    std::shared_ptr<platform::Trash> trash, std::function<void(std::string_view)> log = {},
    std::shared_ptr<const platform::FolderWatcher> watcher = platform::system_folder_watcher()) {
  return make_project_store(std::move(trash), std::move(log), std::move(watcher), test_caching());
}

// A project folder with a current manifest and a store over it.
class ProjectFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path() / "Harbor Lights";
    put_file(root_ / ".norvi" / "project.json", kManifestV6);
  }
  fs::path at(std::string_view relative) const { return root_ / relative; }
  void put(std::string_view relative, std::string_view text) const { put_file(at(relative), text); }
  std::string text(std::string_view relative) const { return file_text(at(relative)); }

  model::Project load() {
    StoreResult<model::Project> loaded = store_->load_project(root_);
    EXPECT_TRUE(loaded) << loaded.message();
    return loaded ? std::move(loaded).value() : model::Project{};
  }
  std::string load_failure() {
    StoreResult<model::Project> loaded = store_->load_project(root_);
    EXPECT_FALSE(loaded);
    return loaded ? std::string() : loaded.message();
  }

  TempFolder temp_;
  fs::path root_;
  std::shared_ptr<RecordingTrash> trash_ = std::make_shared<RecordingTrash>(temp_.path() / "bin");
  std::shared_ptr<ProjectStore> store_ = make_test_store(trash_);
};

}  // namespace norvi::store::testing

namespace norvi::store::testing {

// Every file under the root (relative paths), the search index left out.
inline std::set<std::string> project_files(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    if (relative.rfind(".norvi/search.sqlite", 0) == 0) continue;
    files.insert(relative);
  }
  return files;
}

// Sets every project file's modification time far into the past.
inline void age_files(const fs::path& root) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  for (const std::string& file : project_files(root)) fs::last_write_time(root / file, old);
}

// The project files written since `age_files`.
inline std::set<std::string> written_files(const fs::path& root) {
  const auto recent = fs::file_time_type::clock::now() - std::chrono::hours(1);
  std::set<std::string> written;
  for (const std::string& file : project_files(root)) {
    if (fs::last_write_time(root / file) > recent) written.insert(file);
  }
  return written;
}

}  // namespace norvi::store::testing
