// Boards: creating, renaming and deleting them, their order, role and settings.

#include "workspace/board_ops.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "core/model/text_rules.hpp"

namespace norvi::workspace {

namespace {

// A highlight colour per board, from the six chart colours in turn.
constexpr std::size_t kChartColours = 6;

}  // namespace

// The checks run on the trimmed text, so white space around a name counts neither as a name nor
// towards the length limit. The answer is a string of its own because the trimmed view points into
// the caller's text.
WorkspaceResult<std::string> required_name(std::string_view kind, std::string_view name) {
  const std::string_view trimmed = model::trim_white_space(name);
  if (trimmed.empty()) return WorkspaceError::message(fmt::format("{} name is required", kind));
  if (Status bounded = model::check_typed_name_length(trimmed, fmt::format("{} name", kind)); !bounded) {
    return bounded.error();
  }
  return std::string(trimmed);
}

WorkspaceResult<model::Board*> find_board(model::Project& project, std::string_view board_id,
                                          std::string_view missing) {
  // The pointer leads into the project itself, so writing through it changes the project. Look the
  // board up again after boards are added or removed, since that can move them.
  model::Board* board = project.board_by_id(board_id);
  if (board == nullptr) return WorkspaceError::message(std::string(missing));
  return board;
}

bool remove_board_by_id(model::Project& project, std::string_view board_id) {
  const std::string id(board_id);  // the view may point into a board that goes
  const auto gone = std::remove_if(project.boards.begin(), project.boards.end(),
                                   [&](const model::Board& board) { return board.id == id; });
  // Without a match nothing else is touched, not even a default board or an order entry that still
  // names the id.
  if (gone == project.boards.end()) return false;
  project.boards.erase(gone, project.boards.end());
  if (project.default_board_id == id) project.default_board_id.reset();
  if (project.board_order) {
    model::remove_card_id(*project.board_order, id);
    if (project.board_order->empty()) project.board_order.reset();
  }
  return true;
}

WorkspaceResult<WorkspaceState> create_board(Workspace& workspace, std::string_view window, std::string_view name,
                                             const std::optional<model::BoardRole>& role) {
  // A bad name is refused before run_change is called. The trimmed string lives in this function
  // because the rule below holds it by reference.
  WorkspaceResult<std::string> trimmed = required_name("Board", name);
  if (!trimmed) return trimmed.error();
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    model::Board board = role ? model::Board::new_with_role(*trimmed, *role) : model::Board::new_kanban(*trimmed);
    // The colour follows from the number of boards before this one is added: the first board gets
    // 1, the sixth 5 % 6 + 1 = 6, the seventh 6 % 6 + 1 = 1 again. It counts boards, not colours
    // in use, so after a deletion two boards can share one.
    board.settings.mention_highlight_color =
        fmt::format("var(--color-chart-{})", project.boards.size() % kChartColours + 1);
    board.add_story_column();
    project.push_board(std::move(board));
    return {};
  }, ChangeOptions::recorded("Create board"));
}

WorkspaceResult<WorkspaceState> rename_board(Workspace& workspace, std::string_view window,
                                             std::string_view board_id, std::string_view name) {
  WorkspaceResult<std::string> trimmed = required_name("Board", name);
  if (!trimmed) return trimmed.error();
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> board = find_board(project, board_id);
    if (!board) return board.error();
    (*board)->name = *trimmed;
    return {};
  }, ChangeOptions::recorded("Rename board"));
}

WorkspaceResult<WorkspaceState> delete_board(Workspace& workspace, std::string_view window,
                                             std::string_view board_id, bool delete_cards) {
  using Site = Workspace::ChangeSite;
  // This form of the rule also receives the store and the project root, because files are moved
  // inside the rule, ahead of the save.
  return workspace.run_change(window, [&](const Site& site, model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> board = find_board(project, board_id);
    if (!board) return board.error();
    std::vector<std::string> cards;
    std::unordered_set<std::string> seen;
    for (std::string& card : (*board)->card_ids_in_order()) {
      // A card placed more than once on the board is listed once, so its files are trashed once
      // and trashed_cards counts distinct cards. The set holds its own copy, so the string can be
      // moved afterwards.
      if (seen.insert(card).second) cards.push_back(std::move(card));
    }
    // Copied before any file is moved: the failure path below writes the folder back from it.
    const model::Project before = project;

    if (store::StoreStatus trashed = site.store.trash_board_file(site.root, board_id); !trashed) {
      return trashed.error();
    }
    if (delete_cards) {
      // The cards whose files went are taken out of the project together.
      std::size_t trashed_cards = 0;
      // Cuts the list to the cards whose files really moved. With five cards and a failure at the
      // third, trashed_cards is 2, so two cards leave the project and three stay. After a full
      // loop nothing is cut.
      const auto take_out_trashed = [&] {
        cards.resize(trashed_cards);
        project.remove_cards_everywhere(cards);
      };
      for (const std::string& card : cards) {
        if (store::StoreStatus trashed = site.store.trash_card_files(site.root, card); !trashed) {
          // Nothing is saved: the files already moved are written again from the project as it
          // was (their copies stay in the recycle bin), so the folder keeps matching it.
          take_out_trashed();
          // The project is first brought to what the folder now holds, without the board and the
          // trashed cards. save_changes then goes from that state to `before`, so exactly what is
          // missing shows up as a difference to write.
          remove_board_by_id(project, board_id);
          (void)site.store.save_changes(site.root, project, before);
          return trashed.error();
        }
        ++trashed_cards;
      }
      take_out_trashed();
    }
    remove_board_by_id(project, board_id);
    return {};
  }, ChangeOptions::recorded("Delete board"));
}

WorkspaceResult<WorkspaceState> reorder_boards(Workspace& workspace, std::string_view window,
                                               const std::vector<std::string>& ordered_ids) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    return from_status(project.reorder_boards(ordered_ids));
  }, ChangeOptions::recorded("Reorder boards"));
}

WorkspaceResult<WorkspaceState> reset_board_order(Workspace& workspace, std::string_view window) {
  return workspace.run_change(window, [](model::Project& project) -> WorkspaceStatus {
    // The stored order is dropped first, so that apply_board_order runs with none set.
    project.board_order.reset();
    project.apply_board_order();
    return {};
  }, ChangeOptions::aligned());
}

WorkspaceResult<WorkspaceState> update_board_role(Workspace& workspace, std::string_view window,
                                                  std::string_view board_id, model::BoardRole role) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> board = find_board(project, board_id);
    if (!board) return board.error();
    // Only a board that becomes a story board gets the setting turned on. Giving Story to a board
    // that already has it keeps the author's choice, and leaving Story does not turn the setting
    // off.
    if (role == model::BoardRole::Story && (*board)->role != model::BoardRole::Story) {
      (*board)->settings.always_open_cards_as_tabs = true;
    }
    (*board)->role = role;
    return {};
  }, ChangeOptions::aligned());
}

WorkspaceResult<WorkspaceState> update_board_settings(Workspace& workspace, std::string_view window,
                                                      std::string_view board_id,
                                                      const model::BoardSettings& settings) {
  // The settings are replaced as a whole, so the caller must also send the values it does not mean
  // to change.
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> board = find_board(project, board_id);
    if (!board) return board.error();
    (*board)->settings = settings;
    return {};
  }, ChangeOptions::aligned());
}

}  // namespace norvi::workspace
