// Interrupted writes: a real process killed while it writes leaves the temporary files of its
// atomic writes behind; the next opening of the project removes them, and no snapshot takes them.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/files.hpp"
#include "workspace/tests/workspace_test_support.hpp"

extern char** environ;

namespace norvi::workspace {
namespace {

using namespace testing;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

struct Child {
  pid_t pid = -1;
  int output = -1;  // the read end of its standard output
};

Child start_child(std::string_view mode, const fs::path& root) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  const std::string program = NORVI_CRASH_CHILD;
  const std::string mode_text(mode);
  const std::string root_text = root.string();
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(mode_text.c_str()),
                  const_cast<char*>(root_text.c_str()), nullptr};
  Child child;
  const int spawned = ::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return {};
  }
  child.output = pipe_fds[0];
  return child;
}

// Reads the child's output up to the first line break (or its end).
std::string first_line(const Child& child) {
  std::string line;
  char c = 0;
  while (::read(child.output, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

std::vector<std::string> all_lines(const Child& child) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(child.output, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int wait_for(Child& child) {
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  ::close(child.output);
  return status;
}

// The temporary files of atomic writes below the folder, relative to it.
std::vector<std::string> temporary_files(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (platform::is_atomic_write_temp_name(it->path().filename().string())) {
      found.push_back(it->path().lexically_relative(root).string());
    }
  }
  return found;
}

bool any_below(const std::vector<std::string>& paths, std::string_view folder) {
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) { return path.starts_with(folder); });
}

// Whether a temporary file is in the folder itself (read while another process writes there).
bool temporary_file_in(const fs::path& folder) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (platform::is_atomic_write_temp_name(it->path().filename().string())) return true;
  }
  return false;
}

TEST_F(WorkspaceTest, TemporaryFilesOfAKilledWriterAreRemovedOnOpeningAndNeverSnapshotted) {
  const fs::path root = create("Novel");
  workspace_->close_project_session("main");

  // The writer is killed while one of its writes into the attachments is under way; a kill that
  // fell between two writes is tried again.
  std::vector<std::string> left;
  for (int attempt = 0; attempt < 20 && !any_below(left, "attachments/"); ++attempt) {
    Child writer = start_child("write", root);
    ASSERT_GT(writer.pid, 0);
    ASSERT_EQ(first_line(writer), "writing");
    for (int poll = 0; poll < 5000 && !temporary_file_in(root / "attachments"); ++poll) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::kill(writer.pid, SIGKILL);
    const int status = wait_for(writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    left = temporary_files(root);
  }
  ASSERT_TRUE(any_below(left, "attachments/")) << "no kill landed inside a write";
  // Files that only look alike are the author's and stay.
  write_text(root / "attachments" / "notes.tmp-abcdefghij", "mine");
  write_text(root / "attachments" / ".notes.tmp-short", "mine too");

  // A process started after the kill opens the project.
  Child opener = start_child("open", root);
  ASSERT_GT(opener.pid, 0);
  const std::vector<std::string> report = all_lines(opener);
  ASSERT_EQ(wait_for(opener), 0) << ::testing::PrintToString(report);
  EXPECT_THAT(report, Not(Contains(StartsWith("temp "))));
  EXPECT_THAT(report, Not(Contains(StartsWith("error "))));
  EXPECT_THAT(report, Contains("side attachments/notes.tmp-abcdefghij"));
  EXPECT_THAT(report, Contains("side attachments/.notes.tmp-short"));
  EXPECT_THAT(temporary_files(root), IsEmpty());
  EXPECT_EQ(read_text(root / "attachments" / "notes.tmp-abcdefghij"), "mine");

  // The project still opens here, and undo has its history.
  workspace_ = make_workspace();
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
}

TEST_F(WorkspaceTest, TemporaryFilesWrittenSinceTheStartAreLeftToTheirWriter) {
  const fs::path root = create("Novel");
  workspace_->close_project_session("main");
  // Written by this process after it started: a write of another window may still be under way.
  write_text(root / "attachments" / ".scan.png.tmp-0123456789", "in flight");
  write_text(root / "cards" / ".scene.md.tmp-abcdefghij", "in flight");
  ASSERT_EQ(outcome(workspace_->open_project_session("main", root)), "ok");
  EXPECT_EQ(temporary_files(root).size(), 2u);
  auto snapshot = recorder_->snapshot_project(root, project_of("main"));
  ASSERT_TRUE(snapshot.ok());
  EXPECT_THAT(snapshot->side_files, IsEmpty()) << "an unfinished write is no attachment";
}

}  // namespace
}  // namespace norvi::workspace
