/*
 * Builds, searches and edits the tree that groups a kanban board's columns into nested sections.
 * The node methods walk the tree recursively, and the board's edits use those walks to find the
 * node they change. Edits run through edit_tree come down to a plain yes or no, while the move and
 * reorder edits copy, change and store the tree themselves so that they can answer with an error
 * text. The board also keeps its columns in a list apart from the tree, so the move and reorder
 * edits end by sorting that list into the tree's reading order.
 */
#include "core/model/board.hpp"
#include "core/model/ids.hpp"
#include "core/model/sections.hpp"
#include "core/model/text_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace norvi::model {
namespace {

// The error of the move and reorder edits on a timeline board; edit_tree only answers false there.
constexpr std::string_view kKanbanOnly = "sections and columns exist only on kanban boards";

// Each call draws another id, so strips added one after the other can be told apart.
SectionNode new_empty_strip() { return SectionNode::new_columns("", {}); }

// Where a node sits in its parent. A null parent means no match, and the index then says nothing.
// The pointer leads into the searched tree, so it holds only until the items around that parent
// are moved or replaced.
struct ParentSlot {
  SectionNode* parent = nullptr;
  std::size_t index = 0;
};

// The node whose items hold the node with this id (pre-order, first match wins).
ParentSlot find_parent(SectionNode& node, std::string_view id) {
  // A column strip has no child nodes, so the search ends here. The node passed in is never
  // compared itself, which is why the root's id gives an empty slot and the edits handle the root
  // before they call this.
  SectionItems* nested = node.sections();
  if (nested == nullptr) return {};
  for (std::size_t i = 0; i < nested->items.size(); ++i) {
    // A child is compared before its own items are searched, which makes the order pre-order.
    if (nested->items[i].id == id) return ParentSlot{&node, i};
    if (ParentSlot found = find_parent(nested->items[i], id); found.parent) return found;
  }
  return {};
}

// The level of the node with this id, where `level` is the level of `node` itself. Started at 1 on
// the root, a strip inside a group inside the root is found at 3.
std::optional<std::size_t> depth_below(const SectionNode& node, std::string_view id,
                                       std::size_t level) {
  if (node.id == id) return level;
  if (const SectionItems* nested = node.sections()) {
    for (const SectionNode& item : nested->items) {
      if (auto found = depth_below(item, id, level + 1)) return found;
    }
  }
  return std::nullopt;
}

std::vector<std::string> column_ids_of(const std::vector<Column>& columns) {
  std::vector<std::string> ids;
  ids.reserve(columns.size());
  for (const Column& column : columns) ids.push_back(column.id);
  return ids;
}

}  // namespace

// ---- SectionNode

SectionNode SectionNode::new_columns(std::string name, std::vector<std::string> column_ids) {
  return SectionNode{new_record_id(), std::move(name), ColumnStrip{std::move(column_ids)}};
}

SectionNode SectionNode::new_sections(std::string name, std::vector<SectionNode> items) {
  return SectionNode{new_record_id(), std::move(name), SectionItems{std::move(items)}};
}

SectionNode SectionNode::columns_root(std::vector<std::string> column_ids) {
  return new_columns("", std::move(column_ids));
}

// The id is worked out from the board's id instead of drawn, so the wording of the prefix is part
// of every such id: changing it would change the root's id on each board read this way.
SectionNode SectionNode::implied_root(std::string_view board_id, std::vector<std::string> column_ids) {
  return SectionNode{derived_record_id("sections of board " + std::string(board_id)), "", ColumnStrip{std::move(column_ids)}};
}

// Lists the node itself, then everything below each item in turn. The pointers lead into this tree
// and hold only while it stays unchanged. collect_column_ids relies on this order for its reading
// order.
std::vector<const SectionNode*> SectionNode::flatten() const {
  std::vector<const SectionNode*> nodes{this};
  if (const SectionItems* nested = sections()) {
    for (const SectionNode& item : nested->items) {
      std::vector<const SectionNode*> below = item.flatten();
      nodes.insert(nodes.end(), below.begin(), below.end());
    }
  }
  return nodes;
}

