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
#include "core/model/project_layout.hpp"
#include "ipc/tests/command_harness.hpp"
#include "platform/files.hpp"
#include "platform/testing/file_tree.hpp"
#include "ai/tools/conversation_ops.hpp"
#include "workspace/ui_session.hpp"
#include "platform/testing/read_file.hpp"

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
      Result<std::string> bytes = platform::testing::read_file(it->path());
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

// Every folder and file of the project's layout, with a link out in its place: the commands that
// write there leave the outside untouched and either write inside or refuse. The table below
// names the commands for each entry; an entry of the layout without a row fails.
TEST_F(OutsideWritesTest, EveryEntryOfTheLayoutThatLinksOutReceivesNothing) {
  const Answer first = create_card("First");
  ASSERT_TRUE(first.ok) << first;
  wait_for_session_writes(*workspace_);
  const std::string card = workspace_->session_for_window("main").open()->project().cards.back().id;
  // One record of each folder that a removal is tried on.
  struct Spare {
    std::string card, board, filter;
  } spare;
  ASSERT_TRUE(create_card("Spare").ok);
  ASSERT_TRUE(call("create_board", R"({"name":"Spare"})").ok);
  ASSERT_TRUE(call("create_filter", R"({"name":"Spare","criteria":[{"type":"notOnAnyBoard"}]})").ok);
  wait_for_session_writes(*workspace_);
  {
    const model::Project project = workspace_->session_for_window("main").open()->project();
    spare = {project.cards.back().id, project.boards.back().id, project.filters.back().id};
  }
  const auto state_of = [&](const std::string& getter) {
    const Answer got = call(getter);
    EXPECT_TRUE(got.ok) << got;
    return R"({"state":)" + got.text + "}";
  };
  using Steps = std::function<std::vector<Answer>()>;
  const std::map<std::string_view, Steps> writers{
      {".norvi", [&] { return std::vector{create_card("Side")}; }},
      {".norvi/project.json",
       [&] {
         return std::vector{call("update_project_settings",
                                 R"({"name":"Renamed","alwaysOpenCardsAsTabs":false,"industryScreenplayTypography":false,)"
                                 R"("lineBreaks":"hard","paragraphIndent":false,"pageWidth":"wide"})")};
       }},
      {".norvi/fields.json",
       [&] { return std::vector{call("create_project_field", R"({"label":"Mood","kind":{"type":"flag"}})")}; }},
      // The index is opened with the project: reopening it and saving a card writes there.
      {".norvi/search.sqlite", [&] { return std::vector{open(root_), create_card("Indexed")}; }},
      {".norvi/ui-session.json",
       [&] { return std::vector{call("set_board_sessions", R"({"sessions":{"b1":{"tabs":[")" + card + R"("]}}})")}; }},
      {".norvi/word-count.json",
       [&] {
         return std::vector{
             call("set_word_count_settings", R"({"settings":{"countTitle":false,"dailyGoalWords":null}})")};
       }},
      {".norvi/spelling.json",
       [&] { return std::vector{call("set_spelling_state", state_of("get_spelling_state"))}; }},
      {".norvi/grammar-highlighting.json",
       [&] {
         return std::vector{
             call("set_grammar_highlighting_state", state_of("get_grammar_highlighting_state"))};
       }},
      {".norvi/expansions.json",
       [&] {
         return std::vector{call("set_project_expansions_state",
                                 R"({"state":{"expansions":[{"trigger":"a","replacement":"A"}]}})")};
       }},
      {".norvi/comments",
       [&] {
         return std::vector{call(
             "create_inline_comment",
             R"({"input":{"cardId":")" + card + R"(","tag":"note","body":"","anchor":{"excerpt":"a","start":0,"end":1}}})")};
       }},
      {".norvi/memories",
       [&] {
         auto remembered = ai::remember_project_fact(*workspace_, "main", "Past tense");
         Answer fact{static_cast<bool>(remembered), remembered ? "" : remembered.message()};
         return std::vector{fact, call("run_project_memory_pass")};
       }},
      {".norvi/conversations",
       [&] {
         return std::vector{call("create_conversation", R"({"input":{"title":"Plans"}})"),
                            call("run_project_memory_pass")};
       }},
      {".norvi/history", [&] { return std::vector{create_card("Second")}; }},
      // Each folder of records is written to, and a file it held before the link is removed.
      {"boards",
       [&] {
         return std::vector{call("create_board", R"({"name":"Plot"})"),
                            call("delete_board", R"({"board":")" + spare.board + R"(","deleteCards":false})")};
       }},
      {"filters",
       [&] {
         return std::vector{call("create_filter", R"({"name":"Loose","criteria":[{"type":"notOnAnyBoard"}]})"),
                            call("delete_filter", R"({"filter":")" + spare.filter + R"("})")};
       }},
      {"cards",
       [&] {
         return std::vector{
             call("update_card", R"({"card":")" + card + R"(","title":"Chapter","body":"One two","fields":{}})"),
             create_card("Third"), call("trash_card", R"({"card":")" + spare.card + R"("})")};
       }},
      {"attachments",
       [&] {
         return std::vector{
             call("set_card_image", R"({"card":")" + card + R"(","fileName":"a.png","bytes":)" + bytes_json("png") + "}"),
             call("set_project_cover", R"({"fileName":"c.png","bytes":)" + bytes_json("cover") + "}")};
       }},
  };
  const fs::path outside = base_ / "Outside";
  for (const model::layout::ProjectEntry& entry : model::layout::kProjectEntries) {
    SCOPED_TRACE(std::string(entry.path));
    const auto writer = writers.find(entry.path);
    ASSERT_NE(writer, writers.end()) << "no command in this test writes " << entry.path;
    ASSERT_TRUE(open(root_).ok);
    // The link leads to a copy of what was there, so that the commands find what they read.
    const fs::path place = root_ / entry.path;
    const fs::path target = outside / entry.path;
    fs::remove_all(outside);
    fs::create_directories(target.parent_path());
    if (fs::exists(place)) {
      fs::copy(place, target, fs::copy_options::recursive);
    } else if (entry.kind == model::layout::EntryKind::folder) {
      fs::create_directories(target);
    } else {
      std::ofstream(target) << "";
    }
    fs::remove_all(place);
    if (entry.kind == model::layout::EntryKind::folder) {
      fs::create_directory_symlink(target, place);
    } else {
      fs::create_symlink(target, place);
    }
    const auto before = platform::testing::file_tree(outside);
    bool wrote = true;
    for (const Answer& answer : writer->second()) {
      if (!answer.ok) {
        EXPECT_THAT(answer.text, HasSubstr("outside the project folder")) << answer;
        wrote = false;
      }
    }
    wait_for_session_writes(*workspace_);
    // A file written inside took the link's place.
    if (wrote && entry.kind == model::layout::EntryKind::file) {
      EXPECT_FALSE(fs::is_symlink(place));
    }
    EXPECT_EQ(platform::testing::file_tree(outside), before);
    // Put back what the link stood for, for the next entry.
    if (fs::is_symlink(place)) {
      fs::remove(place);
      fs::copy(target, place, fs::copy_options::recursive);
    }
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
  wait_for_session_writes(*workspace_);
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
  wait_for_session_writes(*workspace_);
  EXPECT_EQ(files(), before);
}

TEST_F(OutsideWritesTest, AReplacedOrClearedCoverGoesToTheRecycleBin) {
  const fs::path trash = base_ / "trash";
  const auto set_cover = [&](const std::string& name, const std::string& bytes) {
    const Answer answer = call("set_project_cover", R"({"fileName":")" + name + R"(","bytes":)" + bytes_json(bytes) + "}");
    EXPECT_TRUE(answer.ok) << answer;
  };
  const auto trashed = [&](const std::string& name) {
    Result<std::string> bytes = platform::testing::read_file(trash / name);
    return bytes ? *bytes : std::string("(none)");
  };
  set_cover("first.png", "one");
  EXPECT_EQ(trashed("cover.png"), "(none)");
  set_cover("second.png", "two");  // the same place: the first picture is kept in the bin
  EXPECT_EQ(trashed("cover.png"), "one");
  EXPECT_EQ(*platform::testing::read_file(root_ / "attachments" / "cover.png"), "two");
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
