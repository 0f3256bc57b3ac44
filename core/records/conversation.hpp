#pragma once

// AI conversations as stored in the project (one pretty file per conversation, an index) and
// answered to the windows (compact), the command inputs that change them, and the project
// memory's state file.
//
// A conversation file is read as `StoredConversationFile`, the form of every version so far,
// and brought to the current form, `StoredConversation` (version 4), by
// `upgrade_conversation`; `parse_stored_conversation_json` does both. Only the current form is
// ever written.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/ai_timeline.hpp"

namespace norvi::records {

inline constexpr std::uint32_t kConversationSchemaVersion = 4;

struct ConversationMessage {
  std::string id;
  std::string role;  // "user" or "assistant"
  std::string content;
  std::string created_at;
  std::vector<TimelineIssueReportAttachment> attachments;
  friend bool operator==(const ConversationMessage&, const ConversationMessage&) = default;
};

// A message as conversations of versions 0 and 1 kept them (the "messages" list).
struct AiMessage : ConversationMessage {};

struct ConversationToolCall {
  std::string id;
  std::string run_id;
  std::string tool_name;
  std::string display_name;
  std::string status;  // "running", then "completed", "failed" or "stopped"
  json::Value arguments;
  std::optional<json::Value> result_summary;
  std::optional<std::string> error_summary;
  std::string started_at;
  std::optional<std::string> completed_at;
  std::optional<std::uint64_t> duration_ms;
  friend bool operator==(const ConversationToolCall&, const ConversationToolCall&) = default;
};

struct AiConversationItem : std::variant<ConversationMessage, ConversationToolCall> {
  using std::variant<ConversationMessage, ConversationToolCall>::variant;
};

// What the conversation list shows of a conversation; written only. Every conversation form
// starts with these members.
struct ConversationSummary {
  std::string id;
  std::string title;
  std::string type;  // "chat", "timeline", "analyze_story", ... (free text)
  std::optional<TimelineConversationContext> context;
  std::string updated_at;
  friend bool operator==(const ConversationSummary&, const ConversationSummary&) = default;
};

// The members every version of a conversation file holds besides its version.
struct ConversationContent : ConversationSummary {
  std::vector<AiConversationItem> items;
  std::optional<std::string> model_context_summary;
  std::optional<std::string> model_context_summary_through_item_id;
  friend bool operator==(const ConversationContent&, const ConversationContent&) = default;
};

// The current form of a conversation; written with "schemaVersion" 4.
struct StoredConversation : ConversationContent {
  std::uint32_t schema_version = kConversationSchemaVersion;
  friend bool operator==(const StoredConversation&, const StoredConversation&) = default;
};

// A conversation file as read, of any version: versions 0 and 1 kept "messages", later ones
// "items". Never written.
struct StoredConversationFile : ConversationContent {
  std::optional<std::uint32_t> schema_version;
  std::vector<AiMessage> messages;
};

struct ConversationIndex {
  std::vector<std::string> ids;
  friend bool operator==(const ConversationIndex&, const ConversationIndex&) = default;
};

// Brings a file read in any version to the current form: version below 2 take their items from
// "messages", running tool calls become "stopped", a context that is not a timeline context
// with a non-blank board id is dropped, empty summaries count as absent. A version of 5 or more
// is refused with "conversation <file_label> uses unsupported schema version <n>".
Result<StoredConversation> upgrade_conversation(StoredConversationFile file, std::string_view file_label);

// Reads a conversation file's text and upgrades it; a text that does not read answers the
// reader's message.
Result<StoredConversation> parse_stored_conversation_json(std::string_view text, std::string_view file_label);

// The conversation file's text: pretty, no line feed after the closing brace.
std::string write_conversation(const StoredConversation& conversation);

inline ConversationSummary conversation_summary(const StoredConversation& conversation) { return conversation; }

Result<ConversationIndex> parse_conversation_index_json(std::string_view text);
// "index.json": pretty, no line feed after the closing brace.
std::string write_conversation_index(const ConversationIndex& index);

// --- command inputs -------------------------------------------------------------------------

struct CreateConversationInput {
  std::optional<std::string> title;
  std::optional<std::string> type;
  friend bool operator==(const CreateConversationInput&, const CreateConversationInput&) = default;
};

struct AppendMessageInput {
  std::string role;
  std::string content;
  friend bool operator==(const AppendMessageInput&, const AppendMessageInput&) = default;
};

struct AppendToolCallInput {
  std::string id;
  std::string run_id;
  std::string tool_name;
  std::string display_name;
  json::Value arguments;  // null is held as null
  friend bool operator==(const AppendToolCallInput&, const AppendToolCallInput&) = default;
};

struct UpdateToolCallInput {
  std::string id;
  std::string status;
  std::optional<json::Value> result_summary;
  std::optional<std::string> error_summary;
  std::optional<std::uint64_t> duration_ms;
  friend bool operator==(const UpdateToolCallInput&, const UpdateToolCallInput&) = default;
};

struct UpdateConversationModelContextInput {
  std::string model_context_summary;
  std::string model_context_summary_through_item_id;
  friend bool operator==(const UpdateConversationModelContextInput&,
                         const UpdateConversationModelContextInput&) = default;
};

// --- project memory -------------------------------------------------------------------------

struct ExtractRecord {
  std::string status;  // "extracted", "skipped_short" or "skipped_no_signal"
  std::string at;
  friend bool operator==(const ExtractRecord&, const ExtractRecord&) = default;
};

struct MemoryState {
  std::uint32_t schema_version = 0;  // as read; always written as 1
  std::map<std::string, ExtractRecord> extracted;  // by conversation id
  bool dirty_for_consolidate = false;
  friend bool operator==(const MemoryState&, const MemoryState&) = default;
};

inline constexpr std::uint32_t kMemoryStateSchemaVersion = 1;

Result<MemoryState> parse_memory_state_json(std::string_view text);
// "state.json": pretty, "schemaVersion" 1, one line feed after the closing brace.
std::string write_memory_state(const MemoryState& state);

}  // namespace norvi::records

