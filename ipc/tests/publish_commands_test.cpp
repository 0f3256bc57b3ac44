// The publish commands through the dispatcher against a real project folder: the preview, the
// publish to a file with its warnings and usage event, the failures in their order, and the
// project as it stood at a history entry.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "history/files/history_files.hpp"
#include "core/model/project_layout.hpp"
#include "ipc/tests/command_harness.hpp"
#include "platform/testing/file_tree.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kOptions = R"({"columns":[],"includeFields":[]})";

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

class PublishCommandsTest : public CommandTest {
 protected:
  // A project open in "main" whose board "pb" holds one column with a card of a long body.
  fs::path open_story() {
    const fs::path root = make_project("Story");
    EXPECT_TRUE(open(root).ok);
    long_body_ = std::string(5000, 'a') + " THE END";
    auto changed = workspace_->run_change("main", [&](model::Project& project) -> workspace::WorkspaceStatus {
      model::Card card = model::Card::create("Opening");
      card.set_body(long_body_);
      const std::string card_id = project.push_card(std::move(card));
      model::Board board = model::Board::new_kanban("Manuscript");
      board.id = "pb";
      board.columns = {model::Column{"k1", "Act I", {{card_id}}}};
      project.boards.push_back(std::move(board));
      project.cover_image = "attachments\\Cover.JPEG";
      return {};
    }, workspace::ChangeOptions::recorded("Add story"));
    EXPECT_TRUE(changed.ok());
    fs::create_directories(root / "attachments");
    std::ofstream(root / "attachments/Cover.JPEG", std::ios::binary) << "jpeg-bytes";
    return root;
  }

  Answer publish(const std::string& format, const fs::path& path, const std::string& extra = "") {
    return call("publish_board", R"({"board":"pb","options":)" + std::string(kOptions) + R"(,"format":")" + format +
                                     R"(","path":)" + json::to_compact(json::Value(path.string())) + extra + "}");
  }

  std::string long_body_;
};

// A manuscript named after a file the program keeps in a project folder (the save dialog opened in
// the project, a name taken there) is refused before anything is written, for every entry of the
// folder's layout, in this project and in another one beside it; a file beside the project's
// folders is written.
TEST_F(PublishCommandsTest, AManuscriptIsNeverWrittenOverAFileOfAProjectFolder) {
  const fs::path root = open_story();
  const fs::path other = make_project("Other");
  for (const fs::path& project : {root, other}) {
    for (const model::layout::ProjectEntry& entry : model::layout::kProjectEntries) {
      const fs::path target = entry.kind == model::layout::EntryKind::file ? project / fs::path(entry.path)
                                                                            : project / fs::path(entry.path) / "Book.html";
      SCOPED_TRACE(target.string());
      const auto before = platform::testing::file_tree(project);
      const Answer refused = publish("html", target);
      EXPECT_FALSE(refused.ok);
      EXPECT_THAT(refused.text, HasSubstr(std::string(entry.path)));
      EXPECT_EQ(platform::testing::file_tree(project), before);
    }
  }
  // A link beside the project that leads into its cards is refused as the folder it leads to.
  fs::create_directory_symlink(root / "cards", root.parent_path() / "into-cards");
  EXPECT_THAT(publish("html", root.parent_path() / "into-cards" / "Book.html").text, HasSubstr("\"cards\""));
  const Answer beside = publish("html", root / "Book.html");
  ASSERT_TRUE(beside.ok) << beside;
  EXPECT_THAT(file_text(root / "Book.html"), HasSubstr("THE END"));
}

TEST_F(PublishCommandsTest, PreviewShowsTheWholeBodiesAndTheCover) {
  open_story();
  const Answer page = call("preview_publish_html", R"({"board":"pb","options":{"columns":[],"includeFields":[],)"
                                                   R"("themeId":"rose"}})");
  ASSERT_TRUE(page.ok) << page;
  const std::string html = json::from_text<std::string>(page.text).value();
  EXPECT_THAT(html, HasSubstr("<body class=\"theme-rose\">"));
  EXPECT_THAT(html, HasSubstr("THE END"));
  EXPECT_THAT(html, HasSubstr("src=\"data:image/jpeg;base64,anBlZy1ieXRlcw==\""));
}

