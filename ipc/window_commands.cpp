/*
 * Opens, focuses, lists and closes the program's windows, and keeps their sessions in step.
 * Opening a record's window first looks for one that shows the record in the caller's project;
 * failing that, it takes a fresh label, copies the caller's session under it and builds the
 * window, undoing the preparation if the build fails. Card windows also go through a mutex-guarded
 * registry from label to card, because a card window can be bound to another card while its label
 * stays. When a window is destroyed, its registry entry, AI proposals and session go with it. The
 * last part answers for fonts, one external link and the shortcut file.
 */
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

// --- closing by kind ---

using LabelTest = bool (*)(std::string_view);

// The prefix alone decides, so windows with a numbered label count too, as do windows that were
// since bound to another card.
bool is_card_window(std::string_view label) { return label.starts_with(kCardWindows.prefix); }
bool is_auxiliary_window(std::string_view label) {
  return std::any_of(kRecordWindowKinds.begin(), kRecordWindowKinds.end(),
                     [&](const RecordWindowKind& kind) { return label.starts_with(kind.prefix); });
}
bool closed_by_reset(std::string_view label) {
  return label == window_label::kDocs || is_auxiliary_window(label) || label.starts_with(window_label::kProjectPrefix);
}

// Closes the open windows whose labels pass the test; the first failure ends the walk.
Status close_windows(AppHandle& app, LabelTest closes) {
  for (const std::string& label : app.window_labels()) {
    if (!closes(label)) continue;
    // Windows closed before a failure are not brought back, and those after it are not tried.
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
  // The session was stored under the label before the window was built, so it would otherwise
  // outlive a window that never appeared.
  if (context.services.workspace) context.services.workspace->close_project_session(label);
}

// Builds the window whose session the opener made; answers "opened" or the failure.
Result<std::string> build_opened(const CommandContext& context, const WindowDescription& window,
                                 std::string_view usage_event) {
  // The session, and for a card the registry entry, must be in place before this call, because the
  // failure path removes them by label. The usage event is recorded only once the window exists;
  // an empty event name records nothing.
  if (Status built = build_window(*context.app, window); !built) {
    drop_unopened_window(context, window.label);
    return built.error();
  }
  if (!usage_event.empty()) track(context, usage_event);
  return std::string(kOpened);
}

// Copies the calling window's session for the new window of the label.
using SessionCall =
    std::function<workspace::WorkspaceResult<records::WorkspaceState>(workspace::Workspace&, const std::string& label)>;

// The new window's session, copied from the calling window's.
Result<records::WorkspaceState> open_session(const CommandContext& context, const SessionCall& call,
                                             const std::string& label) {
  return on_workspace(context, [&](workspace::Workspace& w) { return call(w, label); });
}

// Whether the window's session shows the calling window's project.
bool shows_callers_project(const CommandContext& context, std::string_view label) {
  // Without a workspace there are no sessions to compare, so every window counts as the caller's
  // project and a lookup rests on labels and registry entries alone.
  if (!context.services.workspace) return true;
  return context.services.workspace->same_project(context.window_label, label);
}

// The label before any suffix. fresh_window_label may add "--2" and up to it, and
// is_window_label_of recognises those forms again.
std::string record_base_label(const RecordWindowKind& kind, std::string_view id) {
  return std::string(kind.prefix) + std::string(id);
}

// Null when the state has no open project. The pointer must not be used after the state is gone.
const model::Project* project_of(const records::WorkspaceState& state) {
  const auto* open = state.open();
  return open == nullptr ? nullptr : &open->project();
}

// The card, board or saved filter of the state's project with the id, or null.
template <class Items>
auto item_of(const records::WorkspaceState& state, Items model::Project::*items, std::string_view id) -> const
    typename Items::value_type* {
  // The result points into the project's own list, so callers copy the name or title they need
  // while the state is still alive.
  const model::Project* project = project_of(state);
  if (project == nullptr) return nullptr;
  const Items& list = project->*items;
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.id == id; });
  return it == list.end() ? nullptr : &*it;
}

