/*
 * Drives the file-dialog and byte-reading commands through invoke_handler, with a desktop host
 * whose dialogs stay open until the test closes them. The fixture starts a command with a
 * responder that fills a shared slot, so a test can look before and after the answer arrives. The
 * dialog tests check the request the host received and the JSON the command answers. The reading
 * test fills the host's list of chosen files directly, with no dialog, and checks that a path
 * outside that list is refused.
 */
#include "ipc/file_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ipc/tests/fake_app_handle.hpp"
#include "ipc/tests/fake_desktop.hpp"
#include "ipc/services.hpp"
#include "ipc/window_commands.hpp"
#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;
using namespace norvi;
using namespace norvi::ipc;
using norvi::ipc::testing::FakeAppHandle;
using norvi::ipc::testing::NoFonts;
using norvi::ipc::testing::NoLinks;

// Whether the call succeeded, and its JSON text or message.
using Answer = std::pair<bool, std::string>;

// A desktop host whose dialogs answer from a queue, after the command has returned, as the
// real host's do; it keeps every request it was asked.
class DialogHost : public FakeAppHandle, public DesktopHost {
 public:
  DialogHost() : FakeAppHandle({"main"}) {}
  const platform::FontCatalog& fonts() const override { return fonts_; }
  platform::LinkOpener& links() override { return links_; }
  std::optional<fs::path> local_data_folder() const override { return std::nullopt; }
  void ask_file_dialog(const std::string& label, const FileDialogRequest& request,
                       std::function<void(std::optional<std::string>)> answer) override {
    asked.push_back({label, request});
    pending_.push_back(std::move(answer));
  }
  ChosenFiles& chosen_files() override { return chosen; }

  // Closes the oldest open dialog with the answer.
  void close_dialog(std::optional<std::string> path) {
    // The answer is taken off the queue before it runs, so one that opens another dialog finds the
    // queue already up to date. A dialog must be open: front() on an empty deque is undefined.
    auto answer = std::move(pending_.front());
    pending_.pop_front();
    answer(std::move(path));
  }

  struct Asked {
    std::string label;
    FileDialogRequest request;
  };
  // Closing a dialog does not remove its request, so back() is the latest one asked, whether open
  // or closed.
  std::vector<Asked> asked;
  ChosenFiles chosen;

 private:
  NoFonts fonts_;
  NoLinks links_;
  std::deque<std::function<void(std::optional<std::string>)>> pending_;
};

class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "norvi-file-commands-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so pattern holds the real folder name only
    // after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Starts the call; the answer lands in the returned slot when it comes.
  std::shared_ptr<std::optional<Answer>> start(const std::string& command, const std::string& args,
                                               AppHandle* app) {
    // The responder shares ownership of the slot because it may run after start has returned. An
    // empty optional means no answer yet.
    auto slot = std::make_shared<std::optional<Answer>>();
    Responder responder([slot](bool ok, std::string text) { *slot = Answer{ok, std::move(text)}; });
    CommandContext context{services_, events_, tasks_, app, "main", {}};
    EXPECT_TRUE(invoke_handler(Invoke{{command, "main", args}, responder}, context)) << command;
    return slot;
  }
  Answer call(const std::string& command, const std::string& args, AppHandle* app) {
    auto slot = start(command, args, app);
    EXPECT_TRUE(slot->has_value()) << command << " did not answer";
    return slot->value_or(Answer{false, "no answer"});
  }

  fs::path dir_;
  Services services_;
  FakeAppHandle events_;
  TaskPool tasks_{1};
  DialogHost host_;
};

