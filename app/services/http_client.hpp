#pragma once

// Requests through libcurl: always with a connect and a total time-out, http and https only.
// POSTs of JSON bodies to the cloud service follow no redirect.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/base/result.hpp"

namespace norvi::app {

struct HttpTimeouts {
  std::chrono::milliseconds connect{3000};
  std::chrono::milliseconds total{10000};
  // A transfer that moves no byte for this long ends (zero: no such bound).
  std::chrono::milliseconds stall{0};
};

// The status of the response, or the client's error text when no response arrived. The body
// of the response is not kept.
Result<long> post_json(const std::string& url, std::string_view body, HttpTimeouts timeouts);

struct HttpResponse {
  long status = 0;
  std::string body;
};

// A GET whose body is kept, up to `max_bytes` (a longer body fails the request). Redirects are
// followed to https addresses only.
Result<HttpResponse> get(const std::string& url, HttpTimeouts timeouts, std::size_t max_bytes);

}  // namespace norvi::app
