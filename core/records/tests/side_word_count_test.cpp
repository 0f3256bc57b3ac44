/*
 * Pins down the JSON form of the word count records, from the stored state file down to days,
 * sessions, command arguments and the snapshot answer. The state file is read with
 * parse_word_count_state_json and written with json::to_pretty, while command arguments are read
 * from an already parsed value. Settings in the file must be nearly complete, whereas a settings
 * patch may leave out anything and is then applied over stored settings. The sample record and its
 * file text form a pair that must change together, and the patch test also starts from that
 * sample's settings.
 */
#include "core/records/side_word_count.hpp"

#include <gtest/gtest.h>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/tests/side_test_support.hpp"

namespace norvi::records {
namespace {

using namespace side_testing;

// Leaves manuscript_goal_words and the session's board_id unset, so the file text has to show both
// as null. The other values differ from the defaults where that helps: 300 words per page instead
// of 250, and count_title false instead of true.
WordCountState sample_state() {
  WordCountState s;
  s.settings.words_per_page = 300;
  s.settings.count_title = false;
  s.settings.count_field_keys = {"summary"};
  s.settings.daily_goal_words = 500;
  s.settings.manuscript_board_ids = {"b1"};
  // Positional: date, start, end, net, import flag, sessions. The net count agrees with the other
  // two, 250 - 100 = 150, but the reader does not demand that.
  WritingDay day{"2026-01-12", 100, 250, 150, false, {}};
  day.sessions.push_back({"2026-01-12T09:00:00.000Z", "2026-01-12T09:30:05.042Z", 150, std::nullopt});
  s.days.push_back(day);
  s.last_write_at = "2026-01-12T09:30:05.042Z";
  s.day_baseline_words = 100;
  return s;
}

// Matched character for character against the pretty writer, including key order and the missing
// final line feed.
constexpr std::string_view kSampleFile = R"({
  "settings": {
    "wordsPerPage": 300,
    "countTitle": false,
    "countBody": true,
    "countFieldKeys": [
      "summary"
    ],
    "dailyGoalWords": 500,
    "manuscriptGoalWords": null,
    "manuscriptBoardIds": [
      "b1"
    ]
  },
  "days": [
    {
      "date": "2026-01-12",
      "startWords": 100,
      "endWords": 250,
      "netWords": 150,
      "importFlag": false,
      "sessions": [
        {
          "startedAt": "2026-01-12T09:00:00.000Z",
          "endedAt": "2026-01-12T09:30:05.042Z",
          "netWords": 150,
          "boardId": null
        }
      ]
    }
  ],
  "lastWriteAt": "2026-01-12T09:30:05.042Z",
  "dayBaselineWords": 100
})";

TEST(SideWordCount, FileIsPrettyWithEveryKeyAndNoFinalLineFeed) {
  EXPECT_EQ(json::to_pretty(sample_state()), kSampleFile);
  auto back = parse_word_count_state_json(kSampleFile);
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(*back, sample_state());
}

TEST(SideWordCount, DefaultStateAnswersCompactWithNulls) {
  EXPECT_EQ(json::to_compact(WordCountState{}),
            R"({"settings":{"wordsPerPage":250,"countTitle":true,"countBody":true,"countFieldKeys":[],)"
            R"("dailyGoalWords":null,"manuscriptGoalWords":null,"manuscriptBoardIds":[]},"days":[],)"
            R"("lastWriteAt":null,"dayBaselineWords":null})");
}

