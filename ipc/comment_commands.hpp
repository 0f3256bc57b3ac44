/*
 * Declares typed command bodies and turns each into a handler constant by naming it as a template
 * argument of command. The constants are what the table in ipc/commands.cpp lists, while the
 * bodies stay ordinary functions that take a context and typed values. A change to a body's
 * parameters has to be made in its declaration, its definition and its argument list below.
 */
#pragma once

// The inline comment commands: list, meta, create, update and the move at a card split. The
// three that change comments tell the other windows; create and resolve record usage events.

#include <optional>
#include <string>
#include <vector>

#include "core/base/result.hpp"
#include "core/records/side_comments.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// --- bodies ----------------------------------------------------------------------------------

Result<std::vector<records::InlineComment>> list_inline_comments(const CommandContext& context,
                                                                 std::optional<std::string> card_id);
Result<records::CommentsMeta> get_inline_comments_meta(const CommandContext& context);
Result<records::InlineComment> create_inline_comment(const CommandContext& context,
                                                     records::CreateInlineCommentInput input);
// Two outcomes need separate checks by callers: the Result may hold a failure, and a successful
// Result may still hold an empty optional in place of a comment.
Result<std::optional<records::InlineComment>> update_inline_comment(const CommandContext& context, std::string id,
                                                                    records::UpdateInlineCommentPatch patch);
Result<std::vector<records::InlineComment>> migrate_inline_comments_on_split(
    const CommandContext& context, records::MigrateInlineCommentsInput input);

// --- command functions -----------------------------------------------------------------------

constexpr CommandHandler list_inline_comments_command =
    &command<list_inline_comments, kWindow, OptArg<"cardId", std::string>>;
// With no argument entries after the flags, the body receives the context alone. The two reading
// commands name kWindow only, while the three that change comments add kApp.
constexpr CommandHandler get_inline_comments_meta_command = &command<get_inline_comments_meta, kWindow>;
// The text in Arg is the key of the argument and the type beside it is what the body receives. The
// list command uses OptArg for cardId because its parameter is an optional.
constexpr CommandHandler create_inline_comment_command =
    &command<create_inline_comment, kApp | kWindow, Arg<"input", records::CreateInlineCommentInput>>;
// The entries follow the order of the body's parameters after the context: id first, then patch.
// Keep both orders the same when adding an argument.
constexpr CommandHandler update_inline_comment_command =
    &command<update_inline_comment, kApp | kWindow, Arg<"id", std::string>,
             Arg<"patch", records::UpdateInlineCommentPatch>>;
// This constant sits in the table apart from the other four, in the group near
// suggested_new_project_parent, so search for the name when changing its row.
constexpr CommandHandler migrate_inline_comments_on_split_command =
    &command<migrate_inline_comments_on_split, kApp | kWindow, Arg<"input", records::MigrateInlineCommentsInput>>;

}  // namespace norvi::ipc
