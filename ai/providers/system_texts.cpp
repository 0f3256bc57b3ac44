#include "ai/providers/system_texts.hpp"

#include <chrono>
#include <fmt/format.h>

#include "core/base/text.hpp"
#include "core/json/writer.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

namespace {

constexpr std::string_view kReservedKeys[] = {"conversationHistory", "outlineConversation", "rollingSummary",
                                              "memorySummary"};

// The summaries the base text gets for Gemini and Anthropic.
std::string with_summaries(std::string_view base, const json::Value& context) {
  std::string text(base);
  if (std::string_view memory = trimmed_summary(context, "memorySummary"); !memory.empty()) {
    text += '\n';
    text += kMemoryHeading;
    text += '\n';
    text += memory;
  }
  if (std::string_view summary = trimmed_summary(context, "rollingSummary"); !summary.empty()) {
    text += '\n';
    text += kSummaryLead;
    text += summary;
  }
  return text;
}

std::int64_t now_unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string utc_date_text(std::int64_t unix_seconds) {
  // Days to civil date on 400-year eras, March the first month of the computing year.
  const std::int64_t days = unix_seconds < 0 ? 0 : unix_seconds / 86'400;
  const std::int64_t z = days + 719'468;
  const std::int64_t era = z / 146'097;
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

std::string chat_system_prompt_at(std::int64_t unix_seconds) {
  std::string prompt = base::replace_all(std::string(stored_chat_prompt()), "{{CURRENT_DATE}}", utc_date_text(unix_seconds));
  std::size_t count = 0;
  const std::string_view* recipes = stored_recipes(count);
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) joined += "\n\n";
    joined += model::trim_white_space(recipes[i]);
  }
  return prompt + "\n\n# Chat skill recipes\n\n" + joined;
}

std::string chat_system_prompt() { return chat_system_prompt_at(now_unix_seconds()); }

std::string voice_and_language_wrap(std::string_view task_prompt) {
  std::string text(model::trim_white_space(stored_voice_guide()));
  text += "\n\n";
  text += model::trim_white_space(task_prompt);
  text += "\n\n";
  text += model::trim_white_space(stored_language_guide());
  return text;
}

std::string full_chat_system_prompt() { return voice_and_language_wrap(chat_system_prompt()); }

std::string_view trimmed_summary(const json::Value& context, std::string_view key) {
  const json::Value* value = context.find(key);
  if (value == nullptr || !value->is_string()) return {};
  return model::trim_white_space(value->as_string());
}

const json::Array* context_history(const json::Value& context) {
  const json::Value* chosen = context.find("conversationHistory");
  if (chosen == nullptr) chosen = context.find("outlineConversation");
  if (chosen == nullptr || !chosen->is_array()) return nullptr;
  return &chosen->as_array();
}

json::Value screen_context(const json::Value& context) {
  json::Value copy = context;
  if (copy.is_object()) {
    for (std::string_view key : kReservedKeys) copy.as_object().erase(key);
  }
  return copy;
}

std::string screen_context_text(const json::Value& context) { return json::to_compact_text(screen_context(context)); }

std::string gemini_system_text(std::string_view base, const json::Value& context) {
  return with_summaries(base, context);
}

std::string anthropic_system_text(std::string_view base, const json::Value& context) {
  std::string text = with_summaries(base, context);
  text += '\n';
  text += kScreenContextLead;
  text += screen_context_text(context);
  return text;
}

}  // namespace norvi::ai
