#pragma once

// Filling an empty board with the cards of an accepted board proposal: one history step,
// "Generate board from Story", and the words the new cards add recorded as writing activity.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/project.hpp"
#include "core/records/ai_command_args.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/side_word_count.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

// The target board must hold no card and have a column; each card goes to the column named
// exactly like its trimmed `column`, else the first column; a non-blank gaps text becomes a
// last card "Gaps" there. A word-count file that cannot be written after the change is logged.
WorkspaceResult<records::GeneratedBoardResult> generate_board_from_story(
    Workspace& workspace, std::string_view window, std::string_view board_id,
    const std::vector<records::GeneratedBoardApplyCard>& cards, const std::optional<std::string>& gaps_markdown);

}  // namespace norvi::workspace
