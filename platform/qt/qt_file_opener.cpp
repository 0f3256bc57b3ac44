/*
 * Turns a local path into a file URL and asks the desktop to open it, with an error when that
 * request fails.
 */
#include "platform/qt/qt_file_opener.hpp"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace norvi::platform {

Status QtFileOpener::open_with_default_application(const std::filesystem::path& file) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
  if (!QDesktopServices::openUrl(url)) return make_error("no application could be started to open " + file.string());
  return {};
}

}  // namespace norvi::platform
