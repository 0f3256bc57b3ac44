#pragma once

// The reading side of a history folder, as HistoryBrowser answers it (history_browser.hpp):
// every call reads the folder afresh, looking operations up on the operations index's
// connections kept in `index_connections` (history_index.hpp; none: each closes after use).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "history/browse/history_browser.hpp"

namespace norvi::sqlite {
class ConnectionCache;
}

namespace norvi::history {

// HistoryBrowser::list_timeline. What each step changed is taken from the index database's
// record of it where it names the step's states, else found from them and added to the record.
HistoryResult<std::vector<HistoryEntry>> read_history_timeline(const std::filesystem::path& root,
                                                               sqlite::ConnectionCache* index_connections = nullptr);
// HistoryBrowser::project_at_history_point.
HistoryResult<ProjectSnapshot> read_history_point(const std::filesystem::path& root, std::string_view entry,
                                                  sqlite::ConnectionCache* index_connections = nullptr);
// The name of a new snapshot tag, trimmed: "a snapshot needs a name" when blank, or the length
// rule's message.
HistoryResult<std::string> snapshot_tag_name(std::string_view name);
// Tags the state the cursor of `origin_id` stands on, or, when it stands on none, the state
// `current` answers, stored in full. The history folder is prepared.
HistoryResult<HistoryEntry> tag_history_state(const std::filesystem::path& root, std::string_view origin_id,
                                                       const std::string& name,
                                                       const std::function<HistoryResult<ProjectSnapshot>()>& current,
                                                       sqlite::ConnectionCache* index_connections = nullptr);
// HistoryBrowser::search_history.
HistoryResult<std::vector<HistorySearchHit>> search_history_texts(const std::filesystem::path& root,
                                                                           std::string_view phrase);
// HistoryBrowser::copy_history_to_project, the new cursor being of `origin_id`.
HistoryStatus copy_history_into(const std::filesystem::path& root, std::string_view origin_id, std::string_view entry,
                                const std::filesystem::path& target,
                                sqlite::ConnectionCache* index_connections = nullptr);

}  // namespace norvi::history
