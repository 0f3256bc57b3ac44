// Inline comments of the window's project. Listing reads the comment store; a change runs the
// store between two snapshots of the project (bodies loaded, comment files included) and
// records one history operation when the files changed, unless the window has an open history
// group, whose end records it. No workspace lock is held while files are written.

#include <utility>

#include "aids/comments/comment_store.hpp"
#include "workspace/inline_comments.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;

namespace {

// with_file_history around a comment-store call, handing back its value.
template <class T, class Call>
WorkspaceResult<T> with_comment_history(Workspace& workspace, std::string_view window, std::string_view label,
                                        Call call) {
  std::optional<T> value;
  WorkspaceStatus ran = workspace.with_file_history(window, label, [&](const fs::path& root) -> WorkspaceStatus {
    Result<T> changed = call(root);
    if (!changed) return WorkspaceError::message(changed.message());
    value = std::move(changed).value();
    return {};
  });
  if (!ran) return ran.error();
  return std::move(*value);
}

}  // namespace

WorkspaceResult<std::vector<records::InlineComment>> list_inline_comments(Workspace& workspace, std::string_view window,
                                                                          const std::optional<std::string>& card) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  Result<std::vector<records::InlineComment>> listed = aids::list_comments(*root, card);
  if (!listed) return WorkspaceError::message(listed.message());
  return std::move(listed).value();
}

WorkspaceResult<records::CommentsMeta> get_inline_comments_meta(Workspace& workspace, std::string_view window) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  Result<records::CommentsMeta> meta = aids::read_comments_meta(*root);
  if (!meta) return WorkspaceError::message(meta.message());
  return std::move(meta).value();
}

WorkspaceResult<records::InlineComment> create_inline_comment(Workspace& workspace, std::string_view window,
                                                              const records::CreateInlineCommentInput& input) {
  return with_comment_history<records::InlineComment>(
      workspace, window, "Add inline comment", [&](const fs::path& root) { return aids::create_comment(root, input); });
}

WorkspaceResult<std::optional<records::InlineComment>> update_inline_comment(
    Workspace& workspace, std::string_view window, std::string_view id,
    const records::UpdateInlineCommentPatch& patch) {
  return with_comment_history<std::optional<records::InlineComment>>(
      workspace, window, "Update inline comment",
      [&](const fs::path& root) { return aids::update_comment(root, id, patch); });
}

WorkspaceResult<std::vector<records::InlineComment>> migrate_inline_comments_on_split(
    Workspace& workspace, std::string_view window, const records::MigrateInlineCommentsInput& input) {
  return with_comment_history<std::vector<records::InlineComment>>(
      workspace, window, "Split card",
      [&](const fs::path& root) { return aids::migrate_comments_on_split(root, input); });
}

}  // namespace norvi::workspace
