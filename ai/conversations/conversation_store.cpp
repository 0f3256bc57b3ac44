/*
 * Stores each conversation as a JSON file named by its id, beside an index.json that lists the
 * ids. Changes to an existing conversation go through change_conversation, which loads the file,
 * runs a callback on the loaded copy, stamps it and writes the whole file back. Creating and
 * deleting also touch the index, and both deal with the conversation's file first and the index
 * second. When the index exists but does not read, the ids are taken from the file names in the
 * folder. Tool arguments and results are redacted and shortened before they enter a conversation.
 */
#include "ai/conversations/conversation_store.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <set>
#include <system_error>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "ai/conversations/conversation_files.hpp"
#include "aids/words/timestamps.hpp"
#include "core/base/text.hpp"
#include "core/json/read.hpp"
#include "core/model/ids.hpp"
#include "core/model/project_layout.hpp"
#include "core/model/read_budgets.hpp"
#include "core/model/text_rules.hpp"
#include "platform/files.hpp"
#include "platform/unread_files.hpp"

namespace norvi::ai {

namespace fs = std::filesystem;
using records::ConversationMessage;
using records::ConversationToolCall;

namespace {

// This text is also a test: append_message_to_conversation takes a chat with exactly this title as
// unnamed and titles it from a user message. If the text changes, stored chats with the old title
// no longer get one that way.
constexpr std::string_view kNewChatTitle = "New chat";
// Added after the cut, so a shortened value is 13 characters longer than kStoredValueChars.
constexpr std::string_view kTruncatedMarker = "\u2026 [truncated]";

fs::path folder_of(const fs::path& root) {
  return root / model::layout::kSideFolder / model::layout::kConversationsFolder;
}

// The whole file within its kind's bound, none when it does not exist, or "<path>: <reason>". A
// byte-order mark before the JSON (a file saved by another editor) is no part of it; CRLF line
// ends are JSON white space already.
Result<std::optional<std::string>> read_file_if_present(const fs::path& path, model::ProjectFileKind kind) {
  Result<std::optional<std::string>> text = platform::read_project_file_if_present(path, kind);
  if (!text) return make_error(fmt::format("{}: {}", path.string(), text.message()));
  return text;
}

// Through the conversations' write protocol, refused before anything is written past the bound
// of the file's kind.
Status write_file(const fs::path& root, const fs::path& path, std::string_view bytes,
                  const platform::WriteBound& bound) {
  if (Status within = platform::check_write_bound(bytes.size(), bound); !within) return within;
  Result<void, FileStepError> written = write_conversation_file(root, path, bytes);
  if (!written) return make_error(written.error().text);
  return {};
}

// The conversation of a change: the read's error, or "conversation not found".
Result<StoredConversation> existing_conversation(const fs::path& root, std::string_view id) {
  Result<std::optional<StoredConversation>> read = read_conversation(root, id);
  if (!read) return read.error();
  if (!read->has_value()) return make_error(std::string(kConversationNotFound));
  return std::move(**read);
}

// Reads the conversation, hands it to `change` with the current time, stamps "updatedAt" with that
// time and writes it back; a refusal of `change` writes nothing.
template <class Change>
Result<StoredConversation> change_conversation(const fs::path& root, std::string_view id, Change&& change) {
  Result<StoredConversation> conversation = existing_conversation(root, id);
  if (!conversation) return conversation;
  // The time is taken once, so a message or tool call added by `change` carries the same stamp as
  // the conversation's "updatedAt".
  const std::string now = conversation_now();
  // `change` runs at most once, which is what lets the callbacks below move out of the values they
  // captured.
  if (Status changed = change(*conversation, now); !changed) return changed.error();
  conversation->updated_at = now;
  if (Status status = write_conversation(root, *conversation); !status) return status.error();
  return conversation;
}

// The ids of an index that exists but cannot be read or parsed: the conversation files of the
// folder, by name. The unreadable index is kept beside it as "index.json.corrupt".
std::vector<std::string> ids_for_unreadable_index(const fs::path& root) {
  std::vector<std::string> ids;
  const fs::path folder = folder_of(root);
  auto entries = platform::list_folder(folder);
  // A folder that cannot be listed gives no ids rather than an error.
  if (!entries) return ids;
  for (const platform::FolderEntry& entry : entries.entries) {
    const fs::path path = folder / entry.name;
    // The extension is the last one, so "index.json.corrupt" and "a.json.backup" count as
    // ".corrupt" and ".backup" and are passed over.
    if (path.extension() != ".json" || platform::left_by_other_programs(entry.name)) continue;
    const std::string stem = path.stem().string();
    // The index itself is not a conversation, and a stem that fails is_file_name_part would be
    // refused by conversation_path later on.
    if (stem != "index" && platform::is_file_name_part(stem)) ids.push_back(stem);
  }
  // Sorting makes the rebuilt order independent of the order in which the folder lists its
  // entries.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string cut_with_marker(std::string text) {
  // A text of exactly kStoredValueChars characters is kept whole, without the marker.
  if (base::count_chars(text) <= kStoredValueChars) return text;
  std::string cut = base::take_chars(text, kStoredValueChars);
  cut += kTruncatedMarker;
  return cut;
}

// The key is reduced by key_from_label first and then searched for each part at any position, so a
// reduced key "sessioncookie" matches through "cookie". A new part has to be spelled in that
// reduced form or it will not be found.
bool is_secret_key(std::string_view key) {
  static constexpr std::string_view kSecretParts[] = {"authorization", "cookie",      "credential",   "password",
                                                      "apikey",        "accesstoken", "refreshtoken", "secret"};
  const std::string reduced = base::key_from_label(key);
  return std::any_of(std::begin(kSecretParts), std::end(kSecretParts),
                     [&](std::string_view part) { return reduced.find(part) != std::string::npos; });
}

// Unlike the secret parts, these must match the whole key apart from letter case: "Body" matches,
// "bodytext" does not.
bool is_body_key(std::string_view key) {
  return base::equals_ignoring_ascii_case(key, "body") || base::equals_ignoring_ascii_case(key, "numberedbody");
}

}  // namespace

// The index ids to change: those of the file when it reads; otherwise (kept aside first) the
// ids of the folder's conversation files, so that no conversation drops out of the index.
IndexForChange read_conversation_index_for_change(const fs::path& root, platform::DiagnosticLog* log) {
  const fs::path path = conversation_index_path(root);
  Result<std::optional<std::string>> text = read_file_if_present(path, model::ProjectFileKind::conversation_index);
  // A missing index is simply an empty one: nothing is kept aside and the folder is not scanned.
  if (text && !text->has_value()) return {};
  if (text) {
    if (auto index = records::parse_conversation_index_json(**text)) return {std::move(index->ids), false};
  }
  // Reached both when the file could not be read and when its text did not parse. This comes
  // before the new list is returned, because the caller's next step may write over index.json.
  std::optional<std::string> kept = platform::keep_unreadable_aside_inside(
      root, path, model::read_budget(model::ProjectFileKind::conversation_index), [](std::string_view) { return false; });
  if (kept && log) (void)log->append_log_line(*kept);
  // The true tells the caller that these ids came from the folder, so the index on disk still has
  // to be written even if the caller adds nothing to them.
  return {ids_for_unreadable_index(root), true};
}

std::string conversation_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before 1970 gives a negative count, which is raised to 0 so that the stamp is the
  // epoch itself.
  return aids::format_iso_timestamp_ms(ms < 0 ? 0 : ms);
}

