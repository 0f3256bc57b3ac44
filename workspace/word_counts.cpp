// The word-count side file's operations: the state, the settings and goals, the snapshot the
// status bar asks for, and the imported writing history. None records a history entry.

#include <algorithm>
#include <optional>
#include <utility>

#include "aids/words/timestamps.hpp"
#include "aids/words/word_counts.hpp"
#include "aids/words/writing_history.hpp"
#include "workspace/side_files.hpp"
#include "workspace/word_count_updates.hpp"
#include "workspace/word_counts.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::guarded;
using records::WordCountState;

namespace {

// Reads the window's state, changes it and writes it under the folder's word-count lock;
// answers the state once written.
template <class Change>
WorkspaceResult<WordCountState> change_word_count_state(Workspace& workspace, std::string_view window,
                                                        platform::DiagnosticLog* log, Change&& change) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  // update_word_count_state answers just a status, so the callback leaves the state here on its
  // way to the file.
  WordCountState changed;
  store::StoreStatus written = update_word_count_state(
      workspace.word_count_locks(), *root,
      [&](WordCountState& state) {
        state = change(std::move(state));
        // A copy, not a move, because `state` is still to be written once the callback returns.
        changed = state;
        // Asks for the write each time, even when the change left the state as it was.
        return true;
      },
      log);
  // On a failed write the caller gets the error and not `changed`, which would show a state the
  // file does not hold.
  if (!written) return written.error();
  return changed;
}

}  // namespace

// Reads without the folder's lock. A missing or unreadable file gives the default state and no
// error, so an error from here means the window's folder was not found.
WorkspaceResult<WordCountState> get_word_count_state(Workspace& workspace, std::string_view window) {
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  return read_word_count_state(*root);
}

// The patch is laid over the settings read under the lock, not over a copy the caller read
// earlier, so another operation's update made in the meantime is kept.
WorkspaceResult<WordCountState> set_word_count_settings(Workspace& workspace, std::string_view window,
                                                        const records::WordCountSettingsPatch& patch) {
  return change_word_count_state(workspace, window, workspace.diagnostics(), [&](WordCountState state) {
    state.settings = records::apply_word_count_settings_patch(std::move(state.settings), patch);
    return state;
  });
}

// Takes over the three goal fields as they stand in `goals`, so one left empty there also replaces
// what was stored. The other settings and the recorded activity stay.
WorkspaceResult<WordCountState> set_writing_goals(Workspace& workspace, std::string_view window,
                                                  const records::WritingGoals& goals) {
  return change_word_count_state(workspace, window, workspace.diagnostics(), [&](WordCountState state) {
    state.settings.daily_goal_words = goals.daily_goal_words;
    state.settings.manuscript_goal_words = goals.manuscript_goal_words;
    state.settings.manuscript_board_ids = goals.manuscript_board_ids;
    return state;
  });
}

// The merge runs on the state as read under the lock, so activity recorded while the import was
// being prepared takes part in it.
WorkspaceResult<WordCountState> import_writing_history(Workspace& workspace, std::string_view window,
                                                       const std::vector<records::WritingDay>& days) {
  return change_word_count_state(workspace, window, workspace.diagnostics(), [&](WordCountState state) {
    return aids::merge_writing_history(std::move(state), days);
  });
}

// Hands the day and its two counts to mark_import_day unchanged; the lock, the write and the
// answer are those of the other changes here.
WorkspaceResult<WordCountState> flag_import_day(Workspace& workspace, std::string_view window, std::string_view date,
                                                std::int64_t start_words, std::int64_t end_words) {
  return change_word_count_state(workspace, window, workspace.diagnostics(), [&](WordCountState state) {
    return aids::mark_import_day(std::move(state), date, start_words, end_words);
  });
}

// Gathers what it needs from the session first, then reads the state file, then picks what to
// count. A card id that the project does not hold is no error: with card "c9" unknown and board
// "b1" given, b1 is counted, and with no board given the history total is answered.
WorkspaceResult<records::WordCountSnapshot> get_word_count_snapshot(Workspace& workspace, std::string_view window,
                                                                    const records::WordCountContext& context) {
  return guarded([&]() -> WorkspaceResult<records::WordCountSnapshot> {
    // The root and the card are copied out of the session, so the file reads further down happen
    // after read_session has returned.
    fs::path root;
    std::optional<model::Card> card;
    if (WorkspaceStatus read =
            workspace.read_session(window,
                                   [&](const fs::path& session_root, const model::Project& project) -> WorkspaceStatus {
                                     root = session_root;
                                     if (context.card_id) {
                                       if (const model::Card* found = project.card_by_id(*context.card_id))
                                         card = *found;
                                     }
                                     return {};
                                   });
        !read) {
      return read.error();
    }
    const WordCountState state = read_word_count_state(root);
    // One time serves both the history total and today's words, so the two cannot fall on
    // different days when midnight passes during the call.
    const std::string now = aids::now_iso_timestamp();

    std::int64_t total = 0;
    if (card) {
      // A body that was never counted (no cached count although the excerpt shows text).
      if (card->body.empty() && card->body_word_count == 0 && !card->body_excerpt.empty()) {
        // The body is put into the local copy, so the session's project is not changed. If the
        // read fails, the count goes on with what the copy already has.
        if (store::StoreResult<store::CardDocument> read = workspace.store().read_card(root, card->id))
          card->body = read->body;
      }
      total = aids::count_card_words(*card, state.settings);
    } else if (context.board_id) {
      // A second session read, made when no card was found: the board is counted in place because
      // that needs the project's cards as well, and copying them all out would be wasteful.
      if (WorkspaceStatus counted =
              workspace.read_session(window,
                                     [&](const fs::path&, const model::Project& project) -> WorkspaceStatus {
                                       // An id that matches no board leaves `total` at 0 and still
                                       // gives a snapshot.
                                       for (const model::Board& board : project.boards) {
                                         if (board.id == *context.board_id) {
                                           total = aids::count_board_words(board, project.cards, state.settings);
                                           break;
                                         }
                                       }
                                       return {};
                                     });
          !counted) {
        return counted.error();
      }
    } else {
      // Neither a card nor a board to count, so the total comes from the recorded history in the
      // state.
      total = aids::history_total(state, now);
    }

    records::WordCountSnapshot snapshot;
    snapshot.words_today = aids::words_today(state, now);
    snapshot.total = total;
    // A missing selection counts as 0 words.
    snapshot.selection_words = context.selection_text ? aids::count_words(*context.selection_text) : 0;
    snapshot.daily_goal_words = state.settings.daily_goal_words;
    snapshot.show_daily_goal_progress = true;
    return snapshot;
  });
}

}  // namespace norvi::workspace
