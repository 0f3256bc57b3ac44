#pragma once

// EPUB books as an import plan: one board "Story" laid out after the table of contents (parts
// as sections, chapters as cards), front and back matter in columns of their own, a "Cover" card
// with the cover image and the book's metadata as fields. Every document of the spine is read
// once, in spine order: the contents only name and group its parts, and a document no entry
// names is a card of its own where it stands. A book that carries an encryption manifest is
// refused before anything of it is read.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"

namespace norvi::import {

Result<records::ImportPlan> import_epub(const std::filesystem::path& path);

// An href inside a package split into a "/"-prefixed path and an optional percent-decoded
// fragment.
struct ArchivePath {
  std::string path;
  std::optional<std::string> fragment;
};
ArchivePath normalize_archive_path(std::string_view href);

}  // namespace norvi::import