// Both writers call this before they write, so the first write in a project creates the folder.
// The reading functions use folder_of, which only joins names and creates nothing.
Result<fs::path> conversations_dir(const fs::path& root) {
  const fs::path folder = folder_of(root);
  // A folder that leads outside the project (a link) receives nothing.
  if (Status made = platform::create_folders_inside(folder, root); !made) {
    return make_error(folder.string() + ": " + made.message());
  }
  return folder;
}

fs::path conversation_index_path(const fs::path& root) { return folder_of(root) / "index.json"; }

Result<fs::path> conversation_path(const fs::path& root, std::string_view id) {
  // The id becomes a file name, and it may come from a caller or from an index edited by hand.
  // Reading, writing and deleting a conversation each get their path here, so this check stands in
  // front of all three.
  if (!platform::is_file_name_part(id)) return make_error(fmt::format("invalid conversation id \"{}\"", id));
  return folder_of(root) / (std::string(id) + ".json");
}

namespace {

// The ids of the index, none when it is missing; nothing when it cannot be read or parsed (and
// an index that does not parse is noted among the files not read).
std::optional<std::vector<std::string>> indexed_ids(const fs::path& root) {
  const fs::path path = conversation_index_path(root);
  Result<std::optional<std::string>> text = read_file_if_present(path, model::ProjectFileKind::conversation_index);
  // No value means "could not tell", which is different from an empty list:
  // list_stored_conversations scans the folder for the first and shows nothing for the second.
  if (!text) return std::nullopt;
  if (!text->has_value()) return std::vector<std::string>{};
  Result<records::ConversationIndex> index = records::parse_conversation_index_json(**text);
  if (!index) {
    platform::note_unread_file(path, model::ProjectFileKind::conversation_index, index.message());
    return std::nullopt;
  }
  return std::move(index->ids);
}

}  // namespace

