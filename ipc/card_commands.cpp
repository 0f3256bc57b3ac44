/*
 * Carries out the card and field commands, each by one workspace operation run through
 * on_workspace, which answers an error without calling the operation when no workspace is
 * provided. The lambda has finished before on_workspace returns, so it may capture the by-value
 * arguments by reference. Around that result sit two wrappers, refreshing_others for the other
 * windows and tracked for usage events; both act only on success and hand the result on unchanged.
 * Bodies that skip refreshing_others send no refresh themselves, except a draft save that met a
 * change made elsewhere.
 */
#include "ipc/card_commands.hpp"

#include <span>
#include <utility>

#include "ipc/app_services.hpp"
#include "ipc/command_conventions.hpp"
#include "workspace/attachment_ops.hpp"
#include "workspace/card_ops.hpp"
#include "workspace/field_ops.hpp"

namespace norvi::ipc {

namespace {

constexpr std::string_view kCardLeftBoard = "card-left-board";

// An empty object, not null, so an event without details still carries the JSON shape that
// create_project_field fills with one entry.
json::Value no_props() { return json::Value(json::Object{}); }

// After a success: records the usage event with no properties.
template <class T>
Result<T> tracked(const CommandContext& context, std::string_view event, Result<T> result) {
  if (result) track_app_event(context.services, event, no_props());
  return result;
}

}  // namespace

// Reports both outcomes: a failure under the command's name with its error text, a success as one
// usage event. No refresh is sent from here; the calling window gets the new state as its answer.
Result<WorkspaceState> create_card(const CommandContext& context, std::string board, std::string column,
                                   std::string title) {
  Result<WorkspaceState> created = on_workspace(
      context, [&](auto& w) { return workspace::create_card(w, context.window_label, board, column, title); });
  if (!created) {
    track_command_failure(context.services, "create_card", created.message());
    return created;
  }
  return tracked(context, "card_create", std::move(created));
}

// Saves through the same workspace::update_card as the command below, but answers a small record
// in place of the whole state. The operation fills `met` when the card had changed elsewhere, and
// that also decides the refresh: a save that leaves it empty signals no other window, so ordinary
// typing does not make them all read their state again.
Result<records::CardDraftSaved> persist_card_draft(const CommandContext& context, std::string card,
                                                   std::string title, std::string body, model::CardFields fields,
                                                   std::optional<records::CardText> base) {
  std::optional<records::CardChangedElsewhere> met;
  Result<WorkspaceState> saved = on_workspace(context, [&](auto& w) {
    // The base goes in as a pointer: null writes the whole card, otherwise it points into this
    // call's own `base`, which outlives the operation.
    return workspace::update_card(w, context.window_label, card, title, body, fields, base ? &*base : nullptr, &met);
  });
  if (!saved) return saved.error();
  records::CardDraftSaved answer;
  // With no open project in the saved state the three flags keep their defaults, and the save
  // still answers as a success.
  if (const auto* open = saved->open()) {
    answer.can_undo = open->history.can_undo;
    answer.can_redo = open->history.can_redo;
    answer.newer_format = open->history.newer_format;
  }
  // The card's version from elsewhere is the other windows' news too.
  if (met) emit_to_other_windows(context, kWorkspaceRefresh, context.window_label);
  answer.changed_elsewhere = std::move(met);
  return answer;
}

// Passes no slot for a change met elsewhere, so the answer does not single one out; every
// successful save refreshes the other windows and answers the full state.
Result<WorkspaceState> update_card(const CommandContext& context, std::string card, std::string title,
                                   std::string body, model::CardFields fields,
                                   std::optional<records::CardText> base) {
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             return workspace::update_card(w, context.window_label, card, title, body, fields,
                                                           base ? &*base : nullptr);
                           }));
}

// Board, card and column are all strings, so the compiler cannot catch a swap: the order here must
// match both the operation's parameters and the Arg list of move_card_command. Note that
// place_card takes the column before the card.
Result<WorkspaceState> move_card(const CommandContext& context, std::string board, std::string card,
                                 std::string column, std::uint64_t index) {
  return on_workspace(
      context, [&](auto& w) { return workspace::move_card(w, context.window_label, board, card, column, index); });
}

Result<WorkspaceState> place_card(const CommandContext& context, std::string board, std::string column,
                                  std::string card) {
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             return workspace::place_card(w, context.window_label, board, column, card);
                           }));
}

Result<WorkspaceState> unplace_card(const CommandContext& context, std::string board, std::string card) {
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             return workspace::unplace_card(w, context.window_label, board, card);
                           }));
}

