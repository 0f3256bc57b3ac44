#pragma once

// The one HTTP client of the program (AI requests, the update check and download, telemetry,
// issue and crash reports): libcurl's multi interface driven by the calling thread, with a
// wake-up so that a cancel ends a request at once, even one that receives nothing. Every request
// has a connect time-out and an overall limit, and may have a stall limit (no byte received for a
// while); only http and https addresses are accepted; a header value holding a control character
// is refused before anything is sent; a request that carries a secret follows no redirect.
//
// No failure of this client ever quotes the request's address, its headers or its body: an
// address may carry a secret. (libcurl's own text of a failure, `HttpError::detail`, may name the
// host; it is for the log.)

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/network_words.hpp"

namespace norvi::platform {

// The limits of one request.
struct HttpLimits {
  std::chrono::milliseconds connect{10'000};
  // No byte of the response for this long ends the request (zero: no such limit).
  std::chrono::milliseconds stall{180'000};
  std::chrono::milliseconds total{900'000};
};

struct HttpHeader {
  std::string name;
  std::string value;
};

// A model list, a token answer or a whole one-shot reply is a few megabytes at most.
inline constexpr std::uint64_t kMaxKeptBodyBytes = 64ull * 1024 * 1024;

// Where a request that carries no secret may be sent on by a redirect.
enum class HttpRedirects {
  followed,           // to http and https addresses, five at most
  followed_to_https,  // to https addresses only, five at most
  not_followed,       // the redirect answer is the response
};

struct HttpRequest {
  std::string method = "POST";
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;
  // The request carries a key or a token (in a header or in the address): no redirect is
  // followed for it, and a redirect answer fails it with the redirect kind (`redirects` does not
  // count then).
  bool carries_secret = true;
  HttpRedirects redirects = HttpRedirects::followed;
  // The server may answer compressed (gzip, deflate, brotli, zstd); the body arrives decoded.
  bool compressed_answers = true;
  // When set, the body of a success status (200 to 299) arrives here piece by piece instead of
  // being kept in the response; the sink answers false to end the request (it then fails with
  // the cancelled kind). The body of any other status is kept in the response as usual.
  std::function<bool(std::string_view)> body_sink;
  // The body of every answer is read and dropped: nothing is kept and no bound applies.
  bool drop_body = false;
  // The most of a body kept in the response (a sink's pieces are not counted): a server that
  // sends more fails the request with the too_long kind instead of filling the memory.
  std::uint64_t max_kept_body_bytes = kMaxKeptBodyBytes;
};

struct HttpResponse {
  long status = 0;
  // Header names lower-cased, in the order received.
  std::vector<HttpHeader> headers;
  std::string body;

  // The first header of that (lower-case) name, or none.
  std::optional<std::string_view> header(std::string_view lower_name) const;
};

// Why a request gave no complete response.
enum class HttpErrorKind {
  builder,   // the request could not be built: no valid address, a refused header value
  send,      // no response arrived: no connection, TLS failure, time-out before the head
  redirect,  // a redirect that is not followed
  body,      // the body could not be read to its end
  too_long,  // the body was longer than the request's max_kept_body_bytes
  decode,    // the body was not what the caller expected (set by callers)
  status,    // an error status (set by callers through status_error)
  cancelled,
};

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::send;
  long status = 0;  // for the status kind
  // libcurl's text of what went wrong, for the log ("Failed to connect to 127.0.0.1 port 9
  // after 0 ms: Couldn't connect to server"); empty for the kinds that callers set.
  std::string detail{};
  // libcurl's code of the failure (a CURLcode), for the send, body and redirect kinds; 0 otherwise.
  int curl_code = 0;
};

// The description of an error that the messages of the AI area quote: "builder error",
// "error sending request", "error following redirect", "request or response body error" (the
// body and too_long kinds), "error decoding response body",
// "HTTP status client error (404 Not Found)",
// "HTTP status server error (503 Service Unavailable)", "request cancelled".
std::string describe(const HttpError& error);

// The error of an error status (400 to 599).
inline HttpError status_error(long status) { return HttpError{HttpErrorKind::status, status, {}}; }

// "404 Not Found"; a code without a standard phrase gives "<code> <unknown status code>".
std::string status_with_reason(long status);

// What the author is told went wrong (core/base/network_words.hpp), from the error's kind, its
// libcurl code and its status.
base::NetworkFault network_fault_of(const HttpError& error);

// The author's message of a failed request to `url`: "<what failed>: <reason>. <advice>", the
// reason naming the address's host where its words have a form for it (the host alone: the rest
// of an address may carry a secret); the error's own text goes to the diagnostic log.
std::string failure_message(std::string_view what_failed, const HttpError& error, std::string_view url);

// A cancel that may come from any thread. Once cancelled it stays so; a request that uses it
// ends within the client's poll step.
class HttpCancel {
 public:
  void cancel();
  bool cancelled() const { return cancelled_.load(); }

 private:
  friend class HttpClient;
  // The wake-up of the request now running with this cancel, if any.
  void attach(std::function<void()> wake);
  void detach();

  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::function<void()> wake_;
};

using HttpResult = std::variant<HttpResponse, HttpError>;

// Safe to use from any number of threads at once; making one costs nothing worth counting, so a
// caller with limits of its own for one request makes a client for it.
class HttpClient {
 public:
  explicit HttpClient(HttpLimits limits = {});

  const HttpLimits& limits() const { return limits_; }

  // Sends the request and waits for the whole response (or its end in the body sink). Any
  // status counts as a response; the callers decide what an error status means.
  HttpResult send(const HttpRequest& request, HttpCancel* cancel = nullptr) const;

 private:
  HttpLimits limits_;
};

// Percent-encoding of a query value or a path segment: A-Z, a-z, 0-9, "-", ".", "_" and "~"
// stay, every other byte of the text becomes "%" and two upper-case hexadecimal digits.
std::string percent_encode(std::string_view text);

}  // namespace norvi::platform
