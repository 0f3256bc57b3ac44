#pragma once

// Reading one Word document (.docx): the package, its relationships, numbering, notes, media and
// bibliography parts, and the body as Markdown blocks (paragraphs and tables).
// The package's size is bounded as every imported package's is (import/zip_package.hpp).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/result.hpp"
#include "import/docx_records.hpp"
#include "import/xml_tree.hpp"
#include "import/zip_package.hpp"

namespace norvi::import {

// `taken_names`, when given, holds the picture names of earlier documents of one import and gains
// this document's (see DocxContext).
Result<DocxDocument> import_docx(const std::filesystem::path& path, std::set<std::string>* taken_names = nullptr);

// A table as Markdown lines (header, separator, rows); empty when it has no row with cells.
std::string docx_table_to_markdown(const XmlElement& table, DocxContext& context);

}  // namespace norvi::import
