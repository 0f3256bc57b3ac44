// The side files of the writing aids kept for the user interface: the project's spelling
// lists, the grammar-highlighting switches and the text expansions. Each operation finds the
// window's root, reads or writes the file and answers the state; none records history.

#include <utility>

#include "aids/spelling/spelling_lists.hpp"
#include "workspace/aid_states.hpp"
#include "workspace/side_files.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;

namespace {

// Reads the window's state with `read`, lets `change` make the new one and writes it with
// `write(root, state, log)`; answers the state once written.
template <class State, class Read, class Write, class Change>
WorkspaceResult<State> rewrite_state(Workspace& workspace, std::string_view window, platform::DiagnosticLog* log,
                                     Read&& read, Write&& write, Change&& change) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  State state = change(read(*root));
  if (store::StoreStatus written = write(*root, state, log); !written) return written.error();
  return state;
}

// The given state stored whole.
template <class State, class Write>
WorkspaceResult<State> store_state(Workspace& workspace, std::string_view window, platform::DiagnosticLog* log,
                                   const State& state, Write&& write) {
  return rewrite_state<State>(
      workspace, window, log, [](const fs::path&) { return State{}; }, write, [&](const State&) { return state; });
}

// The given state stored whole; with `expected`, only while the stored state is that one (a
// window's change of a copy another window has changed since is refused and stores nothing).
template <class State, class Read, class Write>
WorkspaceResult<State> store_state_over(Workspace& workspace, std::string_view window, platform::DiagnosticLog* log,
                                        const State& state, const std::optional<State>& expected, Read&& read,
                                        Write&& write) {
  if (!expected) return store_state(workspace, window, log, state, write);
  bool refused = false;
  WorkspaceResult<State> stored = rewrite_state<State>(
      workspace, window, log, read,
      [&](const fs::path& root, const State& next, platform::DiagnosticLog* to) {
        return refused ? store::StoreStatus{} : write(root, next, to);
      },
      [&](State held) {
        refused = !(held == *expected);
        return refused ? held : state;
      });
  if (stored && refused) return WorkspaceError::message(std::string(kStateChangedMeanwhileText));
  return stored;
}

template <class State, class Read>
WorkspaceResult<State> read_state(Workspace& workspace, std::string_view window, Read&& read) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  return read(*root);
}

}  // namespace

WorkspaceResult<records::SpellingProjectState> get_spelling_state(Workspace& workspace, std::string_view window) {
  return read_state<records::SpellingProjectState>(workspace, window, read_spelling_state);
}

WorkspaceResult<records::SpellingProjectState> set_spelling_state(
    Workspace& workspace, std::string_view window, const records::SpellingProjectState& state,
    const std::optional<records::SpellingProjectState>& expected) {
  return store_state_over(workspace, window, workspace.diagnostics(), state, expected, read_spelling_state,
                          write_spelling_state);
}

WorkspaceResult<records::SpellingProjectState> learn_spelling_word(Workspace& workspace, std::string_view window,
                                                                   std::string_view word) {
  return rewrite_state<records::SpellingProjectState>(
      workspace, window, workspace.diagnostics(), read_spelling_state, write_spelling_state,
      [&](records::SpellingProjectState s) { return aids::add_learned_word(std::move(s), word); });
}

WorkspaceResult<records::SpellingProjectState> ignore_spelling_word(Workspace& workspace, std::string_view window,
                                                                    std::string_view word) {
  return rewrite_state<records::SpellingProjectState>(
      workspace, window, workspace.diagnostics(), read_spelling_state, write_spelling_state,
      [&](records::SpellingProjectState s) { return aids::add_ignored_word(std::move(s), word); });
}

WorkspaceResult<records::GrammarHighlightingState> get_grammar_highlighting_state(Workspace& workspace,
                                                                                  std::string_view window) {
  return read_state<records::GrammarHighlightingState>(workspace, window, read_grammar_highlighting_state);
}

WorkspaceResult<records::GrammarHighlightingState> set_grammar_highlighting_state(
    Workspace& workspace, std::string_view window, const records::GrammarHighlightingState& state,
    const std::optional<records::GrammarHighlightingState>& expected) {
  return store_state_over(workspace, window, workspace.diagnostics(), state, expected,
                          read_grammar_highlighting_state, write_grammar_highlighting_state);
}

WorkspaceResult<records::ProjectExpansionsState> get_project_expansions_state(Workspace& workspace,
                                                                              std::string_view window) {
  return read_state<records::ProjectExpansionsState>(workspace, window, read_expansions_state);
}

WorkspaceResult<records::ProjectExpansionsState> set_project_expansions_state(
    Workspace& workspace, std::string_view window, const records::ProjectExpansionsState& state) {
  return store_state(workspace, window, workspace.diagnostics(), state, write_expansions_state);
}

}  // namespace norvi::workspace
