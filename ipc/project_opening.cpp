/*
 * Opens, creates and announces projects, with the window label as the key that ties a session, its
 * window and its events together. The opening commands pick a label, open a session under it, show
 * the project there, and then do the bookkeeping: recent projects, usage event, and for a plain
 * opening the search index. That order matters, because the label choice looks at the caller's
 * session and the known-path test looks at the recent projects, and both change once a project is
 * open. The copy-progress functions stand apart and share no more than the label they are given.
 */
#include "ipc/project_opening.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "core/json/writer.hpp"
#include "core/model/ids.hpp"
#include "core/model/project_folder.hpp"
#include "workspace/new_projects.hpp"
#include "workspace/paths.hpp"
#include "workspace/project_seed.hpp"
#include "workspace/search_index.hpp"
#include "core/model/text_rules.hpp"
#include "core/model/window_labels.hpp"
#include "ipc/app_commands.hpp"
#include "ipc/app_services.hpp"
#include "ipc/command_conventions.hpp"
#include "ipc/window_commands.hpp"
#include "ipc/window_support.hpp"

namespace norvi::ipc {
namespace window_label = model::window_label;

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSearchIndexStatus = "search-index-status";
constexpr std::string_view kCopyProgress = "copy-progress";

// The length is a cut through substr, so a length beyond the id's own gives the whole id and no
// error.
std::string random_label(std::string_view prefix, std::size_t length) {
  // The leading characters of a record id are drawn from the same alphabet, each independently.
  return std::string(prefix) + model::new_record_id().substr(0, length);
}

// The window a new project goes to, and the project opened there.
struct Opened {
  // The label is kept beside the state because later steps, such as the index watch, address the
  // window by it.
  std::string label;
  WorkspaceState state;
  // Decides whose state is answered: true means the calling window itself now shows the project.
  bool in_caller = false;
};

// open_for takes the label and makes the session there; its return value must offer to_result().
// The three opening commands differ mainly in this callable.
template <class OpenFor>
Result<Opened> open_in_target_window(const CommandContext& context, workspace::Workspace& workspace,
                                     OpenFor&& open_for) {
  // Chosen once and before open_for runs: as soon as the session exists, the calling window counts
  // as having a project, and asking again would name a new window.
  const NewProjectWindow target = new_project_window(context, workspace);
  // A failed opening returns before any window is titled or started, so there is nothing to undo
  // here.
  auto opened = std::forward<OpenFor>(open_for)(target.label).to_result();
  if (!opened) return opened.error();
  // Has to come before the state is moved into the result on the next line.
  show_new_project(context, target, *opened);
  return Opened{target.label, std::move(opened).value(), target.in_caller};
}

// The caller's answer: the new state when the project opened there, else its own state.
WorkspaceState caller_answer(const CommandContext& context, workspace::Workspace& workspace, Opened opened) {
  // The state is moved out, so callers take what they need from Opened before they hand it over.
  if (opened.in_caller) return std::move(opened.state);
  return workspace.session_for_window(context.window_label);
}

// An empty object, not a null value, for events that carry no details.
json::Value no_props() { return json::Value(json::Object{}); }

}  // namespace

std::string new_project_window_label() { return random_label(window_label::kProjectPrefix, 10); }
std::string new_copy_window_label() { return random_label(window_label::kCopyPrefix, 8); }

// --- helpers ---------------------------------------------------------------------------------

// The calling window gets the project when it has none; otherwise a new "project-" window does.
NewProjectWindow new_project_window(const CommandContext& context, workspace::Workspace& workspace) {
  // A window whose session is not open is reused under its own label. A random label is drawn just
  // in the other case.
  const bool in_caller = !workspace.session_for_window(context.window_label).is_open();
  return NewProjectWindow{in_caller ? context.window_label : new_project_window_label(), in_caller};
}

