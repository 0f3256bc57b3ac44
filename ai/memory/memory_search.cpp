#include "ai/memory/memory_search.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "ai/memory/memory_facts.hpp"
#include "ai/memory/memory_store.hpp"
#include "aids/text/chars.hpp"
#include "aids/text/lower_case.hpp"
#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "platform/files.hpp"

namespace norvi::ai {

namespace fs = std::filesystem;

namespace {

json::Value read_answer(std::string_view text, std::string_view source) {
  const std::string body = base::take_chars(text, kMemoryReadChars);
  json::Object answer;
  answer.set("body", json::Value(body));
  answer.set("source", json::Value(source));
  answer.set("truncated", json::Value(body.size() < text.size()));
  return json::Value(std::move(answer));
}

bool holds_every_word(std::string_view text, const std::vector<std::string>& words) {
  const std::string lower = aids::full_lowercase(text);
  return std::all_of(words.begin(), words.end(),
                     [&](const std::string& word) { return lower.find(word) != std::string::npos; });
}

}  // namespace

std::vector<std::string> memory_query_words(std::string_view query) {
  std::vector<std::string> words;
  std::size_t at = 0;
  std::size_t start = 0;
  auto close_word = [&](std::size_t end) {
    if (end > start) {
      std::string word = aids::full_lowercase(query.substr(start, end - start));
      if (!word.empty()) words.push_back(std::move(word));
    }
  };
  while (at < query.size()) {
    const auto [c, length] = aids::decode_char(query, at);
    if (model::is_white_space(c)) {
      close_word(at);
      start = at + length;
    }
    at += length;
  }
  close_word(query.size());
  return words;
}

Result<json::Value> read_project_memory_view(const fs::path& root, std::string_view given) {
  const std::string_view target = model::trim_white_space(given);
  if (target.empty() || base::equals_ignoring_ascii_case(target, "summary")) {
    Result<std::string> summary = read_memory_summary(root);
    if (!summary) return summary.error();
    return read_answer(*summary, "summary");
  }
  if (base::equals_ignoring_ascii_case(target, "handbook") || base::equals_ignoring_ascii_case(target, "memory")) {
    Result<std::string> handbook = read_memory_facts(root);
    if (!handbook) return handbook.error();
    return read_answer(*handbook, "handbook");
  }
  const std::string missing =
      fmt::format("Memory evidence \u201c{}\u201d was not found. Use search_project_memory first.", target);
  if (!platform::is_file_name_part(target)) return make_error(missing);
  const fs::path note = memory_evidence_dir(root) / (std::string(target) + ".md");
  std::error_code error;
  const fs::file_status status = fs::status(note, error);
  if (error || !fs::exists(status)) return make_error(missing);
  Result<std::string> text = read_text_or_empty(note, model::ProjectFileKind::memory_evidence);
  if (!text) return text.error();
  json::Value answer = read_answer(*text, "evidence");
  answer.as_object().set("id", json::Value(target));
  return answer;
}

Result<json::Value> search_project_memory(const fs::path& root, std::string_view query) {
  json::Object answer;
  if (model::trim_white_space(query).empty()) {
    answer.set("hits", json::Value(json::Array{}));
    answer.set("note", json::Value("Empty query."));
    return json::Value(std::move(answer));
  }
  const std::vector<std::string> words = memory_query_words(query);
  Result<std::string> handbook = read_memory_facts(root);
  if (!handbook) return handbook.error();
  Result<std::string> summary = read_memory_summary(root);
  if (!summary) return summary.error();

  json::Array hits;
  auto finish = [&](bool truncated) {
    answer.set("hits", json::Value(std::move(hits)));
    answer.set("truncated", json::Value(truncated));
    return json::Value(std::move(answer));
  };
  const std::pair<std::string_view, const std::string*> texts[] = {{"summary", &*summary}, {"handbook", &*handbook}};
  for (const auto& [source, text] : texts) {
    std::uint64_t number = 0;
    for (std::string_view line : memory_text_lines(*text)) {
      ++number;
      if (!holds_every_word(line, words)) continue;
      json::Object hit;
      hit.set("line", json::Value(number));
      hit.set("snippet", json::Value(base::take_chars(line, kMemorySnippetChars)));
      hit.set("source", json::Value(source));
      hits.emplace_back(std::move(hit));
      if (hits.size() == kMemorySearchHits) return finish(true);
    }
  }
  const fs::path evidence = memory_evidence_dir(root);
  if (auto entries = platform::list_folder(evidence)) {
    for (const platform::FolderEntry& entry : entries.entries) {
      const fs::path path = evidence / entry.name;
      if (path.extension().string() != ".md" || platform::left_by_other_programs(entry.name)) continue;
      Result<std::string> note = read_text_or_empty(path, model::ProjectFileKind::memory_evidence);
      const std::string text = note ? std::move(note).value() : std::string();
      if (!holds_every_word(text, words)) continue;
      const std::string stem = path.stem().string();
      json::Object hit;
      hit.set("id", json::Value(base::is_valid_utf8(stem) ? stem : std::string("evidence")));
      hit.set("snippet", json::Value(base::take_chars(text, kMemorySnippetChars)));
      hit.set("source", json::Value("evidence"));
      hits.emplace_back(std::move(hit));
      if (hits.size() == kMemorySearchHits) return finish(true);
    }
  }
  return finish(false);
}

}  // namespace norvi::ai
