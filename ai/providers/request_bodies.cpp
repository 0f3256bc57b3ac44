/*
 * Builds the message lists, tool declarations and chat address that the provider families expect
 * from one shared chat context. Each message builder walks the history in order, rewrites tool
 * calls and their results in its family's format, and appends the new message last. While walking,
 * it remembers the calls it has sent so that a later result can be matched to its call. Malformed
 * history items are mostly skipped rather than reported. The tool builders reshape one common list
 * of definitions, and the small helpers at the top read optional members without failing.
 */
#include "ai/providers/request_bodies.hpp"

#include <map>
#include <set>
#include <string>

#include "ai/providers/system_texts.hpp"

namespace norvi::ai {

namespace {

using json::Array;
using json::Object;
using json::Value;

// The string under the key, or null when it is absent or of another kind.
const std::string* string_member(const Value& item, std::string_view key) {
  // A null result lets callers tell a missing string from an empty one; string_or_empty merges the
  // two.
  const Value* value = item.find(key);
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

std::string string_or_empty(const Value& item, std::string_view key) {
  const std::string* text = string_member(item, key);
  return text != nullptr ? *text : std::string();
}

const Array* array_member(const Value& item, std::string_view key) {
  const Value* value = item.find(key);
  return value != nullptr && value->is_array() ? &value->as_array() : nullptr;
}

Value object(std::initializer_list<std::pair<const char*, Value>> members) {
  Object out;
  // Elements of an initializer list are const, so each value is copied here even when the caller
  // moved it in.
  for (const auto& [key, value] : members) out.set(key, value);
  return out;
}

Value text_message(std::string_view role, std::string_view content) {
  return object({{"role", Value(role)}, {"content", Value(content)}});
}

// The arguments of a history tool call as a JSON value: the text read as JSON, else {}.
Value parsed_arguments(const Value& call) {
  const std::string* text = string_member(call, "arguments");
  if (text == nullptr) return Object{};
  Result<Value> parsed = json::parse_json_value(*text);
  // Text that does not parse becomes {}, so one damaged call does not stop the request from being
  // built. Valid JSON of another kind, such as 5, passes through unchanged.
  return parsed ? std::move(parsed).value() : Value(Object{});
}

}  // namespace

// The system messages come first: the instructions, then the memory and the rolling summary where
// they are not blank, then the screen context. History follows, and the new message closes the
// list.
std::vector<Value> openai_messages(std::string_view system_text, std::string_view message, const Value& context) {
  std::vector<Value> messages;
  messages.push_back(text_message("system", system_text));
  if (std::string_view memory = trimmed_summary(context, "memorySummary"); !memory.empty()) {
    messages.push_back(text_message("system", std::string(kMemoryHeading) + "\n" + std::string(memory)));
  }
  if (std::string_view summary = trimmed_summary(context, "rollingSummary"); !summary.empty()) {
    messages.push_back(text_message("system", std::string(kSummaryLead) + std::string(summary)));
  }
  messages.push_back(text_message("system", std::string(kScreenContextLead) + screen_context_text(context)));

  if (const Array* history = context_history(context)) {
    // Ids of calls already sent and not yet answered. The API refuses a tool message that answers
    // no earlier call, so results are checked against this set.
    std::set<std::string> announced;
    for (const Value& item : *history) {
      const std::string role = string_or_empty(item, "role");
      if (role == "tool") {
        const std::string id = string_or_empty(item, "toolCallId");
        // Erasing both tests and consumes the id: after a call "a", the first result for "a" is
        // sent and a second one is dropped, as is a result that stands before its call.
        if (!id.empty() && announced.erase(id) > 0) {
          messages.push_back(object({{"role", Value("tool")},
                                     {"tool_call_id", Value(id)},
                                     {"content", Value(string_or_empty(item, "content"))}}));
        }
        continue;
      }
      if (const Array* calls = array_member(item, "toolCalls")) {
        Array kept;
        for (const Value& call : *calls) {
          const std::string id = string_or_empty(call, "id");
          const std::string* name = string_member(call, "name");
          // A call without an id or a name cannot be answered or run. It is left out and its id is
          // not announced, so its result is dropped too.
          if (id.empty() || name == nullptr || name->empty()) continue;
          // This format carries arguments as JSON text, so the string is passed on unparsed, and a
          // missing one becomes the text "{}".
          const std::string* arguments = string_member(call, "arguments");
          announced.insert(id);
          kept.push_back(object({{"id", Value(id)},
                                 {"type", Value("function")},
                                 {"function", object({{"name", Value(*name)},
                                                      {"arguments", Value(arguments ? *arguments : "{}")}})}}));
        }
        // When no call survived, no assistant message is sent, since an empty tool_calls list
        // would be refused.
        if (!kept.empty()) {
          messages.push_back(
              object({{"role", Value("assistant")}, {"content", Value(nullptr)}, {"tool_calls", Value(std::move(kept))}}));
        }
        continue;
      }
      const std::string* content = string_member(item, "content");
      if (content == nullptr || content->empty()) continue;
      // Text under an unknown or missing role is dropped here, whereas the other two builders send
      // it as the user's.
      if (role == "user" || role == "system" || role == "assistant") messages.push_back(text_message(role, *content));
    }
  }
  messages.push_back(text_message("user", message));
  return messages;
}

// No system text or screen context is added here, because this format takes system text outside
// the message list; the caller has to supply it there.
std::vector<Value> anthropic_messages(std::string_view message, const Value& context) {
  std::vector<Value> messages;
  if (const Array* history = context_history(context)) {
    std::set<std::string> open;
    for (const Value& item : *history) {
      if (!item.is_object()) continue;
      const std::string role = string_or_empty(item, "role");
      if (role == "tool") {
        const std::string id = string_or_empty(item, "toolCallId");
        // As in openai_messages, a result is sent once and only after its call. Here it travels as
        // a tool_result block in a user message, since the format has no tool role.
        if (!id.empty() && open.erase(id) > 0) {
          Array blocks;
          blocks.push_back(object({{"type", Value("tool_result")},
                                   {"tool_use_id", Value(id)},
                                   {"content", Value(string_or_empty(item, "content"))}}));
          messages.push_back(object({{"role", Value("user")}, {"content", Value(std::move(blocks))}}));
        }
        continue;
      }
      if (const Array* calls = array_member(item, "toolCalls")) {
        Array blocks;
        for (const Value& call : *calls) {
          const std::string* id = string_member(call, "id");
          const std::string* name = string_member(call, "name");
          if (id == nullptr || id->empty() || name == nullptr || name->empty()) continue;
          // Only calls that are really sent are opened, which keeps each tool_result paired with a
          // tool_use before it.
          open.insert(*id);
          blocks.push_back(object({{"type", Value("tool_use")},
                                   {"id", Value(*id)},
                                   {"name", Value(*name)},
                                   {"input", parsed_arguments(call)}}));
        }
        if (!blocks.empty()) messages.push_back(object({{"role", Value("assistant")}, {"content", Value(std::move(blocks))}}));
        continue;
      }
      const std::string* content = string_member(item, "content");
      if (content == nullptr || content->empty()) continue;
      // Messages take only the user and assistant roles, so a history entry with the role "system"
      // is sent as the user's.
      messages.push_back(text_message(role == "assistant" ? "assistant" : "user", *content));
    }
  }
  messages.push_back(text_message("user", message));
  return messages;
}

namespace {

Value gemini_entry(std::string_view role, Value part) {
  Array parts;
  parts.push_back(std::move(part));
  return object({{"role", Value(role)}, {"parts", Value(std::move(parts))}});
}

}  // namespace

// Calls and results are matched by function name in this format, so ids serve only to find the
// name of a result that lacks one.
std::vector<Value> gemini_contents(std::string_view message, const Value& context) {
  std::vector<Value> contents;
  if (const Array* history = context_history(context)) {
    std::map<std::string, std::string> names_by_call;
    for (const Value& item : *history) {
      if (!item.is_object()) continue;
      const std::string role = string_or_empty(item, "role");
      if (role == "tool") {
        const std::string id = string_or_empty(item, "toolCallId");
        const std::string content = string_or_empty(item, "content");
        std::string name;
        // A name on the result itself wins, even an empty one, which then drops the result below.
        // The map is asked only when the member is missing or not a string.
        if (const std::string* given = string_member(item, "name")) {
          name = *given;
        } else if (auto found = names_by_call.find(id); found != names_by_call.end()) {
          name = found->second;
        }
        // A result with neither a name nor a known call is dropped, because functionResponse must
        // name its function.
        if (name.empty()) continue;
        names_by_call.erase(id);
        // Content that is JSON is sent as a structure, other content as plain text. The text "42"
        // ends as {"result": 42} and the text "done" as {"result": "done"}, while an object stays
        // as it is.
        Result<Value> parsed = json::parse_json_value(content);
        Value response = gemini_function_response(parsed ? std::move(parsed).value() : Value(content));
        contents.push_back(gemini_entry(
            "user", object({{"functionResponse", object({{"name", Value(name)}, {"response", std::move(response)}})}})));
        continue;
      }
      if (const Array* calls = array_member(item, "toolCalls")) {
        Array parts;
        for (const Value& call : *calls) {
          const std::string* name = string_member(call, "name");
          // A call without an id is still sent, since only the name is needed; its result must
          // then carry its own name.
          if (name == nullptr || name->empty()) continue;
          const std::string id = string_or_empty(call, "id");
          // If an id is used again before its result arrives, the later name replaces the earlier
          // one.
          if (!id.empty()) names_by_call[id] = *name;
          parts.push_back(
              object({{"functionCall", object({{"name", Value(*name)}, {"args", parsed_arguments(call)}})}}));
        }
        if (!parts.empty()) contents.push_back(object({{"role", Value("model")}, {"parts", Value(std::move(parts))}}));
        continue;
      }
      const std::string* content = string_member(item, "content");
      if (content == nullptr || content->empty()) continue;
      contents.push_back(gemini_entry(role == "assistant" ? "model" : "user", object({{"text", Value(*content)}})));
    }
  }
  // The screen context shares the last user entry with the message, after the history, so it
  // stands next to the question it belongs to.
  std::string last = std::string(kScreenContextLead) + screen_context_text(context) + "\n\n" + std::string(message);
  contents.push_back(gemini_entry("user", object({{"text", Value(std::move(last))}})));
  return contents;
}

std::string openai_chat_url(const records::AiProviderConfig& entry) {
  constexpr std::string_view kAzureApiVersion = "2024-02-15-preview";
  // The path is joined as it is, so the endpoint must have no trailing slash, as default_endpoint
  // leaves it: a base ending in "/v1" gives "/v1/chat/completions".
  std::string url = entry.endpoint + "/chat/completions";
  if (entry.kind == records::AiProviderKind::Azure) url += "?api-version=" + std::string(kAzureApiVersion);
  return url;
}

json::Array openai_tool_definition(const json::Array& definitions) {
  json::Array tools;
  tools.reserve(definitions.size());
  for (const Value& definition : definitions) {
    // The common definition already has the shape this family wants, so it is only wrapped.
    tools.push_back(object({{"type", Value("function")}, {"function", definition}}));
  }
  return tools;
}

namespace {

Value member_or_null(const Value& definition, std::string_view key) {
  const Value* value = definition.find(key);
  return value != nullptr ? *value : Value();
}

bool declares_properties(const Value& parameters) {
  const Value* properties = parameters.is_object() ? parameters.find("properties") : nullptr;
  // True only for a non-empty "properties" object; parameters that are not an object count as
  // declaring none.
  return properties != nullptr && properties->is_object() && !properties->as_object().empty();
}

}  // namespace

json::Array anthropic_tool_definition(const json::Array& definitions) {
  json::Array tools;
  tools.reserve(definitions.size());
  for (const Value& definition : definitions) {
    tools.push_back(object({{"name", member_or_null(definition, "name")},
                            {"description", member_or_null(definition, "description")},
                            {"input_schema", member_or_null(definition, "parameters")}}));
  }
  return tools;
}

json::Array gemini_function_declarations(const json::Array& definitions) {
  Array declared;
  declared.reserve(definitions.size());
  for (const Value& definition : definitions) {
    if (!definition.is_object()) continue;
    Object declaration;
    for (const auto& [key, value] : definition.as_object()) {
      // A tool without arguments is declared without "parameters", because the API refuses an
      // object schema whose properties are empty. The other members are copied unchanged.
      if (key == "parameters" && !declares_properties(value)) continue;
      declaration.set(key, value);
    }
    declared.push_back(std::move(declaration));
  }
  // All functions go into one tool entry, so the result has exactly one element, even for an empty
  // list of definitions.
  return json::Array{object({{"functionDeclarations", Value(std::move(declared))}})};
}

json::Value gemini_function_response(json::Value result) {
  // The response field must be an object, so arrays, numbers, strings and null are wrapped under
  // "result".
  if (result.is_object()) return result;
  return object({{"result", std::move(result)}});
}

// The instruction has the parts shape of a content entry but no role, since it is sent beside the
// contents and not among them.
json::Value gemini_system_instruction(std::string text) {
  json::Object part;
  part.set("text", std::move(text));
  json::Array parts;
  parts.push_back(std::move(part));
  json::Object instruction;
  instruction.set("parts", std::move(parts));
  return instruction;
}

}  // namespace norvi::ai
