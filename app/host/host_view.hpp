#pragma once

#include <QEvent>
#include <QWebEngineView>
#include <string>

namespace norvi::app {

class Host;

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

}  // namespace norvi::app
