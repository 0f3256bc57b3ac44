#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace norvi::ipc {

// One call from a window: the command's name exactly as sent, the calling window's label
// (known to the host, never sent by the page) and the JSON text of the arguments.
struct Request {
  std::string command;
  std::string window_label;
  std::string arguments;
};

// Answers a call exactly once: with compact JSON text on success, or with the message the
// user sees. Later answers are ignored. Copies share the one answer.
class Responder {
 public:
  using Sink = std::function<void(bool ok, std::string text)>;

  explicit Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void resolve(std::string json) { answer(true, std::move(json)); }
  void reject(std::string message) { answer(false, std::move(message)); }
  bool answered() const { return state_->answered.load(); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
  };

  void answer(bool ok, std::string text) {
    if (state_->answered.exchange(true)) return;
    Sink sink = std::move(state_->sink);
    if (sink) sink(ok, std::move(text));
  }

  std::shared_ptr<State> state_;
};

struct Invoke {
  Request request;
  Responder responder;
};

// The answer as the host's bridge hands it to the page:
// {"ok":true,"value":<json>} or {"ok":false,"error":"<message>"}.
// The answer's text is taken and wrapped where it lies: a large answer is not held twice.
std::string bridge_answer(bool ok, std::string text);

// A JSON string literal of the text (quotes included).
std::string quote_json(const std::string& text);

}  // namespace norvi::ipc
