#pragma once

// A project's AI conversations in ".norvi/conversations": "index.json" lists the ids in the
// order the conversations were added, and each conversation is the file "<id>.json". The store
// keeps nothing between calls: every operation reads what it needs and writes its result back
// (through the write protocol of conversation_files.hpp) before it returns.
//
// A conversation id becomes a file name only when it is 1+ ASCII letters, digits, "-" and "_";
// any other id is refused ("invalid conversation id") before a path is formed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/conversation.hpp"
#include "platform/diagnostic_log.hpp"

namespace norvi::ai {

using records::AppendToolCallInput;
using records::ConversationSummary;
using records::StoredConversation;
using records::UpdateToolCallInput;

inline constexpr std::string_view kConversationNotFound = "conversation not found";
inline constexpr std::string_view kToolCallNotFound = "tool call not found";
inline constexpr std::string_view kInvalidTerminalToolStatus = "invalid terminal tool status";

// Stored tool-call values and error summaries are cut beyond this many characters.
inline constexpr std::size_t kStoredValueChars = 4096;

// ".norvi/conversations", created with any missing parent.
Result<std::filesystem::path> conversations_dir(const std::filesystem::path& root);
// "index.json" in that folder; nothing is created.
std::filesystem::path conversation_index_path(const std::filesystem::path& root);
// "<id>.json" in that folder, or "invalid conversation id" for an id that is not a file-name
// part; nothing is created.
Result<std::filesystem::path> conversation_path(const std::filesystem::path& root, std::string_view id);

// The ids of the index; a missing, unreadable or malformed index reads as none.
std::vector<std::string> read_conversation_index(const std::filesystem::path& root);
// The ids to which a change adds or from which it removes one: those of the index; an index
// that exists but cannot be read or parsed is kept beside it as "index.json.corrupt" (a line in
// `log`) and the conversation files of the folder stand in for it, by name.
struct IndexForChange {
  std::vector<std::string> ids;
  bool rebuilt = false;  // the ids stand in for an unreadable index, which must be rewritten
};
IndexForChange read_conversation_index_for_change(const std::filesystem::path& root,
                                                  platform::DiagnosticLog* log = nullptr);
Status write_conversation_index(const std::filesystem::path& root, const std::vector<std::string>& ids);

// The conversation of that id in its current form (older versions upgraded, nothing written
// back), none when its file does not exist, or the read, decode or version error. The file's
// name decides the id: a file copied or renamed by hand, whose "id" is still another's, is read
// as the conversation of its own name, so that no change of it reaches the other's file.
Result<std::optional<StoredConversation>> read_conversation(const std::filesystem::path& root, std::string_view id);
// Writes the conversation to its file as given; the index is not touched.
Status write_conversation(const std::filesystem::path& root, const StoredConversation& conversation);

// The summaries of the indexed conversations, latest "updatedAt" first (equal stamps keep index
// order), each file once however often the index names it. Ids without a file are passed over; a file that cannot be read is left out with a line
// in `log`, so that it hides none of the others.
Result<std::vector<ConversationSummary>> list_stored_conversations(const std::filesystem::path& root,
                                                                   platform::DiagnosticLog* log = nullptr);

// Create and delete change the index through read_conversation_index_for_change.
Result<StoredConversation> create_stored_conversation(const std::filesystem::path& root,
                                                      const std::optional<std::string>& title,
                                                      const std::optional<std::string>& type,
                                                      platform::DiagnosticLog* log = nullptr);
Result<StoredConversation> rename_stored_conversation(const std::filesystem::path& root, std::string_view id,
                                                      std::string_view title);
// Removes the file, a backup left beside it, and the id from the index. A missing file is no
// error.
Status delete_stored_conversation(const std::filesystem::path& root, std::string_view id,
                                  platform::DiagnosticLog* log = nullptr);
Result<StoredConversation> append_message_to_conversation(const std::filesystem::path& root, std::string_view id,
                                                          std::string role, std::string content);
Result<StoredConversation> append_tool_call_to_conversation(const std::filesystem::path& root,
                                                            std::string_view id, const AppendToolCallInput& input);
// The call updated is the one find_tool_call finds; `run_id` is the run whose call it is, empty
// when the caller does not know it.
Result<StoredConversation> update_tool_call_in_conversation(const std::filesystem::path& root,
                                                            std::string_view id, const UpdateToolCallInput& input,
                                                            std::string_view run_id = {});
// The tool-call item of `call_id`: with a run named, the latest of that run's calls with the id
// (a provider may name every call of every run "call_0"; a run's calls run one after another,
// so an outcome is always of its run's latest call of that id), else the first with the id. The
// end of `items` when there is none.
std::vector<records::AiConversationItem>::iterator find_tool_call(std::vector<records::AiConversationItem>& items,
                                                                   std::string_view call_id,
                                                                   std::string_view run_id = {});
Result<StoredConversation> set_model_context_summary(const std::filesystem::path& root, std::string_view id,
                                                     std::string summary, std::string through_item_id);

// Tool-call values as stored: secrets and bodies blanked, at most 50 members or elements per
// level and 5 levels.
json::Value redact_tool_arguments(const json::Value& value, std::size_t depth = 0);
// Redacted; a value whose compact text is longer than 4096 characters becomes that text's first
// 4096 characters and "… [truncated]".
json::Value redacted_arguments_json(const json::Value& value);
std::string truncate_error_summary(std::string text);

// The title a new chat takes from the author's first message, or none when it stays "New chat".
std::optional<std::string> title_from_first_message(std::string_view content);

// Orders summaries by "updatedAt" text, greatest first, stably.
void sort_conversation_summaries(std::vector<ConversationSummary>& summaries);

// The current time as a conversation time stamp.
std::string conversation_now();

}  // namespace norvi::ai
