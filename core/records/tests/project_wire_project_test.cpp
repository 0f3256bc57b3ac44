// The workspace state, the project inside it and the results that carry it, as the windows
// receive them.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/json/read.hpp"
#include "core/base/text.hpp"
#include "core/model/project_change.hpp"
#include "core/model/project_copy.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/tests/project_wire_test_support.hpp"

namespace norvi::records {
namespace {

using namespace testing;
using model::Card;
using model::Project;

// Pins the JSON the windows receive for the workspace state, the project and the command results,
// and checks how card bodies are turned into summaries on the way. A project that goes out holds
// no bodies: each card carries an excerpt and a word count instead. That can be done on a copy, in
// place against an unchanged project, or from a list of changed places with summaries made
// beforehand, and these ways must agree on the result. Texts of untouched cards are expected to be
// shared rather than copied, which the tests check with shares_with.
Project sample_project() {
  Project p;
  p.id = "p1";
  p.name = "Novel";
  p.color_theme_id = "dusk";
  // Set but empty, which differs in memory from no order at all. The writer leaves both out, so
  // the golden test has to allow for the loss when it reads the state back.
  p.board_order = std::vector<std::string>{};
  model::Board b;
  b.id = "b1";
  b.name = "Story";
  b.columns = {model::Column{"k1", "Draft", {{"c1"}}}};
  p.boards = {b};
  Card c;
  c.id = "c1";
  c.title = "Opening";
  c.formatting = model::CardFormatting::Normal;
  // No body is set, so this card is already a summary. Later tests rely on its excerpt and count
  // surviving as they are.
  c.body_excerpt = "It was night.";
  c.body_word_count = 3;
  p.cards = {c};
  p.fields = {model::FieldSchema{"status", "Status", model::FieldKind::select({"Draft", "Done"})}};
  return p;
}

TEST(ProjectWireWorkspaceState, NoProjectOpen) {
  // With nothing open, the tag stands alone, without root, project or history.
  EXPECT_EQ(workspace_state_response(workspace_state::NoProjectOpen{}), R"({"kind":"no-project-open"})");
}

TEST(ProjectWireWorkspaceState, ProjectOpenGolden) {
  // The last pair is can_undo, then can_redo. Absent settings are not treated alike in the text
  // below: defaultBoardId is written as null, while the comment shortcuts, cover image and board
  // order disappear when unset.
  const WorkspaceState state = workspace_state::ProjectOpen{"/home/ann/Novel", sample_project(), {true, false}};
  EXPECT_EQ(workspace_state_response(state),
            R"({"kind":"project-open","root":"/home/ann/Novel","project":{"id":"p1","name":"Novel","defaultBoardId":null,)"
            R"("screenplayMode":false,"industryScreenplayTypography":true,"alwaysOpenCardsAsTabs":false,"lineBreaks":"hard",)"
            R"("paragraphIndent":true,"pageWidth":"wide","colorThemeId":"dusk",)"
            R"("boards":[{"id":"b1","name":"Story","columns":[{"id":"k1","name":"Draft","placements":[{"card":"c1"}]}],)"
            R"("settings":{"cardFaceFields":[],"emphasizedFields":[],"publish":{"columns":[],"includeFields":[],)"
            R"("emptyBodyPlaceholder":null},"showAssociatedImages":true}}],)"
            R"("cards":[{"id":"c1","title":"Opening","fields":{},"formatting":"normal","body":"",)"
            R"("bodyExcerpt":"It was night.","bodyWordCount":3}],"filters":[],)"
            R"("fields":[{"key":"status","label":"Status","kind":{"type":"select","options":["Draft","Done"]}}]},)"
            R"("history":{"canUndo":true,"canRedo":false}})");
  // Read back, the same state, but for the empty board order, which is written like none.
  Project expected = sample_project();
  // The empty order was never written, so reading gives none. Without this reset the comparison
  // would fail on that one member.
  expected.board_order.reset();
  EXPECT_EQ(from_text<WorkspaceState>(workspace_state_response(state)),
            WorkspaceState(workspace_state::ProjectOpen{"/home/ann/Novel", expected, {true, false}}));
}

TEST(ProjectWireWorkspaceState, OptionalProjectSettings) {
  Project p;
  p.id = "p";
  p.name = "N";
  p.default_board_id = "b1";
  // False is not the same as unset here: it is written, where an unset value leaves no key.
  // Skipping false values would lose the choice.
  p.comment_shortcuts = false;
  p.cover_image = "attachments/cover.png";
  // A board order with entries is written, even though the project has no boards; the ids are not
  // checked against the list.
  p.board_order = std::vector<std::string>{"b2", "b1"};
  EXPECT_EQ(json::to_compact(p),
            R"({"id":"p","name":"N","defaultBoardId":"b1","screenplayMode":false,"industryScreenplayTypography":true,)"
            R"("alwaysOpenCardsAsTabs":false,"lineBreaks":"hard","paragraphIndent":true,"pageWidth":"wide",)"
            R"("commentShortcuts":false,"coverImage":"attachments/cover.png","boardOrder":["b2","b1"],)"
            R"("boards":[],"cards":[],"filters":[],"fields":[]})");
  expect_round_trip(p);
}

TEST(ProjectWireWorkspaceState, OpenStateCarriesCardSummaries) {
  Project p = sample_project();
  Card loaded;
  loaded.id = "c2";
  loaded.title = "Held";
  // Four words: the lone "#" counts as one, then "Title" and "words", then "here" and "joined" as
  // a single word, because the zero-width character does not split them.
  loaded.body = "# Title words\xC2\xA0here\xE2\x80\x8Bjoined";  // no-break space splits, zero-width does not
  // This excerpt and the count below do not fit the body. As the body is held, both must be made
  // again from it.
  loaded.body_excerpt = "stale";
  loaded.body_word_count = 99;
  p.cards.push_back(loaded);
  Card long_body;
  long_body.id = "c3";
  // One character past the excerpt's limit of 4000, plus a second word. The excerpt is cut to 4000
  // letters, but the count is taken from the whole body and so comes to 2.
  long_body.set_body(std::string(4001, 'x') + " tail");
  p.cards.push_back(long_body);

  const WorkspaceState state = project_open_state("/r", p, {});
  const auto* open = state.open();
  ASSERT_NE(open, nullptr);
  const auto& cards = open->project().cards;
  // An empty body must not be summarized, or the card would lose its excerpt and its count of 3.
  EXPECT_EQ(cards[0], p.cards[0]);  // no body held: the summary stays
  EXPECT_EQ(cards[1].body, "");
  EXPECT_EQ(cards[1].body_excerpt, loaded.body);
  EXPECT_EQ(cards[1].body_word_count, 4);
  EXPECT_EQ(cards[2].body, "");
  EXPECT_EQ(cards[2].body_excerpt, std::string(4000, 'x'));
  EXPECT_EQ(cards[2].body_word_count, 2);
  for (const Card& c : cards) EXPECT_EQ(c.body, "") << c.id;
}

// A card the unchanged project holds alike at its place keeps its summary (here a stale one,
// which tells it was not made again); any other is summarized from its body.
TEST(ProjectWireWorkspaceState, SummarizingInPlaceAgainstAnUnchangedProjectLeavesWhatTheCopyHas) {
  Card held;
  held.id = "c2";
  held.title = "Scene";
  held.set_body("Two words");
  // The body would give "Two words" and 2, so this excerpt and the 7 can come only from a summary
  // that was kept.
  held.body_excerpt = "kept summary";
  held.body_word_count = 7;
  Card edited = held;
  edited.set_body("Three short words");
  Card moved = held;
  moved.id = "c3";
  // The same card read again: equal, its texts its own.
  Card read_again = held;
  // Building each text from a plain string gives it storage of its own. The card is then equal to
  // the held one but shares nothing with it, which makes the sharing check below meaningful.
  read_again.id = std::string(held.id.str());
  read_again.title = std::string(held.title.str());
  read_again.body = std::string(held.body.str());
  read_again.body_excerpt = std::string(held.body_excerpt.str());
  struct Case {
    const char* name;
    std::vector<Card> unchanged;
    std::vector<Card> cards;
    std::vector<std::pair<std::string, std::int64_t>> summaries;  // excerpt, word count
  };
  // Cards are compared by place, not looked up by id. In the fourth case the same two cards stand
  // in swapped order, so neither matches its place and both are summarized anew. A card past the
  // end of the unchanged list has nothing to match and is summarized as well.
  const std::vector<Case> cases = {
      {"the same card at its place", {held}, {held}, {{"kept summary", 7}}},
      {"the same card read again", {held}, {read_again}, {{"kept summary", 7}}},
      {"an edited card", {held}, {edited}, {{"Three short words", 3}}},
      {"a card at another place", {moved, held}, {held, moved}, {{"Two words", 2}, {"Two words", 2}}},
      {"more cards than the unchanged project", {}, {held}, {{"Two words", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project unchanged = sample_project();
    unchanged.cards = c.unchanged;
    Project project = sample_project();
    project.cards = c.cards;
    // Has to come before the next call, which takes the bodies out of this very project.
    const Project copy = summarized_copy(project, unchanged);
    summarize_cards(project, unchanged);
    EXPECT_EQ(project, copy);
    ASSERT_EQ(project.cards.size(), c.summaries.size());
    for (std::size_t i = 0; i < c.summaries.size(); ++i) {
      const Card& card = project.cards[i];
      EXPECT_EQ(card.body, "");
      EXPECT_EQ(card.body_excerpt, c.summaries[i].first);
      EXPECT_EQ(card.body_word_count, c.summaries[i].second);
      // A card that kept its summary holds the texts of the unchanged card.
      if (i < unchanged.cards.size() && card.body_excerpt == unchanged.cards[i].body_excerpt) {
        // A matching excerpt marks a kept card, since a new summary of these bodies never reads
        // "kept summary". For the card that was read again, this shows that its own texts were
        // replaced by those of the unchanged card.
        const Card& same = unchanged.cards[i];
        EXPECT_TRUE(card.id.shares_with(same.id) && card.title.shares_with(same.title) &&
                    card.body_excerpt.shares_with(same.body_excerpt));
      }
    }
  }
}

// A long project's cards are summarized in several runs at once, each as a short project's.
TEST(SummarizeCards, ALongProjectsCardsKeepTheirSummariesOrMakeThemAsAShortOnesDo) {
  constexpr int kCards = 5000;
  Project unchanged = sample_project();
  unchanged.cards.clear();
  for (int i = 0; i < kCards; ++i) {
    Card card;
    card.id = "c" + std::to_string(i);
    card.set_body("Two words");
    // Stale on purpose, as in the short cases, so that kept and remade summaries can be told
    // apart.
    card.body_excerpt = "kept summary";
    card.body_word_count = 7;
    unchanged.cards.push_back(std::move(card));
  }
  Project project = unchanged;
  // Edits places 0, 977, 1954, 2931, 3908 and 4885, spread over the list so that edited cards
  // stand among kept ones.
  for (int i = 0; i < kCards; i += 977) project.cards[i].set_body("Three short words");
  // Three cards beyond the end of the unchanged project. They equal its first three cards, yet
  // stand at places 5000 to 5002, where there is nothing to compare with, so they are made again
  // from their bodies.
  for (int i = 0; i < 3; ++i) project.cards.push_back(unchanged.cards[i]);
  const Project copy = summarized_copy(project, unchanged);
  summarize_cards(project, unchanged);
  EXPECT_EQ(project, copy);
  ASSERT_EQ(project.cards.size(), static_cast<std::size_t>(kCards + 3));
  for (std::size_t i = 0; i < project.cards.size(); ++i) {
    const Card& card = project.cards[i];
    // Place 977 is edited and reads "Three short words"; 978 is kept; 5001 is neither and reads
    // "Two words".
    const bool edited = i < kCards && i % 977 == 0;
    const bool kept = i < kCards && !edited;
    EXPECT_EQ(card.body, "");
    EXPECT_EQ(card.body_excerpt, kept ? "kept summary" : edited ? "Three short words" : "Two words") << i;
    if (kept) {
      EXPECT_TRUE(card.body_excerpt.shares_with(unchanged.cards[i].body_excerpt)) << i;
    }
  }
}

// The copy made from the places a change names and the summaries made beside the working copy
// is the copy made by comparing with the project before, for edits that keep every card in its
// place; a long project's cards are made in several runs.
class SummarizingTheChangedPlaces : public ::testing::TestWithParam<int> {};

TEST_P(SummarizingTheChangedPlaces, GivesWhatComparingGives) {
  const int count = GetParam();
  // Builds a project whose cards hold full bodies. The edits below reach as far as cards[4], so
  // the count must be at least five.
  const auto hydrated = [count] {
    Project project = sample_project();
    project.cards.clear();
    for (int i = 0; i < count; ++i) {
      Card card;
      card.id = "c" + std::to_string(i);
      card.title = "Scene " + std::to_string(i);
      card.set_body("Words of scene " + std::to_string(i));
      project.cards.push_back(std::move(card));
    }
    return project;
  };
  struct Case {
    const char* name;
    std::function<void(Project&)> edit;
  };
  // These edits change cards without adding, removing or moving one, as the summaries are matched
  // to cards by place. The body of 5000 letters goes past the excerpt's limit, and the last case
  // sets a new text equal to the old one, where the result must not differ.
  const std::vector<Case> cases = {
      {"nothing", [](Project&) {}},
      {"a body", [](Project& p) { p.cards[2].set_body("Other words now"); }},
      {"a title", [](Project& p) { p.cards[0].title = "Opening"; }},
      {"a field", [](Project& p) { p.cards[4].fields.insert_or_assign("mood", std::string("grim")); }},
      {"the first and the last",
       [](Project& p) {
         p.cards[0].set_body("New start");
         p.cards.back().set_body(std::string(5000, 'y'));
       }},
      {"a body set to what it was", [](Project& p) { p.cards[3].set_body(std::string(p.cards[3].body)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project before = hydrated();
    // Gives the working copy together with one summary for each card, in the same order. At this
    // point the copy still equals the project before.
    model::CopyAndSummaries copied = model::copied_with_summaries(before);
    Project& after = copied.copy;
    ASSERT_EQ(after, before);
    ASSERT_EQ(copied.summaries.size(), before.cards.size());
    for (std::size_t i = 0; i < before.cards.size(); ++i) {
      EXPECT_EQ(copied.summaries[i], before.cards[i].without_body());
      // The summary takes over the card's text instead of copying it, which matters for a long
      // project.
      EXPECT_TRUE(copied.summaries[i].id.shares_with(before.cards[i].id));
    }
    // The edit comes after the summaries were made, so those at edited places are now out of date.
    // The places found next tell which ones to replace.
    c.edit(after);
    std::vector<std::size_t> places;
    // Fills the list of places as well as returning the change. The check after it makes sure that
    // the edit touched no project settings.
    const model::ProjectChange change = model::describe_change(before, after, places);
    ASSERT_FALSE(change.settings);
    // The summaries are moved in and must not be used afterwards. The copy that they came with is
    // a separate member and stays usable through its reference.
    const Project by_places = summarized_copy(after, std::move(copied.summaries), places);
    // Compared with two other ways: against the project before, and from scratch with no project
    // to compare with. A place left out of the list would show here as a summary of the old body.
    EXPECT_EQ(by_places, summarized_copy(after, before));
    EXPECT_EQ(by_places, summarized_copy(after));
    for (const Card& card : by_places.cards) EXPECT_EQ(card.body, "") << card.id;
    // The working copy keeps its bodies.
    for (const Card& card : after.cards) EXPECT_NE(card.body, "") << card.id;
  }
}

// Five is the smallest count the edits allow. The other is three cards more than two full runs, so
// the work is split and the last part is uneven.
INSTANTIATE_TEST_SUITE_P(ShortAndLong, SummarizingTheChangedPlaces,
                         ::testing::Values(5, static_cast<int>(2 * model::kCardsPerRun + 3)));

TEST(ProjectWireWorkspaceState, EqualityOfStates) {
  const WorkspaceState a = workspace_state::ProjectOpen{"/r", sample_project(), {false, true}};
  WorkspaceState b = a;
  EXPECT_TRUE(a == b);
  // A difference deep inside the open state, in the history alone, is enough to make the states
  // unequal.
  std::get<workspace_state::ProjectOpen>(b).history.can_undo = true;
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == WorkspaceState(workspace_state::NoProjectOpen{}));
}

// The records read from stored text and from command arguments: both roads give one record.
TEST(ProjectWireRoads, TextAndValueGiveEqualRecords) {
  // Members come in an odd order, the gradient is null and an unknown member with nested content
  // is passed over; both roads must treat these alike.
  expect_roads_agree<Card>(R"({"fields":{"z":[],"a":1.5,"m":"x"},"id":"c","title":"T","body":"b","formatting":"default",)"
                           R"("faceGradientId":null,"bodyExcerpt":"b","bodyWordCount":1,"extra":{"k":[1,2]}})");
  // The full array of ten elements, with the formatting as a map inside it and a negative count.
  expect_roads_agree<Card>(R"(["c","T",{},{"normal":null},"rose",null,"i.png","","e",-3])");
  expect_roads_agree<model::SavedFilter>(
      R"({"criteria":[["fieldMatch","status","contains","Dr"],{"boardId":"b1","type":"onBoard"},["notOnAnyBoard"]],"name":"N","id":"f"})");
  expect_roads_agree<model::FieldSchema>(R"({"kind":{"options":["A"],"type":"select"},"label":"L","key":"k"})");
  expect_roads_agree<model::TimelineState>(
      R"({"zoom":0,"items":[{"text":"Spring","id":"l","kind":"label"},["card","c1"]],"fieldFilter":["pov",["Ann"]],)"
      R"("orientation":{"horizontal":null},"issuesReport":[["late",["c1","c1"]]]})");
  // The raw string needs the extra delimiter because the placeholder "(empty)" contains a closing
  // bracket followed by a quote, which would end a plain one.
  expect_roads_agree<model::BoardSettings>(
      R"~({"publish":[["k"],["f"],"(empty)","card",true,"p{}","classic","Serif",11,1.5,"2cm",[["k","part"]],true,false,null,true],)~"
      R"("showAssociatedImages":false,"background":["pattern","dots"],"emphasizedFields":["f"],"cardFaceFields":["f","g"],)"
      R"("bodyScaffoldMarkdown":"# Beat","alwaysOpenCardsAsTabs":true,"mentionHighlightColor":"#fff"})");
  // The two placements use both forms, an array and an object, inside a column that is itself an
  // array.
  expect_roads_agree<model::Board>(
      R"({"settings":[[],[],[[],[],null]],"sections":["s","",["columns",["k"]]],"role":"notes","name":"B","id":"b",)"
      R"("columns":[["k","K",[["c1"],{"card":"c2"}]]],"kind":"kanban"})");
}

// ---- Results and payloads

TEST(ProjectWireResults, WrittenForms) {
  // Direct writing keeps the declared order, undo first; going through a value sorts the keys and
  // puts redo first. Readers must not depend on the order.
  EXPECT_EQ(json::to_compact(HistoryAvailability{false, true}), R"({"canUndo":false,"canRedo":true})");
  EXPECT_EQ(json::to_compact_text(json::to_value(HistoryAvailability{true, false})), R"({"canRedo":false,"canUndo":true})");

  // The empty original body is written, unlike a card's empty excerpt, which is left out.
  const SplitCardResult split{workspace_state::NoProjectOpen{}, "a", "b", ""};
  EXPECT_EQ(json::to_compact(split),
            R"({"state":{"kind":"no-project-open"},"sourceCardId":"a","newCardId":"b","originalBody":""})");
  const TimelineApplyResult applied{workspace_state::NoProjectOpen{}, "t1", {}};
  EXPECT_EQ(json::to_compact(applied), R"({"state":{"kind":"no-project-open"},"boardId":"t1","issues":[]})");
  const TimelineApplyResult with_issue{workspace_state::NoProjectOpen{}, "t1", {{"Gap", {"c1"}}}};
  EXPECT_EQ(json::to_compact(with_issue),
            R"({"state":{"kind":"no-project-open"},"boardId":"t1","issues":[{"message":"Gap","cardIds":["c1"]}]})");

  EXPECT_EQ(json::to_compact(SearchIndexStatus::Ready), R"("ready")");
  EXPECT_EQ(json::to_compact(SearchIndexStatus::Building), R"("building")");
  // The keys here are "board" and "card", not the "boardId" used in the timeline result above.
  EXPECT_EQ(json::to_compact(CardLeftBoardPayload{"b1", "c1"}), R"({"board":"b1","card":"c1"})");
  EXPECT_EQ(json::to_compact(std::vector<ProjectWindowInfo>{{"board-b1", "board", "Story"}}),
            R"([{"label":"board-b1","kind":"board","title":"Story"}])");
  EXPECT_EQ(json::to_compact(std::vector<TemplateSummary>{{"novel", "Novel", "Fiction"}}),
            R"([{"id":"novel","name":"Novel","group":"Fiction"}])");
  const CardSearchHit hit{"c1", "Opening", "It was \"night\"\t\x01"};
  EXPECT_EQ(json::to_compact(hit), R"({"card":"c1","title":"Opening","preview":"It was \"night\"\t\u0001"})");
  EXPECT_EQ(json::to_compact_text(json::to_value(hit)),
            R"({"card":"c1","preview":"It was \"night\"\t\u0001","title":"Opening"})");

  EXPECT_EQ(json::to_compact(std::vector<CardBodyEntry>{}), "[]");
  // Each entry is a pair in array form, id then body, with no member names. An empty body keeps
  // its place as an empty string.
  EXPECT_EQ(json::to_compact(std::vector<CardBodyEntry>{{"c1", "Body"}, {"c2", ""}}), R"([["c1","Body"],["c2",""]])");
  // Bytes go out as an array of numbers, not as text.
  EXPECT_EQ(json::to_compact(std::vector<std::uint8_t>{0, 7, 255}), "[0,7,255]");
}

}  // namespace
}  // namespace norvi::records
