/*
 * Runs the two timeline creations that also record a usage event; the event is sent only after the
 * workspace has answered, and the workspace's result goes back to the caller unchanged.
 */
#include "ipc/timeline_commands.hpp"

#include "ipc/app_services.hpp"

namespace norvi::ipc {

Result<records::WorkspaceState> create_timeline(const CommandContext& context, std::string name) {
  Result<records::WorkspaceState> created = workspace_body<&workspace::create_timeline>(context, name);
  if (created) track_app_event(context.services, "timeline_create", json::Value(json::Object{}));
  return created;
}

Result<records::WorkspaceState> create_card_on_timeline(const CommandContext& context, std::string board,
                                                        std::string title) {
  Result<records::WorkspaceState> created =
      workspace_body<&workspace::create_card_on_timeline>(context, board, title);
  // Unlike create_timeline, which records nothing on failure, this hands the error text on as
  // well.
  if (created) {
    track_app_event(context.services, "card_create", json::Value(json::Object{}));
  } else {
    track_command_failure(context.services, "create_card_on_timeline", created.message());
  }
  return created;
}

}  // namespace norvi::ipc
