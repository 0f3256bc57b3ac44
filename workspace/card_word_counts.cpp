#include "workspace/card_word_counts.hpp"

#include <algorithm>
#include <variant>

#include "core/model/text_rules.hpp"

namespace norvi::workspace::detail {

std::int64_t count_card_words(const model::Card& card, const records::WordCountSettings& settings) {
  std::int64_t words = 0;
  if (settings.count_title) words += model::count_words(card.title);
  if (settings.count_body) words += card.body.empty() ? card.body_word_count : model::count_words(card.body);
  for (const std::string& key : settings.count_field_keys) {
    auto found = card.fields.find(key);
    if (found == card.fields.end()) continue;
    if (const auto* text = std::get_if<std::string>(&found->second)) {
      words += model::count_words(*text);
    } else if (const auto* items = std::get_if<std::vector<std::string>>(&found->second)) {
      for (const std::string& item : *items) words += model::count_words(item);
    }
  }
  return words;
}

std::int64_t sum_card_words(const model::Project& project, const records::WordCountSettings& settings) {
  std::int64_t total = 0;
  for (const model::Card& card : project.cards) total += count_card_words(card, settings);
  return total;
}

std::optional<std::string> first_board_holding(const model::Project& project, std::string_view card_id) {
  for (const model::Board& board : project.boards) {
    if (board.contains_card(card_id)) return board.id;
  }
  return std::nullopt;
}

namespace {

constexpr std::int64_t kSessionGapMs = 3'600'000;

std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// A signed decimal in text[from, to): an optional sign, then digits only.
std::optional<std::int64_t> number_in(std::string_view text, std::size_t from, std::size_t to) {
  std::string_view part = text.substr(from, to - from);
  bool negative = false;
  if (!part.empty() && (part.front() == '+' || part.front() == '-')) {
    negative = part.front() == '-';
    part.remove_prefix(1);
  }
  if (part.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

std::optional<std::int64_t> parse_timestamp_ms(std::string_view text) {
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T') return std::nullopt;
  const auto year = number_in(text, 0, 4), month = number_in(text, 5, 7), day = number_in(text, 8, 10);
  const auto hours = number_in(text, 11, 13), minutes = number_in(text, 14, 16), seconds = number_in(text, 17, 19);
  if (!year || !month || !day || !hours || !minutes || !seconds) return std::nullopt;
  std::int64_t millis = 0;
  if (text.size() >= 23 && text[19] == '.') {
    const auto fraction = number_in(text, 20, 23);
    if (!fraction) return std::nullopt;
    millis = *fraction;
  }
  return days_from_civil(*year, *month, *day) * 86'400'000 + *hours * 3'600'000 + *minutes * 60'000 +
         *seconds * 1000 + millis;
}

records::WritingDay& day_for(records::WordCountState& state, const std::string& date, std::int64_t delta,
                             std::int64_t total) {
  for (records::WritingDay& day : state.days) {
    if (day.date == date) return day;
  }
  records::WritingDay day;
  day.date = date;
  day.start_words = total - delta;
  day.end_words = total;
  day.net_words = delta;
  state.days.push_back(std::move(day));
  return state.days.back();
}

records::WritingDay* day_with_session_ending(records::WordCountState& state, const std::string& at) {
  for (records::WritingDay& day : state.days) {
    for (const records::WritingSession& session : day.sessions) {
      if (session.ended_at == at) return &day;
    }
  }
  return nullptr;
}

}  // namespace

records::WordCountState record_writing_activity(records::WordCountState state, std::int64_t delta,
                                                std::int64_t total, const std::string& now,
                                                const std::optional<std::string>& board) {
  const std::optional<std::string> previous = state.last_write_at;
  state.last_write_at = now;
  if (delta == 0) return state;

  std::optional<std::int64_t> since;
  if (previous) {
    const auto then = parse_timestamp_ms(*previous);
    const auto current = parse_timestamp_ms(now);
    if (then && current) since = *current - *then;
  }
  if (since && *since <= kSessionGapMs) {
    if (records::WritingDay* day = day_with_session_ending(state, *previous)) {
      for (records::WritingSession& session : day->sessions) {
        if (session.ended_at != *previous) continue;
        session.ended_at = now;
        session.net_words += delta;
        if (board) session.board_id = board;
        break;
      }
    } else {
      records::WritingDay& started = day_for(state, previous->substr(0, 10), delta, total);
      started.sessions.push_back(records::WritingSession{*previous, now, delta, board});
    }
    if (records::WritingDay* day = day_with_session_ending(state, now)) {
      day->end_words = total;
      day->net_words = total - day->start_words;
    }
  } else {
    records::WritingDay& today = day_for(state, now.substr(0, 10), delta, total);
    today.end_words = total;
    today.net_words = total - today.start_words;
    today.sessions.push_back(records::WritingSession{now, now, delta, board});
  }
  std::stable_sort(state.days.begin(), state.days.end(),
                   [](const records::WritingDay& a, const records::WritingDay& b) { return a.date < b.date; });
  if (records::WritingDay* day = day_with_session_ending(state, now)) state.day_baseline_words = day->start_words;
  return state;
}

}  // namespace norvi::workspace::detail
