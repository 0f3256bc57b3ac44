#pragma once

// The kinds of "ai-chat" event a run reports, and what the conversation writes made for an
// event left for the window's copy of the conversation.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/tools/dispatch.hpp"
#include "core/json/value.hpp"
#include "core/records/conversation.hpp"

namespace norvi::ai {

namespace chat_event {
struct Progress {
  std::string phase;
  std::string label;
};
struct TextDelta {
  std::string text;
};
struct ToolStarted {
  std::string tool_call_id;
  std::string tool_name;
  std::string display_name;
  json::Value arguments;
};
struct ToolCompleted {
  std::string tool_call_id;
  json::Value result_summary;
  std::uint64_t duration_ms = 0;
};
struct PendingMutation {
  std::string tool_call_id;
  ToolProposal proposal;
};
struct ToolFailed {
  std::string tool_call_id;
  std::string error_summary;
  std::uint64_t duration_ms = 0;
};
struct Completed {};
struct Cancelled {};
struct Failed {
  std::string message;
};
}  // namespace chat_event

using AiChatEventKind =
    std::variant<chat_event::Progress, chat_event::TextDelta, chat_event::ToolStarted, chat_event::ToolCompleted,
                 chat_event::PendingMutation, chat_event::ToolFailed, chat_event::Completed,
                 chat_event::Cancelled, chat_event::Failed>;

// What the run's conversation writes made just before an event left: the items written or
// changed, each as the conversation holds it (a message without its content, which the window
// holds already), with the conversation's time after them, and the failure of the last write
// that failed, in the author's words. Empty for most events.
struct StoredNote {
  std::vector<records::AiConversationItem> items;
  std::string updated_at;
  std::optional<std::string> failure;
};

}  // namespace norvi::ai
