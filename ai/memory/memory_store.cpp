#include "ai/memory/memory_store.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/project_layout.hpp"
#include "core/model/read_budgets.hpp"
#include "core/model/text_rules.hpp"
#include "platform/files.hpp"

namespace norvi::ai {

namespace fs = std::filesystem;

namespace {

// Makes the folder inside the project; a folder that leads outside it (a link) is refused.
Status create_folder(const fs::path& root, const fs::path& folder, std::string_view what) {
  if (Status made = platform::create_folders_inside(folder, root); !made) {
    return make_error(fmt::format("{} {}: {}", what, folder.string(), made.message()));
  }
  return {};
}

// The writer lock of each memory folder, by the folder's resolved path; kept for the process.
std::recursive_mutex& folder_lock(const fs::path& root) {
  static std::mutex registry_lock;
  static std::map<std::string, std::unique_ptr<std::recursive_mutex>> locks;
  std::error_code error;
  fs::path key = fs::weakly_canonical(fs::absolute(memory_dir(root), error), error);
  if (error) key = fs::absolute(memory_dir(root)).lexically_normal();
  std::lock_guard guard(registry_lock);
  std::unique_ptr<std::recursive_mutex>& lock = locks[key.string()];
  if (!lock) lock = std::make_unique<std::recursive_mutex>();
  return *lock;
}

}  // namespace

fs::path memory_dir(const fs::path& root) { return root / model::layout::kSideFolder / model::layout::kMemoriesFolder; }
fs::path memory_state_path(const fs::path& root) { return memory_dir(root) / "state.json"; }
fs::path memory_facts_path(const fs::path& root) { return memory_dir(root) / "MEMORY.md"; }
fs::path memory_summary_path(const fs::path& root) { return memory_dir(root) / "memory_summary.md"; }
fs::path memory_evidence_dir(const fs::path& root) { return memory_dir(root) / "evidence"; }

MemoryWriterLock::MemoryWriterLock(const fs::path& root) : lock_(folder_lock(root)) {}

Status ensure_memory_dirs(const fs::path& root) {
  if (Status made = create_folder(root, memory_dir(root), "create memories dir"); !made) return made;
  return create_folder(root, memory_evidence_dir(root), "create evidence dir");
}

Status write_memory_file(const fs::path& root, const fs::path& path, std::string_view bytes,
                         const platform::WriteBound& bound) {
  if (Status written = platform::write_file_inside(root, path, bytes, bound); !written) {
    return make_error(fmt::format("write {}: {}", path.string(), written.message()));
  }
  return {};
}

Result<std::string> read_text_or_empty(const fs::path& path, model::ProjectFileKind kind) {
  std::error_code error;
  (void)fs::status(path, error);
  if (error || !fs::exists(path, error)) return std::string();
  Result<std::string> text = platform::read_project_file(path, kind);
  if (!text) return make_error(fmt::format("read {}: {}", path.string(), text.message()));
  return text;
}

Result<MemoryState> read_memory_state(const fs::path& root) {
  const fs::path path = memory_state_path(root);
  std::error_code error;
  (void)fs::status(path, error);
  if (error || !fs::exists(path, error)) {
    MemoryState state;
    state.schema_version = records::kMemoryStateSchemaVersion;
    return state;
  }
  Result<std::string> text = read_text_or_empty(path, model::ProjectFileKind::memory_state);
  if (!text) return text.error();
  Result<MemoryState> state = records::parse_memory_state_json(*text);
  if (!state) return make_error(fmt::format("memory state decode {}: {}", path.string(), state.message()));
  return state;
}

Status write_memory_state(const fs::path& root, const MemoryState& state) {
  MemoryWriterLock lock(root);
  if (Status made = ensure_memory_dirs(root); !made) return made;
  return write_memory_file(root, memory_state_path(root), records::write_memory_state(state),
                           {model::ProjectFileKind::memory_state, "the memory state"});
}

std::string unix_seconds_text() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return std::to_string(seconds < 0 ? 0 : seconds);
}

Status record_memory_extraction(const fs::path& root, std::string_view conversation_id, std::string_view status) {
  MemoryWriterLock lock(root);
  Result<MemoryState> state = read_memory_state(root);
  if (!state) return state.error();
  state->extracted[std::string(conversation_id)] = records::ExtractRecord{std::string(status), unix_seconds_text()};
  if (status == "extracted") state->dirty_for_consolidate = true;
  return write_memory_state(root, *state);
}

Result<bool> update_memory_state(const fs::path& root) {
  MemoryWriterLock lock(root);
  Result<MemoryState> state = read_memory_state(root);
  if (!state) return state.error();
  if (!state->dirty_for_consolidate) return false;
  state->dirty_for_consolidate = false;
  if (Status written = write_memory_state(root, *state); !written) return written.error();
  return true;
}

std::string truncate_memory_text(std::string_view text) {
  const std::string_view trimmed = model::trim_white_space(text);
  std::string kept = base::take_chars(trimmed, kMemoryTextChars);
  if (kept.size() == trimmed.size()) return kept;
  return base::take_chars(trimmed, kMemoryTextChars - 20) + "\n\u2026 [truncated]";
}

Result<std::string> read_memory_summary(const fs::path& root) {
  Result<std::string> text = read_text_or_empty(memory_summary_path(root), model::ProjectFileKind::memory_summary);
  if (!text) return text;
  return truncate_memory_text(*text);
}

Status write_memory_summary(const fs::path& root, std::string_view text) {
  MemoryWriterLock lock(root);
  if (Status made = ensure_memory_dirs(root); !made) return made;
  return write_memory_file(root, memory_summary_path(root), truncate_memory_text(text) + "\n",
                           {model::ProjectFileKind::memory_summary, "the memory summary"});
}

Result<std::string> read_memory_facts(const fs::path& root) {
  return read_text_or_empty(memory_facts_path(root), model::ProjectFileKind::memory_facts);
}

Status write_memory_facts(const fs::path& root, std::string_view text) {
  MemoryWriterLock lock(root);
  if (Status made = ensure_memory_dirs(root); !made) return made;
  return write_memory_file(root, memory_facts_path(root), text,
                           {model::ProjectFileKind::memory_facts, "the remembered facts"});
}

Status write_memory_evidence(const fs::path& root, std::string_view evidence_id, std::string_view body) {
  MemoryWriterLock lock(root);
  if (Status made = ensure_memory_dirs(root); !made) return made;
  std::string stem;
  base::push_id_safe_chars(evidence_id, stem);
  if (stem.empty()) return make_error("evidence id required");
  return write_memory_file(root, memory_evidence_dir(root) / (stem + ".md"), body,
                           {model::ProjectFileKind::memory_evidence, "the memory evidence of a conversation"});
}

}  // namespace norvi::ai