SectionNode* SectionNode::find_mut(std::string_view node_id) {
  if (id == node_id) return this;
  if (SectionItems* nested = sections()) {
    for (SectionNode& item : nested->items) {
      if (SectionNode* found = item.find_mut(node_id)) return found;
    }
  }
  return nullptr;
}

const SectionNode* SectionNode::find(std::string_view node_id) const {
  // The cast lets both forms share one search. find_mut changes nothing itself, and the result is
  // const again for the caller.
  return const_cast<SectionNode*>(this)->find_mut(node_id);
}

std::optional<SectionPosition> SectionNode::parent_of(std::string_view node_id) const {
  ParentSlot slot = find_parent(const_cast<SectionNode&>(*this), node_id);
  if (slot.parent == nullptr) return std::nullopt;
  return SectionPosition{slot.parent->id, slot.index};
}

std::optional<std::size_t> SectionNode::depth_of(std::string_view node_id) const {
  return depth_below(*this, node_id, 1);
}

// Counts levels, this node included: a strip or a group without items is 1, and a group holding
// one strip is 2. insert_section reads it to tell whether a new root still fits on top.
std::size_t SectionNode::height() const {
  std::size_t tallest = 0;
  if (const SectionItems* nested = sections()) {
    for (const SectionNode& item : nested->items) tallest = std::max(tallest, item.height());
  }
  return 1 + tallest;
}

std::size_t SectionNode::node_count() const {
  std::size_t count = 1;
  if (const SectionItems* nested = sections()) {
    for (const SectionNode& item : nested->items) count += item.node_count();
  }
  return count;
}

SectionNode* SectionNode::first_column_node_mut() {
  if (is_column_strip()) return this;
  // The children are either a strip or items, so once the strip is ruled out sections() is not
  // null. The answer is null when no strip lies below, as with a group that has no items.
  for (SectionNode& item : sections()->items) {
    if (SectionNode* found = item.first_column_node_mut()) return found;
  }
  return nullptr;
}

const SectionNode* SectionNode::first_column_node() const {
  return const_cast<SectionNode*>(this)->first_column_node_mut();
}

std::vector<std::string> SectionNode::collect_column_ids() const {
  std::vector<std::string> ids;
  for (const SectionNode* node : flatten()) {
    if (const ColumnStrip* columns = node->strip()) {
      ids.insert(ids.end(), columns->column_ids.begin(), columns->column_ids.end());
    }
  }
  return ids;
}

// Tells a removal by the strip's length before and after. It changes only the lists of ids and
// never the nodes, so a pointer to a node of the tree stays good across the call;
// move_column_to_section counts on that.
bool SectionNode::remove_column_id(std::string_view column_id) {
  bool removed = false;
  if (ColumnStrip* columns = strip()) {
    std::size_t before = columns->column_ids.size();
    remove_card_id(columns->column_ids, column_id);
    return columns->column_ids.size() != before;
  }
  // The recursive call stands before `|| removed` on purpose. The other way round, the first
  // removal would short-circuit the rest and leave the id in later strips.
  for (SectionNode& item : sections()->items) removed = item.remove_column_id(column_id) || removed;
  return removed;
}

// ---- Board: the tree and its edits
//
// Every edit works on a copy of the tree (made on demand when the board has none) and stores
// it only when the edit succeeds, so a refusal leaves the board exactly as it was.

namespace {

SectionNode working_tree(const Board& board) {
  // Without a stored tree the root gets a fresh id on each call, so a section id held by a caller
  // cannot match it. ensure_section_tree stores a tree, and from then on its ids stay the same
  // between edits.
  return board.sections ? *board.sections : SectionNode::columns_root(column_ids_of(board.columns));
}

// Runs `edit` on a working copy of the tree; keeps it when the edit answers true.
template <typename Edit>
bool edit_tree(Board& board, Edit edit) {
  // Timeline boards have no tree, so they are refused before one would be made for them.
  if (board.is_timeline()) return false;
  SectionNode tree = working_tree(board);
  if (!edit(tree)) return false;
  board.sections = std::move(tree);
  return true;
}

}  // namespace

