#pragma once

// The commands of the application as a whole: the application preferences, the recent
// projects, the folder suggested for new projects, the user interface's usage events, the
// telemetry upload, issue reports and the updater's platform key. None takes a project session.
//
// Each command has a body that takes the command's context and its read arguments and answers
// the value or the error text, and a command function `<name>_command` (ipc/command_wrappers.hpp)
// that reads the arguments of the call, runs the body and answers the call exactly once.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/app_preferences.hpp"
#include "core/records/app_recents.hpp"
#include "core/records/app_windows.hpp"
#include "ipc/app_services.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// --- rules shared with the stores ------------------------------------------------------------

// Font sizes clamped to 8..72, the editor font and the colour theme trimmed (a blank theme is
// the default one), folders trimmed (blank: none), tutorial paths trimmed and blanks dropped;
// fails with "editor font family cannot be empty".
Result<records::AppPreferences> normalize_app_preferences(records::AppPreferences preferences);

// --- bodies ----------------------------------------------------------------------------------

Result<records::AppPreferences> get_app_preferences(const CommandContext& context);
// Normalises and stores the preferences, drops the telemetry queue when telemetry is off,
// tells the other windows "app-preferences-changed" and answers the stored value.
Result<records::AppPreferences> set_app_preferences(const CommandContext& context,
                                                    records::AppPreferences preferences);
// Lays the members of `changes` over the stored preferences in one step of the store (a write
// from another window cannot come between the read and the write), then does what
// set_app_preferences does after storing. A key the preferences do not declare is refused.
Result<records::AppPreferences> update_app_preferences(const CommandContext& context, json::Object changes);
// The stored entries, each marked missing when its folder cannot be looked up now.
Result<std::vector<records::RecentProjectListing>> list_recent_projects(const CommandContext& context);
Result<std::optional<std::string>> get_last_project_path(const CommandContext& context);
Status record_project_opened(const CommandContext& context, const std::string& path,
                             std::optional<std::string> display_name);
// Stores the trimmed path as the last parent folder of a new project; "parent folder cannot be
// empty" for a blank one.
Status record_new_project_parent(const CommandContext& context, std::string_view path);
// The last parent folder, else the default projects folder, when it names an existing folder.
Result<std::optional<std::string>> suggested_new_project_parent(const CommandContext& context);
// Queues the user interface's event when telemetry is on.
Status record_app_event(const CommandContext& context, std::string_view name, const json::Object& props);
Status flush_telemetry(const CommandContext& context);
Status submit_issue_report(const CommandContext& context, const records::IssueReportInput& report);
// Before a window reopens a project's stored tabs: null when it may, else the notice to show
// instead (the run before ended while reopening them). A failure to write the marker is the error.
Result<std::optional<std::string>> begin_tab_reopening(const CommandContext& context);
// The tabs a begin_tab_reopening let reopen are open.
Status finish_tab_reopening(const CommandContext& context);

// "linux-x86_64-deb" for an executable under "/usr", else "linux-x86_64" (always so inside an
// AppImage, whatever the path).
std::string linux_updater_platform_key_body(const CommandContext& context);
std::string linux_updater_platform_key_for(bool in_appimage, const std::optional<std::filesystem::path>& executable);

// --- command functions -----------------------------------------------------------------------

constexpr CommandHandler get_app_preferences_command = &command<get_app_preferences, kNone>;
constexpr CommandHandler set_app_preferences_command =
    &command<set_app_preferences, kApp | kWindow, Arg<"preferences", records::AppPreferences>>;
constexpr CommandHandler update_app_preferences_command =
    &command<update_app_preferences, kApp | kWindow, Arg<"changes", json::Object>>;
constexpr CommandHandler list_recent_projects_command = &command<list_recent_projects, kNone>;
constexpr CommandHandler get_last_project_path_command = &command<get_last_project_path, kNone>;
constexpr CommandHandler record_project_opened_command =
    &command<record_project_opened, kNone, Arg<"path", std::string>, OptArg<"displayName", std::string>>;
constexpr CommandHandler record_new_project_parent_command =
    &command<record_new_project_parent, kNone, Arg<"path", std::string>>;
// Answered by the dispatcher itself; it reads no argument.
constexpr CommandHandler suggested_new_project_parent_command = &command<suggested_new_project_parent, kNone>;
constexpr CommandHandler record_app_event_command =
    &command<record_app_event, kNone, Arg<"name", std::string>, Arg<"props", json::Object>>;
constexpr CommandHandler begin_tab_reopening_command = &command<begin_tab_reopening, kNone>;
constexpr CommandHandler finish_tab_reopening_command = &command<finish_tab_reopening, kNone>;
constexpr CommandHandler linux_updater_platform_key_command = &command<linux_updater_platform_key_body, kNone>;
// Asynchronous commands.
constexpr CommandHandler flush_telemetry_command = &command<flush_telemetry, kNone>;
constexpr CommandHandler submit_issue_report_command =
    &command<submit_issue_report, kNone, Arg<"report", records::IssueReportInput>>;

}  // namespace norvi::ipc
