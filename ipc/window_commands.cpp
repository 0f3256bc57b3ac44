#include "ipc/window_commands.hpp"

#include "ai/tools/dispatch.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <utility>

#include "core/json/value.hpp"
#include "core/model/read_budgets.hpp"
#include "core/model/text_rules.hpp"
#include "core/model/window_labels.hpp"
#include "ipc/app_services.hpp"
#include "ipc/command_conventions.hpp"
#include "platform/files.hpp"

namespace norvi::ipc {
namespace window_label = model::window_label;

namespace {

constexpr std::string_view kTitleSuffix = " \xE2\x80\x94 Norvi";  // " — Norvi"
constexpr std::string_view kOpened = "opened";
constexpr std::string_view kFocused = "focused";

bool starts_with_any(std::string_view label, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return label.starts_with(p); });
}

std::string card_label(std::string_view card) { return std::string(window_label::kCardPrefix) + std::string(card); }

// --- closing by kind ---

using LabelTest = bool (*)(std::string_view);

bool closed_by_reset(std::string_view label) {
  return label == window_label::kDocs || starts_with_any(label, {window_label::kCardPrefix, window_label::kBoardPrefix, window_label::kFilterPrefix, window_label::kContinuousPrefix, window_label::kProjectPrefix});
}
bool is_card_window(std::string_view label) { return label.starts_with(window_label::kCardPrefix); }
bool is_auxiliary_window(std::string_view label) {
  return starts_with_any(label, {window_label::kCardPrefix, window_label::kBoardPrefix, window_label::kFilterPrefix, window_label::kContinuousPrefix});
}

// Closes the open windows whose labels pass the test; the first failure ends the walk.
Status close_windows(AppHandle& app, LabelTest closes) {
  for (const std::string& label : app.window_labels()) {
    if (!closes(label)) continue;
    if (Status closed = app.close_window(label); !closed) return closed;
  }
  return {};
}

// --- opening ---

void track(const CommandContext& context, std::string_view event) {
  track_app_event(context.services, event, json::Value(json::Object{}));
}

// The window already open under the label, brought to the front: "focused", or the failure.
Result<std::string> focus_existing(AppHandle& app, const std::string& label) {
  if (Status focused = focus_project_window(app, label); !focused) return focused.error();
  return std::string(kFocused);
}

// After a window could not be created: what its opener prepared for it goes, unless a window
// of that label exists after all (it then keeps its session and entry).
void drop_unopened_window(const CommandContext& context, const std::string& label) {
  if (context.app->window_exists(label)) return;
  forget_window_entry(label);
  if (context.services.workspace) context.services.workspace->close_project_session(label);
}

// Builds the window whose session the opener made; answers "opened" or the failure.
Result<std::string> build_opened(const CommandContext& context, const WindowDescription& window,
                                 std::string_view usage_event) {
  if (Status built = build_window(*context.app, window); !built) {
    drop_unopened_window(context, window.label);
    return built.error();
  }
  if (!usage_event.empty()) track(context, usage_event);
  return std::string(kOpened);
}

using SessionCall = std::function<workspace::WorkspaceResult<records::WorkspaceState>(workspace::Workspace&)>;

// The new window's session, copied from the calling window's.
Result<records::WorkspaceState> open_session(const CommandContext& context, const SessionCall& call) {
  return on_workspace(context, call);
}

const model::Project* project_of(const records::WorkspaceState& state) {
  const auto* open = state.open();
  return open == nullptr ? nullptr : &open->project();
}

// The card, board or saved filter of the state's project with the id, or null.
template <class Items>
auto item_of(const records::WorkspaceState& state, Items model::Project::*items, std::string_view id) -> const
    typename Items::value_type* {
  const model::Project* project = project_of(state);
  if (project == nullptr) return nullptr;
  const Items& list = project->*items;
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.id == id; });
  return it == list.end() ? nullptr : &*it;
}

std::string titled(std::string_view name) { return std::string(name) + std::string(kTitleSuffix); }

}  // namespace

// --- the registry ----------------------------------------------------------------------------

std::optional<std::string> CardWindowRegistry::find(std::string_view card, bool base_window_open) {
  std::lock_guard lock(mutex_);
  for (const auto& [label, shown] : entries_) {
    if (shown == card) return label;
  }
  const std::string base = card_label(card);
  if (base_window_open && entries_.find(base) == entries_.end()) {
    entries_.emplace(base, std::string(card));
    return base;
  }
  return std::nullopt;
}

void CardWindowRegistry::bind(const std::string& label, const std::string& card) {
  std::lock_guard lock(mutex_);
  entries_[label] = card;
}