// Covers what a file may leave out: both goals, importFlag, boardId, lastWriteAt and
// dayBaselineWords. The keys come in a different order from the written one, with days before
// settings, and the blank after the last brace is accepted.
TEST(SideWordCount, MissingOptionalsReadAsNoneAndAreWrittenBack) {
  auto state = parse_word_count_state_json(
      R"({"days":[{"date":"2026-01-12","startWords":1,"endWords":-5,"netWords":-120,)"
      R"("sessions":[{"startedAt":"a","endedAt":"b","netWords":3}]}],)"
      R"("settings":{"wordsPerPage":-5,"countTitle":true,"countBody":false,"countFieldKeys":[],)"
      R"("manuscriptBoardIds":["x","x"]}} )");
  ASSERT_TRUE(state.ok()) << state.message();
  EXPECT_FALSE(state->last_write_at);
  EXPECT_FALSE(state->day_baseline_words);
  EXPECT_FALSE(state->settings.daily_goal_words);
  // Numbers are stored as read, without a range check, so a negative page size gets through the
  // reader. Code that divides by it cannot rely on the reader to have refused it.
  EXPECT_EQ(state->settings.words_per_page, -5);
  EXPECT_EQ(state->settings.manuscript_board_ids, (std::vector<std::string>{"x", "x"}));
  ASSERT_EQ(state->days.size(), 1u);
  // The net count is taken from the file and not recomputed: 1 to -5 would give -6, yet -120 is
  // kept.
  EXPECT_EQ(state->days[0].net_words, -120);
  EXPECT_FALSE(state->days[0].import_flag);
  EXPECT_FALSE(state->days[0].sessions[0].board_id);
  // Writing fills the gaps in: importFlag appears as false and boardId as null although the input
  // had neither.
  EXPECT_EQ(json::to_compact(state->days[0]),
            R"({"date":"2026-01-12","startWords":1,"endWords":-5,"netWords":-120,"importFlag":false,)"
            R"("sessions":[{"startedAt":"a","endedAt":"b","netWords":3,"boardId":null}]})");
}

TEST(SideWordCount, FileFailures) {
  // Complete but for manuscriptBoardIds and the two goals. The goals are optional, so the error
  // must name the board list, which has no default in the file.
  constexpr auto settings_without_boards =
      R"({"settings":{"wordsPerPage":250,"countTitle":true,"countBody":true,"countFieldKeys":[]},"days":[]})";
  // Errors come up in reading order, so a bad wordsPerPage is reported before the members that are
  // missing after it. The array form is stricter than the object form here: lastWriteAt and
  // dayBaselineWords may be missing as keys, but an array of 3 is refused because the fourth
  // element is not there. 9223372036854775808 is one more than the largest i64, and 250.0 is
  // refused even though it is whole.
  expect_text_failures<WordCountState>({
      {"{}", "missing field `settings`"},
      {settings_without_boards, "missing field `manuscriptBoardIds`"},
      {R"({"settings":[250,true,true,[],null,null,[]],"days":[]} x)", "trailing characters"},
      {R"([[250,true,true,[],null,null,[]],[],null])",
       "invalid length 3, expected struct WordCountState with 4 elements"},
      {R"({"settings":[250,true,true,[]]})", "invalid length 4, expected struct WordCountSettings with 7 elements"},
      {R"({"settings":{"wordsPerPage":250.0}})", "invalid type: floating point `250.0`, expected i64"},
      {R"({"settings":{"wordsPerPage":"250"}})", R"(invalid type: string "250", expected i64)"},
      {R"({"settings":{"wordsPerPage":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"settings":{"countTitle":true,"countTitle":true}})", "duplicate field `countTitle`"},
      {R"({"days":null})", "invalid type: null, expected a sequence"},
  });
  auto empty = parse_word_count_state_json("{}");
  ASSERT_FALSE(empty.ok());
  // Checked in full, since expect_text_failures strips the position. Column 2 is the closing
  // brace, where the missing member becomes certain.
  EXPECT_EQ(empty.message(), "missing field `settings` at line 1 column 2");
}

