#pragma once

// The importer service: reads a source chosen by the author into an import plan, writing
// nothing. Stateless; any number of reads may run at once.

#include <filesystem>
#include <string>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"

namespace norvi::import {

struct ImportReadError {
  std::string path;  // the source path as given, shown as text
  std::string message;
};

// "cannot import {path}: {message}", as the preview commands answer it.
std::string error_text(const ImportReadError& error);

class ProjectImporter {
 public:
  Result<records::ImportPlan, ImportReadError> read_import_plan(const std::filesystem::path& path,
                                                                records::ImportSourceKind source,
                                                                records::DocxSplitOption split) const;
};

}  // namespace norvi::import
