#pragma once

// How a provider request ends for its caller: a usable answer, a refused credential
// (Unauthorized, status 401), or one message for the author. No message quotes the request's
// address: a Gemini address carries its key.

#include <string>
#include <string_view>
#include <variant>

#include "platform/http/http_client.hpp"
#include "core/json/value.hpp"

namespace norvi::ai {

struct Unauthorized {
  friend bool operator==(const Unauthorized&, const Unauthorized&) = default;
};
struct FailureMessage {
  std::string text;
  friend bool operator==(const FailureMessage&, const FailureMessage&) = default;
};
using ProviderFailure = std::variant<Unauthorized, FailureMessage>;

// A value or a provider failure.
template <class T>
using ProviderResult = std::variant<T, ProviderFailure>;

// Status 400: the rejected-request text; any other error: the author's words for it
// (platform::failure_message, naming the host of `url` where they can) after "The AI provider
// could not answer", then "Check Settings → AI."; the error's description goes to the log.
std::string request_rejected_message(const platform::HttpError& error, std::string_view url = {});
// The words for a streamed answer whose connection broke off (`error`) once some of its text had
// reached the window, which keeps that text: the answer broke off, and what arrived is kept.
// The error's description goes to the log, as for request_rejected_message.
std::string answer_broke_off_message(const platform::HttpError& error, std::string_view url = {});
// The words for a streamed answer that the provider itself ended with a failure (an error event,
// a blocked answer: `failure`, its own words) once some of its text or a call had arrived: the
// failure, then that what arrived is kept. Before anything arrived the failure's words stand alone.
std::string answer_stopped_by_provider_message(std::string_view failure);
// "The provider returned an unsupported response. Check Settings → AI."
std::string unsupported_response_error();

// A response from `url` read as JSON: Unauthorized for 401, the rejected message of any other status from
// 400 to 599 (the body is not read), the decoding message for a body that is not JSON. The body is
// a model's answer, read as every one is (read_model_json).
ProviderResult<json::Value> read_provider_json(const platform::HttpResponse& response, std::string_view url = {});
// The same for a request to `url` that may have given no response.
ProviderResult<json::Value> read_provider_json(const platform::HttpResult& result, std::string_view url = {});

inline constexpr std::string_view kDisallowedTool = "The provider requested a disallowed tool. Check Settings → AI.";

}  // namespace norvi::ai