std::string titled(std::string_view name) { return std::string(name) + std::string(kTitleSuffix); }

}  // namespace

// --- the registry ----------------------------------------------------------------------------

std::vector<std::string> CardWindowRegistry::labels_showing(std::string_view card) {
  // Several labels can show one card, for instance in windows of different projects. The labels
  // are copied out so that the caller can go on to ask the workspace with the lock already
  // released.
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, shown] : entries_) {
    if (shown == card) labels.push_back(label);
  }
  return labels;
}

// The answer may be out of date as soon as the lock is released; bind_if_free therefore checks
// again under its own lock before it writes.
bool CardWindowRegistry::has_entry(std::string_view label) {
  std::lock_guard lock(mutex_);
  return entries_.find(label) != entries_.end();
}

// emplace leaves an existing entry as it is, so the answer is true when the label was free or
// already held this card. With a label bound to card "5", asking for "5" gives true; asking for
// "6" gives false and the entry stays "5".
bool CardWindowRegistry::bind_if_free(const std::string& label, const std::string& card) {
  std::lock_guard lock(mutex_);
  const auto [entry, added] = entries_.emplace(label, card);
  return added || entry->second == card;
}

// Overwrites whatever card the label had, where bind_if_free would refuse.
void CardWindowRegistry::bind(const std::string& label, const std::string& card) {
  std::lock_guard lock(mutex_);
  entries_[label] = card;
}

// Erasing through the found iterator lets the lookup work on the string_view itself; a label
// without an entry is ignored.
void CardWindowRegistry::forget(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(label); it != entries_.end()) entries_.erase(it);
}

void CardWindowRegistry::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

// One registry for the whole process, built on the first call; the language runs that
// initialisation once even if several threads arrive together.
CardWindowRegistry& card_window_registry() {
  static CardWindowRegistry registry;
  return registry;
}

// --- helpers ---------------------------------------------------------------------------------

bool is_window_label_of(std::string_view label, std::string_view base) {
  // Accepts the forms fresh_window_label produces: the base itself, "--2" to "--999", and "--alt".
  // For the base "b", "b--12" passes, while "b--1", "b--02", "b--1000" and "bc" do not. A plain
  // prefix test would mistake the window of a longer id for one of this record.
  if (!label.starts_with(base)) return false;
  std::string_view rest = label.substr(base.size());
  if (rest.empty()) return true;
  if (!rest.starts_with("--")) return false;
  rest.remove_prefix(2);
  if (rest == "alt") return true;
  if (rest.empty() || rest.size() > 3 || rest.front() == '0') return false;
  if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  // Numbering starts at 2, the base label being the first window, so "--1" is not a label of this
  // record.
  return rest != "1";
}

// The base label can be taken by a window of another project, or by a card window that now shows
// another card, hence the numbers. With "b" and "b--2" open the answer is "b--3"; with all up to
// "--999" taken it is "b--alt". A change to this scheme must be matched in is_window_label_of, or
// the windows will not be found again.
std::string fresh_window_label(const AppHandle& app, std::string_view base_label) {
  const std::string base(base_label);
  if (!app.window_exists(base)) return base;
  for (int n = 2; n <= 999; ++n) {
    std::string label = base + "--" + std::to_string(n);
    if (!app.window_exists(label)) return label;
  }
  return base + "--alt";
}

std::string fresh_card_window_label(const AppHandle& app, std::string_view card) {
  return fresh_window_label(app, record_base_label(kCardWindows, card));
}

