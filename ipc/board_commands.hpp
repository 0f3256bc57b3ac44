/*
 * Binds the board, column, section and filter commands to handlers that are compile-time
 * constants. Most name a workspace operation directly in workspace_command, followed by
 * descriptors for the arguments read from the call. Creating a board and applying a generated one
 * do more than their operation, so they have bodies of their own and go through `command` with
 * kWindow. The descriptors stand in the order of the parameters they fill, and their quoted names
 * are the keys the caller has to send.
 */
#pragma once

// The commands that change a project's boards, their columns, layouts and section trees, and
// its saved filters. Each
// hands the calling window's label and its arguments to one workspace operation and answers
// the new state or the workspace error text; none tells the other windows (their sessions
// already hold the change).

#include <optional>
#include <string>
#include <vector>

#include "core/base/result.hpp"
#include "core/records/project_wire_board.hpp"
#include "core/records/project_wire_project.hpp"
#include "ipc/command_conventions.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"
#include "core/records/project_wire_filter.hpp"
#include "workspace/board_ops.hpp"
#include "workspace/filter_ops.hpp"
#include "workspace/generated_board_ops.hpp"

namespace norvi::ipc {

// Also records the usage event "board_create" {"template": "blank"} after a success.
Result<records::WorkspaceState> create_board(const CommandContext& context, std::string name,
                                             std::optional<model::BoardRole> role);

// Asynchronous; tells the other windows after a success.
Result<records::GeneratedBoardResult> apply_generated_board(const CommandContext& context, std::string board,
                                                            std::vector<records::GeneratedBoardApplyCard> cards,
                                                            std::optional<std::string> gaps_markdown);

// The three descriptors match the body's parameters after the context: board, cards,
// gaps_markdown. OptArg goes with the std::optional one.
constexpr CommandHandler apply_generated_board_command =
    &command<apply_generated_board, kWindow, Arg<"board", std::string>,
             Arg<"cards", std::vector<records::GeneratedBoardApplyCard>>, OptArg<"gapsMarkdown", std::string>>;
// Bound to the body above and not straight to workspace::create_board, which would lose the usage
// event. The role may be left out here, while update_board_role requires one.
constexpr CommandHandler create_board_command =
    &command<create_board, kWindow, Arg<"name", std::string>, OptArg<"role", model::BoardRole>>;
constexpr CommandHandler rename_board_command =
    workspace_command<&workspace::rename_board, Arg<"board", std::string>, Arg<"name", std::string>>;
// `deleteCards` is a required argument, so each call has to state the choice; no default is set
// here.
constexpr CommandHandler delete_board_command =
    workspace_command<&workspace::delete_board, Arg<"board", std::string>, Arg<"deleteCards", bool>>;
// Takes a list of ids in one call, unlike reorder_column, which names one column and an index.
constexpr CommandHandler reorder_boards_command =
    workspace_command<&workspace::reorder_boards, Arg<"orderedIds", std::vector<std::string>>>;
// No descriptors: the operation gets nothing from the call's arguments.
constexpr CommandHandler reset_board_order_command = workspace_command<&workspace::reset_board_order>;
constexpr CommandHandler update_board_role_command =
    workspace_command<&workspace::update_board_role, Arg<"board", std::string>, Arg<"role", model::BoardRole>>;
constexpr CommandHandler update_board_settings_command =
    workspace_command<&workspace::update_board_settings, Arg<"board", std::string>,
                      Arg<"settings", model::BoardSettings>>;

// The section is optional, so a column can be added by giving just the board and a name.
constexpr CommandHandler add_column_command =
    workspace_command<&workspace::add_column, Arg<"board", std::string>, Arg<"name", std::string>,
                      OptArg<"section", std::string>>;
// All three arguments are strings, so swapping two descriptors would still compile and send the
// values to the wrong parameters.
constexpr CommandHandler rename_column_command =
    workspace_command<&workspace::rename_column, Arg<"board", std::string>, Arg<"column", std::string>,
                      Arg<"name", std::string>>;
constexpr CommandHandler delete_column_command =
    workspace_command<&workspace::delete_column, Arg<"board", std::string>, Arg<"column", std::string>>;
constexpr CommandHandler reorder_column_command =
    workspace_command<&workspace::reorder_column, Arg<"board", std::string>, Arg<"column", std::string>,
                      IndexArg<"index">>;
// The sections arrive as one list, so a layout change is a single operation and not a series of
// column and section calls.
constexpr CommandHandler apply_kanban_layout_command =
    workspace_command<&workspace::apply_kanban_layout, Arg<"board", std::string>,
                      Arg<"sections", std::vector<model::KanbanLayoutSection>>>;

// The new section is placed relative to an existing one, with `above` choosing the side. No name
// is taken; rename_section is the command that accepts one.
constexpr CommandHandler insert_section_command =
    workspace_command<&workspace::insert_section, Arg<"board", std::string>, Arg<"targetSection", std::string>,
                      Arg<"above", bool>>;
constexpr CommandHandler add_section_command = workspace_command<&workspace::add_section, Arg<"board", std::string>>;
// Takes a parent where insert_section takes a neighbour.
constexpr CommandHandler insert_child_section_command =
    workspace_command<&workspace::insert_child_section, Arg<"board", std::string>,
                      Arg<"parentSection", std::string>>;
constexpr CommandHandler rename_section_command =
    workspace_command<&workspace::rename_section, Arg<"board", std::string>, Arg<"section", std::string>,
                      Arg<"name", std::string>>;
constexpr CommandHandler delete_section_command =
    workspace_command<&workspace::delete_section, Arg<"board", std::string>, Arg<"section", std::string>>;

// Filters belong to the project, so none of the filter commands takes a board.
constexpr CommandHandler create_filter_command =
    workspace_command<&workspace::create_filter, Arg<"name", std::string>,
                      Arg<"criteria", std::vector<model::FilterCriterion>>>;
// Name and criteria are both required: to change the criteria alone, the caller still sends the
// current name.
constexpr CommandHandler update_filter_command =
    workspace_command<&workspace::update_filter, Arg<"filter", std::string>, Arg<"name", std::string>,
                      Arg<"criteria", std::vector<model::FilterCriterion>>>;
// Changes the name without the caller having to send the criteria back, so an outdated copy of
// them cannot come in with a rename.
constexpr CommandHandler rename_filter_command =
    workspace_command<&workspace::rename_filter, Arg<"filter", std::string>, Arg<"name", std::string>>;
constexpr CommandHandler delete_filter_command =
    workspace_command<&workspace::delete_filter, Arg<"filter", std::string>>;

}  // namespace norvi::ipc