// In array form the import flag and sessions may be left off a day, and the board id off a
// session, so 4 and 3 elements are enough. One fewer cuts into a required member and is refused
// with the full member count, 6 or 4, in the message.
TEST(SideWordCount, DayAndSessionArrayFormsOnBothRoads) {
  WritingDay four = read_both<WritingDay>(R"(["2026-01-12",100,250,150])");
  EXPECT_EQ(four, (WritingDay{"2026-01-12", 100, 250, 150, false, {}}));
  WritingDay five = read_both<WritingDay>(R"(["2026-01-12",100,250,150,true])");
  EXPECT_TRUE(five.import_flag);
  // Array and object forms may be mixed within one list of sessions.
  WritingDay nested = read_both<WritingDay>(R"(["d",0,0,0,false,[["s","e",40],{"startedAt":"s","endedAt":"e","netWords":1,"boardId":"b"}]])");
  ASSERT_EQ(nested.sessions.size(), 2u);
  EXPECT_EQ(nested.sessions[0], (WritingSession{"s", "e", 40, std::nullopt}));
  EXPECT_EQ(nested.sessions[1].board_id, "b");
  // A null boardId and a missing one must give the same session.
  EXPECT_EQ(read_both<WritingSession>(R"({"startedAt":"s","endedAt":"e","netWords":1,"boardId":null})"),
            read_both<WritingSession>(R"({"startedAt":"s","endedAt":"e","netWords":1})"));

  expect_failures_on_both_roads<WritingSession>({
      {R"(["s","e"])", "invalid length 2, expected struct WritingSession with 4 elements"},
      {R"({"startedAt":"s","endedAt":"e"})", "missing field `netWords`"},
  });
  expect_failures_on_both_roads<WritingDay>({
      {R"(["d",1,2])", "invalid length 3, expected struct WritingDay with 6 elements"},
      {R"({"date":"d","startWords":1,"endWords":2})", "missing field `netWords`"},
      {R"({"date":"d","startWords":1,"endWords":2,"netWords":1,"importFlag":null})",
       "invalid type: null, expected a boolean"},
      {R"({"date":"d","startWords":1.5,"endWords":2,"netWords":1})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"date":"d","startWords":1,"endWords":2,"netWords":1,"sessions":[3]})",
       "invalid type: integer `3`, expected struct WritingSession"},
  });
  // A seventh element is one too many for a day; each road words this in its own way.
  expect_text_failures<WritingDay>({{R"(["d",1,2,3,true,[],7])", "trailing characters"}});
  expect_value_failures<WritingDay>({{R"(["d",1,2,3,true,[],7])", "invalid length 7, expected fewer elements in array"}});
}

TEST(SideWordCount, ImportedDaysArgument) {
  auto args = args_of(R"({"days":[["2026-01-12",100,250,150,true]]})");
  auto days = json::command_arg<std::vector<WritingDay>>({"import_writing_history", "days", &args});
  ASSERT_TRUE(days.ok()) << days.message();
  ASSERT_EQ(days->size(), 1u);
  EXPECT_TRUE((*days)[0].import_flag);

  // An empty object does not pass for an empty list.
  auto object = args_of(R"({"days":{}})");
  auto refused = json::command_arg<std::vector<WritingDay>>({"import_writing_history", "days", &object});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(),
            "invalid args `days` for command `import_writing_history`: invalid type: map, expected a sequence");
  expect_value_failures<std::vector<WritingDay>>({
      {R"(["2026-01-12"])", R"(invalid type: string "2026-01-12", expected struct WritingDay)"},
      {R"([{"date":"d","startWords":1,"endWords":2}])", "missing field `netWords`"},
  });
}

TEST(SideWordCount, SettingsPatchReadsAndApplies) {
  // For a patch, a null member means the same as a missing one: no change.
  for (auto text : {"{}", "[]", R"({"wordsPerPage":null,"countTitle":null,"countBody":null,"countFieldKeys":null,)"
                                   R"("dailyGoalWords":null,"manuscriptGoalWords":null,"manuscriptBoardIds":null})"}) {
    EXPECT_EQ(read_value<WordCountSettingsPatch>(text), WordCountSettingsPatch{}) << text;
  }
  WordCountSettings stored = sample_state().settings;
  // Follows from that rule: null does not clear the stored goal, which stays at 500.
  EXPECT_EQ(apply_word_count_settings_patch(stored, read_value<WordCountSettingsPatch>(R"({"dailyGoalWords":null})")),
            stored);

  // By position: 400 replaces the page size, null keeps count_title, false turns count_body off,
  // the empty list replaces the stored keys, and 42 replaces the goal of 500. The two elements
  // left off keep the manuscript goal and the board list ["b1"].
  auto patch = read_value<WordCountSettingsPatch>(R"([400,null,false,[],42])");
  WordCountSettings expected = stored;
  expected.words_per_page = 400;
  expected.count_body = false;
  // An empty list is a value, not an absence, so it clears the stored keys.
  expected.count_field_keys.clear();
  expected.daily_goal_words = 42;
  EXPECT_EQ(apply_word_count_settings_patch(stored, patch), expected);

  expect_value_failures<WordCountSettingsPatch>({
      {"7", "invalid type: integer `7`, expected struct WordCountSettingsPatch"},
      {R"({"countTitle":1})", "invalid type: integer `1`, expected a boolean"},
      {"[1,true,true,[],1,1,[],8]", "invalid length 8, expected fewer elements in array"},
  });
}

