#pragma once

// The section tree of a kanban board: column strips grouped into nested sections. The root is
// level 1; the operations that create sections keep a tree at most four levels high.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norvi::model {

inline constexpr std::size_t kMaxSectionLevels = 4;

struct SectionNode;

// Nested sections, in order.
struct SectionItems {
  std::vector<SectionNode> items;
  bool operator==(const SectionItems&) const;
};

// A column strip: ids of the board's columns, left to right.
struct ColumnStrip {
  std::vector<std::string> column_ids;
  bool operator==(const ColumnStrip&) const = default;
};

using SectionChildren = std::variant<SectionItems, ColumnStrip>;

struct SectionPosition {
  std::string parent_id;
  std::size_t index = 0;
  bool operator==(const SectionPosition&) const = default;
};

struct SectionNode {
  std::string id;
  std::string name;
  SectionChildren children;

  // Each draws a fresh id.
  static SectionNode new_columns(std::string name, std::vector<std::string> column_ids);
  static SectionNode new_sections(std::string name, std::vector<SectionNode> items);
  // An unnamed column strip listing the ids: the root of a new board's tree.
  static SectionNode columns_root(std::vector<std::string> column_ids);
  // The tree a board without one of its own is read with: its columns under one root whose id
  // is the board's own every time it is read, so that two readings of the board are the same.
  static SectionNode implied_root(std::string_view board_id, std::vector<std::string> column_ids);

  bool is_column_strip() const { return std::holds_alternative<ColumnStrip>(children); }
  ColumnStrip* strip() { return std::get_if<ColumnStrip>(&children); }
  const ColumnStrip* strip() const { return std::get_if<ColumnStrip>(&children); }
  SectionItems* sections() { return std::get_if<SectionItems>(&children); }
  const SectionItems* sections() const { return std::get_if<SectionItems>(&children); }

  // Walkers: pre-order, the first match wins.
  std::vector<const SectionNode*> flatten() const;
  SectionNode* find_mut(std::string_view id);
  const SectionNode* find(std::string_view id) const;
  // The id of the node whose items hold the node, and its index there; nothing for the root
  // or an id the tree does not hold.
  std::optional<SectionPosition> parent_of(std::string_view id) const;
  std::optional<std::size_t> depth_of(std::string_view id) const;
  std::size_t height() const;
  std::size_t node_count() const;
  const SectionNode* first_column_node() const;
  SectionNode* first_column_node_mut();
  // The column ids of all strips in reading order.
  std::vector<std::string> collect_column_ids() const;
  // Removes the id from every strip; true when anything was removed.
  bool remove_column_id(std::string_view column_id);

  bool operator==(const SectionNode&) const = default;
};

inline bool SectionItems::operator==(const SectionItems& other) const {
  return items == other.items;
}

// One section of a kanban layout: its name and its column names.
struct KanbanLayoutSection {
  std::string name;
  std::vector<std::string> columns;
};

}  // namespace norvi::model
