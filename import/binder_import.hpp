#pragma once

// A binder project as an import plan: a folder holding the binder file (".scrivx", the XML
// outline of the project) and, under "Files/Data/<item id>/", each document's text in
// "content.rtf" or "content.txt". Every top-level binder item becomes a board, each folder
// directly inside it a column (documents lying loose beside the folders go to a column "Story"
// in front), and the leaf documents below become cards, nested folders flattened into their
// column. Rich text is read by `rtf_to_markdown`; the synopsis, label and notes of an item become
// text fields of its card.
//
// The document files are found from ids written in the binder, so an id is used only when it is
// one plain name, and a content file is read only when it resolves inside the project folder
// (a link leading elsewhere is listed as skipped).

#include <filesystem>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"

namespace norvi::import {

// `path` is the project folder, its binder file or any file in the project folder.
Result<records::ImportPlan> import_binder_project(const std::filesystem::path& path);

}  // namespace norvi::import
