#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/config/app_config.hpp"
#include "app/host/app_page.hpp"
#include "app/host/app_scheme_handler.hpp"
#include "app/host/host_bridge.hpp"
#include "app/host/host_view.hpp"
#include "app/host/updates.hpp"
#include "core/base/result.hpp"
#include "ipc/app_handle.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/file_dialogs.hpp"
#include "ipc/window_commands.hpp"
#include "platform/qt/qt_desktop.hpp"
#include "platform/window_state.hpp"

class QWebEngineProfile;
class QWebChannel;

namespace norvi::app {

// The new window's description from a window entry of the configuration.
ipc::WindowDescription description_from_entry(const WindowEntry& entry);

// The answer of a page's call: the bridge's JSON text, handed to `answer` on the main thread
// whichever thread the work finished on. With `handed`, a successful answer of
// ipc::kHandedAnswerBytes or more is held there for the window `label` and the page gets
// {"ok":true,"fetch":"<address>"} instead, where it reads the answer's UTF-8 bytes once. A state
// answer that kept its cards for the page says so in the envelope (ipc::bridge_answer).
ipc::Responder page_responder(std::function<void(QString)> answer, ipc::HandedAnswers* handed = nullptr,
                              std::string label = {});

// The desktop host: the web profile, the windows by label, the bridge to the dispatcher. It is
// the application handle of the commands: every request may come from any thread and is carried
// out on the main thread.
class Host : public QObject, public ipc::EventEmitter, public ipc::AppHandle, public ipc::DesktopHost {
 public:
  // `window_state` keeps the placements of the windows by label (may be null).
  Host(const ApplicationContext& context, ipc::Services services,
       std::shared_ptr<platform::WindowStateStore> window_state);
  ~Host() override;

  const ipc::Services& services() const { return services_; }
  ipc::TaskPool& tasks() { return tasks_; }

  // Creates and shows the window; fails when the label is taken. Main thread only.
  Status open_window(const ipc::WindowDescription& window);

  // --- ipc::AppHandle
  std::vector<std::string> window_labels() const override;
  bool window_exists(const std::string& label) const override;
  std::optional<std::string> window_title(const std::string& label) const override;
  Status show_window(const std::string& label) override;
  Status focus_window(const std::string& label) override;
  Status unminimize_window(const std::string& label) override;
  Status minimize_window(const std::string& label) override;
  Status set_window_title(const std::string& label, const std::string& title) override;
  Status close_window(const std::string& label) override;
  Status destroy_window(const std::string& label) override;
  Status set_window_progress(const std::string& label, std::optional<std::uint32_t> percent) override;
  Status create_window(const ipc::WindowDescription& window) override;
  std::optional<std::string> resource_folder() const override;
  void exit(int status) override;

  // --- ipc::DesktopHost
  const platform::FontCatalog& fonts() const override { return fonts_; }
  platform::LinkOpener& links() override { return links_; }
  std::optional<std::filesystem::path> local_data_folder() const override;
  void ask_file_dialog(const std::string& label, const ipc::FileDialogRequest& request,
                       std::function<void(std::optional<std::string>)> answer) override;
  ipc::ChosenFiles& chosen_files() override { return chosen_files_; }

  // --- ipc::EventEmitter
  void emit_to(const std::string& label, const std::string& name, const std::string& payload_json) override;
  void emit_all(const std::string& name, const std::string& payload_json) override;
  void emit_all_except(const std::string& label, const std::string& name, const std::string& payload_json) override;

  // Runs one call from the page of the window `label`; `answer` gets the bridge's answer text
  // on the main thread.
  // With `hand_large`, a large answer goes by token (see page_responder); with `held_cards`, the
  // page keeps the cards of its answers (ipc::Request::held_cards).
  void invoke(const QString& label, const QString& command, const QString& args_json,
              std::function<void(QString)> answer, bool hand_large = false,
              std::optional<std::uint64_t> held_cards = std::nullopt);
  // Runs one host operation for the page of the window `label` (app/host/shell_ops.cpp).
  void shell(const QString& label, const QString& operation, const QString& args_json,
             std::function<void(QString)> answer);

