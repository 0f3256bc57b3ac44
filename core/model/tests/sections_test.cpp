/*
 * Puts the section tree of a Board through its edit calls and compares the resulting nodes, column
 * order and error messages with literal values. Trees are written by hand with strip, group and
 * chain and assigned to board.sections, so a test starts from a known shape. A node is either a
 * strip of column ids or a group of nested nodes, and several edits turn one into the other. Edits
 * that move columns or strips also re-sort board.columns, which column_order reads back. New ids
 * come from a scripted source, so expected trees can spell them out.
 */
#include "core/model/board.hpp"
#include "support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace norvi::model {
namespace {

using testing::column;
using testing::kanban;
using ::testing::ElementsAre;

// Makes a leaf with an empty name; a test that cares about names spells out SectionNode instead.
// An id alone gives an empty strip, which the edits treat differently from one with columns.
SectionNode strip(std::string id, std::vector<std::string> columns = {}) {
  return SectionNode{std::move(id), "", ColumnStrip{std::move(columns)}};
}
// Makes an inner node. An empty items list still gives a group, not a strip;
// AttachAndDetachColumns depends on that difference.
SectionNode group(std::string id, std::vector<SectionNode> items) {
  return SectionNode{std::move(id), "", SectionItems{std::move(items)}};
}

// A chain root(1) > s2 > s3 > s4, each level holding the next; s4 is an empty strip.
SectionNode chain(std::size_t levels) {
  // Built from the deepest node up, since each group takes its finished child. levels must be at
  // least 1: with 0 the unsigned levels - 1 below would wrap to a huge number. With 1 the loop is
  // skipped and the lone node is called s1, not root.
  SectionNode node = strip("s" + std::to_string(levels));
  // For chain(4) level runs 3, 2, 1 and yields s3, s2 and root. The loop ends at 0, before the
  // unsigned counter could wrap.
  for (std::size_t level = levels - 1; level >= 1; --level) {
    node = group(level == 1 ? "root" : "s" + std::to_string(level), {std::move(node)});
  }
  return node;
}

// Reads the board's own column list, which is stored apart from the ids in the strips; comparing
// the two shows whether an edit kept them in step.
std::vector<std::string> column_order(const Board& board) {
  std::vector<std::string> ids;
  for (const Column& c : board.columns) ids.push_back(c.id);
  return ids;
}

// A new fixture is built for each test, so the id counter restarts and an expected id-1 doesn't
// depend on which tests ran before.
class SectionTree : public ::testing::Test {
 protected:
  testing::ScriptedIds ids_;
  // Must stay below ids_, from which it is constructed: members are built in order and destroyed
  // in reverse, so the guard is gone before the source.
  ScopedIdSource guard_{ids_};
};

TEST_F(SectionTree, Walkers) {
  // Nodes come in pre-order, a parent before its items. Depth starts at 1 for the root, so a and b
  // are at 2 and d at 3, which is also the height. parent_of gives the parent's id and the index
  // among its items: d is item 0 of b, and the root has no position.
  SectionNode tree = group("root", {strip("a", {"c1", "c2"}), group("b", {strip("d", {"c3"})})});
  std::vector<std::string> order;
  for (const SectionNode* node : tree.flatten()) order.push_back(node->id);
  EXPECT_THAT(order, ElementsAre("root", "a", "b", "d"));
  EXPECT_EQ(tree.parent_of("d"), (SectionPosition{"b", 0}));
  EXPECT_FALSE(tree.parent_of("root"));
  EXPECT_EQ(tree.depth_of("d"), 3u);
  EXPECT_EQ(tree.height(), 3u);
  EXPECT_EQ(tree.node_count(), 4u);
  EXPECT_EQ(tree.first_column_node()->id, "a");
  EXPECT_THAT(tree.collect_column_ids(), ElementsAre("c1", "c2", "c3"));
  // The first call takes c3 out of d, so the second finds nothing and returns false.
  EXPECT_TRUE(tree.remove_column_id("c3"));
  EXPECT_FALSE(tree.remove_column_id("c3"));
}

TEST_F(SectionTree, RefusalOnABoardWithoutTreeLeavesItUntouched) {
  Board board = kanban("B", {column("c1", {}), column("c2", {})});
  // The root made on demand has a fresh id, so no given id can name it.
  EXPECT_FALSE(board.rename_section("anything", "x"));
  EXPECT_FALSE(board.sections);
  // The existing columns need a home first: they go into one strip in board order, and the added
  // section is the empty strip after it, both under a new root.
  EXPECT_TRUE(board.add_section());
  ASSERT_TRUE(board.sections);
  const SectionItems* items = board.sections->sections();
  // ASSERT rather than EXPECT, because the lines below dereference items and index into it; a
  // failure has to end the test here.
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->items.size(), 2u);
  EXPECT_THAT(items->items[0].strip()->column_ids, ElementsAre("c1", "c2"));
  EXPECT_TRUE(items->items[1].strip()->column_ids.empty());
}