// A board whose file still places a card whose file was deleted outside the program: the board
// shows the cards there are, and the manuscript is made of them.
TEST_F(PublishCommandsTest, APlacementOfACardNoLongerThereIsLeftOutOfTheManuscript) {
  const fs::path root = open_story();
  ASSERT_TRUE(call("close_project", "{}").ok);
  std::ifstream in(root / "boards/Manuscript.json");
  ASSERT_TRUE(in) << "the board file of the fixture";
  std::ostringstream board;
  board << in.rdbuf();
  in.close();
  std::string text = board.str();
  const std::size_t placements = text.find("\"placements\": [");
  ASSERT_NE(placements, std::string::npos) << text;
  text.insert(placements + std::string("\"placements\": [").size(), R"({"cardId": "gone-card-id"}, )");
  std::ofstream(root / "boards/Manuscript.json", std::ios::binary) << text;
  ASSERT_TRUE(open(root).ok);

  const Answer page = call("preview_publish_html", R"({"board":"pb","options":{"columns":[],"includeFields":[]}})");
  ASSERT_TRUE(page.ok) << page;
  EXPECT_THAT(json::from_text<std::string>(page.text).value(), HasSubstr("THE END"));
  for (const std::string format : {"html", "docx"}) {
    const Answer published = publish(format, base_ / ("out." + format));
    EXPECT_TRUE(published.ok) << format << ": " << published;
  }
}

TEST_F(PublishCommandsTest, PublishWritesTheFileAndRecordsTheEvent) {
  const fs::path root = open_story();
  preferences_->set_telemetry(true);
  const fs::path html = base_ / "out.html";
  const Answer answered = publish("html", html);
  ASSERT_TRUE(answered.ok) << answered;
  EXPECT_EQ(answered.text, "[]");
  EXPECT_THAT(file_text(html), HasSubstr("THE END"));
  ASSERT_EQ(diagnostics_->queue().size(), 1u);
  EXPECT_EQ(diagnostics_->queue()[0].name, "project_publish");
  EXPECT_EQ(json::to_compact(json::Value(diagnostics_->queue()[0].props)),
            R"({"format":"html","result":"ok","theme":null})");

  const Answer epub = publish("epub", base_ / "out.epub");
  ASSERT_TRUE(epub.ok) << epub;
  EXPECT_EQ(epub.text, "[]");
  EXPECT_TRUE(fs::exists(base_ / "out.epub"));

  // The fixture's cover is no picture: the document leaves it out and says so; the PDF has no
  // cover page.
  const Answer docx = publish("docx", base_ / "out.docx");
  EXPECT_EQ(docx.text, "[\"Picture \u201Ccover\u201D is not an image the document can show and was left out.\"]");
  EXPECT_EQ(publish("pdf", base_ / "out.pdf").text, "[]");
  EXPECT_GT(fs::file_size(base_ / "out.pdf"), 0u);

  // An empty selection of columns still publishes, with its advice.
  const Answer empty = call("publish_board", R"({"board":"pb","options":{"columns":["none"],"includeFields":[]},)"
                                             R"("format":"epub","path":)" +
                                                 json::to_compact(json::Value((base_ / "empty.epub").string())) + "}");
  EXPECT_EQ(empty.text, R"(["Manuscript has no cards to publish."])");
  (void)root;
}

