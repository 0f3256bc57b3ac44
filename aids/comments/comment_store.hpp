#pragma once

// The inline comment store: ".norvi/comments/<card id>.json" holds a card's comments as a JSON
// array in the order they were added, ".norvi/comments/meta.json" the tag used last. The store
// keeps no state: every operation reads and writes the files anew. Files are replaced through a
// temporary file and a rename; an unreadable meta.json is kept as "meta.json.corrupt" before a
// write replaces it. Every failure is one message text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/records/side_comments.hpp"

namespace norvi::aids {

inline constexpr std::string_view kInvalidCardIdText = "invalid card id";

// root/.norvi/comments
std::filesystem::path comments_folder(const std::filesystem::path& root);

// One card's comments as stored, or every comment of the project; sorted by anchor start, then
// creation time, equal ones in reading order.
Result<std::vector<records::InlineComment>> list_comments(const std::filesystem::path& root,
                                                          const std::optional<std::string>& card_id);

Result<records::CommentsMeta> read_comments_meta(const std::filesystem::path& root);

// Appends a new comment to its card's file and remembers its tag.
Result<records::InlineComment> create_comment(const std::filesystem::path& root,
                                              const records::CreateInlineCommentInput& input);

// Applies the patch to the comment with that id; none (and nothing written) when no file holds it.
Result<std::optional<records::InlineComment>> update_comment(const std::filesystem::path& root, std::string_view id,
                                                             const records::UpdateInlineCommentPatch& patch);

// Moves and re-anchors the source card's comments after a split; answers every comment.
Result<std::vector<records::InlineComment>> migrate_comments_on_split(const std::filesystem::path& root,
                                                                      const records::MigrateInlineCommentsInput& input);

}  // namespace norvi::aids
