#pragma once

// The project's settings, its cover and the screenplay mode. Each is saved with the history
// cursor aligned (no undo step) and answers the window's new state.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "workspace/workspace.hpp"

namespace norvi::workspace {

WorkspaceResult<WorkspaceState> update_project_settings(
    Workspace& workspace, std::string_view window, std::string_view name,
    const std::optional<std::string>& default_board_id, bool always_open_cards_as_tabs,
    bool industry_screenplay_typography, std::string_view line_breaks, bool paragraph_indent,
    std::string_view page_width, const std::optional<std::string>& color_theme_id,
    std::optional<bool> comment_shortcuts);
WorkspaceResult<WorkspaceState> set_screenplay_mode(Workspace& workspace, std::string_view window, bool enabled);
WorkspaceResult<WorkspaceState> set_project_cover(Workspace& workspace, std::string_view window,
                                                  std::string_view file_name, std::span<const std::uint8_t> bytes);
WorkspaceResult<WorkspaceState> clear_project_cover(Workspace& workspace, std::string_view window);

}  // namespace norvi::workspace
