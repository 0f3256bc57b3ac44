/*
 * Builds whole streamed bodies as plain text, so that a test can script what a model says and
 * which tools it calls. Each family's function turns text pieces and ScriptedCall entries into
 * JSON payloads; quoted escapes the caller's text on the way in, and sse_blocks or event_block
 * wraps each payload as an event. streamed_answer then cuts a finished body into the chunks of a
 * ScriptedAnswer. The functions share no state, and the order in which blocks are appended is
 * their order on the wire.
 */
#include "ai/testing/sse_scripts.hpp"

namespace norvi::ai::testing {

namespace {

// A JSON string literal of the text.
std::string quoted(std::string_view text) {
  // Escaping line breaks also keeps a payload on one line: a raw newline would end the "data:"
  // line and cut the JSON in two. The text a"b comes out as "a\"b", with the outer quotes
  // included.
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) out += piece;
  return out;
}

// The payload must hold no line break, since it gets a single "data:" line; the blank line after
// it ends the event.
std::string event_block(std::string_view event, const std::string& payload) {
  return "event: " + std::string(event) + "\ndata: " + payload + "\n\n";
}

}  // namespace

std::string sse_blocks(const std::vector<std::string>& payloads, std::string_view separator) {
  std::string out;
  // The separator follows the last payload too, so a reader sees the final event as complete. An
  // empty list gives an empty string.
  for (const std::string& payload : payloads) out += "data: " + payload + std::string(separator);
  return out;
}

std::string openai_stream(const std::vector<std::string>& text_pieces, const std::vector<ScriptedCall>& calls) {
  std::vector<std::string> chunks;
  chunks.push_back(R"({"choices":[{"index":0,"delta":{"role":"assistant"}}]})");
  for (const std::string& text : text_pieces) {
    chunks.push_back(R"({"choices":[{"index":0,"delta":{"content":)" + quoted(text) + "}}]}");
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // This index tells a reader which call a piece belongs to. The outer "index":0 is the choice
    // and stays the same for all calls.
    const std::string index = std::to_string(i);
    chunks.push_back(R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":)" + index + R"(,"id":)" +
                     quoted(calls[i].id) + R"(,"type":"function","function":{"name":)" + quoted(calls[i].name) +
                     R"(,"arguments":""}}]}}]})");
    // The id and name are not repeated here, so a reader has to keep them from the first chunk and
    // append each piece by index.
    for (const std::string& piece : calls[i].argument_pieces) {
      chunks.push_back(R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":)" + index +
                       R"(,"function":{"arguments":)" + quoted(piece) + "}}]}}]}");
    }
  }
  chunks.push_back(std::string(R"({"choices":[{"index":0,"delta":{},"finish_reason":")") +
                   (calls.empty() ? "stop" : "tool_calls") + "\"}]}");
  // The end marker is bare text, not JSON, and has to come after the finish chunk.
  chunks.push_back("[DONE]");
  return sse_blocks(chunks);
}

std::string anthropic_stream(const std::vector<std::string>& text_pieces, const std::vector<ScriptedCall>& calls) {
  std::string out = event_block("message_start", R"({"type":"message_start","message":{"id":"msg_1","role":"assistant","content":[]}})");
  // Counts content blocks, not calls: with text the first call gets index 1, without text it gets
  // 0.
  std::size_t index = 0;
  if (!text_pieces.empty()) {
    out += event_block("content_block_start",
                       R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})");
    out += event_block("ping", R"({"type": "ping"})");
    for (const std::string& text : text_pieces) {
      out += event_block("content_block_delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":)" +
                                                    quoted(text) + "}}");
    }
    out += event_block("content_block_stop", R"({"type":"content_block_stop","index":0})");
    ++index;
  }
  for (const ScriptedCall& call : calls) {
    const std::string at = std::to_string(index++);
    out += event_block("content_block_start", R"({"type":"content_block_start","index":)" + at +
                                                  R"(,"content_block":{"type":"tool_use","id":)" + quoted(call.id) +
                                                  R"(,"name":)" + quoted(call.name) + R"(,"input":{}}})");
    // An empty first piece, sent even for a call without argument pieces; it adds nothing to the
    // joined arguments.
    out += event_block("content_block_delta", R"({"type":"content_block_delta","index":)" + at +
                                                  R"(,"delta":{"type":"input_json_delta","partial_json":""}})");
    for (const std::string& piece : call.argument_pieces) {
      out += event_block("content_block_delta", R"({"type":"content_block_delta","index":)" + at +
                                                    R"(,"delta":{"type":"input_json_delta","partial_json":)" +
                                                    quoted(piece) + "}}");
    }
    out += event_block("content_block_stop", R"({"type":"content_block_stop","index":)" + at + "}");
  }
  out += event_block("message_delta", std::string(R"({"type":"message_delta","delta":{"stop_reason":")") +
                                          (calls.empty() ? "end_turn" : "tool_use") + "\"}}");
  out += event_block("message_stop", R"({"type":"message_stop"})");
  return out;
}

// The error arrives after a message_start and a ping, so the reader has already begun a message
// when it fails. No message_stop follows.
std::string anthropic_error_stream(std::string_view message) {
  return event_block("message_start", R"({"type":"message_start","message":{"id":"msg_1","content":[]}})") +
         event_block("ping", R"({"type":"ping"})") +
         event_block("error", R"({"type":"error","error":{"type":"overloaded_error","message":)" +
                                  quoted(message) + "}}");
}

std::string gemini_stream(const std::vector<std::string>& text_pieces, const std::vector<ScriptedCall>& calls,
                          std::string_view separator) {
  std::vector<std::string> blocks;
  for (std::size_t i = 0; i < text_pieces.size(); ++i) {
    // An answer without calls ends with its last text piece.
    const bool last = calls.empty() && i + 1 == text_pieces.size();
    blocks.push_back(R"({"candidates":[{"content":{"role":"model","parts":[{"text":)" + quoted(text_pieces[i]) + "}]}" +
                     (last ? R"(,"finishReason":"STOP")" : "") + "}]}");
  }
  if (!calls.empty()) {
    std::string parts;
    for (const ScriptedCall& call : calls) {
      if (!parts.empty()) parts += ",";
      // The arguments go in as raw JSON, not as a quoted string, so the joined pieces must form
      // one JSON value: {"a": and 1} give "args":{"a":1}. With no text in the pieces the "args"
      // key is left out.
      const std::string args = joined(call.argument_pieces);
      parts += R"({"functionCall":{"name":)" + quoted(call.name) + (args.empty() ? "" : R"(,"args":)" + args) + "}}";
    }
    blocks.push_back(R"({"candidates":[{"content":{"role":"model","parts":[)" + parts + R"(]},"finishReason":"STOP"}]})");
  }
  return sse_blocks(blocks, separator);
}

ScriptedAnswer streamed_answer(const std::string& body, std::size_t piece_size) {
  ScriptedAnswer answer;
  answer.content_type = "text/event-stream";
  // Zero means the whole body in one chunk. An empty body leaves the step at zero, but the loop
  // then never runs and the answer has no chunks.
  if (piece_size == 0) piece_size = body.size();
  // Cuts by bytes, whatever they hold: 10 bytes in pieces of 4 give chunks of 4, 4 and 2.
  for (std::size_t at = 0; at < body.size(); at += piece_size) answer.chunks.push_back(body.substr(at, piece_size));
  return answer;
}

}  // namespace norvi::ai::testing
