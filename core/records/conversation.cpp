/*
 * Reads and writes the JSON texts of conversations, their index and the memory state; reader
 * failures come back as results. A conversation passes from text to the any-version record and
 * then through the upgrade, which repairs its content in place. The functions share no state, and
 * the writers apply none of those repairs.
 */
#include "core/records/conversation.hpp"

#include <fmt/format.h>

#include <utility>

#include "core/model/text_rules.hpp"

namespace norvi::records {

namespace {

void drop_when_empty(std::optional<std::string>& text) {
  if (text && text->empty()) text.reset();
}

}  // namespace

Result<StoredConversation> upgrade_conversation(StoredConversationFile file, std::string_view file_label) {
  // A file without a version counts as 1, so its items come from "messages".
  const std::uint32_t version = file.schema_version.value_or(1);
  if (version > kConversationSchemaVersion) {
    return make_error(fmt::format("conversation {} uses unsupported schema version {}", file_label, version));
  }
  StoredConversation out;
  // Moves only the shared base members; `file.messages` stays intact for the loop below.
  static_cast<ConversationContent&>(out) = std::move(static_cast<ConversationContent&>(file));
  if (version < 2) {
    out.items.clear();
    out.items.reserve(file.messages.size());
    for (AiMessage& message : file.messages) {
      out.items.emplace_back(std::in_place_type<ConversationMessage>, static_cast<ConversationMessage&&>(message));
    }
  }
  for (AiConversationItem& item : out.items) {
    // Applies to every version; the completion time and duration stay as read.
    if (auto* call = std::get_if<ConversationToolCall>(&item); call && call->status == "running") {
      call->status = "stopped";
    }
  }
  // Trimming serves the test only: a kept board id retains its outer blanks.
  if (out.context && (out.context->kind != "timeline" || model::trim_white_space(out.context->board_id).empty())) {
    out.context.reset();
  }
  drop_when_empty(out.model_context_summary);
  drop_when_empty(out.model_context_summary_through_item_id);
  return out;
}

Result<StoredConversation> parse_stored_conversation_json(std::string_view text, std::string_view file_label) {
  auto file = json::from_text<StoredConversationFile>(text);
  if (!file) return file.error();
  return upgrade_conversation(std::move(file).value(), file_label);
}

std::string write_conversation(const StoredConversation& conversation) { return json::to_pretty(conversation); }

Result<ConversationIndex> parse_conversation_index_json(std::string_view text) {
  return json::from_text<ConversationIndex>(text);
}

std::string write_conversation_index(const ConversationIndex& index) { return json::to_pretty(index); }

Result<MemoryState> parse_memory_state_json(std::string_view text) { return json::from_text<MemoryState>(text); }

std::string write_memory_state(const MemoryState& state) {
  // Works on a copy, so the caller's state keeps the version it was read with.
  MemoryState written = state;
  written.schema_version = kMemoryStateSchemaVersion;
  std::string text = json::to_pretty(written);
  text.push_back('\n');
  return text;
}

}  // namespace norvi::records
