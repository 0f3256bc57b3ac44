#pragma once

// The import commands: previewing a source as an import plan (nothing is written), applying a
// plan to the calling window's project as one undoable step, and making a new project of a plan
// while a progress window shows each card written. All four are asynchronous.

#include <optional>
#include <string>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// preview_import_file reads only a path the open-file or open-folder dialog answered in this run;
// any other path is refused with this text before anything is read.
inline constexpr const char* kImportSourceNotChosen = "only a file or folder chosen in the open dialog can be imported";

// The two previews read alike: a read that fails answers "cannot import {path}: {message}";
// without a split a Word document is read as "singleCard". They answer the plan's JSON text.
Result<JsonText> preview_import_file(const CommandContext& context, std::string path,
                                                records::ImportSourceKind source,
                                                std::optional<records::DocxSplitOption> split);
Result<JsonText> preview_import_new_project(const CommandContext& context, std::string path,
                                                       records::ImportSourceKind source,
                                                       std::optional<records::DocxSplitOption> split);
Result<records::ImportResult> apply_import_file(const CommandContext& context, records::ImportPlan plan,
                                                std::optional<std::string> board, std::optional<std::string> column);
Result<records::ImportResult> apply_import_new_project(const CommandContext& context, std::string parent,
                                                       std::string name, records::ImportPlan plan);

template <auto Body>
constexpr CommandHandler preview_command = &command<Body, kNone, Arg<"path", std::string>,
                                                    Arg<"source", records::ImportSourceKind>,
                                                    OptArg<"docxSplit", records::DocxSplitOption>>;
constexpr CommandHandler preview_import_file_command = preview_command<preview_import_file>;
constexpr CommandHandler preview_import_new_project_command = preview_command<preview_import_new_project>;
constexpr CommandHandler apply_import_file_command =
    &command<apply_import_file, kWindow, Arg<"plan", records::ImportPlan>, OptArg<"board", std::string>,
             OptArg<"column", std::string>>;
constexpr CommandHandler apply_import_new_project_command =
    &command<apply_import_new_project, kApp | kWindow, Arg<"parent", std::string>, Arg<"name", std::string>,
             Arg<"plan", records::ImportPlan>>;

}  // namespace norvi::ipc
