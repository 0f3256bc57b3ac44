/*
 * Checks how a second start of the program finds the running one and hands its arguments over
 * through a Unix socket. The tests cover the bytes of the message, the choice of a private folder
 * for the socket, the outcome of a hand-over with and without a listener, and telling a peer of
 * another user apart. Tests that need files work in a fresh folder, and the plain listening socket
 * made here stands in for the running instance.
 */
#include "platform/single_instance.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/tests/test_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace norvi::platform;

// The environment belongs to the whole process, so XDG_RUNTIME_DIR is put back after each test, or
// unset again if it was not set before.
class InstanceFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = norvi::platform::testing::fresh_test_folder("norvi-instance");
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = runtime;
  }
  void TearDown() override {
    if (saved_runtime_) {
      ::setenv("XDG_RUNTIME_DIR", saved_runtime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::optional<std::string> saved_runtime_;
};

// Returns a listening descriptor that the caller closes, or -1. Closing it leaves the socket file
// on disk, which the test of a leftover socket relies on.
int listening_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and its last byte is never written, so the path stays NUL-ended.
  path.native().copy(address.sun_path, sizeof address.sun_path - 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
  // The kernel completes connections into this queue without an accept, so clients can connect
  // although most tests never accept one.
  if (::listen(fd, 4) != 0) return -1;
  return fd;
}

TEST(InstanceMessage, RoundTripsEveryArgumentByteForByte) {
  const InstanceMessage message{{"/usr/bin/norvi", "", "norvi://ai/oauth/callback?code=a&state=b", "a b \xC3\xA9"},
                                "/home/user/My Novels"};
  const std::string bytes = encode_instance_message(message);
  // The outer result tells a refused message from a readable one; the inner optional is empty
  // while bytes are still missing.
  EXPECT_EQ(*instance_message_size(bytes), std::optional<std::size_t>(bytes.size()));
  EXPECT_EQ(*decode_instance_message(bytes), message);
  // Short reads wait for more bytes; a longer buffer measures only the first message.
  EXPECT_EQ(*instance_message_size(bytes.substr(0, 3)), std::nullopt);
  EXPECT_EQ(*instance_message_size(bytes.substr(0, bytes.size() - 1)), std::nullopt);
  EXPECT_EQ(*instance_message_size(bytes + "more"), std::optional<std::size_t>(bytes.size()));
}

TEST(InstanceMessage, RefusesOversizedAndMalformedMessages) {
  // Read with the high byte first, this length is 0x7F000000, about two thousand million bytes,
  // and it is refused from the four length bytes alone. The explicit size keeps the NULs in the
  // string.
  EXPECT_FALSE(instance_message_size(std::string("\x7F\0\0\0", 4)));
  // The literal is split because "\x02ab" would be read as one long hex escape.
  EXPECT_FALSE(
      decode_instance_message(std::string("\0\0\0\x02"
                                          "ab",
                                          6)));                       // not NUL-ended
  EXPECT_FALSE(decode_instance_message(std::string("\0\0\0\0", 4)));  // no working folder
}

TEST_F(InstanceFolder, SocketGoesIntoAPrivateRuntimeFolderOnly) {
  const fs::path runtime = dir_ / "run";
  fs::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // With mode 0700 the runtime folder is used as it is.
  EXPECT_EQ(*instance_socket_path(dir_), runtime / "norvi-instance.sock");

  // A runtime folder others may enter, or none at all: a private folder of our own instead.
  const fs::path own = dir_ / ("norvi-" + std::to_string(::geteuid()));
  ::chmod(runtime.c_str(), 0755);
  EXPECT_EQ(*instance_socket_path(dir_), own / "norvi-instance.sock");
  struct stat info {};
  // Nothing in the test made this folder, so the call above did. With lstat a symbolic link would
  // show as itself, not as its target.
  ASSERT_EQ(::lstat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(*instance_socket_path(dir_), own / "norvi-instance.sock");
  ::setenv("XDG_RUNTIME_DIR", "relative/run", 1);
  // A relative path would name a different folder for each working folder, so two starts could
  // miss each other.
  EXPECT_EQ(*instance_socket_path(dir_), own / "norvi-instance.sock");
}

TEST_F(InstanceFolder, RefusesAFallbackFolderThatIsNotPrivate) {
  ::unsetenv("XDG_RUNTIME_DIR");
  const fs::path own = dir_ / ("norvi-" + std::to_string(::geteuid()));
  fs::create_directory(own);
  ::chmod(own.c_str(), 0777);
  EXPECT_FALSE(instance_socket_path(dir_));
  fs::remove(own);

  // A symbolic link planted in its place is refused too, even to a private folder.
  const fs::path target = dir_ / "elsewhere";
  // The target is itself private, so the link is the only reason left to refuse.
  fs::create_directory(target);
  ::chmod(target.c_str(), 0700);
  fs::create_directory_symlink(target, own);
  EXPECT_FALSE(instance_socket_path(dir_));
}

TEST_F(InstanceFolder, HandOverFindsNoInstanceWithoutAListener) {
  const fs::path socket = dir_ / "s.sock";
  // Finding no instance is a successful result with its own value, not a failure.
  EXPECT_EQ(*hand_over_to_running_instance(socket, {{"norvi"}, "/"}, 1000), HandOver::none_running);
  EXPECT_FALSE(instance_listening(socket));

  // A socket file left by an instance that ended.
  const int fd = listening_socket(socket);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(instance_listening(socket));
  ::close(fd);
  EXPECT_EQ(*hand_over_to_running_instance(socket, {{"norvi"}, "/"}, 1000), HandOver::none_running);
  EXPECT_FALSE(instance_listening(socket));
}

TEST_F(InstanceFolder, HandOverFailsWhenTheInstanceDoesNotAcknowledge) {
  const fs::path socket = dir_ / "s.sock";
  const int fd = listening_socket(socket);
  ASSERT_GE(fd, 0);
  // The connection is made but never accepted or answered, so the call has to give up at its limit
  // and report a failure rather than none_running.
  const auto handed = hand_over_to_running_instance(socket, {{"norvi"}, "/"}, 200);
  ASSERT_FALSE(handed);
  EXPECT_EQ(handed.message(), "the running instance did not answer");
  ::close(fd);
}

TEST_F(InstanceFolder, PeerCredentialsTellAnotherUserApart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  // The other user has to pass through this folder to reach the socket.
  fs::permissions(dir_, fs::perms::all);
  const fs::path socket = dir_ / "s.sock";
  const int server = listening_socket(socket);
  ASSERT_GE(server, 0);
  ::chmod(socket.c_str(), 0777);

  // Same user.
  const pid_t own = ::fork();
  if (own == 0) {
    (void)instance_listening(socket);
    // Ends the child at once, so that it does not run the remaining tests or the parent's exit
    // handlers.
    _exit(0);
  }
  int accepted = ::accept(server, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  EXPECT_TRUE(peer_is_same_user(accepted));
  ::close(accepted);
  ::waitpid(own, nullptr, 0);

  // Another user ("nobody").
  const pid_t other = ::fork();
  if (other == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
    (void)instance_listening(socket);
    _exit(0);
  }
  accepted = ::accept(server, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  EXPECT_FALSE(peer_is_same_user(accepted));
  ::close(accepted);
  int status = 0;
  ::waitpid(other, &status, 0);
  // Status 2 would mean that the child never became the other user.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(server);
}

}  // namespace
