#pragma once

#include <QEvent>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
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

class Host;

// The scheme every page of the program is served from: norvi-app://app/<path>.
inline constexpr const char* kAppScheme = "norvi-app";
inline constexpr const char* kAppHost = "app";

// Registers the app scheme with the web engine; must run before the application object exists.
void register_app_scheme();

// Serves the embedded assets to the pages.
class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  // `project_roots` answers the real roots of the open projects, whose images are served too.
  AppSchemeHandler(const AssetTable& assets, std::function<std::vector<std::filesystem::path>()> project_roots,
                   QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const AssetTable& assets_;
  std::function<std::vector<std::filesystem::path>()> project_roots_;
};

// A window's page: stays on the app origin and opens no windows of its own.
class AppPage : public QWebEnginePage {
 public:
  AppPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

// The object a page reaches as "host" over the web channel.
class HostBridge : public QObject {
  Q_OBJECT

 public:
  HostBridge(Host& host, QString label, QWebEnginePage* page);

  // Answers, through the page's callback, {"ok":true,"value":...} or {"ok":false,"error":"..."}.
  Q_INVOKABLE QFuture<QString> invoke(const QString& command, const QString& argsJson);
  // One of the host's own operations ("plugin:window|minimize"), when the access list grants it
  // to this window; answers as invoke does.
  Q_INVOKABLE QFuture<QString> shell(const QString& operation, const QString& argsJson);
  // Events sent by the page: to every window, or to the window with the label. They reach
  // pages only, never the native side.
  Q_INVOKABLE void emit(const QString& name, const QString& payloadJson);
  Q_INVOKABLE void emitTo(const QString& label, const QString& name, const QString& payloadJson);

  const QString& label() const { return label_; }

 Q_SIGNALS:
  void event(const QString& name, const QString& payloadJson);

 private:
  // Hands the call to `run` with the page's answer, or refuses it for a page off the app origin.
  QFuture<QString> answer_page(const std::function<void(std::function<void(QString)>)>& run);

  Host& host_;
  QString label_;
  QPointer<QWebEnginePage> page_;
};

// One program window: a web view showing a page of the app scheme, known by its label.
class HostView : public QWebEngineView {
 public:
  HostView(Host& host, std::string label, bool closable_by_user);

  const std::string& label() const { return label_; }
  // Closes the window as the user would, also one the user cannot close.
  bool close_from_program();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  Host& host_;
  std::string label_;
  bool closable_by_user_;
  bool closing_from_program_ = false;
  bool drafts_flushed_ = false;
};

// The new window's description from a window entry of the configuration.
ipc::WindowDescription description_from_entry(const WindowEntry& entry);

// The answer of a page's call: the bridge's JSON text, handed to `answer` on the main thread
// whichever thread the work finished on.
ipc::Responder page_responder(std::function<void(QString)> answer);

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
  void invoke(const QString& label, const QString& command, const QString& args_json,
              std::function<void(QString)> answer);
  // Runs one host operation for the page of the window `label` (app/host/shell_ops.cpp).
  void shell(const QString& label, const QString& operation, const QString& args_json,
             std::function<void(QString)> answer);

  // The real roots of the projects open in the windows (app/host/project_files.cpp).
  std::vector<std::filesystem::path> open_project_roots() const;

  // Keeps the placement of every open window (when the application ends).
  void remember_all_placements();

  // Asks the pages of the windows to send the card drafts not yet saved ("norvi-flush-drafts")
  // and runs `done` on the main thread once each has answered, or after kDraftFlushBoundMs at
  // the latest. Main thread only.
  void flush_drafts(const std::vector<std::string>& labels, std::function<void()> done);
  // A page's answer that its drafts are saved (it emits "norvi-drafts-flushed").
  void drafts_flushed(const std::string& label);

 private:
  friend class HostView;

  // Window events, from the views.
  void window_closing(HostView* view);
  void window_closed(HostView* view);
  void window_activated(HostView* view);
  // Tells the page of the window that it moved, was resized or gained or lost the focus.
  void window_changed(HostView& view, QEvent::Type change);

  HostView* find(const std::string& label) const;
  // Runs a request on the window `label` on the main thread.
  Status on_window(const std::string& label, std::function<Status(HostView&)> request);
  // Runs `work` on the main thread and waits for it; `fallback` when the host ends first.
  template <class R>
  R on_main(std::function<R()> work, R fallback) const;
  void remember_placement(HostView& view);
  void restore_placement(HostView& view, const ipc::WindowDescription& window);

  const ApplicationContext& context_;
  const ipc::Services services_;
  std::shared_ptr<platform::WindowStateStore> window_state_;
  platform::QtFontCatalog fonts_;
  platform::QtLinkOpener links_;
  QWebEngineProfile* profile_;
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
};

// How long quitting or closing a window waits for its pages to save their drafts.
inline constexpr int kDraftFlushBoundMs = 3000;

// The program: start-up, the main window, the event loop.
int run(int argc, char** argv);

}  // namespace norvi::app