TEST_F(SectionTree, AddSectionKeepsTheOldStripWhole) {
  Board board = kanban("B", {column("c1", {})});
  // The root is itself a strip here, so adding a section puts a group above it. The old node
  // becomes item 0 with its id, name and columns unchanged, and the added one follows it.
  board.sections = SectionNode{"old", "Named", ColumnStrip{{"c1"}}};
  EXPECT_TRUE(board.add_section());
  const auto& items = board.sections->sections()->items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], (SectionNode{"old", "Named", ColumnStrip{{"c1"}}}));
  EXPECT_EQ(items[1].name, "");
}

TEST_F(SectionTree, LevelLimitOfChildSections) {
  struct Case {
    std::size_t levels;
    const char* parent;
    bool accepted;
  };
  // A tree may be four levels deep. Under s3 of a three-level chain the child lands on level 4 and
  // is accepted; under s4 it would land on level 5 and is refused. In the four-level chain s3
  // still takes a second child, which sits beside s4 on level 4.
  for (const Case& c : {Case{3, "s3", true}, Case{4, "s4", false}, Case{4, "s3", true},
                        Case{2, "missing", false}}) {
    Board board = kanban("B", {});
    board.sections = chain(c.levels);
    // Copied after the tree is set, so a refusal is held against the tree as it stood just before
    // the call.
    const Board before = board;
    EXPECT_EQ(board.insert_child_section(c.parent), c.accepted) << c.levels << c.parent;
    if (!c.accepted) {
      EXPECT_EQ(board, before);
    }
  }
}

TEST_F(SectionTree, ChildOfAStripWithColumnsIsRefused) {
  Board board = kanban("B", {column("c1", {})});
  // A node holds columns or nested sections, not both, so a strip with c1 can't take a child. Once
  // the strip is empty, the same call turns it into a group with the new child as its one item.
  board.sections = strip("root", {"c1"});
  EXPECT_FALSE(board.insert_child_section("root"));
  board.sections = strip("root");
  EXPECT_TRUE(board.insert_child_section("root"));
  EXPECT_EQ(board.sections->sections()->items.size(), 1u);
}

TEST_F(SectionTree, InsertSectionAtTheRootWrapsTheTree) {
  Board board = kanban("B", {});
  board.sections = chain(3);
  // The root has no parent that could take a sibling, so a new group is made around it and three
  // levels become four. The flag true puts the new strip before the named section, false after it.
  EXPECT_TRUE(board.insert_section("root", true));
  EXPECT_EQ(board.sections->height(), 4u);
  const auto& items = board.sections->sections()->items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].is_column_strip());
  EXPECT_EQ(items[1].id, "root");

  // Wrapping a four-level chain would push s4 down to level 5, so the call is refused even though
  // the new strip itself would sit on level 2.
  board.sections = chain(4);
  const Board before = board;
  EXPECT_FALSE(board.insert_section("root", false));
  EXPECT_EQ(board, before);
}

TEST_F(SectionTree, InsertSectionBesideASibling) {
  Board board = kanban("B", {});
  board.sections = group("root", {strip("a"), strip("b")});
  // Both calls name b: the first puts id-1 in front of it, the second id-2 behind it.
  EXPECT_TRUE(board.insert_section("b", true));
  EXPECT_TRUE(board.insert_section("b", false));
  std::vector<std::string> ids;
  for (const SectionNode& item : board.sections->sections()->items) ids.push_back(item.id);
  EXPECT_THAT(ids, ElementsAre("a", "id-1", "b", "id-2"));
  board.sections = chain(4);  // s4's parent is at level 3: a new sibling lands at level 4
  EXPECT_TRUE(board.insert_section("s4", false));
}

