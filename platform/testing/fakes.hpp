#pragma once

// Stand-ins for the operating system's services in tests of every folder: each does the real
// work on the test's own folders (or records what it was asked) and needs no desktop.

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/folders.hpp"
#include "platform/fonts.hpp"
#include "platform/links.hpp"
#include "platform/trash.hpp"

namespace norvi::platform::testing {

// A recycle bin that moves each file into one folder of the test (created when first needed)
// and records the files it was given.
class FolderTrash final : public Trash {
 public:
  explicit FolderTrash(std::filesystem::path folder) : folder_(std::move(folder)) {}
  Status move_to_trash(const std::filesystem::path& file) override {
    given.push_back(file);
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    std::filesystem::rename(file, folder_ / file.filename(), error);
    if (error) return make_error(error.message());
    return {};
  }
  const std::filesystem::path& folder() const { return folder_; }

  std::vector<std::filesystem::path> given;

 private:
  std::filesystem::path folder_;
};

// The per-user folders the test names.
class FixedFolders final : public AppFolderProvider {
 public:
  explicit FixedFolders(AppFolders folders) : folders_(std::move(folders)) {}
  AppFolders folders() const override { return folders_; }

 private:
  AppFolders folders_;
};

// A browser that records the addresses it was handed; fails with "no browser" when told to.
class RecordingLinks final : public LinkOpener {
 public:
  Status open_in_browser(const std::string& address) override {
    opened.push_back(address);
    if (fail) return make_error("no browser");
    return {};
  }
  std::vector<std::string> opened;
  bool fail = false;
};

// The installed font families the test names.
class FixedFonts final : public FontCatalog {
 public:
  explicit FixedFonts(std::vector<std::string> names) : names_(std::move(names)) {}
  std::vector<std::string> family_names() const override { return names_; }

 private:
  std::vector<std::string> names_;
};

}  // namespace norvi::platform::testing
