#pragma once

// The sent arguments of one call, parsed once and read by key. Every failure reads
// "invalid args `<key>` for command `<command>`: <reason>" (core/json/args.hpp).
//
// The page sends its arguments as JSON text. Text that is no JSON document counts as a raw byte
// body: every argument then fails with the bytes-payload text, optional ones included. Empty
// text is no arguments at all (every required key missing, every optional one none). A key
// given twice keeps its later value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/args.hpp"
#include "core/json/value.hpp"

namespace norvi::ipc {

class CommandArgs {
 public:
  CommandArgs(std::string_view command, std::string_view arguments_json);

  json::CommandArgRequest request(std::string_view key) const { return {command_, key, args(), bytes_payload_}; }

  template <class T>
  Result<T> required(std::string_view key) const {
    return json::command_arg<T>(request(key));
  }
  template <class T>
  Result<std::optional<T>> optional(std::string_view key) const {
    return json::command_arg_optional<T>(request(key));
  }
  Result<std::uint64_t> index(std::string_view key) const { return json::command_arg_index(request(key)); }

  bool bytes_payload() const { return bytes_payload_; }
  const json::Value& value() const { return value_; }

 private:
  const json::Value* args() const { return bytes_payload_ ? nullptr : &value_; }

  std::string command_;
  json::Value value_;
  bool bytes_payload_ = false;
};

}  // namespace norvi::ipc
