#include "ai/memory/memory_facts.hpp"

#include <algorithm>

#include "ai/memory/memory_store.hpp"
#include "aids/text/lower_case.hpp"
#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

namespace fs = std::filesystem;

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool is_key_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Whether the text holds a token that begins with `prefix` (not inside a longer word) and goes on
// with at least `run` key characters, a digit among them: the form of a secret key, not of a
// hyphenated word.
bool holds_key_token(std::string_view text, std::string_view prefix, std::size_t run) {
  for (std::size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
    if (at > 0 && is_key_char(text[at - 1])) continue;
    std::size_t end = at + prefix.size();
    bool digit = false;
    for (; end < text.size() && is_key_char(text[end]); ++end) {
      if (text[end] >= '0' && text[end] <= '9') digit = true;
    }
    if (digit && end - at - prefix.size() >= run) return true;
  }
  return false;
}

// The lines that do not hold the (lower-cased) needle, joined by "\n", the end trimmed, one
// "\n" after.
std::string without_lines_holding(std::string_view text, std::string_view needle, bool& removed) {
  const std::vector<std::string_view> lines = memory_text_lines(text);
  std::string kept;
  std::size_t kept_lines = 0;
  for (std::string_view line : lines) {
    if (contains(aids::full_lowercase(line), needle)) continue;
    if (kept_lines++ > 0) kept += '\n';
    kept += line;
  }
  removed = kept_lines < lines.size();
  std::string out(model::trim_end_white_space(kept));
  out += '\n';
  return out;
}

Status mark_dirty(const fs::path& root) {
  Result<MemoryState> state = read_memory_state(root);
  if (!state) return state.error();
  state->dirty_for_consolidate = true;
  return write_memory_state(root, *state);
}

}  // namespace

std::vector<std::string_view> memory_text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // A CR LF pair ends one line.
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return lines;
}

bool looks_like_credential(std::string_view fact) {
  const std::string lower = aids::full_lowercase(fact);
  if (contains(lower, "api_key") || contains(lower, "api-key") || contains(lower, "apikey")) return true;
  if (contains(lower, "secret") && (contains(lower, "sk-") || contains(lower, "bearer ") || contains(lower, "password"))) {
    return true;
  }
  if (contains(fact, "sk-ant-") || contains(fact, "sk-proj-")) return true;
  // A secret key written out whole: OpenAI-style "sk-" keys and Google "AIza" keys.
  return holds_key_token(fact, "sk-", 20) || holds_key_token(fact, "AIza", 30);
}

Result<json::Value> remember_fact(const fs::path& root, std::string_view given) {
  const std::string fact(model::trim_white_space(given));
  if (fact.empty()) return make_error("remember requires a non-empty fact.");
  if (base::count_chars(fact) > kMaxFactChars) {
    return make_error("Project memory refuses long manuscript dumps. Store preferences and decisions, not Story bodies.");
  }
  if (looks_like_credential(fact)) return make_error("Refusing to store credentials or secrets in project memory.");

  MemoryWriterLock lock(root);
  if (Status made = ensure_memory_dirs(root); !made) return made.error();
  Result<std::string> handbook = read_memory_facts(root);
  if (!handbook) return handbook.error();
  std::string text = std::move(handbook).value();
  if (!text.empty() && text.back() != '\n') text += '\n';
  json::Object answer;
  answer.set("fact", json::Value(fact));
  answer.set("ok", json::Value(true));
  if (contains(text, fact)) {
    answer.set("alreadyPresent", json::Value(true));
    return json::Value(std::move(answer));
  }
  text += "- " + fact + "\n";
  if (Status written = write_memory_facts(root, text); !written) return written.error();

  Result<std::string> summary = read_memory_summary(root);
  if (!summary) return summary.error();
  std::string next = std::move(summary).value();
  if (next.empty()) {
    next = "Preferences:\n- " + fact;
  } else if (!contains(next, fact)) {
    if (next.back() != '\n') next += '\n';
    next += "- " + fact;
  }
  if (Status written = write_memory_summary(root, next); !written) return written.error();
  if (Status marked = mark_dirty(root); !marked) return marked.error();
  answer.set("alreadyPresent", json::Value(false));
  return json::Value(std::move(answer));
}

Result<json::Value> forget_fact(const fs::path& root, std::string_view given) {
  const std::string fact(model::trim_white_space(given));
  if (fact.empty()) return make_error("forget requires a non-empty fact.");
  MemoryWriterLock lock(root);
  if (Status made = ensure_memory_dirs(root); !made) return made.error();
  const std::string needle = aids::full_lowercase(fact);

  Result<std::string> handbook = read_memory_facts(root);
  if (!handbook) return handbook.error();
  bool removed = false;
  if (Status written = write_memory_facts(root, without_lines_holding(*handbook, needle, removed)); !written) {
    return written.error();
  }
  Result<std::string> summary = read_memory_summary(root);
  if (!summary) return summary.error();
  bool removed_from_summary = false;
  if (Status written = write_memory_summary(root, without_lines_holding(*summary, needle, removed_from_summary));
      !written) {
    return written.error();
  }
  if (Status marked = mark_dirty(root); !marked) return marked.error();

  json::Object answer;
  answer.set("fact", json::Value(fact));
  answer.set("ok", json::Value(true));
  answer.set("removed", json::Value(removed));
  return json::Value(std::move(answer));
}

}  // namespace norvi::ai
