// Calls that must not write where they should not: through a link out of the project's side
// folder, into the program's working folder, or at all when they fail. Each case lists and
// hashes the folders concerned before and after.

#include <unistd.h>

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "core/json/value.hpp"
#include "ipc/tests/command_harness.hpp"
#include "platform/files.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::HasSubstr;

// Every entry below the folder (links listed, never followed) with its kind and, for files, a
// hash of the content.
std::map<std::string, std::string> print_of(const fs::path& folder) {
  std::map<std::string, std::string> print;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = fs::relative(it->path(), folder).string();
    if (it->is_symlink()) {
      print[name] = "link " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      Result<std::string> bytes = platform::read_file(it->path());
      print[name] = "file " + std::to_string(std::hash<std::string>{}(bytes ? *bytes : std::string("?")));
    } else {
      print[name] = "folder";
    }
  }
  return print;
}

std::string bytes_json(const std::string& text) {
  std::string out = "[";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) out += ",";
    out += std::to_string(static_cast<unsigned char>(text[i]));
  }
  return out + "]";
}

class OutsideWritesTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    root_ = make_project("Novel");
    ASSERT_TRUE(open(root_).ok);
    const model::Project project = workspace_->session_for_window("main").open()->project();
    board_ = project.boards.front().id;
    column_ = project.boards.front().columns.front().id;
    elsewhere_ = base_ / "Elsewhere";
    fs::create_directories(elsewhere_ / "kept");
    std::ofstream(elsewhere_ / "kept" / "a.json") << "{}";
  }

  // Puts a link to the folder beside the project in place of the side folder's `name`.
  void link_side_folder(const std::string& name) {
    const fs::path folder = root_ / ".norvi" / name;
    fs::remove_all(folder);
    fs::create_directory_symlink(elsewhere_, folder);
  }

  Answer create_card(const std::string& title) {
    return call("create_card", args_of({{"board", board_}, {"column", column_}, {"title", title}}));
  }

  fs::path root_;
  fs::path elsewhere_;
  std::string board_;
  std::string column_;
};

TEST_F(OutsideWritesTest, SideFoldersThatLinkOutOfTheProjectReceiveNothing) {
  ASSERT_TRUE(create_card("First").ok);
  struct Case {
    const char* folder;
    std::function<Answer()> write;
  };
  const std::vector<Case> cases{
      {"comments",
       [&] {
         return call("create_inline_comment",
                     R"({"input":{"cardId":"card-1","tag":"note","body":"","anchor":{"excerpt":"a","start":0,"end":1}}})");
       }},
      {"history", [&] { return create_card("Second"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    link_side_folder(c.folder);
    const auto before = print_of(elsewhere_);
    const auto cards_before = print_of(root_ / "cards");
    const Answer answer = c.write();
    EXPECT_FALSE(answer.ok);
    EXPECT_THAT(answer.text, HasSubstr("the folder leads outside the project folder"));
    EXPECT_EQ(print_of(elsewhere_), before);
    EXPECT_EQ(print_of(root_ / "cards"), cards_before);
    fs::remove(root_ / ".norvi" / c.folder);
  }
}

constexpr std::string_view kImportPlan =
    R"json({"source":"docx","title":"Draft","boards":[{"name":"Story","columns":[{"name":"Story","cards":[)json"
    R"json({"title":"One","body":"first"}]}]}],"skipped":[],"assets":[]})json";

TEST_F(OutsideWritesTest, PathsThatAreNotWholeAndAbsoluteAreRefusedAndNothingIsWritten) {
  ASSERT_TRUE(create_card("First").ok);
  const Answer history = call("list_history_timeline");
  ASSERT_TRUE(history.ok) << history;
  const std::string entry = json::parse_json_value(history.text)->as_array().front().find("id")->as_string();

  // The process runs in a folder of the test, so that a relative path would land there.
  const fs::path working = base_ / "working";
  fs::create_directories(working);
  const fs::path previous = fs::current_path();
  fs::current_path(working);
  const std::string cut = (base_ / "out.html").string() + std::string(1, '\0') + "tail";
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"", "\"\" is empty"},
      {"out.html", "\"out.html\" is not an absolute path"},
      {"../escape", "\"../escape\" is not an absolute path"},
      {cut, "\"" + (base_ / "out.html").string() + "\\0tail\" holds a NUL character"},
  };
  // Every command that writes at a place the page names, with the arguments around that place.
  struct Writer {
    std::string command;
    std::string what;
    std::function<std::string(const std::string&)> args;
  };
  const std::vector<Writer> writers{
      {"publish_board", "output path",
       [&](const std::string& path) {
         return R"({"board":")" + board_ + R"(","options":{"columns":[],"includeFields":[]},"format":"html","path":)" +
                path + "}";
       }},
      {"duplicate_project_from_history", "parent folder",
       [&](const std::string& path) { return R"({"entry":")" + entry + R"(","parent":)" + path + R"(,"name":"Copy"})"; }},
      {"create_project", "parent folder",
       [&](const std::string& path) { return R"({"parent":)" + path + R"(,"name":"Fresh"})"; }},
      {"apply_import_new_project", "parent folder",
       [&](const std::string& path) {
         return R"({"parent":)" + path + R"(,"name":"Imported","plan":)" + std::string(kImportPlan) + "}";
       }},
  };
  const auto project_before = print_of(root_);
  const auto base_before = print_of(base_);
  for (const Writer& writer : writers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(writer.command + ": " + c.reason);
      const Answer answer = call(writer.command, writer.args(json::to_compact(json::Value(c.path))));
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.text, "the " + writer.what + " " + c.reason);
    }
  }
  fs::current_path(previous);
  EXPECT_EQ(print_of(base_), base_before);
  EXPECT_EQ(print_of(root_), project_before);
}

