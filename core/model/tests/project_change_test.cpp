#include "core/model/project_change.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "support.hpp"

namespace norvi::model {
namespace {

using testing::card;

Project sample() {
  Project project;
  project.id = "p";
  project.name = "Book";
  project.cards = {card("a", "One"), card("b", "Two"), card("c", "Three")};
  project.boards = {testing::kanban("k", {testing::column("col", {"a", "b"})})};
  project.filters = {SavedFilter{"f", "Drafts", {}}};
  return project;
}

struct Case {
  const char* what;
  std::function<void(Project&)> edit;
  ProjectChange expected;
};

TEST(ProjectChanges, NameWhatEachEditChanged) {
  const std::vector<Case> cases = {
      {"nothing", [](Project&) {}, {}},
      {"one card's title", [](Project& p) { p.cards[1].title = "Second"; }, {{{"b"}, {}, {}}, {}, {}, false}},
      {"a card added", [](Project& p) { p.cards.push_back(card("d", "Four")); }, {{{}, {"d"}, {}}, {}, {}, true}},
      {"a card removed and another edited",
       [](Project& p) {
         p.cards.erase(p.cards.begin());
         p.cards[1].title = "Last";
       },
       {{{"c"}, {}, {"a"}}, {}, {}, true}},
      {"cards reordered", [](Project& p) { std::swap(p.cards[0], p.cards[2]); }, {{}, {}, {}, true}},
      {"a board's column", [](Project& p) { p.boards[0].columns[0].name = "Act"; }, {{}, {{"k"}, {}, {}}, {}, false}},
      {"a filter removed", [](Project& p) { p.filters.clear(); }, {{}, {}, {{}, {}, {"f"}}, true}},
      {"the project's name", [](Project& p) { p.name = "Novel"; }, {{}, {}, {}, true}},
      {"the field catalogue", [](Project& p) { p.fields.push_back(FieldSchema{"mood", "Mood", {}}); }, {{}, {}, {}, true}},
      {"the board order", [](Project& p) { p.board_order = std::vector<std::string>{"k"}; }, {{}, {}, {}, true}},
  };
  for (const Case& c : cases) {
    const Project before = sample();
    Project after = before;
    c.edit(after);
    const ProjectChange change = describe_change(before, after);
    EXPECT_EQ(change, c.expected) << c.what;
    // An empty description is exactly an unchanged project.
    EXPECT_EQ(change.empty(), before == after) << c.what;
  }
}

TEST(ProjectChanges, CountTheLaterOfTwoRecordsWithOneId) {
  Project before = sample();
  before.cards.push_back(card("a", "Again"));
  Project after = before;
  after.cards.pop_back();
  after.cards[0].title = "Again";
  // Lists of different shapes: "a" of the later list equals the later "a" of the earlier one.
  const ProjectChange change = describe_change(before, after);
  EXPECT_TRUE(change.cards.changed.empty());
  EXPECT_TRUE(change.cards.added.empty());
  EXPECT_TRUE(change.cards.removed.empty());
  EXPECT_TRUE(change.settings);
}

}  // namespace
}  // namespace norvi::model
