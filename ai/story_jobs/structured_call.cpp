/*
 * Turns a job's context and one user message into a completion call, and words the second prompt
 * when the first answer did not read.
 */
#include "ai/story_jobs/structured_call.hpp"

#include "ai/chat/completion.hpp"

namespace norvi::ai {

StructuredRequest StructuredRequest::build(const RequestContext& context, std::string user) {
  return StructuredRequest{context.provider_id, context.system, std::move(user), context.config};
}

Result<std::string> StructuredRequest::send() const {
  // A null configuration becomes an ordinary failure result here, because the next line
  // dereferences it.
  if (!config) return make_error(std::string(kNoProviderConfigured));
  return complete_text(*config, provider_id, system, user);
}

std::string retry_prompt(std::string_view user, std::string_view error) {
  std::string text(user);
  text += "\n\n## Retry after parse error\nThe previous JSON failed validation:\n";
  text += error;
  text += "\n\nFix the response. Respond with JSON only.";
  return text;
}

}  // namespace norvi::ai
