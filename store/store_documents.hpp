#pragma once

// A project folder as read, before any file record is decoded. The loader (project_store.hpp)
// fills it, the format migrations (migrations.hpp) edit it in place, decoding consumes it.

#include <cstdint>
#include <map>
#include <string>

#include "core/base/shared_text.hpp"
#include "core/json/value.hpp"

namespace norvi::store {

// One card file as read: the front matter parsed from YAML, and the body cut out of the file
// (shared with what the store keeps of the file, when it kept it).
struct CardDocument {
  json::Value frontmatter;
  base::SharedText body;
  bool operator==(const CardDocument&) const = default;
};

// Maps keyed by file stem; std::map on std::string orders by the stems' UTF-8 bytes.
struct ProjectDocuments {
  json::Value manifest;  // ".norvi/project.json" as parsed
  json::Value fields;    // ".norvi/fields.json", or {"fields": []} when the file is absent
  std::map<std::string, json::Value> boards;
  std::map<std::string, json::Value> filters;  // only files with a string "id"
  std::map<std::string, CardDocument> cards;

  // When the manifest is an object, sets its "schemaVersion" to `version` (an integer),
  // replacing an earlier value; otherwise does nothing.
  void set_schema_version(std::uint32_t version);

  bool operator==(const ProjectDocuments&) const = default;
};

}  // namespace norvi::store
