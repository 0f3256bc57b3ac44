#pragma once

// One running instance per user: the first start listens on a local socket in a folder only
// its user can enter, and a later start hands its command line and working folder over
// through it and ends. Both ends check that the process at the other end belongs to the same
// user. The listening end is platform/qt/qt_single_instance.hpp.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"

namespace norvi::platform {

// What a later start hands over: its command line (the program first) and working folder.
struct InstanceMessage {
  std::vector<std::string> arguments;
  std::string working_folder;
  friend bool operator==(const InstanceMessage&, const InstanceMessage&) = default;
};

// The largest message either end accepts.
inline constexpr std::size_t kMaxInstanceMessage = 1u << 20;

// The message as sent: a four-byte big-endian length, then the working folder and each
// argument, each ended by a NUL byte.
std::string encode_instance_message(const InstanceMessage& message);
// How many bytes the message at the start of `bytes` takes, once the whole message is there;
// none while more bytes are needed; an error for a message that is too long.
Result<std::optional<std::size_t>> instance_message_size(std::string_view bytes);
// Reads one whole message (as measured by instance_message_size).
Result<InstanceMessage> decode_instance_message(std::string_view bytes);

// The byte the running instance answers once it has taken a message.
inline constexpr char kInstanceAck = '\x06';

// The socket of the user's running instance: in $XDG_RUNTIME_DIR when that is a folder of
// this user that nobody else may enter, otherwise in the folder "norvi-<uid>" of `temp` (made
// with mode 0700 and checked to be ours and private).
Result<std::filesystem::path> instance_socket_path(const std::filesystem::path& temp);

// Whether the process at the other end of the connected local socket runs as this user.
bool peer_is_same_user(int socket_fd);

// Whether a process listens at `socket` (it is not left over from an instance that ended).
bool instance_listening(const std::filesystem::path& socket);

enum class HandOver { handed_over, none_running };

// Sends the message to the instance listening at `socket`: handed_over once it acknowledged
// the message, none_running when nothing listens there; an error when an instance answered
// wrongly or not in time, or runs as another user.
Result<HandOver> hand_over_to_running_instance(const std::filesystem::path& socket, const InstanceMessage& message,
                                               int timeout_ms);

}  // namespace norvi::platform
