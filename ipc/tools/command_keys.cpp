// Writes every registered command with its kind and the argument keys it reads, as JSON:
//   {"commands":[{"name":"open_project","kind":"async","keys":["root"]}, ...]}
// "keys" is null for a command whose function is not made by `command`. Nothing runs: each
// function only lists its keys.
#include <cstdio>
#include <string>

#include "ipc/command_wrappers.hpp"
#include "ipc/commands.hpp"

namespace {

class NoEvents : public norvi::ipc::EventEmitter {
 public:
  void emit_to(const std::string&, const std::string&, const std::string&) override {}
  void emit_all(const std::string&, const std::string&) override {}
  void emit_all_except(const std::string&, const std::string&, const std::string&) override {}
};

}  // namespace

int main() {
  using namespace norvi::ipc;
  const Services services;
  NoEvents events;
  TaskPool tasks(1);
  std::string out = "{\"commands\":[";
  bool first = true;
  for (const Command& command : command_table()) {
    ArgumentKeyProbe probe;
    argument_key_probe() = &probe;
    CommandContext context{services, events, tasks, nullptr, "main", command.name};
    command.handler(Invoke{Request{std::string(command.name), "main", "{}"}, Responder([](bool, std::string) {})},
                    context);
    argument_key_probe() = nullptr;
    out += first ? "" : ",";
    first = false;
    out += "{\"name\":" + quote_json(std::string(command.name)) + ",\"kind\":\"" +
           (command.kind == CommandKind::asynchronous ? "async" : "sync") + "\",\"keys\":";
    if (!probe.described) {
      out += "null}";
      continue;
    }
    out += "[";
    for (std::size_t i = 0; i < probe.keys.size(); ++i) {
      out += (i ? "," : "") + quote_json(std::string(probe.keys[i]));
    }
    out += "]}";
  }
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
  return 0;
}
