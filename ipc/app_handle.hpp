#pragma once

// The running application as the command functions see it: its windows, known by label, and
// the end of the process. Events go through the EventEmitter of the command's context.
//
// Command functions. Every command of the registry is bound to one handler named after the
// command, exported by its area's header, either as a function
//
//     void <command_name>_command(Invoke&& invoke, const CommandContext& context);
//
// or, for most commands, built from a plain body by the wrapper of ipc/command_wrappers.hpp:
//
//     Result<records::WorkspaceState> undo_project(const CommandContext& context);
//     constexpr CommandHandler undo_project_command = &command<undo_project, kApp | kWindow>;
//
// The handler reads its own arguments from `invoke.request.arguments` (ipc/command_args.hpp),
// takes the calling window's label from `context.window_label` (set by the dispatcher from the
// host's request, never from the arguments), reaches the services through `context.services`,
// the windows through `context.app` and the events through `context.events`, and answers
// through `invoke.responder` exactly once. A synchronous command runs on the main thread; an
// asynchronous one runs on the task pool and may block there (window creation waits for the
// main thread). Shared window steps (focusing, project titles, window builders) are in
// ipc/window_support.hpp.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/result.hpp"

namespace norvi::ipc {

// The kinds of window the program opens, each with its own label form (core/model/window_labels.hpp).
enum class WindowKind {
  main,                // "main"
  project,             // "project-" + 10-character id
  card,                // "card-<card id>", "--<n>" or "--alt" suffixed
  board,               // "board-<board id>"
  filter,              // "filter-<filter id>"
  continuous,          // "continuous-<board id>"
  documentation,       // "docs"
  project_history,     // "project-history"
  copy_progress,       // "copy-" + 8-character id
};

struct WindowPosition {
  double x = 0;
  double y = 0;
};

// Everything a new window is created with. Sizes are logical pixels of the inner area.
struct WindowDescription {
  WindowKind kind = WindowKind::main;
  std::string label;
  // The page's address relative to the asset root, with its query: "index.html?cardWindow=…".
  std::string address = "index.html";
  std::string title;
  double width = 1280;
  double height = 820;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<WindowPosition> position;
  bool decorations = false;        // the system's frame and title bar
  bool resizable = true;
  bool window_buttons = true;      // minimise, maximise and close
  bool shell_drag_drop = false;    // the shell takes over drags of files
  bool clipboard = true;
};

// The description of a new window of the kind, with the size, minimum size and frame of its kind.
// The card window's size and position are the opener's: set them on the answer.
WindowDescription describe_window(WindowKind kind, std::string label, std::string address, std::string title);

// The application shell. Every call may come from any thread; the implementation carries window
// work to the main thread and, where an outcome is answered, waits for it. A request on a label
// that no window has fails with the shell's text.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Labels of the open windows, in no particular order.
  virtual std::vector<std::string> window_labels() const = 0;
  virtual bool window_exists(const std::string& label) const = 0;
  // The title the window system reports, or none when it cannot be read.
  virtual std::optional<std::string> window_title(const std::string& label) const = 0;

  virtual Status show_window(const std::string& label) = 0;
  virtual Status focus_window(const std::string& label) = 0;
  virtual Status unminimize_window(const std::string& label) = 0;
  virtual Status minimize_window(const std::string& label) = 0;
  virtual Status set_window_title(const std::string& label, const std::string& title) = 0;
  // Asks the window to close, as if the user closed it: a window that may hold card editors
  // first lets its page save them, so it can still exist for a moment after this returns.
  virtual Status close_window(const std::string& label) = 0;
  // Asks the pages of the windows to save what their card editors hold and waits until each has
  // answered, or for a few seconds at most. Call it from a task of the pool, never from the main
  // thread (the pages' saves are commands the main thread runs).
  virtual void flush_drafts_and_wait(const std::vector<std::string>& labels) = 0;
  // Destroys the window at once, without asking its page.
  virtual Status destroy_window(const std::string& label) = 0;
  // The taskbar progress of the window: a percentage, or none to remove it. May do nothing on a
  // platform without one.
  virtual Status set_window_progress(const std::string& label, std::optional<std::uint32_t> percent) = 0;

  // Creates the window and waits until it exists or creation failed (a label in use fails).
  // Call it from a task of the pool, never from the main thread.
  virtual Status create_window(const WindowDescription& window) = 0;

  // The folder of the application's resources as the shell knows it, or none.
  virtual std::optional<std::string> resource_folder() const = 0;

  // Ends the event loop; the process exits with the status.
  virtual void exit(int status) = 0;
};

}  // namespace norvi::ipc
