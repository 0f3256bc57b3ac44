/*
 * Moves files to the trash and finds the per-user folders, both by asking Qt and converting
 * between its strings and standard paths.
 */
#include "platform/qt/qt_services.hpp"

#include <QFile>
#include <QStandardPaths>

namespace norvi::platform {

namespace {

std::filesystem::path to_path(const QString& text) { return std::filesystem::path(text.toStdString()); }

}  // namespace

Status QtTrash::move_to_trash(const std::filesystem::path& file) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
  // When the absolute path can't be worked out it is empty, and the path as given is used.
  QFile target(QString::fromStdString((absolute.empty() ? file : absolute).string()));
  if (!target.exists()) return make_error("No such file or directory");
  if (!target.moveToTrash()) {
    const QString reason = target.errorString();
    return make_error(reason.isEmpty() ? "the file could not be moved to the trash" : reason.toStdString());
  }
  return {};
}

AppFolders QtAppFolders::folders() const {
  // The first two locations end in the application's name; the generic cache location does not.
  return AppFolders{to_path(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)),
                    to_path(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)),
                    to_path(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))};
}

}  // namespace norvi::platform
