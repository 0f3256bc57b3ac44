/*
 * Runs a real HTTP server on its own thread and plays scripted answers back to the client under
 * test. Every request passes through State::handle, which records it, checks its format, picks an
 * answer and then sends it whole, in pieces or cut off. Test threads and server threads share the
 * queue, the records and the stop flag under one mutex, and one condition variable announces new
 * requests, releases and stopping. Stopping has to wake the waiting answers before the server
 * thread is joined.
 */
#include "ai/testing/fake_provider_server.hpp"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ai/testing/request_formats.hpp"
#include "core/base/text.hpp"

namespace norvi::ai::testing {

// The mutex guards the fields from answers down to releases. Since changed serves several kinds of
// waiters, notifications use notify_all and each wait tests its own condition.
struct FakeProviderServer::State {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::deque<ScriptedAnswer> answers;
  std::optional<ScriptedAnswer> fallback;
  std::vector<ReceivedRequest> received;
  std::vector<std::string> faults;
  bool stopping = false;
  std::uint64_t releases = 0;

  void handle(const httplib::Request& request, httplib::Response& response) {
    ReceivedRequest seen;
    seen.method = request.method;
    // Splits the raw target, so percent-encoding is kept: "/v1/x?a=b" gives the path "/v1/x" and
    // the query "a=b". Without a "?" the whole target is the path.
    const std::size_t question = request.target.find('?');
    seen.path = request.target.substr(0, question);
    if (question != std::string::npos) seen.query = request.target.substr(question + 1);
    for (const auto& [name, value] : request.headers) {
      // The server's own bookkeeping headers are not part of what the client sent.
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
      seen.headers.emplace_back(base::ascii_lower(name), value);
    }
    seen.body = request.body;
    // Has to run before seen is moved into the list below, and needs no lock because seen is still
    // local.
    const std::optional<std::string> fault = request_format_fault(seen.path, seen.query, seen.body);

    ScriptedAnswer answer;
    {
      std::unique_lock lock(mutex);
      // Recorded and announced before any hold, so wait_for_requests can return while the answer
      // to that request is still being held back.
      received.push_back(std::move(seen));
      changed.notify_all();
      if (fault) {
        // Refused as a strict service refuses it; the scripted answers wait for a good request.
        faults.push_back(*fault);
        answer.status = 400;
        answer.body = "{\"error\":{\"message\":\"malformed request: " + *fault + "\"}}";
      } else if (answers.empty() && fallback) {
        // Copied, not moved, because the fallback must serve later requests too.
        answer = *fallback;
      } else if (answers.empty()) {
        answer.status = 500;
        answer.body = "no scripted answer";
        answer.content_type = "text/plain";
      } else {
        answer = std::move(answers.front());
        answers.pop_front();
      }
      // The answer was already taken from the queue, so a hold does not change which request gets
      // which answer. Waiting gives up the mutex, so other requests go on meanwhile. Only stopping
      // ends the hold early; release_held does not.
      if (answer.hold.count() > 0) {
        changed.wait_for(lock, answer.hold, [this] { return stopping; });
      }
    }
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    if (!answer.chunks.empty()) {
      // The library calls the provider after this method has returned, so the pieces are shared
      // with the lambda instead of referring to the local answer.
      auto pieces = std::make_shared<std::vector<std::string>>(std::move(answer.chunks));
      const auto gap = answer.chunk_gap;
      const bool hold_open = answer.hold_open;
      const bool break_off = answer.break_off;
      response.set_chunked_content_provider(
          answer.content_type, [this, pieces, gap, hold_open, break_off](size_t, httplib::DataSink& sink) {
            // Remembers the release count at the start of sending. If it is 2 now, a later
            // release_held makes it 3 and ends the hold below, even when the call came while
            // pieces were still being sent.
            std::uint64_t seen_releases = 0;
            {
              std::lock_guard lock(mutex);
              seen_releases = releases;
            }
            bool first = true;
            for (const std::string& piece : *pieces) {
              if (!first && gap.count() > 0) {
                std::unique_lock lock(mutex);
                // True means the server is stopping; an ordinary timeout returns false and the
                // next piece is sent.
                if (changed.wait_for(lock, gap, [this] { return stopping; })) return false;
              }
              first = false;
              if (!sink.write(piece.data(), piece.size())) return false;
            }
            if (hold_open) {
              std::unique_lock lock(mutex);
              // This wait has no time limit: only release_held or stop ends it.
              changed.wait(lock, [&] { return stopping || releases != seen_releases; });
              if (stopping) return false;
            }
            // Returning before sink.done() leaves out the chunk that marks the end of the body, so
            // the client sees a broken transfer.
            if (break_off) return false;
            sink.done();
            return true;
          });
    } else if (answer.cut_short) {
      auto body = std::make_shared<std::string>(answer.body);
      // The full size is announced but half is written: a body of 10 bytes promises 10 and
      // delivers 5. Returning false then makes the library give up on the response.
      response.set_content_provider(body->size(), answer.content_type,
                                    [body](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset > 0) return false;
                                      sink.write(body->data(), body->size() / 2);
                                      return false;
                                    });
    } else {
      response.set_content(answer.body, answer.content_type);
    }
  }
};

