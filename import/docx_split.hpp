#pragma once

// Cutting a Word document's blocks into cards: the suggested way to cut it, the cut itself, and
// the note and citation definitions each card's body refers to.

#include <string>
#include <string_view>
#include <vector>

#include "import/docx_records.hpp"
#include "import/plan_builders.hpp"

namespace norvi::import {

DocxSplitOption suggest_docx_split(const std::vector<DocxParagraph>& paragraphs);

// Never empty: a document without content gives one card under the first title.
std::vector<ImportCard> split_docx_paragraphs(std::vector<DocxParagraph> paragraphs, DocxSplitOption split,
                                              std::string_view first_title);

// Appends "[^key]: text" and "[@tag]: text" lines for the notes and citations a body refers to.
void assemble_docx_plan(std::vector<ImportCard>& cards, const DocxNotes& notes);

}  // namespace norvi::import
