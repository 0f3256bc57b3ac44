// The side files of the writing aids kept for the user interface: the project's spelling
// lists, the grammar-highlighting switches and the text expansions. Each operation finds the
// window's root, reads or writes the file and answers the state; none records history.

#include <utility>

#include "aids/spelling/spelling_lists.hpp"
#include "workspace/side_files.hpp"
#include "workspace/workspace.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;

namespace {

// Reads the state with `read`, hands it to `change` and writes the result with `write`.
template <class State, class Read, class Write, class Change>
WorkspaceResult<State> rewrite_state(Workspace& workspace, std::string_view window, Read&& read, Write&& write,
                                     Change&& change) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  State state = change(read(*root));
  if (store::StoreStatus written = write(*root, state); !written) return written.error();
  return state;
}

template <class State, class Read>
WorkspaceResult<State> read_state(Workspace& workspace, std::string_view window, Read&& read) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  return read(*root);
}

}  // namespace

WorkspaceResult<records::SpellingProjectState> Workspace::get_spelling_state(std::string_view window) {
  return read_state<records::SpellingProjectState>(*this, window, read_spelling_state);
}

WorkspaceResult<records::SpellingProjectState> Workspace::set_spelling_state(
    std::string_view window, const records::SpellingProjectState& state) {
  auto write = [&](const fs::path& root, const records::SpellingProjectState& s) {
    return write_spelling_state(root, s, diagnostics_.get());
  };
  return rewrite_state<records::SpellingProjectState>(
      *this, window, [](const fs::path&) { return records::SpellingProjectState{}; }, write,
      [&](records::SpellingProjectState) { return state; });
}

WorkspaceResult<records::SpellingProjectState> Workspace::learn_spelling_word(std::string_view window,
                                                                              std::string_view word) {
  auto write = [&](const fs::path& root, const records::SpellingProjectState& s) {
    return write_spelling_state(root, s, diagnostics_.get());
  };
  return rewrite_state<records::SpellingProjectState>(
      *this, window, read_spelling_state, write,
      [&](records::SpellingProjectState s) { return aids::add_learned_word(std::move(s), word); });
}

WorkspaceResult<records::SpellingProjectState> Workspace::ignore_spelling_word(std::string_view window,
                                                                               std::string_view word) {
  auto write = [&](const fs::path& root, const records::SpellingProjectState& s) {
    return write_spelling_state(root, s, diagnostics_.get());
  };
  return rewrite_state<records::SpellingProjectState>(
      *this, window, read_spelling_state, write,
      [&](records::SpellingProjectState s) { return aids::add_ignored_word(std::move(s), word); });
}

WorkspaceResult<records::GrammarHighlightingState> Workspace::get_grammar_highlighting_state(std::string_view window) {
  return read_state<records::GrammarHighlightingState>(*this, window, read_grammar_highlighting_state);
}

WorkspaceResult<records::GrammarHighlightingState> Workspace::set_grammar_highlighting_state(
    std::string_view window, const records::GrammarHighlightingState& state) {
  auto write = [&](const fs::path& root, const records::GrammarHighlightingState& s) {
    return write_grammar_highlighting_state(root, s, diagnostics_.get());
  };
  return rewrite_state<records::GrammarHighlightingState>(
      *this, window, [](const fs::path&) { return records::GrammarHighlightingState{}; }, write,
      [&](records::GrammarHighlightingState) { return state; });
}

WorkspaceResult<records::ProjectExpansionsState> Workspace::get_project_expansions_state(std::string_view window) {
  return read_state<records::ProjectExpansionsState>(*this, window, read_expansions_state);
}

WorkspaceResult<records::ProjectExpansionsState> Workspace::set_project_expansions_state(
    std::string_view window, const records::ProjectExpansionsState& state) {
  auto write = [&](const fs::path& root, const records::ProjectExpansionsState& s) {
    return write_expansions_state(root, s, diagnostics_.get());
  };
  return rewrite_state<records::ProjectExpansionsState>(
      *this, window, [](const fs::path&) { return records::ProjectExpansionsState{}; }, write,
      [&](records::ProjectExpansionsState) { return state; });
}

}  // namespace norvi::workspace