void show_new_project(const CommandContext& context, const NewProjectWindow& target, const WorkspaceState& state) {
  // The calling window exists already, so it needs a new title and no session cleanup.
  if (target.in_caller) {
    set_project_window_title(*context.app, context.window_label, state);
    return;
  }
  // The session is made first, then its window is started. A window that cannot be built
  // leaves no session behind: nothing would ever close it.
  std::shared_ptr<workspace::Workspace> sessions = context.services.workspace;
  // The callback below captures copies and not the context, so it does not depend on the context's
  // lifetime. The shared pointer keeps the workspace alive; app is a plain pointer and has to
  // outlive the callback.
  AppHandle* app = context.app;
  const std::string label = target.label;
  open_additional_project_window(*context.app, context.tasks, label, state, [sessions, app, label] {
    // The session is dropped just when its window is missing; a window that was built keeps it.
    if (sessions && !app->window_exists(label)) sessions->close_project_session(label);
  });
}

Result<bool> focus_existing_project_window(const CommandContext& context, const std::string& root) {
  auto found = workspace_of(context);
  if (!found) return found.error();
  workspace::Workspace& workspace = **found;
  // Labels whose sessions this call has already closed. It bounds the loop below.
  std::set<std::string> stale;
  // One pass handles one label. If the folder is held by a label A without a window and then by B
  // with one, the first pass closes A, the second focuses B and returns true.
  for (;;) {
    auto label = workspace.project_window_for(fs::path(root));
    if (!label) return false;
    if (!context.app->window_exists(*label)) {
      // A session left behind by a window the host no longer has.
      if (!stale.insert(*label).second) return false;
      workspace.close_project_session(*label);
      continue;
    }
    // A failed focus is an error and not false: false would let open_project open the folder a
    // second time.
    if (auto focused = focus_project_window(*context.app, *label); !focused) return make_error(focused.message());
    remember_last_project(context.services, *label);
    return true;
  }
}

workspace::OpeningPath opening_path_of(const CommandContext& context, const fs::path& root) {
  // Without the service, or with a list that cannot be read, the folder counts as freshly chosen;
  // neither case fails the opening.
  if (!context.services.recents) return workspace::OpeningPath::chosen;
  auto recents = context.services.recents->list();
  if (!recents) return workspace::OpeningPath::chosen;
  const auto known = [&](const std::string& path) { return workspace::same_path(fs::path(path), root); };
  // The last project is tested apart from the list, so a path found in just one of the two is
  // still known.
  const bool last = recents->last_project_path && known(*recents->last_project_path);
  const bool listed = std::any_of(recents->recent_projects.begin(), recents->recent_projects.end(),
                                  [&](const records::RecentProject& entry) { return known(entry.path); });
  return last || listed ? workspace::OpeningPath::known_project : workspace::OpeningPath::chosen;
}

void record_recent_project(const CommandContext& context, const WorkspaceState& state) {
  const auto* open = state.open();
  // A state without an open project, or a missing service, makes this a no-op, so callers need not
  // test first.
  if (open == nullptr || !context.services.recents) return;
  (void)context.services.recents->record_opened(open->root, open->project().name);
}

Status remember_tutorial_project(const CommandContext& context, const WorkspaceState& state,
                                 const std::string& parent) {
  const auto* open = state.open();
  // No open project means nothing to remember, which counts as success.
  if (open == nullptr) return {};
  auto store = require_service(context, context.services.preferences, "preferences");
  if (!store) return store.error();
  auto read = (*store)->get();
  if (!read) return make_error(read.message());
  // The whole preferences record is read, changed and stored again, so settings not touched here
  // are carried along.
  records::AppPreferences preferences = std::move(read).value();
  auto& paths = preferences.tutorial_project_paths;
  // Removing the root before inserting it keeps the list free of a second entry: A, B, C with B
  // opened again becomes B, A, C.
  paths.erase(std::remove(paths.begin(), paths.end(), open->root), paths.end());
  paths.insert(paths.begin(), open->root);
  const std::string_view trimmed = model::trim_white_space(parent);
  // A blank parent leaves the folder remembered earlier as it was.
  if (!trimmed.empty()) preferences.last_new_project_parent_folder = std::string(trimmed);
  // The changed record is normalized before it is stored; if that fails, nothing is written.
  auto normalized = normalize_app_preferences(std::move(preferences));
  if (!normalized) return normalized.error();
  if (auto stored = (*store)->set(*normalized); !stored) return make_error(stored.message());
  return {};
}

