/*
 * Looks up a command argument in the call's JSON value and turns failures into messages: the
 * lookup yields a pointer or a bare reason, which the header's templates wrap with the key and
 * command.
 */
#include "core/json/args.hpp"

#include <fmt/format.h>

#include "core/json/writer.hpp"

namespace norvi::json {

Result<const Value*> find_command_arg(const CommandArgRequest& request) {
  if (request.key.empty()) {
    return make_error(fmt::format("command {} has an argument with no name with a non-optional value", request.command));
  }
  // Fails whatever args holds; command_arg_optional relies on this when it takes the message
  // without testing the result.
  if (request.bytes_payload) {
    return make_error(fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                  request.command, request.key));
  }
  // No args reads as a missing key, while a null stored under the key counts as found.
  const Value* v = request.args ? request.args->find(request.key) : nullptr;
  if (v == nullptr) {
    return make_error(fmt::format("command {} missing required key {}", request.command, request.key));
  }
  return v;
}

Error invalid_args_error(const CommandArgRequest& request, std::string_view reason) {
  return make_error(fmt::format("invalid args `{}` for command `{}`: {}", request.key, request.command, reason));
}

std::string string_error_to_invoke_error(std::string_view message) {
  std::string out;
  append_json_string(out, message);
  return out;
}

std::string display_error_to_invoke_error(const Error& error) { return string_error_to_invoke_error(error.message); }

}  // namespace norvi::json
