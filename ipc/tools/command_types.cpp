// Writes the web UI's TypeScript declaration of every registered command: its kind, the
// argument keys it reads in its body's order, each argument's type and its answer's type, with
// every record, enumeration and union those reach; and the payload of every event the native
// side sends. Nothing runs: each command function made by `command` only describes itself; any
// other is declared with unknown arguments and answer. Also the native side's lists the page
// offers as they are: the kinds of field an author can create, the publishing themes and the
// provider kinds of the native kinds table; and the commands that restore a recorded state, with
// their argument keys, which the end-to-end tests of the history take from here.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/providers/provider_kinds.hpp"
#include "core/json/typescript.hpp"
#include "core/model/creatable_field_kinds.hpp"
#include "core/records/ai_provider.hpp"
#include "core/records/project_wire_fields.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/side_find.hpp"
#include "ai/chat/chat_events.hpp"
#include "ipc/ai_commands.hpp"
#include "ipc/command_conventions.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/commands.hpp"
#include "ipc/events.hpp"
#include "ipc/writing_aid_commands.hpp"
#include "publish/themes.hpp"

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
    EventPayload{norvi::ipc::kProjectFilesUnread, none},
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

// One constant list of records: "/** <doc> */ export const <name> = [ { key: value, ... }, ... ] as const;".
// Each row is its members' keys and values in order, each value already written as TypeScript.
using ListRow = std::vector<std::pair<std::string_view, std::string>>;

std::string constant_list(std::string_view doc, std::string_view name, const std::vector<ListRow>& rows) {
  std::string out = "/** " + std::string(doc) + " */\nexport const " + std::string(name) + " = [\n";
  for (const ListRow& row : rows) {
    std::string members;
    for (const auto& [key, value] : row) members += (members.empty() ? "" : ", ") + std::string(key) + ": " + value;
    out += "  { " + members + " },\n";
  }
  return out + "] as const;\n";
}

std::string ts_text(std::string_view value) { return TsDeclarations::quote(value); }
std::string ts_bool(bool value) { return value ? "true" : "false"; }

std::string ts_texts(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& value : values) out += (out.empty() ? "" : ", ") + ts_text(value);
  return "[" + out + "]";
}

std::string constant_lists(const std::vector<ListRow>& restoring) {
  std::vector<ListRow> kinds;
  for (const norvi::model::CreatableFieldKind& kind : norvi::model::kCreatableFieldKinds) {
    const auto form = norvi::records::field_kind_form_of(norvi::model::FieldKind{kind.type, {}});
    kinds.push_back({{"type", ts_text(norvi::json::TaggedDecl<norvi::records::FieldKindForm>::spellings[form.index()])},
                     {"name", ts_text(kind.name)}});
  }
  std::vector<ListRow> themes;
  for (const norvi::publish::PublishTheme& theme : norvi::publish::publish_themes()) {
    themes.push_back({{"id", ts_text(theme.id)}, {"name", ts_text(theme.name)}});
  }
  // The members of the kinds table the page reads, spelled as the page spells them.
  std::vector<ListRow> providers;
  for (const norvi::ai::ProviderKindRow& row : norvi::ai::kProviderKinds) {
    providers.push_back(
        {{"kind", ts_text(norvi::json::EnumDecl<norvi::records::AiProviderKind>::names[static_cast<std::size_t>(row.kind)])},
         {"label", ts_text(row.label)},
         {"chatLabel", ts_text(row.chat_label)},
         {"endpoint", ts_text(row.endpoint)},
         {"model", ts_text(row.model)},
         {"signIn", ts_bool(!row.sign_in_name.empty())},
         {"needsCredential", ts_bool(row.needs_credential)}});
  }
  return constant_list("The kinds of field an author can create, in the order the project settings list them.",
                       "CREATABLE_FIELD_KINDS", kinds) +
         "\n" +
         constant_list("The built-in publishing themes, the first standing in for an absent or unknown id.",
                       "PUBLISH_THEMES", themes) +
         "\n" +
         constant_list("The provider kinds in the order the settings list them (ai/providers/provider_kinds.hpp).",
                       "aiProviderKinds", providers) +
         "\n" +
         constant_list("The commands that write a state the project history recorded back into a project folder.",
                       "HISTORY_RESTORING_COMMANDS", restoring);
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
  std::vector<ListRow> restoring;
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
    std::vector<std::string> key_names;
    for (const json::TsMember& argument : probe.arguments) {
      keys += (keys.empty() ? "" : ", ") + json::TsDeclarations::quote(argument.key);
      key_names.emplace_back(argument.key);
    }
    if ((command.traits & kRestoresHistory) != 0) {
      restoring.push_back({{"name", ts_text(command.name)}, {"keys", ts_texts(key_names)}});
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
      "// reads in order, their types and its answer's type; each event's payload; and the lists of the\n"
      "// native side the page offers. Not edited by hand.\n"
      "\n"
      "export interface NativeCommands {\n" +
      commands + "}\n\nexport interface NativeEvents {\n" + event_payloads + "}\n\n" + types.text() + "\n" +
      constant_lists(restoring);
  std::fputs(out.c_str(), stdout);
  return 0;
}
