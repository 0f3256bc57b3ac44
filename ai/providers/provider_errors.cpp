/*
 * Turns the outcome of a provider request into parsed JSON, a refused-credential result or one
 * sentence for the author. The HttpResult reader settles transport errors and hands a response to
 * the HttpResponse reader, which judges the status before it touches the body. Both word their
 * failures through request_rejected_message, while streamed answers that end early have their own
 * two messages.
 */
#include "ai/providers/provider_errors.hpp"

#include "ai/providers/model_output.hpp"

namespace norvi::ai {

std::string request_rejected_message(const platform::HttpError& error, std::string_view url) {
  // The kind is tested too, so only a real status error gets this text. It returns without calling
  // failure_message.
  if (error.kind == platform::HttpErrorKind::status && error.status == 400) {
    return "The AI request was rejected (often because too much card text was loaded at once). Ask about fewer "
           "cards or a shorter passage, then try again. Check Settings → AI.";
  }
  return platform::failure_message("The AI provider could not answer", error, url) + " Check Settings → AI.";
}

std::string answer_broke_off_message(const platform::HttpError& error, std::string_view url) {
  // Told as any failure is, for the log; the author reads what happened to this answer.
  (void)platform::failure_message("The AI provider's answer broke off", error, url);
  return "The AI provider's answer broke off: the connection ended before all of it arrived. What arrived is "
         "kept. Try again. Check Settings → AI.";
}

std::string answer_stopped_by_provider_message(std::string_view failure) {
  std::string words(failure);
  // The empty test comes first because back() needs a character. "Quota exceeded" gains a full
  // stop, while "Try later!" stays as it is.
  if (words.empty() || (words.back() != '.' && words.back() != '!' && words.back() != '?')) words += '.';
  return words + " The answer stopped there: what arrived is kept. Try again.";
}

std::string unsupported_response_error() {
  return "The provider returned an unsupported response. Check Settings → AI.";
}

ProviderResult<json::Value> read_provider_json(const platform::HttpResponse& response, std::string_view url) {
  // 401 must be taken out before the range below, which contains it.
  if (response.status == 401) return ProviderFailure(Unauthorized{});
  if (response.status >= 400 && response.status <= 599) {
    return ProviderFailure(FailureMessage{request_rejected_message(platform::status_error(response.status), url)});
  }
  Result<json::Value> value = read_model_json(response.body);
  if (!value) {
    // A decode error is not of the status kind, so it gets the general wording and never the one
    // for 400.
    const platform::HttpError undecodable{platform::HttpErrorKind::decode};
    return ProviderFailure(FailureMessage{request_rejected_message(undecodable, url)});
  }
  return std::move(value).value();
}

ProviderResult<json::Value> read_provider_json(const platform::HttpResult& result, std::string_view url) {
  if (const auto* error = std::get_if<platform::HttpError>(&result)) {
    return ProviderFailure(FailureMessage{request_rejected_message(*error, url)});
  }
  return read_provider_json(std::get<platform::HttpResponse>(result), url);
}

}  // namespace norvi::ai
