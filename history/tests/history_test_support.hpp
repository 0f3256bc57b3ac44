/*
 * Gives each history test its own surroundings and takes them away again. SetUp makes a uniquely
 * named base folder, redirects XDG_CACHE_HOME below it and starts collecting notices; TearDown
 * undoes these steps in reverse order. The environment variable belongs to the whole process, so
 * two of these fixtures must not be live at once. The clock and the text helper stand apart from
 * the fixture and hold none of its state.
 */
#pragma once

// A real temporary project folder per test, with the history's per-user cache folder pointed
// into it, and small helpers to plant files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/files/history_error.hpp"
#include "history/files/history_files.hpp"
#include "platform/files.hpp"
#include "platform/testing/read_file.hpp"

namespace norvi::history::testing {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Origin ids of two installations (21 characters each).
inline const std::string kOrigin = "origin_AAAAAAAAAAAAAA";
inline const std::string kOther = "other__BBBBBBBBBBBBBB";

class HistoryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern is a mutable string that
    // afterwards holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "norvi-history-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    // The project lies beside "cache" under the base, so a test can move or copy the project and
    // leave the cache where it is.
    root_ = base_ / "project";
    std::filesystem::create_directories(root_);
    // Copied before setenv, which may invalidate the pointer; an empty optional records that the
    // variable was unset, not blank.
    if (const char* previous = std::getenv("XDG_CACHE_HOME")) previous_cache_ = previous;
    ::setenv("XDG_CACHE_HOME", (base_ / "cache").c_str(), 1);
    set_history_notice_sink([this](const std::string& notice) { notices_.push_back(notice); });
  }

  void TearDown() override {
    // The sink captured this fixture, so it is detached before the fixture is destroyed.
    set_history_notice_sink(nullptr);
    if (previous_cache_) {
      ::setenv("XDG_CACHE_HOME", previous_cache_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
    std::error_code ec;
    // Removal needs owner rights on the base folder, which a test may have taken away.
    std::filesystem::permissions(base_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(base_, ec);
  }

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& base() const { return base_; }
  const std::vector<std::string>& notices() const { return notices_; }

  static void put(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(platform::write_file_atomically(path, bytes).ok()) << path;
  }

  static std::string get(const std::filesystem::path& path) {
    auto bytes = platform::testing::read_file(path);
    EXPECT_TRUE(bytes.ok()) << path;
    return bytes.ok() ? *bytes : std::string();
  }

  static std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a missing folder gives an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path base_;
  std::filesystem::path root_;
  std::optional<std::string> previous_cache_;
  std::vector<std::string> notices_;
};

// The time the tests' fixed clocks start at.
inline constexpr UnixMillis kStart = 1'700'000'000'000;

// A clock that stands still at a chosen time.
class FixedClock final : public HistoryClock {
 public:
  explicit FixedClock(UnixMillis now) : now_(now) {}
  UnixMillis now_millis() override { return now_; }
  void set(UnixMillis now) { now_ = now; }

 private:
  UnixMillis now_;
};

// The error's display text, or "ok".
template <class R>
std::string outcome_text(const R& result) {
  // Comparing with "ok" makes a failed test print the error itself.
  return result.ok() ? std::string("ok") : result.error().display_text();
}

}  // namespace norvi::history::testing
