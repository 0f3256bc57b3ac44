/*
 * Holds the bodies of the application commands: preferences, recent projects, tab reopening,
 * telemetry, issue reports and the updater's platform key. Each finds its service through the
 * command context and returns an error when it is missing. Preferences written by these commands
 * pass through one normalising function before they reach the store, and the two commands that set
 * or update them then share a last step that tells the other windows. Usage events depend on the
 * stored telemetry setting, which is read afresh for each event. Failure messages are reduced to a
 * few classes before they are recorded.
 */
#include "ipc/app_commands.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"
#include "ipc/command_conventions.hpp"
#include "ipc/services.hpp"
#include "platform/files.hpp"

namespace norvi::ipc {

namespace fs = std::filesystem;

// --- store errors ----------------------------------------------------------------------------

std::string error_text(const PreferencesError& error) {
  return (error.kind == StoreErrorKind::read ? "cannot read preferences: " : "cannot save preferences: ") +
         error.detail;
}

// Reads, changes and writes in that order, and answers the record that was written. When `change`
// refuses, nothing is written and its message comes back as a save error, which error_text
// prefixes: "editor font family cannot be empty" would read "cannot save preferences: editor font
// family cannot be empty". A caller that wants the bare words must keep them itself, as
// update_app_preferences does.
Result<records::AppPreferences, PreferencesError> PreferencesStore::update(const Change& change) {
  auto stored = get();
  if (!stored) return stored.error();
  auto changed = change(std::move(stored).value());
  if (!changed) return PreferencesError{StoreErrorKind::save, changed.message()};
  if (auto written = set(*changed); !written) return written.error();
  return std::move(changed).value();
}

std::string error_text(const RecentsError& error) {
  return (error.kind == StoreErrorKind::read ? "cannot read recent projects: " : "cannot save recent projects: ") +
         error.detail;
}

// --- save-error classes ----------------------------------------------------------------------

namespace {

struct SaveErrorClass {
  std::string_view name;
  std::array<std::string_view, 3> words;  // empty words match nothing
};

// The order of the rows matters, since the first row with a matching word wins: "access denied,
// file in use" is "file_in_use", not "permission". Words must be written in lower case because
// they are compared with lowered text.
constexpr std::array<SaveErrorClass, 4> kSaveErrorClasses{{
    {"disk_full", {"space", "no space", "28"}},
    {"file_in_use", {"in use", "sharing", "lock"}},
    {"permission", {"permission", "denied", "access"}},
    {"conflict", {"conflict", "", ""}},
}};

}  // namespace

// Matches words anywhere in the message, ignoring ASCII case: "Permission denied" is lowered and
// gives "permission", and a text no row matches gives "save_failed". The answer views a string
// literal, so it stays valid after the call.
std::string_view classify_save_error(std::string_view error_text) {
  std::string lowered;
  base::push_ascii_lowercase(error_text, lowered);
  for (const SaveErrorClass& row : kSaveErrorClasses) {
    for (std::string_view word : row.words) {
      // The test for an empty word is needed because find("") succeeds in any string; without it
      // the padding of the last row would turn each unmatched error into "conflict".
      if (!word.empty() && lowered.find(word) != std::string::npos) return row.name;
    }
  }
  return "save_failed";
}

// --- usage events of the command functions ---------------------------------------------------

void track_app_event(const Services& services, std::string_view name, const json::Value& props) {
  // Usage events never make a command fail. With a service missing, preferences that cannot be
  // read or telemetry switched off, the event is dropped silently, and the result of queueing it
  // is ignored too. record_app_event is the variant that reports such errors.
  if (!services.preferences || !services.diagnostics) return;
  auto preferences = services.preferences->get();
  if (!preferences || !preferences->telemetry_enabled) return;
  static const json::Object kNoProps;
  (void)services.diagnostics->enqueue_telemetry_event(name, props.is_object() ? props.as_object() : kNoProps);
}

void track_command_failure(const Services& services, std::string_view command, std::string_view error_text) {
  json::Object props;
  props.set("command", json::Value(command));
  // Only the class goes into the event, not the message, so a path or name within the error text
  // is not recorded.
  props.set("error_class", json::Value(classify_save_error(error_text)));
  track_app_event(services, "command_failed", json::Value(std::move(props)));
}

// --- preferences rules -----------------------------------------------------------------------

namespace {

constexpr std::uint32_t kMinFontSizePt = 8;
constexpr std::uint32_t kMaxFontSizePt = 72;

std::string trimmed(std::string_view text) { return std::string(model::trim_white_space(text)); }

// The trimmed folder, none when nothing is left.
std::optional<std::string> trimmed_folder(const std::optional<std::string>& folder) {
  if (!folder) return std::nullopt;
  std::string text = trimmed(*folder);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

// Repairs what it can and refuses one thing only, a font family that is blank after trimming. A
// blank theme falls back to the default, and a blank folder becomes none. Callers must store the
// returned record, not the one they passed in.
Result<records::AppPreferences> normalize_app_preferences(records::AppPreferences p) {
  // Sizes out of range are pulled to the nearest limit rather than refused: 4 becomes 8 and 100
  // becomes 72.
  p.application_font_size_pt = std::clamp(p.application_font_size_pt, kMinFontSizePt, kMaxFontSizePt);
  p.editor_font_size_pt = std::clamp(p.editor_font_size_pt, kMinFontSizePt, kMaxFontSizePt);
  p.editor_font_family = trimmed(p.editor_font_family);
  if (p.editor_font_family.empty()) return make_error("editor font family cannot be empty");
  p.color_theme_id = trimmed(p.color_theme_id);
  if (p.color_theme_id.empty()) p.color_theme_id = records::default_color_theme_id();
  p.default_projects_folder = trimmed_folder(p.default_projects_folder);
  p.last_new_project_parent_folder = trimmed_folder(p.last_new_project_parent_folder);
  // Blank paths are dropped; the rest keep their order, and repeated paths are kept.
  std::vector<std::string> paths;
  for (const std::string& path : p.tutorial_project_paths) {
    std::string text = trimmed(path);
    if (!text.empty()) paths.push_back(std::move(text));
  }
  p.tutorial_project_paths = std::move(paths);
  return p;
}

// --- bodies ----------------------------------------------------------------------------------

namespace {

Result<PreferencesStore*> preferences_of(const CommandContext& context) {
  return require_service(context, context.services.preferences, "preferences");
}
Result<RecentsStore*> recents_of(const CommandContext& context) {
  return require_service(context, context.services.recents, "recents");
}
Result<Diagnostics*> diagnostics_of(const CommandContext& context) {
  return require_service(context, context.services.diagnostics, "diagnostics");
}

Result<TabReopeningGate*> tab_reopening_of(const CommandContext& context) {
  return require_service(context, context.services.tab_reopening, "tab_reopening");
}

Result<records::AppPreferences> read_preferences(const CommandContext& context) {
  auto store = preferences_of(context);
  if (!store) return store.error();
  return (*store)->get().to_result();
}

Result<records::RecentProjects> read_recents(const CommandContext& context) {
  auto store = recents_of(context);
  if (!store) return store.error();
  return (*store)->list().to_result();
}

}  // namespace

Result<records::AppPreferences> get_app_preferences(const CommandContext& context) {
  return read_preferences(context);
}

namespace {

// What follows a store of the preferences: the telemetry queue goes when telemetry is off, and
// the other windows hear of the change.
records::AppPreferences after_preferences_stored(const CommandContext& context, records::AppPreferences stored) {
  if (!stored.telemetry_enabled && context.services.diagnostics) {
    context.services.diagnostics->discard_telemetry_queue();
  }
  emit_to_other_windows(context, kAppPreferencesChanged, context.window_label);
  return stored;
}

// The stored preferences with the given members in place of theirs, read back as a record.
Result<records::AppPreferences> laid_over(const records::AppPreferences& stored, const json::Object& members) {
  // Going through JSON lets members be replaced by key without a case for each field, and lets the
  // record's own reader judge the values. The loop would add an unknown key without complaint, so
  // unreadable_change checks the names beforehand.
  auto value = json::parse_json_value(records::write_app_preferences_compact(stored));
  if (!value) return value.error();
  for (const auto& member : members) value->as_object().set(member.first, member.second);
  return records::app_preferences_from_value(*value);
}

// The stored preferences with the members of `changes` in place of theirs, normalised.
Result<records::AppPreferences> with_changes(const records::AppPreferences& stored, const json::Object& changes) {
  // The members are laid over first and normalised second, so changed values meet the same limits
  // as a full set_app_preferences.
  auto changed = laid_over(stored, changes);
  if (!changed) return changed.error();
  return normalize_app_preferences(std::move(changed).value());
}

// Why a member of `changes` cannot be a preference (no such key, or a value of the wrong form),
// with the member named; none when each can.
std::optional<std::string> unreadable_change(const records::AppPreferences& stored, const json::Object& changes) {
  // Each member is tried alone on the stored record, so that a failed reading can be blamed on
  // that member by name. The first one that fails is answered and the rest are not looked at.
  for (const auto& member : changes) {
    if (!records::app_preferences_field_key(member.first)) return "no preference is named `" + member.first + "`";
    json::Object alone;
    alone.set(member.first, member.second);
    if (auto read = laid_over(stored, alone); !read) return "`" + member.first + "`: " + read.message();
  }
  return std::nullopt;
}

}  // namespace

Result<records::AppPreferences> set_app_preferences(const CommandContext& context,
                                                    records::AppPreferences preferences) {
  auto store = preferences_of(context);
  if (!store) return store.error();
  auto normalized = normalize_app_preferences(std::move(preferences));
  if (!normalized) return normalized.error();
  // A failed store returns before after_preferences_stored, so the telemetry queue is not
  // discarded and no window is told of a change that was not kept.
  if (Status stored = (*store)->set(*normalized).to_result(); !stored) return stored.error();
  return after_preferences_stored(context, std::move(normalized).value());
}

Result<records::AppPreferences> update_app_preferences(const CommandContext& context, json::Object changes) {
  auto store = preferences_of(context);
  if (!store) return store.error();
  auto held = (*store)->get();
  if (!held) return make_error(held.message());
  // Members of the wrong form are an argument error of this command, found before any write
  // begins. Values that are readable but not allowed, such as a blank font family, pass this check
  // and are refused by the normalising below.
  if (auto unreadable = unreadable_change(*held, changes)) {
    return json::invalid_args_error({context.command, "changes"}, *unreadable);
  }
  // Changes the preferences refuse are answered in their own words, as set_app_preferences does.
  std::optional<std::string> refused;
  // The changes are laid over the record that update passes in, not over the one read above for
  // checking, so they apply to what the store holds at the time of the update.
  auto stored = (*store)->update([&](records::AppPreferences held) {
    auto changed = with_changes(held, changes);
    if (!changed) refused = changed.message();
    return changed;
  });
  // Must come before the test of `stored`: after a refusal both are set, and the error in `stored`
  // has been recast as a save error.
  if (refused) return make_error(*refused);
  if (!stored) return make_error(stored.message());
  return after_preferences_stored(context, std::move(stored).value());
}

Result<std::optional<std::string>> begin_tab_reopening(const CommandContext& context) {
  auto gate = tab_reopening_of(context);
  if (!gate) return gate.error();
  auto may = (*gate)->begin(context.window_label);
  if (!may) return may.error();
  // An empty optional means the window may reopen its tabs; a text is the notice that says they
  // were not reopened. Neither is an error.
  if (*may) return std::optional<std::string>();
  return std::optional<std::string>(kTabsNotReopenedNotice);
}

// Uses the same window label as begin_tab_reopening, so the gate can match the end to the
// beginning.
Status finish_tab_reopening(const CommandContext& context) {
  auto gate = tab_reopening_of(context);
  if (!gate) return gate.error();
  (*gate)->finish(context.window_label);
  return {};
}

Result<std::vector<records::RecentProjectListing>> list_recent_projects(const CommandContext& context) {
  auto recents = read_recents(context);
  if (!recents) return recents.error();
  std::vector<records::RecentProjectListing> listing;
  listing.reserve(recents->recent_projects.size());
  for (const records::RecentProject& project : recents->recent_projects) {
    // The error_code form keeps one bad path from throwing and losing the whole list. A path whose
    // status cannot be read, for instance behind a folder without access, is marked missing like
    // one that does not exist; it stays in the listing either way.
    std::error_code ec;
    const fs::file_status status = fs::status(project.path, ec);
    const bool missing = ec || status.type() == fs::file_type::not_found;
    listing.push_back(records::recent_project_listing(project, missing));
  }
  return listing;
}

Result<std::optional<std::string>> get_last_project_path(const CommandContext& context) {
  auto recents = read_recents(context);
  if (!recents) return recents.error();
  return recents->last_project_path;
}

Status record_project_opened(const CommandContext& context, const std::string& path,
                             std::optional<std::string> display_name) {
  auto store = recents_of(context);
  if (!store) return store.error();
  auto recorded = (*store)->record_opened(path, std::move(display_name));
  if (!recorded) return make_error(recorded.message());
  return {};
}

Status record_new_project_parent(const CommandContext& context, std::string_view path) {
  std::string parent = trimmed(path);
  // Refused here because normalising would quietly turn a blank folder into none and so erase the
  // remembered one.
  if (parent.empty()) return make_error("parent folder cannot be empty");
  auto preferences = read_preferences(context);
  if (!preferences) return preferences.error();
  preferences->last_new_project_parent_folder = std::move(parent);
  auto normalized = normalize_app_preferences(std::move(preferences).value());
  if (!normalized) return normalized.error();
  // The service can be used without another check because read_preferences has already failed if
  // it was missing.
  return context.services.preferences->set(*normalized).to_result();
}

Result<std::optional<std::string>> suggested_new_project_parent(const CommandContext& context) {
  auto preferences = read_preferences(context);
  if (!preferences) return preferences.error();
  // Tried in order of preference, the last used parent before the default folder. If the last used
  // one has since been deleted and the default exists, the default is answered; if neither is a
  // directory, the answer is none rather than an error.
  for (const std::optional<std::string>* candidate :
       {&preferences->last_new_project_parent_folder, &preferences->default_projects_folder}) {
    if (!*candidate) continue;
    std::string folder = trimmed(**candidate);
    std::error_code ec;
    if (!folder.empty() && fs::is_directory(folder, ec)) return std::optional<std::string>(std::move(folder));
  }
  return std::optional<std::string>();
}

Status record_app_event(const CommandContext& context, std::string_view name, const json::Object& props) {
  auto preferences = read_preferences(context);
  if (!preferences) return preferences.error();
  // Telemetry being off is a success with nothing queued, decided before diagnostics are looked
  // up, so their absence matters only when there is an event to record.
  if (!preferences->telemetry_enabled) return {};
  auto diagnostics = diagnostics_of(context);
  if (!diagnostics) return diagnostics.error();
  return (*diagnostics)->enqueue_telemetry_event(name, props);
}

Status flush_telemetry(const CommandContext& context) {
  auto diagnostics = diagnostics_of(context);
  if (!diagnostics) return diagnostics.error();
  auto store = preferences_of(context);
  if (!store) return store.error();
  // The sender is given the preferences store itself; this body reads no setting from it.
  return (*diagnostics)->send_telemetry_batch(**store);
}

// Does not depend on the telemetry setting: neither the preferences nor their store is consulted
// here.
Status submit_issue_report(const CommandContext& context, const records::IssueReportInput& report) {
  auto diagnostics = diagnostics_of(context);
  if (!diagnostics) return diagnostics.error();
  return (*diagnostics)->submit_issue_report(report);
}

// Works only from its arguments, so the choice does not depend on the running process. An AppImage
// gets the plain key wherever its executable lies; otherwise /usr/bin/app gives
// "linux-x86_64-deb", while /opt/app or an unknown path gives "linux-x86_64".
std::string linux_updater_platform_key_for(bool in_appimage, const std::optional<fs::path>& executable) {
  if (in_appimage || !executable) return "linux-x86_64";
  return platform::path_within(*executable, "/usr") ? "linux-x86_64-deb" : "linux-x86_64";
}

std::string linux_updater_platform_key_body(const CommandContext&) {
  // Only the variable's presence counts, so an empty value still means an AppImage.
  const bool in_appimage = std::getenv("APPIMAGE") != nullptr;
  std::optional<fs::path> executable;
  std::error_code ec;
  // On Linux this link names the running executable. If it cannot be read, `executable` stays
  // empty and the plain key is chosen.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) executable = std::move(self);
  return linux_updater_platform_key_for(in_appimage, executable);
}

}  // namespace norvi::ipc
