#pragma once

// The native file and folder dialogs of the windows. In tests (only the end-to-end harness sets
// NORVI_TEST_DIALOG_ANSWERS) every dialog answers from the file the variable names instead of
// showing itself.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "ipc/file_dialogs.hpp"

class QWidget;

namespace norvi::app {

inline constexpr const char* kDialogAnswersVariable = "NORVI_TEST_DIALOG_ANSWERS";

// The next answer of the answer file: the file holds a JSON array whose first element (a path
// string, or null for a cancelled dialog) is taken and the rest written back atomically. A
// missing, unreadable or empty file, or a first element of another kind, answers null.
std::optional<std::string> take_dialog_answer(const std::filesystem::path& file);

// Shows the dialog over `parent` (window-modal; none: on its own) and returns; `answer` is called
// once, on the main thread, with the chosen path or none, also when the parent goes first.
void show_file_dialog(QWidget* parent, const ipc::FileDialogRequest& request,
                      std::function<void(std::optional<std::string>)> answer);

}  // namespace norvi::app
