#include "import/importer.hpp"

#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/base/text.hpp"
#include "import/docx_reader.hpp"
#include "import/docx_split.hpp"
#include "import/epub_import.hpp"
#include "import/folder_walk.hpp"
#include "import/html_import.hpp"
#include "import/markdown_import.hpp"
#include "import/plan_builders.hpp"
#include "import/screenplay_import.hpp"
#include "import/ywriter_import.hpp"

namespace norvi::import {

namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::status(path, ec));
}

bool has_docx_extension(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 && base::equals_ignoring_ascii_case(name.substr(dot + 1), "docx");
}

void put_cards(ImportPlan& plan, std::vector<ImportCard> cards) {
  std::vector<ImportCard>& column = plan.boards.front().columns.front().cards;
  std::move(cards.begin(), cards.end(), std::back_inserter(column));
}

Result<ImportPlan> read_docx_folder(const fs::path& folder, DocxSplitOption split) {
  ImportPlan plan = build_story_board_plan(ImportSourceKind::Docx, import_title_from_path(folder));
  Result<std::vector<fs::path>> files = collect_folder_files(folder);
  if (!files) return files.error();
  std::optional<DocxSplitOption> suggestion;
  std::set<std::string> taken_names;
  for (const fs::path& file : *files) {
    if (!has_docx_extension(file)) continue;
    Result<DocxDocument> document = import_docx(file, &taken_names);
    if (!document) {
      plan.skipped.push_back(import_error(file, document.message()));
      continue;
    }
    if (!suggestion) suggestion = suggest_docx_split(document->paragraphs);
    std::vector<ImportCard> cards =
        split_docx_paragraphs(std::move(document->paragraphs), split, import_title_from_path(file));
    assemble_docx_plan(cards, document->notes);
    put_cards(plan, std::move(cards));
    std::move(document->assets.begin(), document->assets.end(), std::back_inserter(plan.assets));
  }
  plan.suggested_docx_split = suggestion.value_or(DocxSplitOption::SingleCard);
  return plan;
}

Result<ImportPlan> read_docx_file(const fs::path& path, DocxSplitOption split) {
  Result<DocxDocument> document = import_docx(path);
  if (!document) return document.error();
  ImportPlan plan = build_story_board_plan(ImportSourceKind::Docx, import_title_from_path(path));
  plan.suggested_docx_split = suggest_docx_split(document->paragraphs);
  std::vector<ImportCard> cards =
      split_docx_paragraphs(std::move(document->paragraphs), split, import_title_from_path(path));
  assemble_docx_plan(cards, document->notes);
  put_cards(plan, std::move(cards));
  plan.assets = std::move(document->assets);
  return plan;
}

}  // namespace

std::string error_text(const ImportReadError& error) {
  return fmt::format("cannot import {}: {}", error.path, error.message);
}

Result<ImportPlan, ImportReadError> ProjectImporter::read_import_plan(const fs::path& path, ImportSourceKind source,
                                                                      DocxSplitOption split) const {
  Result<ImportPlan> read = make_error("importing this kind of source is not available in this build");
  if (source == ImportSourceKind::Docx) read = is_folder(path) ? read_docx_folder(path, split) : read_docx_file(path, split);
  if (source == ImportSourceKind::Html) read = import_html_source(path);
  if (source == ImportSourceKind::Epub) read = import_epub(path);
  if (source == ImportSourceKind::Obsidian) read = import_obsidian_vault(path);
  if (source == ImportSourceKind::Ulysses) read = import_ulysses_source(path);
  if (source == ImportSourceKind::FinalDraft) read = import_final_draft(path);
  if (source == ImportSourceKind::Fountain) read = import_fountain(path);
  if (source == ImportSourceKind::Ywriter) read = import_ywriter_project(path);
  if (!read) return ImportReadError{path_display_text(path), read.message()};
  return std::move(read).value();
}

}  // namespace norvi::import
