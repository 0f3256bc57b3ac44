/*
 * Passes a starting process's working folder and arguments to an instance that already runs, over
 * a Unix domain socket. The path comes from instance_socket_path; hand_over_to_running_instance
 * connects to it, checks the peer's user, sends the encoded message and waits for a one-byte
 * answer. A receiver gathers bytes until instance_message_size gives a length, then decodes them.
 * No state is kept between calls, and connect_to reports failure through errno, which has to be
 * read before another system call changes it.
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/files.hpp"

namespace norvi::platform {

namespace {

constexpr const char* kSocketName = "norvi-instance.sock";

// A folder that is no symbolic link, belongs to this user and lets nobody else in.
bool private_folder(const std::filesystem::path& folder) {
  // lstat looks at the link itself, so a symbolic link to a private folder fails the S_ISDIR test
  // below.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  // The mask 077 covers the group and other bits: mode 0700 passes, while 0750 leaves 050 and is
  // refused.
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Strictly smaller, so that a terminating NUL still fits: with Linux's 108-byte sun_path the
// longest path is 107 bytes.
bool fits_socket_address(const std::filesystem::path& path) {
  return path.native().size() < sizeof(sockaddr_un{}.sun_path);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor number twice, the second time perhaps after it was
  // given to another file.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Waits for the descriptor to become ready for `events` until the deadline.
bool wait_ready(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    // Computed anew on each round, so a poll interrupted by a signal waits only for the time that
    // remains.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    // poll also returns a positive count for an error or a hang-up; the caller's send or recv then
    // meets it.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

// The working folder is written even when empty, so the first field is never an argument. Folder
// "/w" with arguments "a" and "" gives the six body bytes "/w", NUL, "a", NUL, NUL after the
// length 00 00 00 06.
std::string encode_instance_message(const InstanceMessage& message) {
  std::string body = message.working_folder;
  body.push_back('\0');
  for (const auto& argument : message.arguments) {
    body += argument;
    body.push_back('\0');
  }
  const auto size = static_cast<std::uint32_t>(body.size());
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((size >> shift) & 0xFF));
  return out + body;
}

Result<std::optional<std::size_t>> instance_message_size(std::string_view bytes) {
  if (bytes.size() < 4) return std::optional<std::size_t>();
  std::size_t size = 0;
  // Without the unsigned cast a byte from 0x80 up could turn negative and spoil the higher bits.
  // The bytes 00 00 01 02 give 258, so the whole message takes 262.
  for (int i = 0; i < 4; ++i) size = (size << 8) | static_cast<unsigned char>(bytes[i]);
  // Checked before the wait for more bytes, so an excessive length is refused as soon as its four
  // bytes are there.
  if (size > kMaxInstanceMessage) return make_error("the message is too long");
  if (bytes.size() < size + 4) return std::optional<std::size_t>();
  return std::optional<std::size_t>(size + 4);
}

Result<InstanceMessage> decode_instance_message(std::string_view bytes) {
  Result<std::optional<std::size_t>> size = instance_message_size(bytes);
  if (!size) return size.error();
  if (!*size) return make_error("the message is incomplete");
  std::string_view body = bytes.substr(4, **size - 4);
  // The closing NUL guarantees that each find below succeeds and that at least one field exists
  // for fields.front(). A length of zero is refused here too.
  if (body.empty() || body.back() != '\0') return make_error("the message is malformed");
  std::vector<std::string> fields;
  while (!body.empty()) {
    const std::size_t end = body.find('\0');
    fields.emplace_back(body.substr(0, end));
    body.remove_prefix(end + 1);
  }
  InstanceMessage message;
  message.working_folder = std::move(fields.front());
  message.arguments.assign(std::make_move_iterator(fields.begin() + 1), std::make_move_iterator(fields.end()));
  return message;
}

Result<std::filesystem::path> instance_socket_path(const std::filesystem::path& temp) {
  // An unset, empty or relative value is passed over, as is a folder that fails the checks below;
  // the folder in `temp` then serves.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    const std::filesystem::path folder(runtime);
    if (private_folder(folder) && fits_socket_address(folder / kSocketName)) return folder / kSocketName;
  }
  const std::filesystem::path folder = temp / ("norvi-" + std::to_string(::geteuid()));
  // A folder that already exists is accepted at this point, because private_folder judges whatever
  // stands there next.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return make_error("cannot create " + folder.string() + ": " + system_error_text(errno));
  }
  if (!private_folder(folder)) return make_error(folder.string() + " is not a folder private to this user");
  if (!fits_socket_address(folder / kSocketName))
    return make_error(folder.string() + " is too long a path for a socket");
  return folder / kSocketName;
}

bool peer_is_same_user(int socket_fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  // Compares the effective user that the kernel recorded for the peer, not something the peer
  // sent.
  return length == sizeof credentials && credentials.uid == ::geteuid();
}

namespace {

// A connected socket to `socket`; -1 with errno set when nothing could be reached.
int connect_to(const std::filesystem::path& socket) {
  if (!fits_socket_address(socket)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // copy adds no terminator; the zeroed address and the byte held back supply it.
  socket.native().copy(address.sun_path, sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // close may change errno, and hand_over_to_running_instance tells "none running" from a real
    // failure by it.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

// Connects and hangs up without sending a byte, so the listener may see an empty connection.
// Whatever the reason, a failed connect counts as not listening.
bool instance_listening(const std::filesystem::path& socket) {
  Descriptor fd(connect_to(socket));
  return fd.get() >= 0;
}

Result<HandOver> hand_over_to_running_instance(const std::filesystem::path& socket, const InstanceMessage& message,
                                               int timeout_ms) {
  Descriptor fd(connect_to(socket));
  if (fd.get() < 0) {
    // No socket, or one that nobody listens on any more (left by an instance that ended).
    if (errno == ENOENT || errno == ECONNREFUSED) return HandOver::none_running;
    return make_error("cannot reach the running instance: " + system_error_text(errno));
  }
  // Comes before the first send, so another user's process receives nothing of the command line.
  if (!peer_is_same_user(fd.get())) return make_error("the running instance belongs to another user");

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const std::string bytes = encode_instance_message(message);
  // The limit applies to the body, as in instance_message_size, so the four length bytes are taken
  // off.
  if (bytes.size() - 4 > kMaxInstanceMessage) return make_error("the command line is too long to hand over");
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (!wait_ready(fd.get(), POLLOUT, deadline)) return make_error("the running instance did not answer");
    // MSG_NOSIGNAL turns a peer that hung up into an EPIPE error; otherwise SIGPIPE would by
    // default end this process.
    const ssize_t written = ::send(fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return make_error("cannot reach the running instance: " + system_error_text(errno));
    }
    // send may take only part: after 100 of 262 bytes the next round starts at offset 100.
    sent += static_cast<std::size_t>(written);
  }
  char answer = 0;
  while (true) {
    if (!wait_ready(fd.get(), POLLIN, deadline)) return make_error("the running instance did not answer");
    const ssize_t got = ::recv(fd.get(), &answer, 1, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got == 1 && answer == kInstanceAck) return HandOver::handed_over;
    // Also reached when recv returns 0, meaning the peer closed the connection without an answer.
    return make_error("the running instance did not take the command line");
  }
}

}  // namespace norvi::platform
