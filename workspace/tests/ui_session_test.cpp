// The user interface's session document.

#include "core/json/writer.hpp"
#include "core/model/ids.hpp"
#include "workspace/side_files.hpp"
#include "workspace/tests/workspace_test_support.hpp"
#include "workspace/ui_session.hpp"

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::Contains;
using ::testing::HasSubstr;

template <class R>
std::string compact(const R& value) {
  return value ? json::to_compact_text(*value) : value.message();
}

TEST_F(WorkspaceTest, AMissingOrUnreadableSessionDocumentReadsAsAnEmptyObject) {
  const fs::path root = create("Novel");
  fs::remove(root / ".norvi/ui-session.json");
  EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")), "{}");
  for (const char* text : {"[]", "\"text\"", "{\"sessions\": {", "\xff\xfe"}) {
    write_text(root / ".norvi/ui-session.json", text);
    EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")), "{}") << text;
  }
}

TEST_F(WorkspaceTest, TheSessionDocumentIsStoredWithSortedKeys) {
  const fs::path root = create("Novel");
  Result<json::Value> document = json::parse_json_value(
      R"({"sessions":{"b":{"zoom":1,"activeTab":"board"}},"lastSelection":null,"recentOpenedCardIds":[],"cardWindowGeometry":{}})");
  ASSERT_TRUE(document.ok());
  ASSERT_EQ(outcome(set_board_sessions(*workspace_, "main", *document)), "ok");
  // Read back at once, written or not yet.
  EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")),
            R"({"cardWindowGeometry":{},"lastSelection":null,"recentOpenedCardIds":[],"sessions":{"b":{"activeTab":"board","zoom":1}}})");
  wait_for_session_writes(*workspace_);
  EXPECT_EQ(read_text(root / ".norvi/ui-session.json"),
            "{\n"
            "  \"cardWindowGeometry\": {},\n"
            "  \"lastSelection\": null,\n"
            "  \"recentOpenedCardIds\": [],\n"
            "  \"sessions\": {\n"
            "    \"b\": {\n"
            "      \"activeTab\": \"board\",\n"
            "      \"zoom\": 1\n"
            "    }\n"
            "  }\n"
            "}");

  // Any value is stored; one that is not an object reads back as {}.
  ASSERT_EQ(outcome(set_board_sessions(*workspace_, "main", json::Value(json::Array{json::Value(1)}))), "ok");
  EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")), "{}");
  wait_for_session_writes(*workspace_);
  EXPECT_EQ(read_text(root / ".norvi/ui-session.json"), "[\n  1\n]");
  EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")), "{}");
}

TEST_F(WorkspaceTest, AnUnparsableSessionDocumentIsKeptAsideBeforeItIsReplaced) {
  const fs::path root = create("Novel");
  write_text(root / ".norvi/ui-session.json", "{\"sessions\": {");
  ASSERT_EQ(outcome(set_board_sessions(*workspace_, "main", json::Value(json::Object{}))), "ok");
  wait_for_session_writes(*workspace_);
  EXPECT_EQ(read_text(root / ".norvi/ui-session.json.corrupt"), "{\"sessions\": {");
  EXPECT_EQ(read_text(root / ".norvi/ui-session.json"), "{}");
  EXPECT_THAT(log_->lines(), Contains(HasSubstr("ui-session.json was unreadable")));
}

TEST_F(WorkspaceTest, ASessionDocumentThatCannotBeWrittenIsLogged) {
  const fs::path root = create("Novel");
  fs::remove(root / ".norvi/ui-session.json");
  fs::create_directories(root / ".norvi/ui-session.json");
  ASSERT_EQ(outcome(set_board_sessions(*workspace_, "main", json::Value(json::Object{}))), "ok");
  wait_for_session_writes(*workspace_);
  EXPECT_THAT(log_->lines(), Contains(HasSubstr("ui-session write failed: cannot access")));
  EXPECT_TRUE(fs::is_directory(root / ".norvi/ui-session.json"));
}

TEST_F(WorkspaceTest, TheLastOfManySessionDocumentsIsTheOneStoredAndReadBack) {
  const fs::path root = create("Novel");
  for (int i = 0; i < 50; ++i) {
    json::Object document;
    document.set("n", json::Value(i));
    ASSERT_EQ(outcome(set_board_sessions(*workspace_, "main", json::Value(std::move(document)))), "ok");
    EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")), "{\"n\":" + std::to_string(i) + "}");
  }
  wait_for_session_writes(*workspace_);
  EXPECT_EQ(read_text(root / ".norvi/ui-session.json"), "{\n  \"n\": 49\n}");
}

TEST(InitialUiSession, NamesTheDefaultBoardElseTheFirst) {
  const fs::path root = fs::temp_directory_path() / ("norvi-ui-session-" + model::new_record_id());
  fs::create_directories(root);
  model::Project project = model::Project::create("P");
  write_initial_ui_session(root, project);
  EXPECT_FALSE(fs::exists(root / ".norvi/ui-session.json"));

  project.boards.push_back(model::Board::new_kanban("First"));
  project.boards.push_back(model::Board::new_kanban("Second"));
  write_initial_ui_session(root, project);
  EXPECT_THAT(compact(read_ui_session(root)), HasSubstr(project.boards[0].id));

  project.default_board_id = project.boards[1].id;
  write_initial_ui_session(root, project);
  EXPECT_EQ(read_text(root / ".norvi/ui-session.json"),
            "{\n  \"lastSelection\": {\n    \"id\": \"" + project.boards[1].id +
                "\",\n    \"kind\": \"board\"\n  },\n  \"recentOpenedCardIds\": [],\n  \"sessions\": {}\n}");
  fs::remove_all(root);
}

}  // namespace
}  // namespace norvi::workspace
