/*
 * Builds a history shell from a project, tells whether a shell still matches one, and puts a
 * shell's settings back. Every direction goes through copy_settings, so building, comparing and
 * restoring agree on what counts as a setting.
 */
#include "core/records/history_shell_project.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace norvi::records {
namespace {

template <class Item>
std::vector<std::string> ids_of(const std::vector<Item>& items) {
  std::vector<std::string> ids;
  ids.reserve(items.size());
  for (const Item& item : items) ids.push_back(item.id);
  return ids;
}

template <class Item>
bool same_ids(const std::vector<std::string>& ids, const std::vector<Item>& items) {
  // Order counts: ids a, b do not match items b, a. The size test must come first, since
  // std::equal gets no end for `items` and would read past it if there were fewer items than ids.
  return ids.size() == items.size() &&
         std::equal(ids.begin(), ids.end(), items.begin(), [](const std::string& id, const Item& item) {
           return item.id == id;
         });
}

// The settings block, copied in either direction.
template <class From, class To>
void copy_settings(const From& from, To& to) {
  // The project or shell id is not copied here; callers that need it set it themselves, and
  // copy_history_settings relies on it staying put.
  to.name = from.name;
  to.default_board_id = from.default_board_id;
  to.screenplay_mode = from.screenplay_mode;
  to.industry_screenplay_typography = from.industry_screenplay_typography;
  to.always_open_cards_as_tabs = from.always_open_cards_as_tabs;
  to.line_breaks = from.line_breaks;
  to.paragraph_indent = from.paragraph_indent;
  to.page_width = from.page_width;
  to.comment_shortcuts = from.comment_shortcuts;
  to.color_theme_id = from.color_theme_id;
  to.cover_image = from.cover_image;
  to.board_order = from.board_order;
}

}  // namespace

HistoryShell history_shell_from_project(const model::Project& project) {
  HistoryShell shell;
  shell.id = project.id;
  copy_settings(project, shell);
  shell.card_ids = ids_of(project.cards);
  shell.board_ids = ids_of(project.boards);
  shell.filter_ids = ids_of(project.filters);
  return shell;
}

bool history_shell_describes(const HistoryShell& shell, const model::Project& project) {
  // Differing card ids end the check before any settings are copied.
  return same_ids(shell.card_ids, project.cards) && history_shell_describes_beside_cards(shell, project);
}

bool history_shell_describes_beside_cards(const HistoryShell& shell, const model::Project& project) {
  if (shell.id != project.id || !same_ids(shell.board_ids, project.boards) || !same_ids(shell.filter_ids, project.filters)) {
    return false;
  }
  // The settings of both, beside an empty id and empty lists.
  HistoryShell settings_of_shell;
  // Both sides are copied into fresh shells so that HistoryShell's own equality compares the
  // settings. A setting missing from copy_settings would keep its default on both sides, and a
  // difference in it would go unnoticed.
  copy_settings(shell, settings_of_shell);
  HistoryShell settings_of_project;
  copy_settings(project, settings_of_project);
  return settings_of_shell == settings_of_project;
}

void apply_history_shell_settings(const HistoryShell& shell, model::Project& project) {
  project.id = shell.id;
  copy_settings(shell, project);
}

void copy_history_settings(const model::Project& from, model::Project& to) { copy_settings(from, to); }

}  // namespace norvi::records