// Two signals follow a successful move: the refresh to the other windows, then card-left-board to
// every window, the caller included. Moving card "c1" from board "b1" to "b2" sends {"board":
// "b1", "card": "c1"}, naming the board left and not the destination.
Result<WorkspaceState> move_card_to_board(const CommandContext& context, std::string from_board, std::string card,
                                          std::string to_board, std::string column, std::uint64_t index) {
  Result<WorkspaceState> moved = refreshing_others(
      context, on_workspace(context, [&](auto& w) {
        return workspace::move_card_to_board(w, context.window_label, from_board, card, to_board, column, index);
      }));
  if (moved) {
    // Both strings are still intact here because the lambda passed them on as lvalues; moving them
    // into the operation would empty this payload.
    const std::string payload = json::to_compact(records::CardLeftBoardPayload{from_board, card});
    try {
      context.events.emit_all(std::string(kCardLeftBoard), payload);
    } catch (...) {
      // A window that cannot be told keeps its card open; the move stands.
    }
  }
  return moved;
}

// Reads from the inside out: the card is trashed, the other windows are refreshed, then the usage
// event is recorded. An error passes through both wrappers and triggers neither.
Result<WorkspaceState> trash_card(const CommandContext& context, std::string card) {
  return tracked(context, "card_trash",
                 refreshing_others(context, on_workspace(context, [&](auto& w) {
                                     return workspace::trash_card(w, context.window_label, card);
                                   })));
}

// Both wrappers are templates over the value type, so they carry a SplitCardResult as they do a
// state. An absent placement_board reaches the operation as none; no board is chosen here.
Result<records::SplitCardResult> split_card(const CommandContext& context, std::string source,
                                            std::string prefix_body, std::string suffix_body,
                                            std::optional<std::string> placement_board) {
  return tracked(context, "card_split", refreshing_others(context, on_workspace(context, [&](auto& w) {
                                          return workspace::split_card(w, context.window_label, source, prefix_body,
                                                              suffix_body, placement_board);
                                        })));
}

// The text to restore comes from the caller, since split_card keeps nothing here to undo from.
Result<WorkspaceState> undo_split_card(const CommandContext& context, std::string source, std::string new_card,
                                       std::string restored_body) {
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             return workspace::undo_split_card(w, context.window_label, source, new_card,
                                                               restored_body);
                           }));
}

Result<WorkspaceState> update_card_field(const CommandContext& context, std::string card, std::string field,
                                         model::FieldValue value) {
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             return workspace::update_card_field(w, context.window_label, card, field, value);
                           }));
}

Result<WorkspaceState> update_card_formatting(const CommandContext& context, std::string card,
                                              model::CardFormatting formatting) {
  return on_workspace(
      context, [&](auto& w) { return workspace::update_card_formatting(w, context.window_label, card, formatting); });
}

// Both ids go to the operation in one call. A key that is missing and one sent as null both arrive
// as none, so the two cannot be told apart here.
Result<WorkspaceState> update_card_face_style(const CommandContext& context, std::string card,
                                              std::optional<std::string> face_color_id,
                                              std::optional<std::string> face_gradient_id) {
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             return workspace::update_card_face_style(w, context.window_label, card, face_color_id,
                                                             face_gradient_id);
                           }));
}

// The span only views `bytes`, which this call owns, so it is valid during the operation and must
// not be kept after it. Empty input is passed on as an empty span.
Result<WorkspaceState> set_card_image(const CommandContext& context, std::string card, std::string file_name,
                                      std::vector<std::uint8_t> bytes) {
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             return workspace::set_card_image(w, context.window_label, card, file_name,
                                                              std::span<const std::uint8_t>(bytes));
                           }));
}

Result<WorkspaceState> clear_card_image(const CommandContext& context, std::string card) {
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             return workspace::clear_card_image(w, context.window_label, card);
                           }));
}

// Takes no card and answers a string, not a state, so the calling page learns nothing of the
// workspace from the answer while the other windows are told to read theirs again.
Result<std::string> store_card_attachment(const CommandContext& context, std::string file_name,
                                          std::vector<std::uint8_t> bytes) {
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             return workspace::store_card_attachment(w, context.window_label, file_name,
                                                                     std::span<const std::uint8_t>(bytes));
                           }));
}

// A successful Status carries no value, so the page receives null.
Status open_attachment_externally(const CommandContext& context, std::string relative_path) {
  return on_workspace(
      context, [&](auto& w) { return workspace::open_attachment_externally(w, context.window_label, relative_path); });
}

// A field created with the label "Mood" records {"field_id": "Mood"}: the property holds the label
// as sent, copied once the operation has succeeded.
Result<WorkspaceState> create_project_field(const CommandContext& context, std::string label,
                                            model::FieldKind kind) {
  Result<WorkspaceState> created = on_workspace(
      context, [&](auto& w) { return workspace::create_project_field(w, context.window_label, label, kind); });
  if (created) {
    json::Object props;
    props.set("field_id", json::Value(label));
    track_app_event(context.services, "field_used", json::Value(std::move(props)));
  }
  return created;
}

Result<WorkspaceState> rename_project_field(const CommandContext& context, std::string key, std::string label) {
  return on_workspace(context,
                      [&](auto& w) { return workspace::rename_project_field(w, context.window_label, key, label); });
}

}  // namespace norvi::ipc
