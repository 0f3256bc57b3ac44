// Project settings, screenplay mode and the cover image.

#include <span>

#include "workspace/project_settings.hpp"
#include "workspace/tests/workspace_test_support.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::ElementsAre;

// Runs each test on a project made from the shipped "Novel" template and open in "main". The tests
// count on what the template brings: at least three boards, and at least one file in the cards
// folder.
class SettingsTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    root_ = create("Novel", std::string("shipped:Novel"));
  }

  // Sends the settings the tests vary and fixes the rest: cards open as tabs is true, industry
  // typography and paragraph indent are false. The bare booleans are positional, so their order
  // must follow update_project_settings.
  WorkspaceResult<WorkspaceState> settings(std::string_view name, const std::optional<std::string>& board,
                                           std::string_view line_breaks, std::string_view page_width,
                                           const std::optional<std::string>& theme, std::optional<bool> shortcuts) {
    return workspace::update_project_settings(*workspace_, "main", name, board, true, false, line_breaks, false,
                                              page_width, theme, shortcuts);
  }

  fs::path root_;
};

TEST_F(SettingsTest, SettingsAreNormalisedAndSavedWithoutAnUndoStep) {
  const std::string characters = project_of("main").boards[2].id;
  WorkspaceResult<WorkspaceState> changed =
      settings("  Renamed  ", characters, "Markdown", "", std::string("  dusk  "), true);
  ASSERT_EQ(outcome(changed), "ok");
  const model::Project& shown = open_state(*changed).project();
  EXPECT_EQ(shown.name, "Renamed");
  EXPECT_EQ(shown.default_board_id, characters);
  EXPECT_TRUE(shown.always_open_cards_as_tabs);
  EXPECT_FALSE(shown.industry_screenplay_typography);
  EXPECT_EQ(shown.line_breaks, "hard");
  EXPECT_FALSE(shown.paragraph_indent);
  EXPECT_EQ(shown.page_width, "wide");
  EXPECT_EQ(shown.color_theme_id, "dusk");
  EXPECT_EQ(shown.comment_shortcuts, true);
  EXPECT_EQ(on_disk(root_).name, "Renamed");
  // The change is on disk, yet it must not appear in the history, or an undo meant for the text
  // would take back a setting.
  EXPECT_FALSE(open_state(*changed).history.can_undo);

  struct Case {
    std::string line_breaks, page_width;
    std::optional<std::string> theme;
    std::optional<bool> shortcuts;
    std::string stored_breaks, stored_width;
    std::optional<std::string> stored_theme;
  };
  // A theme of blanks trims to nothing and is stored as no theme. "Full" is not "full", so it
  // becomes "wide". The shortcuts value has three states, and unset has to stay distinct from
  // false.
  const std::vector<Case> cases{
      {"markdown", "narrow", std::string(" \t "), std::nullopt, "markdown", "narrow", std::nullopt},
      {"", "full", std::nullopt, false, "hard", "full", std::nullopt},
      {"hard", "Full", std::string("a"), true, "hard", "wide", std::string("a")},
  };
  for (const Case& c : cases) {
    WorkspaceResult<WorkspaceState> next = settings("Renamed", std::nullopt, c.line_breaks, c.page_width, c.theme,
                                                    c.shortcuts);
    ASSERT_EQ(outcome(next), "ok");
    const model::Project saved = on_disk(root_);
    EXPECT_EQ(saved.line_breaks, c.stored_breaks) << c.line_breaks;
    EXPECT_EQ(saved.page_width, c.stored_width) << c.page_width;
    EXPECT_EQ(saved.color_theme_id, c.stored_theme);
    EXPECT_EQ(saved.comment_shortcuts, c.shortcuts);
    // Passing no board clears the default that the first call set; it does not mean "leave it as
    // it is".
    EXPECT_EQ(saved.default_board_id, std::nullopt);
  }
  EXPECT_FALSE(history_of("main").can_undo);
}

