/*
 * A window's view that reports closing, activation, moves and resizes to the host. A user's first
 * close is held back while the page saves its drafts, then repeated from the program.
 */
#include "app/host/host_view.hpp"

#include <QCloseEvent>
#include <QPointer>
#include <utility>

#include "app/host/host.hpp"

namespace norvi::app {

HostView::HostView(Host& host, std::string label, bool closable_by_user)
    : host_(host), label_(std::move(label)), closable_by_user_(closable_by_user) {
  setAttribute(Qt::WA_DeleteOnClose);
}

bool HostView::close_from_program() {
  // close() runs closeEvent before it returns, so the flag covers just this one close.
  closing_from_program_ = true;
  const bool closed = close();
  closing_from_program_ = false;
  return closed;
}

void HostView::closeEvent(QCloseEvent* event) {
  if (!closable_by_user_ && !closing_from_program_) {
    event->ignore();
    return;
  }
  if (!closing_from_program_ && !drafts_flushed_) {
    // Closed by the user: the page saves what was typed last before the window goes.
    event->ignore();
    drafts_flushed_ = true;
    // The view may be deleted while the flush waits, so the callback holds a QPointer.
    host_.flush_drafts({label_}, [view = QPointer<HostView>(this)] {
      if (view) view->close_from_program();
    });
    return;
  }
  host_.window_closing(this);
  event->accept();
  host_.window_gone(label_, this);
}

bool HostView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate:
      host_.window_activated(this);
      host_.window_changed(*this, event->type());
      break;
    case QEvent::WindowDeactivate:
    case QEvent::Move:
    case QEvent::Resize:
      host_.window_changed(*this, event->type());
      break;
    default:
      break;
  }
  // Events are only observed above; the base class still handles each one.
  return QWebEngineView::event(event);
}

}  // namespace norvi::app
