#pragma once

// The one table of the provider kinds: for each kind its request family, the names the page
// shows, the base address and model a new entry starts with, how an OpenAI-family request of it
// carries its key and names its API version, the OAuth token endpoint of its sign-in tokens, the
// name the cloud service's sign-in knows it by, and whether it needs a credential at all. Every
// rule about kinds reads its row here, and the page's list of kinds is written from it by the
// command declaration (ipc/tools/command_types.cpp).

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/record.hpp"
#include "core/records/ai_provider.hpp"

namespace norvi::ai {

// The request families: each has its wire format, stream format and tool declarations
// (ai/chat/families/).
enum class AiFamily { open_ai, anthropic, gemini };

// How an OpenAI-family request carries the key or access token.
enum class KeyHeader { bearer, api_key };

struct ProviderKindRow {
  records::AiProviderKind kind;
  AiFamily family;
  // The kind's name in the settings' choice, and beside the model in the chat panel.
  std::string_view label;
  std::string_view chat_label;
  // The base address and the model a new entry starts with; empty: the author gives them.
  std::string_view endpoint;
  std::string_view model;
  KeyHeader key_header;
  // The "api-version" an OpenAI-family chat address names; empty: none.
  std::string_view api_version;
  // Where a refused sign-in token is refreshed; empty: the kind has no refresh.
  std::string_view token_endpoint;
  // The name the cloud service's sign-in knows the kind by; empty: no sign-in.
  std::string_view sign_in_name;
  // False for a local server that answers without any key.
  bool needs_credential;
};

using records::AiProviderKind;

// In the order of the kind's enumeration, which is the order the settings list them.
inline constexpr std::array kProviderKinds{
    ProviderKindRow{AiProviderKind::OpenAi, AiFamily::open_ai, "OpenAI", "OpenAI", "https://api.openai.com/v1",
                    "gpt-4o-mini", KeyHeader::bearer, "", "https://auth.openai.com/oauth/token", "openai", true},
    ProviderKindRow{AiProviderKind::Anthropic, AiFamily::anthropic, "Anthropic", "Anthropic",
                    "https://api.anthropic.com/v1", "claude-3-5-haiku-latest", KeyHeader::bearer, "",
                    "https://console.anthropic.com/v1/oauth/token", "anthropic", true},
    ProviderKindRow{AiProviderKind::Gemini, AiFamily::gemini, "Gemini", "Gemini",
                    "https://generativelanguage.googleapis.com/v1beta", "gemini-2.0-flash", KeyHeader::bearer, "",
                    "https://oauth2.googleapis.com/token", "gemini", true},
    ProviderKindRow{AiProviderKind::Azure, AiFamily::open_ai, "Azure", "Azure OpenAI", "", "", KeyHeader::api_key,
                    "2024-02-15-preview", "", "", true},
    ProviderKindRow{AiProviderKind::Ollama, AiFamily::open_ai, "Ollama / local", "Ollama",
                    "http://localhost:11434/v1", "", KeyHeader::bearer, "", "", "", false},
    ProviderKindRow{AiProviderKind::OpenAiCompatible, AiFamily::open_ai, "OpenAI-compatible", "OpenAI-compatible", "",
                    "", KeyHeader::bearer, "", "", "", true},
};
static_assert(kProviderKinds.size() == json::EnumDecl<AiProviderKind>::names.size(),
              "every provider kind has its row");

// The kind's row.
const ProviderKindRow& kind_row(AiProviderKind kind);

// The token endpoints in use: the table's, except where a test points a kind at another address.
struct TokenEndpoints {
  std::map<AiProviderKind, std::string> replaced;
  // None for a kind without refresh.
  std::optional<std::string> of(AiProviderKind kind) const;
};

// Whether the entry can authenticate its requests: a kind that needs no credential always; else
// a stored key, or a sign-in that was not disconnected.
bool usable_provider(const records::AiProviderConfig& entry);

}  // namespace norvi::ai