TEST_F(SettingsTest, RefusedSettingsChangeNothing) {
  const model::Project before = project_of("main");
  EXPECT_EQ(outcome(settings("New name", std::string("no-such-board"), "hard", "wide", std::nullopt, std::nullopt)),
            "default board not found");
  // A no-break space counts as blank too, so a name made of such spaces is treated as missing.
  EXPECT_EQ(outcome(settings(" \u00a0 ", std::nullopt, "hard", "wide", std::nullopt, std::nullopt)),
            "Project name is required");
  // 1001 characters is one more than the limit allows.
  EXPECT_EQ(outcome(settings(std::string(1001, 'N'), std::nullopt, "hard", "wide", std::nullopt, std::nullopt)),
            "Project name is too long (at most 1000 characters)");
  // The session and the file are both compared, since a refusal that came after a partial change
  // could leave either of them altered.
  EXPECT_EQ(project_of("main"), before);
  EXPECT_EQ(on_disk(root_).name, "Novel");
}

TEST_F(SettingsTest, SendingTheCurrentValuesSavesNothing) {
  const model::Project project = project_of("main");
  // Two signs of a save are watched: the file's time and the store's save count. A rewrite within
  // the resolution of the file clock would leave the time equal, and the count would still show
  // it.
  const fs::file_time_type written = fs::last_write_time(root_ / ".norvi/project.json");
  const int saves = log_->saves();
  ASSERT_EQ(outcome(workspace::update_project_settings(
                *workspace_, "main", project.name, project.default_board_id, project.always_open_cards_as_tabs,
                project.industry_screenplay_typography, project.line_breaks, project.paragraph_indent,
                project.page_width, project.color_theme_id, project.comment_shortcuts)),
            "ok");
  EXPECT_EQ(fs::last_write_time(root_ / ".norvi/project.json"), written);
  EXPECT_EQ(log_->saves(), saves);
}

TEST_F(SettingsTest, ScreenplayModeChangesOnlyItself) {
  const model::Project before = project_of("main");
  WorkspaceResult<WorkspaceState> on = workspace::set_screenplay_mode(*workspace_, "main", true);
  ASSERT_EQ(outcome(on), "ok");
  // The expected project is the earlier one with a single flag changed, so comparing the whole
  // project catches any other field the command touches.
  model::Project expected = before;
  expected.screenplay_mode = true;
  EXPECT_EQ(open_state(*on).project(), expected);
  EXPECT_TRUE(on_disk(root_).screenplay_mode);
}

TEST_F(SettingsTest, CoverPathsComeFromTheFilesExtension) {
  struct Case {
    std::string file_name;
    std::string cover;
  };
  // The extension is taken from the last path component, with "/" and "\" both separating, and is
  // lowercased; "JPEG" becomes "jpg". No extension, a final dot, a name that is only a leading dot
  // and an empty name all give "png". An extension that is no image's, such as "txt", is kept.
  const std::vector<Case> cases{
      {"C:\\Users\\ada\\Pictures\\Holiday.JPEG", "attachments/cover.jpg"},
      {"/home/ada/cover", "attachments/cover.png"},
      {"ends-in-a-dot.", "attachments/cover.png"},
      {".hidden", "attachments/cover.png"},
      {"art.webp", "attachments/cover.webp"},
      {"notes.txt", "attachments/cover.txt"},
      {"", "attachments/cover.png"},
  };
  for (const Case& c : cases) {
    WorkspaceResult<WorkspaceState> set =
        workspace::set_project_cover(*workspace_, "main", c.file_name, bytes_of(c.file_name));
    ASSERT_EQ(outcome(set), "ok") << c.file_name;
    EXPECT_EQ(open_state(*set).project().cover_image, c.cover) << c.file_name;
    EXPECT_EQ(read_text(root_ / c.cover), c.file_name);
    // The previous cover of another extension is gone.
    EXPECT_THAT(names_in(root_ / "attachments"), ElementsAre(fs::path(c.cover).filename().string()));
  }
  EXPECT_FALSE(history_of("main").can_undo);
  EXPECT_EQ(outcome(workspace::set_project_cover(*workspace_, "main", "bad.p\u00e9g", bytes_of("x"))),
            "the cover file's extension \"p\u00e9g\" can hold only letters, digits, \"-\" and \"_\"");
}

