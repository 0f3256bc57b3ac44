#pragma once

// Stand-ins for the operating system's services in tests of every folder: each does the real
// work on the test's own folders (or records what it was asked) and needs no desktop.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/credential_store.hpp"
#include "platform/folder_watch.hpp"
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

// A credential store in memory. Each operation can be told to fail with the given text.
class MemoryCredentialStore final : public CredentialStore {
 public:
  Status write_secret(std::string_view service, std::string_view account, std::string_view secret) override {
    std::lock_guard lock(mutex_);
    ++writes;
    if (fail_write) return make_error(*fail_write);
    secrets_[{std::string(service), std::string(account)}] = std::string(secret);
    return {};
  }
  Result<std::optional<std::string>> read_secret(std::string_view service, std::string_view account) override {
    std::lock_guard lock(mutex_);
    if (fail_read) return make_error(*fail_read);
    auto found = secrets_.find({std::string(service), std::string(account)});
    if (found == secrets_.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
  }
  Status delete_secret(std::string_view service, std::string_view account) override {
    std::lock_guard lock(mutex_);
    if (secrets_.erase({std::string(service), std::string(account)}) == 0) return make_error("no such secret");
    return {};
  }
  // The stored secret, none when there is none.
  std::optional<std::string> secret(std::string_view service, std::string_view account) const {
    std::lock_guard lock(mutex_);
    auto found = secrets_.find({std::string(service), std::string(account)});
    if (found == secrets_.end()) return std::nullopt;
    return found->second;
  }

  std::optional<std::string> fail_write;
  std::optional<std::string> fail_read;
  int writes = 0;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> secrets_;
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

// The system's watcher, counting the watches it set that are still held, by folder, so that a
// test can tell which folders something still keeps watched.
class CountingFolderWatcher final : public FolderWatcher {
 public:
  std::unique_ptr<FolderWatch> watch(const std::filesystem::path& folder) const override {
    std::unique_ptr<FolderWatch> inner = system_->watch(folder);
    if (!inner) return nullptr;
    return std::make_unique<Counted>(std::move(inner), live_, folder.string());
  }
  // The watches held of folders within `root` (as spelled when they were set).
  int held_within(const std::filesystem::path& root) const {
    const std::string prefix = root.string() + "/";
    std::lock_guard lock(live_->mutex);
    int held = 0;
    for (const auto& [folder, count] : live_->by_folder) {
      if (folder.rfind(prefix, 0) == 0 || folder == root.string()) held += count;
    }
    return held;
  }

 private:
  struct Live {
    std::mutex mutex;
    std::map<std::string, int> by_folder;
  };
  struct Counted final : FolderWatch {
    Counted(std::unique_ptr<FolderWatch> inner, std::shared_ptr<Live> live, std::string folder)
        : inner(std::move(inner)), live(std::move(live)), folder(std::move(folder)) {
      std::lock_guard lock(this->live->mutex);
      ++this->live->by_folder[this->folder];
    }
    ~Counted() override {
      std::lock_guard lock(live->mutex);
      --live->by_folder[folder];
    }
    FolderChanges take_changes() override { return inner->take_changes(); }
    std::unique_ptr<FolderWatch> inner;
    std::shared_ptr<Live> live;
    std::string folder;
  };
  std::shared_ptr<const FolderWatcher> system_ = system_folder_watcher();
  std::shared_ptr<Live> live_ = std::make_shared<Live>();
};

}  // namespace norvi::platform::testing
