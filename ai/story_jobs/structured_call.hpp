#pragma once

// One model request of a story job: a single-turn completion through the one-shot path with the
// job's task prompt as the system text, whose answer must read as the job's record. An answer
// that does not read is asked for once more, with the reader's message appended to the prompt.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ai/providers/provider_store.hpp"
#include "ai/story_jobs/job_control.hpp"
#include "core/base/result.hpp"

namespace norvi::ai {

// What every request of one job carries.
struct RequestContext {
  std::string provider_id;
  std::string system;
  std::shared_ptr<AiConfigState> config;
};

// One attempt: its own copies of the texts and one more reference to the configuration.
struct StructuredRequest {
  std::string provider_id;
  std::string system;
  std::string user;
  std::shared_ptr<AiConfigState> config;

  static StructuredRequest build(const RequestContext& context, std::string user);
  // The answer's text, or the provider layer's failure text unchanged.
  Result<std::string> send() const;
};

// The first attempt's prompt followed by the retry section quoting the reading failure.
std::string retry_prompt(std::string_view user, std::string_view error);

// How a site differs from the others around its retry.
struct RetryStyle {
  std::function<void()> announce;  // a commentary event before the retry; none for analysis
  std::string reminder;            // appended after the retry prompt
};

// One step: checkpoint, request, checkpoint, read; on a reading failure one retry with
// checkpoints around it. A provider failure ends the step at once; "cancelled" marks a stop.
template <class T>
Result<T> run_structured_step(const RequestContext& context, const JobCheck& check, std::string user,
                              const std::function<Result<T>(std::string_view)>& read, const RetryStyle& style = {}) {
  if (!check.current()) return make_error(std::string(kCancelled));
  auto answer = StructuredRequest::build(context, user).send();
  if (!answer) return make_error(answer.message());
  if (!check.current()) return make_error(std::string(kCancelled));
  auto first = read(*answer);
  if (first) return first;
  if (style.announce) style.announce();
  if (!check.current()) return make_error(std::string(kCancelled));
  std::string again = retry_prompt(user, first.message()) + style.reminder;
  auto second_answer = StructuredRequest::build(context, std::move(again)).send();
  if (!second_answer) return make_error(second_answer.message());
  if (!check.current()) return make_error(std::string(kCancelled));
  return read(*second_answer);
}

}  // namespace norvi::ai
