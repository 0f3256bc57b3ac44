/*
 * Turns a source on disk into an import plan by handing it to the reader for its kind, all under
 * one memory budget. Word documents, single or in a folder, are put together here: their
 * paragraphs are split into cards, the notes are worked in, and the cards go into the first column
 * of the first board. The other kinds go straight to their own readers. When a reader returns, the
 * budget is asked first, and only then is the reader's own result answered.
 */
#include "import/importer.hpp"

#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/base/text.hpp"
#include "import/binder_import.hpp"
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
  // The error code form does not throw; a path that can't be examined counts as no folder.
  return fs::is_directory(fs::status(path, ec));
}

void put_cards(ImportPlan& plan, std::vector<ImportCard> cards) {
  // The plan must already have a board with a column, as front() on an empty vector is undefined.
  std::vector<ImportCard>& column = plan.boards.front().columns.front().cards;
  std::move(cards.begin(), cards.end(), std::back_inserter(column));
}

// A document that can't be read lands in the skipped list and the rest go on; only a failure to
// list the folder makes this function fail.
Result<ImportPlan> read_docx_folder(const fs::path& folder, DocxSplitOption split) {
  ImportPlan plan = build_story_board_plan(ImportSourceKind::Docx, import_title_from_path(folder));
  std::vector<fs::path> outside;
  Result<std::vector<fs::path>> files = collect_folder_files(folder, &outside);
  if (!files) return files.error();
  skip_outside_links(plan.skipped, outside);
  std::optional<DocxSplitOption> suggestion;
  // Shared by the import_docx calls for the folder, as the pictures of its documents all end in
  // one plan.
  std::set<std::string> taken_names;
  for (const fs::path& file : *files) {
    if (!has_extension(file, {"docx"})) continue;
    Result<DocxDocument> document = import_docx(file, &taken_names);
    if (!document) {
      plan.skipped.push_back(import_error(file, document.message()));
      continue;
    }
    // The first document that could be read decides the suggestion, whatever split was asked for.
    // It has to be taken before the paragraphs are moved away.
    if (!suggestion) suggestion = suggest_docx_split(document->paragraphs);
    std::vector<ImportCard> cards =
        split_docx_paragraphs(std::move(document->paragraphs), split, import_title_from_path(file));
    assemble_docx_plan(cards, document->notes);
    put_cards(plan, std::move(cards));
    std::move(document->assets.begin(), document->assets.end(), std::back_inserter(plan.assets));
    std::move(document->warnings.begin(), document->warnings.end(), std::back_inserter(plan.warnings));
  }
  // A folder without a readable document suggests SingleCard.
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
  plan.warnings = std::move(document->warnings);
  return plan;
}

Result<ImportPlan> read_source(const fs::path& path, ImportSourceKind source, DocxSplitOption split) {
  switch (source) {
    case ImportSourceKind::Docx: return is_folder(path) ? read_docx_folder(path, split) : read_docx_file(path, split);
    case ImportSourceKind::Epub: return import_epub(path);
    case ImportSourceKind::Html: return import_html_source(path);
    case ImportSourceKind::Scrivener: return import_binder_project(path);
    case ImportSourceKind::Obsidian: return import_obsidian_vault(path);
    case ImportSourceKind::Ulysses: return import_ulysses_source(path);
    case ImportSourceKind::Ywriter: return import_ywriter_project(path);
    case ImportSourceKind::FinalDraft: return import_final_draft(path);
    case ImportSourceKind::Fountain: return import_fountain(path);
  }
  return make_error("unknown kind of import source");
}

}  // namespace

std::string error_text(const ImportReadError& error) {
  return fmt::format("cannot import {}: {}", error.path, error.message);
}

Result<ImportPlan, ImportReadError> ProjectImporter::read_import_plan(const fs::path& path, ImportSourceKind source,
                                                                      DocxSplitOption split) const {
  // The scope must be open before the reader starts, since charges go to the thread's current
  // budget. Declared after the budget, it is destroyed first, so the thread is not left pointing
  // at a dead one.
  ImportBudget budget(memory_budget_);
  ImportBudgetScope counted(budget);
  Result<ImportPlan> read = read_source(path, source, split);
  // A reader that passed a failed part over as a warning still ends here: nothing of a read
  // past the budget is answered.
  if (budget.exceeded()) return ImportReadError{path_display_text(path), budget.error().message};
  if (!read) return ImportReadError{path_display_text(path), read.message()};
  return std::move(read).value();
}

}  // namespace norvi::import
