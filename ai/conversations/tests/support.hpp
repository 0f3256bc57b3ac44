#pragma once

// What the conversation and memory tests share: a temporary project folder, whole-file reads
// and writes, and a diagnostic log that keeps its lines.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diagnostic_log.hpp"
#include "platform/testing/file_tree.hpp"

namespace norvi::ai::testing {

namespace fs = std::filesystem;

class RecordingLog final : public platform::DiagnosticLog {
 public:
  Status append_log_line(std::string_view line) override {
    std::lock_guard guard(lock_);
    lines_.emplace_back(line);
    return {};
  }
  void log_save_failure(std::string_view) override {}
  void note_autosave_ok() override {}
  std::vector<std::string> lines() {
    std::lock_guard guard(lock_);
    return lines_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

inline std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder, sorted.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ProjectFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "norvi-ai-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(root_, error);
  }
  fs::path conversations() const { return root_ / ".norvi" / "conversations"; }
  fs::path memories() const { return root_ / ".norvi" / "memories"; }

  fs::path root_;
};

// A project folder and, beside it, a folder outside the project ("victim" a file there, "evidence"
// a folder) for links received with the project to point at.
class OutsideFolderTest : public ProjectFolderTest {
 protected:
  void SetUp() override {
    ProjectFolderTest::SetUp();
    outside_ = root_.parent_path() / (root_.filename().string() + "-outside");
    fs::create_directories(outside_ / "evidence");
    write_bytes(outside_ / "victim", "keep");
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(outside_, error);
    ProjectFolderTest::TearDown();
  }
  std::map<std::string, std::string> outside_tree() const { return platform::testing::file_tree(outside_); }

  fs::path outside_;
};

}  // namespace norvi::ai::testing
