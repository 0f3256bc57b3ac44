// The request formats the fake provider server holds requests to: what each family's service
// refuses is refused, and the requests this program sends are taken.

#include "ai/testing/request_formats.hpp"

#include <gtest/gtest.h>

namespace norvi::ai::testing {
namespace {

// Hands each row to request_format_fault as a path, a query and a body. Accepted rows stand among
// the refused ones so that a checker that refuses too much fails here as well as one that lets too
// much through.
TEST(RequestFormats, MalformedRequestsOfEachFamilyAreRefused) {
  struct Case {
    // The path selects the rules, and for Gemini it also carries the model, "g" here. A path of no
    // family, such as /oauth/token with its form body, yields no fault.
    std::string_view path;
    // Matters on its own: the same Gemini body passes with an empty query and is refused with
    // "key=secret", so a key must not travel in the address.
    std::string_view query;
    std::string_view body;
    bool refused;
  };
  // Several refused rows lack one thing an accepted row has: the model, the tool_call_id of a tool
  // message, the id of a tool call. For /v1/messages, tool_use or tool_result blocks need a tools
  // list that is not empty. For Gemini, a function response has to be an object, so [] is refused,
  // and a function without arguments leaves "parameters" out, since an object schema with empty
  // properties is refused. In the schema rows, "required":["b"] fails because only "a" is
  // declared, and "a":{} fails because it has no type.
  const Case cases[] = {
      {"/v1/chat/completions", "", R"({"model":"m","messages":[{"role":"user","content":"Hi"}]})", false},
      {"/v1/chat/completions", "", R"({"messages":[{"role":"user","content":"Hi"}]})", true},
      {"/v1/chat/completions", "", R"({"model":"m","messages":[{"role":"tool","content":"{}"}]})", true},
      {"/v1/chat/completions", "",
       R"({"model":"m","messages":[{"role":"assistant","content":"Looking","tool_calls":[{"id":"a","type":"function","function":{"name":"n","arguments":"{}"}}]},{"role":"tool","tool_call_id":"a","content":"{}"}]})",
       false},
      {"/v1/chat/completions", "",
       R"({"model":"m","messages":[{"role":"assistant","content":null,"tool_calls":[{"type":"function","function":{"name":"n","arguments":"{}"}}]}]})",
       true},
      {"/v1/messages", "", R"({"model":"m","max_tokens":1,"messages":[{"role":"user","content":"Hi"}]})", false},
      {"/v1/messages", "",
       R"({"model":"m","max_tokens":1,"tools":[{"name":"n","input_schema":{"type":"object"}}],"messages":[{"role":"assistant","content":[{"type":"text","text":"t"},{"type":"tool_use","id":"u","name":"n","input":{}}]},{"role":"user","content":[{"type":"tool_result","tool_use_id":"u","content":"{}"}]}]})",
       false},
      {"/v1/messages", "",
       R"({"model":"m","max_tokens":1,"tools":[],"messages":[{"role":"user","content":[{"type":"tool_result","tool_use_id":"u","content":"{}"}]}]})",
       true},
      {"/v1/messages", "",
       R"({"model":"m","max_tokens":1,"messages":[{"role":"assistant","content":[{"type":"tool_use","id":"u","name":"n","input":{}}]}]})",
       true},
      {"/v1beta/models/g:generateContent", "", R"({"contents":[{"role":"user","parts":[{"text":"Hi"}]}]})", false},
      {"/v1beta/models/g:generateContent", "key=secret", R"({"contents":[{"role":"user","parts":[{"text":"Hi"}]}]})", true},
      {"/v1beta/models/g:streamGenerateContent", "alt=sse",
       R"({"contents":[{"role":"user","parts":[{"functionResponse":{"name":"n","response":[]}}]}]})", true},
      {"/v1beta/models/g:streamGenerateContent", "alt=sse",
       R"({"contents":[{"role":"user","parts":[{"text":"Hi"}]}],"tools":[{"functionDeclarations":[{"name":"n","parameters":{"type":"object","properties":{}}}]}]})",
       true},
      {"/v1beta/models/g:streamGenerateContent", "alt=sse",
       R"({"contents":[{"role":"user","parts":[{"text":"Hi"}]}],"tools":[{"functionDeclarations":[{"name":"n"}]}]})", false},
      // Each family's tool schemas: an object schema, typed properties, required names declared.
      {"/v1/chat/completions", "",
       R"({"model":"m","messages":[{"role":"user","content":"Hi"}],"tools":[{"type":"function","function":{"name":"n","parameters":{"type":"string"}}}]})",
       true},
      {"/v1/chat/completions", "",
       R"({"model":"m","messages":[{"role":"user","content":"Hi"}],"tools":[{"type":"function","function":{"name":"n","parameters":{"type":"object","properties":{"a":{"type":"string"}},"required":["a"]}}}]})",
       false},
      {"/v1/messages", "",
       R"({"model":"m","max_tokens":1,"tools":[{"name":"n","input_schema":{"type":"object","properties":{"a":{"type":"string"}},"required":["b"]}}],"messages":[{"role":"user","content":"Hi"}]})",
       true},
      {"/v1/messages", "",
       R"({"model":"m","max_tokens":1,"tools":[{"name":"n","input_schema":{"type":"object","properties":{"a":{}}}}],"messages":[{"role":"user","content":"Hi"}]})",
       true},
      {"/v1beta/models/g:generateContent", "",
       R"({"contents":[{"role":"user","parts":[{"text":"Hi"}]}],"tools":[{"functionDeclarations":[{"name":"n","parameters":{"properties":{"a":{"type":"string"}}}}]}]})",
       true},
      {"/v1beta/models/g:generateContent", "",
       R"({"contents":[{"role":"user","parts":[{"text":"Hi"}]}],"tools":[{"functionDeclarations":[{"name":"n","parameters":{"type":"object","properties":{"a":{"type":"string"}},"required":["a"]}}]}]})",
       false},
      {"/oauth/token", "", "grant_type=refresh_token", false},
  };
  for (const Case& c : cases) {
    // Only the presence of a fault is compared, not its wording. Path and body are printed on a
    // mismatch because the rows carry no name.
    EXPECT_EQ(request_format_fault(c.path, c.query, c.body).has_value(), c.refused) << c.path << " " << c.body;
  }
}

}  // namespace
}  // namespace norvi::ai::testing
