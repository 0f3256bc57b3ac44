// The host's own operations as the pages ask for them ("plugin:<area>|<name>"): the calling
// window's controls, its title, place and size, events to every window, the file dialogs, the
// updater, the restart and system notifications.
// Each call is checked against the access list for the calling window first; an operation the
// list grants that this host does not carry out is refused as unavailable.

#include <QApplication>
#include <QCursor>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "app/host/host.hpp"
#include "platform/qt/qt_notifications.hpp"
#include "core/json/read.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"

namespace norvi::app {

namespace {

// One call: its window, its arguments (an object) and what it answers through.
struct ShellCall {
  Host& host;
  HostView& view;
  std::string_view operation;
  const json::Object& args;
  ipc::Responder responder;
};

void answer(ShellCall& call, const Result<json::Value>& value) {
  if (!value) {
    call.responder.reject(value.message());
    return;
  }
  call.responder.resolve(json::to_compact_text(*value));
}

Error invalid_argument(const ShellCall& call, std::string_view key, std::string_view detail) {
  return make_error("invalid args `" + std::string(key) + "` for " + std::string(call.operation) + ": " +
                    std::string(detail));
}

// An optional argument of a kind; null counts as absent.
Result<std::optional<std::string>> text_arg(const ShellCall& call, std::string_view key) {
  const json::Value* value = call.args.find(key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return invalid_argument(call, key, "expected a string");
  return std::optional<std::string>(value->as_string());
}

Result<bool> flag_arg(const ShellCall& call, std::string_view key) {
  const json::Value* value = call.args.find(key);
  if (value == nullptr || value->is_null()) return false;
  if (!value->is_bool()) return invalid_argument(call, key, "expected a boolean");
  return value->as_bool();
}

// --- the window as the page sees it: physical pixels, as the scale factor relates them ---------

double scale(const HostView& view) { return view.devicePixelRatioF(); }

json::Value point(const HostView& view, QPoint logical) {
  const double factor = scale(view);
  json::Object out;
  out.set("x", json::Value(static_cast<std::int64_t>(std::lround(logical.x() * factor))));
  out.set("y", json::Value(static_cast<std::int64_t>(std::lround(logical.y() * factor))));
  return json::Value(std::move(out));
}

json::Value size(const HostView& view, QSize logical) {
  const double factor = scale(view);
  json::Object out;
  out.set("width", json::Value(static_cast<std::int64_t>(std::lround(logical.width() * factor))));
  out.set("height", json::Value(static_cast<std::int64_t>(std::lround(logical.height() * factor))));
  return json::Value(std::move(out));
}

json::Value nothing() { return json::Value(nullptr); }

// --- the operations ------------------------------------------------------------------------------

void minimize(ShellCall& call) {
  call.view.showMinimized();
  answer(call, nothing());
}

// A window of fixed size is not maximised.
void toggle_maximize(ShellCall& call) {
  HostView& view = call.view;
  if (view.isMaximized()) {
    view.showNormal();
  } else if (view.minimumSize() != view.maximumSize()) {
    view.showMaximized();
  }
  answer(call, nothing());
}

// Closed once the answer is on its way: the page goes with its window.
void close(ShellCall& call) {
  answer(call, nothing());
  QMetaObject::invokeMethod(
      &call.view,
      [view = QPointer<HostView>(&call.view)] {
        if (view) view->close_from_program();
      },
      Qt::QueuedConnection);
}

// Moves the window with the pointer, where the window system lets the program start that.
// Moves a window with the pointer until the button is released.
class PointerMove : public QObject {
 public:
  explicit PointerMove(QWidget& window)
      : window_(&window), start_pointer_(QCursor::pos()), start_window_(window.pos()) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!window_ || !(mouse->buttons() & Qt::LeftButton)) {
        finish();
      } else {
        window_->move(start_window_ + (mouse->globalPosition().toPoint() - start_pointer_));
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      finish();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void finish() {
    qApp->removeEventFilter(this);
    deleteLater();
  }

  QPointer<QWidget> window_;
  QPoint start_pointer_;
  QPoint start_window_;
};

// The window manager's move takes the pointer when there is one, and the pointer move then sees
// no motion; without one (or when it declines) the pointer move carries the window.
void start_dragging(ShellCall& call) {
  new PointerMove(call.view);
  if (QWindow* window = call.view.windowHandle()) window->startSystemMove();
  answer(call, nothing());
}

void show(ShellCall& call) {
  call.view.show();
  answer(call, nothing());
}

void set_focus(ShellCall& call) {
  call.view.raise();
  call.view.activateWindow();
  answer(call, nothing());
}

void set_title(ShellCall& call) {
  Result<std::optional<std::string>> title = text_arg(call, "value");
  if (!title) return answer(call, title.error());
  if (!*title) return answer(call, invalid_argument(call, "value", "a title is required"));
  call.view.setWindowTitle(QString::fromStdString(**title));
  answer(call, nothing());
}

void title(ShellCall& call) { answer(call, json::Value(call.view.windowTitle().toStdString())); }
void is_maximized(ShellCall& call) { answer(call, json::Value(call.view.isMaximized())); }
void is_minimized(ShellCall& call) { answer(call, json::Value(call.view.isMinimized())); }
void is_focused(ShellCall& call) { answer(call, json::Value(call.view.isActiveWindow())); }
void outer_position(ShellCall& call) { answer(call, point(call.view, call.view.frameGeometry().topLeft())); }
void inner_size(ShellCall& call) { answer(call, size(call.view, call.view.size())); }
void outer_size(ShellCall& call) { answer(call, size(call.view, call.view.frameGeometry().size())); }
void scale_factor(ShellCall& call) { answer(call, json::Value(scale(call.view))); }

// {event, payload} to every window, the caller's included.
void emit(ShellCall& call) {
  Result<std::optional<std::string>> name = text_arg(call, "event");
  if (!name) return answer(call, name.error());
  if (!*name || (*name)->empty()) return answer(call, invalid_argument(call, "event", "an event name is required"));
  const json::Value* payload = call.args.find("payload");
  call.host.emit_all(**name, payload == nullptr ? "null" : json::to_compact_text(*payload));
  answer(call, nothing());
  // The page's answer to "norvi-flush-drafts": its window may now close or the program end.
  if (**name == "norvi-drafts-flushed") call.host.drafts_flushed(call.view.label());
}

// --- system notifications ---------------------------------------------------------------------

// The event a window hears when the user clicks one of the notifications it showed:
// {"actionTypeId": "default", "id", "notification": {"body", "extra", "title"}}.
constexpr std::string_view kNotificationClicked = "notification-action-performed";

// A notification a page showed: the window that hears its click, and what it showed.
struct ShownNotification {
  std::string label;
  json::Value notification;
};

// What the page showed, by the service's id; read and written on the main thread only.
std::map<std::uint32_t, ShownNotification>& shown_notifications() {
  static std::map<std::uint32_t, ShownNotification> shown;
  return shown;
}

// Made once, as a child of the host.
platform::QtNotifications& notifications(Host& host) {
  if (auto* made = host.findChild<platform::QtNotifications*>(QString(), Qt::FindDirectChildrenOnly)) return *made;
  auto* made = new platform::QtNotifications(&host);
  made->on_activated = [&host](std::uint32_t id) {
    auto found = shown_notifications().find(id);
    if (found == shown_notifications().end()) return;
    json::Object payload;
    payload.set("actionTypeId", "default");
    payload.set("id", json::Value(static_cast<std::uint64_t>(id)));
    payload.set("notification", found->second.notification);
    host.emit_to(found->second.label, std::string(kNotificationClicked), json::to_compact_text(json::Value(payload)));
  };
  return *made;
}

void notification_permission(ShellCall& call) {
  const bool granted = notifications(call.host).available();
  answer(call, call.operation == "plugin:notification|is_permission_granted" ? json::Value(granted)
                                                                               : json::Value(granted ? "granted" : "denied"));
}

// {options: {title, body?, extra?}} or the same members at the top: shows the notification;
// null, or the service's message.
void notify(ShellCall& call) {
  const json::Value* options = call.args.find("options");
  const json::Object& given = options != nullptr && options->is_object() ? options->as_object() : call.args;
  const json::Value* title = given.find("title");
  if (title == nullptr || !title->is_string() || title->as_string().empty()) {
    return answer(call, invalid_argument(call, "title", "a notification title is required"));
  }
  const json::Value* body = given.find("body");
  if (body != nullptr && !body->is_null() && !body->is_string()) {
    return answer(call, invalid_argument(call, "body", "expected a string"));
  }
  const std::string body_text = body != nullptr && body->is_string() ? body->as_string() : std::string();
  Result<std::uint32_t> id = notifications(call.host).notify(title->as_string(), body_text);
  if (!id) return answer(call, id.error());
  json::Object notification;
  notification.set("title", *title);
  notification.set("body", body_text);
  const json::Value* extra = given.find("extra");
  notification.set("extra", extra != nullptr ? *extra : json::Value(json::Object{}));
  shown_notifications()[*id] = ShownNotification{call.view.label(), json::Value(std::move(notification))};
  answer(call, nothing());
}

// The page hears clicks as the host event kNotificationClicked; nothing to register here.
void register_listener(ShellCall& call) {
  (void)notifications(call.host);
  answer(call, nothing());
}

// {directory?, multiple?, title?, defaultPath?, filters?} for "open", {title?, defaultPath?,
// filters?} for "save": the chosen path, or null when cancelled.
void file_dialog(ShellCall& call, bool save) {
  ipc::FileDialogRequest request;
  request.kind = save ? ipc::FileDialogRequest::Kind::save_file : ipc::FileDialogRequest::Kind::open_file;
  if (!save) {
    Result<bool> directory = flag_arg(call, "directory");
    if (!directory) return answer(call, directory.error());
    Result<bool> multiple = flag_arg(call, "multiple");
    if (!multiple) return answer(call, multiple.error());
    if (*multiple) return answer(call, invalid_argument(call, "multiple", "only one file or folder can be chosen"));
    if (*directory) request.kind = ipc::FileDialogRequest::Kind::open_folder;
  }
  Result<std::optional<std::string>> title = text_arg(call, "title");
  if (!title) return answer(call, title.error());
  Result<std::optional<std::string>> default_path = text_arg(call, "defaultPath");
  if (!default_path) return answer(call, default_path.error());
  request.title = title->value_or("");
  request.default_path = default_path->value_or("");
  if (const json::Value* filters = call.args.find("filters"); filters != nullptr && !filters->is_null()) {
    Result<std::vector<records::DialogFilter>> read = json::from_value<std::vector<records::DialogFilter>>(*filters);
    if (!read) return answer(call, invalid_argument(call, "filters", read.message()));
    request.filters = std::move(read).value();
  }
  call.host.ask_file_dialog(call.view.label(), request, [responder = call.responder](std::optional<std::string> path) mutable {
    responder.resolve(path ? json::to_compact_text(json::Value(*path)) : "null");
  });
}

// --- the updater and the restart -------------------------------------------------------------------

// {target?}: the platform key of the package wanted (the running platform's own by default).
void check_update(ShellCall& call) {
  Result<std::optional<std::string>> target = text_arg(call, "target");
  if (!target) return answer(call, target.error());
  call.host.updates().check(target->value_or("linux-x86_64"), call.responder);
}

void download_update(ShellCall& call) { call.host.updates().download(call.responder); }
void install_update(ShellCall& call) { call.host.updates().install(call.responder); }

void download_and_install_update(ShellCall& call) {
  HostUpdates& updates = call.host.updates();
  ipc::Responder done = call.responder;
  updates.download(ipc::Responder([&updates, done](bool ok, std::string text) mutable {
    if (!ok) return done.reject(std::move(text));
    updates.install(done);
  }));
}

void restart(ShellCall& call) {
  answer(call, nothing());
  call.host.restart();
}

void open_dialog(ShellCall& call) { file_dialog(call, false); }
void save_dialog(ShellCall& call) { file_dialog(call, true); }

struct ShellOperation {
  std::string_view id;
  void (*run)(ShellCall&);
};

// Ordered by identifier.
constexpr std::array kOperations{
    ShellOperation{"plugin:dialog|open", open_dialog},
    ShellOperation{"plugin:dialog|save", save_dialog},
    ShellOperation{"plugin:event|emit", emit},
    ShellOperation{"plugin:notification|is_permission_granted", notification_permission},
    ShellOperation{"plugin:notification|notify", notify},
    ShellOperation{"plugin:notification|permission_state", notification_permission},
    ShellOperation{"plugin:notification|register_listener", register_listener},
    ShellOperation{"plugin:notification|request_permission", notification_permission},
    ShellOperation{"plugin:process|restart", restart},
    ShellOperation{"plugin:updater|check", check_update},
    ShellOperation{"plugin:updater|download", download_update},
    ShellOperation{"plugin:updater|download_and_install", download_and_install_update},
    ShellOperation{"plugin:updater|install", install_update},
    ShellOperation{"plugin:window|close", close},
    ShellOperation{"plugin:window|inner_size", inner_size},
    ShellOperation{"plugin:window|internal_toggle_maximize", toggle_maximize},
    ShellOperation{"plugin:window|is_focused", is_focused},
    ShellOperation{"plugin:window|is_maximized", is_maximized},
    ShellOperation{"plugin:window|is_minimized", is_minimized},
    ShellOperation{"plugin:window|minimize", minimize},
    ShellOperation{"plugin:window|outer_position", outer_position},
    ShellOperation{"plugin:window|outer_size", outer_size},
    ShellOperation{"plugin:window|scale_factor", scale_factor},
    ShellOperation{"plugin:window|set_focus", set_focus},
    ShellOperation{"plugin:window|set_title", set_title},
    ShellOperation{"plugin:window|show", show},
    ShellOperation{"plugin:window|start_dragging", start_dragging},
    ShellOperation{"plugin:window|title", title},
    ShellOperation{"plugin:window|toggle_maximize", toggle_maximize},
};

static_assert(std::is_sorted(kOperations.begin(), kOperations.end(),
                             [](const ShellOperation& a, const ShellOperation& b) { return a.id < b.id; }));

const ShellOperation* find_operation(std::string_view id) {
  auto it = std::lower_bound(kOperations.begin(), kOperations.end(), id,
                             [](const ShellOperation& op, std::string_view key) { return op.id < key; });
  return it != kOperations.end() && it->id == id ? &*it : nullptr;
}

}  // namespace

void Host::shell(const QString& label, const QString& operation, const QString& args_json,
                 std::function<void(QString)> answer_text) {
  ipc::Responder responder = page_responder(std::move(answer_text));
  const std::string id = operation.toStdString();
  const std::string window = label.toStdString();
  if (!context_.permissions->allows(id, window)) {
    responder.reject("the window " + window + " may not use the operation " + id);
    return;
  }
  const ShellOperation* known = find_operation(id);
  if (known == nullptr) {
    responder.reject("the operation " + id + " is not available in this host");
    return;
  }
  HostView* view = find(window);
  if (view == nullptr) {
    responder.reject("no window is labelled " + window);
    return;
  }
  const std::string text = args_json.trimmed().isEmpty() ? std::string("{}") : args_json.toStdString();
  Result<json::Value> args = json::parse_json_value(text);
  if (!args || !args->is_object()) {
    responder.reject("invalid arguments for " + id + ": " + (args ? "expected a JSON object" : args.message()));
    return;
  }
  ShellCall call{*this, *view, known->id, args->as_object(), responder};
  known->run(call);
}

void Host::window_changed(HostView& view, QEvent::Type change) {
  switch (change) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
      json::Object payload;
      payload.set("focused", json::Value(change == QEvent::WindowActivate));
      emit_to(view.label(), "norvi-window-focus", json::to_compact_text(json::Value(std::move(payload))));
      break;
    }
    case QEvent::Move:
      emit_to(view.label(), "norvi-window-moved", json::to_compact_text(point(view, view.frameGeometry().topLeft())));
      break;
    case QEvent::Resize:
      emit_to(view.label(), "norvi-window-resized", json::to_compact_text(size(view, view.size())));
      break;
    default:
      break;
  }
}

}  // namespace norvi::app
