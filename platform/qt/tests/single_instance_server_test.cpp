/*
 * Tests the listening server with real sockets. The server lives on the test's thread and works
 * only while that thread runs the event loop, whereas a client blocks until it is answered. Each
 * client therefore runs on a thread of its own, and serve_while() keeps the loop turning until it
 * is done. Messages the server accepts collect in received_, which only the test's thread touches.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "platform/qt/qt_single_instance.hpp"
#include "platform/qt/tests/qt_test_app.hpp"

namespace {

namespace fs = std::filesystem;
using namespace norvi::platform;

class SingleInstance : public norvi::platform::testing::QtFolderTest {
 protected:
  void SetUp() override {
    QtFolderTest::SetUp();
    socket_ = dir_ / "instance.sock";
  }

  // Runs the event loop until the work on another thread is done.
  template <typename T>
  T serve_while(std::future<T> work) {
    while (work.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The server acknowledges a message before its queued handler call runs, so the client can
    // finish first. This last round delivers that call; without it received_ could lack the newest
    // message.
    QCoreApplication::processEvents();
    return work.get();
  }

  // The message is copied into the task, so the caller's may be a temporary.
  std::future<norvi::Result<HandOver>> later_start(InstanceMessage message) {
    return std::async(std::launch::async,
                      [this, message] { return hand_over_to_running_instance(socket_, message, 5000); });
  }

  fs::path socket_;
  std::vector<InstanceMessage> received_;
  // Declared after received_, which its handler fills, so the server is destroyed first.
  SingleInstanceServer server_{[this](InstanceMessage m) { received_.push_back(std::move(m)); }};
};

TEST_F(SingleInstance, ALaterStartHandsItsCommandLineToTheRunningInstance) {
  ASSERT_TRUE(server_.listen(socket_));
  const InstanceMessage first{{"/usr/bin/norvi", "norvi://ai/oauth/callback?code=a&state=b"}, "/home/u"};
  const InstanceMessage second{{"/usr/bin/norvi", "/home/u/My Novel", "--flag"}, "/tmp"};
  EXPECT_EQ(*serve_while(later_start(first)), HandOver::handed_over);
  EXPECT_EQ(*serve_while(later_start(second)), HandOver::handed_over);
  // Compares the order too: the first start was served to its end before the second began.
  EXPECT_EQ(received_, (std::vector<InstanceMessage>{first, second}));
}

TEST_F(SingleInstance, TheFirstStartListensInPlaceOfASocketLeftBehind) {
  {
    // An instance that ended without removing its socket.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_.native().copy(address.sun_path, sizeof address.sun_path - 1);
    // bind() creates the socket file, and closing the descriptor does not remove it. With no
    // listener behind it, the file looks like one left by an ended instance.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  ASSERT_TRUE(fs::exists(socket_));
  // No event loop is needed here: nobody answers on the socket, so the claim goes on to listen
  // itself.
  EXPECT_EQ(*claim_instance(server_, socket_, {{"norvi"}, "/"}), InstanceRole::primary);
  EXPECT_TRUE(received_.empty());
  EXPECT_EQ(*serve_while(later_start({{"norvi", "x"}, "/"})), HandOver::handed_over);
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].arguments, (std::vector<std::string>{"norvi", "x"}));
}

TEST_F(SingleInstance, ASecondServerOnTheSameSocketIsRefusedAndTheFirstKeepsIt) {
  ASSERT_TRUE(server_.listen(socket_));
  SingleInstanceServer other([](InstanceMessage) { ADD_FAILURE() << "the second server took a message"; });
  EXPECT_FALSE(other.listen(socket_));
  EXPECT_TRUE(other.address_in_use());
  // The refused attempt must not have removed or replaced the socket file, or this start would not
  // reach the first server.
  EXPECT_EQ(*serve_while(later_start({{"norvi"}, "/"})), HandOver::handed_over);
  EXPECT_EQ(received_.size(), 1u);
}

TEST_F(SingleInstance, AnOversizedMessageIsDroppedAndTheServerGoesOn) {
  ASSERT_TRUE(server_.listen(socket_));
  auto oversized = std::async(std::launch::async, [this] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_.native().copy(address.sun_path, sizeof address.sun_path - 1);
    // -2 keeps a failed connection apart from the -1 of a failed recv().
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -2;
    // Read with the highest byte first, the four length bytes give 1 * 2^24 = 16777216.
    const char header[] = {'\x01', '\0', '\0', '\0', 'a'};  // claims 16 MiB
    (void)::send(fd, header, sizeof header, MSG_NOSIGNAL);
    char answer = 0;
    const auto got = ::recv(fd, &answer, 1, 0);  // the server closes the connection
    ::close(fd);
    return static_cast<int>(got);
  });
  // recv() returns 0 when the other end closes without sending; an acknowledgement would have
  // given 1.
  EXPECT_EQ(serve_while(std::move(oversized)), 0);
  EXPECT_TRUE(received_.empty());
  // A normal start afterwards shows that only the one connection was dropped.
  EXPECT_EQ(*serve_while(later_start({{"norvi"}, "/"})), HandOver::handed_over);
  EXPECT_EQ(received_.size(), 1u);
}

}  // namespace
