/*
 * Serves three needs of the desktop through Qt: listing font families, opening web addresses and
 * registering the program for its URL schemes. The first two are thin calls into Qt. The
 * registration builds the entry text, compares it with the file on disk, and writes and starts the
 * desktop's tools only when the two differ. Errors come back as a Status; the outcome of the tools
 * is not reported.
 */
#include "platform/qt/qt_desktop.hpp"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "core/model/read_budgets.hpp"
#include "platform/deep_links.hpp"
#include "platform/files.hpp"

namespace norvi::platform {

std::vector<std::string> QtFontCatalog::family_names() const {
  std::vector<std::string> names;
  for (const QString& family : QFontDatabase::families()) {
    // A family that several foundries provide is listed as "Family [Foundry]".
    QString name = family;
    // For example "Courier [Adobe]" has its last " [" at index 7 and is cut to "Courier". A name
    // without that pair is kept whole.
    if (name.endsWith(QLatin1Char(']'))) {
      const qsizetype open = name.lastIndexOf(QLatin1String(" ["));
      if (open > 0) name.truncate(open);
    }
    if (!name.isEmpty()) names.push_back(name.toStdString());
  }
  return names;
}

Status QtLinkOpener::open_in_browser(const std::string& address) {
  // Strict mode makes a malformed address invalid, where the tolerant mode would try to repair it.
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid()) return make_error("not a valid address: " + address);
  if (!QDesktopServices::openUrl(url)) return make_error("no application could be started to open " + address);
  return {};
}

Status register_scheme_handler(const std::filesystem::path& applications, std::string_view product_name,
                               std::string_view executable, const std::vector<std::string>& schemes) {
  Result<std::string> entry = scheme_handler_entry(product_name, executable, schemes);
  if (!entry) return entry.error();
  std::error_code ec;
  std::filesystem::create_directories(applications, ec);
  if (ec) return make_error("cannot create " + applications.string() + ": " + ec.message());
  const std::filesystem::path file = applications / kSchemeHandlerEntry;
  Result<std::string> current = read_regular_file(file, model::read_budget(model::DataFileKind::scheme_handler_entry));
  // A file that is missing or can't be read counts as different and goes on to the write.
  if (current && *current == *entry) return {};
  // The applications folder the entry is kept in is the root of the write.
  if (Status written = write_file_inside(applications, file, *entry); !written) {
    return make_error("cannot write " + file.string() + ": " + written.message());
  }
  // The desktop's own tools, where installed, make the entry the handler; their outcome does
  // not matter to the program.
  const QString folder = QString::fromStdString(applications.string());
  if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty()) {
    QProcess::startDetached(QStringLiteral("update-desktop-database"), {folder});
  }
  if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
    // One process for each scheme; "norvi" is passed as "x-scheme-handler/norvi".
    for (const auto& scheme : schemes) {
      QProcess::startDetached(QStringLiteral("xdg-mime"),
                              {QStringLiteral("default"), QLatin1String(kSchemeHandlerEntry),
                               QString::fromStdString("x-scheme-handler/" + scheme)});
    }
  }
  return {};
}

}  // namespace norvi::platform
