/*
 * Parses a call's argument text once; a parse failure sets a flag that later reads by key report.
 */
#include "ipc/command_args.hpp"

namespace norvi::ipc {

CommandArgs::CommandArgs(std::string_view command, std::string_view arguments_json) : command_(command) {
  if (arguments_json.empty()) return;
  auto parsed = json::parse_json_value(arguments_json);
  if (parsed) {
    value_ = std::move(parsed).value();
  } else {
    bytes_payload_ = true;
  }
}

}  // namespace norvi::ipc