// Brings the board to the state its type calls for: a timeline board loses its tree, and a kanban
// board without one gets a single strip listing its columns in their present order. A stored tree
// is left as it is.
void Board::ensure_section_tree() {
  if (is_timeline()) {
    sections.reset();
  } else if (!sections) {
    sections = working_tree(*this);
  }
}

bool Board::rename_section(std::string_view section_id, std::string name) {
  return edit_tree(*this, [&](SectionNode& tree) {
    SectionNode* node = tree.find_mut(section_id);
    if (node == nullptr) return false;
    node->name = std::move(name);
    return true;
  });
}

// Puts an empty strip at the end of the top level. A root that is itself a strip first becomes the
// first item of a new unnamed group, keeping its id, name and columns, so the tree grows from one
// level to two and needs no check against the limit.
bool Board::add_section() {
  return edit_tree(*this, [](SectionNode& tree) {
    if (SectionItems* nested = tree.sections()) {
      nested->items.push_back(new_empty_strip());
    } else {
      tree = SectionNode::new_sections("", {std::move(tree), new_empty_strip()});
    }
    return true;
  });
}

// Adds an empty strip as a neighbour of the given section. With siblings A, B, C, inserting before
// B (index 1) puts it at 1, and inserting after B puts it at 2.
bool Board::insert_section(std::string_view section_id, bool before) {
  return edit_tree(*this, [&](SectionNode& tree) {
    if (tree.id == section_id) {
      // The root has no parent to hold a neighbour, so both go under a new root, which pushes
      // every node down one level. A tree three levels high becomes four and is accepted; one
      // already at four is refused.
      if (tree.height() >= kMaxSectionLevels) return false;
      std::vector<SectionNode> items;
      if (before) {
        items.push_back(new_empty_strip());
        items.push_back(std::move(tree));
      } else {
        items.push_back(std::move(tree));
        items.push_back(new_empty_strip());
      }
      tree = SectionNode::new_sections("", std::move(items));
      return true;
    }
    ParentSlot slot = find_parent(tree, section_id);
    if (slot.parent == nullptr) return false;
    // The new strip lies one level below the parent, so a parent at level 4 cannot take it. An
    // unknown depth counts as the limit and is refused too.
    if (tree.depth_of(slot.parent->id).value_or(kMaxSectionLevels) >= kMaxSectionLevels) {
      return false;
    }
    auto& items = slot.parent->sections()->items;
    std::size_t at = std::min(before ? slot.index : slot.index + 1, items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), new_empty_strip());
    return true;
  });
}

// Adds an empty strip inside the given section, after the items it already has.
bool Board::insert_child_section(std::string_view parent_id) {
  return edit_tree(*this, [&](SectionNode& tree) {
    SectionNode* parent = tree.find_mut(parent_id);
    if (parent == nullptr) return false;
    if (tree.depth_of(parent_id).value_or(kMaxSectionLevels) >= kMaxSectionLevels) return false;
    if (SectionItems* nested = parent->sections()) {
      nested->items.push_back(new_empty_strip());
      return true;
    }
    // A node holds columns or sections, not both. Turning a filled strip into a group would drop
    // its columns from the tree, so only an empty strip is turned.
    if (!parent->strip()->column_ids.empty()) return false;
    parent->children = SectionItems{{new_empty_strip()}};
    return true;
  });
}

