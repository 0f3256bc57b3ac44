#pragma once

// The project memory in ".norvi/memories": "state.json" (which conversations the memory pass
// has examined, and the consolidation mark), "MEMORY.md" (the handbook: one "- <fact>" line per
// remembered fact), "memory_summary.md" (the summary sent with chats) and "evidence/<stem>.md"
// (one note per conversation the pass drew facts from). Missing files read as empty; every
// write replaces the whole file through a temporary sibling ("<stem>.tmp") and a rename.
//
// One writer at a time per memory folder: every operation that writes, and every
// read-modify-write sequence built on them (recording an extraction, clearing the mark,
// remembering, forgetting, the memory pass), holds the folder's writer lock, so that a remember
// racing the memory pass loses nothing. The lock is recursive: a sequence calls the single
// operations while it holds it.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "core/model/read_budgets.hpp"
#include "core/records/conversation.hpp"
#include "platform/files.hpp"

namespace norvi::ai {

using records::MemoryState;

inline constexpr std::size_t kMemoryTextChars = 4000;

std::filesystem::path memory_dir(const std::filesystem::path& root);
std::filesystem::path memory_state_path(const std::filesystem::path& root);
std::filesystem::path memory_facts_path(const std::filesystem::path& root);
std::filesystem::path memory_summary_path(const std::filesystem::path& root);
std::filesystem::path memory_evidence_dir(const std::filesystem::path& root);

// Holds the writer lock of the project's memory folder for its lifetime.
class MemoryWriterLock {
 public:
  explicit MemoryWriterLock(const std::filesystem::path& root);

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

// "create memories dir <path>: <error>", "create evidence dir <path>: <error>".
Status ensure_memory_dirs(const std::filesystem::path& root);
// A file of the memory folder, through platform::write_file_inside: "write <path>: <error>", the
// error "the folder leads outside the project folder" when a folder on its way links out of the
// project `root`, or the refusal of bytes past the bound of its kind; a failure leaves the target
// as it was and no temporary file.
Status write_memory_file(const std::filesystem::path& root, const std::filesystem::path& path, std::string_view bytes,
                         const platform::WriteBound& bound);
// Empty when the file's metadata cannot be read; "read <path>: <error>" for a read failure, a
// file that is not regular or is larger than its kind's bound, or text that is not UTF-8.
Result<std::string> read_text_or_empty(const std::filesystem::path& path, model::ProjectFileKind kind);

// The default state (version 1, nothing extracted, no mark) when "state.json" is missing;
// "memory state decode <path>: <error>" when it does not parse.
Result<MemoryState> read_memory_state(const std::filesystem::path& root);
Status write_memory_state(const std::filesystem::path& root, const MemoryState& state);
// Records the status of a conversation with the current Unix seconds; "extracted" also sets the
// consolidation mark.
Status record_memory_extraction(const std::filesystem::path& root, std::string_view conversation_id,
                                std::string_view status);
// Clears a set mark (writing the state) and answers whether it was set.
Result<bool> update_memory_state(const std::filesystem::path& root);

// Trimmed, and cut to 3980 characters and "\n… [truncated]" when longer than 4000.
std::string truncate_memory_text(std::string_view text);
Result<std::string> read_memory_summary(const std::filesystem::path& root);
Status write_memory_summary(const std::filesystem::path& root, std::string_view text);
Result<std::string> read_memory_facts(const std::filesystem::path& root);
Status write_memory_facts(const std::filesystem::path& root, std::string_view text);
// Writes the note as "evidence/<stem>.md", the stem being the id with every character other than
// an ASCII letter, digit, "_" or "-" written as "-"; "evidence id required" for an empty id.
Status write_memory_evidence(const std::filesystem::path& root, std::string_view evidence_id, std::string_view body);

// The Unix time in whole seconds as decimal digits ("0" before 1970).
std::string unix_seconds_text();

}  // namespace norvi::ai
