/*
 * Pins the JSON text of board files: what is written, what may be left out when reading, and which
 * message a malformed file gives. Two golden texts, one kanban and one timeline, are read and
 * written back and must match to the byte; they also go through the model and back. A third text,
 * the smallest board as written, is the common answer for inputs that spell the defaults in
 * different ways. The remaining tests take the nested records in turn: publish defaults, settings,
 * timeline state and the lookup from key to member number.
 */
#include <gtest/gtest.h>

#include "core/records/project_file_board.hpp"
#include "core/records/tests/project_file_test_support.hpp"

namespace norvi::records {
namespace {

using testing::expect_errors;
using testing::read_file_text;
using testing::rewrite;

// Sets the optional settings, so their place and spelling in the file are fixed. There is no
// `kind` member, because a kanban board is the default and the writer leaves it out. Explicit
// false values, such as `alwaysOpenCardsAsTabs`, are kept: for that member false and absent are
// two different states.
constexpr std::string_view kKanbanBoard = R"({
  "id": "b-1",
  "name": "Draft",
  "columns": [
    {
      "id": "col-1",
      "name": "Act One",
      "placements": [
        {
          "cardId": "c-1"
        },
        {
          "cardId": "c-2"
        }
      ]
    },
    {
      "id": "col-2",
      "name": "",
      "placements": []
    }
  ],
  "settings": {
    "cardFaceFields": [
      "pov"
    ],
    "emphasizedFields": [],
    "publish": {
      "columns": [
        "col-1"
      ],
      "includeFields": [],
      "emptyBodyPlaceholder": "TK",
      "themeFontSizePt": 12,
      "themeLineSpacing": 1.5,
      "structureRoleByColumn": [
        {
          "columnId": "col-1",
          "role": "part"
        }
      ],
      "includeAssociatedImagesInToc": false
    },
    "background": {
      "type": "pattern",
      "presetId": "dots"
    },
    "alwaysOpenCardsAsTabs": false,
    "bodyScaffoldMarkdown": "## Goal\n",
    "showAssociatedImages": false,
    "mentionHighlightColor": "#ffcc00"
  },
  "role": "story",
  "sections": {
    "id": "s-root",
    "name": "",
    "children": {
      "type": "sections",
      "items": [
        {
          "id": "s-1",
          "name": "Part I",
          "children": {
            "type": "columns",
            "columnIds": [
              "col-1",
              "col-2"
            ]
          }
        }
      ]
    }
  }
})";

// Covers what the kanban text lacks: `kind`, the timeline state, a field filter, both item kinds
// and an issue report. Items carry their own `kind` tag, and a card item has a `cardId` where a
// label has an `id` and a text.
constexpr std::string_view kTimelineBoard = R"({
  "id": "b-9",
  "name": "Chronology",
  "columns": [],
  "settings": {
    "cardFaceFields": [],
    "emphasizedFields": [],
    "publish": {
      "columns": [],
      "includeFields": []
    },
    "showAssociatedImages": true
  },
  "kind": "timeline",
  "timeline": {
    "orientation": "horizontal",
    "zoom": 2.5,
    "fieldFilter": {
      "fieldKey": "pov",
      "selectedValues": [
        "Anna"
      ]
    },
    "items": [
      {
        "kind": "label",
        "id": "l-1",
        "text": "Spring"
      },
      {
        "kind": "card",
        "cardId": "c-1"
      }
    ],
    "issuesReport": [
      {
        "message": "Two cards share a date",
        "cardIds": [
          "c-1",
          "c-2"
        ]
      }
    ]
  }
})";

// What remains when a board has only an id and a name. Empty lists and `showAssociatedImages` are
// written even at their defaults, while unset role, kind, timeline, sections and background have
// no key.
constexpr std::string_view kMinimalBoardWritten = R"({
  "id": "b-1",
  "name": "Draft",
  "columns": [],
  "settings": {
    "cardFaceFields": [],
    "emphasizedFields": [],
    "publish": {
      "columns": [],
      "includeFields": []
    },
    "showAssociatedImages": true
  }
})";