// Collects the windows that may show the record, then returns the first whose session is on the
// caller's project. For a card this lookup can also write to the registry, when it binds an open
// base window that had no entry.
std::optional<std::string> record_window_for(const CommandContext& context, const RecordWindowKind& kind,
                                             std::string_view id) {
  const std::string base = record_base_label(kind, id);
  // The windows that show the record, whatever their project; the registry's lock is never
  // held while the workspace is asked.
  std::vector<std::string> candidates;
  bool base_unbound = false;
  // A registered kind is looked up by what the registry says it shows, since rebinding changes the
  // card but not the label. The other kinds are recognised by their label.
  if (kind.registered) {
    candidates = card_window_registry().labels_showing(id);
    // A base window that has an entry is judged by that entry alone, so one rebound to a different
    // card is not taken for this card just because its label still names it.
    base_unbound = context.app->window_exists(base) && !card_window_registry().has_entry(base);
    if (base_unbound) candidates.push_back(base);
  } else {
    for (std::string& label : context.app->window_labels()) {
      if (is_window_label_of(label, base)) candidates.push_back(std::move(label));
    }
  }
  // If another thread binds the base window to a different card after the has_entry check,
  // bind_if_free refuses and that candidate is passed over.
  for (const std::string& label : candidates) {
    if (!shows_callers_project(context, label)) continue;
    // An open base window without an entry shows the card its label names: it is bound so.
    if (base_unbound && label == base && !card_window_registry().bind_if_free(base, std::string(id))) continue;
    return label;
  }
  return std::nullopt;
}

std::optional<std::string> card_window_label_for(const CommandContext& context, std::string_view card) {
  return record_window_for(context, kCardWindows, card);
}

void forget_window_entry(std::string_view label) { card_window_registry().forget(label); }

void remember_last_project(const Services& services, std::string_view label) {
  // Both services are needed: the workspace knows the window's root and the recents store it. A
  // window without an open project leaves the remembered one unchanged, and a failure to store it
  // is dropped on purpose.
  if (!services.workspace || !services.recents) return;
  const records::WorkspaceState state = services.workspace->session_for_window(label);
  if (const auto* open = state.open()) (void)services.recents->set_last_project(open->root);
}

// Percent-encodes each byte outside the unreserved set, so that an "&", "=" or "#" in an id cannot
// end or split the query parameter it is put into. "a b" becomes "a%20b", and the two UTF-8 bytes
// of "é" become "%C3%A9".
std::string address_component(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : id) {
    // char may be signed; without the cast a byte above 0x7F could be negative and the shift below
    // would index outside kHex.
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

// On failure the full line goes to stderr and the same text comes back as the error, without its
// leading "norvi: " if it has one.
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
  // The entry goes first and does not depend on any service, so later lookups stop finding a card
  // under a window that is gone.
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
    // The project of the most recently focused window thus becomes the one remembered as last.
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
  // The main window is never closed from here, and a window that is not open counts as closed
  // already; both are answered as success.
  if (label == window_label::kMain || !context.app->window_exists(label)) return {};
  return context.app->close_window(label);
}

Status close_card_window(const CommandContext& context, const std::string& card) {
  const std::optional<std::string> label = card_window_label_for(context, card);
  // The registry can name a label whose window does not exist yet, because the opener binds the
  // card before it builds the window. That counts as nothing to close.
  if (!label || !context.app->window_exists(*label)) return {};
  return context.app->close_window(*label);
}

Status rebind_card_window(const CommandContext& context, const std::string& card) {
  // The caller takes the card from the other windows of its project; a window of another
  // project that shares the card's id keeps it.
  CardWindowRegistry& registry = card_window_registry();
  // Binding the caller first means the card has an owner throughout; the card this window showed
  // before is overwritten.
  registry.bind(context.window_label, card);
  std::vector<std::string> removed;
  for (std::string& label : registry.labels_showing(card)) {
    // The label is moved only after both tests have read it. If the caller, a second window of its
    // project and a window of another project all show the card, only the second one is collected.
    if (label != context.window_label && shows_callers_project(context, label)) removed.push_back(std::move(label));
  }
  // All the entries go before any window is closed, so even if a close fails and ends the loop
  // below, no other window of this project is still registered for the card.
  for (const std::string& label : removed) registry.forget(label);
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
  // A window that cannot be minimized does not keep the others from being tried, so this command
  // always reports success.
  for (const std::string& label : context.app->window_labels()) (void)context.app->minimize_window(label);
  return {};
}

