#pragma once

// The status of a window's project index and its rebuild, the queries of the index and the card
// bodies read from their files. The search, the mentions of a source and where a trackable
// appears refuse with "INDEX_NOT_READY" while the index is being built; dismissing and
// undismissing a mention test no readiness.

#include <string>
#include <string_view>
#include <vector>

#include "aids/text/mentions.hpp"
#include "core/records/side_mentions.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

// The status recorded for the folder of the window's project (Workspace::index_states), else
// whether the store finds the index ready.
WorkspaceResult<SearchIndexStatus> search_index_status(Workspace& workspace, std::string_view window);
// Rebuilds the window's project index from a copy (the index worker's call). A change saved
// while the rebuild runs is not lost: the rebuild is repeated from the current project.
WorkspaceStatus rebuild_search_index(Workspace& workspace, std::string_view window);
// Refuses with "INDEX_NOT_READY" while the window's project index is being built.
WorkspaceStatus refuse_while_building(Workspace& workspace, std::string_view window);

WorkspaceResult<std::vector<CardSearchHit>> search_cards(Workspace& workspace, std::string_view window,
                                                         std::string_view query);
WorkspaceResult<std::vector<aids::MentionPosting>> mentions_for_source(Workspace& workspace, std::string_view window,
                                                                       std::string_view source);
WorkspaceResult<std::vector<aids::MentionPosting>> appears_in(Workspace& workspace, std::string_view window,
                                                              std::string_view trackable);
WorkspaceStatus dismiss_mention(Workspace& workspace, std::string_view window,
                                const records::MentionDismissal& dismissal);
WorkspaceStatus undismiss_mention(Workspace& workspace, std::string_view window,
                                  const records::MentionDismissal& dismissal);
// The body held in memory, else the card file's ("card not found" for an unknown id).
WorkspaceResult<std::string> load_card_body(Workspace& workspace, std::string_view window, std::string_view card);
WorkspaceResult<std::vector<CardBodyEntry>> load_card_bodies(Workspace& workspace, std::string_view window,
                                                             const std::vector<std::string>& cards);
// The path of the file that holds the card, found by the id inside it: a file whose name is not
// its title's (a second card of one title, a file received or renamed by hand) is the card's all
// the same. "card not found" for an unknown id, "card <id> has no markdown file" for a card
// without one.
WorkspaceResult<std::string> card_file_path(Workspace& workspace, std::string_view window, std::string_view card);

}  // namespace norvi::workspace
