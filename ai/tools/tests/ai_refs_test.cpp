// Id lists and section references written by a model.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/json/value.hpp"
#include "ai/tools/ai_refs.hpp"

namespace norvi::ai {
namespace {

using ::testing::ElementsAre;

// Checks two helpers that turn what a model wrote into ids: one reads a JSON list, the other
// resolves a section reference on a board. The list cases mostly go through ids_or_error, which
// folds a result or a refusal into one string, while the section cases resolve references against
// a small tree built by hand. Refusals are compared word for word, so a changed message has to be
// changed here too. The first key is the name that the list refusals quote.
constexpr std::string_view kKeys[] = {"cardIds", "cards"};

// Brackets around each id make leftover blanks and wrongly joined ids visible: " a " and "\tb\n"
// must give "[a][b]".
std::string ids_or_error(const json::Array& elements) {
  WorkspaceResult<std::vector<std::string>> ids = read_id_list(elements, kKeys);
  if (!ids) return ids.message();
  std::string joined;
  for (const std::string& id : *ids) joined += "[" + id + "]";
  return joined;
}

TEST(IdLists, ReadTrimmedTextsAndRefuseAnythingElse) {
  EXPECT_EQ(ids_or_error({json::Value(" a "), json::Value("\tb\n"), json::Value("c"), json::Value("c")}),
            "[a][b][c][c]");
  EXPECT_EQ(ids_or_error({}), "");
  EXPECT_EQ(ids_or_error({json::Value("a"), json::Value(3)}), "cardIds must contain only ids");
  EXPECT_EQ(ids_or_error({json::Value("a"), json::Value("   ")}), "cardIds must contain only ids");
  EXPECT_EQ(ids_or_error({json::Value(nullptr)}), "cardIds must contain only ids");

  // Stepping by hand shows the cursor: "x" moves position from 0 to 1, and the next call meets
  // false and refuses.
  const json::Array elements{json::Value("x"), json::Value(false)};
  std::size_t position = 0;
  WorkspaceResult<std::optional<std::string>> first = next_id_from_json_array(elements, position, kKeys);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(**first, "x");
  EXPECT_EQ(position, 1u);
  EXPECT_EQ(next_id_from_json_array(elements, position, kKeys).message(), "cardIds must contain only ids");
}

TEST(SectionReferences, FindByIdOrNameInPreOrder) {
  model::Board board = model::Board::new_kanban("Story");
  model::SectionNode act = model::SectionNode::new_columns("Act \u00c9t\u00e9", {});
  model::SectionNode nested = model::SectionNode::new_columns("Climax", {});
  model::SectionNode part = model::SectionNode::new_sections("Part One", {nested});
  // A later section whose name is an earlier one's id.
  model::SectionNode tricky = model::SectionNode::new_columns("", {});
  tricky.name = part.id;
  model::SectionNode root = model::SectionNode::new_sections("", {part, act, tricky});
  board.sections = root;
  model::Board timeline = model::Board::new_timeline("Timeline");
  const std::vector<model::Board> boards{board, timeline};

  auto resolve = [&](std::string_view board_id, std::string_view reference) {
    WorkspaceResult<std::string> found = resolve_section_ref(boards, board_id, reference);
    return found ? *found : found.message();
  };
  EXPECT_EQ(resolve(board.id, nested.id), nested.id);
  EXPECT_EQ(resolve(board.id, "CLIMAX"), board.sections->sections()->items[0].sections()->items[0].id);
  EXPECT_EQ(resolve(board.id, "part one"), part.id);
  // This text is both the id of part and the name of tricky; part comes first in pre-order and
  // wins.
  EXPECT_EQ(resolve(board.id, part.id), part.id);
  EXPECT_EQ(resolve(board.id, "act \u00c9t\u00e9"), act.id);
  const std::string refusal =
      " is not on this board. Re-read get_board_outline for the current ids and order, then retry.";
  // Only ASCII letters are matched without regard to case, so É against é is a miss.
  EXPECT_EQ(resolve(board.id, "ACT \u00e9T\u00c9"), "section \u201c" "ACT \u00e9T\u00c9" "\u201d" + refusal);
  // The resolver does not trim: a leading blank is enough to miss.
  EXPECT_EQ(resolve(board.id, " Climax"), "section \u201c Climax\u201d" + refusal);
  EXPECT_EQ(resolve(timeline.id, "Climax"), "section \u201c" "Climax" "\u201d" + refusal);
  // An unknown board gives the same section refusal, not one about the board.
  EXPECT_EQ(resolve("other-board", part.id), "section \u201c" + part.id + "\u201d" + refusal);
}

}  // namespace
}  // namespace norvi::ai
