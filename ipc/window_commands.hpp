#pragma once

// The commands around windows (the steps they share with the project commands are in
// ipc/window_support.hpp): finding, focusing, minimising, listing, rebinding and closing
// them; opening (or focusing) the card, board, filter, continuous-document, documentation and
// project-history windows; the builder that creates a window of any kind; the card-window
// registry; what happens when a window is destroyed or gains the focus; and the desktop
// services the windows ask for (font families, the web site in the browser, shortcut
// overrides).
//
// Window labels tell the kind of a window: "main", "project-<id>", "project-history", "docs",
// "card-<card id>", "board-<board id>", "filter-<filter id>", "continuous-<board id>" (each
// with "--<n>" or "--alt" for a further window of one id: a card's second window, or the window
// of a board, filter or card of another project that shares the id), "copy-<id>".

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/model/window_labels.hpp"
#include "core/records/app_results.hpp"
#include "core/records/app_windows.hpp"
#include "core/records/project_wire_project.hpp"
#include "ipc/app_handle.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/file_dialogs.hpp"
#include "ipc/window_support.hpp"
#include "platform/fonts.hpp"
#include "platform/links.hpp"

namespace norvi::ipc {

// The one web address `open_external_url` opens: the product's web site.
inline constexpr std::string_view kSiteAddress = "https://norvi.app";

// --- the windows of one record ----------------------------------------------------------------

// The kinds of window that show one record of a project: a card, a board, a filter (saved or
// built in) or a board's continuous document. The first window of a record is labelled with the
// kind's prefix and the record's id; a further one adds "--<n>" (2 to 999) or "--alt". A window
// belongs to the project of its session: the window of a record is looked up among the windows
// of the calling window's project only, so that two projects that share ids (a copied folder)
// each get windows of their own.
struct RecordWindowKind {
  std::string_view prefix;
  std::string_view kind;  // as list_project_windows names it
  // Which record a window of the kind shows is in the card-window registry (a card window can
  // be rebound to another card than its label names); otherwise its label says it.
  bool registered;
};
inline constexpr RecordWindowKind kCardWindows{model::window_label::kCardPrefix, "card", true};
inline constexpr RecordWindowKind kBoardWindows{model::window_label::kBoardPrefix, "board", false};
inline constexpr RecordWindowKind kFilterWindows{model::window_label::kFilterPrefix, "filter", false};
inline constexpr RecordWindowKind kContinuousWindows{model::window_label::kContinuousPrefix, "continuous", false};
inline constexpr std::array kRecordWindowKinds{kCardWindows, kBoardWindows, kFilterWindows, kContinuousWindows};

// Whether the label is `base` or `base` followed by "--<n>" (n from 2 to 999) or "--alt".
bool is_window_label_of(std::string_view label, std::string_view base);
// `base` when no window has that label, else the first free of "--2" to "--999", else "--alt"
// without a check. Only open windows are consulted.
std::string fresh_window_label(const AppHandle& app, std::string_view base);
// The window of the kind that shows the record to the calling window: one whose session shows
// the caller's project. For cards it may bind the open base window "card-<card>" (see
// card_window_label_for).
std::optional<std::string> record_window_for(const CommandContext& context, const RecordWindowKind& kind,
                                             std::string_view id);

// --- the card-window registry ----------------------------------------------------------------

// Which card each card window shows (a window can be rebound to another card than its label
// names). One lock, held only for the map work.
class CardWindowRegistry {
 public:
  // The labels of the entries naming the card, in the map's order.
  std::vector<std::string> labels_showing(std::string_view card);
  // Whether the label has an entry.
  bool has_entry(std::string_view label);
  // Binds the label to the card unless it has an entry; answers whether it names the card.
  bool bind_if_free(const std::string& label, const std::string& card);
  void bind(const std::string& label, const std::string& card);
  void forget(std::string_view label);
  // Forgets every entry.
  void clear();

