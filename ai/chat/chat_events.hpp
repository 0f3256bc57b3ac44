#pragma once

// A chat run as its events see it, and the "ai-chat" events themselves: the kinds a run
// reports, their one JSON form, their per-run sequence numbers, and the road by which the stream
// readers, the loops and the tool step hand their updates to the run's window.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/http/http_client.hpp"
#include "ai/chat/chat_event_kinds.hpp"
#include "ai/chat/run_writes.hpp"
#include "ai/tools/dispatch.hpp"
#include "core/json/value.hpp"

namespace norvi::ai {

// Where a run's events go: the window that started it, or every open window.
class ChatEvents {
 public:
  virtual ~ChatEvents() = default;
  virtual void emit_to(const std::string& label, const std::string& name, const std::string& payload_json) = 0;
  virtual void emit_all(const std::string& name, const std::string& payload_json) = 0;
};

inline constexpr std::string_view kAiChatEvent = "ai-chat";
inline constexpr std::string_view kWorkspaceRefreshEvent = "workspace-refresh";
// How often a run's window hears of its streamed text at most: one frame of the page.
inline constexpr std::chrono::milliseconds kTextFrame{16};

// One run of the assistant in one conversation, shared by the registry, the run's task and a
// cancel while it works on it.
struct ChatRun {
  // With a text frame, streamed text crosses to the window as at most one "textDelta" per
  // frame; without one every piece is sent as it comes. With a workspace the run writes itself
  // into its conversation (`RunWrites`); without one it writes nothing.
  ChatRun(std::string conversation, std::string run, std::string window,
          std::chrono::milliseconds frame = std::chrono::milliseconds{0},
          workspace::Workspace* writes_to = nullptr)
      : conversation_id(std::move(conversation)),
        run_id(std::move(run)),
        window_label(std::move(window)),
        text_frame(frame),
        writes(writes_to, RunWrites::Target{window_label, conversation_id, run_id}) {}
  ChatRun(const ChatRun&) = delete;
  ChatRun& operator=(const ChatRun&) = delete;
  ~ChatRun();

  const std::string conversation_id;
  const std::string run_id;
  const std::string window_label;
  std::atomic<std::uint64_t> sequence{0};
  // Cleared once, by whichever of the cancel and the run's own end comes first.
  std::atomic<bool> active{true};

  bool live() const { return active.load(); }

  // Held while an event of the run is numbered and sent, and while the run's end is decided, so
  // that no event of the run follows its last one.
  std::mutex emit_mutex;

  // The request now in flight ends when the run is stopped.
  platform::HttpCancel http_cancel;
  // Stops the run's task where it waits: the request in flight and a wait for the author's
  // decision. Safe from any thread; later waits see the run stopped at once.
  void stop();
  // The wait for the author's decision that `stop` ends; none when the run is not waiting.
  // Answers false, setting nothing, when the run is stopped already.
  bool wait_on(OneShotReceiver receiver);
  void done_waiting();

  const std::chrono::milliseconds text_frame;
  // The text of the run not sent yet, and where its frame's end sends it; any other event of
  // the run sends it first, so that nothing is lost or reordered. Called with emit_mutex held.
  void hold_text(ChatEvents& events, std::string_view text);
  void send_held_text(ChatEvents& events);

  // The run's conversation writes, made as its events are numbered. Guarded by emit_mutex.
  RunWrites writes;
  // The standing of the window's folder as the run started, held while the run lives: a window
  // closed meanwhile leaves the run's writes asking the folder (workspace::FolderStanding).
  std::shared_ptr<const workspace::FolderStanding> folder;

 private:
  void send_text_locked(ChatEvents& events, std::string text);
  void send_when_due();

  // Guarded by emit_mutex.
  std::string held_text_;
  ChatEvents* held_for_ = nullptr;
  std::chrono::steady_clock::time_point last_text_sent_{};
  bool sender_stop_ = false;
  std::condition_variable text_due_;
  std::thread sender_;

  std::mutex wait_mutex_;
  bool stopped_ = false;
  std::optional<OneShotReceiver> waiting_;
};

struct AiChatEvent {
  std::string conversation_id;
  std::string run_id;
  std::uint64_t sequence = 0;
  AiChatEventKind kind;
  StoredNote stored;
};

// One compact object: "conversationId", "runId", "sequence", "type", then the kind's members,
// then, after conversation writes, "stored" ({"updatedAt", "items"}: the items written, a
// message without its content) and "saveFailure" (the last failed write in words).
std::string serialize_ai_chat_event(const AiChatEvent& event);

// Numbers the event with the run's next sequence and sends it to the run's window, after the
// conversation writes it calls for.
void emit_ai_chat_event(ChatEvents& events, ChatRun& run, AiChatEventKind kind);
// The same, only while the run is live; answers whether it was sent.
bool emit_while_live(ChatEvents& events, ChatRun& run, AiChatEventKind kind);
// "workspace-refresh" with no payload to every open window.
void emit_workspace_refresh(ChatEvents& events);

// An update of the streamed answer or the tool step, for the run's window.
using ChatUpdate = std::variant<chat_event::TextDelta, chat_event::ToolStarted, chat_event::ToolCompleted,
                                chat_event::PendingMutation, chat_event::ToolFailed>;

struct ChatEventSink {
  std::shared_ptr<ChatEvents> events;
  std::shared_ptr<ChatRun> run;
};

// Emits the update unless the run is no longer live. A completed call whose result says
// "applied": true first tells every window to read its state again. A started call's display
// name is filled in here.
void report_tool_activity(const ChatEventSink& sink, ChatUpdate update);

}  // namespace norvi::ai
