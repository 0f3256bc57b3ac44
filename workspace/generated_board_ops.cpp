// A board filled from an accepted proposal of cards.

#include "workspace/generated_board_ops.hpp"

#include <utility>

#include "core/model/text_rules.hpp"
#include "workspace/board_ops.hpp"
#include "workspace/card_word_counts.hpp"
#include "workspace/timestamps.hpp"
#include "workspace/word_count_updates.hpp"

namespace norvi::workspace {

namespace {

// A new card of the project with the title, the body and the field values.
model::Card new_generated_card(const model::Project& project, std::string title, std::string body,
                               model::CardFields fields) {
  model::Card card = model::Card::create(std::move(title));
  card.set_body(std::move(body));
  card.fields = std::move(fields);
  // Outside screenplay mode the card keeps the formatting that Card::create gave it.
  if (project.screenplay_mode) card.formatting = model::CardFormatting::Screenplay;
  return card;
}

}  // namespace

WorkspaceResult<records::GeneratedBoardResult> generate_board_from_story(
    Workspace& workspace, std::string_view window, std::string_view board_id,
    const std::vector<records::GeneratedBoardApplyCard>& cards, const std::optional<std::string>& gaps_markdown) {
  WorkspaceResult<std::filesystem::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  // The same settings serve the count before and the count after, so the difference comes from the
  // cards and not from a changed way of counting.
  const records::WordCountSettings settings = read_word_count_state(*root).settings;

  std::int64_t words_before = 0;
  std::vector<records::AppliedCard> applied;
  WorkspaceResult<WorkspaceState> state =
      workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
        // The list lives outside the callback, so it is emptied at the start to hold only the
        // cards of this run.
        applied.clear();
        words_before = detail::sum_card_words(project, settings);
        WorkspaceResult<model::Board*> found = find_board(project, board_id);
        if (!found) return found.error();
        const std::string target((*found)->id);
        // A board without columns passes this loop untouched and is refused by the next test.
        for (const model::Column& column : (*found)->columns) {
          if (!column.placements.empty()) return WorkspaceError::message("The target board is no longer empty.");
        }
        if ((*found)->columns.empty()) return WorkspaceError::message("Target board has no columns");
        const std::string scaffold = (*found)->settings.body_scaffold_markdown;

        // Cards are appended to the project, so the board is looked up again for each placement.
        const auto place = [&](model::Card card, std::size_t column_index) {
          model::Board& board = *project.board_by_id(target);
          const model::Column& column = board.columns[column_index];
          // The card's id and title are read here and in the placement below before the card is
          // moved into the project; after that move they could no longer be relied on.
          applied.push_back({card.id, card.title, column.name});
          // The column's current size is the position after its last card, so cards sent to one
          // column keep the order of the proposal.
          board.place_card_in_column(card.id, column.id, column.placements.size());
          project.cards.push_back(std::move(card));
        };
        for (const records::GeneratedBoardApplyCard& proposed : cards) {
          WorkspaceResult<std::string> title = required_name("Card title", proposed.title);
          // One refused title fails the whole change, even when earlier cards have been placed by
          // then.
          if (!title) return title.error();
          const model::Board& board = *project.board_by_id(target);
          const std::string_view wanted = model::trim_white_space(proposed.column);
          // Index 0 is also the answer when no name matches. With columns "Act 1" and "Act 2", "
          // Act 2 " is trimmed and gives 1, while "act 2" differs in case and gives 0. Of two
          // columns with the same name the first wins.
          std::size_t column_index = 0;
          for (std::size_t i = 0; i < board.columns.size(); ++i) {
            if (board.columns[i].name == wanted) {
              column_index = i;
              break;
            }
          }
          const std::string_view body =
              proposed.body_markdown ? model::trim_white_space(*proposed.body_markdown) : std::string_view();
          // A missing or blank body is replaced by the board's scaffold text; any other body is
          // stored trimmed, without the scaffold.
          place(new_generated_card(project, std::move(title).value(), body.empty() ? scaffold : std::string(body),
                                   proposed.field_values),
                column_index);
        }
        const std::string_view gaps = gaps_markdown ? model::trim_white_space(*gaps_markdown) : std::string_view();
        // This card gets neither scaffold nor field values, and it is added even when the proposal
        // held no cards.
        if (!gaps.empty()) place(new_generated_card(project, "Gaps", std::string(gaps), {}), 0);
        return {};
      }, ChangeOptions::recorded("Generate board from Story"));
  if (!state) return state.error();

  if (const auto* open = state->open()) {
    const std::int64_t words_after = detail::sum_card_words(open->project(), settings);
    // Both counts cover the whole project: 1,200 words before and 1,350 after record a change of
    // 150 with a total of 1,350. When they are equal the word-count file is left alone.
    if (words_after != words_before) {
      const std::string board(board_id);
      update_word_count_after_change(
          workspace.word_count_locks(), *root,
          [&](records::WordCountState& stored) {
            stored = detail::record_writing_activity(std::move(stored), words_after - words_before, words_after,
                                           now_timestamp(), board);
            return true;
          },
          workspace.diagnostics());
    }
  }
  // The applied cards are listed in the order they were placed, each with the name of the column
  // it really went to, which may not be the one proposed.
  return records::GeneratedBoardResult{std::move(state).value(), std::move(applied)};
}

}  // namespace norvi::workspace
