/*
 * Sends one HTTP request per call on the calling thread and turns whatever happens into a response
 * or an error. The address and headers are checked first, then a fresh easy handle is driven by a
 * multi handle until it finishes, fails or is cancelled. Meanwhile libcurl calls on_header and
 * on_body, which fill the Transfer on send's stack; its flags later decide which error kind is
 * reported. Another thread steps in through HttpCancel: its flag is read between polls, and its
 * wake-up cuts a poll short.
 */
#include "platform/http/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/base/text.hpp"

namespace norvi::platform {

namespace {

// Run by the HttpClient constructor, so libcurl's global state is set up before send makes a
// handle, and only once even when several threads make clients at the same moment.
void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// How long one poll waits when nothing happens; a cancel wakes it sooner.
constexpr int kPollMs = 250;

// The error of a request refused before libcurl was handed it, with libcurl's text of that code.
HttpError refused_before_sending(CURLcode code) { return HttpError{HttpErrorKind::builder, 0, curl_easy_strerror(code)}; }

// None when the address is an http or https address that libcurl can read; else the error.
std::optional<HttpError> address_fault(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return refused_before_sending(CURLE_URL_MALFORMAT);
  }
  char* scheme = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || scheme == nullptr) {
    return refused_before_sending(CURLE_URL_MALFORMAT);
  }
  const std::string lower = base::ascii_lower(scheme);
  curl_free(scheme);
  if (lower == "http" || lower == "https") return std::nullopt;
  return refused_before_sending(CURLE_UNSUPPORTED_PROTOCOL);
}

// Setting bit 0x20 folds upper case onto lower: 'A' (0x41) is tested as 'a' (0x61).
bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Keeps a header to one line of the request: a CR or LF in the value would begin another header,
// and a zero byte would cut the line short where send passes it on as a C string. Tab and bytes
// from 0x80 up are let through.
bool usable_header(const HttpHeader& header) {
  if (header.name.empty()) return false;
  for (unsigned char c : header.name) {
    if (!is_token_char(c)) return false;
  }
  for (unsigned char c : header.value) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

// What the callbacks of one transfer share.
struct Transfer {
  const HttpRequest* request = nullptr;
  HttpResponse response;
  // The head of a final (non-1xx) response has arrived.
  bool head_arrived = false;
  bool sink_stopped = false;
  // The body went past max_kept_body_bytes.
  bool too_long = false;
};

// Called by libcurl with one header line at a time, not zero-terminated. Each path answers the
// full length, because any other count makes libcurl end the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response head (after a 1xx or a followed redirect): the earlier headers go.
    transfer->response.headers.clear();
    // Read here because on_body needs the status while the body arrives: "HTTP/1.1 404 Not Found"
    // gives 4, 40, 404.
    const std::size_t space = line.find(' ');
    long status = 0;
    if (space != std::string_view::npos) {
      for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        status = status * 10 + (line[i] - '0');
      }
    }
    transfer->response.status = status;
    return line.size();
  }
  std::string_view trimmed = line;
  while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == '\n')) trimmed.remove_suffix(1);
  if (trimmed.empty()) {
    // The blank line ends a head. After a 100 it does not count, so a connection lost then is
    // still a send error, not a body error.
    if (transfer->response.status >= 200) transfer->head_arrived = true;
    return line.size();
  }
  const std::size_t colon = trimmed.find(':');
  if (colon != std::string_view::npos) {
    std::string_view value = trimmed.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    transfer->response.headers.push_back({base::ascii_lower(trimmed.substr(0, colon)), std::string(value)});
  }
  return line.size();
}

// Chooses where a piece of body goes: dropped, to the sink, or into the response. Answering 0 for
// a piece that has bytes makes libcurl end the transfer, and the flag set just before tells send
// why.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view piece(data, size * count);
  const long status = transfer->response.status;
  if (transfer->request->drop_body) return piece.size();
  if (transfer->request->body_sink && status >= 200 && status < 300) {
    if (!transfer->request->body_sink(piece)) {
      transfer->sink_stopped = true;
      return 0;
    }
  } else {
    // Tested before appending: with a bound of 4000, a body of exactly 4000 bytes is kept and one
    // more byte ends the request.
    if (transfer->response.body.size() + piece.size() > transfer->request->max_kept_body_bytes) {
      transfer->too_long = true;
      return 0;
    }
    transfer->response.body.append(piece);
  }
  return piece.size();
}

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// An exact comparison suffices because on_header stored the names lower-cased. The view points
// into this response and is good only while its headers stay unchanged.
std::optional<std::string_view> HttpResponse::header(std::string_view lower_name) const {
  for (const HttpHeader& entry : headers) {
    if (entry.name == lower_name) return std::string_view(entry.value);
  }
  return std::nullopt;
}

// The flag is set before the lock is taken. A request that attaches its wake-up too late to be
// woken therefore still sees the flag at the top of its loop, before it polls.
void HttpCancel::cancel() {
  cancelled_.store(true);
  std::lock_guard lock(mutex_);
  if (wake_) wake_();
}

