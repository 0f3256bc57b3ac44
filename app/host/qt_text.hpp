#pragma once

#include <QString>
#include <string>

namespace norvi::app {

// The program's UTF-8 text as Qt's.
inline QString to_qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace norvi::app
