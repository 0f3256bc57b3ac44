#pragma once

// The workspace operations on the field catalogue, a card's field values, and how a card is
// presented: its formatting and the colour and gradient of its face. Each runs the change road
// and answers the window's new state; a refused operation saves nothing and records nothing.

#include <optional>
#include <string>
#include <string_view>

#include "core/model/card.hpp"
#include "core/model/project.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

WorkspaceResult<WorkspaceState> create_project_field(Workspace& workspace, std::string_view window,
                                                     std::string_view label, const model::FieldKind& kind);
WorkspaceResult<WorkspaceState> rename_project_field(Workspace& workspace, std::string_view window,
                                                     std::string_view key, std::string_view label);
// A change of the card's counted words is added to the folder's writing activity.
WorkspaceResult<WorkspaceState> update_card_field(Workspace& workspace, std::string_view window,
                                                  std::string_view card, std::string_view field,
                                                  const model::FieldValue& value);
WorkspaceResult<WorkspaceState> update_card_formatting(Workspace& workspace, std::string_view window,
                                                       std::string_view card, model::CardFormatting formatting);
WorkspaceResult<WorkspaceState> update_card_face_style(Workspace& workspace, std::string_view window,
                                                       std::string_view card,
                                                       const std::optional<std::string>& face_color_id,
                                                       const std::optional<std::string>& face_gradient_id);

}  // namespace norvi::workspace