  HostUpdates& updates() { return *updates_; }
  // Ends the program as quitting does and asks for the program file to be started again once
  // the event loop has ended.
  void restart();
  const std::optional<std::filesystem::path>& restart_requested() const { return restart_; }

  // The real roots of the projects open in the windows (app/host/project_files.cpp).
  std::vector<std::filesystem::path> open_project_roots() const;

  // Keeps the placement of every open window (when the application ends).
  void remember_all_placements();

  // Asks the pages of the windows to send the card drafts not yet saved ("norvi-flush-drafts")
  // and runs `done` on the main thread once each has answered, or after kDraftFlushBoundMs at
  // the latest. Main thread only.
  void flush_drafts(const std::vector<std::string>& labels, std::function<void()> done);
  void flush_drafts_and_wait(const std::vector<std::string>& labels) override;
  // A page's answer that its drafts are saved (it emits "norvi-drafts-flushed").
  void drafts_flushed(const std::string& label);

 private:
  friend class HostView;

  // Window events, from the views.
  void window_closing(HostView* view);
  // The window `view` labelled `label` is gone for everyone from here on, though Qt may delete
  // it a little later: its label and bridge are dropped and the commands are told, unless the
  // label names another window by now.
  void window_gone(const std::string& label, const HostView* view);
  void window_activated(HostView* view);
  // Tells the page of the window that it moved, was resized or gained or lost the focus.
  void window_changed(HostView& view, QEvent::Type change);

  HostView* find(const std::string& label) const;
  // The labels of the windows that are open.
  std::vector<std::string> open_labels() const;
  // Runs a request on the window `label` on the main thread.
  Status on_window(const std::string& label, std::function<Status(HostView&)> request);
  // Runs `work` on the main thread and waits for it; `fallback` when the host ends first.
  template <class R>
  R on_main(std::function<R()> work, R fallback) const;
  void remember_placement(HostView& view);
  // Sizes, places and shows a new window by the one placement rule (window_placement.hpp).
  void restore_placement(HostView& view, const ipc::WindowDescription& window);

  // Sends an event, on the main thread, to the page of the window `label` only, or to every
  // page but that one's.
  enum class Recipients { Only, AllBut };
  void send_event(Recipients recipients, const std::string& label, const std::string& name,
                  const std::string& payload_json);

  const ApplicationContext& context_;
  const ipc::Services services_;
  std::shared_ptr<platform::WindowStateStore> window_state_;
  platform::QtFontCatalog fonts_;
  platform::QtLinkOpener links_;
  QWebEngineProfile* profile_;
  // Answers held for their windows to read from the app scheme.
  ipc::HandedAnswers handed_answers_;
  AppSchemeHandler* scheme_handler_;
  std::map<std::string, QPointer<HostView>> views_;
  std::map<std::string, QPointer<HostBridge>> bridges_;
  ipc::ChosenFiles chosen_files_;

  // Requests from other threads wait for the main thread until the host ends.
  mutable std::mutex waiting_mutex_;
  mutable std::condition_variable waiting_;
  bool ending_ = false;

  // Draft flushes under way: the windows still to answer and what runs afterwards.
  struct DraftFlush {
    std::set<std::string> waiting;
    std::function<void()> done;
  };
  void finish_flush(const std::shared_ptr<DraftFlush>& flush);
  std::vector<std::shared_ptr<DraftFlush>> draft_flushes_;

  ipc::TaskPool tasks_;
  ipc::CommandContext command_context_;
  std::unique_ptr<HostUpdates> updates_;
  std::optional<std::filesystem::path> restart_;
};

// How long quitting or closing a window (by hand or by the program) waits for its pages to save
// their drafts.
inline constexpr int kDraftFlushBoundMs = 3000;

// The program: start-up, the main window, the event loop.
int run(int argc, char** argv);

}  // namespace norvi::app
