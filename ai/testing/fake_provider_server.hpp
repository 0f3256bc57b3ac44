#pragma once

// A fake AI provider for tests and benchmarks: a real HTTP server on 127.0.0.1 (a free port
// chosen by the system) that answers every request with the next scripted answer and keeps
// what it received. A request to a family's address that breaks the family's request format
// (ai/testing/request_formats.hpp) is answered with status 400 instead, as the service would,
// and its fault is kept. It speaks whatever family the test scripts: "/v1/chat/completions",
// "/v1/messages", "/v1beta/models/{model}:generateContent", a token endpoint, and so on.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvi::ai::testing {

struct ScriptedAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string body;
  std::string content_type = "application/json";
  // The body is announced whole but only its first half is sent before the connection closes.
  bool cut_short = false;
  // The answer waits this long (or until the server stops) before anything is sent.
  std::chrono::milliseconds hold{0};
  // When not empty, the body is these pieces sent one after another in chunked transfer
  // encoding (the body above is then not used), with this pause before each piece after the
  // first.
  std::vector<std::string> chunks{};
  std::chrono::milliseconds chunk_gap{0};
  // After its pieces the answer neither ends nor sends more until release_held() or stop().
  bool hold_open = false;
  // After its pieces (and the hold, if any) the connection is closed without ending the body.
  bool break_off = false;
};

struct ReceivedRequest {
  std::string method;
  std::string path;   // without the query
  std::string query;  // the raw text after "?", as sent
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased
  std::string body;

  // The first header of that (lower-case) name, or none.
  std::optional<std::string> header(std::string_view lower_name) const;
  // The raw (still percent-encoded) value of a query parameter, or none.
  std::optional<std::string> query_value(std::string_view name) const;
};

class FakeProviderServer {
 public:
  FakeProviderServer();
  ~FakeProviderServer();
  FakeProviderServer(const FakeProviderServer&) = delete;
  FakeProviderServer& operator=(const FakeProviderServer&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>" followed by the path, e.g. base_url("/v1").
  std::string base_url(std::string_view path = "") const;

  // Queues answers; they are given in order, one per request. With none queued a request is
  // answered with status 500 and the body "no scripted answer".
  void answer(ScriptedAnswer answer);
  void answer_json(int status, std::string body);
  // The answer given whenever none is queued (in place of the status 500 one).
  void answer_by_default(ScriptedAnswer answer);

  // What arrived so far, in order.
  std::vector<ReceivedRequest> received() const;
  std::size_t request_count() const;
  // The faults of the malformed requests refused so far, in order.
  std::vector<std::string> format_faults() const;
  // Waits until at least `count` requests arrived or the time passed; answers whether they did.
  bool wait_for_requests(std::size_t count, std::chrono::milliseconds within) const;

  // Ends the answers that hold their connection open after their pieces.
  void release_held();

  // Ends every held answer and stops the server (also done by the destructor).
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace norvi::ai::testing