std::vector<records::ProjectWindowInfo> list_project_windows(const CommandContext& context) {
  std::vector<records::ProjectWindowInfo> windows;
  for (std::string& label : context.app->window_labels()) {
    // "main" is the fallback for every label that is neither the documentation window nor starts
    // with a record kind's prefix.
    std::string kind = label == window_label::kDocs ? "docs" : "main";
    for (const RecordWindowKind& record : kRecordWindowKinds) {
      if (label.starts_with(record.prefix)) kind = record.kind;
    }
    // The title has to be read before the label is moved into the record below. A window without a
    // readable title is listed under its label.
    std::string title = context.app->window_title(label).value_or(label);
    windows.push_back({std::move(label), std::move(kind), std::move(title)});
  }
  // Sorting by label keeps the list stable whatever order the application reports its windows in.
  std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.label < b.label; });
  return windows;
}

bool card_window_is_open(const CommandContext& context, const std::string& card) {
  // Asks about the caller's project only: the same card open in a window of another project does
  // not count.
  return record_window_for(context, kCardWindows, card).has_value();
}

bool board_window_is_open(const CommandContext& context, const std::string& board) {
  return record_window_for(context, kBoardWindows, board).has_value();
}

bool filter_window_is_open(const CommandContext& context, const std::string& filter) {
  return record_window_for(context, kFilterWindows, filter).has_value();
}

bool continuous_window_is_open(const CommandContext& context, const std::string& board) {
  return record_window_for(context, kContinuousWindows, board).has_value();
}

// Goes by the fixed label alone, without comparing projects as the record windows do.
bool documentation_window_is_open(const CommandContext& context) { return context.app->window_exists(std::string(window_label::kDocs)); }

// --- opening windows -------------------------------------------------------------------------

Result<std::string> open_or_focus_card_window(const CommandContext& context, const std::string& card,
                                              std::optional<records::CardWindowGeometryArg> geometry,
                                              std::optional<std::string> origin_board,
                                              std::optional<std::string> origin_filter) {
  AppHandle& app = *context.app;
  // A window already showing the card is only focused: the geometry and origin arguments are not
  // applied to it, and no usage event is recorded.
  if (std::optional<std::string> shown = record_window_for(context, kCardWindows, card)) {
    return focus_existing(app, *shown);
  }

  const std::string label = fresh_card_window_label(app, card);
  // The entry is written before the session and the window exist, so a lookup in between already
  // finds this label for the card. Each later failure must therefore remove it: a failed session
  // does so just below, a failed build through drop_unopened_window.
  card_window_registry().bind(label, card);
  Result<records::WorkspaceState> state = open_session(
      context,
      [&](workspace::Workspace& w, const std::string& opened) {
        return w.card_window_session(context.window_label, opened, card);
      },
      label);
  if (!state) {
    forget_window_entry(label);
    return state.error();
  }

  // Stays when the card is not found or its title is only white space. A title "  Ada " gives
  // "Ada" before the suffix.
  std::string title = "Untitled";
  if (const auto* found = item_of(*state, &model::Project::cards, card)) {
    const std::string_view trimmed = model::trim_white_space(found->title);
    if (!trimmed.empty()) title = std::string(trimmed);
  }
  std::string address = "index.html?cardWindow=" + address_component(card);
  // An empty origin is treated like an absent one, so the page never receives an origin parameter
  // without a value.
  if (origin_board && !origin_board->empty()) address += "&originBoard=" + address_component(*origin_board);
  if (origin_filter && !origin_filter->empty()) address += "&originFilter=" + address_component(*origin_filter);

  WindowDescription window = describe_window(WindowKind::card, label, std::move(address), titled(title));
  // Only the size is limited: a width of 500 becomes 720 and one of 3000 becomes 2400, while the
  // position is taken as given. Without a geometry the values from describe_window stand.
  if (geometry) {
    window.width = std::min(2400.0, std::max(720.0, geometry->width));
    window.height = std::min(1800.0, std::max(480.0, geometry->height));
    window.position = WindowPosition{geometry->x, geometry->y};
  }
  return build_opened(context, window, "edit_mode_window");
}

