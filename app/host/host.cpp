/*
 * Runs the program's windows: it keeps the view and the web channel bridge of each window by label
 * and carries out window requests, events and page commands. The maps belong to the main thread
 * and have no lock, so requests from other threads are queued there, and those that need a result
 * wait for it. One mutex and condition variable serve these waits, and the end of the host
 * releases them. Page commands enter through invoke and go back through a responder, while events
 * go out through the bridges. Before windows with editors close or the program exits, their pages
 * get a bounded time to save drafts.
 */
#include "app/host/host.hpp"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <algorithm>
#include <cmath>

#include "ai/chat/chat_runs.hpp"
#include "app/config/resource_folder.hpp"
#include "app/host/qt_text.hpp"
#include "app/host/window_placement.hpp"
#include "core/model/window_labels.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/window_commands.hpp"
#include "platform/qt/qt_services.hpp"

namespace norvi::app {

namespace {

// The address of a page: the path inside the assets and the query after "?", taken as
// written (the openers percent-encode what they put into it).
QUrl page_url(const std::string& page) {
  QUrl url;
  url.setScheme(kAppScheme);
  url.setHost(kAppHost);
  // "index.html?card=a%20b" becomes the path "/index.html" and the query "card=a%20b". Without a
  // "?" the whole text is the path, since substr then runs to the end.
  const auto query = page.find('?');
  url.setPath(to_qt("/" + page.substr(0, query)));
  if (query != std::string::npos) url.setQuery(to_qt(page.substr(query + 1)), QUrl::StrictMode);
  return url;
}

// The web channel's client library and the start of the channel, run before the page's own
// scripts. Only pages of the app origin open the channel.
QWebEngineScript bridge_script() {
  QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString source;
  if (library.open(QIODevice::ReadOnly)) source = QString::fromUtf8(library.readAll());
  // Only this literal goes through arg, so percent signs in the library text are left alone. The
  // leading semicolon closes whatever statement the library ends with. If the library could not be
  // read, the check for QWebChannel makes the script return without setting __norviHost.
  source += QStringLiteral(R"JS(
;(function () {
  if (location.protocol !== '%1:' || location.host !== '%2') return;
  if (typeof QWebChannel !== 'function' || typeof qt === 'undefined') return;
  window.__norviHost = new Promise(function (resolve) {
    new QWebChannel(qt.webChannelTransport, function (channel) { resolve(channel.objects.host); });
  });
})();
)JS")
                .arg(QLatin1String(kAppScheme), QLatin1String(kAppHost));
  QWebEngineScript script;
  script.setName(QStringLiteral("norvi-bridge"));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // In the main world the promise on window is visible to the page's own scripts; an isolated
  // world would hide it from them.
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

// The program opens its windows itself: a page asking for a new window gets null at once, in
// every frame, and no window is made for it.
QWebEngineScript no_new_windows_script() {
  QWebEngineScript script;
  script.setName(QStringLiteral("norvi-no-new-windows"));
  // Neither writable nor configurable, so a page script cannot put another function in its place.
  // A frame has a window object of its own, hence the run in subframes too.
  script.setSourceCode(QStringLiteral(
      "Object.defineProperty(window, 'open', {value: function open() { return null; }, writable: false, "
      "configurable: false});"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  return script;
}

Error no_window(const std::string& label) { return make_error("no window is labelled " + label); }

// Rounds to the nearest pixel, where a plain cast would cut off: 799.6 gives 800, not 799.
int logical(double pixels) { return static_cast<int>(std::lround(pixels)); }

}  // namespace

ipc::WindowDescription description_from_entry(const WindowEntry& entry) {
  ipc::WindowDescription window = ipc::describe_window(ipc::WindowKind::main, entry.label, entry.page, entry.title);
  window.width = entry.inner_size.width;
  window.height = entry.inner_size.height;
  window.min_width = entry.minimum_inner_size.width;
  window.min_height = entry.minimum_inner_size.height;
  window.decorations = entry.decorations;
  window.resizable = entry.resizable;
  // One button allowed is enough to keep them all: the description has a single switch, which
  // open_window turns into the window flags.
  window.window_buttons = entry.minimizable || entry.maximizable || entry.closable;
  window.shell_drag_drop = entry.native_drag_and_drop;
  window.clipboard = true;
  return window;
}


// hardware_concurrency may return 0 when the number is unknown, so the pool gets at least two
// threads. The scripts and the scheme handler are installed on the profile here, before any window
// can load a page from it.
Host::Host(const ApplicationContext& context, ipc::Services services,
           std::shared_ptr<platform::WindowStateStore> window_state)
    : context_(context),
      services_(std::move(services)),
      window_state_(std::move(window_state)),
      tasks_(std::max(2u, std::thread::hardware_concurrency())),
      command_context_{services_, *this, tasks_, this},
      updates_(std::make_unique<HostUpdates>(context.configuration.updater,
                                             QCoreApplication::applicationVersion().toStdString(),
                                             QCoreApplication::applicationFilePath().toStdString(), tasks_)) {
  profile_ = new QWebEngineProfile(QStringLiteral("norvi"), this);
  profile_->scripts()->insert(no_new_windows_script());
  profile_->scripts()->insert(bridge_script());
  scheme_handler_ =
      new AppSchemeHandler(*context_.assets, [this] { return open_project_roots(); }, handed_answers_, this);
  profile_->installUrlSchemeHandler(kAppScheme, scheme_handler_);
}

Host::~Host() {
  // Chat runs stop before the windows their events go to.
  if (services_.ai_chats) services_.ai_chats->shutdown();
  // Jobs still waiting on a provider, and other work on threads of its own, send nothing more.
  if (services_.background_events) services_.background_events->close();
  // Tasks waiting for the main thread give up; the pool then finishes its tasks and stops.
  {
    std::lock_guard lock(waiting_mutex_);
    ending_ = true;
  }
  waiting_.notify_all();
  // The pool's tasks answer through the pages and use the updater and the command context, so
  // they end before any of those go.
  tasks_.finish();
  // Pages go before the profile they belong to; their windows' events are no longer handled.
  auto views = std::move(views_);
  // With the map emptied first, a lookup made while the views are being deleted finds no window
  // instead of a half-destroyed one.
  views_.clear();
  for (auto& [label, view] : views) {
    if (view) {
      view->disconnect();
      delete view.data();
    }
  }
}

// Runs the work on the main thread and returns its result, or the fallback if the host ends first.
// A call from the main thread runs directly, because waiting for a queued call there would block
// the very loop that has to run it. Must not be called with waiting_mutex_ held.
template <class R>
R Host::on_main(std::function<R()> work, R fallback) const {
  if (QThread::currentThread() == thread()) return work();
  // Shared between both threads: a caller that gives up at shutdown leaves, while the queued call
  // may still write its result here. The outer optional says whether the work has run, so a
  // window_title that found no window still counts as finished.
  struct Call {
    std::optional<R> result;
  };
  auto call = std::make_shared<Call>();
  QMetaObject::invokeMethod(
      const_cast<Host*>(this),
      [this, call, work = std::move(work)] {
        R result = work();
        {
          std::lock_guard lock(waiting_mutex_);
          call->result = std::move(result);
        }
        // Wakes all waiters, since they share the one condition variable and each checks a
        // condition of its own.
        waiting_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(waiting_mutex_);
  waiting_.wait(lock, [&] { return call->result.has_value() || ending_; });
  if (!call->result) return fallback;
  return std::move(*call->result);
}

// Null both for an unknown label and for a view already deleted, whose guarded pointer has gone
// null. To be called on the main thread only.
HostView* Host::find(const std::string& label) const {
  auto it = views_.find(label);
  return it == views_.end() ? nullptr : it->second.data();
}

// Looks the window up inside the queued call, not before it, as the window may go while the call
// waits. The view reference is good only for the duration of the request.
Status Host::on_window(const std::string& label, std::function<Status(HostView&)> request) {
  return on_main<Status>(
      [this, label, request = std::move(request)]() -> Status {
        HostView* view = find(label);
        if (view == nullptr) return no_window(label);
        return request(*view);
      },
      make_error("the application is closing"));
}

// Prepares the window completely before loading its address: the request guard must be in place
// for the first request, and the channel must offer "host" when the injected script connects. The
// page belongs to the view, and the guard, channel and bridge belong to the page, so deleting the
// view frees them together.
Status Host::open_window(const ipc::WindowDescription& window) {
  if (find(window.label) != nullptr) return make_error("a window labelled " + window.label + " already exists");
  auto* view = new HostView(*this, window.label, window.window_buttons);
  auto* page = new AppPage(profile_, view);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  page->settings()->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, window.clipboard);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, window.clipboard);
  view->setPage(page);
  page->setUrlRequestInterceptor(new HandedAnswerGuard(window.label, page));

  auto* channel = new QWebChannel(page);
  auto* bridge = new HostBridge(*this, to_qt(window.label), page);
  channel->registerObject(QStringLiteral("host"), bridge);
  page->setWebChannel(channel);

  Qt::WindowFlags flags = Qt::Window;
  if (!window.decorations) flags |= Qt::FramelessWindowHint;
  if (!window.window_buttons) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  // Set before the window is shown, because changing the flags of a visible widget hides it.
  view->setWindowFlags(flags);
  view->setWindowTitle(to_qt(window.title));
  if (window.min_width && window.min_height)
    view->setMinimumSize(logical(*window.min_width), logical(*window.min_height));
  // With the shell's handling on, drops do not reach the page.
  view->setAcceptDrops(!window.shell_drag_drop);

  views_[window.label] = view;
  bridges_[window.label] = bridge;
  const std::string label = window.label;
  // A window destroyed without being closed (closed windows are gone from the map already).
  QObject::connect(view, &QObject::destroyed, this, [this, label, view] { window_gone(label, view); });
  view->load(page_url(window.address));
  restore_placement(*view, window);
  view->raise();
  view->activateWindow();
  return {};
}

void Host::restore_placement(HostView& view, const ipc::WindowDescription& window) {
  std::vector<ScreenArea> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    screens.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  // Size and position are applied before the window is shown, so it does not appear in one place
  // and jump to another. Without a stored position the window system chooses. A window of fixed
  // size is never shown maximized, whatever was remembered.
  const WindowPlace place = place_window(window, window_state_.get(), screens);
  if (window.resizable) {
    view.resize(place.width, place.height);
  } else {
    view.setFixedSize(place.width, place.height);
  }
  if (place.position) view.move(place.position->x, place.position->y);
  if (place.maximized && window.resizable) {
    view.showMaximized();
  } else {
    view.show();
  }
}

void Host::remember_placement(HostView& view) {
  if (!window_state_) return;
  const bool maximized = view.isMaximized();
  // For a maximized or full-screen window the geometry to keep is the one it returns to. Otherwise
  // the next start would restore a normal window as large as the screen.
  QRect normal = (maximized || view.isFullScreen()) ? view.normalGeometry() : view.geometry();
  if (normal.isEmpty()) normal = view.geometry();
  (void)window_state_->remember(view.label(), {normal.x(), normal.y(), normal.width(), normal.height(), maximized});
}

void Host::remember_all_placements() {
  for (auto& [label, view] : views_) {
    if (view) remember_placement(*view);
  }
}

void Host::window_closing(HostView* view) { remember_placement(*view); }

// Forgets a window and what was held for it. The view is compared as well as the label: if a new
// window has taken the label, the late signal of the old one must not remove it. A null entry
// belongs to the view being destroyed, as its pointer is cleared before the signal is sent.
void Host::window_gone(const std::string& label, const HostView* view) {
  auto it = views_.find(label);
  if (it == views_.end() || (it->second != nullptr && it->second.data() != view)) return;
  views_.erase(it);
  bridges_.erase(label);
  handed_answers_.forget_window(label);
  if (services_.answers) services_.answers->card_lists().forget_window(label);
  ipc::on_window_destroyed(services_, label);
}

void Host::window_activated(HostView* view) {
  // A view that has left the map, or whose label now belongs to another, reports no focus.
  if (find(view->label()) == view) ipc::on_window_focused(services_, view->label());
}

// --- the application handle -----------------------------------------------------------------

std::vector<std::string> Host::open_labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, view] : views_) {
    if (view) labels.push_back(label);
  }
  return labels;
}

std::vector<std::string> Host::window_labels() const {
  return on_main<std::vector<std::string>>([this] { return open_labels(); }, {});
}

bool Host::window_exists(const std::string& label) const {
  return on_main<bool>([this, label] { return find(label) != nullptr; }, false);
}

std::optional<std::string> Host::window_title(const std::string& label) const {
  return on_main<std::optional<std::string>>(
      [this, label]() -> std::optional<std::string> {
        HostView* view = find(label);
        if (view == nullptr) return std::nullopt;
        return view->windowTitle().toStdString();
      },
      std::nullopt);
}

Status Host::show_window(const std::string& label) {
  return on_window(label, [](HostView& view) -> Status {
    view.show();
    return {};
  });
}

Status Host::focus_window(const std::string& label) {
  return on_window(label, [](HostView& view) -> Status {
    view.raise();
    view.activateWindow();
    return {};
  });
}

Status Host::unminimize_window(const std::string& label) {
  return on_window(label, [](HostView& view) -> Status {
    // Clears only the minimized bit, so a window that was maximized before comes back maximized.
    if (view.isMinimized()) view.setWindowState(view.windowState() & ~Qt::WindowMinimized);
    return {};
  });
}

Status Host::minimize_window(const std::string& label) {
  return on_window(label, [](HostView& view) -> Status {
    view.showMinimized();
    return {};
  });
}

Status Host::set_window_title(const std::string& label, const std::string& title) {
  return on_window(label, [title](HostView& view) -> Status {
    view.setWindowTitle(to_qt(title));
    return {};
  });
}

namespace {

// The windows that show the project's shell or a card, and so may hold card editors.
bool may_hold_editors(std::string_view label) {
  namespace window_label = model::window_label;
  if (label == window_label::kMain) return true;
  // Settled before the prefixes are tried, so the history window is answered false whatever prefix
  // its label starts with.
  if (label == window_label::kProjectHistory) return false;
  for (std::string_view prefix : {window_label::kProjectPrefix, window_label::kCardPrefix, window_label::kBoardPrefix,
                                  window_label::kFilterPrefix, window_label::kContinuousPrefix}) {
    if (label.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

// For a window that may hold editors, success means only that the closing has begun: the window
// goes once its page has reported or the time is up. The guarded pointer covers a window that
// disappears in between. Other windows close at once and can report a refusal.
Status Host::close_window(const std::string& label) {
  return on_window(label, [this, label](HostView& view) -> Status {
    if (!may_hold_editors(label)) {
      if (!view.close_from_program()) return make_error("the window " + label + " refused to close");
      return {};
    }
    // As when the user closes it: the page saves its last drafts first, then the window goes.
    flush_drafts({label}, [view = QPointer<HostView>(&view)] {
      if (view) view->close_from_program();
    });
    return {};
  });
}

Status Host::destroy_window(const std::string& label) {
  return on_window(label, [this](HostView& view) -> Status {
    // The placement is read while the view still has its geometry, and the entry is removed right
    // away so that the label is free again. The destroyed signal that follows deleteLater then
    // finds nothing of this view to clean up.
    window_closing(&view);
    window_gone(view.label(), &view);
    view.hide();
    view.deleteLater();
    return {};
  });
}

Status Host::set_window_progress(const std::string& label, std::optional<std::uint32_t>) {
  // The Linux desktops have no task-bar progress that the program could set.
  return on_window(label, [](HostView&) -> Status { return {}; });
}

Status Host::create_window(const ipc::WindowDescription& window) {
  // The description is copied into the call, since at shutdown the caller may return while the
  // call is still queued.
  return on_main<Status>([this, window] { return open_window(window); }, make_error("the application is closing"));
}

std::optional<std::string> Host::resource_folder() const {
  const std::optional<std::filesystem::path> folder =
      find_resource_folder(QCoreApplication::applicationDirPath().toStdString());
  if (!folder) return std::nullopt;
  return folder->string();
}

std::optional<std::filesystem::path> Host::local_data_folder() const {
  const std::filesystem::path folder = platform::QtAppFolders().folders().local_data;
  if (folder.empty()) return std::nullopt;
  return folder;
}

void Host::exit(int status) {
  // The pages save their drafts first; the process ends once they have or the bound is reached.
  QMetaObject::invokeMethod(
      this,
      [this, status] { flush_drafts(open_labels(), [status] { QCoreApplication::exit(status); }); },
      Qt::QueuedConnection);
}

void Host::restart() {
  // Noted before the exit, which then takes the usual way through the saving of drafts.
  restart_ = updates_->program();
  exit(0);
}

// Asks the pages for their drafts and calls done once, when the last has reported or the time is
// up. Labels without a live bridge are not waited for. With nobody to wait for, done still runs
// from the event loop, never inside this call. Main thread only, as it reads the bridges.
void Host::flush_drafts(const std::vector<std::string>& labels, std::function<void()> done) {
  auto flush = std::make_shared<DraftFlush>();
  flush->done = std::move(done);
  for (const std::string& label : labels) {
    auto it = bridges_.find(label);
    if (it != bridges_.end() && it->second) flush->waiting.insert(label);
  }
  draft_flushes_.push_back(flush);
  for (const std::string& label : flush->waiting) emit_to(label, "norvi-flush-drafts", "null");
  QTimer::singleShot(flush->waiting.empty() ? 0 : kDraftFlushBoundMs, this, [this, flush] { finish_flush(flush); });
}

// The blocking form for worker threads. On the main thread it only starts the flush and returns
// before the drafts are saved, so callers there cannot count on them.
void Host::flush_drafts_and_wait(const std::vector<std::string>& labels) {
  if (QThread::currentThread() == thread()) {
    // The main thread cannot wait for the pages' saves, which it runs itself.
    flush_drafts(labels, [] {});
    return;
  }
  auto flushed = std::make_shared<bool>(false);
  QMetaObject::invokeMethod(
      this,
      [this, labels, flushed] {
        flush_drafts(labels, [this, flushed] {
          {
            std::lock_guard lock(waiting_mutex_);
            *flushed = true;
          }
          waiting_.notify_all();
        });
      },
      Qt::QueuedConnection);
  // The flush ends by its bound at the latest; a host that ends meanwhile ends the wait too.
  std::unique_lock lock(waiting_mutex_);
  waiting_.wait(lock, [&] { return *flushed || ending_; });
}

void Host::drafts_flushed(const std::string& label) {
  // Works on a copy, because finishing a flush removes it from the list and its callback may start
  // another. One report counts for each flush under way: if one waits for "main" and "card-1" and
  // a second for "card-1" alone, the report of "card-1" ends the second and leaves the first
  // waiting for "main".
  const std::vector<std::shared_ptr<DraftFlush>> flushes = draft_flushes_;
  for (const auto& flush : flushes) {
    flush->waiting.erase(label);
    if (flush->waiting.empty()) finish_flush(flush);
  }
}

void Host::finish_flush(const std::shared_ptr<DraftFlush>& flush) {
  auto it = std::find(draft_flushes_.begin(), draft_flushes_.end(), flush);
  // Being in the list means not yet finished. The last report and the timer both end up here, and
  // whichever comes second finds the entry gone and does nothing.
  if (it == draft_flushes_.end()) return;
  draft_flushes_.erase(it);
  if (std::function<void()> done = std::move(flush->done)) done();
}

// --- events ---------------------------------------------------------------------------------

void Host::emit_to(const std::string& label, const std::string& name, const std::string& payload_json) {
  send_event(Recipients::Only, label, name, payload_json);
}

void Host::emit_all(const std::string& name, const std::string& payload_json) {
  emit_all_except("", name, payload_json);
}

void Host::emit_all_except(const std::string& label, const std::string& name, const std::string& payload_json) {
  send_event(Recipients::AllBut, label, name, payload_json);
}

// Queued even when called on the main thread, so an event is never delivered in the middle of the
// caller's work, and events sent from one thread keep their order. The recipients are picked when
// the call runs, from the windows open at that time.
void Host::send_event(Recipients recipients, const std::string& label, const std::string& name,
                      const std::string& payload_json) {
  const QString qname = to_qt(name);
  const QString payload = to_qt(payload_json.empty() ? "null" : payload_json);
  QMetaObject::invokeMethod(
      this,
      [this, recipients, label, qname, payload] {
        for (auto& [window_label, bridge] : bridges_) {
          // Skips a window when the label test and the mode disagree. For Only with "main", "docs"
          // gives false against true and is skipped; for AllBut with "main", "main" gives true
          // against false and is skipped.
          if (!bridge || (window_label == label) != (recipients == Recipients::Only)) continue;
          Q_EMIT bridge->event(qname, payload);
        }
      },
      Qt::QueuedConnection);
}

// Makes the responder that carries a command's result back to the page. A successful answer of at
// least kHandedAnswerBytes is held, and the page gets an address to fetch it from; smaller answers
// and errors travel in the message itself. The answer function runs on the main thread: at once if
// the responder is used there, queued otherwise.
ipc::Responder page_responder(std::function<void(QString)> answer, ipc::HandedAnswers* handed, std::string label) {
  return ipc::Responder([answer = std::move(answer), handed, label = std::move(label)](bool ok, std::string text,
                                                                                          const ipc::AnswerCards& cards) {
    QString wire;
    if (handed != nullptr && ok && text.size() >= ipc::kHandedAnswerBytes) {
      const std::string token = handed->hold(label, std::move(text));
      wire = QStringLiteral(R"({"ok":true,"fetch":"%1"%2})")
                 .arg(handed_answer_address(label, token), to_qt(ipc::cards_member(cards)));
    } else {
      wire = to_qt(ipc::bridge_answer(ok, std::move(text), cards));
    }
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      answer(std::move(wire));
      return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [answer, wire] { answer(wire); }, Qt::QueuedConnection);
  });
}

void Host::invoke(const QString& label, const QString& command, const QString& args_json,
                  std::function<void(QString)> answer, bool hand_large, std::optional<std::uint64_t> held_cards) {
  ipc::Responder responder =
      hand_large ? page_responder(std::move(answer), &handed_answers_, label.toStdString()) : page_responder(std::move(answer));
  // The call gets its own copy of the responder, so that one is left here to reject with when no
  // handler knows the command; the page would otherwise hear nothing.
  ipc::Invoke call{{command.toStdString(), label.toStdString(), args_json.toStdString(), held_cards}, responder};
  if (!ipc::invoke_handler(std::move(call), command_context_)) {
    responder.reject(ipc::command_not_found(command.toStdString()));
  }
}

}  // namespace norvi::app