// Merges an index that does not read with one that is empty. Code that goes on to write the index
// should start from read_conversation_index_for_change instead, or an unreadable index would be
// replaced by a list without its conversations.
std::vector<std::string> read_conversation_index(const fs::path& root) {
  return indexed_ids(root).value_or(std::vector<std::string>{});
}

// Writes the complete list, so an id left out of `ids` is no longer listed even though its
// conversation file stays in the folder.
Status write_conversation_index(const fs::path& root, const std::vector<std::string>& ids) {
  if (Result<fs::path> folder = conversations_dir(root); !folder) return folder.error();
  return write_file(root, conversation_index_path(root),
                    records::write_conversation_index(records::ConversationIndex{ids}),
                    {model::ProjectFileKind::conversation_index, "the list of conversations"});
}

// Has three outcomes: a conversation, an empty optional when there is no such file, and an error
// when the id is invalid or the file cannot be read, decoded or upgraded. Callers rely on the
// difference, as listing skips a missing file silently but logs an error.
Result<std::optional<StoredConversation>> read_conversation(const fs::path& root, std::string_view id) {
  Result<fs::path> path = conversation_path(root, id);
  if (!path) return path.error();
  Result<std::optional<std::string>> text = read_file_if_present(*path, model::ProjectFileKind::conversation);
  if (!text) return text.error();
  if (!text->has_value()) return std::optional<StoredConversation>();
  auto file = json::from_text<records::StoredConversationFile>(**text);
  if (!file) {
    platform::note_unread_file(*path, model::ProjectFileKind::conversation, file.message());
    return make_error(fmt::format("conversation decode {}: {}", path->string(), file.message()));
  }
  // Callers see the result of the upgrade, not the file as decoded. The file on disk stays as it
  // was until a change writes the conversation back.
  Result<StoredConversation> upgraded = records::upgrade_conversation(std::move(file).value(), path->string());
  if (!upgraded) {
    platform::note_unread_file(*path, model::ProjectFileKind::conversation, upgraded.message());
    return upgraded.error();
  }
  // The file's name is the conversation's id. A file copied or renamed by hand still holds the
  // id it was written with, which may be another conversation's: it is read as the conversation
  // its name says, so that it is listed as itself and its next write goes back to its own file
  // (which then holds its own id), never over the other's.
  upgraded->id = std::string(id);
  return std::optional<StoredConversation>(std::move(upgraded).value());
}

Status write_conversation(const fs::path& root, const StoredConversation& conversation) {
  if (Result<fs::path> folder = conversations_dir(root); !folder) return folder.error();
  // The path follows from the id inside the conversation, so whoever alters that id writes to a
  // different file.
  Result<fs::path> path = conversation_path(root, conversation.id);
  if (!path) return path.error();
  return write_file(root, *path, records::write_conversation(conversation),
                    {model::ProjectFileKind::conversation,
                     platform::named_for_refusal("the conversation", conversation.title)});
}

