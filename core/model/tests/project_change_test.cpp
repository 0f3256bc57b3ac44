#include "core/model/project_change.hpp"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include <gtest/gtest.h>

#include "core/model/text_rules.hpp"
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
      {"one card's title", [](Project& p) { p.cards[1].title = "Second"; }, {{{"b"}, {}, {}}, {}, {}, false, {}}},
      {"a card added", [](Project& p) { p.cards.push_back(card("d", "Four")); }, {{{}, {"d"}, {}}, {}, {}, true, {}}},
      {"a card removed and another edited",
       [](Project& p) {
         p.cards.erase(p.cards.begin());
         p.cards[1].title = "Last";
       },
       {{{"c"}, {}, {"a"}}, {}, {}, true, {}}},
      {"cards reordered", [](Project& p) { std::swap(p.cards[0], p.cards[2]); }, {{}, {}, {}, true, {}}},
      {"a card replaced by another in its place", [](Project& p) { p.cards[1] = card("d", "Four"); },
       {{{}, {"d"}, {"b"}}, {}, {}, true, {}}},
      {"a card edited and two others swapped",
       [](Project& p) {
         p.cards[0].title = "First";
         std::swap(p.cards[1], p.cards[2]);
       },
       {{{"a"}, {}, {}}, {}, {}, true, {}}},
      {"a board's column", [](Project& p) { p.boards[0].columns[0].name = "Act"; }, {{}, {{"k"}, {}, {}}, {}, false, {}}},
      {"a filter removed", [](Project& p) { p.filters.clear(); }, {{}, {}, {{}, {}, {"f"}}, true, {}}},
      {"the project's name", [](Project& p) { p.name = "Novel"; }, {{}, {}, {}, true, {}}},
      {"the field catalogue", [](Project& p) { p.fields.push_back(FieldSchema{"mood", "Mood", {}}); }, {{}, {}, {}, true, {}}},
      {"the board order", [](Project& p) { p.board_order = std::vector<std::string>{"k"}; }, {{}, {}, {}, true, {}}},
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

// The bodies the change wrote become what their files keep, their summaries with them; every
// other card stays as it was.
TEST(ProjectChanges, KeepTheBodiesWrittenAsTheirFilesKeepThem) {
  struct BodyCase {
    const char* what;
    std::string body;
    std::string kept;
  };
  const std::vector<BodyCase> cases = {
      {"ending lines", "The tide is out.\n\n", "The tide is out."},
      {"leading lines and ending spaces", "\r\n\nThe tide is out.  \t", "The tide is out."},
      {"inner lines", "One.\n\nTwo.", "One.\n\nTwo."},
      {"a body of lines only", "\n\n", ""},
  };
  for (const std::size_t others : {std::size_t{0}, std::size_t{40}}) {
    for (const BodyCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(others) + " other cards written");
      Project project = sample();
      project.cards[1].set_body(c.body);
      project.cards[2].set_body("Untouched.\n");
      RecordChanges written{{"b"}, {}, {}};
      for (std::size_t n = 0; n < others; ++n) {
        project.cards.push_back(card("w" + std::to_string(n), "Written"));
        project.cards.back().set_body("Written " + std::to_string(n));
        written.added.push_back("w" + std::to_string(n));
      }
      Card summary_only = project.cards[0];
      summary_only.set_body("Dropped.\n");
      summary_only.body.clear();
      project.cards[0] = summary_only;
      written.changed.push_back("a");
      const Project before = project;
      keep_bodies_as_stored(project, written);
      Card expected = before.cards[1];
      expected.set_body(c.kept);
      EXPECT_EQ(project.cards[1], expected);
      EXPECT_EQ(std::string_view(project.cards[1].body), stored_card_body(c.body));
      EXPECT_EQ(project.cards[0], before.cards[0]) << "a card holding only its summary";
      // A card the change did not write keeps its body, even one its file would trim.
      EXPECT_EQ(project.cards[2], before.cards[2]);
      for (std::size_t n = 0; n < others; ++n) EXPECT_EQ(project.cards[3 + n], before.cards[3 + n]);
    }
  }
}

// Keeping the bodies of the places the description names gives what keeping those of every card
// of a written id gives, on a project whose unchanged bodies are as their files keep them (as
// loading leaves them).
TEST(ProjectChanges, KeepTheBodiesAtThePlacesNamedAsByTheirIds) {
  const auto stored = [] {
    Project project = sample();
    for (std::size_t i = 0; i < project.cards.size(); ++i) project.cards[i].set_body("Body " + std::to_string(i) + ".");
    return project;
  };
  struct PlaceCase {
    const char* what;
    std::function<void(Project&)> edit;
  };
  const std::vector<PlaceCase> cases = {
      {"nothing", [](Project&) {}},
      {"a rename", [](Project& p) { p.cards[1].title = "Second"; }},
      {"a field change", [](Project& p) { p.cards[2].fields.insert_or_assign("mood", std::string("grim")); }},
      {"a body edit its file trims", [](Project& p) { p.cards[0].set_body("\n\nGulls.\n\n"); }},
      {"a card added", [](Project& p) { p.cards.push_back(card("d", "Four")); p.cards.back().set_body("New.\n\n"); }},
      {"a card removed and another edited",
       [](Project& p) {
         p.cards.erase(p.cards.begin());
         p.cards[1].set_body("Edited.\n");
       }},
      {"cards reordered and one edited",
       [](Project& p) {
         std::swap(p.cards[0], p.cards[2]);
         p.cards[0].set_body("Moved.\n\n");
       }},
      {"a second card of one id", [](Project& p) {
         p.cards.push_back(p.cards[1]);
         p.cards.back().set_body("Copy.\n\n");
       }},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Project before = stored();
    Project after = before;
    c.edit(after);
    std::vector<std::size_t> places{99};
    const ProjectChange change = describe_change(before, after, places);
    EXPECT_EQ(change, describe_change(before, after));
    // The description carries the same places for whoever it is handed to.
    EXPECT_EQ(change.card_places, places);
    // The places of the cards of the written ids, where each id is held once; of several cards
    // of one id, those that differ from the card of that id before.
    const std::unordered_set<std::string_view> written = change.cards.written();
    std::vector<std::size_t> of_written_ids;
    std::unordered_set<std::string_view> ids;
    bool once = true;
    for (std::size_t i = 0; i < after.cards.size(); ++i) {
      once = ids.insert(after.cards[i].id).second && once;
      if (written.count(std::string_view(after.cards[i].id)) != 0) of_written_ids.push_back(i);
    }
    if (once) {
      EXPECT_EQ(places, of_written_ids);
    } else {
      EXPECT_TRUE(std::includes(of_written_ids.begin(), of_written_ids.end(), places.begin(), places.end()));
      EXPECT_FALSE(places.empty());
    }
    Project by_places = after;
    keep_bodies_as_stored(by_places, places);
    Project by_ids = after;
    keep_bodies_as_stored(by_ids, change.cards);
    EXPECT_EQ(by_places, by_ids);
  }
}

}  // namespace
}  // namespace norvi::model
