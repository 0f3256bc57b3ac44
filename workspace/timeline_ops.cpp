// Timeline boards: making them, labels and periods, cards on them, their view settings and the
// timeline built from an accepted draft.

#include "workspace/timeline_ops.hpp"

#include <utility>

#include "workspace/board_ops.hpp"

namespace norvi::workspace {

namespace {

// Runs one rule of the board with the id ("board not found" when there is none).
template <class Edit>
WorkspaceResult<WorkspaceState> edit_timeline(Workspace& workspace, std::string_view window,
                                              std::string_view history_label, std::string_view board_id, Edit edit) {
  // The edit works straight on the project that run_change hands to the callback. Its lambdas
  // capture the caller's string views and optionals by reference, so those must stay valid until
  // run_change has answered.
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> board = find_board(project, board_id);
    if (!board) return board.error();
    // The first star opens the result, which was tested just above, and the second follows the
    // board pointer inside it. from_status turns the model's own status into the workspace's.
    return from_status(edit(**board));
  }, ChangeOptions::recorded(history_label));
}

// Shared body of place_card_on_timeline and move_timeline_card, which differ in nothing but the
// history label they pass.
WorkspaceResult<WorkspaceState> place_existing_card(Workspace& workspace, std::string_view window,
                                                    std::string_view history_label, std::string_view board_id,
                                                    std::string_view card_id,
                                                    const std::optional<std::string>& before_item_id) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    // place_card_on_timeline_board looks up the board but not the card, so an id that names no
    // card is refused here, before the board is touched.
    if (project.card_by_id(card_id) == nullptr) return WorkspaceError::message("card not found");
    return from_status(place_card_on_timeline_board(project, board_id, card_id, before_item_id));
  }, ChangeOptions::recorded(history_label));
}

}  // namespace

// The name is settled before the change begins: a name that required_name refuses returns its
// error without run_change being called at all.
WorkspaceResult<WorkspaceState> create_timeline(Workspace& workspace, std::string_view window, std::string_view name) {
  WorkspaceResult<std::string> trimmed = required_name("Timeline", name);
  if (!trimmed) return trimmed.error();
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    // The unique name is asked for inside the callback, so it is judged against the boards of the
    // very project the new one is pushed to.
    project.push_board(model::Board::new_timeline(project.unique_board_name(*trimmed)));
    return {};
  }, ChangeOptions::recorded("Create timeline"));
}

// `before_item_id` goes to the board's rule as it came. The model answers a string on success
// while edit_timeline expects a plain status, so the lambda turns one into the other.
WorkspaceResult<WorkspaceState> add_timeline_label(Workspace& workspace, std::string_view window,
                                                   std::string_view board_id, std::string_view text,
                                                   const std::optional<std::string>& before_item_id) {
  return edit_timeline(workspace, window, "Add timeline label", board_id, [&](model::Board& board) -> Status {
    // The string answered for the new label is dropped; a caller finds the label in the state that
    // comes back.
    Result<std::string> added = board.add_timeline_label(text, before_item_id);
    if (!added) return added.error();
    return {};
  });
}

// Any refusal of the id or the text comes from the board's own rule; nothing is checked here
// beyond finding the board.
WorkspaceResult<WorkspaceState> rename_timeline_label(Workspace& workspace, std::string_view window,
                                                      std::string_view board_id, std::string_view label_id,
                                                      std::string_view text) {
  return edit_timeline(workspace, window, "Rename timeline label", board_id,
                       [&](model::Board& board) { return board.rename_timeline_label(label_id, text); });
}

// The period is named by the id of its label, and the board's rule decides what moves along with
// it.
WorkspaceResult<WorkspaceState> move_timeline_period(Workspace& workspace, std::string_view window,
                                                     std::string_view board_id, std::string_view label_id,
                                                     const std::optional<std::string>& before_item_id) {
  return edit_timeline(workspace, window, "Move timeline period", board_id,
                       [&](model::Board& board) { return board.move_timeline_period(label_id, before_item_id); });
}