void sort_conversation_summaries(std::vector<ConversationSummary>& summaries) {
  // Puts the newest first by comparing the stamps directly. The sort is stable, so conversations
  // with equal stamps keep the order they came in, which for a listing is the order of the index.
  std::stable_sort(summaries.begin(), summaries.end(),
                   [](const ConversationSummary& a, const ConversationSummary& b) { return a.updated_at > b.updated_at; });
}

Result<std::vector<ConversationSummary>> list_stored_conversations(const fs::path& root,
                                                                   platform::DiagnosticLog* log) {
  std::vector<ConversationSummary> summaries;
  std::set<std::string> seen;
  // An index that exists but does not read lists the folder's conversation files instead, so
  // that it hides none of them.
  std::optional<std::vector<std::string>> ids = indexed_ids(root);
  // Listing only reads: unlike read_conversation_index_for_change, it leaves the unreadable index
  // where it is.
  if (!ids) ids = ids_for_unreadable_index(root);
  for (const std::string& id : *ids) {
    // An id the index names twice (an index edited by hand) is one file, listed once.
    if (!seen.insert(id).second) continue;
    Result<std::optional<StoredConversation>> read = read_conversation(root, id);
    // One bad file costs its own entry, not the whole list. The log is optional, so without one
    // the skip leaves no line.
    if (!read) {
      if (log) (void)log->append_log_line("conversation list skipped an unreadable conversation: " + read.message());
      continue;
    }
    // An id whose file is gone is left out without a log line, and the index keeps naming it.
    if (read->has_value()) summaries.push_back(records::conversation_summary(**read));
  }
  sort_conversation_summaries(summaries);
  return summaries;
}

Result<StoredConversation> create_stored_conversation(const fs::path& root, const std::optional<std::string>& title,
                                                      const std::optional<std::string>& type,
                                                      platform::DiagnosticLog* log) {
  StoredConversation conversation;
  conversation.id = "conversation-" + model::new_record_id();
  const std::string_view trimmed = title ? model::trim_white_space(*title) : std::string_view();
  // A missing title and one of nothing but white space both become "New chat", which leaves a chat
  // open to being titled by a user message.
  conversation.title = trimmed.empty() ? std::string(kNewChatTitle) : std::string(trimmed);
  conversation.type = type.value_or("chat");
  conversation.updated_at = conversation_now();
  // The file goes first, so a failure here leaves the index untouched and does not list a
  // conversation that has no file.
  if (Status status = write_conversation(root, conversation); !status) return status.error();
  auto [ids, rebuilt] = read_conversation_index_for_change(root, log);
  const bool listed = std::find(ids.begin(), ids.end(), conversation.id) != ids.end();
  if (!listed) ids.push_back(conversation.id);
  // With a readable index the new id is not in it yet, so it is added and written. With an
  // unreadable one the folder scan may already have found the file written above; then `listed` is
  // true, and `rebuilt` is what still gets the index written.
  if (!listed || rebuilt) {
    if (Status status = write_conversation_index(root, ids); !status) {
      // A conversation the index cannot list is not left behind.
      if (Result<fs::path> path = conversation_path(root, conversation.id)) {
        (void)platform::remove_file_inside(root, *path);
      }
      return status.error();
    }
  }
  return conversation;
}

Result<StoredConversation> rename_stored_conversation(const fs::path& root, std::string_view id,
                                                      std::string_view title) {
  return change_conversation(root, id, [&](StoredConversation& conversation, const std::string&) -> Status {
    const std::string_view trimmed = model::trim_white_space(title);
    // A blank title keeps the old one and is not an error, yet the conversation is still stamped
    // and written, so it moves up in the listing.
    if (!trimmed.empty()) conversation.title = std::string(trimmed);
    return {};
  });
}