TEST_F(PublishCommandsTest, FailuresInTheOrderOfTheSteps) {
  EXPECT_EQ(call("preview_publish_html", R"({"board":"pb","options":{"columns":[],"includeFields":[]}})").text,
            "Open a project before publishing.");
  open_story();
  preferences_->set_telemetry(true);
  EXPECT_EQ(call("publish_board", R"({"board":"nope","options":{"columns":[],"includeFields":[]},"format":"EPUB",)"
                                  R"("path":"/tmp/x"})")
                .text,
            "Board not found.");
  const fs::path target = base_ / "never.epub";
  EXPECT_EQ(publish("EPUB", target).text, "format must be epub, docx, html, or pdf");
  EXPECT_FALSE(fs::exists(target));
  const Answer unwritable = publish("html", base_ / "missing/out.html");
  EXPECT_FALSE(unwritable.ok);
  EXPECT_TRUE(diagnostics_->queue().empty());
  EXPECT_EQ(call("publish_board", R"({"board":"pb","options":{"columns":[]},"format":"html","path":"x"})").text,
            "invalid args `options` for command `publish_board`: missing field `includeFields`");
}

// Remembers what it was asked to open.
class RecordingOpener final : public platform::FileOpener {
 public:
  Status open_with_default_application(const fs::path& file) override {
    opened.push_back(file);
    return {};
  }
  std::vector<fs::path> opened;
};

TEST_F(PublishCommandsTest, OpensOnlyAFileThisWindowPublishedOrItsFolder) {
  open_story();
  auto opener = std::make_shared<RecordingOpener>();
  workspace_->attach_file_opener(opener);
  const fs::path html = base_ / "opened.html";
  const auto open_args = [](const fs::path& path, bool folder) {
    return R"({"path":)" + json::to_compact(json::Value(path.string())) + R"(,"folder":)" +
           (folder ? "true" : "false") + "}";
  };
  // Nothing is opened before it is published, nor for another window, nor once it is gone.
  EXPECT_EQ(call("open_published_file", open_args(html, false)).text, html.string() + " was not published from this window");
  ASSERT_TRUE(publish("html", html).ok);
  EXPECT_TRUE(call("open_published_file", open_args(html, false)).ok);
  EXPECT_TRUE(call("open_published_file", open_args(html, true)).ok);
  EXPECT_EQ(call("open_published_file", open_args(html, false), "other").text,
            html.string() + " was not published from this window");
  EXPECT_EQ(call("open_published_file", open_args(base_ / "Story", true)).text,
            (base_ / "Story").string() + " was not published from this window");
  EXPECT_THAT(opener->opened, ::testing::ElementsAre(html, base_));
  fs::remove(html);
  EXPECT_EQ(call("open_published_file", open_args(html, false)).text, html.string() + " is no longer there");
  EXPECT_EQ(opener->opened.size(), 2u);
}

TEST_F(PublishCommandsTest, AHistoryEntryPublishesTheBoardAsItStoodThen) {
  const fs::path root = open_story();
  auto operations = history::list_operations(root);
  ASSERT_TRUE(operations.ok());
  ASSERT_FALSE(operations->empty());
  std::string story_step;
  for (const auto& operation : *operations) {
    if (operation.label == "Add story") story_step = operation.id;
  }
  ASSERT_FALSE(story_step.empty());
  auto renamed = workspace_->run_change("main", [](model::Project& project) -> workspace::WorkspaceStatus {
    project.board_by_id("pb")->columns[0].name = "Renamed";
    return {};
  }, workspace::ChangeOptions::recorded("Rename"));
  ASSERT_TRUE(renamed.ok());
  const std::string options = R"(,"options":{"columns":[],"includeFields":[],"structureRoleByColumn":)"
                              R"([{"columnId":"k1","role":"chapter"}]})";
  const Answer then = call("preview_publish_html", R"({"board":"pb")" + options + R"(,"historyEntry":")" + story_step + "\"}");
  ASSERT_TRUE(then.ok) << then;
  EXPECT_THAT(then.text, HasSubstr("Act I"));
  EXPECT_THAT(then.text, HasSubstr("THE END"));
  EXPECT_THAT(then.text, Not(HasSubstr("Renamed")));
  EXPECT_EQ(call("preview_publish_html", R"({"board":"pb")" + options + R"(,"historyEntry":"tag:zz"})").text,
            "project history is malformed: snapshot zz is missing");
}

}  // namespace
}  // namespace norvi::ipc::testing
