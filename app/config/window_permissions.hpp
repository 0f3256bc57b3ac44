#pragma once

// Which of the host's own operations ("plugin:<area>|<name>") the pages of which windows may
// use. The list is constant data of the program: one grant, the same for the windows whose
// labels match any of seven patterns; every other operation, and every other window, is refused.
// The program's own commands are not subject to it.

#include <span>
#include <string_view>

namespace norvi::app {

class ShellAccessList {
 public:
  // The allowed operation identifiers, ordered as text.
  std::span<const std::string_view> allowed_operations() const;
  // The window-label patterns every grant carries, ordered as text.
  std::span<const std::string_view> window_patterns() const;

  // Whether the page of the window `label` may use the operation.
  bool allows(std::string_view operation, std::string_view label) const;
};

// The program's one access list.
const ShellAccessList& shell_access_list();

// Whether the whole label can be made from the pattern by putting any run of characters,
// possibly none, in place of each "*"; every other character matches only itself (case
// included).
bool label_matches(std::string_view pattern, std::string_view label);

}  // namespace norvi::app
