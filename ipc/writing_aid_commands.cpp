/*
 * Carries out the writing-aid commands, nearly all by running a workspace operation inside
 * on_workspace and returning its Result. The lambdas take the workspace as a generic reference and
 * add the calling window's label to the command's own arguments. Results that count as use of a
 * feature pass through tracking on the way out, so the event follows the finished operation and a
 * failure records none. Nothing is kept here between calls: whether an event is due is decided
 * from the arguments and, for the expansions, a fresh read.
 */
#include "ipc/writing_aid_commands.hpp"

#include <fmt/format.h>

#include "aids/grammar/grammar_tagger.hpp"
#include "core/json/args.hpp"
#include "ipc/app_services.hpp"
#include "ipc/command_conventions.hpp"
#include "workspace/aid_states.hpp"
#include "workspace/find_replace.hpp"
#include "workspace/word_counts.hpp"

namespace norvi::ipc {

namespace {

// A usage event without properties, after a success.
template <class T>
Result<T> tracking(const CommandContext& context, std::string_view event, bool due, Result<T> result) {
  // The caller decides `due`; the result arrives already computed and goes back unchanged whether
  // or not an event is recorded.
  if (result && due) track_app_event(context.services, event, json::Value(json::Object{}));
  return result;
}

}  // namespace

Result<records::FindMatchPage> find_in_project(const CommandContext& context, records::FindRequest request,
                                               std::optional<json::Usize> page, std::optional<json::Usize> page_size) {
  const std::uint64_t size = page_size ? page_size->value : kFindPageSize;
  // Comes before the arithmetic because the size is a divisor below, where 0 would be a division
  // by zero. An explicit 0 or 1001 is refused and not clamped, while a missing size has already
  // become 100.
  if (size == 0 || size > kFindPageSizeLimit) {
    return json::invalid_args_error({context.command, "pageSize"},
                                    fmt::format("a page holds 1 to {} matches, not {}", kFindPageSizeLimit, size));
  }
  const std::uint64_t index = page ? page->value : 0;
  // The page's first match and its length: page 3 with size 100 starts at match 300. An index
  // whose product would not fit in 64 bits starts at UINT64_MAX instead, as wrapping round would
  // give an early run of matches under a huge page number.
  const aids::MatchRange range{index > UINT64_MAX / size ? UINT64_MAX : index * size, size};
  // The first matches of a search go to the calling window as soon as they are found.
  aids::FirstMatches first;
  // Stays empty for later pages, so only page 0 sends the early event. The lambda holds `context`
  // by reference and must not be kept beyond this call.
  if (index == 0) {
    first = [&](const std::vector<records::FindMatch>& matches) {
      context.events.emit_to(context.window_label, std::string(kFindInProjectFirstMatches), json::to_compact(matches));
    };
  }
  // Only page 0 counts as a use, so leafing on through pages 1, 2 and 3 adds no more events.
  Result<records::FindMatchPage> found =
      tracking(context, "find_in_project", index == 0, on_workspace(context, [&](auto& w) {
                 return workspace::find_in_project(w, context.window_label, request, range, first);
               }));
  if (found) {
    // Filled in here from the checked values, so the answer says page 0 and size 100 when the
    // caller left both out.
    found->page = index;
    found->page_size = size;
  }
  return found;
}

Result<records::ReplaceResult<records::WorkspaceState>> replace_in_project(const CommandContext& context,
                                                                           records::ReplaceRequest request) {
  // The replacement's result is the argument of refreshing_others, so the replacement is over
  // before the other windows are told.
  return refreshing_others(context, on_workspace(context, [&](auto& w) {
                             return workspace::replace_in_project(w, context.window_label, request);
                           }));
}

Result<records::WordCountState> get_word_count_state(const CommandContext& context) {
  return on_workspace(context, [&](auto& w) { return workspace::get_word_count_state(w, context.window_label); });
}

Result<records::WordCountState> set_word_count_settings(const CommandContext& context,
                                                        records::WordCountSettingsPatch settings) {
  // A patch counts as goal use when it carries either goal, whether or not the number differs from
  // the stored one; a patch with other settings alone records nothing.
  const bool sets_goal = settings.daily_goal_words.has_value() || settings.manuscript_goal_words.has_value();
  return tracking(context, "goal_used", sets_goal, on_workspace(context, [&](auto& w) {
                    return workspace::set_word_count_settings(w, context.window_label, settings);
                  }));
}

Result<records::WordCountState> set_writing_goals(const CommandContext& context, records::WritingGoals goals) {
  // Goals are the whole request here, so a success is recorded even when it sets the same goals
  // again.
  return tracking(context, "goal_used", true, on_workspace(context, [&](auto& w) {
                    return workspace::set_writing_goals(w, context.window_label, goals);
                  }));
}

Result<records::WordCountSnapshot> get_word_count_snapshot(const CommandContext& context,
                                                           std::optional<records::WordCountContext> view) {
  // A missing view becomes a default-constructed WordCountContext, so the workspace operation
  // needs no case for its absence.
  Result<records::WordCountSnapshot> snapshot = on_workspace(context, [&](auto& w) {
    return workspace::get_word_count_snapshot(w, context.window_label, view.value_or(records::WordCountContext{}));
  });
  // The preference overrides the flag that came with the snapshot. With no preference store, or
  // when reading it fails, that flag stays and the command still succeeds.
  if (snapshot && context.services.preferences) {
    if (auto preferences = context.services.preferences->get()) {
      snapshot->show_daily_goal_progress = preferences->show_daily_goal_in_status_bar;
    }
  }
  return snapshot;
}

Result<records::WordCountState> import_writing_history(const CommandContext& context,
                                                       std::vector<records::WritingDay> days) {
  return on_workspace(context,
                      [&](auto& w) { return workspace::import_writing_history(w, context.window_label, days); });
}

Result<records::WordCountState> flag_import_day(const CommandContext& context, std::string date,
                                                std::int64_t start_words, std::int64_t end_words) {
  return on_workspace(context, [&](auto& w) {
    return workspace::flag_import_day(w, context.window_label, date, start_words, end_words);
  });
}

Result<records::SpellingProjectState> get_spelling_state(const CommandContext& context) {
  return on_workspace(context, [&](auto& w) { return workspace::get_spelling_state(w, context.window_label); });
}

Result<records::SpellingProjectState> set_spelling_state(const CommandContext& context,
                                                         records::SpellingProjectState state,
                                                         std::optional<records::SpellingProjectState> expected) {
  // `expected` is handed on even when it is absent; what it means for the write is left to the
  // workspace operation.
  return on_workspace(context,
                      [&](auto& w) { return workspace::set_spelling_state(w, context.window_label, state, expected); });
}

Result<records::SpellingProjectState> learn_spelling_word(const CommandContext& context, std::string word) {
  return on_workspace(context, [&](auto& w) { return workspace::learn_spelling_word(w, context.window_label, word); });
}

Result<records::SpellingProjectState> ignore_spelling_word(const CommandContext& context, std::string word) {
  return on_workspace(context, [&](auto& w) { return workspace::ignore_spelling_word(w, context.window_label, word); });
}

Result<records::GrammarHighlightingState> get_grammar_highlighting_state(const CommandContext& context) {
  return on_workspace(context,
                      [&](auto& w) { return workspace::get_grammar_highlighting_state(w, context.window_label); });
}

Result<records::GrammarHighlightingState> set_grammar_highlighting_state(
    const CommandContext& context, records::GrammarHighlightingState state,
    std::optional<records::GrammarHighlightingState> expected) {
  return on_workspace(context, [&](auto& w) {
    return workspace::set_grammar_highlighting_state(w, context.window_label, state, expected);
  });
}

Result<records::ProjectExpansionsState> get_project_expansions_state(const CommandContext& context) {
  return on_workspace(context,
                      [&](auto& w) { return workspace::get_project_expansions_state(w, context.window_label); });
}

Result<records::ProjectExpansionsState> set_project_expansions_state(const CommandContext& context,
                                                                     records::ProjectExpansionsState state) {
  // A failed first read counts as an empty list.
  Result<records::ProjectExpansionsState> before =
      on_workspace(context, [&](auto& w) { return workspace::get_project_expansions_state(w, context.window_label); });
  // The old length is read in a step of its own before the write, since afterwards there would be
  // nothing to compare the new list with.
  const std::size_t count_before = before ? before->expansions.size() : 0;
  // Only a longer list counts as a creation: going from 3 entries to 4 records the event, while
  // editing one of 3, or swapping one for another, does not. After a failed read, a non-empty list
  // counts as longer, provided the write then succeeds.
  const bool grows = state.expansions.size() > count_before;
  return tracking(context, "text_expansion_create", grows, on_workspace(context, [&](auto& w) {
                    return workspace::set_project_expansions_state(w, context.window_label, state);
                  }));
}

Result<std::vector<records::GrammarSpan>> tag_grammar_text(const CommandContext&, std::string text,
                                                           std::optional<bool> screenplay_dialogue) {
  // Goes straight to the tagger without on_workspace, which is why no project is needed; an absent
  // dialogue flag means false.
  return aids::tag_grammar_blocking(text, screenplay_dialogue.value_or(false));
}

}  // namespace norvi::ipc
