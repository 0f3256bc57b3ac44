#include "ipc/invoke.hpp"

#include "core/json/writer.hpp"

namespace norvi::ipc {

std::string quote_json(const std::string& text) {
  std::string out;
  json::append_json_string(out, text);
  return out;
}

std::string bridge_answer(bool ok, std::string text) {
  if (!ok) return R"({"ok":false,"error":)" + quote_json(text) + "}";
  if (text.empty()) return R"({"ok":true,"value":null})";
  constexpr std::string_view prefix = R"({"ok":true,"value":)";
  text.reserve(prefix.size() + text.size() + 1);
  text.insert(0, prefix);
  text += '}';
  return text;
}

}  // namespace norvi::ipc
