/*
 * Keeps window placements in a map that is filled from a JSON file once, in the constructor, and
 * written back whole by each remember(). Lookups are answered from the map and never touch the
 * file again. One mutex guards the map, and remember() holds it through the write too, so that
 * files are written in the order of the changes.
 */
#include "platform/qt/qt_window_state.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"

namespace norvi::platform {

namespace {

std::optional<int> whole_number(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  // The range is tested first because converting a double that doesn't fit an int is undefined.
  // The round trip then rejects fractions: 1.5 becomes 1, which differs from 1.5.
  if (number < -1e9 || number > 1e9 || number != static_cast<double>(static_cast<int>(number))) return std::nullopt;
  return static_cast<int>(number);
}

std::optional<WindowPlacement> placement_from(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  const auto x = whole_number(object.value(QLatin1String("x")));
  const auto y = whole_number(object.value(QLatin1String("y")));
  const auto width = whole_number(object.value(QLatin1String("width")));
  const auto height = whole_number(object.value(QLatin1String("height")));
  // x and y may be negative, as on a screen left of or above the main one, but a size must be
  // positive.
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  return WindowPlacement{*x, *y, *width, *height, object.value(QLatin1String("maximized")).toBool(false)};
}

}  // namespace

QtWindowStateFile::QtWindowStateFile(std::filesystem::path file) : file_(std::move(file)) {
  Result<std::string> text = read_text_file(file_, model::read_budget(model::DataFileKind::window_placements));
  if (!text) return;
  // Text that isn't JSON gives a null document, whose object is empty, so the loop below adds
  // nothing.
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(*text));
  const QJsonObject windows = document.object();
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    // A malformed placement is skipped alone. As remember() writes only what the map holds, the
    // next write drops it from the file.
    if (auto placement = placement_from(it.value())) placements_[it.key().toStdString()] = *placement;
  }
}

std::optional<WindowPlacement> QtWindowStateFile::placement(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = placements_.find(label);
  if (it == placements_.end()) return std::nullopt;
  return it->second;
}

Status QtWindowStateFile::remember(const std::string& label, const WindowPlacement& placement) {
  std::lock_guard lock(mutex_);
  // The map changes before the write, so placement() returns the new value even when the write
  // fails.
  placements_[label] = placement;
  QJsonObject windows;
  for (const auto& [name, p] : placements_) {
    windows.insert(QString::fromStdString(name), QJsonObject{{QLatin1String("x"), p.x},
                                                             {QLatin1String("y"), p.y},
                                                             {QLatin1String("width"), p.width},
                                                             {QLatin1String("height"), p.height},
                                                             {QLatin1String("maximized"), p.maximized}});
  }
  const QByteArray bytes = QJsonDocument(windows).toJson(QJsonDocument::Indented);
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  // The data folder the file is kept in is the root of the write.
  return write_file_inside(file_.parent_path(), file_,
                           std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace norvi::platform