Status delete_stored_conversation(const fs::path& root, std::string_view id, platform::DiagnosticLog* log) {
  Result<fs::path> path = conversation_path(root, id);
  if (!path) return path.error();
  fs::path backup = *path;
  backup.replace_extension(".json.backup");
  // The backup goes too, since the write protocol can leave one behind when its last step does not
  // remove it.
  for (const fs::path& file : {*path, backup}) {
    const std::error_code error = platform::remove_file_inside(root, file);
    // A file that is already gone counts as deleted. A delete that failed at the index can
    // therefore be run again and will get past this point.
    if (error && error != std::errc::no_such_file_or_directory) return make_error(io_failure_text(file, error));
  }
  // Read after the files are removed: should the index be unreadable, the ids come from the
  // folder, and a file still there would bring the deleted id back.
  std::vector<std::string> ids = read_conversation_index_for_change(root, log).ids;
  // Removes every occurrence, so an id listed twice does not survive.
  std::erase(ids, std::string(id));
  return write_conversation_index(root, ids);
}

std::optional<std::string> title_from_first_message(std::string_view content) {
  std::string text(model::trim_white_space(content));
  std::replace(text.begin(), text.end(), '\n', ' ');
  if (text.empty()) return std::nullopt;
  // Up to 48 characters are kept whole. A text of 49 is cut to 45 plus the ellipsis, giving 46, so
  // a shortened title is always shorter than the limit.
  if (base::count_chars(text) <= 48) return text;
  return base::take_chars(text, 45) + "\u2026";
}

Result<StoredConversation> append_message_to_conversation(const fs::path& root, std::string_view id, std::string role,
                                                          std::string content) {
  return change_conversation(root, id, [&](StoredConversation& conversation, const std::string& now) -> Status {
    // This has to come before the message is added, because `role` and `content` are moved from
    // there. A user message of nothing but white space gives no title, so the chat keeps "New
    // chat" and a later message can still name it.
    if (conversation.type == "chat" && conversation.title == kNewChatTitle && role == "user") {
      if (std::optional<std::string> title = title_from_first_message(content)) conversation.title = std::move(*title);
    }
    conversation.items.emplace_back(
        ConversationMessage{"message-" + model::new_record_id(), std::move(role), std::move(content), now, {}});
    return {};
  });
}

Result<StoredConversation> append_tool_call_to_conversation(const fs::path& root, std::string_view id,
                                                            const AppendToolCallInput& input) {
  return change_conversation(root, id, [&](StoredConversation& conversation, const std::string& now) -> Status {
    // The call starts as "running" with its result, error, end time and duration empty;
    // update_tool_call_in_conversation fills them in later. The values are given by position, so
    // their order must match the fields of ConversationToolCall.
    conversation.items.emplace_back(ConversationToolCall{input.id, input.run_id, input.tool_name, input.display_name,
                                                         "running", redacted_arguments_json(input.arguments),
                                                         std::nullopt, std::nullopt, now, std::nullopt,
                                                         std::nullopt});
    return {};
  });
}

// With an empty `run_id` the first call with that id is found; with a run id, the last one that
// matches both. The answer is items.end() when there is none, and adding to `items` can invalidate
// it.
std::vector<records::AiConversationItem>::iterator find_tool_call(std::vector<records::AiConversationItem>& items,
                                                                   std::string_view call_id, std::string_view run_id) {
  auto is_the_call = [&](const records::AiConversationItem& item) {
    const auto* call = std::get_if<ConversationToolCall>(&item);
    return call && call->id == call_id && (run_id.empty() || call->run_id == run_id);
  };
  if (run_id.empty()) return std::find_if(items.begin(), items.end(), is_the_call);
  const auto latest = std::find_if(items.rbegin(), items.rend(), is_the_call);
  // A reverse iterator's base() lies one place after its element. For a match at index 3 of 5,
  // base() is index 4, and stepping back once gives index 3.
  return latest == items.rend() ? items.end() : std::prev(latest.base());
}