void HttpCancel::attach(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

// Waits for a wake-up in progress to end, as cancel calls it under the same lock. Once this
// returns, cancel can no longer touch the multi handle, and send may destroy it.
void HttpCancel::detach() {
  std::lock_guard lock(mutex_);
  wake_ = nullptr;
}

HttpClient::HttpClient(HttpLimits limits) : limits_(limits) { initialise_curl_once(); }

HttpResult HttpClient::send(const HttpRequest& request, HttpCancel* cancel) const {
  if (std::optional<HttpError> fault = address_fault(request.url)) return std::move(*fault);
  for (const HttpHeader& header : request.headers) {
    if (!usable_header(header)) return HttpError{HttpErrorKind::builder, 0, "a header name or value is not allowed"};
  }
  if (cancel != nullptr && cancel->cancelled()) return HttpError{HttpErrorKind::cancelled};

  const HttpError not_made{HttpErrorKind::builder, 0, "the HTTP client could not be created"};
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return not_made;

  // No "Expect: 100-continue" round trip: the body goes with the request.
  std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Expect:"));
  if (!headers) return not_made;
  for (const HttpHeader& header : request.headers) {
    // "Name;" is libcurl's form of a header with an empty value.
    const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    // Appending keeps the head of a non-empty list.
    if (curl_slist_append(headers.get(), line.c_str()) == nullptr) return not_made;
  }

  Transfer transfer;
  transfer.request = &request;
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text);
  if (request.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, which holds because request outlives the call. The size is
    // given explicitly, so a body with zero bytes in it goes out whole.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (!request.body.empty()) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A secret wins over whatever redirects says, so a caller that leaves carries_secret at its
  // default follows nothing.
  const bool follows = !request.carries_secret && request.redirects != HttpRedirects::not_followed;
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, follows ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR,
                   request.redirects == HttpRedirects::followed_to_https ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect.count()));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.total.count()));
  if (limits_.stall.count() > 0) {
    // Fewer than one byte a second over the stall limit ends the request.
    const long stall_seconds = std::max<long>(1, static_cast<long>((limits_.stall.count() + 999) / 1000));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, stall_seconds);
  }
  // Without this libcurl may use signals for time-outs while resolving names, which does not go
  // together with sends on several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  if (request.compressed_answers) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);

  CURLM* m = multi.get();
  if (curl_multi_add_handle(m, e) != CURLM_OK) return not_made;
  if (cancel != nullptr) cancel->attach([m] { curl_multi_wakeup(m); });

  bool cancelled = false;
  int running = 1;
  CURLMcode driven = CURLM_OK;
  while (running > 0) {
    if (cancel != nullptr && cancel->cancelled()) {
      cancelled = true;
      break;
    }
    driven = curl_multi_perform(m, &running);
    if (driven != CURLM_OK) break;
    // A transfer that has just finished leaves before the flag is read again, so a cancel that
    // comes this late does not throw the response away.
    if (running == 0) break;
    // Returns early on network activity, a libcurl timer or the wake-up. A wake-up sent before the
    // poll began is not lost: it ends the next poll at once.
    curl_multi_poll(m, nullptr, 0, kPollMs, nullptr);
  }
  if (cancel != nullptr) cancel->detach();

  CURLcode code = CURLE_OK;
  bool finished = false;
  int queued = 0;
  // Read before the handle is removed, since the messages do not survive that; the result is
  // copied out for the same reason.
  while (CURLMsg* message = curl_multi_info_read(m, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
      code = message->data.result;
      finished = true;
    }
  }
  curl_multi_remove_handle(m, e);

  // libcurl's own words: its error buffer, or the text of the code when it left that empty.
  const auto failed = [&](HttpErrorKind kind) {
    std::string detail = error_text[0] != '\0' ? std::string(error_text)
                         : finished             ? std::string(curl_easy_strerror(code))
                                                : std::string(curl_multi_strerror(driven));
    return HttpError{kind, 0, std::move(detail), finished ? static_cast<int>(code) : 0};
  };
  // The flags come before the code: a sink or bound that ended the transfer also left a write
  // error in it, which would otherwise be reported as a body failure.
  if (cancelled || transfer.sink_stopped) return HttpError{HttpErrorKind::cancelled, 0, "request cancelled"};
  if (transfer.too_long) return HttpError{HttpErrorKind::too_long, 0, "the answer is longer than expected"};
  if (!finished) return failed(transfer.head_arrived ? HttpErrorKind::body : HttpErrorKind::send);
  switch (code) {
    case CURLE_OK:
      break;
    case CURLE_TOO_MANY_REDIRECTS:
    // The scheme of the first address was checked by address_fault, so a refused protocol here
    // comes from a redirect.
    case CURLE_UNSUPPORTED_PROTOCOL:
      return failed(HttpErrorKind::redirect);
    case CURLE_URL_MALFORMAT:
      return failed(HttpErrorKind::builder);
    default:
      return failed(transfer.head_arrived ? HttpErrorKind::body : HttpErrorKind::send);
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = status;
  // With following switched off libcurl ends such an answer as a success, so it is turned into an
  // error here. Without a Location header it stays a response.
  if (request.carries_secret && is_redirect_status(status) && transfer.response.header("location")) {
    return HttpError{HttpErrorKind::redirect, 0, "a redirect that a request carrying a secret does not follow"};
  }
  return std::move(transfer.response);
}

// The text is taken byte by byte, unsigned, so a byte like 0xC3 gives the indexes 12 and 3 and
// becomes "%C3"; a signed char could give a negative index.
std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (kept) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace norvi::platform
