#pragma once

// What a chat run writes into its conversation, in the order its events tell of it: the text of
// each text entry when the entry ends (before a tool call and at the run's end), each tool call
// when it starts and its outcome when it has one, and at the end every call still open as
// "stopped". The window then never sends a reply's text back to be stored: it hears in the
// event after each write what the conversation holds of it.

#include <string>
#include <string_view>
#include <vector>

#include "ai/chat/chat_event_kinds.hpp"
#include "workspace/workspace.hpp"

namespace norvi::ai {

// The words of a failed write, before the store's own message.
inline constexpr std::string_view kReplyNotSaved = "could not save the reply";
inline constexpr std::string_view kFinishedReplyNotSaved = "the reply finished but could not be saved";
inline constexpr std::string_view kToolActivityNotSaved = "could not update tool activity";

// Whether a reply's text holds nothing but white space as the window's text trimming counts
// it; such a text entry is not stored.
bool blank_reply_text(std::string_view text);

// Guarded by the run's emit lock: every event of the run passes through it.
class RunWrites {
 public:
  struct Target {
    std::string window_label;
    std::string conversation_id;
    std::string run_id;
  };
  // Without a workspace nothing is written.
  RunWrites(workspace::Workspace* workspace, Target target) : workspace_(workspace), target_(std::move(target)) {}

  // Streamed text of the current text entry.
  void add_text(std::string_view text) { text_.append(text); }
  // Makes the writes the event calls for, before it is sent.
  StoredNote write_for(const AiChatEventKind& kind);

 private:
  void store_text(StoredNote& note, std::string_view failure_words);
  void append_call(StoredNote& note, const chat_event::ToolStarted& started);
  void update_call(StoredNote& note, records::UpdateToolCallInput input);
  void stop_open_calls(StoredNote& note);

  workspace::Workspace* const workspace_;
  const Target target_;
  std::string text_;
  // The calls started and not ended, in the order they started.
  std::vector<std::string> open_calls_;
};

}  // namespace norvi::ai
