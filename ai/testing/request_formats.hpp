#pragma once

// What a strict provider refuses: the requests of each family checked against the family's
// public request format, so that the fake provider server answers a malformed request as the
// service would (status 400) instead of letting a test pass on it.

#include <optional>
#include <string>
#include <string_view>

namespace norvi::ai::testing {

// The fault of a request to a provider family's address, or none when the request is well
// formed or its address is no family's request (a token endpoint, say). `path` is without the
// query.
std::optional<std::string> request_format_fault(std::string_view path, std::string_view query, std::string_view body);

}  // namespace norvi::ai::testing