// The comparison is exact and stored names are lower-cased, so asking for "Authorization" finds
// nothing while "authorization" does.
std::optional<std::string> ReceivedRequest::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers) {
    if (name == lower_name) return value;
  }
  return std::nullopt;
}

// Walks the pairs from left to right and returns the first match. In "a=1&b&c=2", c gives "2", b
// gives an empty text because it has no "=", and d gives none.
std::optional<std::string> ReceivedRequest::query_value(std::string_view name) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const std::size_t equals = pair.find('=');
    if (pair.substr(0, equals) == name) {
      return equals == std::string_view::npos ? std::string() : std::string(pair.substr(equals + 1));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// The handler keeps a plain pointer to the state, which holds because stop() joins the server
// thread before the state is destroyed.
FakeProviderServer::FakeProviderServer() : state_(std::make_unique<State>()) {
  State* state = state_.get();
  auto handler = [state](const httplib::Request& request, httplib::Response& response) {
    state->handle(request, response);
  };
  state->server.Post(".*", handler);
  state->server.Get(".*", handler);
  state->server.Put(".*", handler);
  state->server.Delete(".*", handler);
  // Binding here, before the thread starts, fixes the port early, so port() and base_url() can
  // read it without the lock.
  state->port = state->server.bind_to_any_port("127.0.0.1");
  state->thread = std::thread([state] { state->server.listen_after_bind(); });
  // The socket is bound already; connections wait in its backlog until the loop runs.
  while (!state->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeProviderServer::~FakeProviderServer() { stop(); }

// The flag is set first, so that answers waiting in handle wake up and let the server thread
// finish; otherwise the join could wait on them forever. The joinable test lets the destructor
// call this again after an explicit stop.
void FakeProviderServer::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->changed.notify_all();
  }
  state_->server.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

void FakeProviderServer::release_held() {
  std::lock_guard lock(state_->mutex);
  // A counter needs no reset: one call ends the answers now held open, while those that start
  // sending later wait for the next call.
  ++state_->releases;
  state_->changed.notify_all();
}

int FakeProviderServer::port() const { return state_->port; }

std::string FakeProviderServer::base_url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(state_->port) + std::string(path);
}

void FakeProviderServer::answer(ScriptedAnswer answer) {
  std::lock_guard lock(state_->mutex);
  state_->answers.push_back(std::move(answer));
}

void FakeProviderServer::answer_json(int status, std::string body) {
  ScriptedAnswer scripted;
  scripted.status = status;
  scripted.body = std::move(body);
  // Takes no lock itself, because answer() locks the same mutex and it is not recursive.
  answer(std::move(scripted));
}

void FakeProviderServer::answer_by_default(ScriptedAnswer answer) {
  std::lock_guard lock(state_->mutex);
  state_->fallback = std::move(answer);
}

std::vector<ReceivedRequest> FakeProviderServer::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::vector<std::string> FakeProviderServer::format_faults() const {
  std::lock_guard lock(state_->mutex);
  return state_->faults;
}

std::size_t FakeProviderServer::request_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->received.size();
}

// Counts all requests since construction, refused ones included, not just those arriving after the
// call: with 2 already received, a count of 3 waits for one more.
bool FakeProviderServer::wait_for_requests(std::size_t count, std::chrono::milliseconds within) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, within, [&] { return state_->received.size() >= count; });
}

}  // namespace norvi::ai::testing
