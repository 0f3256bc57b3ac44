#pragma once

// Inline comments of the window's project (".norvi/comments"). Listing reads the comment store;
// a change runs the store between two snapshots of the project (bodies loaded, comment files
// included) and records one history operation of its own when the files changed, unless the
// window has an open history group, whose end records it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/side_comments.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

WorkspaceResult<std::vector<records::InlineComment>> list_inline_comments(Workspace& workspace, std::string_view window,
                                                                          const std::optional<std::string>& card);
WorkspaceResult<records::CommentsMeta> get_inline_comments_meta(Workspace& workspace, std::string_view window);
WorkspaceResult<records::InlineComment> create_inline_comment(Workspace& workspace, std::string_view window,
                                                              const records::CreateInlineCommentInput& input);
WorkspaceResult<std::optional<records::InlineComment>> update_inline_comment(
    Workspace& workspace, std::string_view window, std::string_view id, const records::UpdateInlineCommentPatch& patch);
WorkspaceResult<std::vector<records::InlineComment>> migrate_inline_comments_on_split(
    Workspace& workspace, std::string_view window, const records::MigrateInlineCommentsInput& input);

}  // namespace norvi::workspace
