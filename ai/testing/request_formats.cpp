/*
 * Checks a request body against the rules of the chat service its address belongs to and names the
 * first fault found. request_format_fault picks the family by the end of the path, parses the body
 * once and hands it to that family's checker, which walks the messages first and the tools after
 * them. The checkers share small lookup helpers that accept a value of any shape, and schema_fault
 * for tool parameters. No result means that no fault was found or that the address belongs to no
 * known family.
 */
#include "ai/testing/request_formats.hpp"

#include <set>

#include "core/json/value.hpp"

namespace norvi::ai::testing {

namespace {

using json::Value;
using Fault = std::optional<std::string>;

// Gives null for a value that is not an object as well as for a missing key, so callers can look
// into nested values without testing each level first.
const Value* member(const Value& value, std::string_view key) { return value.is_object() ? value.find(key) : nullptr; }
bool is_string_member(const Value& value, std::string_view key) {
  const Value* found = member(value, key);
  return found != nullptr && found->is_string();
}
bool is_object_member(const Value& value, std::string_view key) {
  const Value* found = member(value, key);
  return found != nullptr && found->is_object();
}
// Null means either missing or not an array. Where the two need different handling, as with
// tool_calls, the caller also asks member().
const json::Array* array_member(const Value& value, std::string_view key) {
  const Value* found = member(value, key);
  return found != nullptr && found->is_array() ? &found->as_array() : nullptr;
}
// A missing member, one of another type and an empty text all come back empty, so a single empty()
// test covers the three.
std::string string_or_empty(const Value& value, std::string_view key) {
  return is_string_member(value, key) ? member(value, key)->as_string() : std::string();
}

// A tool's parameter schema as the services take it: an object schema whose properties are
// schemas with a type and whose required entries name declared properties.
Fault schema_fault(const Value& schema) {
  if (!schema.is_object()) return "a tool's parameter schema must be an object";
  // Both spellings pass because the check is shared by all families, and Gemini writes its schema
  // types in upper case.
  if (string_or_empty(schema, "type") != "object" && string_or_empty(schema, "type") != "OBJECT") {
    return "a tool's parameter schema needs type \"object\"";
  }
  const Value* properties = member(schema, "properties");
  // Properties may be left out here; gemini_generate is stricter and tests for them before it
  // calls this.
  if (properties != nullptr) {
    if (!properties->is_object()) return "schema properties must be an object";
    for (const auto& [name, property] : properties->as_object()) {
      // Looks one level deep: a property needs a type given as text, but its own nested schema is
      // not followed.
      if (!is_string_member(property, "type")) return "the schema of property \"" + name + "\" needs a type";
    }
  }
  if (const Value* required = member(schema, "required")) {
    if (!required->is_array()) return "schema required must be an array";
    for (const Value& name : required->as_array()) {
      // With the properties "city" and "day", required ["city"] passes and ["town"] is a fault.
      // Without any properties each entry is a fault, while an empty required list still passes.
      if (!name.is_string() || properties == nullptr || member(*properties, name.as_string()) == nullptr) {
        return "schema required must name declared properties";
      }
    }
  }
  return std::nullopt;
}

Fault openai_tools(const Value& body) {
  const Value* tools = member(body, "tools");
  // Tools are optional, and so are a function's parameters further down; only what is present gets
  // checked.
  if (tools == nullptr) return std::nullopt;
  if (!tools->is_array()) return "tools must be an array";
  for (const Value& tool : tools->as_array()) {
    if (string_or_empty(tool, "type") != "function") return "every tool needs type \"function\"";
    const Value* function = member(tool, "function");
    if (function == nullptr || !is_string_member(*function, "name")) return "every tool function needs a name";
    if (const Value* parameters = member(*function, "parameters")) {
      if (Fault fault = schema_fault(*parameters)) return fault;
    }
  }
  return std::nullopt;
}

Fault openai_chat(const Value& body) {
  if (!is_string_member(body, "model")) return "model is required";
  const json::Array* messages = array_member(body, "messages");
  if (messages == nullptr || messages->empty()) return "messages must be a non-empty array";
  // Collects the call ids of all assistant messages so far and never drops any, so a tool message
  // may answer a call from several messages earlier, as long as the call comes first.
  std::set<std::string> announced;
  for (const Value& message : *messages) {
    const std::string role = string_or_empty(message, "role");
    const Value* content = member(message, "content");
    if (role == "tool") {
      const std::string id = string_or_empty(message, "tool_call_id");
      if (id.empty()) return "a tool message needs tool_call_id";
      if (announced.count(id) == 0) return "a tool message must answer a tool call of an earlier assistant message";
      if (content == nullptr || !content->is_string()) return "a tool message needs text content";
    } else if (role == "assistant") {
      const json::Array* calls = array_member(message, "tool_calls");
      // array_member gives null for a wrong type too, so the second lookup separates a malformed
      // tool_calls from an absent one.
      if (member(message, "tool_calls") != nullptr && calls == nullptr) return "tool_calls must be an array";
      if (calls != nullptr) {
        for (const Value& call : *calls) {
          const Value* function = member(call, "function");
          // The arguments must be text holding the JSON, not a JSON object; whether that text
          // parses is not checked.
          if (string_or_empty(call, "id").empty() || string_or_empty(call, "type") != "function" ||
              function == nullptr || !is_string_member(*function, "name") || !is_string_member(*function, "arguments")) {
            return "a tool call needs id, type \"function\" and a function with name and arguments text";
          }
          announced.insert(string_or_empty(call, "id"));
        }
      }
      // A null content is accepted only beside a tool_calls array. Leaving the member out is a
      // fault in either case.
      if (content == nullptr || !(content->is_string() || (content->is_null() && calls != nullptr))) {
        return "an assistant message needs text content, or null beside tool_calls";
      }
    } else if (role == "system" || role == "user") {
      if (content == nullptr || !content->is_string()) return role + " messages need text content";
    } else {
      return "unknown message role \"" + role + "\"";
    }
  }
  // Reached only once all messages have passed, so a message fault is reported ahead of a tool
  // fault.
  return openai_tools(body);
}

// Differs from the OpenAI check mainly in its tool traffic: calls and results are blocks inside
// the content, and a result must come in the message right after its call.
Fault anthropic_messages(const Value& body) {
  if (!is_string_member(body, "model")) return "model is required";
  const Value* max_tokens = member(body, "max_tokens");
  if (max_tokens == nullptr || !max_tokens->is_number()) return "max_tokens is required";
  const Value* system = member(body, "system");
  if (system != nullptr && !system->is_string() && !system->is_array()) return "system must be text or blocks";
  const json::Array* messages = array_member(body, "messages");
  if (messages == nullptr || messages->empty()) return "messages must be a non-empty array";
  // Set by either kind of tool block and tested after the loop, because tools are required as soon
  // as any message uses them.
  bool uses_tools = false;
  // Holds the tool_use ids of the message just before the current one, not of the whole
  // conversation.
  std::set<std::string> previous_uses;
  for (const Value& message : *messages) {
    const std::string role = string_or_empty(message, "role");
    if (role != "user" && role != "assistant") return "message roles are user and assistant";
    const Value* content = member(message, "content");
    if (content == nullptr) return "every message needs content";
    std::set<std::string> uses;
    if (content->is_array()) {
      for (const Value& block : content->as_array()) {
        const std::string type = string_or_empty(block, "type");
        if (type == "text") {
          if (!is_string_member(block, "text")) return "a text block needs text";
        } else if (type == "tool_use") {
          if (role != "assistant") return "tool_use blocks belong to assistant turns";
          if (string_or_empty(block, "id").empty() || !is_string_member(block, "name") ||
              !is_object_member(block, "input")) {
            return "a tool_use block needs id, name and an input object";
          }
          uses.insert(string_or_empty(block, "id"));
          uses_tools = true;
        } else if (type == "tool_result") {
          if (role != "user") return "tool_result blocks belong to user turns";
          // A missing tool_use_id reads as an empty text, which is never in the set because
          // tool_use blocks with an empty id are refused above.
          if (previous_uses.count(string_or_empty(block, "tool_use_id")) == 0) {
            return "a tool_result must follow a tool_use of the same id in the turn before";
          }
          uses_tools = true;
        } else {
          return "unknown content block type \"" + type + "\"";
        }
      }
    } else if (!content->is_string()) {
      return "content must be text or blocks";
    }
    // Replaces the set at the end of each message. A call in message 2 can be answered in message
    // 3, but not in message 4; a message with plain text content leaves the set empty.
    previous_uses = std::move(uses);
  }
  const Value* tools = member(body, "tools");
  if (uses_tools && tools == nullptr) return "requests with tool_use or tool_result blocks must define tools";
  if (tools != nullptr) {
    if (!tools->is_array()) return "tools must be an array";
    for (const Value& tool : tools->as_array()) {
      if (!is_string_member(tool, "name") || !is_object_member(tool, "input_schema")) {
        return "every tool needs a name and an input_schema object";
      }
      // The pointer can be followed without a test because the check above has shown that
      // input_schema is an object.
      if (Fault fault = schema_fault(*member(tool, "input_schema"))) return fault;
    }
  }
  return std::nullopt;
}

Fault gemini_generate(std::string_view query, const Value& body) {
  // The only rule here that looks at the query, which is why this checker takes it in addition to
  // the body.
  if (query.find("key=") != std::string_view::npos) return "the API key belongs in the x-goog-api-key header";
  const json::Array* contents = array_member(body, "contents");
  if (contents == nullptr || contents->empty()) return "contents must be a non-empty array";
  for (const Value& content : *contents) {
    const std::string role = string_or_empty(content, "role");
    if (role != "user" && role != "model") return "content roles are user and model";
    const json::Array* parts = array_member(content, "parts");
    if (parts == nullptr || parts->empty()) return "every content needs parts";
    for (const Value& part : *parts) {
      // The order decides how a part is judged: one with a functionResponse is checked as that,
      // even if it also holds a functionCall or text.
      if (const Value* response = member(part, "functionResponse")) {
        if (!is_string_member(*response, "name")) return "functionResponse needs a name";
        if (!is_object_member(*response, "response")) return "functionResponse.response must be an object";
      } else if (const Value* call = member(part, "functionCall")) {
        if (!is_string_member(*call, "name")) return "functionCall needs a name";
        // args may be left out, for a function called without arguments, but if present it has to
        // be an object.
        if (member(*call, "args") != nullptr && !is_object_member(*call, "args")) return "functionCall.args must be an object";
      } else if (!is_string_member(part, "text")) {
        return "a part needs text, functionCall or functionResponse";
      }
    }
  }
  if (const Value* tools = member(body, "tools")) {
    if (!tools->is_array()) return "tools must be an array";
    for (const Value& tool : tools->as_array()) {
      const json::Array* declarations = array_member(tool, "functionDeclarations");
      // A tool entry without a functionDeclarations array is skipped, not refused.
      if (declarations == nullptr) continue;
      for (const Value& declaration : *declarations) {
        if (!is_string_member(declaration, "name")) return "every function declaration needs a name";
        const Value* parameters = member(declaration, "parameters");
        if (parameters == nullptr) continue;
        const Value* properties = member(*parameters, "properties");
        // Has to come before schema_fault, which would accept a schema with missing or empty
        // properties. A function without parameters must leave the member out altogether.
        if (properties == nullptr || !properties->is_object() || properties->as_object().empty()) {
          return "parameters must declare properties; leave parameters out of a function without any";
        }
        if (Fault fault = schema_fault(*parameters)) return fault;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

// Expects the path without its query, since it compares endings: "/v1/chat/completions" and
// "/proxy/chat/completions" both count as OpenAI's format, whatever comes before.
std::optional<std::string> request_format_fault(std::string_view path, std::string_view query, std::string_view body) {
  const bool openai = path.ends_with("/chat/completions");
  const bool anthropic = path.ends_with("/messages");
  const bool gemini = path.ends_with(":generateContent") || path.ends_with(":streamGenerateContent");
  // Other addresses, such as a token endpoint, return before parsing, so their bodies need not be
  // JSON.
  if (!openai && !anthropic && !gemini) return std::nullopt;
  Result<Value> parsed = json::parse_json_value(body);
  // Text that does not parse and JSON of another kind, such as an array, give the same fault; the
  // checkers can therefore rely on getting an object.
  if (!parsed || !parsed->is_object()) return "the body must be a JSON object";
  if (openai) return openai_chat(*parsed);
  if (anthropic) return anthropic_messages(*parsed);
  // Only Gemini is left at this point, because addresses of no family returned above.
  return gemini_generate(query, *parsed);
}

}  // namespace norvi::ai::testing
