/*
 * Covers the provider settings, the argument of the save command, the sign-in credential and the
 * sorting of stored secrets. Provider cases go through JSON text, through an already parsed value,
 * or through both, since the two readers agree on many messages but not on all. Goldens fix the
 * written form, and tables of refused inputs fix the messages. The credential cases differ on
 * purpose: their failures are compared with one constant message. The last test builds on that
 * reader's rules to tell a plain key from a credential.
 */
#include "core/records/ai_provider.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/tests/side_test_support.hpp"

namespace norvi::records {
namespace {

using side_testing::expect_failures_on_both_roads;
using side_testing::expect_text_failures;
using side_testing::expect_value_failures;
using side_testing::read_both;

// The members are filled by position, so a change in their declaration order has to be followed
// here. This record and kProvidersFile describe the same entry and must change together.
AiProviderConfig sample_provider() {
  return AiProviderConfig{"p1",  AiProviderKind::Anthropic,       "", "claude-x", true, AiAuthMethod::OAuth,
                          AiConnectionStatus::NeedsAttention, false, true};
}

// Compared byte for byte with the writer's output: two-space indent, keys in declaration order and
// no line break after the closing bracket.
constexpr std::string_view kProvidersFile = R"([
  {
    "id": "p1",
    "kind": "anthropic",
    "endpoint": "",
    "model": "claude-x",
    "hasKey": true,
    "authMethod": "oauth",
    "connectionStatus": "needsAttention",
    "alwaysAllowEditing": false,
    "alwaysAllowDestructiveActions": true
  }
])";

TEST(AiProviderConfig, ProvidersFileGoldenAndRoundTrip) {
  EXPECT_EQ(write_ai_providers({sample_provider()}), kProvidersFile);
  // An empty list is written as two characters, without an inner line break.
  EXPECT_EQ(write_ai_providers({}), "[]");
  auto read = parse_ai_providers_json(kProvidersFile);
  ASSERT_TRUE(read.ok()) << read.message();
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(read->front(), sample_provider());
}

TEST(AiProviderConfig, CompactFormWritesEveryMember) {
  EXPECT_EQ(json::to_compact(sample_provider()),
            R"({"id":"p1","kind":"anthropic","endpoint":"","model":"claude-x","hasKey":true,)"
            R"("authMethod":"oauth","connectionStatus":"needsAttention","alwaysAllowEditing":false,)"
            R"("alwaysAllowDestructiveActions":true})");
}

