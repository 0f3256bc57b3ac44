#pragma once

// The writing history kept in the word-count state: every change of the project's word total
// joins a writing session, sessions are grouped into UTC days. A change continues the running
// session when it comes at most one hour after the latest recorded change. Each rule works on
// a copy of the state and answers it; the caller writes the side file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/side_word_count.hpp"

namespace norvi::aids {

// A change continues the running session when it comes less than an hour after `lastWriteAt`,
// and not more than this much before it: a `lastWriteAt` further in the future starts a new
// session on today's date and leaves the stored days as they are.
inline constexpr std::int64_t kSessionClockToleranceMs = 5 * 60 * 1000;

// A change of `change` words bringing the project total to `total` at `now`, attributed to the
// board when one is given. `lastWriteAt` moves to `now` even for a change of 0.
records::WordCountState record_writing_activity(records::WordCountState state, std::int64_t change,
                                                std::int64_t total, std::string_view now,
                                                const std::optional<std::string>& board_id);

// The day whose writing counts as today's at `now`: the running session's day while it runs (by
// the rule of the session gap above), else the day dated the UTC date of `now`. Its date either
// way, and the day itself when the history holds it. Today's words and the project's total both
// ask it, so that a day dated after it (received from a machine whose clock runs ahead) is never
// taken for today's.
struct TodaysDay {
  std::string date;
  const records::WritingDay* day = nullptr;  // into the state asked
};
TodaysDay todays_day(const records::WordCountState& state, std::string_view now);

// The words written today: the net words of today's day, else 0.
std::int64_t words_today(const records::WordCountState& state, std::string_view now);

// The project's total as the history holds it at `now`: the end words of the latest day not dated
// after today's day (of equal dates the later in the list), else the day's baseline, else 0.
std::int64_t history_total(const records::WordCountState& state, std::string_view now);

// The day's numbers replaced by an import's (a new day when there is none), flagged imported.
records::WordCountState mark_import_day(records::WordCountState state, std::string_view date,
                                        std::int64_t start_words, std::int64_t end_words);

// An import into a project that holds writing of its own: the imported words raise the start
// and the end of the day of `date` and of the running session's day alike, so that the words
// written on them stay what they were and the import counts as none written; a day of `date`
// is added, with nothing written, when there is none. The day of `date` is flagged imported.
records::WordCountState mark_import_into_day(records::WordCountState state, std::string_view date,
                                             std::int64_t words_before, std::int64_t words_after);

// Days brought in from elsewhere merged into the history: a day already present widens to the
// smaller start and the larger end and takes the incoming sessions after its own; a new day
// joins as given.
records::WordCountState merge_writing_history(records::WordCountState state,
                                              const std::vector<records::WritingDay>& days);

}  // namespace norvi::aids
