/*
 * Checks the compact JSON that answers history views, and the shell that stands for a project's
 * settings and ids. The view tests go one way only: values are built by hand, written and compared
 * with exact text. The shell tests start from sample_history_project, derive a shell, send it
 * through text and apply it to another project, or hold it against altered copies of its source. A
 * shell carries ids but no card, board or filter content, so applying it leaves those lists to the
 * caller.
 */
#include "core/records/history_views.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/project.hpp"
#include "core/records/history_shell_project.hpp"

namespace norvi::records {
namespace {

TEST(HistoryViewAnswers, TimelineEntries) {
  // The id is built from the prefix constant, while the golden spells out "tag:t1", so a changed
  // prefix fails here.
  HistoryEntry snapshot{std::string(kSnapshotEntryIdPrefix) + "t1", "Before act two", "1700000000000", true, {}, {}};
  HistoryEntry operation{"op-1", "Edit card \xC2\xB7 Opening", "1700000000001", false,
                         {{"c1", "Opening", "It was a \"dark\" night"}}, {{"b1", "Plot"}}};
  EXPECT_EQ(write_history_entry_compact(snapshot),
            R"({"id":"tag:t1","label":"Before act two","createdAt":"1700000000000","snapshot":true,"cards":[],"boards":[]})");
  // The first piece is an ordinary literal because raw strings do not process \x escapes; the
  // compiler joins the adjacent pieces into one text.
  EXPECT_EQ(write_history_entries_compact({operation, snapshot}),
            "[{\"id\":\"op-1\",\"label\":\"Edit card \xC2\xB7 Opening\",\"createdAt\":\"1700000000001\","
            R"("snapshot":false,"cards":[{"id":"c1","title":"Opening","excerpt":"It was a \"dark\" night"}],)"
            R"("boards":[{"id":"b1","name":"Plot"}]},)"
            R"({"id":"tag:t1","label":"Before act two","createdAt":"1700000000000","snapshot":true,"cards":[],"boards":[]}])");
  EXPECT_EQ(write_history_entries_compact({}), "[]");
}

TEST(HistoryViewAnswers, SearchHitsDiffAndComparison) {
  EXPECT_EQ(write_history_search_hits_compact({{"op-1", {"c1", "Opening", "dark"}}}),
            R"([{"entryId":"op-1","card":{"id":"c1","title":"Opening","excerpt":"dark"}}])");
  EXPECT_EQ(write_history_search_hits_compact({}), "[]");

  // Left "a", right "a\nb".
  std::vector<HistoryDiffOp> diff = {{HistoryDiffKind::equal, 1u, 1u, "a"},
                                     {HistoryDiffKind::insert, std::nullopt, 2u, "b"},
                                     {HistoryDiffKind::delete_, 2u, std::nullopt, "c"}};
  // The side that lacks a line is written as null and keeps its key, so each operation has the
  // same four members. The enumerator delete_ needs its underscore because delete is a C++
  // keyword; the text says "delete".
  EXPECT_EQ(write_history_diff_compact(diff),
            R"([{"kind":"equal","leftLine":1,"rightLine":1,"text":"a"},)"
            R"({"kind":"insert","leftLine":null,"rightLine":2,"text":"b"},)"
            R"({"kind":"delete","leftLine":2,"rightLine":null,"text":"c"}])");
  EXPECT_EQ(write_history_diff_compact({}), "[]");

  // Both keys are written even when there is nothing to report.
  EXPECT_EQ(write_history_comparison_compact({}), R"({"structure":[],"cards":[]})");
  HistoryComparison comparison;
  // One change of each listed kind, with the same path and label, so the golden pins the word
  // written for each enumerator.
  for (auto kind : {StructureChangeKind::added, StructureChangeKind::removed, StructureChangeKind::changed,
                    StructureChangeKind::moved}) {
    comparison.structure.push_back({kind, "Plot/To do", "Scene"});
  }
  comparison.cards = {{"c1", "Scene", ""}};
  EXPECT_EQ(write_history_comparison_compact(comparison),
            R"({"structure":[{"kind":"added","path":"Plot/To do","label":"Scene"},)"
            R"({"kind":"removed","path":"Plot/To do","label":"Scene"},)"
            R"({"kind":"changed","path":"Plot/To do","label":"Scene"},)"
            R"({"kind":"moved","path":"Plot/To do","label":"Scene"}],"cards":[{"id":"c1","title":"Scene","excerpt":""}]})");
}

// --- the shell of a project ------------------------------------------------------------------