 private:
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> entries_;
};

// The registry of the process.
CardWindowRegistry& card_window_registry();

// --- helpers of the window and project commands ----------------------------------------------

// The label of the window of the caller's project that shows the card, or none: an entry
// naming the card; else the open base window "card-<card>" when it has no entry, which is then
// bound to the card.
std::optional<std::string> card_window_label_for(const CommandContext& context, std::string_view card);
// fresh_window_label for "card-<card>".
std::string fresh_card_window_label(const AppHandle& app, std::string_view card);
void forget_window_entry(std::string_view label);

// Makes the project of the window's session the last project; failures are dropped.
void remember_last_project(const Services& services, std::string_view label);

// The percent-encoded form of an id inside a window address: every byte but the ASCII
// letters, digits, "-", ".", "_" and "~" as "%XX".
std::string address_component(std::string_view id);

// Creates the window and waits for it. When creation fails, writes the builder's line
// (window_failure_line) to standard error and answers its text without "norvi: ".
Status build_window(AppHandle& app, const WindowDescription& window);

// --- window events ---------------------------------------------------------------------------

// A window was destroyed: its registry entry and its project session go.
void on_window_destroyed(const Services& services, std::string_view label);
// A window gained the focus: its project becomes the last project.
void on_window_focused(const Services& services, std::string_view label);

// --- bodies of the window commands -----------------------------------------------------------

Status focus_project_window(const CommandContext& context, const std::string& label);
Status close_project_window(const CommandContext& context, const std::string& label);
Status close_card_window(const CommandContext& context, const std::string& card);
Status rebind_card_window(const CommandContext& context, const std::string& card);
Status reset_windows(const CommandContext& context);
Status close_all_card_windows(const CommandContext& context);
Status close_all_auxiliary_windows(const CommandContext& context);
Status minimize_all_windows(const CommandContext& context);
std::vector<records::ProjectWindowInfo> list_project_windows(const CommandContext& context);
bool card_window_is_open(const CommandContext& context, const std::string& card);
bool board_window_is_open(const CommandContext& context, const std::string& board);
bool filter_window_is_open(const CommandContext& context, const std::string& filter);
bool continuous_window_is_open(const CommandContext& context, const std::string& board);
bool documentation_window_is_open(const CommandContext& context);

// The opening commands answer "opened" or "focused".
Result<std::string> open_or_focus_card_window(const CommandContext& context, const std::string& card,
                                              std::optional<records::CardWindowGeometryArg> geometry,
                                              std::optional<std::string> origin_board,
                                              std::optional<std::string> origin_filter);
Result<std::string> open_or_focus_board_window(const CommandContext& context, const std::string& board);
Result<std::string> open_or_focus_filter_window(const CommandContext& context, const std::string& filter);
Result<std::string> open_or_focus_continuous_window(const CommandContext& context, const std::string& board);
Result<std::string> open_or_focus_documentation_window(const CommandContext& context);
Result<std::string> open_or_focus_project_history_window(const CommandContext& context);

// --- desktop services ------------------------------------------------------------------------

// What the desktop-service commands need of the host besides its windows. The application
// handle of the commands provides it (the desktop host does); without it they answer the
// state-not-managed text for "app".
class DesktopHost {
 public:
  virtual ~DesktopHost() = default;
  virtual const platform::FontCatalog& fonts() const = 0;
  virtual platform::LinkOpener& links() = 0;
  // The user's local application-data folder ("~/.local/share/Norvi"), or none.
  virtual std::optional<std::filesystem::path> local_data_folder() const = 0;
  // Shows the native file dialog over the window `label` and returns; `answer` is called once,
  // on the main thread, with the chosen path or none when the user cancels. The paths an
  // open-file and open-folder dialogs answer are added to chosen_files(). Main thread only.
  virtual void ask_file_dialog(const std::string& label, const FileDialogRequest& request,
                               std::function<void(std::optional<std::string>)> answer) = 0;
  virtual ChosenFiles& chosen_files() = 0;
};

// The family names sorted by their bytes, each once; "Times New Roman", "Georgia", "serif"
// when there are none.
std::vector<std::string> system_font_list(std::vector<std::string> names);
std::vector<std::string> list_system_fonts_body(const platform::FontCatalog& fonts);
// Opens kSiteAddress in the browser; any other address fails with "unsupported url".
Status open_external_url_body(platform::LinkOpener& links, std::string_view url);
// The string members of "shortcuts.json" in the local data folder; {} for a missing or
// unreadable file, one that is not JSON or not an object.
records::ShortcutOverrides get_shortcut_overrides_body(const std::optional<std::filesystem::path>& local_data);

// The bodies on the desktop host of the command's application handle.
Result<std::vector<std::string>> list_system_fonts(const CommandContext& context);
Status open_external_url(const CommandContext& context, const std::string& url);
Result<JsonText> get_shortcut_overrides(const CommandContext& context);

// --- command functions -----------------------------------------------------------------------

constexpr CommandHandler focus_project_window_command =
    &command<static_cast<Status (*)(const CommandContext&, const std::string&)>(&focus_project_window), kApp,
             Arg<"label", std::string>>;
constexpr CommandHandler close_project_window_command = &command<close_project_window, kApp, Arg<"label", std::string>>;
constexpr CommandHandler close_card_window_command = &command<close_card_window, kApp | kWindow, Arg<"card", std::string>>;
constexpr CommandHandler rebind_card_window_command =
    &command<rebind_card_window, kApp | kWindow, Arg<"card", std::string>>;
constexpr CommandHandler reset_windows_command = &command<reset_windows, kApp>;
constexpr CommandHandler close_all_card_windows_command = &command<close_all_card_windows, kApp>;
constexpr CommandHandler close_all_auxiliary_windows_command = &command<close_all_auxiliary_windows, kApp>;
constexpr CommandHandler minimize_all_windows_command = &command<minimize_all_windows, kApp>;
constexpr CommandHandler list_project_windows_command = &command<list_project_windows, kApp>;
constexpr CommandHandler card_window_is_open_command = &command<card_window_is_open, kApp | kWindow, Arg<"card", std::string>>;
constexpr CommandHandler board_window_is_open_command = &command<board_window_is_open, kApp | kWindow, Arg<"board", std::string>>;
constexpr CommandHandler filter_window_is_open_command =
    &command<filter_window_is_open, kApp | kWindow, Arg<"filter", std::string>>;
constexpr CommandHandler continuous_window_is_open_command =
    &command<continuous_window_is_open, kApp | kWindow, Arg<"board", std::string>>;
constexpr CommandHandler documentation_window_is_open_command = &command<documentation_window_is_open, kApp>;

// They read no argument: a call with raw bytes or unknown keys is answered all the same.
constexpr CommandHandler list_system_fonts_command = &command<list_system_fonts, kNone>;
constexpr CommandHandler get_shortcut_overrides_command = &command<get_shortcut_overrides, kNone>;
constexpr CommandHandler open_external_url_command = &command<open_external_url, kNone, Arg<"url", std::string>>;

// Asynchronous commands.
constexpr CommandHandler open_or_focus_card_window_command =
    &command<open_or_focus_card_window, kApp | kWindow, Arg<"card", std::string>,
             OptArg<"geometry", records::CardWindowGeometryArg>, OptArg<"originBoard", std::string>,
             OptArg<"originFilter", std::string>>;
constexpr CommandHandler open_or_focus_board_window_command =
    &command<open_or_focus_board_window, kApp | kWindow, Arg<"board", std::string>>;
constexpr CommandHandler open_or_focus_filter_window_command =
    &command<open_or_focus_filter_window, kApp | kWindow, Arg<"filter", std::string>>;
constexpr CommandHandler open_or_focus_continuous_window_command =
    &command<open_or_focus_continuous_window, kApp | kWindow, Arg<"board", std::string>>;
constexpr CommandHandler open_or_focus_documentation_window_command =
    &command<open_or_focus_documentation_window, kApp>;
constexpr CommandHandler open_or_focus_project_history_window_command =
    &command<open_or_focus_project_history_window, kApp | kWindow>;

}  // namespace norvi::ipc