namespace norvi::json {

namespace conversation_forms {
inline bool no_attachments(const std::vector<records::TimelineIssueReportAttachment>& list) { return list.empty(); }
}  // namespace conversation_forms

template <>
struct RecordDecl<records::ConversationMessage> {
  using R = records::ConversationMessage;
  static constexpr std::string_view name = "ConversationMessage";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("role", &R::role),
      field("content", &R::content),
      field("createdAt", &R::created_at),
      field("attachments", &R::attachments).defaulted().omit_when(conversation_forms::no_attachments),
  };
};

template <>
struct RecordDecl<records::AiMessage> {
  static constexpr std::string_view name = "AiMessage";
  static constexpr auto fields = RecordDecl<records::ConversationMessage>::fields;
};

template <>
struct RecordDecl<records::ConversationToolCall> {
  using R = records::ConversationToolCall;
  static constexpr std::string_view name = "ConversationToolCall";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("runId", &R::run_id),
      field("toolName", &R::tool_name),
      field("displayName", &R::display_name),
      field("status", &R::status),
      field("arguments", &R::arguments),
      field("resultSummary", &R::result_summary).optional(),
      field("errorSummary", &R::error_summary).optional(),
      field("startedAt", &R::started_at),
      field("completedAt", &R::completed_at).optional(),
      field("durationMs", &R::duration_ms).optional(),
  };
};

template <>
struct TaggedDecl<records::AiConversationItem> {
  static constexpr std::string_view name = "AiConversationItem";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 2> spellings = {"message", "toolCall"};
  static constexpr std::array<std::string_view, 2> variant_names = {"Message", "ToolCall"};
};

namespace conversation_forms {
using Summary = records::ConversationSummary;
using Content = records::ConversationContent;
inline constexpr auto summary_fields = std::tuple{
    field("id", &Summary::id),
    field("title", &Summary::title),
    field("type", &Summary::type),
    field("context", &Summary::context).optional(),
    field("updatedAt", &Summary::updated_at),
};
inline constexpr auto items_field = std::tuple{field("items", &Content::items).defaulted()};
inline constexpr auto model_context_fields = std::tuple{
    field("modelContextSummary", &Content::model_context_summary).defaulted(),
    field("modelContextSummaryThroughItemId", &Content::model_context_summary_through_item_id).defaulted(),
};
}  // namespace conversation_forms

