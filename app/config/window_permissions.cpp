/*
 * Decides whether a window's page may use one of the host's operations, from two constant tables
 * checked at compile time. A request passes when its operation stands in the first table and its
 * window label matches a pattern of the second; the two are not paired, so a matching window gets
 * the whole first table. The operation is found by binary search, which makes the order of that
 * table part of its correctness. The access list object holds no data of its own and only reads
 * these tables.
 */
#include "app/config/window_permissions.hpp"

#include <algorithm>
#include <array>

namespace norvi::app {

namespace {

// Ordered as text. The areas granted through their default sets carry the whole set; the
// window area adds eight operations one by one to its default set; dialog, process and
// deep-link grant only what is listed (nothing of deep-link).
constexpr std::array<std::string_view, 126> kAllowed{
    // app (default set)
    "plugin:app|bundle_type",
    "plugin:app|host_version",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    // dialog: open and save only, not message
    "plugin:dialog|open",
    "plugin:dialog|save",
    // event (default set)
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // image (default set)
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    // menu (default set)
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    // notification (default set)
    "plugin:notification|batch",
    "plugin:notification|cancel",
    "plugin:notification|check_permissions",
    "plugin:notification|create_channel",
    "plugin:notification|delete_channel",
    "plugin:notification|get_active",
    "plugin:notification|get_pending",
    "plugin:notification|is_permission_granted",
    "plugin:notification|list_channels",
    "plugin:notification|notify",
    "plugin:notification|permission_state",
    "plugin:notification|register_action_types",
    "plugin:notification|register_listener",
    "plugin:notification|remove_active",
    "plugin:notification|request_permission",
    "plugin:notification|show",
    // path (default set)
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    // process: restart only, not exit
    "plugin:process|restart",
    // resources (default set)
    "plugin:resources|close",
    // tray (default set)
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    // updater (default set)
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
    // webview (default set)
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // window-state (default set)
    "plugin:window-state|filename",
    "plugin:window-state|restore_state",
    "plugin:window-state|save_window_state",
    // window: the default set and close, minimize, set_focus, set_fullscreen, set_title, show,
    // start_dragging, toggle_maximize
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|minimize",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|set_focus",
    "plugin:window|set_fullscreen",
    "plugin:window|set_title",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:window|toggle_maximize",
};

// A pattern without a star admits exactly one label: "docs" lets in "docs" but not "docs2". Adding
// a pattern here opens the entire operation table to the windows it matches.
constexpr std::array<std::string_view, 7> kWindowPatterns{
    "board-*", "card-*", "continuous-*", "docs", "filter-*", "main", "project-*",
};

// The binary search in allows() could miss an entry that is out of order. Order is by character
// code, so the "plugin:window-state|" entries come before the "plugin:window|" ones, "-" being
// smaller than "|". The check also catches an array size larger than the list: the spare elements
// would be empty views at the end, which sort before the rest.
static_assert(std::is_sorted(kAllowed.begin(), kAllowed.end()));
// Comparing neighbours finds every duplicate only because the table is sorted.
static_assert(std::adjacent_find(kAllowed.begin(), kAllowed.end()) == kAllowed.end());
static_assert(std::is_sorted(kWindowPatterns.begin(), kWindowPatterns.end()));

}  // namespace

// Runs in constant memory. When a character fails to match, only the last star is widened:
// widening an earlier one could gain nothing, as the later star can already take up any run. With
// "*-x" and "a-b-x", the first "-" matches but "x" meets "b", so the star is widened to "a-b" and
// the rest then fits.
bool label_matches(std::string_view pattern, std::string_view label) {
  // Greedy matching with one back-up point: the last "*" seen.
  std::size_t p = 0, l = 0;
  std::size_t star = std::string_view::npos, star_label = 0;
  while (l < label.size()) {
    // Tested before the plain comparison, so that a "*" in the pattern is a wildcard even where
    // the label itself has a "*".
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_label = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // The last star takes one more character of the label, and matching starts again just after
      // the star. star_label only grows, which bounds the number of retries.
      p = star + 1;
      l = ++star_label;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The label is used up here, so whatever is left of the pattern must be stars. "card-*" against
  // "card-" leaves one star and matches; "a*b*c" against "acb" still has its "c" and does not.
  return p == pattern.size();
}

std::span<const std::string_view> ShellAccessList::allowed_operations() const { return kAllowed; }

std::span<const std::string_view> ShellAccessList::window_patterns() const { return kWindowPatterns; }

// Both comparisons are exact about case and spaces, so callers must pass the identifier and the
// label unaltered. An unknown operation is refused before a pattern is looked at.
bool ShellAccessList::allows(std::string_view operation, std::string_view label) const {
  if (!std::binary_search(kAllowed.begin(), kAllowed.end(), operation)) return false;
  return std::any_of(kWindowPatterns.begin(), kWindowPatterns.end(),
                     [&](std::string_view pattern) { return label_matches(pattern, label); });
}

// The list is made on the first call; the language guarantees that this happens once, even with
// several threads calling.
const ShellAccessList& shell_access_list() {
  static const ShellAccessList list;
  return list;
}

}  // namespace norvi::app