TEST_F(OutsideWritesTest, ARejectedCallChangesNoFile) {
  ASSERT_TRUE(create_card("First").ok);
  workspace_->wait_for_session_writes();
  // The search index is left out: its own work on the earlier change may still land.
  const auto files = [&] {
    auto print = print_of(root_);
    std::erase_if(print, [](const auto& entry) { return entry.first.find("search.sqlite") != std::string::npos; });
    return print;
  };
  const auto before = files();
  for (const char* args : {R"({"board":null,"column":"c","title":"T"})", R"({"column":"c","title":"T"})",
                           R"({"board":"b","column":7,"title":"T"})"}) {
    SCOPED_TRACE(args);
    EXPECT_THAT(call("create_card", args).text, HasSubstr("invalid args"));
  }
  workspace_->wait_for_session_writes();
  EXPECT_EQ(files(), before);
}

TEST_F(OutsideWritesTest, AReplacedOrClearedCoverGoesToTheRecycleBin) {
  const fs::path trash = base_ / "trash";
  const auto set_cover = [&](const std::string& name, const std::string& bytes) {
    const Answer answer = call("set_project_cover", R"({"fileName":")" + name + R"(","bytes":)" + bytes_json(bytes) + "}");
    EXPECT_TRUE(answer.ok) << answer;
  };
  const auto trashed = [&](const std::string& name) {
    Result<std::string> bytes = platform::read_file(trash / name);
    return bytes ? *bytes : std::string("(none)");
  };
  set_cover("first.png", "one");
  EXPECT_EQ(trashed("cover.png"), "(none)");
  set_cover("second.png", "two");  // the same place: the first picture is kept in the bin
  EXPECT_EQ(trashed("cover.png"), "one");
  EXPECT_EQ(*platform::read_file(root_ / "attachments" / "cover.png"), "two");
  set_cover("third.jpg", "three");
  EXPECT_EQ(trashed("cover.png"), "two");
  EXPECT_FALSE(fs::exists(root_ / "attachments" / "cover.png"));
  ASSERT_TRUE(call("clear_project_cover").ok);
  EXPECT_EQ(trashed("cover.jpg"), "three");
  // Nothing is left of the covers but what the bin holds.
  EXPECT_TRUE(print_of(root_ / "attachments").empty());
}

}  // namespace
}  // namespace norvi::ipc::testing