Result<StoredConversation> update_tool_call_in_conversation(const fs::path& root, std::string_view id,
                                                            const UpdateToolCallInput& input, std::string_view run_id) {
  // Checked before the file is read. "running" is refused as well, so an update can only end a
  // call.
  if (input.status != "failed" && input.status != "stopped" && input.status != "completed") {
    return make_error(std::string(kInvalidTerminalToolStatus));
  }
  return change_conversation(root, id, [&](StoredConversation& conversation, const std::string& now) -> Status {
    const auto found = find_tool_call(conversation.items, input.id, run_id);
    if (found == conversation.items.end()) return make_error(std::string(kToolCallNotFound));
    auto& call = std::get<ConversationToolCall>(*found);
    call.status = input.status;
    // Both summaries are cleared before the new ones are set. A call that has already ended can be
    // updated again, and without this a call first marked "failed" and then "completed" would keep
    // its old error text.
    call.result_summary.reset();
    if (input.result_summary) call.result_summary = redacted_arguments_json(*input.result_summary);
    call.error_summary.reset();
    if (input.error_summary) call.error_summary = truncate_error_summary(*input.error_summary);
    call.completed_at = now;
    // The duration is the caller's own figure; it is not worked out from the two stamps.
    call.duration_ms = input.duration_ms;
    return {};
  });
}

Result<StoredConversation> set_model_context_summary(const fs::path& root, std::string_view id, std::string summary,
                                                     std::string through_item_id) {
  return change_conversation(root, id, [&](StoredConversation& conversation, const std::string&) -> Status {
    conversation.model_context_summary = std::move(summary);
    conversation.model_context_summary_through_item_id = std::move(through_item_id);
    // The other changes leave the schema version as it was read; storing a summary sets it to the
    // current one.
    conversation.schema_version = records::kConversationSchemaVersion;
    return {};
  });
}

json::Value redact_tool_arguments(const json::Value& value, std::size_t depth) {
  constexpr std::size_t kMaxMembers = 50;
  // Depth counts from 0 at the outermost value. In {"a":{"b":{"c":{"d":{"e":1}}}}} the value of
  // "d" is at depth 4 and still walked, while the 1 under "e" is at depth 5 and becomes the
  // marker, so even plain values are replaced there.
  if (depth >= 5) return json::Value("[truncated: depth]");
  if (value.is_array()) {
    const json::Array& elements = value.as_array();
    json::Array out;
    for (std::size_t i = 0; i < elements.size() && i < kMaxMembers; ++i) {
      out.push_back(redact_tool_arguments(elements[i], depth + 1));
    }
    // An array of 60 comes out with 51 elements: the first 50 and this marker. One of exactly 50
    // gets no marker.
    if (elements.size() > kMaxMembers) out.emplace_back("[truncated: items]");
    return json::Value(std::move(out));
  }
  if (value.is_object()) {
    json::Object out;
    std::size_t kept = 0;
    for (const auto& member : value.as_object()) {
      // The counter is compared before it grows, so 50 members pass and the 51st ends the loop.
      // Unlike an array, the object gets no marker for what was dropped.
      if (kept++ == kMaxMembers) break;
      // The key is tested before its value is walked, so a whole object or array under such a key
      // is replaced by one short string.
      if (is_secret_key(member.first)) {
        out.set(member.first, json::Value("[redacted]"));
      } else if (is_body_key(member.first)) {
        out.set(member.first, json::Value("[omitted]"));
      } else {
        out.set(member.first, redact_tool_arguments(member.second, depth + 1));
      }
    }
    return json::Value(std::move(out));
  }
  // Strings pass through at any length; the limit on size is applied by redacted_arguments_json to
  // the value as a whole.
  return value;
}

json::Value redacted_arguments_json(const json::Value& value) {
  // Redaction runs before the measuring and cutting, so the shortened text is made from redacted
  // data and not from the original arguments.
  json::Value redacted = redact_tool_arguments(value, 0);
  std::string compact = json::to_compact(redacted);
  if (base::count_chars(compact) <= kStoredValueChars) return redacted;
  // Past the limit the result changes its kind: it is no longer the object or array but one JSON
  // string holding the start of the compact text. Code that reads stored arguments or result
  // summaries must accept both forms.
  return json::Value(base::take_chars(compact, kStoredValueChars) + std::string(kTruncatedMarker));
}

std::string truncate_error_summary(std::string text) { return cut_with_marker(std::move(text)); }

}  // namespace norvi::ai
