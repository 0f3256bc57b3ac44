/*
 * Builds the creation settings of a new window by starting from the defaults of WindowDescription
 * and overriding what its kind needs.
 */
#include "ipc/app_handle.hpp"

#include <utility>

namespace norvi::ipc {

WindowDescription describe_window(WindowKind kind, std::string label, std::string address, std::string title) {
  WindowDescription window;
  window.kind = kind;
  window.label = std::move(label);
  window.address = std::move(address);
  window.title = std::move(title);
  auto size = [&](double width, double height, double min_width, double min_height) {
    window.width = width;
    window.height = height;
    window.min_width = min_width;
    window.min_height = min_height;
  };
  // There is no default case: a kind added to the enum without one here would keep the struct's
  // 1280 by 820 and have no minimum size.
  switch (kind) {
    case WindowKind::main:
    case WindowKind::project:
    case WindowKind::board:
    case WindowKind::filter:
      size(1280, 820, 900, 600);
      break;
    case WindowKind::card:
    case WindowKind::continuous:
      size(1100, 820, 720, 480);
      break;
    case WindowKind::documentation:
      size(880, 720, 480, 420);  // frameless: its page draws its title bar, as the other windows' do
      break;
    case WindowKind::project_history:
      size(980, 720, 560, 420);
      window.decorations = true;
      break;
    case WindowKind::copy_progress:
      // Set without `size`, so min_width and min_height stay empty; the window cannot be resized,
      // so a minimum has no use.
      window.width = 360;
      window.height = 140;
      window.resizable = false;
      window.window_buttons = false;
      window.shell_drag_drop = true;
      break;
  }
  return window;
}

}  // namespace norvi::ipc
