/*
 * Runs one blocking HTTP request per call through libcurl and turns the outcome into a status, a
 * kept body or an error text. post_json and get both start the library, build a Request with the
 * shared settings, add their own options to its handle and then call perform. The response's body
 * goes to a write callback, which drops it for a POST and gathers it in a Sink for a GET.
 */
#include "app/services/http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace norvi::app {

namespace {

void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The response's body is read and dropped.
size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

struct Sink {
  std::string* body;
  std::size_t max_bytes;
  bool too_long = false;
};

// Returning less than it was handed ends the transfer.
size_t keep_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t bytes = size * count;
  // Checked before appending, so the body never passes the limit: with max_bytes 10 and 6 bytes
  // held, a chunk of 4 is kept, while a chunk of 5 ends the transfer.
  if (sink->body->size() + bytes > sink->max_bytes) {
    sink->too_long = true;
    return 0;
  }
  sink->body->append(data, bytes);
  return bytes;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One request's handle with the settings every request shares.
class Request {
 public:
  Request(const std::string& url, HttpTimeouts timeouts) : easy_(curl_easy_init()) {
    if (!easy_) return;
    CURL* e = easy_.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
    if (timeouts.stall.count() > 0) {
      curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
      // libcurl takes this time in whole seconds, so it is rounded up: 1500 ms gives (1500 + 999)
      // / 1000 = 2, and 1 ms gives 1 instead of 0, which would mean no bound.
      curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>((timeouts.stall.count() + 999) / 1000));
    }
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // The handle keeps the address of this member, so a Request must stay where it was built.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer_);
  }

  CURL* handle() const { return easy_.get(); }

  // A status such as 404 or 500 is a result here; only a failed transfer is an error.
  Result<long> perform() {
    if (!easy_) return make_error("the HTTP client could not be created");
    const CURLcode code = curl_easy_perform(easy_.get());
    if (code != CURLE_OK) return make_error(error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
  }

 private:
  std::unique_ptr<CURL, EasyDeleter> easy_;
  char error_buffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace

Result<long> post_json(const std::string& url, std::string_view body, HttpTimeouts timeouts) {
  initialise_curl_once();
  Request request(url, timeouts);
  // No "Expect: 100-continue" round trip: the body goes with the request.
  curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
  if (curl_slist* more = list != nullptr ? curl_slist_append(list, "Expect:") : nullptr) list = more;
  std::unique_ptr<curl_slist, ListDeleter> headers(list);
  if (CURL* e = request.handle()) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl does not copy these bytes, so `body` must live until perform returns. The explicit
    // size spares the view a terminating zero.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &discard_body);
  }
  return request.perform();
}

Result<HttpResponse> get(const std::string& url, HttpTimeouts timeouts, std::size_t max_bytes) {
  initialise_curl_once();
  Request request(url, timeouts);
  HttpResponse response;
  Sink sink{&response.body, max_bytes};
  if (CURL* e = request.handle()) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &keep_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  }
  Result<long> status = request.perform();
  // Asked before the status, because a refused chunk also makes perform fail, with a general write
  // error that hides the cause.
  if (sink.too_long) return make_error("the answer of " + url + " is longer than expected");
  if (!status) return status.error();
  response.status = *status;
  return response;
}

}  // namespace norvi::app