// Equality to the byte keeps a file unchanged when it is loaded and saved without edits, so
// indentation, member order and number format are all part of the check.
TEST(ProjectFileBoard, GoldenFilesRoundTripByteForByte) {
  EXPECT_EQ(rewrite<BoardDto>(kKanbanBoard), kKanbanBoard);
  EXPECT_EQ(rewrite<BoardDto>(kTimelineBoard), kTimelineBoard);
}

// The path is text to DTO, DTO to model, model to DTO, DTO to text. A member that the model fails
// to carry would be missing from the final text and break the comparison.
TEST(ProjectFileBoard, BoardsSurviveTheTripThroughTheModel) {
  for (std::string_view text : {kKanbanBoard, kTimelineBoard}) {
    auto read = read_file_text<BoardDto>(text);
    ASSERT_TRUE(read) << read.message();
    model::Board board = board_from_dto(*read);
    EXPECT_EQ(board_dto_to_pretty_text(board_dto_from_board(board)), text);
  }
  // Looks at a few members inside the model itself. The round trip alone would still pass if both
  // conversions mixed up the same two members.
  auto read = read_file_text<BoardDto>(kKanbanBoard);
  ASSERT_TRUE(read);
  model::Board board = board_from_dto(*read);
  ASSERT_EQ(board.columns.size(), 2u);
  EXPECT_EQ(board.columns[0].placements[1].card, "c-2");
  EXPECT_EQ(board.settings.publish.empty_body_placeholder, "TK");
  EXPECT_EQ(board.role, model::BoardRole::Story);
}

// Each input must come out as the same minimal text, so these spellings are equal in meaning to
// leaving the member out: an explicit `kanban`, null for the optional members, an empty scaffold
// text, and unknown keys such as `extra`.
TEST(ProjectFileBoard, MissingAndNullMembersTakeTheFileDefaults) {
  const std::string minimal(kMinimalBoardWritten);
  // In the last input the settings are an array whose third element stands for `publish`; being an
  // empty array itself, it takes the publish defaults too.
  for (const char* text : {
           R"({"id":"b-1","name":"Draft"})",
           R"(["b-1","Draft"])",
           R"({"id":"b-1","name":"Draft","kind":"kanban","role":null,"timeline":null,"sections":null,
               "settings":{},"extra":[1,2]})",
           R"({"id":"b-1","name":"Draft","settings":{"publish":{},"bodyScaffoldMarkdown":"",
               "alwaysOpenCardsAsTabs":null,"background":null,"mentionHighlightColor":null}})",
           R"({"id":"b-1","name":"Draft","settings":[[],[],[]]})",
       }) {
    EXPECT_EQ(rewrite<BoardDto>(text), minimal) << text;
  }
}

// The schemas must stay readable in the DTO even though the writer drops them: after a load and
// save they are gone from the board's text, so a caller who needs them has to take them from
// `field_schemas` first.
TEST(ProjectFileBoard, OlderFieldSchemasAreReadButNeverWritten) {
  auto read = read_file_text<BoardDto>(
      R"({"id":"b-1","name":"Draft","fieldSchemas":[{"key":"pov","label":"POV","kind":{"type":"text"}}]})");
  ASSERT_TRUE(read) << read.message();
  ASSERT_EQ(read->field_schemas.size(), 1u);
  EXPECT_EQ(read->field_schemas[0].key, "pov");
  EXPECT_EQ(board_dto_to_pretty_text(*read), kMinimalBoardWritten);
}