TEST_F(SectionTree, DeleteSection) {
  struct Case {
    const char* name;
    SectionNode tree;
    const char* target;
    std::optional<SectionNode> after;  // nothing: refused
  };
  // No case loses a column. A strip with columns is refused while it has a sibling; as an only
  // item it hands them to its parent, so p becomes a strip with c1 and c2 and keeps its id. A
  // group is replaced by its items at its own index: x, n, y becomes x, n1, n2, y. The root can go
  // when a single item is there to take its place.
  const Case cases[] = {
      {"single node", strip("root", {"c1"}), "root", std::nullopt},
      {"root holding one item", group("root", {strip("a", {"c1"})}), "root", strip("a", {"c1"})},
      {"root holding two", group("root", {strip("a"), strip("b")}), "root", std::nullopt},
      {"strip with columns and siblings", group("root", {strip("a", {"c1"}), strip("b")}), "a",
       std::nullopt},
      {"only strip with columns", group("root", {group("p", {strip("a", {"c1", "c2"})})}), "a",
       group("root", {strip("p", {"c1", "c2"})})},
      {"empty strip", group("root", {strip("a"), strip("b", {"c1"})}), "a",
       group("root", {strip("b", {"c1"})})},
      {"nested sections lifted in place",
       group("root", {strip("x"), group("n", {strip("n1"), strip("n2")}), strip("y")}), "n",
       group("root", {strip("x"), strip("n1"), strip("n2"), strip("y")})},
      {"missing", group("root", {strip("a")}), "zz", std::nullopt},
  };
  for (const Case& c : cases) {
    Board board = kanban("B", {});
    board.sections = c.tree;
    EXPECT_EQ(board.delete_section(c.target), c.after.has_value()) << c.name;
    // For a refusal value_or falls back to the starting tree, so this line also checks that
    // nothing changed.
    EXPECT_EQ(*board.sections, c.after.value_or(c.tree)) << c.name;
  }
}

TEST_F(SectionTree, AttachAndDetachColumns) {
  Board board = kanban("B", {column("c1", {}), column("c2", {})});
  // g is a group without items and comes before a in pre-order, so attaching without a section id
  // has to pass over it.
  board.sections = group("root", {group("g", {}), strip("a", {"c1"}), strip("b")});
  EXPECT_TRUE(board.attach_column(std::nullopt, "c2"));  // the first strip in pre-order
  EXPECT_THAT(board.sections->find("a")->strip()->column_ids, ElementsAre("c1", "c2"));
  // Neither a group nor an unknown id accepts a column, and c2 isn't added a second time: once c1
  // is detached, the whole tree lists c2 alone.
  EXPECT_FALSE(board.attach_column(std::string("g"), "c2"));
  EXPECT_FALSE(board.attach_column(std::string("missing"), "c2"));
  board.detach_column("c1");
  EXPECT_THAT(board.sections->collect_column_ids(), ElementsAre("c2"));

  Board timeline = testing::timeline_board("T", {});
  EXPECT_FALSE(timeline.attach_column(std::nullopt, "c1"));
  // Asking for a tree has no effect on a timeline, so callers can't count on sections being set
  // afterwards.
  timeline.ensure_section_tree();
  EXPECT_FALSE(timeline.sections);
}