void watch_search_index_status(const CommandContext& context, const std::string& label) {
  const std::shared_ptr<workspace::Workspace> workspace = context.services.workspace;
  if (!workspace) return;
  auto status = workspace::search_index_status(*workspace, label);
  // A status that cannot be read ends the watch silently, as a ready index does. For a ready index
  // no event is sent.
  if (!status || *status == records::SearchIndexStatus::Ready) return;
  // The detached thread can outlive this call, so it gets its own copies and shared pointers
  // instead of the context. The emitter is a plain pointer, used just inside gate->pass.
  EventEmitter* events = &context.events;
  std::shared_ptr<EventGate> gate = context.services.background_events;
  // A thread of its own, so that the opening command answers before the index is ready.
  std::thread([workspace, events, gate, label] {
    // An exception that left a thread's function would end the whole process, so everything the
    // worker does stays inside this try.
    try {
      const bool rebuilt = workspace::rebuild_search_index(*workspace, label).ok();
      // A failed rebuild is announced as Building, so listeners do not take the index for ready.
      const std::string payload = json::to_compact(rebuilt ? records::SearchIndexStatus::Ready
                                                           : records::SearchIndexStatus::Building);
      gate->pass([&] {
        events->emit_to(label, std::string(kSearchIndexStatus), payload);
        events->emit_all(std::string(kSearchIndexStatus), payload);
      });
    } catch (...) {
      // Nothing waits for the worker; its failures go nowhere.
    }
  }).detach();
}

std::uint32_t copy_progress_percent(std::uint32_t done, std::uint32_t total) {
  // Guards the division below; a copy whose total is still 0 shows 0 percent.
  if (total == 0) return 0;
  // Widened before multiplying, so the product itself cannot wrap. For 3 of 4 it is 300, and the
  // result is 75; 1 of 3 gives 33, rounded down.
  const std::uint64_t product = static_cast<std::uint64_t>(done) * 100;
  // The cap takes effect from 42,949,673 done upward, where the product passes the 32-bit maximum.
  // The quotient is not limited to 100: 6 of 4 gives 150.
  const auto saturated = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(product, std::numeric_limits<std::uint32_t>::max()));
  return saturated / total;
}

void open_copy_progress_window(const CommandContext& context, const std::string& label) {
  // Without a host there is no window to make, and the copy can go on without one.
  if (context.app == nullptr) return;
  const WindowDescription window =
      describe_window(WindowKind::copy_progress, label, "index.html?copyProgress=1", "Copying files");
  // Waited for, so that the close after a quick copy finds the window: one opened after it would
  // stay open for good. A window that cannot be built only leaves the copy without progress.
  if (auto created = context.app->create_window(window); !created) {
    const std::string line = window_failure_line(window, created.message()) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  }
}

void report_copy_progress(const CommandContext& context, const std::string& label, std::uint32_t done,
                          std::uint32_t total, const std::string& step) {
  json::Object payload;
  payload.set("done", json::Value(done));
  payload.set("total", json::Value(total));
  // The key "label" carries the text of the current step, not the window label passed to this
  // function.
  payload.set("label", json::Value(step));
  const std::string text = json::to_compact(json::Value(std::move(payload)));
  // A failed emission must not stop the copy, nor keep the window's progress below from being set.
  try {
    context.events.emit_to(label, std::string(kCopyProgress), text);
    context.events.emit_all(std::string(kCopyProgress), text);
  } catch (...) {
  }
  // The window may be closed or may never have been built. The events have gone out by then, so
  // other windows still follow the copy.
  if (context.app == nullptr || !context.app->window_exists(label)) return;
  (void)context.app->set_window_progress(label, copy_progress_percent(done, total));
}

