/*
 * Puts a failed request into words. describe and status_with_reason give the fixed technical
 * phrases; network_fault_of sorts the same error into a NetworkFault, from its kind when that
 * settles it and otherwise from libcurl's code. failure_message joins the two: the technical words
 * with libcurl's detail, the fault and the host go on to base::network_failure_message, whose
 * result is the author's message. The tables are constant and nothing here keeps state.
 */
#include <curl/curl.h>

#include <memory>
#include <string>

#include "platform/http/http_client.hpp"

namespace norvi::platform {

namespace {

struct Reason {
  long code;
  const char* phrase;
};

// The standard reason phrases of the registered status codes.
constexpr Reason kReasons[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

using base::NetworkFault;

// Rows are looked up by code alone and the first match wins, so a code belongs in one row only.
struct CodeFault {
  CURLcode code;
  NetworkFault fault;
};

// The fault each of libcurl's failure codes names; a code not listed is NetworkFault::other.
constexpr CodeFault kCodeFaults[] = {
    {CURLE_COULDNT_RESOLVE_HOST, NetworkFault::address_unknown},
    {CURLE_COULDNT_RESOLVE_PROXY, NetworkFault::address_unknown},
    {CURLE_COULDNT_CONNECT, NetworkFault::unreachable},
    {CURLE_OPERATION_TIMEDOUT, NetworkFault::timed_out},
    {CURLE_SSL_CONNECT_ERROR, NetworkFault::secure_connection},
    {CURLE_PEER_FAILED_VERIFICATION, NetworkFault::secure_connection},
    {CURLE_SSL_CERTPROBLEM, NetworkFault::secure_connection},
    {CURLE_SSL_CIPHER, NetworkFault::secure_connection},
    {CURLE_SSL_CACERT_BADFILE, NetworkFault::secure_connection},
    {CURLE_SSL_ISSUER_ERROR, NetworkFault::secure_connection},
    {CURLE_USE_SSL_FAILED, NetworkFault::secure_connection},
    {CURLE_GOT_NOTHING, NetworkFault::broke_off},
    {CURLE_SEND_ERROR, NetworkFault::broke_off},
    {CURLE_RECV_ERROR, NetworkFault::broke_off},
    {CURLE_PARTIAL_FILE, NetworkFault::broke_off},
    {CURLE_HTTP2, NetworkFault::broke_off},
    {CURLE_HTTP2_STREAM, NetworkFault::broke_off},
    {CURLE_WEIRD_SERVER_REPLY, NetworkFault::unreadable},
    {CURLE_BAD_CONTENT_ENCODING, NetworkFault::unreadable},
    {CURLE_FILESIZE_EXCEEDED, NetworkFault::unreadable},
    {CURLE_TOO_MANY_REDIRECTS, NetworkFault::redirected},
    {CURLE_UNSUPPORTED_PROTOCOL, NetworkFault::redirected},
    {CURLE_URL_MALFORMAT, NetworkFault::bad_address},
    {CURLE_ABORTED_BY_CALLBACK, NetworkFault::cancelled},
};

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// The host of an address; empty when it has none that can be read.
std::string host_of(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  // curl_url_set needs a zero-terminated string, which a string_view does not promise, hence the
  // copy. With flags 0 no scheme is guessed, so an address without one gives an empty host.
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return {};
  char* host = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) return {};
  // Copied before the free, since host is memory of libcurl's.
  std::string kept(host);
  curl_free(host);
  return kept;
}

}  // namespace

// The kind decides first; only send and body errors, and redirect errors that have a code, go on
// to the table. A send error with CURLE_OPERATION_TIMEDOUT becomes timed_out, a body error with
// CURLE_PARTIAL_FILE becomes broke_off.
NetworkFault network_fault_of(const HttpError& error) {
  switch (error.kind) {
    case HttpErrorKind::builder:
      return NetworkFault::bad_address;
    case HttpErrorKind::too_long:
    case HttpErrorKind::decode:
      return NetworkFault::unreadable;
    case HttpErrorKind::status:
      return base::network_fault_of_status(error.status);
    case HttpErrorKind::cancelled:
      return NetworkFault::cancelled;
    case HttpErrorKind::redirect:
      // No code means send refused the redirect itself, for a request carrying a secret. With a
      // code, the table has rows for both redirect failures that send reports.
      if (error.curl_code == 0) return NetworkFault::redirected;
      break;
    case HttpErrorKind::send:
    case HttpErrorKind::body:
      break;
  }
  // A curl_code of 0 is CURLE_OK, which has no row, so such an error falls through to the kind.
  for (const CodeFault& row : kCodeFaults) {
    if (static_cast<int>(row.code) == error.curl_code) return row.fault;
  }
  // No code: a failure the client noticed itself, told by its kind.
  return error.kind == HttpErrorKind::body ? NetworkFault::broke_off : NetworkFault::other;
}

// Only the host of url is passed on, never the url itself. An address that cannot be read gives an
// empty host, not a failure.
std::string failure_message(std::string_view what_failed, const HttpError& error, std::string_view url) {
  const std::string described = describe(error);
  // A status error has no detail, so its description stands alone; a refused connection reads
  // "error sending request: " followed by libcurl's text.
  const std::string technical = error.detail.empty() ? described : described + ": " + error.detail;
  return base::network_failure_message(what_failed, network_fault_of(error), technical, host_of(url));
}

std::string status_with_reason(long status) {
  for (const Reason& reason : kReasons) {
    if (reason.code == status) return std::to_string(status) + " " + reason.phrase;
  }
  return std::to_string(status) + " <unknown status code>";
}

// The phrases are fixed apart from the status one, and detail is left out, so the result names
// neither host nor address.
std::string describe(const HttpError& error) {
  switch (error.kind) {
    case HttpErrorKind::builder:
      return "builder error";
    case HttpErrorKind::send:
      return "error sending request";
    case HttpErrorKind::redirect:
      return "error following redirect";
    case HttpErrorKind::body:
    case HttpErrorKind::too_long:
      return "request or response body error";
    case HttpErrorKind::decode:
      return "error decoding response body";
    case HttpErrorKind::status:
      // 500 is the border: 499 is told as a client error, 500 as a server error.
      return std::string(error.status >= 500 ? "HTTP status server error" : "HTTP status client error") + " (" +
             status_with_reason(error.status) + ")";
    case HttpErrorKind::cancelled:
      return "request cancelled";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // point out a kind added without words.
  return "error sending request";
}

}  // namespace norvi::platform
