#pragma once

// The importer service: reads a source chosen by the author into an import plan, writing
// nothing. Stateless; any number of reads may run at once.

#include <filesystem>
#include <string>

#include "core/base/result.hpp"
#include "core/records/import_plan.hpp"
#include "import/import_budget.hpp"

namespace norvi::import {

struct ImportReadError {
  std::string path;  // the source path as given, shown as text
  std::string message;
};

// "cannot import {path}: {message}", as the preview commands answer it.
std::string error_text(const ImportReadError& error);

// Every read holds at most `memory_budget` bytes (see import/import_budget.hpp); a read that
// needs more fails as a whole with the budget's message.
class ProjectImporter {
 public:
  explicit ProjectImporter(std::uint64_t memory_budget = kImportMemoryBudget) : memory_budget_(memory_budget) {}

  Result<records::ImportPlan, ImportReadError> read_import_plan(const std::filesystem::path& path,
                                                                records::ImportSourceKind source,
                                                                records::DocxSplitOption split) const;

 private:
  std::uint64_t memory_budget_;
};

}  // namespace norvi::import
