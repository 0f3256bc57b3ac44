/*
 * Turns what a run reports into numbered JSON events for its window, after making the conversation
 * writes that belong to them. Updates from the chat loop enter at `report_tool_activity`, which
 * takes the run's `emit_mutex`, checks that the run is live and goes on to `emit_ai_chat_event`.
 * Streamed text may be held for a frame and joined, and a sender thread started on demand delivers
 * it. That one mutex guards the held text, the numbering and the writes, so whoever touches them
 * must hold it. Stopping a run uses a second mutex for the wait on the author's decision.
 */
#include "ai/chat/chat_events.hpp"

#include "ai/tools/catalogue.hpp"
#include "core/json/read.hpp"
#include "core/json/writer.hpp"

namespace norvi::ai {

namespace {

using json::append_json_string;

// The keys are plain ASCII names that need no escaping.
void member(std::string& out, std::string_view key) {
  out += ",\"";
  out += key;
  out += "\":";
}
void string_member(std::string& out, std::string_view key, std::string_view value) {
  member(out, key);
  append_json_string(out, value);
}
void value_member(std::string& out, std::string_view key, const json::Value& value) {
  member(out, key);
  out += json::to_compact_text(value);
}
void number_member(std::string& out, std::string_view key, std::uint64_t value) {
  member(out, key);
  out += std::to_string(value);
}

// `std::visit` picks the overload for the event's kind, so a kind added to the variant without one
// here does not compile. Every member brings its own leading comma, so the object must already be
// open with a first key in it.
struct KindWriter {
  std::string& out;
  void type(std::string_view name) { string_member(out, "type", name); }
  void operator()(const chat_event::Progress& e) {
    type("progress");
    string_member(out, "phase", e.phase);
    string_member(out, "label", e.label);
  }
  void operator()(const chat_event::TextDelta& e) {
    type("textDelta");
    string_member(out, "text", e.text);
  }
  void operator()(const chat_event::ToolStarted& e) {
    type("toolStarted");
    string_member(out, "toolCallId", e.tool_call_id);
    string_member(out, "toolName", e.tool_name);
    string_member(out, "displayName", e.display_name);
    value_member(out, "arguments", e.arguments);
  }
  void operator()(const chat_event::ToolCompleted& e) {
    type("toolCompleted");
    string_member(out, "toolCallId", e.tool_call_id);
    value_member(out, "resultSummary", e.result_summary);
    number_member(out, "durationMs", e.duration_ms);
  }
  void operator()(const chat_event::PendingMutation& e) {
    type("pendingMutation");
    string_member(out, "toolCallId", e.tool_call_id);
    member(out, "proposal");
    // The proposal comes as finished JSON text and goes in as it is; `string_member` would quote
    // and escape it into a string.
    out += tool_proposal_json_text(e.proposal);
  }
  void operator()(const chat_event::ToolFailed& e) {
    type("toolFailed");
    string_member(out, "toolCallId", e.tool_call_id);
    string_member(out, "errorSummary", e.error_summary);
    number_member(out, "durationMs", e.duration_ms);
  }
  void operator()(const chat_event::Completed&) { type("completed"); }
  void operator()(const chat_event::Cancelled&) { type("cancelled"); }
  void operator()(const chat_event::Failed& e) {
    type("failed");
    string_member(out, "message", e.message);
  }
};

bool says_applied(const json::Value& result) {
  // Only an object with the boolean true counts. A missing key, the text "true" or the number 1
  // gives false, and no window is told to refresh.
  const json::Value* applied = result.is_object() ? result.find("applied") : nullptr;
  return applied != nullptr && applied->is_bool() && applied->as_bool();
}

}  // namespace

ChatRun::~ChatRun() {
  {
    // The flag is set under the mutex the sender waits with; otherwise it could change between the
    // sender's check and its wait, the wake-up would be lost and the join would hang. The lock is
    // released before the join because the sender needs it to leave its wait.
    std::lock_guard lock(emit_mutex);
    sender_stop_ = true;
  }
  text_due_.notify_all();
  if (sender_.joinable()) sender_.join();
}

void ChatRun::send_text_locked(ChatEvents& events, std::string text) {
  last_text_sent_ = std::chrono::steady_clock::now();
  AiChatEvent event{conversation_id, run_id, sequence.fetch_add(1) + 1, chat_event::TextDelta{std::move(text)}, {}};
  events.emit_to(window_label, std::string(kAiChatEvent), serialize_ai_chat_event(event));
}

void ChatRun::hold_text(ChatEvents& events, std::string_view text) {
  if (text.empty()) return;
  // A piece after a quiet frame goes at once, so the first words of a reply are not delayed.
  if (held_text_.empty() && std::chrono::steady_clock::now() - last_text_sent_ >= text_frame) {
    send_text_locked(events, std::string(text));
    return;
  }
  // For a 16 ms frame and text last sent at 0 ms, pieces at 5 ms and 9 ms are joined and leave at
  // about 16 ms as one event, while a piece at 40 ms with nothing held goes at once.
  const bool was_empty = held_text_.empty();
  held_text_.append(text);
  held_for_ = &events;
  if (!sender_.joinable()) {
    // The new thread needs no wake-up: it first takes `emit_mutex`, which the caller still holds,
    // and then finds the text already in place.
    sender_ = std::thread([this] { send_when_due(); });
    return;
  }
  // The sender waits without end only while nothing is held; with text held it waits for the
  // frame's end already, and waking it for every piece of a fast stream would cost the reader a
  // switch of threads per piece.
  if (was_empty) text_due_.notify_all();
}

void ChatRun::send_held_text(ChatEvents& events) {
  if (held_text_.empty()) return;
  std::string text;
  text.swap(held_text_);
  held_for_ = nullptr;
  send_text_locked(events, std::move(text));
}

void ChatRun::send_when_due() {
  std::unique_lock lock(emit_mutex);
  while (!sender_stop_) {
    if (held_text_.empty()) {
      text_due_.wait(lock);
      continue;
    }
    // Worked out anew on each pass, since a wait can end early and another event may have sent the
    // text meanwhile, which moves `last_text_sent_`.
    const auto due = last_text_sent_ + text_frame;
    if (std::chrono::steady_clock::now() < due) {
      text_due_.wait_until(lock, due);
      continue;
    }
    // A stopped run sends nothing more; its end event, if it has one, took the text already.
    if (live() && held_for_ != nullptr) {
      send_held_text(*held_for_);
    } else {
      held_text_.clear();
      held_for_ = nullptr;
    }
  }
}

void ChatRun::stop() {
  std::optional<OneShotReceiver> waiting;
  {
    std::lock_guard lock(wait_mutex_);
    // Stays set for good. Together with the check in `wait_on` under the same mutex, a wait is
    // either found here and abandoned or refused there, so a stop cannot slip between the two.
    stopped_ = true;
    waiting = std::move(waiting_);
    waiting_.reset();
  }
  http_cancel.cancel();
  if (waiting) waiting->abandon();
}

bool ChatRun::wait_on(OneShotReceiver receiver) {
  std::lock_guard lock(wait_mutex_);
  if (stopped_) return false;
  waiting_ = std::move(receiver);
  return true;
}

void ChatRun::done_waiting() {
  std::lock_guard lock(wait_mutex_);
  waiting_.reset();
}

std::string serialize_ai_chat_event(const AiChatEvent& event) {
  std::string out;
  out.reserve(96 + event.conversation_id.size() + event.run_id.size());
  out += "{\"conversationId\":";
  append_json_string(out, event.conversation_id);
  string_member(out, "runId", event.run_id);
  number_member(out, "sequence", event.sequence);
  std::visit(KindWriter{out}, event.kind);
  // Without items the whole "stored" member is left out; "saveFailure" can still appear alone.
  if (!event.stored.items.empty()) {
    out += ",\"stored\":{\"updatedAt\":";
    append_json_string(out, event.stored.updated_at);
    out += ",\"items\":[";
    for (std::size_t i = 0; i < event.stored.items.size(); ++i) {
      if (i > 0) out.push_back(',');
      out += json::to_compact(event.stored.items[i]);
    }
    out += "]}";
  }
  if (event.stored.failure) string_member(out, "saveFailure", *event.stored.failure);
  out.push_back('}');
  return out;
}

void emit_ai_chat_event(ChatEvents& events, ChatRun& run, AiChatEventKind kind) {
  if (const auto* delta = std::get_if<chat_event::TextDelta>(&kind)) {
    run.writes.add_text(delta->text);
    if (run.text_frame.count() > 0) {
      run.hold_text(events, delta->text);
      return;
    }
  }
  // Held text takes its number first: at sequence 4 with text held, a Completed event sends the
  // text as 5 and itself as 6. The writes come next, while `kind` is still whole, because the
  // event below moves from it.
  run.send_held_text(events);
  StoredNote stored = run.writes.write_for(kind);
  AiChatEvent event{run.conversation_id, run.run_id, run.sequence.fetch_add(1) + 1, std::move(kind), std::move(stored)};
  events.emit_to(run.window_label, std::string(kAiChatEvent), serialize_ai_chat_event(event));
}

bool emit_while_live(ChatEvents& events, ChatRun& run, AiChatEventKind kind) {
  // The mutex is not recursive, so code that holds it already calls `emit_ai_chat_event` directly.
  std::lock_guard lock(run.emit_mutex);
  if (!run.live()) return false;
  emit_ai_chat_event(events, run, std::move(kind));
  return true;
}

void emit_workspace_refresh(ChatEvents& events) { events.emit_all(std::string(kWorkspaceRefreshEvent), "null"); }

void report_tool_activity(const ChatEventSink& sink, ChatUpdate update) {
  std::lock_guard lock(sink.run->emit_mutex);
  if (!sink.run->live()) return;
  if (auto* started = std::get_if<chat_event::ToolStarted>(&update)) {
    started->display_name = tool_display_name(started->tool_name);
  }
  if (const auto* completed = std::get_if<chat_event::ToolCompleted>(&update);
      completed != nullptr && says_applied(completed->result_summary)) {
    // The text streamed before the change reaches the run's window before the refresh does, and
    // the completed event follows both.
    sink.run->send_held_text(*sink.events);
    emit_workspace_refresh(*sink.events);
  }
  std::visit([&](auto&& kind) { emit_ai_chat_event(*sink.events, *sink.run, std::move(kind)); }, std::move(update));
}

}  // namespace norvi::ai
