/*
 * Stores a chat run's reply text and tool calls in its conversation as the run's events come by.
 * Text gathers in text_ until a tool call or the run's end, when write_for stores it; open_calls_
 * remembers the calls that would need closing if the run ended now. Each write's outcome passes
 * through take into the StoredNote that write_for returns. Both members change with nearly every
 * event and have no lock of their own, so calls must come one at a time and in event order.
 */
#include "ai/chat/run_writes.hpp"

#include <algorithm>
#include <utility>

#include "aids/text/chars.hpp"
#include "ai/conversations/conversation_store.hpp"
#include "ai/tools/conversation_ops.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

namespace {

// Joins lambdas into one visitor. For a kind with its own lambda that one beats the const auto&
// one, as a non-template wins an equal match; the generic one takes the remaining kinds and writes
// nothing.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The white space the window's trimming removes: Unicode's White_Space without U+0085, and
// U+FEFF.
bool trimmed_by_window(char32_t c) { return (model::is_white_space(c) && c != 0x85) || c == 0xFEFF; }

// Takes a write's outcome into the note: the item it wrote (the run's tool call of that id, or
// the last item when no call is named) as the conversation now holds it, or the failure in words.
void take(StoredNote& note, workspace::WorkspaceResult<records::StoredConversation> written,
          std::string_view failure_words, const std::string* call_id = nullptr, std::string_view run_id = {}) {
  if (!written.ok()) {
    // A note has room for one failure: if several writes of the same event fail, the words of the
    // last one stay.
    note.failure = std::string(failure_words) + ": " + written.message();
    return;
  }
  records::StoredConversation& conversation = written.value();
  note.updated_at = conversation.updated_at;
  auto found = conversation.items.end();
  if (call_id == nullptr) {
    // std::prev of end() is valid only when there is an item, hence the test.
    if (!conversation.items.empty()) found = std::prev(found);
  } else {
    found = find_tool_call(conversation.items, *call_id, run_id);
  }
  if (found == conversation.items.end()) return;
  // A message goes without its text: the window has it.
  if (auto* message = std::get_if<records::ConversationMessage>(&*found)) message->content.clear();
  note.items.push_back(std::move(*found));
}

}  // namespace

// Empty text counts as blank. A space and a line feed give true; a lone U+0085 gives false, since
// the window would keep it.
bool blank_reply_text(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = aids::decode_char(text, at);
    // A malformed sequence reads as U+FFFD, which is no white space.
    if (!trimmed_by_window(c)) return false;
    at += length;
  }
  return true;
}

StoredNote RunWrites::write_for(const AiChatEventKind& kind) {
  StoredNote note;
  std::visit(Overloaded{
                 [&](const chat_event::ToolStarted& started) {
                   // The text before a call is stored first, so that the conversation holds the
                   // two in the order they happened.
                   store_text(note, kReplyNotSaved);
                   append_call(note, started);
                 },
                 [&](const chat_event::ToolCompleted& completed) {
                   std::optional<json::Value> summary;
                   // A null summary is passed as no value rather than as a JSON null.
                   if (!completed.result_summary.is_null()) summary = completed.result_summary;
                   update_call(note, {completed.tool_call_id, "completed", std::move(summary), std::nullopt,
                                      completed.duration_ms});
                 },
                 [&](const chat_event::ToolFailed& failed) {
                   update_call(note, {failed.tool_call_id, "failed", std::nullopt, failed.error_summary,
                                      failed.duration_ms});
                 },
                 [&](const chat_event::Completed&) {
                   store_text(note, kFinishedReplyNotSaved);
                   stop_open_calls(note);
                 },
                 [&](const chat_event::Cancelled&) {
                   store_text(note, kReplyNotSaved);
                   stop_open_calls(note);
                 },
                 [&](const chat_event::Failed&) {
                   store_text(note, kReplyNotSaved);
                   stop_open_calls(note);
                 },
                 [](const auto&) {},
             },
             kind);
  return note;
}

void RunWrites::store_text(StoredNote& note, std::string_view failure_words) {
  std::string text;
  // The buffer is emptied before anything can return or fail, so the next entry starts clean and
  // no text is stored twice, even after a failed write.
  text.swap(text_);
  if (workspace_ == nullptr || blank_reply_text(text)) return;
  // The appended message is the conversation's last item.
  take(note, append_conversation_message(*workspace_, target_.window_label, target_.conversation_id, "assistant", text),
       failure_words);
}

void RunWrites::append_call(StoredNote& note, const chat_event::ToolStarted& started) {
  if (workspace_ == nullptr) return;
  // Listed before the write, so the call is still closed at the run's end if this write fails.
  open_calls_.push_back(started.tool_call_id);
  const records::AppendToolCallInput input{started.tool_call_id, target_.run_id, started.tool_name,
                                           started.display_name, started.arguments};
  take(note, append_conversation_tool_call(*workspace_, target_.window_label, target_.conversation_id, input),
       kToolActivityNotSaved, &started.tool_call_id, target_.run_id);
}

void RunWrites::update_call(StoredNote& note, records::UpdateToolCallInput input) {
  if (workspace_ == nullptr) return;
  // A call with an outcome is no longer open; left in the list, it would be overwritten as
  // "stopped" at the end.
  std::erase(open_calls_, input.id);
  const std::string id = input.id;
  take(note,
       update_run_tool_call(*workspace_, target_.window_label, target_.conversation_id, target_.run_id, input),
       kToolActivityNotSaved, &id, target_.run_id);
}

void RunWrites::stop_open_calls(StoredNote& note) {
  std::vector<std::string> open;
  // update_call erases from open_calls_, which would upset a loop over that same list. Swapping it
  // out first avoids this and leaves nothing for a second end event to stop.
  open.swap(open_calls_);
  for (std::string& id : open) update_call(note, {std::move(id), "stopped", std::nullopt, std::nullopt, std::nullopt});
}

}  // namespace norvi::ai
