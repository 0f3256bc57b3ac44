#pragma once

// The system texts sent with every model request and the chat context the user interface sends:
// its four reserved keys ("conversationHistory", "outlineConversation", "rollingSummary",
// "memorySummary") and the screen context made of the rest.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace norvi::ai {

// The chat prompt with today's UTC date, followed by the skill recipes.
std::string chat_system_prompt();
// The same for a given clock (seconds since 1970; earlier clocks count as 0).
std::string chat_system_prompt_at(std::int64_t unix_seconds);
// The voice-and-authorship guide, the task prompt and the language guide, each trimmed, joined
// by blank lines.
std::string voice_and_language_wrap(std::string_view task_prompt);
// voice_and_language_wrap(chat_system_prompt()).
std::string full_chat_system_prompt();

// "YYYY-MM-DD" of the UTC day of the clock.
std::string utc_date_text(std::int64_t unix_seconds);

// The context without its reserved keys; any other value copied whole.
json::Value screen_context(const json::Value& context);
// The base text with the memory and the conversation summaries appended.
std::string gemini_system_text(std::string_view base, const json::Value& context);
// gemini_system_text followed by "\nMinimal screen context: " and the compact screen context.
std::string anthropic_system_text(std::string_view base, const json::Value& context);

// The memory and the conversation-summary sections as the families write them.
inline constexpr std::string_view kMemoryHeading =
    "Project memory (preferences and prior decisions; re-read live boards before asserting placements):";
inline constexpr std::string_view kSummaryLead = "Conversation summary so far: ";
inline constexpr std::string_view kScreenContextLead = "Minimal screen context: ";

// The trimmed text under the key when it is a string that is not blank after trimming.
std::string_view trimmed_summary(const json::Value& context, std::string_view key);
// The history of the context: "conversationHistory" when present, else "outlineConversation";
// null when the chosen value is no array.
const json::Array* context_history(const json::Value& context);
// The compact JSON of the screen context.
std::string screen_context_text(const json::Value& context);

// The stored texts, with CR LF line ends.
std::string_view stored_chat_prompt();
std::string_view stored_voice_guide();
std::string_view stored_language_guide();
// The five recipe sections in their fixed order.
const std::string_view* stored_recipes(std::size_t& count);

}  // namespace norvi::ai
