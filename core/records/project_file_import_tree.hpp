#pragma once

// The section tree of a board in an import plan: nested sections whose leaves name their
// columns. It travels only inside the plan: written compact in the previews, read back from the
// `plan` argument's value when the plan is applied. Below the root a children tag may also be
// given as the variant's index (0 sections, 1 columns).

#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"

namespace norvi::records {

struct ImportSectionNode;

struct ImportSectionItems {
  std::vector<ImportSectionNode> items;
  bool operator==(const ImportSectionItems&) const;
};

struct ImportSectionColumns {
  std::vector<std::string> column_names;  // left to right
  bool operator==(const ImportSectionColumns&) const = default;
};

struct ImportSectionChildren : std::variant<ImportSectionItems, ImportSectionColumns> {
  using variant::variant;
};

struct ImportSectionNode {
  std::string name;
  ImportSectionChildren children;
  bool operator==(const ImportSectionNode& other) const {
    return name == other.name && static_cast<const ImportSectionChildren::variant&>(children) ==
                                     static_cast<const ImportSectionChildren::variant&>(other.children);
  }
};

inline bool ImportSectionItems::operator==(const ImportSectionItems& other) const { return items == other.items; }

// Appends the node to a compact text being written.
void write_import_section_node_compact(json::Writer& out, const ImportSectionNode& node);
// Reads a root node from a value: an object, or the array form [name, children].
Result<ImportSectionNode> import_section_node_from_value(const json::Value& value);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::ImportSectionItems> {
  static constexpr std::string_view name = "Sections";
  static constexpr auto fields = std::tuple{field("items", &records::ImportSectionItems::items)};
};

template <>
struct RecordDecl<records::ImportSectionColumns> {
  static constexpr std::string_view name = "Columns";
  static constexpr auto fields = std::tuple{field("columnNames", &records::ImportSectionColumns::column_names)};
};

template <>
struct TaggedDecl<records::ImportSectionChildren> {
  static constexpr std::string_view name = "ImportSectionChildren";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 2> spellings = {"sections", "columns"};
  static constexpr std::array<std::string_view, 2> variant_names = {"Sections", "Columns"};
};

template <>
struct RecordDecl<records::ImportSectionNode> {
  static constexpr std::string_view name = "ImportSectionNode";
  static constexpr auto fields = std::tuple{
      field("name", &records::ImportSectionNode::name),
      field("children", &records::ImportSectionNode::children),
  };
};

}  // namespace norvi::json
