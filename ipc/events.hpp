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

// An emitter that drops every event, for callers that run commands without windows.
class NoEvents : public EventEmitter {
 public:
  void emit_to(const std::string&, const std::string&, const std::string&) override {}
  void emit_all(const std::string&, const std::string&) override {}
  void emit_all_except(const std::string&, const std::string&, const std::string&) override {}
};

}  // namespace norvi::ipc
