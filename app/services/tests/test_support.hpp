/*
 * Gives tests real files, a settable time and a real HTTP exchange in place of fixed paths, the
 * system clock and a remote service. The folder, the server's address and the clock's function go
 * into the configuration built here; the test can then move the clock or change the server's
 * answer while the object under test keeps using them. The server works on its own thread, so its
 * recorded requests and hook are guarded by a mutex, and its status and the clock's time are
 * atomic.
 */
#pragma once

// What the tests of the application's services share: a temporary folder, a clock the test
// moves, and a loopback stand-in for the cloud service that speaks HTTP/1.1 on 127.0.0.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/diagnostics.hpp"
#include "app/services/service_support.hpp"
#include "core/base/text.hpp"
#include "platform/folders.hpp"

namespace norvi::app::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("norvi-appsvc-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy's destructor would remove the folder while the original still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& relative) const { return path_ / relative; }

 private:
  fs::path path_;
};

// A file that is missing or cannot be opened reads as an empty string.
inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The diagnostics of a base folder, with the cloud address, version and clock given.
inline DiagnosticsConfig diagnostics_config(fs::path base_folder, std::string cloud_url = {},
                                            UnixMillisClock clock = system_unix_millis()) {
  DiagnosticsConfig config;
  config.base_folder = std::move(base_folder);
  config.cloud_base_url = std::move(cloud_url);
  config.app_version = "2026.1.12";
  config.clock = std::move(clock);
  return config;
}

inline platform::AppFolders folders_at(fs::path local_data) {
  platform::AppFolders folders;
  folders.local_data = std::move(local_data);
  return folders;
}

// A clock that stands where the test puts it.
class ManualClock {
 public:
  explicit ManualClock(std::int64_t start = 1'700'000'000'000) : now_(std::make_shared<std::atomic<std::int64_t>>(start)) {}
  UnixMillisClock clock() const {
    // The function shares ownership of the value: it sees later set() and advance() calls and
    // stays usable after the ManualClock is gone.
    return [now = now_] { return now->load(); };
  }
  void set(std::int64_t ms) { now_->store(ms); }
  void advance(std::int64_t ms) { now_->fetch_add(ms); }
  std::int64_t now() const { return now_->load(); }

 private:
  std::shared_ptr<std::atomic<std::int64_t>> now_;
};

// The cloud service on a random port of 127.0.0.1: every request is recorded and answered with
// the status set last (200 at first) and an empty body; one request per connection.
class FakeCloud {
 public:
  struct Received {
    std::string method;
    std::string path;
    std::string content_type;
    std::string body;
  };

  // Listening starts before the thread does, so a connection made right after construction waits
  // in the backlog. Port 0 lets the system choose, and getsockname reads the choice back for
  // url().
  FakeCloud() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0) {
      ADD_FAILURE() << "the fake cloud cannot listen";
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeCloud() {
    // Set before the shutdown that wakes accept(), so that serve() finds it when the failed
    // accept() sends it back to its loop condition.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void answer_with(int status) { status_ = status; }
  // Runs while a request is held, before it is answered.
  void while_answering(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }
  std::vector<Received> requests() const {
    // A request is recorded before it is answered, so a client that has its answer finds its
    // request here.
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // An address on which nothing listens: the connection is refused.
  static std::string refused_url() {
    // Binds a free port to learn its number and closes it without ever calling listen().
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  }

 private:
  void serve() {
    while (!stopping_) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      handle(connection);
      ::close(connection);
    }
  }

  // The name must be given in lower case, as only the key from the request is lowered. The first
  // match wins, and an absent header gives an empty string.
  static std::string header(const std::string& head, const std::string& name) {
    std::istringstream lines(head);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string key = base::ascii_lower(line.substr(0, colon));
      if (key != name) continue;
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(value.begin());
      return value;
    }
    return {};
  }

  void handle(int connection) {
    std::string data;
    char buffer[65536];
    std::size_t head_end = std::string::npos;
    while (head_end == std::string::npos) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      data.append(buffer, static_cast<std::size_t>(n));
      // Searched from the start each time, because the blank line may be split between two reads.
      head_end = data.find("\r\n\r\n");
    }
    const std::string head = data.substr(0, head_end);
    // The leading 0 turns an absent header into length 0 and leaves others unchanged: 017 is read
    // in base 10 as 17.
    const std::size_t length = std::stoul("0" + header(head, "content-length"));
    // The last read may already hold the start of the body.
    std::string body = data.substr(head_end + 4);
    while (body.size() < length) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      body.append(buffer, static_cast<std::size_t>(n));
    }
    std::istringstream request_line(head.substr(0, head.find("\r\n")));
    Received received;
    request_line >> received.method >> received.path;
    received.content_type = header(head, "content-type");
    received.body = std::move(body);
    std::function<void()> hook;
    {
      // The hook is copied under the lock and run outside it, since a hook that calls requests()
      // or while_answering() would otherwise wait for the mutex its own thread holds.
      std::lock_guard lock(mutex_);
      requests_.push_back(std::move(received));
      hook = hook_;
    }
    if (hook) hook();
    // The status is read after the hook, so a hook can still change this answer. MSG_NOSIGNAL
    // turns a client that has gone into a failed send instead of a SIGPIPE.
    const std::string answer = "HTTP/1.1 " + std::to_string(status_.load()) +
                               " Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> status_{200};
  mutable std::mutex mutex_;
  std::vector<Received> requests_;
  std::function<void()> hook_;
  std::thread thread_;
};

}  // namespace norvi::app::testing
