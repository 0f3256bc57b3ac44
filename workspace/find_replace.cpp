// Find and replace across the window's project. Find works on a copy with every body loaded,
// changes nothing and answers one page of its list; replace runs the change road, so the
// replaced cards are saved together and recorded as one history entry, and a failure on the way
// puts every card file back.

#include <utility>

#include "aids/find/find_replace.hpp"
#include "workspace/find_replace.hpp"
#include "workspace/search_index.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::guarded;

inline constexpr std::string_view kReplaceLabel = "Replace in project";

WorkspaceResult<records::FindMatchPage> find_in_project(Workspace& workspace, std::string_view window,
                                                        const records::FindRequest& request, aids::MatchRange range,
                                                        const aids::FirstMatches& first) {
  if (WorkspaceStatus ready = refuse_while_building(workspace, window); !ready) return ready.error();
  return guarded([&]() -> WorkspaceResult<records::FindMatchPage> {
    fs::path root;
    model::Project copy;
    if (WorkspaceStatus read =
            workspace.read_session(window,
                                   [&](const fs::path& session_root, const model::Project& project) -> WorkspaceStatus {
                                     root = session_root;
                                     copy = project;
                                     return {};
                                   });
        !read) {
      return read.error();
    }
    if (store::StoreStatus hydrated = workspace.store().hydrate_card_bodies(root, copy); !hydrated) {
      return hydrated.error();
    }
    return aids::find_page_in_cards(copy, request, range, first);
  });
}

WorkspaceResult<records::ReplaceResult<WorkspaceState>> replace_in_project(Workspace& workspace,
                                                                           std::string_view window,
                                                                           const records::ReplaceRequest& request) {
  if (WorkspaceStatus ready = refuse_while_building(workspace, window); !ready) return ready.error();
  std::uint64_t replaced = 0;
  WorkspaceResult<WorkspaceState> state = workspace.run_change(
      window,
      [&](model::Project& project) {
        replaced = aids::replace_in_cards(project, request);
        return WorkspaceStatus{};
      },
      ChangeOptions::recorded(kReplaceLabel));
  if (!state) return state.error();
  return records::ReplaceResult<WorkspaceState>{std::move(state).value(), replaced};
}

}  // namespace norvi::workspace
