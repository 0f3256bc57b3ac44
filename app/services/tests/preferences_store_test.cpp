/*
 * Checks how preferences are normalised, loaded from their JSON file, saved and cached. Loading
 * either takes a whole document or falls back to the defaults, keeping a copy of an unusable file
 * beside it and noting that in the log. Saving normalises first, then writes the file and updates
 * the cached value, and a failure at either step leaves the cache as it was. The tests work on
 * real files, with plain files or links put in the way to provoke the hard cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/services/diagnostics.hpp"
#include "app/services/preferences_store.hpp"
#include "app/services/tests/test_support.hpp"
#include "core/json/read.hpp"
#include "ipc/app_commands.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;
using testing::diagnostics_config;
using testing::folders_at;

using records::AppPreferences;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// The platform is given by name, so the expected defaults, such as the Liberation Serif font, do
// not depend on the machine running the tests.
AppPreferences fresh() { return records::default_app_preferences("linux"); }

// The text of a fresh preferences document with one member removed or replaced.
std::string document_with(std::string_view key, std::optional<json::Value> value) {
  json::Value doc = json::to_value(fresh());
  // No value removes the key, whereas a json::Value() stores an explicit null. Loading treats the
  // two differently, so the tests need both.
  if (value) {
    doc.as_object().set(std::string(key), *value);
  } else {
    doc.as_object().erase(key);
  }
  return json::to_compact(doc);
}

TEST(NormalizePreferences, TrimsClampsAndCleans) {
  // Plain function pointers are enough here because the lambdas capture nothing. Each case changes
  // fresh preferences and then checks only the members it touched.
  struct Case {
    const char* what;
    void (*change)(AppPreferences&);
    void (*expect)(const AppPreferences&);
  };
  const Case cases[] = {
      {"font sizes below and above the range",
       [](AppPreferences& p) { p.application_font_size_pt = 0, p.editor_font_size_pt = 500; },
       [](const AppPreferences& p) {
         // Sizes are moved to the nearest limit rather than refused: 0 becomes 8 and 500 becomes
         // 72.
         EXPECT_EQ(p.application_font_size_pt, 8u);
         EXPECT_EQ(p.editor_font_size_pt, 72u);
       }},
      {"blank colour theme", [](AppPreferences& p) { p.color_theme_id = " "; },
       [](const AppPreferences& p) { EXPECT_EQ(p.color_theme_id, "norvi"); }},
      {"padded colour theme and font", [](AppPreferences& p) { p.color_theme_id = "\u00a0dusk\t", p.editor_font_family = " Serif "; },
       [](const AppPreferences& p) {
         // The no-break space in front is trimmed like the tab behind, so trimming is not limited
         // to ASCII blanks.
         EXPECT_EQ(p.color_theme_id, "dusk");
         EXPECT_EQ(p.editor_font_family, "Serif");
       }},
      {"blank folder becomes none, a trailing backslash stays",
       [](AppPreferences& p) { p.default_projects_folder = " ", p.last_new_project_parent_folder = "C:\\Books\\"; },
       [](const AppPreferences& p) {
         EXPECT_EQ(p.default_projects_folder, std::nullopt);
         // The text is kept as it is, unlike the Documents folder given to load_preferences, which
         // loses its trailing separators.
         EXPECT_EQ(p.last_new_project_parent_folder, "C:\\Books\\");
       }},
      {"tutorial paths trimmed, blanks dropped, repeats kept",
       [](AppPreferences& p) { p.tutorial_project_paths = {" /t/a ", "", "  ", "/t/a"}; },
       [](const AppPreferences& p) { EXPECT_EQ(p.tutorial_project_paths, (std::vector<std::string>{"/t/a", "/t/a"})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppPreferences p = fresh();
    c.change(p);
    auto normalized = ipc::normalize_app_preferences(p);
    ASSERT_TRUE(normalized) << normalized.message();
    c.expect(*normalized);
  }
}

TEST(NormalizePreferences, RefusesABlankEditorFont) {
  AppPreferences p = fresh();
  // A blank colour theme falls back to a default, but a blank editor font makes the whole set of
  // preferences invalid.
  p.editor_font_family = "   ";
  auto normalized = ipc::normalize_app_preferences(p);
  ASSERT_FALSE(normalized);
  EXPECT_EQ(normalized.message(), "editor font family cannot be empty");
}

class PreferencesStoreTest : public ::testing::Test {
 protected:
  fs::path file() const { return folder_ / "Norvi" / "preferences.json"; }
  // Each call builds a new store from the file, as a restart would. The store gets a bare pointer
  // to the diagnostics, which the fixture owns and keeps alive for the whole test.
  std::shared_ptr<FilePreferencesStore> load(std::optional<fs::path> documents = fs::path("/home/u/Documents")) {
    return load_preferences(file(), documents, diagnostics_.get());
  }
  std::string log_text() const { return read_text(diagnostics_->log_path()); }

  TempFolder folder_;
  std::shared_ptr<AppDiagnostics> diagnostics_ = create_diagnostics(diagnostics_config(folder_ / "Norvi"));
};

TEST_F(PreferencesStoreTest, LoadingReadsTheFileOrFallsBackToTheDefaults) {
  const AppPreferences defaults = [] {
    AppPreferences p = fresh();
    // Loading fills in the Documents folder, so the expected defaults differ from fresh() in this
    // one member.
    p.default_projects_folder = "/home/u/Documents";
    return p;
  }();
  struct Case {
    const char* what;
    std::optional<std::string> text;  // none: no file
    void (*expect)(const AppPreferences& loaded, const AppPreferences& defaults);
  };
  // The cases mark where a document stops being usable. A missing required key, text after the
  // value or a blank font discards everything, even the valid members; blanks after the value, a
  // byte-order mark or a size out of range do not.
  const Case cases[] = {
      {"no file", std::nullopt, [](auto& p, auto& d) { EXPECT_EQ(p, d); }},
      {"no default folder key: the Documents folder", document_with("defaultProjectsFolder", std::nullopt),
       [](auto& p, auto&) { EXPECT_EQ(p.default_projects_folder, "/home/u/Documents"); }},
      {"an explicit null default folder stays none", document_with("defaultProjectsFolder", json::Value()),
       [](auto& p, auto&) { EXPECT_EQ(p.default_projects_folder, std::nullopt); }},
      {"a required key missing: the defaults", document_with("reopenLastProjectOnLaunch", std::nullopt),
       [](auto& p, auto& d) { EXPECT_EQ(p, d); }},
      {"text after the value: the defaults", document_with("editorFontSizePt", json::Value(20)) + "x",
       [](auto& p, auto& d) { EXPECT_EQ(p, d); }},
      {"blank lines after the value are accepted", document_with("editorFontSizePt", json::Value(20)) + "\r\n\n\t ",
       [](auto& p, auto&) { EXPECT_EQ(p.editor_font_size_pt, 20u); }},
      {"values that cannot be normalised: the defaults", document_with("editorFontFamily", json::Value(" ")),
       [](auto& p, auto& d) { EXPECT_EQ(p, d); }},
      {"values are normalised on load", document_with("editorFontSizePt", json::Value(300)),
       [](auto& p, auto&) { EXPECT_EQ(p.editor_font_size_pt, 72u); }},
      {"a byte-order mark before the document (another editor saved it) is no part of it",
       "\xEF\xBB\xBF" + document_with("editorFontSizePt", json::Value(20)),
       [](auto& p, auto&) { EXPECT_EQ(p.editor_font_size_pt, 20u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    // Each case starts without the file of the one before. With the error code, a removal that
    // fails does not throw.
    fs::remove(file(), ec);
    if (c.text) write_text(file(), *c.text);
    auto store = load();
    c.expect(*store->get(), defaults);
    if (c.text) {
      // This holds for unusable and out-of-range documents too: a size of 300 is read as 72 but
      // stays 300 in the file until something is saved.
      EXPECT_EQ(read_text(file()), *c.text) << "loading writes nothing back";
    }
  }
}

TEST_F(PreferencesStoreTest, CommentShortcutsMissingReadOn) {
  json::Value doc = json::to_value(fresh());
  // False is stored first to show that the key is honoured. Without that, the true read after its
  // removal would prove little. Unlike a required key, its absence does not discard the document.
  doc.as_object().set("commentShortcuts", json::Value(false));
  write_text(file(), json::to_compact(doc));
  EXPECT_FALSE(load()->get()->comment_shortcuts);
  write_text(file(), document_with("commentShortcuts", std::nullopt));
  EXPECT_TRUE(load()->get()->comment_shortcuts);
}

TEST_F(PreferencesStoreTest, TheDocumentsFolderLosesItsTrailingSeparators) {
  EXPECT_EQ(load(fs::path("C:\\Users\\u\\Documents\\"))->get()->default_projects_folder, "C:\\Users\\u\\Documents");
  // Slashes and backslashes are both stripped on any platform, even in a mixed run like this one.
  EXPECT_EQ(load(fs::path("/home/u/Docs//\\/"))->get()->default_projects_folder, "/home/u/Docs");
  EXPECT_EQ(load(std::nullopt)->get()->default_projects_folder, std::nullopt);
}

TEST_F(PreferencesStoreTest, AnUnusableFileIsKeptAsideAndLogged) {
  const std::string bad = R"({"appearance": "sepia"})";
  write_text(file(), bad);
  auto store = load();
  // The default font shows that the defaults were taken.
  EXPECT_EQ(store->get()->editor_font_family, "Liberation Serif");
  EXPECT_EQ(read_text(file().string() + ".corrupt"), bad);
  EXPECT_EQ(read_text(file()), bad) << "the file itself stays until the next save";
  EXPECT_NE(log_text().find("preferences unreadable"), std::string::npos);
  EXPECT_NE(log_text().find("kept a copy as preferences.json.corrupt"), std::string::npos);

  ASSERT_TRUE(store->set(fresh()));
  // A successful save replaces the file but leaves the copy, so the user's old text can still be
  // recovered.
  EXPECT_EQ(read_text(file().string() + ".corrupt"), bad);
}

// A link the data folder holds at one of the files written there (the preferences, the kept copy
// of an unusable one, the log) is replaced by the file; what it led to is never written.
TEST_F(PreferencesStoreTest, LinksInTheDataFolderAreReplacedNeverWrittenThrough) {
  const fs::path outside = folder_ / "Outside" / "target.txt";
  // Each round sets up the same state and then puts the link at another place. Loading writes the
  // copy and the log entry, and set() writes the preferences, so the two calls together reach all
  // three places.
  for (const fs::path& place : {file(), fs::path(file().string() + ".corrupt"), diagnostics_->log_path()}) {
    SCOPED_TRACE(place.string());
    const std::string bad = R"({"appearance": "sepia"})";
    write_text(file(), bad);
    fs::remove(file().string() + ".corrupt");
    write_text(outside, "kept outside");
    // A symlink cannot be created where a file already stands. When the place is the preferences
    // file itself, the bad text goes, but the text behind the link is no JSON either, so loading
    // still finds it unusable.
    fs::remove(place);
    fs::create_symlink(outside, place);

    auto store = load();
    ASSERT_TRUE(store->set(fresh()));
    EXPECT_EQ(read_text(outside), "kept outside");
    EXPECT_FALSE(fs::is_symlink(place));
    EXPECT_EQ(read_text(file()), records::write_app_preferences_pretty(fresh()));
    fs::remove(place);
  }
}

TEST_F(PreferencesStoreTest, NonUtf8FileIsKeptAside) {
  std::string broken = document_with("editorFontFamily", json::Value("x"));
  // Only the letter between the quotes is swapped for a byte that UTF-8 does not allow. The JSON
  // structure stays intact, so the encoding alone makes the file unusable.
  broken.replace(broken.find("\"x\""), 3, "\"\xff\"");
  write_text(file(), broken);
  EXPECT_EQ(load()->get()->editor_font_family, "Liberation Serif");
  EXPECT_EQ(read_text(file().string() + ".corrupt"), broken);
}

TEST_F(PreferencesStoreTest, SetNormalisesWritesPrettyJsonAndUpdatesTheCache) {
  auto store = load();
  AppPreferences p = fresh();
  p.editor_font_size_pt = 200;
  p.default_projects_folder = "__norvi_documents__";
  ASSERT_TRUE(store->set(p));

  AppPreferences expected = p;
  // The caller's 200 is stored as 72, both in the cache and on disk. The placeholder folder passes
  // through unchanged, since set() does not resolve it.
  expected.editor_font_size_pt = 72;
  EXPECT_EQ(*store->get(), expected);
  const std::string text = read_text(file());
  EXPECT_EQ(text, records::write_app_preferences_pretty(expected));
  // Searching backwards from position 0 can only match at the start, so this is a prefix check on
  // the indentation and the first member.
  EXPECT_EQ(text.rfind("{\n  \"appearance\": \"system\",", 0), 0u);
  EXPECT_NE(text.back(), '\n');
  // A placeholder stored explicitly is resolved at the next start.
  EXPECT_EQ(load(fs::path("/d"))->get()->default_projects_folder, "/d");
}

TEST_F(PreferencesStoreTest, AFailedSetKeepsTheCachedValue) {
  auto store = load();
  AppPreferences blank = fresh();
  blank.editor_font_family = " ";
  auto refused = store->set(blank);
  ASSERT_FALSE(refused);
  // The normalising error is passed on behind the same prefix that a failed write gets.
  EXPECT_EQ(refused.message(), "cannot save preferences: editor font family cannot be empty");

  // The folder of the file is taken by a plain file.
  write_text(folder_ / "blocked", "");
  // No folder can be created at a path held by a plain file. Loading still succeeds with the
  // defaults, and works without diagnostics.
  auto blocked = load_preferences(folder_ / "blocked" / "preferences.json", std::nullopt, nullptr);
  const AppPreferences before = *blocked->get();
  AppPreferences changed = fresh();
  // One member must differ from the cached value, otherwise the last check could not tell a kept
  // value from a replaced one.
  changed.telemetry_enabled = true;
  auto failed = blocked->set(changed);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.message().rfind("cannot save preferences: ", 0), 0u) << failed.message();
  EXPECT_EQ(*blocked->get(), before);
}

TEST_F(PreferencesStoreTest, ConcurrentSetsLeaveTheCacheEqualToTheFile) {
  auto store = load();
  std::vector<std::thread> writers;
  for (std::uint32_t i = 0; i < 8; ++i) {
    writers.emplace_back([&, i] {
      for (std::uint32_t round = 0; round < 20; ++round) {
        AppPreferences p = fresh();
        // The two sizes together identify the thread and the round. They run from 10 to 17 and
        // from 10 to 29, inside the allowed 8 to 72, so normalising does not alter them.
        p.editor_font_size_pt = 10 + i;
        p.application_font_size_pt = 10 + round;
        ASSERT_TRUE(store->set(p));
      }
    });
  }
  for (auto& w : writers) w.join();
  auto on_disk = records::app_preferences_from_json(read_text(file()));
  ASSERT_TRUE(on_disk);
  // Which of the 160 saves comes last is open. If the file and the cache were updated in separate
  // steps, they could end up with values from different threads.
  EXPECT_EQ(*on_disk, *store->get());
}

TEST(PreferencesFile, FallsBackToARelativeNameWithoutAFolder) {
  // With no data folder the file lands in the working directory, under a name that tells which
  // program it belongs to.
  EXPECT_EQ(preferences_file_path({}), fs::path("norvi-preferences.json"));
  EXPECT_EQ(preferences_file_path(folders_at("/d/Norvi")), fs::path("/d/Norvi/preferences.json"));
}

}  // namespace
}  // namespace norvi::app
