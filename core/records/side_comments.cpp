/*
 * Turns comment-file text into typed comments, guided by the header's record declarations for
 * member names.
 */
#include "core/records/side_comments.hpp"

#include "core/json/read.hpp"

namespace norvi::records {

Result<std::vector<InlineComment>> parse_inline_comments_json(std::string_view text) {
  return json::from_text<std::vector<InlineComment>>(text);
}

}  // namespace norvi::records
