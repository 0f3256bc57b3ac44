/*
 * Wraps the JSON codec for import section trees in two functions, which both follow the header's
 * record declarations.
 */
#include "core/records/project_file_import_tree.hpp"

namespace norvi::records {

void write_import_section_node_compact(json::Writer& out, const ImportSectionNode& node) { json::write(out, node); }

Result<ImportSectionNode> import_section_node_from_value(const json::Value& value) {
  return json::from_value<ImportSectionNode>(value);
}

}  // namespace norvi::records