// Removes one section without losing columns: a group's items take its place, an empty strip
// simply goes, and a filled strip goes only if its parent can take over its columns.
bool Board::delete_section(std::string_view section_id) {
  return edit_tree(*this, [&](SectionNode& tree) {
    // A board's tree needs a root, so the last node stays.
    if (tree.node_count() == 1) return false;
    if (tree.id == section_id) {
      SectionItems* nested = tree.sections();
      // Deleting the root leaves its items without a parent, so exactly one item must be there to
      // become the new root. Its level drops by one, and so do the levels below it.
      if (nested == nullptr || nested->items.size() != 1) return false;
      // The item is moved out first because it lives inside `tree`; assigning to the tree straight
      // from it would replace the storage it is being read from.
      SectionNode only = std::move(nested->items.front());
      tree = std::move(only);
      return true;
    }
    ParentSlot slot = find_parent(tree, section_id);
    if (slot.parent == nullptr) return false;
    auto& siblings = slot.parent->sections()->items;
    auto at = siblings.begin() + static_cast<std::ptrdiff_t>(slot.index);
    if (SectionItems* nested = at->sections()) {
      // The items are taken out before erase destroys the group that owns them. erase returns the
      // place where the group stood, so A, G(x, y), B becomes A, x, y, B.
      std::vector<SectionNode> lifted = std::move(nested->items);
      at = siblings.erase(at);
      siblings.insert(at, std::make_move_iterator(lifted.begin()),
                      std::make_move_iterator(lifted.end()));
      return true;
    }
    if (at->strip()->column_ids.empty()) {
      siblings.erase(at);
      return true;
    }
    // With siblings beside it the parent has to remain a group and cannot hold the columns. An
    // only child hands them up, and the parent turns into a strip that keeps its own id and name.
    if (siblings.size() != 1) return false;
    // Moved to a local first, since the assignment below destroys the items and this strip with
    // them.
    ColumnStrip columns = std::move(*at->strip());
    slot.parent->children = std::move(columns);
    return true;
  });
}

// Without a section id the column goes to the first strip in reading order. The id is added at the
// end as given, so the caller passes a column that no strip lists yet. The board's column list is
// not sorted here.
bool Board::attach_column(const std::optional<std::string>& section_id,
                          std::string_view column_id) {
  return edit_tree(*this, [&](SectionNode& tree) {
    SectionNode* target = section_id ? tree.find_mut(*section_id) : tree.first_column_node_mut();
    if (target == nullptr || !target->is_column_strip()) return false;
    target->strip()->column_ids.emplace_back(column_id);
    return true;
  });
}

void Board::detach_column(std::string_view column_id) {
  edit_tree(*this, [&](SectionNode& tree) {
    // The answer is ignored: an id that no strip lists is no failure, and the tree is stored
    // either way.
    tree.remove_column_id(column_id);
    return true;
  });
}

Status Board::move_column_to_section(std::string_view column_id, std::string_view section_id,
                                     std::size_t index) {
  if (column_by_id(column_id) == nullptr) {
    return make_error(fmt::format("column \u201C{}\u201D is not on this board", column_id));
  }
  if (is_timeline()) return make_error(std::string(kKanbanOnly));
  SectionNode tree = working_tree(*this);
  SectionNode* target = tree.find_mut(section_id);
  if (target == nullptr || !target->is_column_strip()) {
    return make_error(
        fmt::format("section \u201C{}\u201D is not a column strip on this board", section_id));
  }
  // Removal comes before the index is applied, so the index counts places without the moved
  // column. Moving a to index 2 in a, b, c leaves b, c and then gives b, c, a. An index past the
  // end is cut to the end.
  tree.remove_column_id(column_id);
  auto& ids = target->strip()->column_ids;
  index = std::min(index, ids.size());
  ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(index), std::string(column_id));
  sections = std::move(tree);
  sort_columns_by_sections();
  return {};
}

Status Board::set_section_column_order(std::string_view section_id,
                                       const std::vector<std::string>& column_ids) {
  if (is_timeline()) return make_error(std::string(kKanbanOnly));
  SectionNode tree = working_tree(*this);
  SectionNode* target = tree.find_mut(section_id);
  if (target == nullptr) {
    return make_error(fmt::format("section \u201C{}\u201D is not on this board", section_id));
  }
  if (!target->is_column_strip()) {
    return make_error(fmt::format(
        "section \u201C{}\u201D holds nested sections, not a column strip", section_id));
  }
  // The new order must hold the same ids as the strip, so a reorder can neither add nor drop a
  // column. The check runs before the strip is overwritten.
  if (Status checked = check_permutation("column", "section", target->strip()->column_ids,
                                         column_ids);
      !checked) {
    return checked;
  }
  target->strip()->column_ids = column_ids;
  sections = std::move(tree);
  sort_columns_by_sections();
  return {};
}

