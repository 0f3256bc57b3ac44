#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace norvi::ipc {

// One call from a window: the command's name exactly as sent, the calling window's label
// (known to the host, never sent by the page) and the JSON text of the arguments.
//
// A page that keeps the cards of the states it was answered says which answer's cards it holds
// (`held_cards`: that answer's number, 0 for none yet); an answer carrying the workspace state
// then names those of its cards instead of writing them again (see `AnswerCards`). Without it
// (callers that read every answer whole) every answer is written whole.
struct Request {
  std::string command;
  std::string window_label;
  std::string arguments;
  std::optional<std::uint64_t> held_cards = std::nullopt;
};

// What an answer holding the workspace state says of its cards and boards, for a page that
// keeps them: `answer` is the number they are kept under for the next call, `base` the number of
// the answer whose cards and boards it names by place (a number in place of a card: that
// answer's card at that place, and so for a board; 0: every one written whole), and `at` where the state is in the value ("" the value
// itself, else the name of the value's member holding it). `answer` 0: nothing kept.
struct AnswerCards {
  std::uint64_t answer = 0;
  std::uint64_t base = 0;
  std::string_view at;
};

// Answers a call exactly once: with compact JSON text on success, or with the message the
// user sees. Later answers are ignored. Copies share the one answer.
class Responder {
 public:
  using Sink = std::function<void(bool ok, std::string text)>;
  // A sink that also hears what a state answer says of its cards.
  using CardsSink = std::function<void(bool ok, std::string text, const AnswerCards& cards)>;

  explicit Responder(Sink sink)
      : Responder(CardsSink([sink = std::move(sink)](bool ok, std::string text, const AnswerCards&) {
          if (sink) sink(ok, std::move(text));
        })) {}
  explicit Responder(CardsSink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void resolve(std::string json) { answer(true, std::move(json), {}); }
  // A value whose cards may name a held answer's (only for a request that said which it holds).
  void resolve(std::string json, const AnswerCards& cards) { answer(true, std::move(json), cards); }
  void reject(std::string message) { answer(false, std::move(message), {}); }
  bool answered() const { return state_->answered.load(); }

 private:
  struct State {
    explicit State(CardsSink s) : sink(std::move(s)) {}
    CardsSink sink;
    std::atomic<bool> answered{false};
  };

  void answer(bool ok, std::string text, const AnswerCards& cards) {
    if (state_->answered.exchange(true)) return;
    CardsSink sink = std::move(state_->sink);
    if (sink) sink(ok, std::move(text), cards);
  }

  std::shared_ptr<State> state_;
};

struct Invoke {
  Request request;
  Responder responder;
};

// The answer as the host's bridge hands it to the page:
// {"ok":true,"value":<json>} or {"ok":false,"error":"<message>"}; a state answer that kept its
// cards adds "cards": {"answer":<n>,"base":<n>,"at":"<member>"} (`cards_member`).
// The answer's text is taken and wrapped where it lies: a large answer is not held twice.
std::string bridge_answer(bool ok, std::string text, const AnswerCards& cards = {});

// The envelope's member `,"cards":{...}` for an answer that kept its cards, else "".
std::string cards_member(const AnswerCards& cards);

// A JSON string literal of the text (quotes included).
std::string quote_json(const std::string& text);

}  // namespace norvi::ipc
