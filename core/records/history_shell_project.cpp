#include "core/records/history_shell_project.hpp"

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

// The settings block, copied in either direction.
template <class From, class To>
void copy_settings(const From& from, To& to) {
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

void apply_history_shell_settings(const HistoryShell& shell, model::Project& project) {
  project.id = shell.id;
  copy_settings(shell, project);
}

void copy_history_settings(const model::Project& from, model::Project& to) { copy_settings(from, to); }

}  // namespace norvi::records
