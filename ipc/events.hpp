#pragma once

#include <string>

namespace norvi::ipc {

// Delivers named events to the windows' pages. The payload is JSON text ("null" when the
// event has none).
class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  virtual void emit_to(const std::string& label, const std::string& name, const std::string& payload_json) = 0;
  virtual void emit_all(const std::string& name, const std::string& payload_json) = 0;
  virtual void emit_all_except(const std::string& label, const std::string& name,
                               const std::string& payload_json) = 0;
};

}  // namespace norvi::ipc
