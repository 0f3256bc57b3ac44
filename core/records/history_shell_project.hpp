#pragma once

// Between a project in memory and the shell of its snapshots. The shell carries the project's
// id, its settings block and the ids of its cards, boards and saved filters; the records
// themselves are snapshot objects of their own ("card/", "board/", "filter/", "fields"), read
// and written with the project records' declarations.

#include "core/model/project.hpp"
#include "core/records/history_records.hpp"

namespace norvi::records {

// The shell of a project: its id and settings, and the ids of its cards, boards and saved
// filters in list order.
HistoryShell history_shell_from_project(const model::Project& project);

// Whether the shell is the project's (equal to history_shell_from_project(project)), told
// without copying the project's ids.
bool history_shell_describes(const HistoryShell& shell, const model::Project& project);
// The same but for the card ids, which the caller knows to be the shell's.
bool history_shell_describes_beside_cards(const HistoryShell& shell, const model::Project& project);

// Gives `project` the shell's id and settings block, member by member (an absent optional
// setting of the shell leaves the project without it). The lists of cards, boards, filters and
// fields are not touched: the caller rebuilds them from the objects the shell's id lists name.
void apply_history_shell_settings(const HistoryShell& shell, model::Project& project);

// Copies the settings block (the shell's settings: name, default board, the layout flags,
// comment shortcuts, colour theme, cover image and board order) from one project to another;
// the id and the lists stay.
void copy_history_settings(const model::Project& from, model::Project& to);

}  // namespace norvi::records
