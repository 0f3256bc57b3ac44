#pragma once

// A provider family: everything that differs between the OpenAI family, Anthropic and Gemini,
// behind one interface. Each family is one file of this folder holding its request bodies, its
// tool declarations, its stream reading (declared in ai/chat/sse_stream.hpp) and how a tool
// round goes back into its conversation; the chat loop (ai/chat/chat_loops.hpp) and the one-shot
// completion (ai/chat/completion.hpp) are written once over it. Which family a kind speaks is its
// row of the kinds table (ai/providers/provider_kinds.hpp).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/chat/sse_stream.hpp"
#include "platform/http/http_client.hpp"
#include "ai/providers/credentials.hpp"
#include "ai/providers/provider_errors.hpp"
#include "ai/providers/provider_kinds.hpp"
#include "core/json/value.hpp"

namespace norvi::ai {

// What the requests of one exchange are made from.
struct FamilyRequest {
  const json::Value& context;
  std::string_view system_text;
  std::string_view message;
  const AiProviderConfig& provider;
  const ProviderCredential& credential;
};

// A call that ran in a round: the call as the answer gave it, the arguments value it ran with
// and its result.
struct RanCall {
  const StreamedToolCall& call;
  json::Value input;
  json::Value result;
};

// Whether a request's answer is streamed (the chat) or comes whole (the one-shot completion).
enum class Delivery { streamed, whole };

class ProviderFamily {
 public:
  virtual ~ProviderFamily() = default;
  // The author's message when the family cannot ask without a credential and has none.
  virtual std::optional<std::string> missing_credential(const ProviderCredential& credential) const = 0;
  // The conversation of the first request: the history and the new message as the family writes
  // them (for the OpenAI family, the system text and the summaries too).
  virtual std::vector<json::Value> first_conversation(const FamilyRequest& request) const = 0;
  // The family's "tools" member from tool definitions ({"name", "description", "parameters"}).
  virtual json::Array tool_declarations(const json::Array& definitions) const = 0;
  // The request of one round; the tools are declared when the list is not empty.
  virtual platform::HttpRequest request(const FamilyRequest& request, const std::vector<json::Value>& conversation,
                              const json::Array& definitions, Delivery delivery) const = 0;
  // The reader of one streamed event block.
  virtual SseHandler stream_handler() const = 0;
  // A whole answer's text and tool calls; the unsupported-response failure when it holds neither.
  virtual ProviderResult<StreamedTurn> read_whole_answer(const json::Value& answer) const = 0;
  // Whether calls without a name are dropped from a turn before they run.
  virtual bool drops_unnamed() const { return false; }
  // A tool round's turns: the text the model sent before its calls (kept, so that the model
  // reads its own words again), the calls and their results.
  virtual void append_round(std::vector<json::Value>& conversation, const std::string& text,
                            const std::vector<RanCall>& calls) const = 0;
};

const ProviderFamily& open_ai_family();
const ProviderFamily& anthropic_family();
const ProviderFamily& gemini_family();

// The family of the kinds table's row.
const ProviderFamily& provider_family(AiFamily family);
const ProviderFamily& family_of(const AiProviderConfig& entry);

}  // namespace norvi::ai
