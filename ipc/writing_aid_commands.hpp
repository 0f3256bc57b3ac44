#pragma once

// The writing-aid commands of a project window: find and replace across the project, word
// counts with goals and the writing history, the project's spelling lists, the grammar-
// highlighting switches, tagging a text for grammar highlighting, and the text expansions. Each
// but tagging passes the calling window's label to one
// workspace operation; replace tells the other windows, and some record a usage event.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/side_expansions.hpp"
#include "core/records/side_find.hpp"
#include "core/records/side_spelling.hpp"
#include "core/records/side_word_count.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// --- bodies ----------------------------------------------------------------------------------

// The grammar-highlighting spans of a text (asynchronous: parsing takes a while; it needs no
// project).
Result<std::vector<records::GrammarSpan>> tag_grammar_text(const CommandContext& context, std::string text,
                                                           std::optional<bool> screenplay_dialogue);

// Asynchronous, so that a search through a long project holds no window. It answers the page-th
// (from 0) run of pageSize matches of the list of every match in the project as it is when asked
// (kFindPageSize when left out, from 1 to kFindPageSizeLimit), with the list's length and
// fingerprint; each page is searched anew. The first page counts as the search's use, and for it
// the first matches are sent to the calling window early as the event below (payload: a list of
// FindMatch).
inline constexpr std::string_view kFindInProjectFirstMatches = "find-in-project-first-matches";
inline constexpr std::uint64_t kFindPageSize = 100;
inline constexpr std::uint64_t kFindPageSizeLimit = 1000;
Result<records::FindMatchPage> find_in_project(const CommandContext& context, records::FindRequest request,
                                               std::optional<json::Usize> page, std::optional<json::Usize> page_size);
Result<records::ReplaceResult<records::WorkspaceState>> replace_in_project(const CommandContext& context,
                                                                           records::ReplaceRequest request);

Result<records::WordCountState> get_word_count_state(const CommandContext& context);
Result<records::WordCountState> set_word_count_settings(const CommandContext& context,
                                                        records::WordCountSettingsPatch settings);
Result<records::WordCountState> set_writing_goals(const CommandContext& context, records::WritingGoals goals);
// showDailyGoalProgress follows the application preference.
Result<records::WordCountSnapshot> get_word_count_snapshot(const CommandContext& context,
                                                           std::optional<records::WordCountContext> view);
Result<records::WordCountState> import_writing_history(const CommandContext& context,
                                                       std::vector<records::WritingDay> days);
Result<records::WordCountState> flag_import_day(const CommandContext& context, std::string date,
                                                std::int64_t start_words, std::int64_t end_words);

Result<records::SpellingProjectState> get_spelling_state(const CommandContext& context);
Result<records::SpellingProjectState> set_spelling_state(const CommandContext& context,
                                                         records::SpellingProjectState state,
                                                         std::optional<records::SpellingProjectState> expected);
Result<records::SpellingProjectState> learn_spelling_word(const CommandContext& context, std::string word);
Result<records::SpellingProjectState> ignore_spelling_word(const CommandContext& context, std::string word);
Result<records::GrammarHighlightingState> get_grammar_highlighting_state(const CommandContext& context);
Result<records::GrammarHighlightingState> set_grammar_highlighting_state(
    const CommandContext& context, records::GrammarHighlightingState state,
    std::optional<records::GrammarHighlightingState> expected);
Result<records::ProjectExpansionsState> get_project_expansions_state(const CommandContext& context);
Result<records::ProjectExpansionsState> set_project_expansions_state(const CommandContext& context,
                                                                     records::ProjectExpansionsState state);

// --- command functions -----------------------------------------------------------------------

constexpr CommandHandler find_in_project_command =
    &command<find_in_project, kWindow, Arg<"request", records::FindRequest>, OptArg<"page", json::Usize>,
             OptArg<"pageSize", json::Usize>>;
constexpr CommandHandler replace_in_project_command =
    &command<replace_in_project, kApp | kWindow, Arg<"request", records::ReplaceRequest>>;
constexpr CommandHandler get_word_count_state_command = &command<get_word_count_state, kWindow>;
constexpr CommandHandler set_word_count_settings_command =
    &command<set_word_count_settings, kWindow, Arg<"settings", records::WordCountSettingsPatch>>;
constexpr CommandHandler set_writing_goals_command =
    &command<set_writing_goals, kWindow, Arg<"goals", records::WritingGoals>>;
constexpr CommandHandler get_word_count_snapshot_command =
    &command<get_word_count_snapshot, kWindow, OptArg<"context", records::WordCountContext>>;
constexpr CommandHandler import_writing_history_command =
    &command<import_writing_history, kWindow, Arg<"days", std::vector<records::WritingDay>>>;
constexpr CommandHandler flag_import_day_command =
    &command<flag_import_day, kWindow, Arg<"date", std::string>, Arg<"startWords", std::int64_t>,
             Arg<"endWords", std::int64_t>>;
constexpr CommandHandler get_spelling_state_command = &command<get_spelling_state, kWindow>;
constexpr CommandHandler set_spelling_state_command =
    &command<set_spelling_state, kWindow, Arg<"state", records::SpellingProjectState>,
             OptArg<"expected", records::SpellingProjectState>>;
constexpr CommandHandler learn_spelling_word_command =
    &command<learn_spelling_word, kWindow, Arg<"word", std::string>>;
constexpr CommandHandler ignore_spelling_word_command =
    &command<ignore_spelling_word, kWindow, Arg<"word", std::string>>;
constexpr CommandHandler get_grammar_highlighting_state_command = &command<get_grammar_highlighting_state, kWindow>;
constexpr CommandHandler set_grammar_highlighting_state_command =
    &command<set_grammar_highlighting_state, kWindow, Arg<"state", records::GrammarHighlightingState>,
             OptArg<"expected", records::GrammarHighlightingState>>;
constexpr CommandHandler get_project_expansions_state_command = &command<get_project_expansions_state, kWindow>;
constexpr CommandHandler set_project_expansions_state_command =
    &command<set_project_expansions_state, kWindow, Arg<"state", records::ProjectExpansionsState>>;
constexpr CommandHandler tag_grammar_text_command =
    &command<tag_grammar_text, kNone, Arg<"text", std::string>, OptArg<"screenplayDialogue", bool>>;

}  // namespace norvi::ipc