void CardWindowRegistry::forget(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(label); it != entries_.end()) entries_.erase(it);
}

std::vector<std::string> CardWindowRegistry::rebind(const std::string& label, const std::string& card) {
  std::lock_guard lock(mutex_);
  entries_[label] = card;
  std::vector<std::string> removed;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->first != label && it->second == card) {
      removed.push_back(it->first);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  return removed;
}

void CardWindowRegistry::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

CardWindowRegistry& card_window_registry() {
  static CardWindowRegistry registry;
  return registry;
}

// --- helpers ---------------------------------------------------------------------------------

std::optional<std::string> card_window_label_for(const AppHandle& app, std::string_view card) {
  // The window is looked up before the registry's lock is taken.
  const bool base_open = app.window_exists(card_label(card));
  return card_window_registry().find(card, base_open);
}

std::string fresh_card_window_label(const AppHandle& app, std::string_view card) {
  const std::string base = card_label(card);
  if (!app.window_exists(base)) return base;
  for (int n = 2; n <= 999; ++n) {
    std::string label = base + "--" + std::to_string(n);
    if (!app.window_exists(label)) return label;
  }
  return base + "--alt";
}

void forget_window_entry(std::string_view label) { card_window_registry().forget(label); }

void remember_last_project(const Services& services, std::string_view label) {
  if (!services.workspace || !services.recents) return;
  const records::WorkspaceState state = services.workspace->session_for_window(label);
  if (const auto* open = state.open()) (void)services.recents->set_last_project(open->root);
}

std::string address_component(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  return out;
}

Status build_window(AppHandle& app, const WindowDescription& window) {
  Status created = app.create_window(window);
  if (created) return created;
  const std::string line = window_failure_line(window, created.message());
  std::fprintf(stderr, "%s\n", line.c_str());
  constexpr std::string_view kPrefix = "norvi: ";
  return make_error(line.starts_with(kPrefix) ? line.substr(kPrefix.size()) : line);
}

// --- window events ---------------------------------------------------------------------------

void on_window_destroyed(const Services& services, std::string_view label) {
  forget_window_entry(label);
  // A closed window's proposals can no longer be decided by the author.
  if (services.ai_tools) ai::forget_window_proposals(*services.ai_tools, label);
  if (!services.workspace) return;
  try {
    services.workspace->close_project_session(label);
  } catch (...) {
    // The listener never fails; a session that cannot be closed stays.
  }
}

void on_window_focused(const Services& services, std::string_view label) {
  try {
    remember_last_project(services, label);
  } catch (...) {
    // As above: noting the last project never makes the listener fail.
  }
}

// --- the window commands ---------------------------------------------------------------------

Status focus_project_window(const CommandContext& context, const std::string& label) {
  return focus_project_window(*context.app, label);
}

Status close_project_window(const CommandContext& context, const std::string& label) {
  if (label == window_label::kMain || !context.app->window_exists(label)) return {};
  return context.app->close_window(label);
}

Status close_card_window(const CommandContext& context, const std::string& card) {
  const std::optional<std::string> label = card_window_label_for(*context.app, card);
  if (!label || !context.app->window_exists(*label)) return {};
  return context.app->close_window(*label);
}

Status rebind_card_window(const CommandContext& context, const std::string& card) {
  const std::vector<std::string> removed = card_window_registry().rebind(context.window_label, card);
  for (const std::string& label : removed) {
    if (!context.app->window_exists(label)) continue;
    if (Status closed = context.app->close_window(label); !closed) return closed;
  }
  return {};
}

Status reset_windows(const CommandContext& context) { return close_windows(*context.app, &closed_by_reset); }

Status close_all_card_windows(const CommandContext& context) { return close_windows(*context.app, &is_card_window); }

Status close_all_auxiliary_windows(const CommandContext& context) {
  return close_windows(*context.app, &is_auxiliary_window);
}

Status minimize_all_windows(const CommandContext& context) {
  for (const std::string& label : context.app->window_labels()) (void)context.app->minimize_window(label);
  return {};
}

std::vector<records::ProjectWindowInfo> list_project_windows(const CommandContext& context) {
  struct Prefix {
    std::string_view prefix;
    std::string_view kind;
  };
  static constexpr std::array kKinds{Prefix{window_label::kCardPrefix, "card"}, Prefix{window_label::kBoardPrefix, "board"}, Prefix{window_label::kFilterPrefix, "filter"},
                                     Prefix{window_label::kContinuousPrefix, "continuous"}};
  std::vector<records::ProjectWindowInfo> windows;
  for (std::string& label : context.app->window_labels()) {
    std::string kind = label == window_label::kDocs ? "docs" : "main";
    for (const Prefix& p : kKinds) {
      if (label.starts_with(p.prefix)) kind = p.kind;
    }
    std::string title = context.app->window_title(label).value_or(label);
    windows.push_back({std::move(label), std::move(kind), std::move(title)});
  }
  std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.label < b.label; });
  return windows;
}

