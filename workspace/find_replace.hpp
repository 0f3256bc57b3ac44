#pragma once

// Find and replace across the window's project. Both refuse with "INDEX_NOT_READY" while the
// index is being built. Find works on a copy with every body loaded and changes nothing; replace
// runs the change road, so the replaced cards are saved together and recorded as one history
// entry, and a failure on the way puts every card file back.

#include <string_view>
#include <vector>

#include "aids/find/find_replace.hpp"
#include "core/records/side_find.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

// The matches of the range, of the list of every match in the project as it is now, with the
// list's length and fingerprint; `first` is told the first matches while the search goes on
// (aids::find_page_in_cards).
WorkspaceResult<records::FindMatchPage> find_in_project(Workspace& workspace, std::string_view window,
                                                        const records::FindRequest& request,
                                                        aids::MatchRange range = {},
                                                        const aids::FirstMatches& first = {});
// Every replaced card is saved and the change is one history entry "Replace in project"; a
// failure on the way leaves every card as it was.
WorkspaceResult<records::ReplaceResult<WorkspaceState>> replace_in_project(Workspace& workspace,
                                                                           std::string_view window,
                                                                           const records::ReplaceRequest& request);

}  // namespace norvi::workspace