model::Project sample_history_project() {
  model::Project p;
  p.id = "proj-1";
  p.name = "Novel";
  p.default_board_id = "b2";
  p.screenplay_mode = true;
  p.industry_screenplay_typography = false;
  p.line_breaks = "markdown";
  p.paragraph_indent = true;
  p.page_width = "full";
  p.color_theme_id = "dusk";
  // The board order "b2", "b1" is the reverse of the board list built below, so a mix-up of the
  // two would show. Cards are likewise added as "c2", "c1", which a sort would turn round.
  p.board_order = std::vector<std::string>{"b2", "b1"};
  for (const char* id : {"c2", "c1"}) {
    model::Card card;
    card.id = id;
    p.cards.push_back(card);
  }
  for (const char* id : {"b1", "b2"}) {
    model::Board board;
    board.id = id;
    p.boards.push_back(board);
  }
  model::SavedFilter filter;
  filter.id = "f1";
  p.filters.push_back(filter);
  return p;
}

TEST(HistoryShellOfProject, CarriesSettingsAndIdsInListOrder) {
  const model::Project project = sample_history_project();
  HistoryShell shell = history_shell_from_project(project);
  // The sample sets neither comment shortcuts nor a cover image, so those keys are missing here.
  // "boardOrder" and "boardIds" list the same boards in different orders, as each keeps its own.
  EXPECT_EQ(write_history_shell_compact(shell),
            R"({"id":"proj-1","name":"Novel","defaultBoardId":"b2","screenplayMode":true,)"
            R"("industryScreenplayTypography":false,"alwaysOpenCardsAsTabs":false,"lineBreaks":"markdown",)"
            R"("paragraphIndent":true,"pageWidth":"full","colorThemeId":"dusk","boardOrder":["b2","b1"],)"
            R"("cardIds":["c2","c1"],"boardIds":["b1","b2"],"filterIds":["f1"]})");

  // Back into a project that had other settings: the shell's settings replace them, absent
  // optional settings included; the lists stay the caller's.
  model::Project target;
  // The sample project has no value for these two settings. Copying only the values that are
  // present would leave true and "old.png" behind.
  target.comment_shortcuts = true;
  target.cover_image = "old.png";
  target.cards.push_back(model::Card{});
  apply_history_shell_settings(*history_shell_from_json(write_history_shell_compact(shell)), target);
  // The expected project combines the source's settings with the target's lists: its one card, no
  // boards and no filters. Comparing through shells covers the settings and ids in one step.
  model::Project expected = project;
  expected.cards = target.cards;
  expected.boards.clear();
  expected.filters.clear();
  EXPECT_EQ(history_shell_from_project(target), history_shell_from_project(expected));
  EXPECT_FALSE(target.comment_shortcuts.has_value());
  EXPECT_FALSE(target.cover_image.has_value());
  EXPECT_EQ(target.id, "proj-1");
  // The shell lists two card ids, yet the target keeps its single card: ids alone do not create or
  // remove cards.
  EXPECT_EQ(target.cards.size(), 1u);
}

// A shell describes the project it was made of, and no project that differs in its id, a
// setting, or the ids or order of its cards, boards or filters.
TEST(HistoryShellOfProject, DescribesOnlyTheProjectItWasMadeOf) {
  const model::Project project = sample_history_project();
  const HistoryShell shell = history_shell_from_project(project);
  EXPECT_TRUE(history_shell_describes(shell, project));
  // Each entry makes one change, and the lambdas capture nothing, so they convert to plain
  // function pointers. The card order case swaps "c2" and "c1": the same ids in another order must
  // not match.
  const std::vector<std::pair<const char*, void (*)(model::Project&)>> changes = {
      {"id", [](model::Project& p) { p.id = "proj-2"; }},
      {"name", [](model::Project& p) { p.name = "Other"; }},
      {"cover image", [](model::Project& p) { p.cover_image = "cover.png"; }},
      {"board order", [](model::Project& p) { p.board_order.reset(); }},
      {"card order", [](model::Project& p) { std::swap(p.cards[0], p.cards[1]); }},
      {"card id", [](model::Project& p) { p.cards[0].id = "c9"; }},
      {"one card fewer", [](model::Project& p) { p.cards.pop_back(); }},
      {"board id", [](model::Project& p) { p.boards[0].id = "b9"; }},
      {"no filters", [](model::Project& p) { p.filters.clear(); }},
  };
  for (const auto& [what, change] : changes) {
    // Each change works on a fresh copy, so a mismatch comes from that change alone and not from
    // an earlier one.
    model::Project changed = project;
    change(changed);
    EXPECT_FALSE(history_shell_describes(shell, changed)) << what;
  }
}

}  // namespace
}  // namespace norvi::records
