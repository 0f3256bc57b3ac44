#include "ipc/invoke.hpp"

#include "core/json/writer.hpp"

namespace norvi::ipc {

std::string quote_json(const std::string& text) {
  std::string out;
  json::append_json_string(out, text);
  return out;
}

std::string bridge_answer(bool ok, const std::string& text) {
  if (ok) return R"({"ok":true,"value":)" + (text.empty() ? std::string("null") : text) + "}";
  return R"({"ok":false,"error":)" + quote_json(text) + "}";
}

}  // namespace norvi::ipc
