/*
 * Searches before it creates, so that repeated calls for one board come back to the same
 * conversation. Candidate ids are read one at a time, and the first conversation whose context has
 * the kind "timeline" and exactly the given board id is returned. When none matches, a new
 * conversation is built in memory, written to its own file and then added to the index. The index
 * read at the start is the working copy for both paths and is written back whole.
 */
#include "ai/conversations/timeline_report.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "ai/conversations/conversation_store.hpp"
#include "core/model/ids.hpp"
#include "core/model/text_rules.hpp"
#include "platform/files.hpp"

namespace norvi::ai {

namespace fs = std::filesystem;

namespace {

// The indexed ids, then the stems of the folder's other conversation files by name.
// A stem that cannot be a conversation id is not a conversation the store wrote; it is passed
// over rather than formed into a path.
std::vector<std::string> candidate_ids(const fs::path& root, const std::vector<std::string>& indexed) {
  // Indexed ids keep their order and go first, so if two conversations name the same board, the
  // indexed one is the answer.
  std::vector<std::string> ids = indexed;
  const fs::path folder = conversation_index_path(root).parent_path();
  auto entries = platform::list_folder(folder);
  // A folder that cannot be listed is no error here; the search goes on with the indexed ids
  // alone.
  if (!entries) return ids;
  for (const platform::FolderEntry& entry : entries.entries) {
    const fs::path path = folder / entry.name;
    if (path.extension().string() != ".json" || platform::left_by_other_programs(entry.name)) continue;
    const std::string stem = path.stem().string();
    if (stem == "index" || !platform::is_file_name_part(stem)) continue;
    // Skipping ids already present keeps an indexed conversation from being read twice.
    if (std::find(ids.begin(), ids.end(), stem) == ids.end()) ids.push_back(stem);
  }
  return ids;
}

}  // namespace

std::string timeline_report_sentence(std::size_t issue_count) {
  if (issue_count == 0) return "The Timeline chronology looks consistent. No chronology issues were found.";
  return fmt::format("I found {} chronology {} to discuss on this Timeline.", issue_count,
                     issue_count == 1 ? "issue" : "issues");
}

Result<records::StoredConversation> post_timeline_issue_report(const fs::path& root, std::string_view board_id,
                                                               const std::vector<model::TimelineIssue>& issues) {
  // Trimming serves this test only. "   " is refused, while " b1 " passes and stays a different
  // board from "b1".
  if (model::trim_white_space(board_id).empty()) return make_error("timeline board id is required");
  auto [index, rebuilt] = read_conversation_index_for_change(root);
  for (const std::string& id : candidate_ids(root, index)) {
    Result<std::optional<records::StoredConversation>> read = read_conversation(root, id);
    // A failed read ends the whole call. Going on could create a second conversation for a board
    // whose own conversation is in the file that failed.
    if (!read) return read.error();
    if (!read->has_value()) continue;
    const records::StoredConversation& found = **read;
    if (!found.context || found.context->kind != "timeline" || found.context->board_id != board_id) continue;
    // The loop runs over a separate list, so adding to the index below disturbs neither the
    // iteration nor the reference held in id.
    const bool listed = std::find(index.begin(), index.end(), id) != index.end();
    // A rebuilt index is written back even if it already lists the id; a listed id in an index
    // that was not rebuilt causes no write at all.
    if (!listed || rebuilt) {
      if (!listed) index.push_back(id);
      if (Status status = write_conversation_index(root, index); !status) return status.error();
    }
    return found;
  }

  const std::string now = conversation_now();
  records::StoredConversation conversation;
  conversation.id = "conversation-" + model::new_record_id();
  conversation.title = "Timeline";
  conversation.type = "timeline";
  conversation.context = records::TimelineConversationContext{"timeline", std::string(board_id)};
  conversation.updated_at = now;
  records::ConversationMessage message;
  message.id = "message-" + model::new_record_id();
  message.role = "assistant";
  message.content = timeline_report_sentence(issues.size());
  message.created_at = now;
  message.attachments.push_back(records::TimelineIssueReportAttachment{"timelineIssueReport", std::string(board_id), issues});
  conversation.items.emplace_back(std::move(message));
  // The file goes before the index. If the index write then fails, the next call finds the
  // conversation by the folder scan and lists it; the other order could leave an id in the index
  // with no file behind it.
  if (Status status = write_conversation(root, conversation); !status) return status.error();
  index.push_back(conversation.id);
  if (Status status = write_conversation_index(root, index); !status) return status.error();
  return conversation;
}

}  // namespace norvi::ai