Status Board::set_section_order(const std::optional<std::string>& parent_id,
                                const std::vector<std::string>& section_ids) {
  if (is_timeline()) return make_error(std::string(kKanbanOnly));
  SectionNode tree = working_tree(*this);
  // Without a parent id the root's own items are reordered. That target is never null, so the
  // error below reads `*parent_id` only when it is set.
  SectionNode* target = parent_id ? tree.find_mut(*parent_id) : &tree;
  if (target == nullptr) {
    return make_error(fmt::format("section \u201C{}\u201D is not on this board", *parent_id));
  }
  SectionItems* nested = target->sections();
  if (nested == nullptr) return make_error("that section holds columns, not sibling sections");
  std::vector<std::string> current;
  for (const SectionNode& item : nested->items) current.push_back(item.id);
  if (Status checked = check_permutation("section", "parent", current, section_ids); !checked) {
    return checked;
  }
  // The ids are a permutation of distinct current ids: each names exactly one item.
  std::vector<SectionNode> reordered;
  reordered.reserve(nested->items.size());
  for (const std::string& id : section_ids) {
    auto found = std::find_if(nested->items.begin(), nested->items.end(),
                              [&](const SectionNode& item) { return item.id == id; });
    reordered.push_back(std::move(*found));
  }
  nested->items = std::move(reordered);
  sections = std::move(tree);
  sort_columns_by_sections();
  return {};
}

// Puts the column list in the order in which the strips name the columns. With columns a, b, c, d
// and strips naming c then a, the result is c, a, b, d.
void Board::sort_columns_by_sections() {
  if (!sections) return;
  // The keys are views into the strings of `order`, which therefore must stay unchanged while the
  // map is in use.
  std::unordered_map<std::string_view, std::size_t> position;
  std::vector<std::string> order = sections->collect_column_ids();
  // try_emplace keeps the first place of an id that is listed twice.
  for (std::size_t i = 0; i < order.size(); ++i) position.try_emplace(order[i], i);
  auto rank = [&](const Column& column) {
    auto found = position.find(column.id);
    // Columns that no strip names share the highest rank and go last; the stable sort keeps them
    // in their earlier order.
    return found == position.end() ? std::numeric_limits<std::size_t>::max() : found->second;
  };
  std::stable_sort(columns.begin(), columns.end(),
                   [&](const Column& a, const Column& b) { return rank(a) < rank(b); });
}

// Replaces all columns and the tree of a board without cards. Everything is built in locals and
// assigned only after the last check, so a refused layout changes nothing.
Status Board::apply_kanban_layout(const std::vector<KanbanLayoutSection>& layout) {
  if (is_timeline()) return make_error("layout applies to kanban boards only");
  if (std::any_of(columns.begin(), columns.end(),
                  [](const Column& column) { return !column.placements.empty(); })) {
    return make_error("board already has cards");
  }
  // all_of is also true for an empty layout, so past this point there is at least one section and
  // `layout.front()` exists.
  if (std::all_of(layout.begin(), layout.end(),
                  [](const KanbanLayoutSection& section) { return section.columns.empty(); })) {
    return make_error("layout has no columns");
  }
  std::vector<Column> new_columns;
  std::vector<SectionNode> strips;
  for (const KanbanLayoutSection& section : layout) {
    if (section.columns.empty()) return make_error("layout section has no columns");
    std::vector<std::string> ids;
    for (const std::string& column_name : section.columns) {
      std::string_view trimmed = trim_white_space(column_name);
      if (trimmed.empty()) return make_error("Column name is required");
      if (Status bounded = check_typed_name_length(trimmed, "Column name"); !bounded) return bounded;
      new_columns.push_back(Column::create(std::string(trimmed)));
      // The strip must carry the id of the column just made. Columns are added in the strips'
      // order, so the list matches the tree without sorting.
      ids.push_back(new_columns.back().id);
    }
    strips.push_back(
        SectionNode::new_columns(std::string(trim_white_space(section.name)), std::move(ids)));
  }
  columns = std::move(new_columns);
  // One unnamed section needs no grouping, so its strip becomes the root. Two sections give an
  // unnamed root with two strips, two levels high.
  if (layout.size() == 1 && layout.front().name.empty()) {
    sections = std::move(strips.front());
  } else {
    sections = SectionNode::new_sections("", std::move(strips));
  }
  return {};
}

}  // namespace norvi::model
