/*
 * Wraps the shell's window calls for the command functions: raising a window, titling it after its
 * project, and building one on the task pool. Opening a project window works out the title from
 * the workspace state before the task starts, then hands the task a description of its own. The
 * task reports back only through standard error and the failure callback, since the caller does
 * not wait for it.
 */
#include "ipc/window_support.hpp"

#include <cstdio>
#include <utility>

#include <fmt/format.h>

namespace norvi::ipc {

std::string project_window_title(const records::WorkspaceState& state) {
  if (const auto* open = state.open()) return open->project().name + " \u2014 Norvi";
  return "Norvi";
}

Status focus_project_window(AppHandle& app, const std::string& label) {
  // Checked first so that an unknown label gets this fixed text; a failed show ends the call
  // before focus is asked for.
  if (!app.window_exists(label)) return make_error(std::string(kWindowGone));
  if (auto shown = app.show_window(label); !shown) return shown;
  return app.focus_window(label);
}

void set_project_window_title(AppHandle& app, const std::string& label, const records::WorkspaceState& state) {
  // Without this check a window with no project would be retitled to plain "Norvi".
  if (!state.is_open()) return;
  (void)app.set_window_title(label, project_window_title(state));
}

void open_additional_project_window(AppHandle& app, TaskPool& tasks, const std::string& label,
                                    const records::WorkspaceState& state, std::function<void()> on_failure) {
  spawn_window_builder(app, tasks, describe_window(WindowKind::project, label, "index.html", project_window_title(state)),
                       std::move(on_failure));
}

std::string window_failure_line(const WindowDescription& window, std::string_view error) {
  const std::string& label = window.label;
  switch (window.kind) {
    case WindowKind::card: return fmt::format("norvi: failed to open card window {}: {}", label, error);
    case WindowKind::board: return fmt::format("norvi: failed to open board window {}: {}", label, error);
    case WindowKind::filter: return fmt::format("norvi: failed to open filter window {}: {}", label, error);
    case WindowKind::continuous: return fmt::format("norvi: failed to open continuous window {}: {}", label, error);
    case WindowKind::main:
    case WindowKind::project: return fmt::format("norvi: failed to open project window {}: {}", label, error);
    case WindowKind::copy_progress:
      return fmt::format("norvi: failed to open copy progress window {}: {}", label, error);
    case WindowKind::documentation: return fmt::format("norvi: failed to open documentation window: {}", error);
    case WindowKind::project_history:
      return fmt::format("norvi: failed to open the Project History window: {}", error);
  }
  // Reached by a kind that no case names, as the switch has no default.
  return fmt::format("norvi: failed to open window {}: {}", label, error);
}

void spawn_window_builder(AppHandle& app, TaskPool& tasks, WindowDescription window,
                          std::function<void()> on_failure) {
  // The task keeps a bare pointer, so the app handle must outlive it; the description and the
  // callback are moved in and belong to the task.
  AppHandle* shell = &app;
  tasks.spawn([shell, window = std::move(window), on_failure = std::move(on_failure)] {
    auto created = shell->create_window(window);
    if (!created) {
      const std::string line = window_failure_line(window, created.message()) + "\n";
      std::fputs(line.c_str(), stderr);
      std::fflush(stderr);
      // Runs inside the task, so it must not rely on the caller's locals; calling an empty
      // std::function would throw.
      if (on_failure) on_failure();
    }
  });
}

}  // namespace norvi::ipc
