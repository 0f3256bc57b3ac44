#include "ai/memory/memory_pass.hpp"

#include <algorithm>
#include <chrono>
#include <variant>

#include "ai/conversations/conversation_store.hpp"
#include "ai/memory/memory_facts.hpp"
#include "ai/memory/memory_store.hpp"
#include "aids/text/lower_case.hpp"
#include "aids/words/timestamps.hpp"
#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSignalWords[] = {"remember", "prefer", "always", "never",        "don't",
                                             "do not",   "keep",   "outline", "reading order"};

std::int64_t clock_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return ms < 0 ? 0 : ms;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

// What the pass decided for one conversation.
enum class Outcome { extracted, skipped };

// A conversation whose file cannot be read (its id names no file of the folder, or the file is
// unreadable, too large or no regular file) is passed over with a line in `log`, so that it
// stops none of the others; it is not recorded, and the next pass tries it again.
Result<Outcome> examine(const fs::path& root, const records::ConversationSummary& summary, std::int64_t now,
                        platform::DiagnosticLog* log) {
  Result<MemoryState> state = read_memory_state(root);
  if (!state) return state.error();
  if (state->extracted.contains(summary.id)) return Outcome::skipped;
  const std::optional<std::int64_t> updated = aids::parse_iso_timestamp_ms(summary.updated_at);
  if (!updated || now - *updated < kMemoryQuietMs) return Outcome::skipped;
  Result<std::optional<records::StoredConversation>> read = read_conversation(root, summary.id);
  if (!read) {
    if (log) (void)log->append_log_line("memory pass skipped an unreadable conversation: " + read.message());
    return Outcome::skipped;
  }
  if (!read->has_value()) return Outcome::skipped;
  const records::StoredConversation& conversation = **read;

  std::size_t messages = 0;
  std::size_t chars = 0;
  std::vector<std::string> kept;
  for (const records::AiConversationItem& item : conversation.items) {
    const auto* message = std::get_if<records::ConversationMessage>(&item);
    if (!message || message->role != "user") continue;
    ++messages;
    chars += base::count_chars(message->content);
    std::string cut = base::take_chars(message->content, kMemoryExaminedChars);
    if (!model::trim_white_space(cut).empty()) kept.push_back(std::move(cut));
  }
  if (messages < kMemoryMinMessages || chars < kMemoryMinChars) {
    if (Status recorded = record_memory_extraction(root, summary.id, "skipped_short"); !recorded) {
      return recorded.error();
    }
    return Outcome::skipped;
  }
  // A message that reads as a credential is neither remembered nor written into the evidence.
  std::vector<std::string> signals = memory_signal_words(kept);
  std::erase_if(signals, [](const std::string& text) { return looks_like_credential(model::trim_white_space(text)); });
  if (signals.empty()) {
    if (Status recorded = record_memory_extraction(root, summary.id, "skipped_no_signal"); !recorded) {
      return recorded.error();
    }
    return Outcome::skipped;
  }
  const std::string note = "# " + conversation.title + "\n\nFrom conversation `" + conversation.id + "` (" +
                           conversation.type + ")\n\n" + join_lines(format_memory_lines(signals)) + "\n";
  if (Status written = write_memory_evidence(root, conversation.id, note); !written) return written.error();
  for (const std::string& signal : signals) (void)remember_fact(root, signal);
  if (Status recorded = record_memory_extraction(root, summary.id, "extracted"); !recorded) return recorded.error();
  return Outcome::extracted;
}

}  // namespace

std::vector<std::string> memory_signal_words(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  for (const std::string& text : texts) {
    const std::string lower = aids::full_lowercase(text);
    const bool signal = std::any_of(std::begin(kSignalWords), std::end(kSignalWords),
                                    [&](std::string_view word) { return lower.find(word) != std::string::npos; });
    if (!signal) continue;
    out.push_back(text);
    if (out.size() == kMemorySignalMessages) break;
  }
  return out;
}

std::vector<std::string> format_memory_lines(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  lines.reserve(texts.size());
  for (const std::string& text : texts) lines.push_back("- " + text);
  return lines;
}

std::vector<std::string> collect_bullet_lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : memory_text_lines(text)) {
    if (line.empty() || line.front() != '-') continue;
    lines.emplace_back(line);
    if (lines.size() == kMemorySummaryLines) break;
  }
  return lines;
}

Result<json::Value> extract_project_memory(const fs::path& root, platform::DiagnosticLog* log,
                                           std::optional<std::int64_t> now_ms) {
  MemoryWriterLock lock(root);
  if (Status made = ensure_memory_dirs(root); !made) return made.error();
  const std::int64_t now = now_ms.value_or(clock_ms());
  Result<std::vector<records::ConversationSummary>> summaries = list_stored_conversations(root, log);
  if (!summaries) return summaries.error();
  std::uint64_t extracted = 0;
  std::uint64_t skipped = 0;
  for (const records::ConversationSummary& summary : *summaries) {
    Result<Outcome> outcome = examine(root, summary, now, log);
    if (!outcome) return outcome.error();
    ++(*outcome == Outcome::extracted ? extracted : skipped);
  }
  Result<MemoryState> state = read_memory_state(root);
  if (!state) return state.error();
  if (extracted > 0 || state->dirty_for_consolidate) {
    Result<std::string> facts = read_memory_facts(root);
    if (!facts) return facts.error();
    const std::vector<std::string> bullets = collect_bullet_lines(*facts);
    const std::string summary =
        bullets.empty() ? std::string() : "Project memory (preferences and decisions):\n" + join_lines(bullets);
    if (Status written = write_memory_summary(root, summary); !written) return written.error();
    if (Result<bool> cleared = update_memory_state(root); !cleared) return cleared.error();
  }
  json::Object report;
  report.set("extracted", json::Value(extracted));
  report.set("skipped", json::Value(skipped));
  return json::Value(std::move(report));
}

}  // namespace norvi::ai