// The expected record sets five members and leaves the other four to the struct's own
// initialisers, so the readers' defaults are tied to those. Three shapes must give that same
// record: an object with an unknown key ("label", skipped), an array that stops after five values,
// and a kind written as a one-key object holding null.
TEST(AiProviderConfig, MissingMembersTakeTheirDefaultsInBothForms) {
  const AiProviderConfig expected{"p2", AiProviderKind::Ollama, "http://localhost", "llama", false};
  EXPECT_EQ(read_both<AiProviderConfig>(
                R"({"id":"p2","kind":"ollama","endpoint":"http://localhost","model":"llama","hasKey":false,"label":"x"})"),
            expected);
  EXPECT_EQ(read_both<AiProviderConfig>(R"(["p2","ollama","http://localhost","llama",false])"), expected);
  EXPECT_EQ(read_both<AiProviderConfig>(R"({"id":"p2","kind":{"ollama":null},"endpoint":"http://localhost",)"
                                        R"("model":"llama","hasKey":false})"),
            expected);
}

// With several members missing, the one declared first is reported: "{}" and the entry without id
// and hasKey both name `id`. A member that has a default may be left out but not set to null, as
// alwaysAllowEditing shows. The four-value array fails because hasKey, the fifth value, has no
// default.
TEST(AiProviderConfig, RefusedEntries) {
  expect_failures_on_both_roads<AiProviderConfig>({
      {"{}", "missing field `id`"},
      {R"({"kind":"openAi","endpoint":"","model":"m"})", "missing field `id`"},
      {R"({"id":"p","kind":"openAi","endpoint":"","model":"m"})", "missing field `hasKey`"},
      {R"({"id":"p","kind":"openai","endpoint":"","model":"m","hasKey":true})",
       "unknown variant `openai`, expected one of `openAi`, `anthropic`, `gemini`, `azure`, `ollama`, "
       "`openAiCompatible`"},
      {R"({"id":"p","kind":"openAi","endpoint":"","model":"m","hasKey":true,"authMethod":"ApiKey"})",
       "unknown variant `ApiKey`, expected `apiKey` or `oauth`"},
      {R"({"id":"p","kind":"openAi","endpoint":"","model":"m","hasKey":true,"connectionStatus":"needs_attention"})",
       "unknown variant `needs_attention`, expected one of `disconnected`, `connected`, `needsAttention`"},
      {R"({"id":"p","kind":"openAi","endpoint":"","model":"m","hasKey":null})",
       "invalid type: null, expected a boolean"},
      {R"({"id":"p","kind":"openAi","endpoint":"","model":"m","hasKey":true,"alwaysAllowEditing":null})",
       "invalid type: null, expected a boolean"},
      {R"(["p","openAi","","m"])", "invalid length 4, expected struct AiProviderConfig with 9 elements"},
  });
  // A null enumeration is a syntax error on text and a type error on a value.
  constexpr std::string_view null_status =
      R"({"id":"p","kind":"openAi","endpoint":"","model":"m","hasKey":true,"connectionStatus":null})";
  expect_text_failures<AiProviderConfig>({{null_status, "expected value"}});
  // These messages belong to the value reader. It knows the type of what it was handed and can
  // name it, and it can count all ten values of an array that is one too long.
  expect_value_failures<AiProviderConfig>({
      {null_status, "invalid type: null, expected string or map"},
      {R"({"id":"p","kind":3,"endpoint":"","model":"m","hasKey":true})", "invalid type: integer `3`, expected string or map"},
      {R"({"id":"p","kind":"openAi","endpoint":"","model":"m","hasKey":true,"connectionStatus":{"connected":true}})",
       "invalid type: boolean `true`, expected unit"},
      {R"(["p","openAi","","m",true,"apiKey","connected",false,false,1])",
       "invalid length 10, expected fewer elements in array"},
      {"\"p\"", "invalid type: string \"p\", expected struct AiProviderConfig"},
  });
}

// One broken entry gives no partial list, even though the first entry is complete. The first
// entry, the opening bracket and the comma take 68 characters, and the second entry's closing
// brace is character 122, which is where the missing member is noticed.
TEST(AiProviderConfig, OneBadEntryFailsTheWholeFile) {
  auto read = parse_ai_providers_json(R"([{"id":"a","kind":"gemini","endpoint":"","model":"g","hasKey":true},)"
                                      R"({"id":"b","kind":"gemini","endpoint":"","hasKey":true}])");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.message(), "missing field `model` at line 1 column 122");
}

TEST(AiProviderConfig, SaveArgumentMessage) {
  auto args = json::parse_json_value(R"({"config":{"id":"p","kind":"azure","endpoint":"","model":"m"}})");
  ASSERT_TRUE(args.ok());
  // The argument is looked up by name in the parsed object, which is passed by pointer and so has
  // to outlive the call. The message gains the argument and command names and carries no line or
  // column.
  auto read = json::command_arg<AiProviderConfig>({"save_ai_provider", "config", &*args});
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.message(), "invalid args `config` for command `save_ai_provider`: missing field `hasKey`");
}

TEST(AiEnumerations, Spellings) {
  EXPECT_EQ(json::to_compact(AiProviderKind::OpenAiCompatible), "\"openAiCompatible\"");
  EXPECT_EQ(json::to_compact(AiToolClass::Destructive), "\"destructive\"");
  // A variant without data may also be spelled as an object with the variant as its key and null
  // as its value.
  auto kind = side_testing::read_value<AiProviderKind>(R"({"gemini":null})");
  EXPECT_EQ(kind, AiProviderKind::Gemini);
}

// --- sign-in credentials and stored secrets -------------------------------------------------

TEST(OAuthCredential, CompactFormWritesAbsentMembersAsNull) {
  // Both optional members are absent, yet their keys are written with null. Reading accepts the
  // keys being left out as well, as the end of this test shows.
  OAuthCredential bare{1, "oauth", "at-1", std::nullopt, std::nullopt};
  EXPECT_EQ(write_oauth_credential_compact(bare),
            R"({"v":1,"kind":"oauth","access_token":"at-1","refresh_token":null,"expires_at":null})");
  // The negative expiry checks that the number is read and written as signed.
  OAuthCredential full{1, "oauth", "at-1", "rt-1", -5};
  const std::string text = write_oauth_credential_compact(full);
  EXPECT_EQ(text, R"({"v":1,"kind":"oauth","access_token":"at-1","refresh_token":"rt-1","expires_at":-5})");
  auto back = read_oauth_credential(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, full);
  auto without_keys = read_oauth_credential(R"({"v":1,"kind":"oauth","access_token":"at-1","extra":[1]})");
  ASSERT_TRUE(without_keys.ok());
  EXPECT_EQ(*without_keys, bare);
}

// Other readers put the offending value into the message, which here could be a token. Wrong
// types, a missing version, cut-off text and a short array must therefore all end in the same
// fixed message.
TEST(OAuthCredential, FailuresNeverQuoteTheText) {
  for (std::string_view text : {
           R"({"v":"secret-1","kind":"oauth","access_token":"secret-2"})",
           R"({"v":1,"kind":"oauth","access_token":"secret-2","expires_at":1.5})",
           R"({"v":1,"kind":"oauth","access_token":"secret-2","refresh_token":7})",
           R"({"kind":"oauth","access_token":"secret-2"})",
           R"({"v":1,"kind":"oauth","access_token":"secret-2")",
           R"(["secret-1"])",
       }) {
    auto read = read_oauth_credential(text);
    ASSERT_FALSE(read.ok()) << text;
    EXPECT_EQ(read.message(), kInvalidStoredCredential) << text;
  }
}

// The first character that is not white space decides. If it is a brace, the text has to be a
// complete credential with version 1, kind "oauth" and a non-empty access token, and anything less
// is an error instead of falling back to a plain key. Otherwise the whole text is the key, so "x{"
// is a key while "  {sk-looks-like-json" is refused.
TEST(StoredSecret, ClassificationTable) {
  const std::string valid = R"({"v":1,"kind":"oauth","access_token":"tok"})";
  const OAuthCredential credential{1, "oauth", "tok", std::nullopt, std::nullopt};
  struct Case {
    std::string secret;
    // The held alternative selects the check in the loop below: a string means a plain key, a
    // credential means parsed JSON.
    std::variant<std::monostate, std::string, OAuthCredential> expected;  // monostate: invalid
  };
  const Case cases[] = {
      {"sk-live-123", std::string("sk-live-123")},
      {" sk-live-123", std::string(" sk-live-123")},  // kept with its blank
      {"", std::string("")},
      {"   ", std::string("   ")},
      {"x{", std::string("x{")},
      {valid, credential},
      {"  \n\t" + valid, credential},
      {"\u00A0\u2003" + valid, credential},  // Unicode white space before the brace
      {"{", std::monostate{}},
      {"  {sk-looks-like-json", std::monostate{}},
      {R"({"v":2,"kind":"oauth","access_token":"tok"})", std::monostate{}},
      {R"({"v":1,"kind":"apiKey","access_token":"tok"})", std::monostate{}},
      {R"({"v":1,"kind":"oauth","access_token":""})", std::monostate{}},
      {R"({"v":1,"kind":"oauth"})", std::monostate{}},
      {valid + " trailing", std::monostate{}},
  };
  for (const Case& c : cases) {
    auto got = classify_stored_secret(c.secret);
    if (std::holds_alternative<std::monostate>(c.expected)) {
      ASSERT_FALSE(got.ok()) << c.secret;
      EXPECT_EQ(got.message(), kInvalidStoredCredential) << c.secret;
    } else if (const auto* key = std::get_if<std::string>(&c.expected)) {
      ASSERT_TRUE(got.ok()) << c.secret;
      // The key is compared unchanged, so blanks around it, or a text made only of blanks, must
      // survive.
      EXPECT_EQ(*got, StoredSecret(ApiKeySecret{*key})) << c.secret;
    } else {
      ASSERT_TRUE(got.ok()) << c.secret;
      EXPECT_EQ(*got, StoredSecret(std::get<OAuthCredential>(c.expected))) << c.secret;
    }
  }
}

}  // namespace
}  // namespace norvi::records