// The minimal board has no `structureRoleByColumn` key, so an absent list and an empty one have to
// be held as different values. `columns` and `includeFields` have no such difference and appear
// even when unset.
TEST(ProjectFileBoard, PublishDefaultsKeepTheirPresence) {
  // An empty role list is present and written; a whole number of spacing is written as a double.
  auto read = read_file_text<PublishDefaultsDto>(R"({"structureRoleByColumn":[],"themeLineSpacing":2})");
  ASSERT_TRUE(read) << read.message();
  EXPECT_EQ(json::to_compact(*read), R"({"columns":[],"includeFields":[],"themeLineSpacing":2.0,"structureRoleByColumn":[]})");
}

// When several members are missing, the first one in member order is reported: an empty object
// complains about `id`, not `name`.
TEST(ProjectFileBoard, RefusesMalformedBoards) {
  // Null is accepted for `role` in the test of defaults but refused for `kind`, `columns` and
  // `settings`, which can only be left out. An unknown key is ignored, so a placement with `card`
  // fails on the absent `cardId`. Nine array elements are the limit and the tenth is refused.
  expect_errors<BoardDto>({
      {R"({"name":"n"})", "missing field `id`"},
      {R"({})", "missing field `id`"},
      {R"({"id":"b"})", "missing field `name`"},
      {R"({"id":null,"name":"n"})", "invalid type: null, expected a string"},
      {R"({"id":"b","name":"n","columns":null})", "invalid type: null, expected a sequence"},
      {R"({"id":"b","name":"n","settings":null})", "invalid type: null, expected struct BoardSettingsDto"},
      {R"({"id":"b","name":"n","kind":null})", "invalid type: null, expected string or map"},
      {R"({"id":"b","name":"n","kind":"Timeline"})", "unknown variant `Timeline`, expected `kanban` or `timeline`"},
      {R"({"id":"b","name":"n","role":{}})", "invalid value: map, expected map with a single key"},
      {R"({"id":"b","name":"n","role":"plot"})", "unknown variant `plot`, expected one of `story`, `notes`, `tasks`"},
      {R"({"id":"b","name":"n","columns":[{"id":"c","name":"C","placements":[{"card":"x"}]}]})",
       "missing field `cardId`"},
      {R"({"id":"b","name":"n","columns":[{"id":"c","name":"C","placements":[{}]}]})", "missing field `cardId`"},
      {R"({"id":"b","name":"n","columns":["c"]})", "invalid type: string \"c\", expected struct ColumnDto"},
      {R"({"id":"b","name":"n","columns":[{"id":"c","name":"C","placements":[7]}]})",
       "invalid type: integer `7`, expected struct PlacementDto"},
      {R"(["b"])", "invalid length 1, expected struct BoardDto with 9 elements"},
      {R"(["b","n",[],{},null,"kanban",null,null,[],0])", "invalid length 10, expected fewer elements in array"},
      {R"(true)", "invalid type: boolean `true`, expected struct BoardDto"},
      {R"({"id":"b","name":"n","sections":{"id":"s","name":"","children":[]}})", "missing field `type`"},
      {R"({"id":"b","name":"n","fieldSchemas":[{"key":"k","label":"K"}]})", "missing field `kind`"},
  });
}

