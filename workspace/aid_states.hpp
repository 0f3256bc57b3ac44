#pragma once

// The side files of the writing aids kept for the user interface: the project's spelling
// lists, the grammar-highlighting switches and the text expansions. Each operation finds the
// window's root, reads or writes the file and answers the state; none records history.

#include <string_view>

#include "core/records/side_expansions.hpp"
#include <optional>
#include <string_view>

#include "core/records/side_spelling.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

// Every window holds its own copy of the states below. A setter given `expected` (the state the
// window's change was made from) stores only while the stored state is that one: a change of a
// copy another window has changed since is refused with this text and stores nothing.
inline constexpr std::string_view kStateChangedMeanwhileText = "the stored state was changed meanwhile in another window";

WorkspaceResult<records::SpellingProjectState> get_spelling_state(Workspace& workspace, std::string_view window);
WorkspaceResult<records::SpellingProjectState> set_spelling_state(
    Workspace& workspace, std::string_view window, const records::SpellingProjectState& state,
    const std::optional<records::SpellingProjectState>& expected = std::nullopt);
WorkspaceResult<records::SpellingProjectState> learn_spelling_word(Workspace& workspace, std::string_view window,
                                                                   std::string_view word);
WorkspaceResult<records::SpellingProjectState> ignore_spelling_word(Workspace& workspace, std::string_view window,
                                                                    std::string_view word);
WorkspaceResult<records::GrammarHighlightingState> get_grammar_highlighting_state(Workspace& workspace,
                                                                                  std::string_view window);
WorkspaceResult<records::GrammarHighlightingState> set_grammar_highlighting_state(
    Workspace& workspace, std::string_view window, const records::GrammarHighlightingState& state,
    const std::optional<records::GrammarHighlightingState>& expected = std::nullopt);
WorkspaceResult<records::ProjectExpansionsState> get_project_expansions_state(Workspace& workspace,
                                                                              std::string_view window);
WorkspaceResult<records::ProjectExpansionsState> set_project_expansions_state(
    Workspace& workspace, std::string_view window, const records::ProjectExpansionsState& state);

}  // namespace norvi::workspace