// Changes the project in memory and neither saves nor records, so it can be one step inside a
// larger change, as in create_card_on_timeline. The card id is not looked up here:
// place_existing_card tests it first, and create_card_on_timeline has just pushed the card.
Status place_card_on_timeline_board(model::Project& project, std::string_view board_id, std::string_view card_id,
                                    const std::optional<std::string>& before_item_id) {
  model::Board* board = project.board_by_id(board_id);
  if (board == nullptr) return make_error("board not found");
  // Placing comes first because it can be refused: the return then leaves the card's story date as
  // it was.
  if (Status placed = board->place_card_on_timeline(card_id, before_item_id); !placed) return placed;
  project.ensure_card_story_date(card_id);
  return {};
}

WorkspaceResult<WorkspaceState> place_card_on_timeline(Workspace& workspace, std::string_view window,
                                                       std::string_view board_id, std::string_view card_id,
                                                       const std::optional<std::string>& before_item_id) {
  return place_existing_card(workspace, window, "Place card on timeline", board_id, card_id, before_item_id);
}

WorkspaceResult<WorkspaceState> move_timeline_card(Workspace& workspace, std::string_view window,
                                                   std::string_view board_id, std::string_view card_id,
                                                   const std::optional<std::string>& before_item_id) {
  return place_existing_card(workspace, window, "Move timeline card", board_id, card_id, before_item_id);
}

// Making the card and placing it happen in one callback, so they form a single change under a
// single history label. The title is checked beforehand, as in create_timeline.
WorkspaceResult<WorkspaceState> create_card_on_timeline(Workspace& workspace, std::string_view window,
                                                        std::string_view board_id, std::string_view title) {
  WorkspaceResult<std::string> trimmed = required_name("Card", title);
  if (!trimmed) return trimmed.error();
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    // The card has to be in the project before it is placed; push_card answers the id that the
    // placement needs.
    const std::string card = project.push_card(model::Card::create(*trimmed));
    // No item to stand before means the end of the timeline. A missing board is noticed here,
    // after the card was pushed, so the error must reach run_change for the whole change to be
    // refused, card included.
    return from_status(place_card_on_timeline_board(project, board_id, card, std::nullopt));
  }, ChangeOptions::recorded("Create timeline card"));
}

// Replaces all three view settings together, so a caller who wants to change one must pass the
// current values of the other two.
WorkspaceResult<WorkspaceState> update_timeline_view(Workspace& workspace, std::string_view window,
                                                     std::string_view board_id, model::TimelineOrientation orientation,
                                                     double zoom,
                                                     const std::optional<model::TimelineFieldFilter>& field_filter) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    model::Board* board = project.board_by_id(board_id);
    // A board that exists but has no timeline part gets the same answer as an unknown id, which
    // also keeps the assignments below from reaching into an empty optional.
    if (board == nullptr || !board->timeline) return WorkspaceError::message("timeline board not found");
    board->timeline->orientation = orientation;
    board->timeline->zoom = zoom;
    // An empty `field_filter` is assigned like any other value and so clears the filter the board
    // had.
    board->timeline->field_filter = field_filter;
    return {};
  }, ChangeOptions::aligned());
}

// One change has to yield two things: the state, which run_change answers, and the new board's id
// with the draft's issues, which the callback alone sees. The callback leaves the latter in
// `applied`.
WorkspaceResult<records::TimelineApplyResult> apply_generated_timeline(Workspace& workspace, std::string_view window,
                                                                       std::string_view source_board_id,
                                                                       const model::TimelineDraft& draft) {
  model::AppliedTimeline applied;
  WorkspaceResult<WorkspaceState> state =
      workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
        Result<model::AppliedTimeline> made = project.apply_timeline_draft(source_board_id, draft);
        if (!made) return made.error();
        // Filled after the draft was accepted; a refused draft returns above and leaves `applied`
        // in its default form.
        applied = std::move(made).value();
        return {};
      }, ChangeOptions::recorded("Generate timeline"));
  // Tested before `applied` is used: the callback may have filled it although the change failed
  // afterwards, and its board id would then name a board that was not kept.
  if (!state) return state.error();
  return records::TimelineApplyResult{std::move(state).value(), std::move(applied.board_id),
                                      std::move(applied.issues)};
}

}  // namespace norvi::workspace
