#pragma once

// Word counts and the writing history: the side file ".norvi/word-count.json" (WordCountState),
// the answer of a word-count snapshot, and the arguments of the word-count commands.
//
// The file is read with parse_word_count_state_json and written with json::to_pretty (no line
// feed after the closing brace); answers are json::to_compact. Every optional member of these
// records is written as null when absent, so the file always carries every key. Arguments are
// read on the value road (json::command_arg / json::from_value). Readers take every value as
// written: no clamping, no check of dates, signs or relations between members.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/args.hpp"
#include "core/json/record.hpp"
#include "core/base/result.hpp"

namespace norvi::records {

// How words are counted, and the goals. A value-initialised record holds the settings of the
// default state: 250 words per page, titles and bodies counted, no field keys, no goals, no
// manuscript boards.
struct WordCountSettings {
  std::int64_t words_per_page = 250;
  bool count_title = true;
  bool count_body = true;
  std::vector<std::string> count_field_keys;
  std::optional<std::int64_t> daily_goal_words;
  std::optional<std::int64_t> manuscript_goal_words;
  std::vector<std::string> manuscript_board_ids;
  friend bool operator==(const WordCountSettings&, const WordCountSettings&) = default;
};

// One stretch of writing within a day; times as "2026-01-12T09:30:05.042Z".
struct WritingSession {
  std::string started_at;
  std::string ended_at;
  std::int64_t net_words = 0;
  std::optional<std::string> board_id;
  friend bool operator==(const WritingSession&, const WritingSession&) = default;
};

// One calendar day of the writing history; `date` is the first ten characters of a time.
struct WritingDay {
  std::string date;
  std::int64_t start_words = 0;
  std::int64_t end_words = 0;
  std::int64_t net_words = 0;
  bool import_flag = false;
  std::vector<WritingSession> sessions;
  friend bool operator==(const WritingDay&, const WritingDay&) = default;
};

// The whole side file. A value-initialised record is the default state (no days, no last
// write, no day baseline, default settings).
struct WordCountState {
  WordCountSettings settings;
  std::vector<WritingDay> days;
  std::optional<std::string> last_write_at;
  std::optional<std::int64_t> day_baseline_words;
  friend bool operator==(const WordCountState&, const WordCountState&) = default;
};

// The answer of get_word_count_snapshot (written only).
struct WordCountSnapshot {
  std::int64_t words_today = 0;
  std::int64_t total = 0;
  std::int64_t selection_words = 0;
  std::optional<std::int64_t> daily_goal_words;
  bool show_daily_goal_progress = false;
  friend bool operator==(const WordCountSnapshot&, const WordCountSnapshot&) = default;
};

// A change of settings: each member that holds a value replaces the stored setting. Null and
// absence are alike, so a goal cannot be cleared through a patch (WritingGoals does that).
struct WordCountSettingsPatch {
  std::optional<std::int64_t> words_per_page;
  std::optional<bool> count_title;
  std::optional<bool> count_body;
  std::optional<std::vector<std::string>> count_field_keys;
  std::optional<std::int64_t> daily_goal_words;
  std::optional<std::int64_t> manuscript_goal_words;
  std::optional<std::vector<std::string>> manuscript_board_ids;
  friend bool operator==(const WordCountSettingsPatch&, const WordCountSettingsPatch&) = default;
};

// The goals as a whole: every member replaces the stored one, absent goals included.
struct WritingGoals {
  std::optional<std::int64_t> daily_goal_words;
  std::optional<std::int64_t> manuscript_goal_words;
  std::vector<std::string> manuscript_board_ids;
  friend bool operator==(const WritingGoals&, const WritingGoals&) = default;
};

// What the calling window shows, for a word-count snapshot. Never stored or written.
struct WordCountContext {
  std::optional<std::string> board_id;
  std::optional<std::string> card_id;
  std::optional<std::string> selection_text;  // "" is an empty selection, not none
  friend bool operator==(const WordCountContext&, const WordCountContext&) = default;
};

// The whole text of ".norvi/word-count.json": one WordCountState, then only white space.
Result<WordCountState> parse_word_count_state_json(std::string_view text);

// The settings with every member that the patch holds put in place, lists as a whole.
WordCountSettings apply_word_count_settings_patch(WordCountSettings settings, const WordCountSettingsPatch& patch);

// The `context` argument of get_word_count_snapshot: a missing key or null is no context at all.
Result<std::optional<WordCountContext>> command_arg_word_count_context(const json::CommandArgRequest& request);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::WordCountSettings> {
  using R = records::WordCountSettings;
  static constexpr std::string_view name = "WordCountSettings";
  static constexpr auto fields = std::tuple{
      field("wordsPerPage", &R::words_per_page),
      field("countTitle", &R::count_title),
      field("countBody", &R::count_body),
      field("countFieldKeys", &R::count_field_keys),
      field("dailyGoalWords", &R::daily_goal_words).optional().write_null(),
      field("manuscriptGoalWords", &R::manuscript_goal_words).optional().write_null(),
      field("manuscriptBoardIds", &R::manuscript_board_ids),
  };
};

template <>
struct RecordDecl<records::WritingSession> {
  using R = records::WritingSession;
  static constexpr std::string_view name = "WritingSession";
  static constexpr auto fields = std::tuple{
      field("startedAt", &R::started_at),
      field("endedAt", &R::ended_at),
      field("netWords", &R::net_words),
      field("boardId", &R::board_id).defaulted().write_null(),
  };
};

template <>
struct RecordDecl<records::WritingDay> {
  using R = records::WritingDay;
  static constexpr std::string_view name = "WritingDay";
  static constexpr auto fields = std::tuple{
      field("date", &R::date),
      field("startWords", &R::start_words),
      field("endWords", &R::end_words),
      field("netWords", &R::net_words),
      field("importFlag", &R::import_flag).defaulted(),
      field("sessions", &R::sessions).defaulted(),
  };
};

template <>
struct RecordDecl<records::WordCountState> {
  using R = records::WordCountState;
  static constexpr std::string_view name = "WordCountState";
  static constexpr auto fields = std::tuple{
      field("settings", &R::settings),
      field("days", &R::days),
      field("lastWriteAt", &R::last_write_at).optional().write_null(),
      field("dayBaselineWords", &R::day_baseline_words).optional().write_null(),
  };
};

template <>
struct RecordDecl<records::WordCountSnapshot> {
  using R = records::WordCountSnapshot;
  static constexpr std::string_view name = "WordCountSnapshot";
  static constexpr auto fields = std::tuple{
      field("wordsToday", &R::words_today),
      field("total", &R::total),
      field("selectionWords", &R::selection_words),
      field("dailyGoalWords", &R::daily_goal_words).write_null(),
      field("showDailyGoalProgress", &R::show_daily_goal_progress),
  };
};

template <>
struct RecordDecl<records::WordCountSettingsPatch> {
  using R = records::WordCountSettingsPatch;
  static constexpr std::string_view name = "WordCountSettingsPatch";
  static constexpr auto fields = std::tuple{
      field("wordsPerPage", &R::words_per_page).defaulted(),
      field("countTitle", &R::count_title).defaulted(),
      field("countBody", &R::count_body).defaulted(),
      field("countFieldKeys", &R::count_field_keys).defaulted(),
      field("dailyGoalWords", &R::daily_goal_words).defaulted(),
      field("manuscriptGoalWords", &R::manuscript_goal_words).defaulted(),
      field("manuscriptBoardIds", &R::manuscript_board_ids).defaulted(),
  };
};

template <>
struct RecordDecl<records::WritingGoals> {
  using R = records::WritingGoals;
  static constexpr std::string_view name = "WritingGoals";
  static constexpr auto fields = std::tuple{
      field("dailyGoalWords", &R::daily_goal_words).defaulted(),
      field("manuscriptGoalWords", &R::manuscript_goal_words).defaulted(),
      field("manuscriptBoardIds", &R::manuscript_board_ids).defaulted(),
  };
};

template <>
struct RecordDecl<records::WordCountContext> {
  using R = records::WordCountContext;
  static constexpr std::string_view name = "WordCountContext";
  static constexpr auto fields = std::tuple{
      field("boardId", &R::board_id).defaulted(),
      field("cardId", &R::card_id).defaulted(),
      field("selectionText", &R::selection_text).defaulted(),
  };
};

}  // namespace norvi::json