namespace {

// One window that the opening commands open, or focus when it is open: the window of a record
// of the caller's project, or the window of a fixed label.
struct Opening {
  WindowKind kind;
  // The record's kind and id; none for a window of a fixed label.
  const RecordWindowKind* record;
  // The record's id when record is set, otherwise the complete window label, which is then used
  // without a prefix or number.
  std::string id_or_label;
  std::string address;
  // Copies the calling window's session for the new window; none for a window without one.
  SessionCall session;
  // The title from the new window's state.
  std::function<std::string(const records::WorkspaceState&)> title;
  // An empty name in either event field means that nothing is recorded for that case.
  std::string_view opened_event;        // recorded when the window opens
  std::string_view focused_event = {};  // recorded when it is focused
};

// The openers below build their callbacks with references to their own arguments; that holds
// because the callbacks run before this function returns and the Opening is not kept.
Result<std::string> open_or_focus(const CommandContext& context, const Opening& opening) {
  AppHandle& app = *context.app;
  // A record's window is looked up within the caller's project, while a fixed label only has to
  // exist, so one such window serves all projects.
  const std::optional<std::string> open =
      opening.record != nullptr ? record_window_for(context, *opening.record, opening.id_or_label)
      : app.window_exists(opening.id_or_label) ? std::optional(opening.id_or_label)
                                                : std::nullopt;
  if (open) {
    Result<std::string> focused = focus_existing(app, *open);
    if (focused && !opening.focused_event.empty()) track(context, opening.focused_event);
    return focused;
  }
  const std::string label = opening.record != nullptr
                                ? fresh_window_label(app, record_base_label(*opening.record, opening.id_or_label))
                                : opening.id_or_label;
  // Stays empty for a window without a session callback, so the title function of such a window
  // must not depend on it.
  records::WorkspaceState state;
  if (opening.session) {
    Result<records::WorkspaceState> copied = open_session(context, opening.session, label);
    if (!copied) return copied.error();
    state = std::move(*copied);
  }
  return build_opened(context, describe_window(opening.kind, label, opening.address, titled(opening.title(state))),
                      opening.opened_event);
}

}  // namespace

Result<std::string> open_or_focus_board_window(const CommandContext& context, const std::string& board) {
  return open_or_focus(
      context, {WindowKind::board, &kBoardWindows, board, "index.html?boardWindow=" + address_component(board),
                [&](workspace::Workspace& w, const std::string& label) {
                  return w.board_window_session(context.window_label, label, board);
                },
                [&](const records::WorkspaceState& state) {
                  const auto* found = item_of(state, &model::Project::boards, board);
                  // If the copied state does not hold the board, its id serves as the title.
                  return found != nullptr ? found->name : board;
                },
                "board_popout"});
}

Result<std::string> open_or_focus_filter_window(const CommandContext& context, const std::string& filter) {
  // The two built-in views are no saved filters: their windows take a copy of the session
  // without a lookup, and have titles of their own.
  const bool all_cards = filter == "allCards";
  const bool without_boards = filter == "cardsWithoutBoards";
  return open_or_focus(context, {WindowKind::filter,
                                 &kFilterWindows,
                                 filter,
                                 "index.html?filterWindow=" + address_component(filter),
                                 [&](workspace::Workspace& w, const std::string& label) {
                                   return all_cards || without_boards
                                              ? w.continuous_window_session(context.window_label, label)
                                              : w.filter_window_session(context.window_label, label, filter);
                                 },
                                 [&](const records::WorkspaceState& state) -> std::string {
                                   // The explicit std::string return type is needed because these
                                   // branches return literals and the last one a string, from
                                   // which no single type could be deduced.
                                   if (all_cards) return "All cards";
                                   if (without_boards) return "Cards without boards";
                                   const auto* found = item_of(state, &model::Project::filters, filter);
                                   return found != nullptr ? found->name : filter;
                                 },
                                 {}});
}

