#pragma once

// The word-count side file's operations (".norvi/word-count.json"): the state, the settings and
// goals, the snapshot the status bar asks for, and the imported writing history. None records a
// history entry.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/records/side_word_count.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

WorkspaceResult<records::WordCountState> get_word_count_state(Workspace& workspace, std::string_view window);
WorkspaceResult<records::WordCountState> set_word_count_settings(Workspace& workspace, std::string_view window,
                                                                 const records::WordCountSettingsPatch& patch);
WorkspaceResult<records::WordCountState> set_writing_goals(Workspace& workspace, std::string_view window,
                                                           const records::WritingGoals& goals);
// Counts the open card, else the shown board, else the latest day's total; never writes.
WorkspaceResult<records::WordCountSnapshot> get_word_count_snapshot(Workspace& workspace, std::string_view window,
                                                                    const records::WordCountContext& context);
WorkspaceResult<records::WordCountState> import_writing_history(Workspace& workspace, std::string_view window,
                                                                const std::vector<records::WritingDay>& days);
WorkspaceResult<records::WordCountState> flag_import_day(Workspace& workspace, std::string_view window,
                                                         std::string_view date, std::int64_t start_words,
                                                         std::int64_t end_words);

}  // namespace norvi::workspace
