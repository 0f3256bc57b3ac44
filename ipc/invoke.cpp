/*
 * Builds the JSON envelope around a command's answer by joining text, without parsing the value.
 */
#include "ipc/invoke.hpp"

#include "core/json/writer.hpp"

namespace norvi::ipc {

std::string quote_json(const std::string& text) {
  std::string out;
  json::append_json_string(out, text);
  return out;
}

// The leading comma lets the member follow the value directly: answer 7, base 5, at "state" gives
// `,"cards":{"answer":7,"base":5,"at":"state"}`.
std::string cards_member(const AnswerCards& cards) {
  if (cards.answer == 0) return {};
  return R"(,"cards":{"answer":)" + std::to_string(cards.answer) + R"(,"base":)" + std::to_string(cards.base) +
         R"(,"at":)" + quote_json(std::string(cards.at)) + "}";
}

std::string bridge_answer(bool ok, std::string text, const AnswerCards& cards) {
  if (!ok) return R"({"ok":false,"error":)" + quote_json(text) + "}";
  // An empty text would leave "value" without a JSON value, so null stands in.
  if (text.empty()) return R"({"ok":true,"value":null})";
  constexpr std::string_view prefix = R"({"ok":true,"value":)";
  const std::string member = cards_member(cards);
  text.reserve(prefix.size() + text.size() + member.size() + 1);
  text.insert(0, prefix);
  text += member;
  text += '}';
  return text;
}

}  // namespace norvi::ipc