Result<std::string> open_or_focus_continuous_window(const CommandContext& context, const std::string& board) {
  return open_or_focus(
      context, {WindowKind::continuous,
                &kContinuousWindows,
                board,
                "index.html?continuousWindow=" + address_component(board),
                [&](workspace::Workspace& w, const std::string& label) {
                  // The session call is not given the board: which board to show travels only in
                  // the window's label and address.
                  return w.continuous_window_session(context.window_label, label);
                },
                [&](const records::WorkspaceState& state) {
                  const auto* found = item_of(state, &model::Project::boards, board);
                  return "Continuous document \xE2\x80\x94 " + (found != nullptr ? found->name : std::string("Board"));
                },
                {}});
}

Result<std::string> open_or_focus_documentation_window(const CommandContext& context) {
  // With no record and no session callback this opens without copying any project state, and its
  // title is a constant.
  return open_or_focus(context, {WindowKind::documentation,
                                 nullptr,
                                 std::string(window_label::kDocs),
                                 "index.html?docsWindow=1",
                                 {},
                                 [](const records::WorkspaceState&) { return std::string("Documentation"); },
                                 {}});
}

// The history window is one for the whole program: asked for from another project, the open
// one comes forward and keeps the project it was opened for.
Result<std::string> open_or_focus_project_history_window(const CommandContext& context) {
  return open_or_focus(context, {WindowKind::project_history, nullptr, std::string(window_label::kProjectHistory),
                                 "index.html?projectHistory=1",
                                 [&](workspace::Workspace& w, const std::string& label) {
                                   return w.continuous_window_session(context.window_label, label);
                                 },
                                 [](const records::WorkspaceState&) { return std::string("Project History"); },
                                 "history_view_open", "history_view_open"});
}

// --- desktop services ------------------------------------------------------------------------

std::vector<std::string> system_font_list(std::vector<std::string> names) {
  // unique removes only neighbouring duplicates, so the sort has to come first: "B", "A", "B"
  // becomes "A", "B". An empty catalogue is answered with three fixed names, so the list is never
  // empty.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) return {"Times New Roman", "Georgia", "serif"};
  return names;
}

std::vector<std::string> list_system_fonts_body(const platform::FontCatalog& fonts) {
  return system_font_list(fonts.family_names());
}

Status open_external_url_body(platform::LinkOpener& links, std::string_view url) {
  // The whole text must equal the one permitted address; a url that differs in a single character
  // is refused before the link opener is reached.
  if (url != kSiteAddress) return make_error("unsupported url");
  return links.open_in_browser(std::string(url));
}

// A missing folder, an unreadable file, invalid JSON or a top level that is not an object all give
// empty overrides rather than an error.
records::ShortcutOverrides get_shortcut_overrides_body(const std::optional<std::filesystem::path>& local_data) {
  records::ShortcutOverrides overrides;
  if (!local_data) return overrides;
  Result<std::string> text = platform::read_text_file(*local_data / "shortcuts.json", model::read_budget(model::DataFileKind::shortcuts));
  if (!text) return overrides;
  Result<json::Value> value = json::parse_json_value(*text);
  if (!value || !value->is_object()) return overrides;
  for (const auto& member : value->as_object()) {
    // Members that are not strings are skipped one by one, so a single bad value does not lose the
    // rest: {"save":"Ctrl+S","open":3} keeps only "save".
    if (member.second.is_string()) overrides.emplace(member.first, member.second.as_string());
  }
  return overrides;
}

namespace {

Result<DesktopHost*> desktop_host(const CommandContext& context) {
  // The cast gives null both for a null app and for one that is not a DesktopHost, so either ends
  // in the same error. The caller does not own the returned pointer.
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
  // A missing desktop host is an error here, but a missing or broken shortcut file is not: the
  // page then receives the empty overrides, already written as JSON.
  return JsonText{records::write_shortcut_overrides_compact(get_shortcut_overrides_body((*host)->local_data_folder()))};
}

}  // namespace norvi::ipc
