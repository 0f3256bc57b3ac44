/*
 * Gives two board commands the steps they need beyond their workspace operation: one records a
 * usage event, the other passes its result through refreshing_others.
 */
#include "ipc/board_commands.hpp"

#include <utility>

#include "ipc/app_services.hpp"

namespace norvi::ipc {

Result<records::WorkspaceState> create_board(const CommandContext& context, std::string name,
                                             std::optional<model::BoardRole> role) {
  Result<records::WorkspaceState> created = workspace_body<&workspace::create_board>(context, name, role);
  // A failed creation skips the event and goes back to the caller unchanged.
  if (created) {
    json::Object props;
    props.set("template", json::Value("blank"));
    track_app_event(context.services, "board_create", json::Value(std::move(props)));
  }
  return created;
}

Result<records::GeneratedBoardResult> apply_generated_board(const CommandContext& context, std::string board,
                                                            std::vector<records::GeneratedBoardApplyCard> cards,
                                                            std::optional<std::string> gaps_markdown) {
  // The operation is an argument here, so it has finished before refreshing_others starts and
  // receives its result.
  return refreshing_others(context,
                           workspace_body<&workspace::generate_board_from_story>(context, board, cards, gaps_markdown));
}

}  // namespace norvi::ipc