void close_copy_progress_window(const CommandContext& context, const std::string& label) {
  // Covers a window that was never built. The progress is cleared before closing, while the label
  // still names a window.
  if (context.app == nullptr || !context.app->window_exists(label)) return;
  (void)context.app->set_window_progress(label, std::nullopt);
  (void)context.app->close_window(label);
}

// --- bodies ----------------------------------------------------------------------------------

Result<WorkspaceState> open_project(const CommandContext& context, std::string root) {
  auto found = workspace_of(context);
  if (!found) return found.error();
  workspace::Workspace& workspace = **found;

  // Asked before a target window is chosen, so that a folder already shown is brought forward
  // instead of being opened twice.
  auto focused = focus_existing_project_window(context, root);
  if (!focused) return focused.error();
  // Focusing another window changes nothing in the caller, so its own state is the answer.
  if (*focused) return workspace.session_for_window(context.window_label);

  auto opened = open_in_target_window(context, workspace, [&](const std::string& label) {
    // The known-path test has to run here, before record_recent_project: after that call the
    // folder would be listed and every opening would look like a repeated one.
    return workspace.open_project_session(label, fs::path(root), opening_path_of(context, fs::path(root)));
  });
  if (!opened) return opened.error();
  record_recent_project(context, opened->state);
  track_app_event(context.services, "project_open", no_props());
  watch_search_index_status(context, opened->label);
  // Last, because it moves the state and the label out of opened.
  return caller_answer(context, workspace, std::move(opened).value());
}

Result<WorkspaceState> create_project(const CommandContext& context, std::string parent, std::string name,
                                      std::optional<std::string> template_id) {
  auto found = workspace_of(context);
  if (!found) return found.error();
  workspace::Workspace& workspace = **found;

  // Unlike open_project, no search is made for a window that already shows the folder.
  auto opened = open_in_target_window(context, workspace, [&](const std::string& label) {
    return workspace::create_project(workspace, label, fs::path(parent), name, template_id);
  });
  if (!opened) return opened.error();
  record_recent_project(context, opened->state);
  json::Object props;
  // The key is present in both cases, with a null value when no template was chosen.
  props.set("template", template_id ? json::Value(*template_id) : json::Value());
  track_app_event(context.services, "project_create", json::Value(std::move(props)));
  // Always the project just made, whichever window it opened in.
  return std::move(opened->state);
}

Result<WorkspaceState> create_tutorial_project(const CommandContext& context, std::string parent,
                                               std::string name) {
  auto found = workspace_of(context);
  if (!found) return found.error();
  workspace::Workspace& workspace = **found;

  // Stays empty when the host gives no resource folder; tutorial_seed_path then works without one.
  std::optional<fs::path> resources;
  if (auto folder = context.app->resource_folder()) resources = fs::path(*folder);
  const fs::path seed = workspace::tutorial_seed_path(resources);

  auto opened = open_in_target_window(context, workspace, [&](const std::string& label) {
    return workspace::create_tutorial_project(workspace, label, fs::path(parent), name, seed);
  });
  if (!opened) return opened.error();
  // Recorded before the tutorial bookkeeping, so the project is among the recent ones even if that
  // step fails.
  record_recent_project(context, opened->state);
  // The project stays created and open when this fails; the failure is still the answer.
  if (auto remembered = remember_tutorial_project(context, opened->state, parent); !remembered) {
    return remembered.error();
  }
  return caller_answer(context, workspace, std::move(opened).value());
}

Status exit_app(const CommandContext& context) {
  // The send needs both services and is skipped when one is missing. Its result is dropped, so a
  // failed send does not hold up the exit.
  if (context.services.diagnostics && context.services.preferences) {
    (void)context.services.diagnostics->send_telemetry_batch(*context.services.preferences);
  }
  context.app->exit(0);
  return {};
}

}  // namespace norvi::ipc