// Goals may be left out entirely, but the board list cannot be null, in contrast to the settings
// patch, where null is accepted for the same key.
TEST(SideWordCount, GoalsDefaultsAndFailures) {
  EXPECT_EQ(read_value<WritingGoals>("{}"), WritingGoals{});
  EXPECT_EQ(read_value<WritingGoals>("[]"), WritingGoals{});
  EXPECT_EQ(read_value<WritingGoals>(R"([null,9000,["b"]])"), (WritingGoals{std::nullopt, 9000, {"b"}}));
  expect_value_failures<WritingGoals>({
      {R"({"manuscriptBoardIds":null})", "invalid type: null, expected a sequence"},
      {R"("goals")", R"(invalid type: string "goals", expected struct WritingGoals)"},
  });
}

TEST(SideWordCount, ContextArgument) {
  // The outer optional tells "no context given" from "a context with nothing set": a missing or
  // null argument gives nullopt, while {} and [] give a present context whose members are absent.
  struct Case {
    std::string_view args;
    std::optional<WordCountContext> expected;
  };
  const Case cases[] = {
      {"{}", std::nullopt},
      {R"({"context":null})", std::nullopt},
      {R"({"context":{}})", WordCountContext{}},
      {R"({"context":[]})", WordCountContext{}},
      {R"({"context":{"cardId":"c","CardId":"x","selectionText":""}})", WordCountContext{std::nullopt, "c", ""}},
      {R"({"context":["b",null,"some words"]})", WordCountContext{"b", std::nullopt, "some words"}},
  };
  for (const auto& c : cases) {
    auto args = args_of(c.args);
    auto got = command_arg_word_count_context({"get_word_count_snapshot", "context", &args});
    ASSERT_TRUE(got.ok()) << c.args << ": " << got.message();
    EXPECT_EQ(*got, c.expected) << c.args;
  }
  auto args = args_of(R"({"context":"card"})");
  auto refused = command_arg_word_count_context({"get_word_count_snapshot", "context", &args});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "invalid args `context` for command `get_word_count_snapshot`: "
                               R"(invalid type: string "card", expected struct WordCountContext)");
  // With two wrong members just the first is reported: boardId before cardId, and cardId before
  // selectionText.
  expect_value_failures<WordCountContext>({
      {R"({"cardId":42,"selectionText":false})", "invalid type: integer `42`, expected a string"},
      {R"({"boardId":true,"cardId":42})", "invalid type: boolean `true`, expected a string"},
      {R"(["a","b","c","d"])", "invalid length 4, expected fewer elements in array"},
  });
}

// Checks writing alone. An absent goal is written as null so the key is present either way, and
// wordsToday may be negative, as when more words were removed than added.
TEST(SideWordCount, SnapshotAnswer) {
  EXPECT_EQ(json::to_compact(WordCountSnapshot{120, 80000, 0, std::nullopt, false}),
            R"({"wordsToday":120,"total":80000,"selectionWords":0,"dailyGoalWords":null,"showDailyGoalProgress":false})");
  EXPECT_EQ(json::to_compact(WordCountSnapshot{-3, 1, 2, 500, true}),
            R"({"wordsToday":-3,"total":1,"selectionWords":2,"dailyGoalWords":500,"showDailyGoalProgress":true})");
}

}  // namespace
}  // namespace norvi::records
