#pragma once

// Boards: kanban boards of columns holding card placements, grouped by a section tree, and
// timeline boards. Every operation works on one board and does no input or output; an
// operation that refuses (false, nothing or a message) leaves the board as it was.

#include "core/base/result.hpp"
#include "core/base/shared_text.hpp"
#include "core/model/sections.hpp"
#include "core/model/timeline.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norvi::model {

enum class BoardKind { Kanban, Timeline };
enum class BoardRole { Story, Notes, Tasks };

struct Placement {
  base::SharedText card;  // the id of a card of the project
  bool operator==(const Placement&) const = default;
};

struct Column {
  std::string id;
  std::string name;
  std::vector<Placement> placements;  // top to bottom

  // A column with a fresh id and no placements.
  static Column create(std::string name);

  bool operator==(const Column&) const = default;
};

struct StructureRoleEntry {
  std::string column_id;
  std::string role;
  bool operator==(const StructureRoleEntry&) const = default;
};

struct PublishDefaults {
  std::vector<std::string> columns;
  std::vector<std::string> include_fields;
  std::optional<std::string> empty_body_placeholder;
  std::optional<std::string> note_placement;
  std::optional<bool> paragraph_indent;
  std::optional<std::string> custom_css;
  std::optional<std::string> theme_id;
  std::optional<std::string> theme_font_family;
  std::optional<std::uint32_t> theme_font_size_pt;
  std::optional<double> theme_line_spacing;
  std::optional<std::string> theme_margin;
  std::optional<std::vector<StructureRoleEntry>> structure_role_by_column;
  std::optional<bool> include_figure_toc;
  std::optional<bool> include_table_toc;
  std::optional<bool> include_image_toc;
  std::optional<bool> include_associated_images;
  std::optional<bool> include_associated_images_in_toc;
  bool operator==(const PublishDefaults&) const = default;
};

namespace background {
struct ThemeDefault {
  bool operator==(const ThemeDefault&) const = default;
};
struct Color {
  std::string value;
  bool operator==(const Color&) const = default;
};
struct Gradient {
  std::string preset_id;
  bool operator==(const Gradient&) const = default;
};
struct Pattern {
  std::string preset_id;
  bool operator==(const Pattern&) const = default;
};
struct Image {
  std::string path;  // kept as data; checked where it becomes a path
  bool operator==(const Image&) const = default;
};
}  // namespace background

using BoardBackground = std::variant<background::ThemeDefault, background::Color,
                                     background::Gradient, background::Pattern,
                                     background::Image>;

struct BoardSettings {
  std::vector<std::string> card_face_fields;
  std::vector<std::string> emphasized_fields;
  PublishDefaults publish;
  std::optional<BoardBackground> background;
  std::optional<bool> always_open_cards_as_tabs;
  std::string body_scaffold_markdown;
  bool show_associated_images = true;
  std::optional<std::string> mention_highlight_color;
  bool operator==(const BoardSettings&) const = default;
};

struct CardPosition {
  std::string column_id;
  std::size_t index = 0;
  bool operator==(const CardPosition&) const = default;
};

struct Board {
  std::string id;
  std::string name;
  std::vector<Column> columns;  // left to right
  BoardSettings settings;
  std::optional<BoardRole> role;
  BoardKind kind = BoardKind::Kanban;
  std::optional<TimelineState> timeline;  // present on timeline boards
  std::optional<SectionNode> sections;    // a kanban board's section tree, made on demand

  // Constructors; each draws a fresh id for the board.
  static Board new_kanban(std::string name);
  static Board new_kanban_from_str(std::string_view name);
  // A story board also opens its cards as tabs.
  static Board new_with_role(std::string name, BoardRole role);
  static Board new_timeline(std::string name);

  bool is_timeline() const { return kind == BoardKind::Timeline; }

  // ---- Columns and placements

  Column* column_by_id(std::string_view column_id);
  const Column* column_by_id(std::string_view column_id) const;
  // The first column (left to right) holding the card and its index there; kanban boards only.
  std::optional<CardPosition> card_position(std::string_view card_id) const;
  // Appends an empty column named "Story" and returns it.
  Column& add_story_column();
  // Takes the card out of every column and timeline item of this board, then inserts it into
  // the column at the index clamped to the column's length; false without such a column.
  bool place_card_in_column(std::string_view card_id, std::string_view column_id,
                            std::size_t index);
  bool append_card_to_column(std::string_view card_id, std::string_view column_id);
  // What appending each card in turn gives (a card named twice lands where its last append puts
  // it), in one pass over the board however many cards: for placing a whole import's cards.
  bool append_cards_to_column(const std::vector<std::string>& card_ids, std::string_view column_id);
  // Removes every placement and timeline card item of the card; true when anything went.
  bool remove_card(std::string_view card_id);
  // The same for many cards, in one pass over the board.
  bool remove_cards(const std::vector<std::string>& card_ids);
  // Kanban: any column holds the card. Timeline: the timeline has a card item for it.
  bool contains_card(std::string_view card_id) const;
  Status set_column_card_order(std::string_view column_id,
                               const std::vector<std::string>& card_ids);
  // The placed cards in reading order: timeline card items, or the columns in section-tree
  // order, each top to bottom.
  std::vector<std::string> card_ids_in_order() const;

  // ---- Section tree (kanban boards; a missing tree is made on demand)

  void ensure_section_tree();
  bool rename_section(std::string_view section_id, std::string name);
  bool add_section();
  bool insert_section(std::string_view section_id, bool before);
  bool insert_child_section(std::string_view parent_id);
  bool delete_section(std::string_view section_id);
  bool attach_column(const std::optional<std::string>& section_id, std::string_view column_id);
  void detach_column(std::string_view column_id);
  Status move_column_to_section(std::string_view column_id, std::string_view section_id,
                                std::size_t index);
  Status set_section_column_order(std::string_view section_id,
                                  const std::vector<std::string>& column_ids);
  Status set_section_order(const std::optional<std::string>& parent_id,
                           const std::vector<std::string>& section_ids);
  // Sorts the columns, stably, by the tree's reading order; unlisted columns last.
  void sort_columns_by_sections();
  // Replaces the columns and the tree of a board without cards by the layout.
  Status apply_kanban_layout(const std::vector<KanbanLayoutSection>& layout);

  // ---- Timeline (timeline boards; a missing state is made on demand)

  Result<std::string> add_timeline_label(std::string_view text,
                                         const std::optional<std::string>& before_item_id);
  Status rename_timeline_label(std::string_view label_id, std::string_view text);
  Status move_timeline_period(std::string_view label_id,
                              const std::optional<std::string>& before_item_id);
  Status place_card_on_timeline(std::string_view card_id,
                                const std::optional<std::string>& before_item_id);
  Status add_timeline_label_from_draft(std::string label_id, std::string_view text);

  bool operator==(const Board&) const = default;
};

// Removes every entry naming the card / id, keeping the order of the rest.
void remove_card_id(std::vector<Placement>& placements, std::string_view card_id);
void remove_card_id(std::vector<std::string>& ids, std::string_view id);

// The messages of the operations that take a full new order of a list: every current item
// exactly once. `item` and `container` name what is ordered ("card", "column").
Status check_permutation(std::string_view item, std::string_view container,
                         const std::vector<std::string>& current,
                         const std::vector<std::string>& requested);

}  // namespace norvi::model
