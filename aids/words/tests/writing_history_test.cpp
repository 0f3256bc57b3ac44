/*
 * Checks timestamp conversion and the writing history built on it. Each recording call takes a
 * state, the change in words, the new total and the time, and returns the next state, so the tests
 * thread one state through a series of calls. The time since the last write decides whether a
 * change extends the running session or opens another, and a running session keeps its words on
 * the day it began. The remaining tests cover clocks that disagree, days merged from elsewhere,
 * and imports, which must not pass for writing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "aids/words/timestamps.hpp"
#include "aids/words/writing_history.hpp"

namespace norvi::aids {
namespace {

using records::WordCountState;
using records::WritingDay;
using records::WritingSession;

TEST(Timestamps, FormatAcrossTheEpoch) {
  EXPECT_EQ(format_iso_timestamp_ms(0), "1970-01-01T00:00:00.000Z");
  // Times before 1970 must round down to the earlier day; rounding toward zero would put this one
  // on 1 January 1970.
  EXPECT_EQ(format_iso_timestamp_ms(-1), "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(format_iso_timestamp_ms(1'709'251'200'123), "2024-03-01T00:00:00.123Z");
  // 2000 is a leap year although it is a century, because it divides by 400.
  EXPECT_EQ(format_iso_timestamp_ms(951'782'400'000), "2000-02-29T00:00:00.000Z");
}

TEST(Timestamps, ParseIsLenientAfterTheSecondsAndStrictAtTheFixedPositions) {
  const std::int64_t base = 1'709'251'200'000;  // 2024-03-01T00:00:00Z
  // An offset such as "+02:00" is not applied: the clock reading is taken as it stands. Day 31 of
  // February 2024 runs on to 2 March, one day past the base.
  struct Case {
    std::string text;
    std::optional<std::int64_t> ms;
  } cases[] = {
      {"2024-03-01T00:00:00.123Z", base + 123},
      {"2024-03-01T00:00:00", base},
      {"2024-03-01T00:00:00+02:00", base},
      {"2024-03-01T00:00:00.1Z", base},  // 22 bytes: the fraction is not read
      {"2024-03-01 00:00:00.000Z", std::nullopt},
      {"2024-03-01T00:00", std::nullopt},
      {"2024-03-01T0x:00:00.000Z", std::nullopt},
      {"2024-03-01T00:00:00.1x3Z", std::nullopt},
      {"2024-02-31T00:00:00.000Z", base + 86'400'000},  // not range-checked
      {"+024-03-01T00:00:00.000Z", days_from_civil(24, 3, 1) * 86'400'000},
      {"20-4-03-01T00:00:00.000Z", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_iso_timestamp_ms(c.text), c.ms) << c.text;
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  // Month 13 carries over into January of the next year.
  EXPECT_EQ(days_from_civil(2024, 13, 1), days_from_civil(2025, 1, 1));
  EXPECT_THAT(now_iso_timestamp(), ::testing::MatchesRegex("2[0-9]{3}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\\.[0-9]{3}Z"));
}

TEST(WritingHistory, OneHourContinuesASessionAndAMillisecondMoreStartsAnother) {
  WordCountState state;
  // The day's start is the new total less the change: 110 - 10 = 100.
  state = record_writing_activity(state, 10, 110, "2026-01-12T10:00:00.000Z", std::string("b1"));
  state = record_writing_activity(state, 5, 115, "2026-01-12T11:00:00.000Z", std::nullopt);
  // This is 3,600,001 ms after the previous write, so the session of 10 + 5 words is closed and a
  // second one opens on the same day.
  state = record_writing_activity(state, 3, 118, "2026-01-12T12:00:00.001Z", std::nullopt);
  ASSERT_EQ(state.days.size(), 1u);
  const WritingDay& day = state.days[0];
  EXPECT_EQ(day.start_words, 100);
  EXPECT_EQ(day.end_words, 118);
  EXPECT_EQ(day.net_words, 18);
  ASSERT_EQ(day.sessions.size(), 2u);
  EXPECT_EQ(day.sessions[0], (WritingSession{"2026-01-12T10:00:00.000Z", "2026-01-12T11:00:00.000Z", 15, "b1"}));
  EXPECT_EQ(day.sessions[1].net_words, 3);
  EXPECT_EQ(state.last_write_at, "2026-01-12T12:00:00.001Z");
  EXPECT_EQ(state.day_baseline_words, 100);
}

TEST(WritingHistory, ASessionAcrossMidnightStaysOnItsFirstDay) {
  WordCountState state;
  state = record_writing_activity(state, 50, 1050, "2026-01-12T23:40:00.000Z", std::nullopt);
  // Thirty minutes after the last write the session is still running, so the 20 words go to 12
  // January and no day is made for the 13th.
  state = record_writing_activity(state, 20, 1070, "2026-01-13T00:10:00.000Z", std::nullopt);
  ASSERT_EQ(state.days.size(), 1u);
  EXPECT_EQ(state.days[0].date, "2026-01-12");
  EXPECT_EQ(state.days[0].net_words, 70);
  EXPECT_EQ(state.days[0].end_words, 1070);
  ASSERT_EQ(state.days[0].sessions.size(), 1u);
  EXPECT_EQ(state.days[0].sessions[0].net_words, 70);
  // Exactly one hour after the last write the session still counts as running and its day answers
  // for today. A millisecond later today is the 13th, which has no words.
  EXPECT_EQ(words_today(state, "2026-01-13T01:10:00.000Z"), 70);
  EXPECT_EQ(words_today(state, "2026-01-13T01:10:00.001Z"), 0);
}

TEST(WritingHistory, ChangesOfZeroNegativeAndWithoutARunningSession) {
  WordCountState state;
  // A change of zero makes no day or session but still moves the last write, which the next step
  // relies on.
  state = record_writing_activity(state, 0, 500, "2026-01-12T09:00:00.000Z", std::nullopt);
  EXPECT_TRUE(state.days.empty());
  EXPECT_EQ(state.last_write_at, "2026-01-12T09:00:00.000Z");

  // Within the hour of lastWriteAt but no session ends there: a session from then to now.
  state = record_writing_activity(state, -30, 470, "2026-01-12T09:20:00.000Z", std::nullopt);
  ASSERT_EQ(state.days.size(), 1u);
  // 470 - (-30) = 500: the start is worked out the same way when words were removed.
  EXPECT_EQ(state.days[0].start_words, 500);
  EXPECT_EQ(state.days[0].net_words, -30);
  EXPECT_EQ(state.days[0].sessions.at(0).started_at, "2026-01-12T09:00:00.000Z");

  // An unreadable lastWriteAt starts a new session.
  state.last_write_at = "yesterday";
  state = record_writing_activity(state, 4, 474, "2026-01-12T09:21:00.000Z", std::nullopt);
  EXPECT_EQ(state.days[0].sessions.size(), 2u);
}

// A project received from a machine whose last write lies ahead of this clock: the day of that
// write, and a change here `ahead` milliseconds before it.
TEST(WritingHistory, ALastWriteInTheFutureContinuesOnlyWithinTheClockTolerance) {
  const std::string last = "2027-03-16T01:00:00+09:00";  // read as 2027-03-16T01:00:00
  const std::int64_t last_ms = *parse_iso_timestamp_ms(last);
  // The start is 0 and the end 50,000, so a continued session must reach 50,007 after seven more
  // words.
  const WritingDay theirs{"2027-03-15", 0, 50'000, 50'000, false,
                          {WritingSession{"2027-03-15T23:30:00+09:00", last, 50'000, std::nullopt}}};
  struct Case {
    const char* what;
    std::int64_t ahead;
    bool continues;
  } cases[] = {
      {"at the same time", 0, true},
      {"within the tolerance", kSessionClockToleranceMs, true},
      {"a millisecond beyond it", kSessionClockToleranceMs + 1, false},
      {"months ahead", 76LL * 86'400'000, false},
  };
  for (const Case& c : cases) {
    WordCountState state;
    state.days = {theirs};
    state.last_write_at = last;
    state.day_baseline_words = 0;
    // A larger `ahead` puts this machine's clock further before the received last write.
    const std::string now = format_iso_timestamp_ms(last_ms - c.ahead);
    EXPECT_EQ(words_today(state, now), c.continues ? 50'000 : 0) << c.what;
    const WordCountState after = record_writing_activity(state, 7, 50'007, now, std::nullopt);
    // The last write is set back to this clock's time even though the stored one was later.
    EXPECT_EQ(after.last_write_at, now) << c.what;
    if (c.continues) {
      ASSERT_EQ(after.days.size(), 1u) << c.what;
      EXPECT_EQ(after.days[0].net_words, 50'007) << c.what;
      // The checks below apply to a newly opened session only.
      continue;
    }
    // A new session on today's date; the received day is left as it was.
    ASSERT_EQ(after.days.size(), 2u) << c.what;
    // Days are kept in date order, so the new day's place depends on the case. 76 days before the
    // last write is 2026-12-30, which sorts ahead of 2027-03-15, while a time still on 16 March
    // sorts behind it.
    const bool today_first = after.days[0].date != theirs.date;
    const WritingDay& today = after.days[today_first ? 0 : 1];
    EXPECT_EQ(today.date, now.substr(0, 10)) << c.what;
    EXPECT_EQ(today.net_words, 7) << c.what;
    EXPECT_EQ(today.sessions, (std::vector{WritingSession{now, now, 7, std::nullopt}})) << c.what;
    EXPECT_EQ(after.days[today_first ? 1 : 0], theirs) << c.what;
    // 50,007 - 7: the received words lie below the new day's start and do not count as written
    // today.
    EXPECT_EQ(after.day_baseline_words, 50'000) << c.what;
    EXPECT_EQ(words_today(after, now), 7) << c.what;
  }
}

// Today's words and the history's total at one moment, among days received from elsewhere: a day
// dated after today's (a machine whose clock runs ahead) is taken for neither.
TEST(WritingHistory, DaysAfterTodaysCountForNeitherTodayNorTheTotal) {
  const std::string now = "2026-06-10T12:00:00.000Z";
  const WritingDay past{"2026-06-09", 100, 400, 300, false, {}};
  const WritingDay today{"2026-06-10", 400, 450, 50, false, {}};
  const WritingDay tomorrow{"2026-06-11", 450, 900, 450, false, {}};
  const WritingDay far{"2031-01-01", 900, 5000, 4100, false,
                       {WritingSession{"2031-01-01T08:00:00.000Z", "2031-01-01T09:00:00.000Z", 4100, std::nullopt}}};
  // A session begun before midnight and still running holds its first day.
  const WritingDay running{"2026-06-09", 100, 420, 320, false,
                           {WritingSession{"2026-06-09T23:30:00.000Z", "2026-06-10T11:30:00.000Z", 320, std::nullopt}}};
  struct Case {
    const char* what;
    std::vector<WritingDay> days;
    std::optional<std::string> last_write_at;
    std::int64_t words_today;
    std::int64_t total;
  };
  // The total is the end count of the latest day not after today, wherever it stands in the list.
  // "tomorrow listed first" would give 900 if the last date won, but must give 400.
  const Case cases[] = {
      {"a past day only", {past}, std::nullopt, 0, 400},
      {"a past day and today", {past, today}, std::nullopt, 50, 450},
      {"tomorrow after today", {past, today, tomorrow}, std::nullopt, 50, 450},
      {"tomorrow listed first", {tomorrow, past}, std::nullopt, 0, 400},
      {"a day far ahead, its last write with it", {past, far}, "2031-01-01T09:00:00.000Z", 0, 400},
      {"days ahead only: the baseline", {tomorrow, far}, std::nullopt, 0, 77},
      {"a session running since yesterday", {running, tomorrow}, "2026-06-10T11:30:00.000Z", 320, 420},
  };
  for (const Case& c : cases) {
    WordCountState state;
    state.days = c.days;
    state.last_write_at = c.last_write_at;
    // A value that matches no day's count, so a total of 77 can come only from the baseline.
    state.day_baseline_words = 77;
    EXPECT_EQ(words_today(state, now), c.words_today) << c.what;
    EXPECT_EQ(history_total(state, now), c.total) << c.what;
  }
}

TEST(WritingHistory, ImportDaysAndMerging) {
  WordCountState state;
  state = record_writing_activity(state, 20, 220, "2026-01-12T09:00:00.000Z", std::nullopt);
  // The given totals replace the day's 200 to 220, so the net becomes 1500 - 1000, while the
  // recorded session stays.
  state = mark_import_day(state, "2026-01-12", 1000, 1500);
  EXPECT_EQ(state.days[0].net_words, 500);
  EXPECT_TRUE(state.days[0].import_flag);
  EXPECT_EQ(state.days[0].sessions.size(), 1u);

  // An earlier date goes in front of the existing day, not at the end.
  state = mark_import_day(state, "2025-12-01", 0, 10);
  EXPECT_EQ(state.days[0].date, "2025-12-01");

  // Merging takes the lower start and the higher end: 100 from here and 1500 from the import give
  // 1400. The net of 0 given here is ignored, and the sessions of both sides are kept.
  WritingDay widening{"2026-01-12", 100, 1400, 0, false, {WritingSession{"a", "b", 3, std::nullopt}}};
  WritingDay fresh{"2024-05-05", 10, 20, 99, false, {}};
  // `fresh` is passed twice on purpose: the first adds a new day, the second merges into it.
  state = merge_writing_history(state, {widening, fresh, fresh});
  ASSERT_EQ(state.days.size(), 3u);
  EXPECT_EQ(state.days[0].date, "2024-05-05");
  EXPECT_EQ(state.days[0].net_words, 10);  // merged with itself: recomputed from start and end
  const WritingDay& merged = state.days[2];
  EXPECT_EQ(merged.start_words, 100);
  EXPECT_EQ(merged.end_words, 1500);
  EXPECT_EQ(merged.net_words, 1400);
  EXPECT_TRUE(merged.import_flag);
  EXPECT_EQ(merged.sessions.size(), 2u);

  WordCountState only_new = merge_writing_history(WordCountState{}, {fresh});
  EXPECT_EQ(only_new.days.at(0).net_words, 99);  // a new day keeps the net it was given
}

TEST(WritingHistory, AnImportIntoTheProjectKeepsTheDaysWritingAndCountsNoneOfItsOwn) {
  const std::string now = "2026-01-12T09:30:00.000Z";
  struct Case {
    const char* what;
    std::vector<WritingDay> days;
    std::optional<std::string> last_write_at;
    // The totals around the import, then the start, end and net expected of today. An import of
    // 150 words raises both ends of a written day by 150, as in 1000 to 1150, so the net stays
    // 348. A day without writing gets its start and end at the new total.
    std::int64_t before, after;
    std::int64_t today_start, today_end, today_net;
  } cases[] = {
      {"writing today, session running",
       {{"2026-01-12", 1000, 1348, 348, false, {WritingSession{"2026-01-12T09:00:00.000Z", "2026-01-12T09:20:00.000Z", 348, std::nullopt}}}},
       "2026-01-12T09:20:00.000Z", 1348, 1498, 1150, 1498, 348},
      {"writing today, session over",
       {{"2026-01-12", 1000, 1348, 348, false, {WritingSession{"2026-01-12T06:00:00.000Z", "2026-01-12T06:20:00.000Z", 348, std::nullopt}}}},
       "2026-01-12T06:20:00.000Z", 1348, 1498, 1150, 1498, 348},
      {"nothing written today", {{"2026-01-11", 0, 900, 900, false, {}}}, std::nullopt, 900, 1050, 1050, 1050, 0},
      {"an import that removes nothing adds nothing", {}, std::nullopt, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    WordCountState state;
    state.days = c.days;
    state.last_write_at = c.last_write_at;
    state = mark_import_into_day(state, "2026-01-12", c.before, c.after);
    // The import day has the latest date in every case, so it is the last entry, even where the
    // import had to create it.
    const WritingDay& today = state.days.back();
    EXPECT_EQ(today.date, "2026-01-12") << c.what;
    EXPECT_EQ(today.start_words, c.today_start) << c.what;
    EXPECT_EQ(today.end_words, c.today_end) << c.what;
    EXPECT_EQ(today.net_words, c.today_net) << c.what;
    EXPECT_TRUE(today.import_flag) << c.what;
    EXPECT_EQ(words_today(state, now), c.today_net) << c.what;
  }

  // Writing after the import counts from the raised start: 12 more words make 360.
  WordCountState state;
  state = record_writing_activity(state, 348, 1348, "2026-01-12T09:00:00.000Z", std::nullopt);
  state = mark_import_into_day(state, "2026-01-12", 1348, 1498);
  // The baseline moves with the day's start: 1348 - 348 = 1000, plus the 150 imported words.
  EXPECT_EQ(state.day_baseline_words, 1150);
  state = record_writing_activity(state, 12, 1510, "2026-01-12T09:10:00.000Z", std::nullopt);
  // 1510 - 1150, the same as 348 + 12.
  EXPECT_EQ(words_today(state, "2026-01-12T09:10:00.000Z"), 360);

  // A session that ran past midnight keeps its day's count, and today starts with none written.
  WordCountState late;
  late = record_writing_activity(late, 50, 550, "2026-01-11T23:40:00.000Z", std::nullopt);
  late = mark_import_into_day(late, "2026-01-12", 550, 800);
  // Half an hour after 23:40 the session still runs, so its 50 words are shown although the import
  // has given 12 January an entry of its own.
  EXPECT_EQ(words_today(late, "2026-01-12T00:10:00.000Z"), 50);
  late = record_writing_activity(late, 20, 820, "2026-01-12T00:10:00.000Z", std::nullopt);
  // The 20 words joined the running session on 11 January.
  EXPECT_EQ(words_today(late, "2026-01-12T00:10:00.000Z"), 70);
  // More than an hour after the last write, 12 January answers for itself, and it holds nothing
  // but the import.
  EXPECT_EQ(words_today(late, "2026-01-12T02:00:00.000Z"), 0);
}

}  // namespace
}  // namespace norvi::aids