bool card_window_is_open(const CommandContext& context, const std::string& card) {
  return card_window_label_for(*context.app, card).has_value();
}

bool board_window_is_open(const CommandContext& context, const std::string& board) {
  return context.app->window_exists(std::string(window_label::kBoardPrefix) + board);
}

bool filter_window_is_open(const CommandContext& context, const std::string& filter) {
  return context.app->window_exists(std::string(window_label::kFilterPrefix) + filter);
}

bool continuous_window_is_open(const CommandContext& context, const std::string& board) {
  return context.app->window_exists(std::string(window_label::kContinuousPrefix) + board);
}

bool documentation_window_is_open(const CommandContext& context) { return context.app->window_exists(std::string(window_label::kDocs)); }

// --- opening windows -------------------------------------------------------------------------

Result<std::string> open_or_focus_card_window(const CommandContext& context, const std::string& card,
                                              std::optional<records::CardWindowGeometryArg> geometry,
                                              std::optional<std::string> origin_board,
                                              std::optional<std::string> origin_filter) {
  AppHandle& app = *context.app;
  if (std::optional<std::string> shown = card_window_label_for(app, card)) return focus_existing(app, *shown);

  const std::string label = fresh_card_window_label(app, card);
  card_window_registry().bind(label, card);
  Result<records::WorkspaceState> state = open_session(
      context, [&](workspace::Workspace& w) { return w.card_window_session(context.window_label, label, card); });
  if (!state) {
    forget_window_entry(label);
    return state.error();
  }

  std::string title = "Untitled";
  if (const auto* found = item_of(*state, &model::Project::cards, card)) {
    const std::string_view trimmed = model::trim_white_space(found->title);
    if (!trimmed.empty()) title = std::string(trimmed);
  }
  std::string address = "index.html?cardWindow=" + address_component(card);
  if (origin_board && !origin_board->empty()) address += "&originBoard=" + address_component(*origin_board);
  if (origin_filter && !origin_filter->empty()) address += "&originFilter=" + address_component(*origin_filter);

  WindowDescription window = describe_window(WindowKind::card, label, std::move(address), titled(title));
  if (geometry) {
    window.width = std::min(2400.0, std::max(720.0, geometry->width));
    window.height = std::min(1800.0, std::max(480.0, geometry->height));
    window.position = WindowPosition{geometry->x, geometry->y};
  }
  return build_opened(context, window, "edit_mode_window");
}

namespace {

// One window of a fixed label that the opening commands open, or focus when it is open.
struct Opening {
  WindowKind kind;
  std::string label;
  std::string address;
  // Copies the calling window's session for the new window; none for a window without one.
  SessionCall session;
  // The title from the new window's state.
  std::function<std::string(const records::WorkspaceState&)> title;
  std::string_view opened_event;        // recorded when the window opens
  std::string_view focused_event = {};  // recorded when it is focused
};

Result<std::string> open_or_focus(const CommandContext& context, const Opening& opening) {
  if (context.app->window_exists(opening.label)) {
    Result<std::string> focused = focus_existing(*context.app, opening.label);
    if (focused && !opening.focused_event.empty()) track(context, opening.focused_event);
    return focused;
  }
  records::WorkspaceState state;
  if (opening.session) {
    Result<records::WorkspaceState> copied = open_session(context, opening.session);
    if (!copied) return copied.error();
    state = std::move(*copied);
  }
  return build_opened(context,
                      describe_window(opening.kind, opening.label, opening.address, titled(opening.title(state))),
                      opening.opened_event);
}

}  // namespace

Result<std::string> open_or_focus_board_window(const CommandContext& context, const std::string& board) {
  const std::string label = std::string(window_label::kBoardPrefix) + board;
  return open_or_focus(
      context, {WindowKind::board, label, "index.html?boardWindow=" + address_component(board),
                [&](workspace::Workspace& w) { return w.board_window_session(context.window_label, label, board); },
                [&](const records::WorkspaceState& state) {
                  const auto* found = item_of(state, &model::Project::boards, board);
                  return found != nullptr ? found->name : board;
                },
                "board_popout"});
}

