// Writes the web UI's TypeScript declaration of every registered command: its kind, the
// argument keys it reads in its body's order, each argument's type and its answer's type, with
// every record, enumeration and union those reach; and the payload of every event the native
// side sends. Nothing runs: each command function made by `command` only describes itself; any
// other is declared with unknown arguments and answer. Last, the provider kinds of the native
// kinds table, which the page's provider choice and rules read.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ai/providers/provider_kinds.hpp"
#include "core/json/typescript.hpp"
#include "core/records/ai_provider.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/side_find.hpp"
#include "ai/chat/chat_events.hpp"
#include "ipc/ai_commands.hpp"
#include "ipc/command_conventions.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/commands.hpp"
#include "ipc/events.hpp"
#include "ipc/writing_aid_commands.hpp"

namespace {

using norvi::json::TsDeclarations;
using norvi::json::TsForm;

struct EventPayload {
  std::string_view name;
  std::string (*payload)(TsDeclarations&);
};

template <class T>
std::string written(TsDeclarations& types) {
  return types.type<T>(TsForm::written);
}
std::string none(TsDeclarations&) { return "null"; }
std::string undescribed(TsDeclarations&) { return "unknown"; }

// Every event the native side sends, by name, with the type of its payload; the story jobs'
// and the chat's events are spliced from several records and are not described yet.
const std::array kEvents{
    EventPayload{norvi::ipc::kWorkspaceRefresh, none},
    EventPayload{norvi::ipc::kAppPreferencesChanged, none},
    EventPayload{norvi::ipc::kAiOAuthCompleteEvent, written<norvi::records::AiProviderConfig>},
    EventPayload{norvi::ipc::kAiOAuthErrorEvent, written<std::string>},
    EventPayload{"card-left-board", written<norvi::records::CardLeftBoardPayload>},
    EventPayload{"search-index-status", written<norvi::records::SearchIndexStatus>},
    EventPayload{"copy-progress", [](TsDeclarations&) { return std::string("{ done: number; total: number; label: string }"); }},
    EventPayload{norvi::ipc::kFindInProjectFirstMatches, written<std::vector<norvi::records::FindMatch>>},
    EventPayload{norvi::ai::kAiChatEvent, undescribed},
    EventPayload{"analyze-story", undescribed},
    EventPayload{"generate-outline", undescribed},
    EventPayload{"generate-timeline", undescribed},
};

std::string ts_bool(bool value) { return value ? "true" : "false"; }

// The kinds' rows as the page reads them: the members it needs, spelled as the page spells them.
std::string provider_kinds() {
  std::string rows;
  for (const norvi::ai::ProviderKindRow& row : norvi::ai::kProviderKinds) {
    const auto quoted = [](std::string_view text) { return TsDeclarations::quote(text); };
    rows += "  { kind: " + quoted(norvi::json::EnumDecl<norvi::records::AiProviderKind>::names[static_cast<std::size_t>(row.kind)]) +
            ", label: " + quoted(row.label) + ", chatLabel: " + quoted(row.chat_label) +
            ", endpoint: " + quoted(row.endpoint) + ", model: " + quoted(row.model) +
            ", signIn: " + ts_bool(!row.sign_in_name.empty()) + ", needsCredential: " + ts_bool(row.needs_credential) +
            " },\n";
  }
  return "/** The provider kinds in the order the settings list them (ai/providers/provider_kinds.hpp). */\n"
         "export const aiProviderKinds = [\n" + rows + "] as const;\n";
}

}  // namespace

int main() {
  using namespace norvi;
  using namespace norvi::ipc;
  const Services services;
  NoEvents events;
  TaskPool tasks(1);
  json::TsDeclarations types;
  std::string commands;
  for (const Command& command : command_table()) {
    ArgumentKeyProbe probe;
    probe.types = &types;
    argument_key_probe() = &probe;
    CommandContext context{services, events, tasks, nullptr, "main", command.name};
    command.handler(Invoke{Request{std::string(command.name), "main", "{}"}, Responder([](bool, std::string) {})},
                    context);
    argument_key_probe() = nullptr;
    commands += "  " + std::string(command.name) + ": {\n    kind: '" +
                (command.kind == CommandKind::asynchronous ? "async" : "sync") + "';\n";
    if (!probe.described) {
      commands += "    keys: null;\n    args: Record<string, unknown>;\n    answer: unknown;\n  };\n";
      continue;
    }
    std::string keys;
    for (const json::TsMember& argument : probe.arguments) {
      keys += (keys.empty() ? "" : ", ") + json::TsDeclarations::quote(argument.key);
    }
    commands += "    keys: [" + keys + "];\n    args: " + json::TsDeclarations::object_body(probe.arguments, "") +
                ";\n    answer: " + probe.answer + ";\n  };\n";
  }
  std::string event_payloads;
  for (const EventPayload& event : kEvents) {
    event_payloads += "  " + TsDeclarations::quote(event.name) + ": " + event.payload(types) + ";\n";
  }
  std::string out =
      "// The native commands as the web UI sees them, written by the native build (ipc/tools/command_types.cpp)\n"
      "// from the command table and the record declarations: each command's kind, the argument keys it\n"
      "// reads in order, their types and its answer's type; and each event's payload. Not edited by hand.\n"
      "\n"
      "export interface NativeCommands {\n" +
      commands + "}\n\nexport interface NativeEvents {\n" + event_payloads + "}\n\n" + types.text() + "\n" + provider_kinds();
  std::fputs(out.c_str(), stdout);
  return 0;
}
