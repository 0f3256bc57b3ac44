#pragma once

// The project's "attachments" folder: card images, attachments and the cover live there. Every
// file the workspace writes or deletes below it is first checked by its real path (symbolic
// links resolved) to lie inside the project folder, so a folder or file that links elsewhere is
// never written through.

#include <filesystem>
#include <string>
#include <optional>
#include <string_view>

#include "core/model/file_names.hpp"
#include "core/model/project_layout.hpp"
#include "platform/files.hpp"
#include "workspace/errors.hpp"

namespace norvi::workspace::detail {

inline constexpr std::string_view kAttachmentsFolder = model::layout::kAttachmentsFolder;

// root/attachments, created with its parents (the system's error text on failure), when its
// real path lies inside the project folder; otherwise "<folder> lies outside the project folder".
WorkspaceResult<std::filesystem::path> prepare_attachments_folder(const std::filesystem::path& root);

// Whether the file (which may not exist) really lies inside the attachments folder and the
// project folder, links resolved.
bool inside_attachments(const std::filesystem::path& root, const std::filesystem::path& file);

// A file written below "attachments", named by its file name in the refusal of one past the bound.
platform::WriteBound attachment_bound(std::string_view file_name);

// The refusal of a file below "attachments" that resolves elsewhere.
WorkspaceError outside_project(const std::filesystem::path& file);

// A file name as stored: its final component ("/" and "\" separate), with every character a
// file name must not hold on a desktop (aids::refused_in_file_names) and every malformed byte
// replaced by "_", without the dots and spaces that end it, and "_" after a device name Windows
// reserves ("CON_.png"): a name that keeps aids::portable_file_name's rule. Empty when nothing
// usable is left (an empty name, "." or "..").
std::string stored_file_name(std::string_view given);

// Writes the bytes below the attachments folder `folder` (as prepare_attachments_folder gives it)
// under the first free name made from `name` (a stored_file_name): the name itself, then with
// "-2", "-3" ... before its extension, each cut to one file name's length by
// model::fitted_file_name (the end of the stem goes, the extension and the number stay). A name
// is free when no entry of the folder has its aids::path_key (none differs from it only in
// letter case or normalization). Nothing there is ever replaced, also a file that appears
// meanwhile. Answers the name chosen.
WorkspaceResult<std::string> write_under_free_name(const std::filesystem::path& root,
                                                   const std::filesystem::path& folder, std::string_view name,
                                                   std::string_view bytes, model::OutsideNamePlace place);

// The extension and stem of a name: the text after the last "." that is not the first
// character (possibly empty), and the name before it; no extension when there is no such ".".
struct NameParts {
  std::string stem;
  std::optional<std::string> extension;
};
NameParts split_file_name(std::string_view name);

}  // namespace norvi::workspace::detail