TEST_F(SectionTree, MoveColumnToSection) {
  auto make = [] {
    Board board = kanban("B", {column("c1", {}), column("c2", {}), column("c3", {})});
    board.sections = group("root", {strip("a", {"c1", "c2"}), strip("b", {"c3"})});
    return board;
  };
  Board board = make();
  // An index past the end means the last place: c1 goes from the front of a to behind c2, and
  // board.columns follows the tree to c2, c1, c3.
  EXPECT_TRUE(board.move_column_to_section("c1", "a", 99).ok());
  EXPECT_THAT(board.sections->find("a")->strip()->column_ids, ElementsAre("c2", "c1"));
  EXPECT_THAT(column_order(board), ElementsAre("c2", "c1", "c3"));

  // Index 0 puts c3 in front of the two columns already in a and leaves b empty.
  EXPECT_TRUE(board.move_column_to_section("c3", "a", 0).ok());
  EXPECT_THAT(board.sections->collect_column_ids(), ElementsAre("c3", "c2", "c1"));
  EXPECT_THAT(column_order(board), ElementsAre("c3", "c2", "c1"));

  struct Case {
    const char* column;
    const char* section;
    const char* error;
  };
  // A group and an unknown id get the same message, because neither gives a strip to move into.
  for (const Case& c : {Case{"zz", "a", "column \u201Czz\u201D is not on this board"},
                        Case{"c1", "root", "section \u201Croot\u201D is not a column strip on this board"},
                        Case{"c1", "zz", "section \u201Czz\u201D is not a column strip on this board"}}) {
    Board refused = make();
    const Board before = refused;
    EXPECT_EQ(refused.move_column_to_section(c.column, c.section, 0).message(), c.error);
    EXPECT_EQ(refused, before);
  }
  Board timeline = testing::timeline_board("T", {});
  // The column is on the timeline, so the refusal can't come from a missing column. Section a
  // doesn't exist either, yet the board kind is what gets reported.
  timeline.columns.push_back(column("c1", {}));
  EXPECT_EQ(timeline.move_column_to_section("c1", "a", 0).message(),
            "sections and columns exist only on kanban boards");
}

TEST_F(SectionTree, SetSectionColumnOrderSortsTheColumns) {
  Board board = kanban("B", {column("u", {}), column("c1", {}), column("c2", {}), column("c3", {})});
  board.sections = group("root", {strip("a", {"c1", "c2"}), strip("b", {"c3"})});
  // u is in no strip. Columns are laid out by the tree first, c2 and c1 from a, then c3 from b, so
  // u moves from the front to the end.
  EXPECT_TRUE(board.set_section_column_order("a", {"c2", "c1"}).ok());
  EXPECT_THAT(column_order(board), ElementsAre("c2", "c1", "c3", "u"));  // unlisted last

  struct Case {
    const char* section;
    std::vector<std::string> ids;
    const char* error;
  };
  // The lists with c3 and with c1 twice have the right length, so membership and duplicates are
  // caught on their own and not through the count. The count message is left for a list that is
  // merely too short.
  const Case cases[] = {
      {"zz", {}, "section \u201Czz\u201D is not on this board"},
      {"root", {}, "section \u201Croot\u201D holds nested sections, not a column strip"},
      {"a", {"c3", "c1"}, "column \u201C" "c3\u201D is not in that section"},
      {"a", {"c1", "c1"}, "column \u201C" "c1\u201D is listed twice"},
      {"a", {"c1"}, "list every column in that section exactly once (2 expected, 1 given)"},
  };
  for (const Case& c : cases) {
    // The board isn't rebuilt between cases, so each case relies on the refusals before it having
    // changed nothing.
    const Board before = board;
    EXPECT_EQ(board.set_section_column_order(c.section, c.ids).message(), c.error);
    EXPECT_EQ(board, before);
  }
}

TEST_F(SectionTree, SetSectionOrder) {
  Board board = kanban("B", {column("c1", {}), column("c2", {})});
  // No parent id means the root. Without a tree there are no siblings to order, and the refusal
  // must not leave a new tree behind.
  EXPECT_EQ(board.set_section_order(std::nullopt, {}).message(),
            "that section holds columns, not sibling sections");
  EXPECT_FALSE(board.sections);

  board.sections = group("root", {strip("a", {"c1"}), group("b", {strip("b1", {"c2"})})});
  // Moving b ahead of a takes its nested strip along, so c2 comes before c1 in the tree and in
  // board.columns.
  EXPECT_TRUE(board.set_section_order(std::nullopt, {"b", "a"}).ok());
  EXPECT_THAT(board.sections->collect_column_ids(), ElementsAre("c2", "c1"));
  EXPECT_THAT(column_order(board), ElementsAre("c2", "c1"));
  EXPECT_EQ(board.set_section_order(std::string("zz"), {}).message(),
            "section \u201Czz\u201D is not on this board");
  EXPECT_EQ(board.set_section_order(std::nullopt, {"a", "a"}).message(),
            "section \u201C" "a\u201D is listed twice");
  // b1 exists, but one level further down; the list may name direct items of the parent only.
  EXPECT_EQ(board.set_section_order(std::nullopt, {"b1", "a"}).message(),
            "section \u201C" "b1\u201D is not in that parent");
  EXPECT_EQ(board.set_section_order(std::string("b"), {}).message(),
            "list every section in that parent exactly once (1 expected, 0 given)");
}

