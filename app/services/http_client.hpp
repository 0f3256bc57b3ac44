#pragma once

// POSTs of JSON bodies to the cloud service through libcurl: always with a connect and a total
// time-out, never following a redirect, http and https only.

#include <chrono>
#include <string>
#include <string_view>

#include "core/base/result.hpp"

namespace norvi::app {

struct HttpTimeouts {
  std::chrono::milliseconds connect{3000};
  std::chrono::milliseconds total{10000};
};

// The status of the response, or the client's error text when no response arrived. The body
// of the response is not kept.
Result<long> post_json(const std::string& url, std::string_view body, HttpTimeouts timeouts);

}  // namespace norvi::app