TEST_F(SettingsTest, ReplacingACoverOfTheSameExtensionRewritesOnlyTheFile) {
  ASSERT_EQ(outcome(workspace::set_project_cover(*workspace_, "main", "one.png", bytes_of("first"))), "ok");
  // A path stored with backslashes names the same file.
  ASSERT_EQ(outcome(workspace_->run_change("main", [](model::Project& project) -> WorkspaceStatus {
              project.cover_image = "attachments\\cover.png";
              return {};
            }, ChangeOptions::aligned())),
            "ok");
  ASSERT_EQ(outcome(workspace::set_project_cover(*workspace_, "main", "two.png", bytes_of("second"))), "ok");
  // Were the backslash spelling taken for another, older cover, removing that one would delete the
  // bytes just written.
  EXPECT_EQ(read_text(root_ / "attachments/cover.png"), "second");
  EXPECT_EQ(on_disk(root_).cover_image, "attachments/cover.png");

  const int saves = log_->saves();
  // "PNG" lowercases to "png", so the stored path stays the same. Only the image file is replaced
  // and the project itself is not saved again.
  ASSERT_EQ(outcome(workspace::set_project_cover(*workspace_, "main", "three.PNG", bytes_of("third"))), "ok");
  EXPECT_EQ(read_text(root_ / "attachments/cover.png"), "third");
  EXPECT_EQ(log_->saves(), saves);
}

TEST_F(SettingsTest, OnlyCoverFilesInTheAttachmentsFolderAreEverRemoved) {
  write_text(base_ / "outside.png", "not the project's");
  const std::string card_file = names_in(root_ / "cards").front();
  // Three stored paths that must not lead to a deletion: one that climbs out of the project, an
  // absolute one, and one inside the project but in another folder.
  for (const std::string& stored : {std::string("../../outside.png"), (base_ / "outside.png").string(),
                                   "cards/" + card_file}) {
    ASSERT_EQ(outcome(workspace_->run_change("main", [&](model::Project& project) -> WorkspaceStatus {
                project.cover_image = stored;
                return {};
              }, ChangeOptions::aligned())),
              "ok");
    ASSERT_EQ(outcome(workspace::set_project_cover(*workspace_, "main", "new.gif", bytes_of("gif"))), "ok") << stored;
    EXPECT_EQ(project_of("main").cover_image, "attachments/cover.gif");
    // Setting the cover above replaced the stored path, so it is put back here for clearing to
    // meet the same value.
    ASSERT_EQ(outcome(workspace_->run_change("main", [&](model::Project& project) -> WorkspaceStatus {
                project.cover_image = stored;
                return {};
              }, ChangeOptions::aligned())),
              "ok");
    ASSERT_EQ(outcome(workspace::clear_project_cover(*workspace_, "main")), "ok");
    EXPECT_EQ(project_of("main").cover_image, std::nullopt);
  }
  EXPECT_TRUE(fs::exists(base_ / "outside.png"));
  EXPECT_TRUE(fs::exists(root_ / "cards" / card_file));
}

TEST_F(SettingsTest, ClearingACover) {
  ASSERT_EQ(outcome(workspace::set_project_cover(*workspace_, "main", "c.png", bytes_of("png"))), "ok");
  // The image is removed behind the workspace's back; clearing still has to succeed and drop the
  // path.
  fs::remove(root_ / "attachments/cover.png");
  WorkspaceResult<WorkspaceState> cleared = workspace::clear_project_cover(*workspace_, "main");
  ASSERT_EQ(outcome(cleared), "ok");
  EXPECT_EQ(open_state(*cleared).project().cover_image, std::nullopt);
  EXPECT_EQ(on_disk(root_).cover_image, std::nullopt);
  const int saves = log_->saves();
  // With no cover left to clear, the call succeeds and saves nothing.
  ASSERT_EQ(outcome(workspace::clear_project_cover(*workspace_, "main")), "ok");
  EXPECT_EQ(log_->saves(), saves);
}

}  // namespace
}  // namespace norvi::workspace
