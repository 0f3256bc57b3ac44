/*
 * Carries out the inline comment commands by passing the calling window's label and the arguments
 * to the workspace functions of the same names, inside on_workspace. The two reads return that
 * result directly. The three commands that change comments pass theirs through refreshing_others,
 * and create and update may record a usage event before that. No state is kept here between calls;
 * everything comes from the context and the arguments.
 */
#include "ipc/comment_commands.hpp"

#include "ipc/app_services.hpp"
#include "ipc/command_conventions.hpp"
#include "workspace/inline_comments.hpp"

namespace norvi::ipc {

namespace {

void track(const CommandContext& context, std::string_view event) {
  // The event goes out with an empty JSON object, so its name alone tells a note from a comment.
  track_app_event(context.services, event, json::Value(json::Object{}));
}

}  // namespace

Result<std::vector<records::InlineComment>> list_inline_comments(const CommandContext& context,
                                                                 std::optional<std::string> card_id) {
  // The lambda captures by reference, so card_id stays owned by this function, and an absent card
  // id is passed on as an empty optional and not replaced by a default.
  return on_workspace(context,
                      [&](auto& w) { return workspace::list_inline_comments(w, context.window_label, card_id); });
}

Result<records::CommentsMeta> get_inline_comments_meta(const CommandContext& context) {
  return on_workspace(context, [&](auto& w) { return workspace::get_inline_comments_meta(w, context.window_label); });
}

Result<records::InlineComment> create_inline_comment(const CommandContext& context,
                                                     records::CreateInlineCommentInput input) {
  // The tag is read from the input before the workspace call, so the event name chosen further
  // down depends on what the caller asked for.
  const bool note = input.tag == records::CommentTag::note;
  Result<records::InlineComment> created =
      on_workspace(context, [&](auto& w) { return workspace::create_inline_comment(w, context.window_label, input); });
  // A failed create returns here, so it records a failure under the command's name but neither a
  // create event nor a pass through refreshing_others.
  if (!created) {
    track_command_failure(context.services, "create_inline_comment", created.message());
    return created;
  }
  track(context, note ? "note_create" : "comment_create");
  // The move comes last because it gives the result away; nothing may read created after it.
  return refreshing_others(context, std::move(created));
}

Result<std::optional<records::InlineComment>> update_inline_comment(const CommandContext& context, std::string id,
                                                                    records::UpdateInlineCommentPatch patch) {
  // True only when the patch itself sets resolved to true. A patch that changes other things, or
  // sets resolved to false, records no event.
  const bool resolves = patch.resolved == true;
  Result<std::optional<records::InlineComment>> updated = on_workspace(
      context, [&](auto& w) { return workspace::update_inline_comment(w, context.window_label, id, patch); });
  // The order of the tests matters: the result must hold a value before its optional is looked at,
  // and the optional must hold a comment before the tag is read in the next line. A successful
  // update that returns an empty optional therefore records nothing.
  if (updated && resolves && updated->has_value()) {
    // The tag comes from the returned comment, not from the patch. A note resolved with a patch
    // gives note_done, any other tag gives comment_done.
    track(context, (*updated)->tag == records::CommentTag::note ? "note_done" : "comment_done");
  }
  // Unlike create, this has no early return: failures and empty results take this path as well.
  return refreshing_others(context, std::move(updated));
}

Result<std::vector<records::InlineComment>> migrate_inline_comments_on_split(
    const CommandContext& context, records::MigrateInlineCommentsInput input) {
  // The workspace result goes straight into refreshing_others as a temporary, since no event
  // depends on its contents.
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             return workspace::migrate_inline_comments_on_split(w, context.window_label, input);
                           }));
}

}  // namespace norvi::ipc
