#pragma once

// Command arguments: each parameter is taken from the call's argument object by its key and read
// on the value road; every failure becomes "invalid args `<key>` for command `<command>`: <reason>".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/read.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"

namespace norvi::json {

struct CommandArgRequest {
  std::string_view command;
  std::string_view key;
  // The call's arguments: a JSON value (normally an object), or none when the call carried a
  // raw byte body.
  const Value* args = nullptr;
  bool bytes_payload = false;
};

// The value under the key, or the lookup message (without the "invalid args" wrapping).
Result<const Value*> find_command_arg(const CommandArgRequest& request);

// "invalid args `<key>` for command `<command>`: <reason>"
Error invalid_args_error(const CommandArgRequest& request, std::string_view reason);

// A required argument of any declared or scalar type.
template <class T>
Result<T> command_arg(const CommandArgRequest& request) {
  auto found = find_command_arg(request);
  if (!found) return invalid_args_error(request, found.message());
  auto read = from_value<T>(**found);
  if (!read) return invalid_args_error(request, read.message());
  return std::move(read).value();
}

// An optional argument: a missing key or null is none.
template <class T>
Result<std::optional<T>> command_arg_optional(const CommandArgRequest& request) {
  if (request.bytes_payload) {
    auto found = find_command_arg(request);
    return invalid_args_error(request, found.message());
  }
  const Value* v = request.args ? request.args->find(request.key) : nullptr;
  if (v == nullptr || v->is_null()) return std::optional<T>();
  auto read = from_value<T>(*v);
  if (!read) return invalid_args_error(request, read.message());
  return std::optional<T>(std::move(read).value());
}

// An index (position or offset), named "usize" in messages.
inline Result<std::uint64_t> command_arg_index(const CommandArgRequest& request) {
  auto r = command_arg<Usize>(request);
  if (!r) return r.error();
  return r->value;
}

// The error value that crosses the IPC boundary: the message as one JSON string.
std::string string_error_to_invoke_error(std::string_view message);
std::string display_error_to_invoke_error(const Error& error);

}  // namespace norvi::json
