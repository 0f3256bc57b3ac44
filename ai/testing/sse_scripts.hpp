#pragma once

// Streamed answers of the three provider families as the fake provider server sends them:
// server-sent event blocks in each family's own wire form, and an answer that sends a body in
// pieces of a given size, so that blocks and their JSON are split across chunks.

#include <string>
#include <string_view>
#include <vector>

#include "ai/testing/fake_provider_server.hpp"

namespace norvi::ai::testing {

// One tool call as the model streams it; its arguments text in the pieces it arrives in.
struct ScriptedCall {
  std::string id;
  std::string name;
  std::vector<std::string> argument_pieces;
};

// "data: <payload>" blocks, separated by the separator ("\n\n" or "\r\n\r\n").
std::string sse_blocks(const std::vector<std::string>& payloads, std::string_view separator = "\n\n");

// The OpenAI family: one chunk per text piece, each call's id and name in one chunk and its
// arguments in one chunk per piece, a finish chunk and "[DONE]".
std::string openai_stream(const std::vector<std::string>& text_pieces, const std::vector<ScriptedCall>& calls = {});
// Anthropic: "event:" lines before each block; a text block at index 0 (when there is text), a
// "ping", then one "tool_use" block per call with its "input_json_delta" pieces, then the
// message's end.
std::string anthropic_stream(const std::vector<std::string>& text_pieces, const std::vector<ScriptedCall>& calls = {});
// An Anthropic stream that carries nothing but an "error" event with the message.
std::string anthropic_error_stream(std::string_view message);
// Gemini: one "data:" block per text piece, then one block holding every call as a
// "functionCall" part (its arguments joined), with the separator between blocks; the last
// block carries the "finishReason".
std::string gemini_stream(const std::vector<std::string>& text_pieces, const std::vector<ScriptedCall>& calls = {},
                          std::string_view separator = "\n\n");

// A 200 "text/event-stream" answer sending the body in pieces of at most `piece_size` bytes.
ScriptedAnswer streamed_answer(const std::string& body, std::size_t piece_size = 0);

}  // namespace norvi::ai::testing