Result<std::string> open_or_focus_filter_window(const CommandContext& context, const std::string& filter) {
  const std::string label = std::string(window_label::kFilterPrefix) + filter;
  // The two built-in views are no saved filters: their windows take a copy of the session
  // without a lookup, and have titles of their own.
  const bool all_cards = filter == "allCards";
  const bool without_boards = filter == "cardsWithoutBoards";
  return open_or_focus(context, {WindowKind::filter,
                                 label,
                                 "index.html?filterWindow=" + address_component(filter),
                                 [&](workspace::Workspace& w) {
                                   return all_cards || without_boards
                                              ? w.continuous_window_session(context.window_label, label)
                                              : w.filter_window_session(context.window_label, label, filter);
                                 },
                                 [&](const records::WorkspaceState& state) -> std::string {
                                   if (all_cards) return "All cards";
                                   if (without_boards) return "Cards without boards";
                                   const auto* found = item_of(state, &model::Project::filters, filter);
                                   return found != nullptr ? found->name : filter;
                                 },
                                 {}});
}

Result<std::string> open_or_focus_continuous_window(const CommandContext& context, const std::string& board) {
  const std::string label = std::string(window_label::kContinuousPrefix) + board;
  return open_or_focus(
      context, {WindowKind::continuous,
                label,
                "index.html?continuousWindow=" + address_component(board),
                [&](workspace::Workspace& w) { return w.continuous_window_session(context.window_label, label); },
                [&](const records::WorkspaceState& state) {
                  const auto* found = item_of(state, &model::Project::boards, board);
                  return "Continuous document \xE2\x80\x94 " + (found != nullptr ? found->name : std::string("Board"));
                },
                {}});
}

Result<std::string> open_or_focus_documentation_window(const CommandContext& context) {
  return open_or_focus(context, {WindowKind::documentation,
                                 std::string(window_label::kDocs),
                                 "index.html?docsWindow=1",
                                 {},
                                 [](const records::WorkspaceState&) { return std::string("Documentation"); },
                                 {}});
}

Result<std::string> open_or_focus_project_history_window(const CommandContext& context) {
  const std::string label(window_label::kProjectHistory);
  return open_or_focus(
      context, {WindowKind::project_history, label, "index.html?projectHistory=1",
                [&](workspace::Workspace& w) { return w.continuous_window_session(context.window_label, label); },
                [](const records::WorkspaceState&) { return std::string("Project History"); }, "history_view_open",
                "history_view_open"});
}

// --- desktop services ------------------------------------------------------------------------

std::vector<std::string> system_font_list(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) return {"Times New Roman", "Georgia", "serif"};
  return names;
}

std::vector<std::string> list_system_fonts_body(const platform::FontCatalog& fonts) {
  return system_font_list(fonts.family_names());
}

Status open_external_url_body(platform::LinkOpener& links, std::string_view url) {
  if (url != kSiteAddress) return make_error("unsupported url");
  return links.open_in_browser(std::string(url));
}

records::ShortcutOverrides get_shortcut_overrides_body(const std::optional<std::filesystem::path>& local_data) {
  records::ShortcutOverrides overrides;
  if (!local_data) return overrides;
  Result<std::string> text = platform::read_text_file(*local_data / "shortcuts.json", model::read_budget(model::DataFileKind::shortcuts));
  if (!text) return overrides;
  Result<json::Value> value = json::parse_json_value(*text);
  if (!value || !value->is_object()) return overrides;
  for (const auto& member : value->as_object()) {
    if (member.second.is_string()) overrides.emplace(member.first, member.second.as_string());
  }
  return overrides;
}

namespace {

Result<DesktopHost*> desktop_host(const CommandContext& context) {
  auto* host = dynamic_cast<DesktopHost*>(context.app);
  if (host == nullptr) return make_error(state_not_managed("app", context.command));
  return host;
}

}  // namespace

Result<std::vector<std::string>> list_system_fonts(const CommandContext& context) {
  Result<DesktopHost*> host = desktop_host(context);
  if (!host) return host.error();
  return list_system_fonts_body((*host)->fonts());
}

Status open_external_url(const CommandContext& context, const std::string& url) {
  Result<DesktopHost*> host = desktop_host(context);
  if (!host) return host.error();
  return open_external_url_body((*host)->links(), url);
}

Result<JsonText> get_shortcut_overrides(const CommandContext& context) {
  Result<DesktopHost*> host = desktop_host(context);
  if (!host) return host.error();
  return JsonText{records::write_shortcut_overrides_compact(get_shortcut_overrides_body((*host)->local_data_folder()))};
}

}  // namespace norvi::ipc
