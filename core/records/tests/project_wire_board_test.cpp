// Boards, columns, section trees, board settings, backgrounds, publish defaults and options and
// kanban layouts in their compact form, as values and as command arguments.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/project_wire_board.hpp"
#include "core/records/tests/project_wire_test_support.hpp"

namespace norvi::records {
namespace {

using namespace testing;
using model::Board;
using model::BoardBackground;
using model::BoardKind;
using model::BoardRole;
using model::BoardSettings;
using model::PublishDefaults;
using model::SectionNode;

// The three lists and the publish object are the least a settings object can hold.
// `emptyBodyPlaceholder` may be absent in this keyed form, although the array form needs an
// explicit null in its place.
constexpr const char* kMinimalSettings =
    R"({"cardFaceFields":[],"emphasizedFields":[],"publish":{"columns":[],"includeFields":[]}})";

// `members` is spliced in after the settings object, so it must be empty or begin with a comma. An
// empty string gives the smallest board that reads.
std::string board_with(const std::string& members) {
  return R"({"id":"b","name":"B","columns":[],"settings":)" + std::string(kMinimalSettings) + members + "}";
}

// Builds the board shared by the golden text and the equality test. The equality changes reach
// into its timeline, sections, first column and structure roles, so removing one of these here
// would leave those changes dereferencing something empty.
Board full_timeline_board() {
  Board b;
  b.id = "b1";
  b.name = "Time";
  b.columns = {model::Column{"k1", "Draft", {{"c1"}, {"c2"}}}};
  b.settings.card_face_fields = {"status"};
  b.settings.publish.columns = {"k1"};
  b.settings.publish.theme_font_size_pt = 12;
  b.settings.publish.theme_line_spacing = 2.0;
  b.settings.publish.structure_role_by_column = std::vector<model::StructureRoleEntry>{{"k1", "chapter"}};
  b.settings.background = model::background::Gradient{"sunrise"};
  // The member is optional, so false is a set value and is written out. Leaving it unset would
  // drop it from the text.
  b.settings.always_open_cards_as_tabs = false;
  b.settings.body_scaffold_markdown = "## Beat";
  b.settings.show_associated_images = false;
  b.settings.mention_highlight_color = "var(--color-chart-2)";
  b.role = BoardRole::Story;
  b.kind = BoardKind::Timeline;
  b.timeline = model::TimelineState{};
  // A two-level tree: the root `s0` holds section items, and its one child `s1` holds a column
  // strip that names `k1`. Both kinds of children are therefore covered by the golden text.
  b.sections = SectionNode{"s0", "", model::SectionItems{{SectionNode{"s1", "Act", model::ColumnStrip{{"k1"}}}}}};
  return b;
}

TEST(ProjectWireBoard, MinimalBoardGolden) {
  const Board b = from_text<Board>(board_with(""));
  // A kanban board is written without its kind, and an unset role, timeline or section tree leaves
  // no member. The null placeholder and the image flag are written even at their defaults, so the
  // output is longer than the input.
  EXPECT_EQ(b.kind, BoardKind::Kanban);
  EXPECT_FALSE(b.role || b.timeline || b.sections);
  EXPECT_EQ(json::to_compact(b),
            R"({"id":"b","name":"B","columns":[],"settings":{"cardFaceFields":[],"emphasizedFields":[],)"
            R"("publish":{"columns":[],"includeFields":[],"emptyBodyPlaceholder":null},"showAssociatedImages":true}})");
}

TEST(ProjectWireBoard, FullBoardGolden) {
  const Board b = full_timeline_board();
  // The fragment with `var(--color-chart-2)` uses a raw string with a `~` delimiter, because its
  // text contains a closing parenthesis followed by a quote, which would end a plain raw string
  // early. Whole numbers differ by type: the font size is `12`, the line spacing `2.0`.
  EXPECT_EQ(json::to_compact(b),
            R"({"id":"b1","name":"Time","columns":[{"id":"k1","name":"Draft","placements":[{"card":"c1"},{"card":"c2"}]}],)"
            R"("settings":{"cardFaceFields":["status"],"emphasizedFields":[],"publish":{"columns":["k1"],"includeFields":[],)"
            R"("emptyBodyPlaceholder":null,"themeFontSizePt":12,"themeLineSpacing":2.0,)"
            R"("structureRoleByColumn":[{"columnId":"k1","role":"chapter"}]},)"
            R"("background":{"type":"gradient","presetId":"sunrise"},"alwaysOpenCardsAsTabs":false,)"
            R"~("bodyScaffoldMarkdown":"## Beat","showAssociatedImages":false,"mentionHighlightColor":"var(--color-chart-2)"},)~"
            R"("role":"story","kind":"timeline","timeline":{"orientation":"vertical","zoom":1.0,"items":[],"issuesReport":[]},)"
            R"("sections":{"id":"s0","name":"","children":{"type":"sections","items":[)"
            R"({"id":"s1","name":"Act","children":{"type":"columns","columnIds":["k1"]}}]}}})");
  expect_round_trip(b);
  // The same text read on the value road gives the same board.
  EXPECT_EQ(from_value<Board>(json::to_compact(b)), b);
}

TEST(ProjectWireBoard, AcceptedMembers) {
  EXPECT_EQ(from_text<Board>(board_with(R"(,"kind":"timeline")")).kind, BoardKind::Timeline);
  // A variant without content can be given as its name or as a map with that name as the single
  // key and null as the value. Both spellings give the same enum value.
  EXPECT_EQ(from_text<Board>(board_with(R"(,"kind":{"timeline":null})")).kind, BoardKind::Timeline);
  EXPECT_FALSE(from_text<Board>(board_with(R"(,"role":null,"timeline":null,"sections":null)")).role);
  EXPECT_EQ(from_text<Board>(board_with(R"(,"role":{"tasks":null})")).role, BoardRole::Tasks);
  // The tag comes after the content here. The reader has to accept `columnIds` before it knows
  // which kind of children it belongs to, so member order must not matter.
  const Board leaf = from_text<Board>(board_with(R"(,"sections":{"id":"s","name":"","children":{"columnIds":[],"type":"columns"}})"));
  ASSERT_TRUE(leaf.sections);
  EXPECT_EQ(leaf.sections->children, model::SectionChildren(model::ColumnStrip{}));
  // A kanban board holding a timeline state reads; nothing ties the members together.
  EXPECT_TRUE(from_text<Board>(board_with(R"(,"timeline":{})")).timeline);
  // Four elements cover id, name, columns and settings. The remaining four positions take the same
  // defaults as absent keys do.
  const Board four = from_text<Board>(std::string(R"(["b","B",[],)") + kMinimalSettings + "]");
  EXPECT_EQ(four, from_text<Board>(board_with("")));
}

TEST(ProjectWireBoard, Errors) {
  // A section node may also be an array of its members. The case that wraps a node in a list is
  // therefore read by position, and fails because a map stands where the id string belongs. In
  // `["columns"]` the tag uses up the one element, leaving length 0 for the content.
  const ErrorCase cases[] = {
      {R"(,"kind":"Kanban")", "unknown variant `Kanban`, expected `kanban` or `timeline`"},
      {R"(,"role":"hero")", "unknown variant `hero`, expected one of `story`, `notes`, `tasks`"},
      {R"(,"sections":[{"id":"s","name":"","children":{"type":"columns","columnIds":[]}}])",
       "invalid type: map, expected a string"},
      {R"(,"sections":{"id":"s","name":""})", "missing field `children`"},
      {R"(,"sections":{"id":"s","name":"","children":{"type":"sections"}})", "missing field `items`"},
      {R"(,"sections":{"id":"s","name":"","children":{"type":"rows","items":[]}})",
       "unknown variant `rows`, expected `sections` or `columns`"},
      {R"(,"sections":{"id":"s","name":"","children":["columns"]})",
       "invalid length 0, expected struct variant SectionChildren::Columns with 1 element"},
      {R"(,"sections":{"id":"s","name":"","children":"columns"})",
       "invalid type: string \"columns\", expected internally tagged enum SectionChildren"},
      {R"(,"sections":"s")", "invalid type: string \"s\", expected struct SectionNode"},
  };
  // Both routes must report the same message for these inputs, and the expected text has no
  // position for either of them.
  for (const auto& c : cases) {
    const std::string text = board_with(c.input);
    EXPECT_EQ(text_error<Board>(text), c.message) << c.input;
    EXPECT_EQ(value_error<Board>(text), c.message) << c.input;
  }
  // These checks stand apart from the table because they are made on one route each, and the
  // wording can depend on it. A null kind is `expected value` when read from text but a type error
  // when read from a value.
  EXPECT_EQ(value_error<Board>(board_with(R"(,"role":{})")), "invalid value: map, expected map with a single key");
  EXPECT_EQ(text_error<Board>(board_with(R"(,"kind":null)")), "expected value");
  EXPECT_EQ(value_error<Board>(board_with(R"(,"kind":null)")), "invalid type: null, expected string or map");
  EXPECT_EQ(text_error<Board>(R"({"id":"b","name":"B","columns":[]})"), "missing field `settings`");
  // The settings are missing here too, but members are read in the order they appear, so the bad
  // `columns` is reported before the check for absent members is reached.
  EXPECT_EQ(text_error<Board>(R"({"id":"b","name":"B","columns":null})"), "invalid type: null, expected a sequence");
  EXPECT_EQ(text_error<Board>(R"(["b","B",[]])"), "invalid length 3, expected struct Board with 8 elements");
  EXPECT_EQ(text_error<Board>(R"({"id":"b","name":"B","columns":[{"id":"k","name":"K","placements":[{"cardId":"c"}]}]})"),
            "missing field `card`");
}

// Nodes 42 levels below the board spend the whole nesting budget of 127.
std::string nested_sections(int levels) {
  // Counting starts at 1 because the leaf is itself a level: 42 levels mean 41 wrapping nodes and
  // one leaf. Each opening piece has its own `]}}`, which closes the item list, the children map
  // and the node.
  std::string open, close;
  for (int level = 1; level < levels; ++level) {
    open += R"({"id":"s","name":"","children":{"type":"sections","items":[)";
    close += "]}}";
  }
  const std::string leaf = R"({"id":"leaf","name":"","children":{"type":"columns","columnIds":[]}})";
  return board_with(R"(,"sections":)" + open + leaf + close);
}

TEST(ProjectWireBoard, SectionDepthFollowsTheNestingBudget) {
  // Each wrapping node opens three levels: its own map, the children map and the item list. For 42
  // levels that is 1 for the board, 41 times 3 for the wrappers and 3 for the leaf with its column
  // list, which makes 127. One more node would need 130 and is refused.
  EXPECT_EQ(text_error<Board>(nested_sections(42)), "<read>");
  EXPECT_EQ(text_error<Board>(nested_sections(43)), "recursion limit exceeded");
}

// ---- Board settings

TEST(ProjectWireBoardSettings, DefaultsAndNullRules) {
  // Absent optional members stay unset, while the scaffold text and the image flag take real
  // defaults, an empty string and true. The array form agrees with this when it stops after the
  // three required elements.
  const BoardSettings s = from_value<BoardSettings>(kMinimalSettings);
  EXPECT_FALSE(s.background || s.always_open_cards_as_tabs || s.mention_highlight_color);
  EXPECT_EQ(s.body_scaffold_markdown, "");
  EXPECT_TRUE(s.show_associated_images);
  EXPECT_EQ(s.publish, PublishDefaults{});
  EXPECT_EQ(from_value<BoardSettings>(R"([[],[],{"columns":[],"includeFields":[]}])"), s);
  // All eight positions are filled. Null is allowed for the background, the tab setting and the
  // highlight colour, but the scaffold and the image flag need a string and a boolean even here.
  EXPECT_FALSE(from_value<BoardSettings>(R"([[],[],[[],[],null],null,null,"",true,null])").background);

  // The text ends in a comma and leaves the object open, so each input below has to supply one
  // more member and the closing brace.
  const std::string head = R"({"cardFaceFields":[],"emphasizedFields":[],"publish":{"columns":[],"includeFields":[]},)";
  EXPECT_FALSE(from_value<BoardSettings>(head + R"("showAssociatedImages":false})").show_associated_images);
  EXPECT_FALSE(from_value<BoardSettings>(head + R"("background":null,"alwaysOpenCardsAsTabs":null})").background);
  // Comparing the optional with false passes only if it holds false. An unset optional would fail,
  // so this separates an explicit no from no choice at all.
  EXPECT_EQ(from_value<BoardSettings>(head + R"("alwaysOpenCardsAsTabs":false})").always_open_cards_as_tabs, false);

  // Null is refused for members that have a default rather than an unset state. For backgrounds,
  // the tag is required, is matched with its case and must be a string. A bare `themeDefault` is
  // not enough, although that kind has no content.
  const ErrorCase cases[] = {
      {R"("showAssociatedImages":null})", "invalid type: null, expected a boolean"},
      {R"("bodyScaffoldMarkdown":null})", "invalid type: null, expected a string"},
      {R"("mentionHighlightColor":1})", "invalid type: integer `1`, expected a string"},
      {R"("background":{"type":"color"}})", "missing field `value`"},
      {R"("background":{"presetId":"sunrise"}})", "missing field `type`"},
      {R"("background":{"type":"Color","value":"#334155"}})",
       "unknown variant `Color`, expected one of `themeDefault`, `color`, `gradient`, `pattern`, `image`"},
      {R"("background":"themeDefault"})", "invalid type: string \"themeDefault\", expected internally tagged enum BoardBackground"},
      {R"("background":{"type":2}})", "invalid type: integer `2`, expected variant identifier"},
      {R"("background":["image"]})", "invalid length 0, expected struct variant BoardBackground::Image with 1 element"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_error<BoardSettings>(head + c.input), c.message) << c.input;
    EXPECT_EQ(text_error<BoardSettings>(head + c.input), c.message) << c.input;
  }
}

TEST(ProjectWireBoardSettings, RequiredMembersAndArrayForm) {
  EXPECT_EQ(value_error<BoardSettings>(R"({"cardFaceFields":[],"emphasizedFields":[]})"), "missing field `publish`");
  // Two required members are absent, and the one declared first is reported.
  EXPECT_EQ(value_error<BoardSettings>(R"({"emphasizedFields":[]})"), "missing field `cardFaceFields`");
  EXPECT_EQ(value_error<BoardSettings>(R"({"cardFaceFields":[],"emphasizedFields":[],"publish":null})"),
            "invalid type: null, expected struct PublishDefaults");
  EXPECT_EQ(value_error<BoardSettings>("[[],[]]"), "invalid length 2, expected struct BoardSettings with 8 elements");
  // The eight known positions are valid, so the ninth element alone causes the failure. The
  // message gives the full length of the array.
  EXPECT_EQ(value_error<BoardSettings>(R"([[],[],[[],[],null],null,null,"",true,null,0])"),
            "invalid length 9, expected fewer elements in array");
  EXPECT_EQ(value_error<BoardSettings>("true"), "invalid type: boolean `true`, expected struct BoardSettings");

  const json::Value args = parse(R"({"board":"b","settings":{"cardFaceFields":[],"emphasizedFields":[]}})");
  // The reader is handed the whole argument object by pointer and picks `settings` out of it, so
  // `args` has to outlive the call. The ordinary read error is kept and prefixed with the argument
  // and command names.
  auto r = json::command_arg<BoardSettings>({"update_board_settings", "settings", &args});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "invalid args `settings` for command `update_board_settings`: missing field `publish`");
}

TEST(ProjectWireBoardSettings, Backgrounds) {
  // The publish defaults use the short array form, and the text stops after the `background` key.
  // Each case adds its value, and the loop adds the last brace.
  const std::string head = R"({"cardFaceFields":[],"emphasizedFields":[],"publish":[[],[],null],"background":)";
  struct Case {
    const char* background;
    BoardBackground expected;
  };
  // Members that the chosen kind does not use are skipped without a type check: `value` is the
  // number 1 beside an image, though a colour needs a string there. An array gives the tag first
  // and then the content.
  const Case cases[] = {
      {R"({"type":"gradient","presetId":"sunrise"})", model::background::Gradient{"sunrise"}},
      {R"({"presetId":"sunrise","type":"gradient"})", model::background::Gradient{"sunrise"}},
      {R"({"type":"themeDefault","value":"#334155"})", model::background::ThemeDefault{}},
      {R"(["color","#334155"])", model::background::Color{"#334155"}},
      {R"({"type":"pattern","presetId":"dots"})", model::background::Pattern{"dots"}},
      {R"({"type":"image","path":"attachments/sky.png","value":1})", model::background::Image{"attachments/sky.png"}},
  };
  for (const auto& c : cases) {
    const std::string text = head + c.background + "}";
    // The left side is an optional, so a background that was read as unset fails the comparison as
    // well as one of the wrong kind.
    EXPECT_EQ(from_value<BoardSettings>(text).background, c.expected) << c.background;
    EXPECT_EQ(from_text<BoardSettings>(text).background, c.expected) << c.background;
  }
  BoardSettings s;
  s.background = model::background::ThemeDefault{};
  // A kind without content is written as its tag alone, in a map. The bare string would be
  // shorter, but the reader refuses it.
  EXPECT_EQ(json::to_compact(s.background), R"({"type":"themeDefault"})");
  s.background = model::background::Image{"a.png"};
  EXPECT_EQ(json::to_compact(s.background), R"({"type":"image","path":"a.png"})");
}

TEST(ProjectWireBoardSettings, AsValue) {
  BoardSettings s;
  // Going through a value changes the member order: the publish keys come out alphabetically, with
  // the placeholder before `includeFields`, while direct writing keeps the declared order. Golden
  // texts for the two routes cannot be swapped.
  EXPECT_EQ(json::to_compact_text(json::to_value(s)),
            R"({"cardFaceFields":[],"emphasizedFields":[],"publish":{"columns":[],"emptyBodyPlaceholder":null,)"
            R"("includeFields":[]},"showAssociatedImages":true})");
  s.background = model::background::Color{"#334155"};
  s.mention_highlight_color = "red";
  const json::Value v = json::to_value(s);
  EXPECT_EQ(json::to_compact_text(*v.find("background")), R"({"type":"color","value":"#334155"})");
  EXPECT_EQ(v.find("mentionHighlightColor")->as_string(), "red");
  // An empty scaffold is left out altogether, so the lookup gives a null pointer rather than an
  // empty string. Reading the value back restores the empty default, which keeps the comparison
  // below equal.
  EXPECT_EQ(v.find("bodyScaffoldMarkdown"), nullptr);
  // Read back, the written settings are the same record.
  EXPECT_EQ(json::from_value<BoardSettings>(v).value(), s);
}

// ---- Publish defaults and options

TEST(ProjectWirePublish, ReadingRules) {
  const PublishDefaults d = from_value<PublishDefaults>(R"({"columns":[],"includeFields":[],"themeId":null})");
  // A null theme counts as an absent one, so the result equals freshly built defaults.
  EXPECT_EQ(d, PublishDefaults{});
  // An empty placeholder is a set value and stays distinct from null or absent.
  EXPECT_EQ(from_value<PublishDefaults>(R"({"columns":[],"includeFields":[],"emptyBodyPlaceholder":""})").empty_body_placeholder,
            std::string());
  // This is the largest u32 and must be kept exactly. The table below refuses the next integer up.
  EXPECT_EQ(from_value<PublishDefaults>(R"({"columns":[],"includeFields":[],"themeFontSizePt":4294967295})").theme_font_size_pt,
            4294967295u);
  // A whole number is accepted for the floating-point spacing. The reverse does not hold: `12.0`
  // is refused for the integer font size.
  EXPECT_EQ(from_value<PublishDefaults>(R"({"columns":[],"includeFields":[],"themeLineSpacing":2})").theme_line_spacing, 2.0);
  // Entries in one list may mix the array and the keyed form. A role is kept as plain text with no
  // check against known names, so `mystery` passes through unchanged, and the extra `x` is
  // ignored.
  const PublishDefaults roles = from_value<PublishDefaults>(
      R"({"columns":[],"includeFields":[],"structureRoleByColumn":[["k1","front"],{"columnId":"k2","role":"mystery","x":1}]})");
  ASSERT_TRUE(roles.structure_role_by_column);
  EXPECT_EQ(*roles.structure_role_by_column,
            (std::vector<model::StructureRoleEntry>{{"k1", "front"}, {"k2", "mystery"}}));
  // An empty list is kept as a set but empty optional, not folded into the unset state.
  EXPECT_EQ(from_value<PublishDefaults>(R"({"columns":[],"includeFields":[],"structureRoleByColumn":[]})").structure_role_by_column,
            std::vector<model::StructureRoleEntry>{});
  // Three elements are the shortest array that reads, because the placeholder's position must be
  // present even when it is null. With two elements the read fails, as the last case in the table
  // shows.
  const PublishDefaults three = from_value<PublishDefaults>(R"([["c1"],[],null])");
  EXPECT_EQ(three.columns, std::vector<std::string>{"c1"});
  EXPECT_FALSE(three.empty_body_placeholder);

  const ErrorCase cases[] = {
      {"{}", "missing field `columns`"},
      {R"({"includeFields":[]})", "missing field `columns`"},
      {R"({"columns":[]})", "missing field `includeFields`"},
      {R"({"columns":null,"includeFields":[]})", "invalid type: null, expected a sequence"},
      {R"({"columns":[1],"includeFields":[]})", "invalid type: integer `1`, expected a string"},
      {R"({"columns":[],"includeFields":[],"themeFontSizePt":12.5})", "invalid type: floating point `12.5`, expected u32"},
      {R"({"columns":[],"includeFields":[],"themeFontSizePt":12.0})", "invalid type: floating point `12.0`, expected u32"},
      {R"({"columns":[],"includeFields":[],"themeFontSizePt":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"columns":[],"includeFields":[],"themeFontSizePt":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"columns":[],"includeFields":[],"themeLineSpacing":"x"})", "invalid type: string \"x\", expected f64"},
      {R"({"columns":[],"includeFields":[],"paragraphIndent":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"columns":[],"includeFields":[],"structureRoleByColumn":[{"columnId":"k1"}]})", "missing field `role`"},
      {R"({"columns":[],"includeFields":[],"structureRoleByColumn":["k1"]})",
       "invalid type: string \"k1\", expected struct StructureRoleEntry"},
      {R"({"columns":[],"includeFields":[],"structureRoleByColumn":[["k1"]]})",
       "invalid length 1, expected struct StructureRoleEntry with 2 elements"},
      {R"([["c1"],[]])", "invalid length 2, expected struct PublishDefaults with 17 elements"},
  };
  // Each input is read on both routes with one expected message, so a change to either reader that
  // alters the wording shows up here.
  for (const auto& c : cases) {
    EXPECT_EQ(value_error<PublishDefaults>(c.input), c.message) << c.input;
    EXPECT_EQ(text_error<PublishDefaults>(c.input), c.message) << c.input;
  }
}

TEST(ProjectWirePublish, OptionsReadLikeDefaultsUnderTheirOwnName) {
  const char* options =
      R"({"columns":["c1"],"includeFields":["summary"],"themeFontSizePt":12,"themeLineSpacing":1.5,)"
      R"("notePlacement":"board","includeFigureToc":true,"structureRoleByColumn":[["c1","chapter"]],"other":{"x":[1]}})";
  const PublishOptions o = from_value<PublishOptions>(options);
  // The options are compared through their PublishDefaults part. Reading one text as both types
  // must fill the shared members alike, so a member handled by only one of the readers would break
  // this.
  EXPECT_EQ(static_cast<const PublishDefaults&>(o), from_value<PublishDefaults>(options));
  EXPECT_EQ(o.theme_font_size_pt, 12u);
  EXPECT_EQ(o.theme_line_spacing, 1.5);
  // The length rules match those of the defaults, but the message names PublishOptions. Callers
  // see the type they asked for, not the one it shares its members with.
  EXPECT_EQ(value_error<PublishOptions>(R"([["c1"],["summary"]])"),
            "invalid length 2, expected struct PublishOptions with 17 elements");
  EXPECT_EQ(value_error<PublishOptions>("null"), "invalid type: null, expected struct PublishOptions");
  const PublishOptions short_form = from_value<PublishOptions>(R"([["c1"],["summary"],null])");
  EXPECT_EQ(short_form.include_fields, std::vector<std::string>{"summary"});

  const json::Value args = parse(R"({"board":"b","options":{"columns":[]}})");
  // `columns` is present, so the failure comes from the next required member. The unrelated
  // `board` argument plays no part in the result.
  auto r = json::command_arg<PublishOptions>({"publish_board", "options", &args});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "invalid args `options` for command `publish_board`: missing field `includeFields`");
}

TEST(ProjectWirePublish, WrittenForms) {
  PublishDefaults d;
  EXPECT_EQ(json::to_compact(d), R"({"columns":[],"includeFields":[],"emptyBodyPlaceholder":null})");
  EXPECT_EQ(json::to_compact_text(json::to_value(d)), R"({"columns":[],"emptyBodyPlaceholder":null,"includeFields":[]})");
  d.theme_line_spacing = 1.15;
  // A list that is set but empty is written as `[]`, and an empty placeholder as an empty string.
  // The round trip at the end depends on this, since leaving either out would read back as unset.
  d.structure_role_by_column = std::vector<model::StructureRoleEntry>{};
  d.empty_body_placeholder = "";
  EXPECT_EQ(json::to_compact(d),
            R"({"columns":[],"includeFields":[],"emptyBodyPlaceholder":"","themeLineSpacing":1.15,"structureRoleByColumn":[]})");
  expect_round_trip(d);
}

// ---- Columns as values, kanban layouts

TEST(ProjectWireColumn, AsValue) {
  // The members of a column are declared in alphabetical order already, so the value route gives
  // the same text as direct writing would.
  const model::Column c{"k1", "Draft", {{"c1"}, {"c2"}}};
  EXPECT_EQ(json::to_compact_text(json::to_value(c)),
            R"({"id":"k1","name":"Draft","placements":[{"card":"c1"},{"card":"c2"}]})");
}

TEST(ProjectWireKanbanLayout, SectionsArgument) {
  using model::KanbanLayoutSection;
  // A missing name becomes an empty string, but the columns have to be given, even if the list is
  // empty.
  const auto s = from_value<KanbanLayoutSection>(R"({"columns":["To do","Doing"]})");
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(s.columns, (std::vector<std::string>{"To do", "Doing"}));
  EXPECT_TRUE(from_value<KanbanLayoutSection>(R"({"name":"Act One","columns":[]})").columns.empty());
  EXPECT_EQ(value_error<KanbanLayoutSection>(R"({"name":"Act One"})"), "missing field `columns`");
  // The message says length 1 for an empty array because the name's position can fall back to its
  // default. The read then fails at the second position, after counting one element, so `[]` and
  // `["A"]` report the same length.
  EXPECT_EQ(value_error<KanbanLayoutSection>("[]"), "invalid length 1, expected struct KanbanLayoutSection with 2 elements");
  EXPECT_EQ(value_error<KanbanLayoutSection>(R"(["A"])"), "invalid length 1, expected struct KanbanLayoutSection with 2 elements");
  EXPECT_EQ(value_error<KanbanLayoutSection>(R"(["A",[],1])"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(value_error<KanbanLayoutSection>(R"([1,[]])"), "invalid type: integer `1`, expected a string");

  const json::Value args = parse(R"({"board":"b","sections":{"columns":[]}})");
  // The argument must be a list, and a single section object is not wrapped into one. The object's
  // own content would have been valid, so the container type alone causes this error.
  auto r = json::command_arg<std::vector<KanbanLayoutSection>>({"apply_kanban_layout", "sections", &args});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.message(), "invalid args `sections` for command `apply_kanban_layout`: invalid type: map, expected a sequence");
  const json::Value bad = parse(R"({"sections":[{"columns":[]},"Act"]})");
  // The first section reads correctly and the second does not, which fails the whole argument. The
  // message names the expected struct but not the position of the bad element.
  auto r2 = json::command_arg<std::vector<KanbanLayoutSection>>({"apply_kanban_layout", "sections", &bad});
  ASSERT_FALSE(r2.ok());
  EXPECT_EQ(r2.message(),
            "invalid args `sections` for command `apply_kanban_layout`: invalid type: string \"Act\", expected struct "
            "KanbanLayoutSection");
}

// ---- Equality

TEST(ProjectWireBoard, EqualityCoversEveryMember) {
  const Board base = full_timeline_board();
  using Change = void (*)(Board&);
  // Each change touches one thing that a careless comparison could miss. Swapped placements hold
  // the same cards in another order, `Chapter` differs from `chapter` by case, and the pattern
  // carries the gradient's preset id under another kind. Setting the table flag to false must also
  // differ from leaving it untouched.
  const Change changes[] = {
      [](Board& b) { std::swap(b.columns[0].placements[0], b.columns[0].placements[1]); },
      [](Board& b) { b.timeline.reset(); },
      [](Board& b) { b.settings.publish.include_table_toc = false; },
      [](Board& b) { b.settings.publish.structure_role_by_column->front().role = "Chapter"; },
      [](Board& b) { b.sections->children = model::SectionItems{}; },
      [](Board& b) { b.role = BoardRole::Notes; },
      [](Board& b) { b.settings.background = model::background::Pattern{"sunrise"}; },
      [](Board& b) { b.timeline->zoom = 1.5; },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    // A fresh copy for each step keeps the changes from piling up. Otherwise the first difference
    // would hide a member that the comparison skips.
    Board other = base;
    changes[i](other);
    EXPECT_FALSE(other == base) << "change " << i;
  }
  // No timeline and a default one are different states, even though the second holds no items.
  // Both boards come from the same copy, so the presence of the timeline is all that separates
  // them.
  Board no_timeline = base;
  no_timeline.timeline.reset();
  Board empty_timeline = no_timeline;
  empty_timeline.timeline = model::TimelineState{};
  EXPECT_FALSE(no_timeline == empty_timeline);
}

}  // namespace
}  // namespace norvi::records
