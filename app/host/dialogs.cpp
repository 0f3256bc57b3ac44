/*
 * Turns a window's request for a file or folder into a native dialog and passes back one path or
 * none. Whichever way a dialog ends, the answer goes through a shared callback that is emptied on
 * first use. When the test variable is set, the path comes from the answer file instead, but still
 * arrives through the event loop. The host adds one step on top: it records paths picked for
 * opening before the caller hears of them.
 */
#include "app/host/dialogs.hpp"

#include "app/host/host.hpp"
#include "app/host/qt_text.hpp"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"

namespace norvi::app {

namespace {

// "Images (*.png *.jpg)"; a filter without extensions takes every file.
QString name_filter(const records::DialogFilter& filter) {
  // Qt reads the patterns from the brackets, separated by spaces, so the extensions are expected
  // without a dot: "png" becomes "*.png".
  QStringList patterns;
  for (const auto& extension : filter.extensions) patterns << QStringLiteral("*.") + to_qt(extension);
  if (patterns.isEmpty()) patterns << QStringLiteral("*");
  return QStringLiteral("%1 (%2)").arg(to_qt(filter.name), patterns.join(QLatin1Char(' ')));
}

void prepare(QFileDialog& dialog, const ipc::FileDialogRequest& request) {
  using Kind = ipc::FileDialogRequest::Kind;
  switch (request.kind) {
    case Kind::open_file:
      dialog.setFileMode(QFileDialog::ExistingFile);
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      break;
    case Kind::open_folder:
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly, true);
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      break;
    case Kind::save_file:
      // AnyFile also accepts the name of a file that does not exist yet, which a save needs.
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      break;
  }
  if (!request.title.empty()) dialog.setWindowTitle(to_qt(request.title));
  if (!request.default_path.empty()) {
    // An existing folder is simply opened. Anything else is split: "/tmp/out/a.png" opens
    // "/tmp/out" with "a.png" filled in, whether or not that file exists.
    const QFileInfo start(to_qt(request.default_path));
    if (start.isDir()) {
      dialog.setDirectory(start.absoluteFilePath());
    } else {
      dialog.setDirectory(start.absolutePath());
      dialog.selectFile(start.fileName());
    }
  }
  if (!request.filters.empty() && request.kind != Kind::open_folder) {
    QStringList filters;
    for (const auto& filter : request.filters) filters << name_filter(filter);
    dialog.setNameFilters(filters);
  }
}

}  // namespace

std::optional<std::string> take_dialog_answer(const std::filesystem::path& file) {
  Result<std::string> text = platform::read_regular_file(file, model::read_budget(model::DataFileKind::dialog_answers));
  if (!text) return std::nullopt;
  Result<json::Value> value = json::parse_json_value(*text);
  if (!value || !value->is_array() || value->as_array().empty()) return std::nullopt;
  json::Array rest = value->as_array();
  // The first element is copied before the erase and leaves the list whatever its kind. A file
  // with ["/a", null, "/b"] answers "/a", none, "/b", and from then on none.
  const json::Value first = rest.front();
  rest.erase(rest.begin());
  (void)platform::write_file_atomically(file, json::to_compact_text(json::Value(std::move(rest))));
  if (!first.is_string()) return std::nullopt;
  return first.as_string();
}

void show_file_dialog(QWidget* parent, const ipc::FileDialogRequest& request,
                      std::function<void(std::optional<std::string>)> answer) {
  // One answer, whichever comes first: the dialog's result or its end with its parent.
  auto once = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(answer));
  auto settle = [once](std::optional<std::string> path) {
    // The callback is moved out and the shared slot cleared before the call, so a second signal,
    // or one arriving while the callback runs, finds nothing to call.
    if (!*once) return;
    auto call = std::move(*once);
    *once = nullptr;
    call(std::move(path));
  };

  if (const QByteArray answers = qgetenv(kDialogAnswersVariable); !answers.isEmpty()) {
    // Answered after the caller returns, as a shown dialog would be.
    std::optional<std::string> path = take_dialog_answer(std::filesystem::path(answers.toStdString()));
    // The answer was already taken from the file above, so several requests get their answers in
    // the order they were made; only the delivery waits for the event loop.
    QMetaObject::invokeMethod(
        qApp, [settle, path] { settle(path); }, Qt::QueuedConnection);
    return;
  }

  auto* dialog = new QFileDialog(parent);
  // The dialog deletes itself once closed, so after a normal finish the destroyed signal below
  // follows as well and finds the callback used up.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  prepare(*dialog, request);
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, settle](int result) {
    const QStringList chosen = dialog->selectedFiles();
    if (result != QDialog::Accepted || chosen.isEmpty()) {
      settle(std::nullopt);
      return;
    }
    settle(chosen.front().toStdString());
  });
  // Covers a dialog deleted along with its parent, which never reports a finish; without this the
  // caller would wait forever.
  QObject::connect(dialog, &QObject::destroyed, [settle] { settle(std::nullopt); });
  dialog->open();
}

void Host::ask_file_dialog(const std::string& label, const ipc::FileDialogRequest& request,
                           std::function<void(std::optional<std::string>)> answer) {
  // Open requests cover both files and folders. Their path enters chosen_files_ before the answer
  // goes out, so a caller acting on it at once finds it recorded. A path picked for saving is not
  // added.
  const bool opening = request.kind != ipc::FileDialogRequest::Kind::save_file;
  show_file_dialog(find(label), request, [this, opening, answer = std::move(answer)](std::optional<std::string> path) {
    if (opening && path) chosen_files_.add(*path);
    answer(std::move(path));
  });
}

}  // namespace norvi::app
