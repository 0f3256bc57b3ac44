// Inline comments of the window's project. Listing reads the comment store; a change runs the
// store between two snapshots of the project (bodies loaded, comment files included) and
// records one history operation when the files changed, unless the window has an open history
// group, whose end records it. No workspace lock is held while files are written.

#include <utility>

#include "aids/comments/comment_store.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::Guard;
using detail::guarded;

template <class T>
WorkspaceResult<T> Workspace::with_comment_history(std::string_view window, std::string_view label,
                                                   const std::function<Result<T>(const fs::path&)>& change) {
  return guarded([&]() -> WorkspaceResult<T> {
    fs::path root;
    model::Project copy;
    bool grouped = false;
    {
      Guard lock = workspace_lock_.lock();
      const ProjectSession* session = find_session(window);
      if (session == nullptr) return WorkspaceError::no_project_open();
      {
        Guard groups = history_group_lock_.lock();
        grouped = history_groups_.find(window) != history_groups_.end();
      }
      root = session->root;
      copy = session->project;
      if (store::StoreStatus hydrated = store_->hydrate_card_bodies(root, copy); !hydrated) return hydrated.error();
    }
    Guard history_write = history_write_lock_.lock();
    history::HistoryResult<history::ProjectSnapshot> before = recorder_->snapshot_project(root, copy);
    if (!before) return before.error();
    Result<T> changed = change(root);
    if (!changed) return WorkspaceError::message(changed.message());
    if (grouped) return std::move(changed).value();
    history::HistoryResult<history::ProjectSnapshot> after = recorder_->snapshot_project(root, copy);
    if (!after) return after.error();
    if (*before == *after) return std::move(changed).value();
    history::HistoryResult<records::HistoryAvailability> recorded =
        recorder_->record_operation(root, label, std::move(before).value(), std::move(after).value());
    if (!recorded) return recorded.error();
    return std::move(changed).value();
  });
}

WorkspaceResult<std::vector<records::InlineComment>> Workspace::list_inline_comments(
    std::string_view window, const std::optional<std::string>& card) {
  WorkspaceResult<fs::path> root = project_root_for_window(window);
  if (!root) return root.error();
  Result<std::vector<records::InlineComment>> listed = aids::list_comments(*root, card);
  if (!listed) return WorkspaceError::message(listed.message());
  return std::move(listed).value();
}

WorkspaceResult<records::CommentsMeta> Workspace::get_inline_comments_meta(std::string_view window) {
  WorkspaceResult<fs::path> root = project_root_for_window(window);
  if (!root) return root.error();
  Result<records::CommentsMeta> meta = aids::read_comments_meta(*root);
  if (!meta) return WorkspaceError::message(meta.message());
  return std::move(meta).value();
}

WorkspaceResult<records::InlineComment> Workspace::create_inline_comment(
    std::string_view window, const records::CreateInlineCommentInput& input) {
  return with_comment_history<records::InlineComment>(
      window, "Add inline comment", [&](const fs::path& root) { return aids::create_comment(root, input); });
}

WorkspaceResult<std::optional<records::InlineComment>> Workspace::update_inline_comment(
    std::string_view window, std::string_view id, const records::UpdateInlineCommentPatch& patch) {
  return with_comment_history<std::optional<records::InlineComment>>(
      window, "Update inline comment", [&](const fs::path& root) { return aids::update_comment(root, id, patch); });
}

WorkspaceResult<std::vector<records::InlineComment>> Workspace::migrate_inline_comments_on_split(
    std::string_view window, const records::MigrateInlineCommentsInput& input) {
  return with_comment_history<std::vector<records::InlineComment>>(
      window, "Split card", [&](const fs::path& root) { return aids::migrate_comments_on_split(root, input); });
}

}  // namespace norvi::workspace
