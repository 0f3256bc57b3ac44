#pragma once

// The workspace operations on timeline boards: making one, its labels and periods, the cards
// placed on it, its view settings, and the timeline built from an accepted draft. Each runs the
// change road around one rule of the project model; a refused operation saves and records
// nothing. The view settings are settings-like: saved with the history cursor aligned.

#include <optional>
#include <string>
#include <string_view>

#include "core/model/project.hpp"
#include "core/records/project_wire_project.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

WorkspaceResult<WorkspaceState> create_timeline(Workspace& workspace, std::string_view window, std::string_view name);

WorkspaceResult<WorkspaceState> add_timeline_label(Workspace& workspace, std::string_view window,
                                                   std::string_view board_id, std::string_view text,
                                                   const std::optional<std::string>& before_item_id);
WorkspaceResult<WorkspaceState> rename_timeline_label(Workspace& workspace, std::string_view window,
                                                      std::string_view board_id, std::string_view label_id,
                                                      std::string_view text);
WorkspaceResult<WorkspaceState> move_timeline_period(Workspace& workspace, std::string_view window,
                                                     std::string_view board_id, std::string_view label_id,
                                                     const std::optional<std::string>& before_item_id);

// Puts the card in front of the item (none: at the end), taking it from where it stood on that
// timeline, and gives it a "Story date" value (the field made when the project lacks it).
Status place_card_on_timeline_board(model::Project& project, std::string_view board_id, std::string_view card_id,
                                    const std::optional<std::string>& before_item_id);

// One operation under two history labels: a card new to the timeline, and a card moved on it.
WorkspaceResult<WorkspaceState> place_card_on_timeline(Workspace& workspace, std::string_view window,
                                                       std::string_view board_id, std::string_view card_id,
                                                       const std::optional<std::string>& before_item_id);
WorkspaceResult<WorkspaceState> move_timeline_card(Workspace& workspace, std::string_view window,
                                                   std::string_view board_id, std::string_view card_id,
                                                   const std::optional<std::string>& before_item_id);
WorkspaceResult<WorkspaceState> create_card_on_timeline(Workspace& workspace, std::string_view window,
                                                        std::string_view board_id, std::string_view title);
WorkspaceResult<WorkspaceState> update_timeline_view(Workspace& workspace, std::string_view window,
                                                     std::string_view board_id, model::TimelineOrientation orientation,
                                                     double zoom,
                                                     const std::optional<model::TimelineFieldFilter>& field_filter);

// A new timeline board from a draft made of the Story board `source_board_id`.
WorkspaceResult<records::TimelineApplyResult> apply_generated_timeline(Workspace& workspace, std::string_view window,
                                                                       std::string_view source_board_id,
                                                                       const model::TimelineDraft& draft);

}  // namespace norvi::workspace
