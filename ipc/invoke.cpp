#include "ipc/invoke.hpp"

#include <fmt/format.h>

namespace norvi::ipc {

std::string quote_json(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string bridge_answer(bool ok, const std::string& text) {
  if (ok) return R"({"ok":true,"value":)" + (text.empty() ? std::string("null") : text) + "}";
  return R"({"ok":false,"error":)" + quote_json(text) + "}";
}

}  // namespace norvi::ipc
