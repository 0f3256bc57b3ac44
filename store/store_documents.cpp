/*
 * Stamps the format version on a parsed manifest, widened to 64 bits for json::Value.
 */
#include "store/store_documents.hpp"

namespace norvi::store {

void ProjectDocuments::set_schema_version(std::uint32_t version) {
  if (!manifest.is_object()) return;
  manifest.as_object().set("schemaVersion", json::Value(static_cast<std::uint64_t>(version)));
}

}  // namespace norvi::store
