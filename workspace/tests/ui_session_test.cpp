// The user interface's session document.

#include <string>
#include <thread>
#include <vector>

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

// Drives the session document of an open project through get, set and update calls and compares
// the answers with `.norvi/ui-session.json` on disk. Set and update answer before the file has to
// be written, so tests that look at the disk afterwards call `wait_for_session_writes` first. Get
// must show the newest document at any moment, stored or still pending. The last test needs no
// workspace: it writes the first session file of a project directly.
template <class R>
std::string compact(const R& value) {
  // A failed result turns into its error text, which matches no expected JSON and so shows up in
  // the failure output.
  return value ? json::to_compact_text(*value) : value.message();
}

TEST_F(WorkspaceTest, AMissingOrUnreadableSessionDocumentReadsAsAnEmptyObject) {
  const fs::path root = create("Novel");
  fs::remove(root / ".norvi/ui-session.json");
  EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")), "{}");
  // Two valid JSON texts of the wrong type, one object cut short, and bytes that are not UTF-8.
  for (const char* text : {"[]", "\"text\"", "{\"sessions\": {", "\xff\xfe"}) {
    write_text(root / ".norvi/ui-session.json", text);
    EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")), "{}") << text;
  }
}

TEST_F(WorkspaceTest, TheSessionDocumentIsStoredWithSortedKeys) {
  const fs::path root = create("Novel");
  // Keys are out of order on both levels, `sessions` first and `zoom` before `activeTab`, so
  // sorting only the top level would not pass.
  Result<json::Value> document = json::parse_json_value(
      R"({"sessions":{"b":{"zoom":1,"activeTab":"board"}},"lastSelection":null,"recentOpenedCardIds":[],"cardWindowGeometry":{}})");
  ASSERT_TRUE(document.ok());
  ASSERT_EQ(outcome(set_board_sessions(*workspace_, "main", *document)), "ok");
  // Read back at once, written or not yet.
  EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")),
            R"({"cardWindowGeometry":{},"lastSelection":null,"recentOpenedCardIds":[],"sessions":{"b":{"activeTab":"board","zoom":1}}})");
  wait_for_session_writes(*workspace_);
  // The stored form has two spaces per level, empty containers on one line and no line break at
  // the end.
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
  // The file keeps the array as it was given; only reading turns it into an empty object.
  EXPECT_EQ(read_text(root / ".norvi/ui-session.json"), "[\n  1\n]");
  // Asked again after the write, so the rule is checked for a stored document as well as for one
  // just set.
  EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")), "{}");
}

TEST_F(WorkspaceTest, AnUnparsableSessionDocumentIsKeptAsideBeforeItIsReplaced) {
  const fs::path root = create("Novel");
  write_text(root / ".norvi/ui-session.json", "{\"sessions\": {");
  ASSERT_EQ(outcome(set_board_sessions(*workspace_, "main", json::Value(json::Object{}))), "ok");
  wait_for_session_writes(*workspace_);
  // The copy holds the old bytes unchanged, so the broken text can still be recovered by hand.
  EXPECT_EQ(read_text(root / ".norvi/ui-session.json.corrupt"), "{\"sessions\": {");
  EXPECT_EQ(read_text(root / ".norvi/ui-session.json"), "{}");
  EXPECT_THAT(log_->lines(), Contains(HasSubstr("ui-session.json was unreadable")));
}

TEST_F(WorkspaceTest, ASessionDocumentThatCannotBeWrittenIsLogged) {
  const fs::path root = create("Novel");
  fs::remove(root / ".norvi/ui-session.json");
  // A folder in the file's place makes the write fail whatever rights the test runs with.
  fs::create_directories(root / ".norvi/ui-session.json");
  // Set answers "ok" because the write comes later; its failure can only reach the log.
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
    // Each read must see the set just before it, even while older documents may still be waiting
    // to be written.
    EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")), "{\"n\":" + std::to_string(i) + "}");
  }
  wait_for_session_writes(*workspace_);
  // The loop runs from 0 to 49, so 49 is the last document; an older write finishing late would
  // leave a smaller number here.
  EXPECT_EQ(read_text(root / ".norvi/ui-session.json"), "{\n  \"n\": 49\n}");
}

// Text that does not parse, or is no object, gives an empty object.
json::Object parsed_object(std::string_view text) {
  Result<json::Value> value = json::parse_json_value(text);
  return value && value->is_object() ? value->as_object() : json::Object{};
}