template <>
struct RecordDecl<records::ConversationSummary> {
  static constexpr std::string_view name = "ConversationSummary";
  static constexpr auto fields = conversation_forms::summary_fields;
};

template <>
struct RecordDecl<records::StoredConversation> {
  static constexpr std::string_view name = "StoredConversation";
  static constexpr auto fields =
      std::tuple_cat(std::tuple{field("schemaVersion", &records::StoredConversation::schema_version).defaulted()},
                     conversation_forms::summary_fields, conversation_forms::items_field,
                     conversation_forms::model_context_fields);
};

// The array form of a file holds "messages" between "items" and the model context.
template <>
struct RecordDecl<records::StoredConversationFile> {
  using R = records::StoredConversationFile;
  static constexpr std::string_view name = "StoredConversation";
  static constexpr auto fields = std::tuple_cat(
      std::tuple{field("schemaVersion", &R::schema_version).optional()}, conversation_forms::summary_fields,
      conversation_forms::items_field, std::tuple{field("messages", &R::messages).defaulted()},
      conversation_forms::model_context_fields);
};

template <>
struct RecordDecl<records::ConversationIndex> {
  static constexpr std::string_view name = "ConversationIndex";
  static constexpr auto fields = std::tuple{field("ids", &records::ConversationIndex::ids)};
};

template <>
struct RecordDecl<records::CreateConversationInput> {
  using R = records::CreateConversationInput;
  static constexpr std::string_view name = "CreateConversationInput";
  static constexpr auto fields = std::tuple{
      field("title", &R::title).optional(),
      field("type", &R::type).optional(),
  };
};

template <>
struct RecordDecl<records::AppendMessageInput> {
  using R = records::AppendMessageInput;
  static constexpr std::string_view name = "AppendMessageInput";
  static constexpr auto fields = std::tuple{
      field("role", &R::role),
      field("content", &R::content),
  };
};

template <>
struct RecordDecl<records::AppendToolCallInput> {
  using R = records::AppendToolCallInput;
  static constexpr std::string_view name = "AppendToolCallInput";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("runId", &R::run_id),
      field("toolName", &R::tool_name),
      field("displayName", &R::display_name),
      field("arguments", &R::arguments),
  };
};

template <>
struct RecordDecl<records::UpdateToolCallInput> {
  using R = records::UpdateToolCallInput;
  static constexpr std::string_view name = "UpdateToolCallInput";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("status", &R::status),
      field("resultSummary", &R::result_summary).optional(),
      field("errorSummary", &R::error_summary).optional(),
      field("durationMs", &R::duration_ms).optional(),
  };
};

template <>
struct RecordDecl<records::UpdateConversationModelContextInput> {
  using R = records::UpdateConversationModelContextInput;
  static constexpr std::string_view name = "UpdateConversationModelContextInput";
  static constexpr auto fields = std::tuple{
      field("modelContextSummary", &R::model_context_summary),
      field("modelContextSummaryThroughItemId", &R::model_context_summary_through_item_id),
  };
};

template <>
struct RecordDecl<records::ExtractRecord> {
  static constexpr std::string_view name = "ExtractRecord";
  static constexpr auto fields = std::tuple{
      field("status", &records::ExtractRecord::status),
      field("at", &records::ExtractRecord::at),
  };
};

template <>
struct RecordDecl<records::MemoryState> {
  using R = records::MemoryState;
  static constexpr std::string_view name = "MemoryState";
  static constexpr auto fields = std::tuple{
      field("schemaVersion", &R::schema_version).defaulted(),
      field("extracted", &R::extracted).defaulted(),
      field("dirtyForConsolidate", &R::dirty_for_consolidate).defaulted(),
  };
};

}  // namespace norvi::json