TEST_F(FileCommands, TheOpenFileDialogAnswersWhenItClosesWithThePathOrNull) {
  // The two filters come in different shapes, an object with named fields and a [name, extensions]
  // array; both must parse to the same record type.
  auto chosen = start("choose_open_file", R"({"filters":[{"name":"Images","extensions":["png","jpg"]},["Text",["txt"]]]})",
                      &host_);
  EXPECT_FALSE(chosen->has_value());
  ASSERT_EQ(host_.asked.size(), 1u);
  // This refers into a vector that the next dialog request may reallocate, so it must not be used
  // once the loop below starts.
  const FileDialogRequest& request = host_.asked[0].request;
  EXPECT_EQ(host_.asked[0].label, "main");
  EXPECT_EQ(request.kind, FileDialogRequest::Kind::open_file);
  EXPECT_EQ(request.title, "");
  EXPECT_EQ(request.default_path, "");
  EXPECT_EQ(request.filters,
            (std::vector<records::DialogFilter>{{"Images", {"png", "jpg"}}, {"Text", {"txt"}}}));
  host_.close_dialog("/home/a/pic \"1\".png");
  EXPECT_EQ(*chosen, (Answer{true, R"("/home/a/pic \"1\".png")"}));

  // No filters key, a null one and an empty argument text all mean no filters.
  for (const char* args : {"{}", R"({"filters":null})", ""}) {
    auto cancelled = start("choose_open_file", args, &host_);
    EXPECT_TRUE(host_.asked.back().request.filters.empty()) << args;
    host_.close_dialog(std::nullopt);
    EXPECT_EQ(*cancelled, (Answer{true, "null"})) << args;
  }
}

TEST_F(FileCommands, BadFiltersOrNoDesktopHostAnswerAtOnceWithoutADialog) {
  EXPECT_EQ(call("choose_open_file", R"({"filters":"png"})", &host_),
            (Answer{false, "invalid args `filters` for command `choose_open_file`: invalid type: string \"png\", "
                           "expected a sequence"}));
  FakeAppHandle plain({"main"});
  EXPECT_EQ(call("choose_open_file", "{}", &plain),
            (Answer{false, "state not managed for field `app` on command `choose_open_file`. The host must provide it "
                           "before using this command"}));
  EXPECT_TRUE(host_.asked.empty());
}

TEST_F(FileCommands, BytesAreReadOnlyFromAPathTheOpenFileDialogAnswered) {
  const fs::path picture = dir_ / "pic.bin";
  // The length is explicit because the first byte is NUL; without it the string would end up
  // empty.
  ASSERT_TRUE(platform::write_file_atomically(picture, std::string("\x00\x01\xff", 3)));
  ASSERT_TRUE(platform::write_file_atomically(dir_ / "empty", ""));
  auto read = [&](const fs::path& path) {
    return call("read_file_bytes", R"({"path":")" + path.string() + R"("})", &host_);
  };

  EXPECT_EQ(read(picture), (Answer{false, kFileNotChosen}));
  host_.chosen.add(picture.string());
  host_.chosen.add((dir_ / "empty").string());
  // Chosen but never created, so the read gets past the check and fails on the file system's own
  // error.
  host_.chosen.add((dir_ / "gone").string());
  EXPECT_EQ(read(picture), (Answer{true, "[0,1,255]"}));
  EXPECT_EQ(read(dir_ / "empty"), (Answer{true, "[]"}));
  EXPECT_EQ(read(dir_ / "gone"), (Answer{false, "No such file or directory"}));
  // A FIFO chosen in the dialog is refused at once rather than waited on.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  host_.chosen.add((dir_ / "pipe").string());
  EXPECT_EQ(read(dir_ / "pipe"), (Answer{false, std::string(platform::kNotRegularFile)}));
  // Another spelling of a chosen file is another path.
  EXPECT_EQ(read(dir_ / "." / "pic.bin"), (Answer{false, kFileNotChosen}));
  EXPECT_EQ(read(dir_ / "other"), (Answer{false, kFileNotChosen}));

  FakeAppHandle plain({"main"});
  // The picture was chosen on host_, but this handle is no desktop host, so the same path is
  // refused.
  EXPECT_EQ(call("read_file_bytes", R"({"path":")" + picture.string() + R"("})", &plain),
            (Answer{false, kFileNotChosen}));
}

}  // namespace