TEST_F(WorkspaceTest, AnUpdateLaysItsMembersOverTheDocumentOrOverOneMemberOfIt) {
  const fs::path root = create("Novel");
  // No step below names `aiPanel`, so it has to survive all of them.
  ASSERT_TRUE(set_board_sessions(
      *workspace_, "main",
      json::Value(parsed_object(R"({"sessions":{"b":{"zoom":1}},"cardWindowGeometry":{"c1":1},"aiPanel":{"width":3}})"))));
  // `within` names the member to merge into, or is nullopt for the top level; `document` is the
  // whole expected result, not just the changed part.
  struct Step {
    const char* changes;
    std::optional<std::string> within;
    const char* document;
  };
  // The steps build on each other, so their order matters: the third sets `sessions` to 7, and the
  // fourth merges into that 7 and gets `{"b":{}}`. Merging goes one level deep: the first step
  // replaces `{"b":{"zoom":1}}` by `{"b2":{}}` and `b` is gone.
  const Step steps[] = {
      // Members named replace theirs; the others stay.
      {R"({"sessions":{"b2":{}},"lastSelection":null})", std::nullopt,
       R"({"aiPanel":{"width":3},"cardWindowGeometry":{"c1":1},"lastSelection":null,"sessions":{"b2":{}}})"},
      // Within a member: the card windows' geometry keeps the other cards'.
      {R"({"c2":2})", "cardWindowGeometry",
       R"({"aiPanel":{"width":3},"cardWindowGeometry":{"c1":1,"c2":2},"lastSelection":null,"sessions":{"b2":{}}})"},
      {R"({"cardWindowGeometry":{},"sessions":7})", std::nullopt,
       R"({"aiPanel":{"width":3},"cardWindowGeometry":{},"lastSelection":null,"sessions":7})"},
      // A member that is not an object, or is missing, is taken as empty.
      {R"({"b":{}})", "sessions",
       R"({"aiPanel":{"width":3},"cardWindowGeometry":{},"lastSelection":null,"sessions":{"b":{}}})"},
      {R"({"c":1})", "missing",
       R"({"aiPanel":{"width":3},"cardWindowGeometry":{},"lastSelection":null,"missing":{"c":1},"sessions":{"b":{}}})"},
  };
  for (const Step& step : steps) {
    // The update itself answers with the merged document; the get after it must agree.
    EXPECT_EQ(compact(update_board_sessions(*workspace_, "main", parsed_object(step.changes), step.within)),
              step.document)
        << step.changes;
    EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")), step.document) << step.changes;
  }
  wait_for_session_writes(*workspace_);
  // Read from the folder rather than through the workspace, so this checks what the last step left
  // on disk.
  EXPECT_EQ(compact(read_ui_session(root)), std::end(steps)[-1].document);
  // No project was opened in the window "nowhere", so even an empty update is refused.
  EXPECT_EQ(outcome(update_board_sessions(*workspace_, "nowhere", json::Object{}, std::nullopt)),
            "no project is open in this window");
}

TEST_F(WorkspaceTest, WindowsUpdatingTheSessionDocumentAtOnceKeepEachOthersMembers) {
  const fs::path root = create("Novel");
  fs::remove(root / ".norvi/ui-session.json");
  constexpr int kRounds = 100;
  // The project window's member and two card windows' geometry, each written by its own thread,
  // while the writer stores the document behind them.
  auto writer = [&](std::string member, std::optional<std::string> within) {
    // `member` and `within` are captured by copy because the parameters of `writer` are gone once
    // it returns, while the thread runs on.
    return std::thread([this, member, within] {
      for (int i = 1; i <= kRounds; ++i) {
        json::Object changes;
        changes.set(member, json::Value(i));
        (void)update_board_sessions(*workspace_, "main", changes, within);
      }
    });
  };
  std::vector<std::thread> writers;
  writers.push_back(writer("lastSelection", std::nullopt));
  // These two share one member, so merging only at the top level would let one card's geometry
  // wipe out the other's.
  writers.push_back(writer("c1", "cardWindowGeometry"));
  writers.push_back(writer("c2", "cardWindowGeometry"));
  for (std::thread& t : writers) t.join();
  // Each thread counts from 1 to 100, so every value ends at 100 whatever the interleaving. If
  // reading and merging were not one step, a thread could put back an older number of another.
  const std::string expected = R"({"cardWindowGeometry":{"c1":100,"c2":100},"lastSelection":100})";
  EXPECT_EQ(compact(get_board_sessions(*workspace_, "main")), expected);
  wait_for_session_writes(*workspace_);
  EXPECT_EQ(compact(read_ui_session(root)), expected);
}

TEST_F(WorkspaceTest, AnUpdateOfADocumentThatCannotBeReadChangesNothing) {
  const fs::path root = create("Novel");
  fs::remove(root / ".norvi/ui-session.json");
  fs::create_directories(root / ".norvi/ui-session.json");
  json::Object changes;
  changes.set("lastSelection", json::Value(nullptr));
  // Unlike a set, an update needs the current document first, so the unreadable file fails the
  // call itself.
  EXPECT_THAT(outcome(update_board_sessions(*workspace_, "main", changes, std::nullopt)), HasSubstr("cannot"));
  wait_for_session_writes(*workspace_);
  EXPECT_TRUE(fs::is_directory(root / ".norvi/ui-session.json"));
  // No write was even tried, otherwise the folder in the way would have caused this log line.
  EXPECT_THAT(log_->lines(), Not(Contains(HasSubstr("ui-session write failed"))));
}

TEST(InitialUiSession, NamesTheDefaultBoardElseTheFirst) {
  // A fresh id in the name keeps runs at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("norvi-ui-session-" + model::new_record_id());
  fs::create_directories(root);
  model::Project project = model::Project::create("P");
  write_initial_ui_session(root, project);
  // A project without boards has nothing to select, so no file is written.
  EXPECT_FALSE(fs::exists(root / ".norvi/ui-session.json"));

  project.boards.push_back(model::Board::new_kanban("First"));
  project.boards.push_back(model::Board::new_kanban("Second"));
  write_initial_ui_session(root, project);
  // No default board is set yet, so the first one is named.
  EXPECT_THAT(compact(read_ui_session(root)), HasSubstr(project.boards[0].id));

  // Choosing the second board shows that the default wins over the order, and that the earlier
  // file is replaced.
  project.default_board_id = project.boards[1].id;
  write_initial_ui_session(root, project);
  EXPECT_EQ(read_text(root / ".norvi/ui-session.json"),
            "{\n  \"lastSelection\": {\n    \"id\": \"" + project.boards[1].id +
                "\",\n    \"kind\": \"board\"\n  },\n  \"recentOpenedCardIds\": [],\n  \"sessions\": {}\n}");
  // There is no fixture here to clean up. The checks above do not end the test when they fail, so
  // this line is still reached.
  fs::remove_all(root);
}

}  // namespace
}  // namespace norvi::workspace