TEST(ProjectFileBoard, RefusesMalformedSettings) {
  // The prefix stops just before the settings value. Each case adds that value, and the closing
  // brace added in the loop ends the board object.
  const std::string board = R"({"id":"b","name":"n","settings":)";
  // Font size must be written as a whole number: 12.0 is refused for its type although it has no
  // fraction, and -1 for its value. Line spacing is a floating-point member, so 2 is fine there
  // but the string is not. For `background` the tag isn't counted, which leaves one element where
  // `themeDefault` takes none.
  for (const auto& [settings, message] : std::initializer_list<std::pair<const char*, const char*>>{
           {R"({"showAssociatedImages":null})", "invalid type: null, expected a boolean"},
           {R"({"bodyScaffoldMarkdown":null})", "invalid type: null, expected a string"},
           {R"({"cardFaceFields":[1]})", "invalid type: integer `1`, expected a string"},
           {R"({"publish":null})", "invalid type: null, expected struct PublishDefaultsDto"},
           {R"({"publish":{"columns":null}})", "invalid type: null, expected a sequence"},
           {R"({"publish":{"themeFontSizePt":12.0}})", "invalid type: floating point `12.0`, expected u32"},
           {R"({"publish":{"themeFontSizePt":11.5}})", "invalid type: floating point `11.5`, expected u32"},
           {R"({"publish":{"themeFontSizePt":-1}})", "invalid value: integer `-1`, expected u32"},
           {R"({"publish":{"themeLineSpacing":"2"}})", "invalid type: string \"2\", expected f64"},
           {R"({"publish":{"structureRoleByColumn":[{"columnId":"c"}]}})", "missing field `role`"},
           {R"({"background":{"type":"gradient","value":"x"}})", "missing field `presetId`"},
           {R"({"background":{"type":"Color","value":"x"}})",
            "unknown variant `Color`, expected one of `themeDefault`, `color`, `gradient`, `pattern`, `image`"},
           {R"({"background":["themeDefault","x"]})", "invalid length 1, expected 0 elements in sequence"},
           {R"({"background":"color"})",
            "invalid type: string \"color\", expected internally tagged enum BoardBackground"},
       }) {
    EXPECT_EQ(testing::read_error<BoardDto>(board + settings + "}"), message) << settings;
  }
}

// An empty timeline object is present, not unset, and takes its defaults: vertical, zoom 1.0 and
// two empty lists. The field filter is left out of the text when there is none.
TEST(ProjectFileBoard, TimelineStateDefaultsAsAWhole) {
  auto read = read_file_text<BoardDto>(R"({"id":"b","name":"n","kind":"timeline","timeline":{}})");
  ASSERT_TRUE(read) << read.message();
  ASSERT_TRUE(read->timeline.has_value());
  EXPECT_EQ(json::to_compact(*read->timeline), R"({"orientation":"vertical","zoom":1.0,"items":[],"issuesReport":[]})");
  // These boards give no `kind`, yet errors inside `timeline` are still reported, so the member is
  // checked on kanban boards as well. An empty array fails differently by type: a tagged item
  // lacks its `kind`, while an issue is simply too short.
  expect_errors<BoardDto>({
      {R"({"id":"b","name":"n","timeline":{"zoom":"2"}})", "invalid type: string \"2\", expected f64"},
      {R"({"id":"b","name":"n","timeline":{"zoom":null}})", "invalid type: null, expected f64"},
      {R"({"id":"b","name":"n","timeline":{"fieldFilter":{"fieldKey":"k"}}})", "missing field `selectedValues`"},
      {R"({"id":"b","name":"n","timeline":{"items":[[]]}})", "missing field `kind`"},
      {R"({"id":"b","name":"n","timeline":{"items":[{"kind":"card","id":"c"}]}})", "missing field `cardId`"},
      {R"({"id":"b","name":"n","timeline":{"issuesReport":[[]]}})",
       "invalid length 0, expected struct TimelineIssue with 2 elements"},
      {R"({"id":"b","name":"n","timeline":["vertical",1,null,[],[],0]})",
       "invalid length 6, expected fewer elements in array"},
      {R"({"id":"b","name":"n","timeline":{"orientation":"Vertical"}})",
       "unknown variant `Vertical`, expected `vertical` or `horizontal`"},
  });
}

// The numbers are zero-based places in the record: `publish` is the third settings member, hence
// 2. A key of another record, such as the board's `fieldSchemas`, gives no number. Moving or
// inserting members would shift these values.
TEST(ProjectFileBoard, SettingsKeysNameTheirMembers) {
  EXPECT_EQ(board_settings_dto_field_key("publish"), 2u);
  EXPECT_EQ(board_settings_dto_field_key("fieldSchemas"), std::nullopt);
  EXPECT_EQ(publish_defaults_dto_field_key("includeAssociatedImagesInToc"), 16u);
}

}  // namespace
}  // namespace norvi::records
