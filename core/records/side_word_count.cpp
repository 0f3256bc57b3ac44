/*
 * Reads the word-count file and the snapshot's context argument through the record declarations,
 * and lays a settings patch over stored settings in memory.
 */
#include "core/records/side_word_count.hpp"

#include "core/json/read.hpp"

namespace norvi::records {

Result<WordCountState> parse_word_count_state_json(std::string_view text) {
  return json::from_text<WordCountState>(text);
}

namespace {

template <class S, class G>
void put_if_given(S& setting, const std::optional<G>& given) {
  // Presence decides, not the value: a given false switches a true setting off, and a given empty
  // list replaces a filled one.
  if (given) setting = *given;
}

}  // namespace

// Works on its own copy, so the caller must keep the returned record for the patch to take effect.
WordCountSettings apply_word_count_settings_patch(WordCountSettings settings, const WordCountSettingsPatch& patch) {
  put_if_given(settings.words_per_page, patch.words_per_page);
  put_if_given(settings.count_title, patch.count_title);
  put_if_given(settings.count_body, patch.count_body);
  put_if_given(settings.count_field_keys, patch.count_field_keys);
  put_if_given(settings.daily_goal_words, patch.daily_goal_words);
  put_if_given(settings.manuscript_goal_words, patch.manuscript_goal_words);
  put_if_given(settings.manuscript_board_ids, patch.manuscript_board_ids);
  return settings;
}

Result<std::optional<WordCountContext>> command_arg_word_count_context(const json::CommandArgRequest& request) {
  return json::command_arg_optional<WordCountContext>(request);
}

}  // namespace norvi::records
