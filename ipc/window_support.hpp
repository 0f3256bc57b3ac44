#pragma once

// Window steps that several command functions share: bringing a window forward, the title of
// a project window, and starting a window's builder on the task pool.

#include <functional>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "core/records/project_wire_project.hpp"
#include "ipc/app_handle.hpp"
#include "ipc/task_pool.hpp"

namespace norvi::ipc {

inline constexpr std::string_view kWindowGone = "the window is no longer available";

// "<project name> — Norvi" for an open project, "Norvi" without one.
std::string project_window_title(const records::WorkspaceState& state);

// Shows the window, then gives it the input focus; "the window is no longer available" when no
// window has the label, else the shell's text of the request that failed.
Status focus_project_window(AppHandle& app, const std::string& label);

// Gives the window the title of its open project; nothing without one. Failures are dropped.
void set_project_window_title(AppHandle& app, const std::string& label, const records::WorkspaceState& state);

// Starts building an additional project window with the project's title and returns at once.
// When the window cannot be built, `on_failure` runs after the failure line is written (the
// caller ends the session it made for the window).
void open_additional_project_window(AppHandle& app, TaskPool& tasks, const std::string& label,
                                    const records::WorkspaceState& state,
                                    std::function<void()> on_failure = {});

// The line a builder writes to standard error when the window cannot be created.
std::string window_failure_line(const WindowDescription& window, std::string_view error);

// Creates the window on the task pool and returns at once; a failure writes its line to
// standard error and then runs `on_failure`, if any.
void spawn_window_builder(AppHandle& app, TaskPool& tasks, WindowDescription window,
                          std::function<void()> on_failure = {});

}  // namespace norvi::ipc
