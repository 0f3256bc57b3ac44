#pragma once

// The card and field commands: creating, editing, placing, moving, splitting and trashing
// cards, their field values, formatting, face style, image and attachments, and the project's
// field catalogue. Each body passes the calling window's label and its arguments to one
// workspace operation, tells the other windows where the change concerns them, records its
// usage event and answers the result or the workspace error text.
//
// `persist_card_draft`, `update_card` and `move_card` are asynchronous: the editor saves while
// the author types, so they run on the task pool and wait there for the workspace.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.hpp"
#include "core/model/card.hpp"
#include "core/records/history_records.hpp"
#include "core/records/project_wire_card.hpp"
#include "core/records/project_wire_fields.hpp"
#include "core/records/project_wire_project.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

using records::WorkspaceState;

// --- bodies ----------------------------------------------------------------------------------

Result<WorkspaceState> create_card(const CommandContext& context, std::string board, std::string column,
                                   std::string title);
// An editor's saves of its card. With `base`, the text the editor started from, only the parts it
// changed from it are written (workspace::update_card); without, the whole card.
// A draft answers the history flags, the editor keeps what it typed; and, when the card had been
// changed elsewhere since the base, the card as saved and the parts the editor's words went over.
Result<records::CardDraftSaved> persist_card_draft(const CommandContext& context, std::string card,
                                                   std::string title, std::string body, model::CardFields fields,
                                                   std::optional<records::CardText> base);
Result<WorkspaceState> update_card(const CommandContext& context, std::string card, std::string title,
                                   std::string body, model::CardFields fields,
                                   std::optional<records::CardText> base);
Result<WorkspaceState> move_card(const CommandContext& context, std::string board, std::string card,
                                 std::string column, std::uint64_t index);
Result<WorkspaceState> place_card(const CommandContext& context, std::string board, std::string column,
                                  std::string card);
Result<WorkspaceState> unplace_card(const CommandContext& context, std::string board, std::string card);
// Tells the other windows, then every window "card-left-board" {"board": fromBoard, "card"}.
Result<WorkspaceState> move_card_to_board(const CommandContext& context, std::string from_board, std::string card,
                                          std::string to_board, std::string column, std::uint64_t index);
Result<WorkspaceState> trash_card(const CommandContext& context, std::string card);
Result<records::SplitCardResult> split_card(const CommandContext& context, std::string source,
                                            std::string prefix_body, std::string suffix_body,
                                            std::optional<std::string> placement_board);
Result<WorkspaceState> undo_split_card(const CommandContext& context, std::string source, std::string new_card,
                                       std::string restored_body);
Result<WorkspaceState> update_card_field(const CommandContext& context, std::string card, std::string field,
                                         model::FieldValue value);
Result<WorkspaceState> update_card_formatting(const CommandContext& context, std::string card,
                                              model::CardFormatting formatting);
Result<WorkspaceState> update_card_face_style(const CommandContext& context, std::string card,
                                              std::optional<std::string> face_color_id,
                                              std::optional<std::string> face_gradient_id);
Result<WorkspaceState> set_card_image(const CommandContext& context, std::string card, std::string file_name,
                                      std::vector<std::uint8_t> bytes);
Result<WorkspaceState> clear_card_image(const CommandContext& context, std::string card);
Result<std::string> store_card_attachment(const CommandContext& context, std::string file_name,
                                          std::vector<std::uint8_t> bytes);
Status open_attachment_externally(const CommandContext& context, std::string relative_path);
Result<WorkspaceState> create_project_field(const CommandContext& context, std::string label, model::FieldKind kind);
Result<WorkspaceState> rename_project_field(const CommandContext& context, std::string key, std::string label);

// --- command functions -----------------------------------------------------------------------

constexpr CommandHandler create_card_command =
    &command<create_card, kWindow, Arg<"board", std::string>, Arg<"column", std::string>, Arg<"title", std::string>>;
constexpr CommandHandler persist_card_draft_command =
    &command<persist_card_draft, kWindow, Arg<"card", std::string>, Arg<"title", std::string>,
             Arg<"body", std::string>, Arg<"fields", model::CardFields>, OptArg<"base", records::CardText>>;
constexpr CommandHandler update_card_command =
    &command<update_card, kApp | kWindow, Arg<"card", std::string>, Arg<"title", std::string>,
             Arg<"body", std::string>, Arg<"fields", model::CardFields>, OptArg<"base", records::CardText>>;
constexpr CommandHandler move_card_command =
    &command<move_card, kWindow, Arg<"board", std::string>, Arg<"card", std::string>, Arg<"column", std::string>,
             IndexArg<"index">>;
constexpr CommandHandler place_card_command =
    &command<place_card, kWindow, Arg<"board", std::string>, Arg<"column", std::string>, Arg<"card", std::string>>;
constexpr CommandHandler unplace_card_command =
    &command<unplace_card, kWindow, Arg<"board", std::string>, Arg<"card", std::string>>;
constexpr CommandHandler move_card_to_board_command =
    &command<move_card_to_board, kWindow, Arg<"fromBoard", std::string>, Arg<"card", std::string>,
             Arg<"toBoard", std::string>, Arg<"column", std::string>, IndexArg<"index">>;
constexpr CommandHandler trash_card_command = &command<trash_card, kWindow, Arg<"card", std::string>>;
constexpr CommandHandler split_card_command =
    &command<split_card, kWindow, Arg<"source", std::string>, Arg<"prefixBody", std::string>,
             Arg<"suffixBody", std::string>, OptArg<"placementBoard", std::string>>;
constexpr CommandHandler undo_split_card_command =
    &command<undo_split_card, kWindow, Arg<"source", std::string>, Arg<"newCard", std::string>,
             Arg<"restoredBody", std::string>>;
constexpr CommandHandler update_card_field_command =
    &command<update_card_field, kWindow, Arg<"card", std::string>, Arg<"field", std::string>,
             Arg<"value", model::FieldValue>>;
constexpr CommandHandler update_card_formatting_command =
    &command<update_card_formatting, kWindow, Arg<"card", std::string>, Arg<"formatting", model::CardFormatting>>;
constexpr CommandHandler update_card_face_style_command =
    &command<update_card_face_style, kWindow, Arg<"card", std::string>, OptArg<"faceColorId", std::string>,
             OptArg<"faceGradientId", std::string>>;
constexpr CommandHandler set_card_image_command =
    &command<set_card_image, kWindow, Arg<"card", std::string>, Arg<"fileName", std::string>, BytesArg<"bytes">>;
constexpr CommandHandler clear_card_image_command = &command<clear_card_image, kWindow, Arg<"card", std::string>>;
constexpr CommandHandler store_card_attachment_command =
    &command<store_card_attachment, kWindow, Arg<"fileName", std::string>, BytesArg<"bytes">>;
constexpr CommandHandler open_attachment_externally_command =
    &command<open_attachment_externally, kWindow, Arg<"relativePath", std::string>>;
constexpr CommandHandler create_project_field_command =
    &command<create_project_field, kWindow, Arg<"label", std::string>, Arg<"kind", model::FieldKind>>;
constexpr CommandHandler rename_project_field_command =
    &command<rename_project_field, kWindow, Arg<"key", std::string>, Arg<"label", std::string>>;

}  // namespace norvi::ipc
