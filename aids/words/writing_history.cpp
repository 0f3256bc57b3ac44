/*
 * Keeps the days and sessions of the word-count state in step with each change of the project
 * total. A recorded change either extends the session that ended at the last write or opens one,
 * then the day's end and net words are recomputed from its start. The link between `last_write_at`
 * and a session is the equality of their time texts, so both must be written from the same string.
 * The functions that change the history sort the days again before returning, and the queries only
 * read the state.
 */
#include "aids/words/writing_history.hpp"

#include <algorithm>

#include "aids/words/timestamps.hpp"

namespace norvi::aids {

namespace {

using records::WordCountState;
using records::WritingDay;
using records::WritingSession;

// One more than an hour because the test is strict: a gap of 3,600,000 ms still continues the
// session, 3,600,001 does not.
constexpr std::int64_t kSessionGapMs = 3'600'001;  // a change less than this after the last continues

// Whether a change at `now` continues the session of the last write. A last write later than
// now by more than the clock tolerance (written on a machine whose clock ran ahead, or one from
// the future) starts a new session on today's date: continuing it would write this machine's
// counts into a day that is not today.
bool within_session_gap(const std::optional<std::string>& last, std::string_view now) {
  // No last write, or a time that cannot be read, counts as no running session.
  if (!last) return false;
  const auto then = parse_iso_timestamp_ms(*last);
  const auto at = parse_iso_timestamp_ms(now);
  if (!then || !at) return false;
  const std::int64_t gap = *at - *then;
  return gap >= -kSessionClockToleranceMs && gap < kSessionGapMs;
}

// Both pointers lead into the vectors searched, so they hold only until days or sessions are added
// or sorted.
struct SessionPlace {
  WritingDay* day = nullptr;
  WritingSession* session = nullptr;
};

// The first day, in list order, holding a session that ended at `at`, and that session.
SessionPlace session_ending_at(std::vector<WritingDay>& days, std::string_view at) {
  for (WritingDay& day : days) {
    for (WritingSession& session : day.sessions) {
      if (session.ended_at == at) return {&day, &session};
    }
  }
  return {};
}

const WritingDay* day_with_session_ending_at(const std::vector<WritingDay>& days, std::string_view at) {
  for (const WritingDay& day : days) {
    for (const WritingSession& session : day.sessions) {
      if (session.ended_at == at) return &day;
    }
  }
  return nullptr;
}

// The day of that date; a new one that starts at the total before the change when none exists.
WritingDay& day_for(std::vector<WritingDay>& days, const std::string& date, std::int64_t change, std::int64_t total) {
  for (WritingDay& day : days) {
    if (day.date == date) return day;
  }
  // The start is worked back from the change: 50 words reaching a total of 1050 start the day at
  // 1000. The reference returned is valid until the next insertion or sort.
  days.push_back(WritingDay{date, total - change, total, change, false, {}});
  return days.back();
}

void sort_days(std::vector<WritingDay>& days) {
  // ISO dates compare as text in time order. The stable sort keeps days of equal date in their
  // order, on which `history_total` depends to choose between them.
  std::stable_sort(days.begin(), days.end(), [](const WritingDay& a, const WritingDay& b) { return a.date < b.date; });
}

WritingDay* day_of_date(std::vector<WritingDay>& days, std::string_view date) {
  for (WritingDay& day : days) {
    if (day.date == date) return &day;
  }
  return nullptr;
}

}  // namespace

WordCountState record_writing_activity(WordCountState state, std::int64_t change, std::int64_t total,
                                       std::string_view now, const std::optional<std::string>& board_id) {
  // Kept before the overwrite below, since the gap and the session lookup both need the earlier
  // time.
  const std::optional<std::string> previous = state.last_write_at;
  state.last_write_at = std::string(now);
  if (change == 0) return state;

  if (within_session_gap(previous, now)) {
    // A session stays on its day past midnight: one that ended at 23:50 and goes on at 00:10 still
    // adds to the earlier day.
    if (SessionPlace running = session_ending_at(state.days, *previous); running.session != nullptr) {
      running.session->ended_at = std::string(now);
      running.session->net_words += change;
      if (board_id) running.session->board_id = board_id;
    } else {
      // Reached when no session ended at the last write, as after a change of 0, which moves
      // `last_write_at` alone. The new session then starts at that write and belongs to its day.
      WritingDay& day = day_for(state.days, day_key(*previous), change, total);
      day.sessions.push_back(WritingSession{*previous, std::string(now), change, board_id});
    }
    // Searched again by the new end time, which serves both branches above. Net words come from
    // the total, not from adding up changes: start 1000 and total 1050 give 50.
    if (SessionPlace ended = session_ending_at(state.days, now); ended.day != nullptr) {
      ended.day->end_words = total;
      ended.day->net_words = total - ended.day->start_words;
    }
  } else {
    WritingDay& day = day_for(state.days, day_key(now), change, total);
    day.end_words = total;
    day.net_words = total - day.start_words;
    day.sessions.push_back(WritingSession{std::string(now), std::string(now), change, board_id});
  }
  sort_days(state.days);
  // Sorting may have moved the days, so the day is looked up afresh instead of through an earlier
  // reference.
  if (const WritingDay* day = day_with_session_ending_at(state.days, now); day != nullptr) {
    state.day_baseline_words = day->start_words;
  }
  return state;
}

TodaysDay todays_day(const WordCountState& state, std::string_view now) {
  if (within_session_gap(state.last_write_at, now)) {
    if (const WritingDay* day = day_with_session_ending_at(state.days, *state.last_write_at); day != nullptr) {
      return {day->date, day};
    }
  }
  // Also reached within the gap when no session ended exactly at the last write.
  TodaysDay today{day_key(now)};
  for (const WritingDay& day : state.days) {
    if (day.date == today.date) {
      today.day = &day;
      break;
    }
  }
  return today;
}

std::int64_t words_today(const WordCountState& state, std::string_view now) {
  const TodaysDay today = todays_day(state, now);
  return today.day != nullptr ? today.day->net_words : 0;
}

std::int64_t history_total(const WordCountState& state, std::string_view now) {
  const std::string today = todays_day(state, now).date;
  const WritingDay* latest = nullptr;
  for (const WritingDay& day : state.days) {
    if (day.date > today) continue;
    // The whole list is scanned, so the answer does not rely on the days being sorted by date.
    if (latest == nullptr || day.date >= latest->date) latest = &day;
  }
  if (latest != nullptr) return latest->end_words;
  return state.day_baseline_words.value_or(0);
}

WordCountState mark_import_day(WordCountState state, std::string_view date, std::int64_t start_words,
                               std::int64_t end_words) {
  if (WritingDay* day = day_of_date(state.days, date); day != nullptr) {
    // Only the numbers and the flag change; sessions already on the day stay.
    day->import_flag = true;
    day->start_words = start_words;
    day->end_words = end_words;
    day->net_words = end_words - start_words;
  } else {
    state.days.push_back(WritingDay{std::string(date), start_words, end_words, end_words - start_words, true, {}});
  }
  sort_days(state.days);
  return state;
}

WordCountState mark_import_into_day(WordCountState state, std::string_view date, std::int64_t words_before,
                                    std::int64_t words_after) {
  const std::int64_t imported = words_after - words_before;
  // Raising both ends leaves net words alone: with 500 imported, a day of 900 to 1000 becomes 1400
  // to 1500, still 100 written.
  const auto raise = [imported](WritingDay& day) {
    day.start_words += imported;
    day.end_words += imported;
  };
  WritingDay* running = nullptr;
  // Found by the last write alone, however long ago it was.
  if (state.last_write_at) running = session_ending_at(state.days, *state.last_write_at).day;
  if (running != nullptr) {
    raise(*running);
    if (state.day_baseline_words) state.day_baseline_words = running->start_words;
  }
  if (WritingDay* day = day_of_date(state.days, date); day != nullptr) {
    // When both are the same day it has been raised above, and a second raise would count the
    // import twice.
    if (day != running) raise(*day);
    day->import_flag = true;
  } else {
    state.days.push_back(WritingDay{std::string(date), words_after, words_after, 0, true, {}});
  }
  sort_days(state.days);
  return state;
}

// Only the days are merged; `last_write_at` and the baseline stay as they were.
WordCountState merge_writing_history(WordCountState state, const std::vector<WritingDay>& days) {
  for (const WritingDay& incoming : days) {
    if (WritingDay* day = day_of_date(state.days, incoming.date); day != nullptr) {
      // Days of 100 to 300 and 200 to 450 merge into 100 to 450, with net words recomputed as 350.
      day->start_words = std::min(day->start_words, incoming.start_words);
      day->end_words = std::max(day->end_words, incoming.end_words);
      day->net_words = day->end_words - day->start_words;
      day->import_flag = day->import_flag || incoming.import_flag;
      day->sessions.insert(day->sessions.end(), incoming.sessions.begin(), incoming.sessions.end());
    } else {
      // A date that occurs again later in `days` is merged into this entry.
      state.days.push_back(incoming);
    }
  }
  sort_days(state.days);
  return state;
}

}  // namespace norvi::aids