TEST_F(SectionTree, ApplyKanbanLayoutShapesTheTree) {
  struct Case {
    std::vector<KanbanLayoutSection> layout;
    SectionNode tree;  // ids drawn in order: columns and strips section by section, then root
    std::vector<std::string> names;
  };
  // A lone section with an empty name needs no group: its strip is the root and gets id-3 after
  // columns id-1 and id-2. A name of spaces doesn't count as empty here, so it still gets a group,
  // though it is stored trimmed. With two sections the draws run x id-1, A id-2, y id-3, B id-4,
  // root id-5.
  const Case cases[] = {
      {{{"", {" x ", "y"}}}, SectionNode{"id-3", "", ColumnStrip{{"id-1", "id-2"}}}, {"x", "y"}},
      {{{"Act", {"x"}}},
       group("id-3", {SectionNode{"id-2", "Act", ColumnStrip{{"id-1"}}}}),
       {"x"}},
      {{{"   ", {"x"}}},
       group("id-3", {SectionNode{"id-2", "", ColumnStrip{{"id-1"}}}}),
       {"x"}},
      {{{"A", {"x"}}, {" B ", {"y"}}},
       group("id-5", {SectionNode{"id-2", "A", ColumnStrip{{"id-1"}}},
                      SectionNode{"id-4", "B", ColumnStrip{{"id-3"}}}}),
       {"x", "y"}},
  };
  for (const Case& c : cases) {
    // A new source per case starts at id-1 again; with the fixture's counter the second case would
    // go on where the first stopped. It is declared before the guard so that it outlives it.
    testing::ScriptedIds ids;
    ScopedIdSource guard(ids);
    // A layout replaces both the columns and the tree, so old must not show up among the names.
    Board board = kanban("B", {column("old", {})});
    board.sections = strip("oldroot", {"old"});
    ASSERT_TRUE(board.apply_kanban_layout(c.layout).ok());
    EXPECT_EQ(*board.sections, c.tree);
    std::vector<std::string> names;
    for (const Column& made : board.columns) names.push_back(made.name);
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(SectionTree, ApplyKanbanLayoutRefusals) {
  struct Case {
    std::vector<KanbanLayoutSection> layout;
    const char* error;
  };
  // A section without columns gives the first message when the layout has no column at all, and
  // the second when other sections do have some. In the last case the valid x comes before the
  // blank name, so the comparison shows that no half-applied layout stays on the board.
  const Case cases[] = {
      {{}, "layout has no columns"},
      {{{"A", {}}}, "layout has no columns"},
      {{{"A", {"x", "y"}}, {"B", {}}}, "layout section has no columns"},
      {{{"A", {"x", "  "}}}, "Column name is required"},
  };
  for (const Case& c : cases) {
    Board board = kanban("B", {column("old", {})});
    const Board before = board;
    EXPECT_EQ(board.apply_kanban_layout(c.layout).message(), c.error);
    EXPECT_EQ(board, before);
  }
  // One card in a column is enough for a refusal, since replacing the columns would drop its
  // placement.
  Board with_cards = kanban("B", {column("old", {"card"})});
  EXPECT_EQ(with_cards.apply_kanban_layout({{"A", {"x"}}}).message(), "board already has cards");
  Board timeline = testing::timeline_board("T", {});
  EXPECT_EQ(timeline.apply_kanban_layout({{"A", {"x"}}}).message(),
            "layout applies to kanban boards only");
}

}  // namespace
}  // namespace norvi::model
