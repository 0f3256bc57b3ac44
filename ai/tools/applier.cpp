/*
 * Carries out the project edits a model asks for through tool calls. apply_ai_action is the entry
 * for a window: deleting a board and trashing a card go to workspace functions of their own, and
 * the other accepted tools run apply_ai_project_change inside workspace.run_change with a history
 * label. That function picks the edit by tool, resolves names in the JSON arguments to ids, then
 * changes the project through the helpers here or apply_board_structure_action. Failures come back
 * as WorkspaceError values, many worded for the model to read.
 */
#include "ai/tools/applier.hpp"

#include <algorithm>

#include "ai/tools/board_structure.hpp"
#include "ai/tools/tool_args.hpp"
#include "core/base/text.hpp"
#include "core/json/read.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/project_wire_fields.hpp"
#include "store/store_fields.hpp"
#include "workspace/board_ops.hpp"
#include "workspace/card_ops.hpp"
#include "workspace/timeline_ops.hpp"

namespace norvi::ai {
namespace {

using workspace::WorkspaceError;
using workspace::WorkspaceResult;
using workspace::WorkspaceStatus;

// Used when the target card sits on a Story board; the next text is for a new note aimed at such a
// board, where choosing another board is a way out.
constexpr std::string_view kStoryBodyRefusal =
    "Norvi cannot write or revise a Story body. The author edits the manuscript.";
constexpr std::string_view kStoryBoardRefusal = "Norvi cannot write or revise a Story body. Choose a non-Story board.";
constexpr std::string_view kChapterRefusal =
    "Do not create a board named like a chapter. Use add_column on the Story board (or the board the author named) "
    "for chapter groupings.";

// Copies the text, so a message put together on the spot, as in set_fields, may be passed as a
// view.
WorkspaceError refuse(std::string_view text) { return WorkspaceError::message(std::string(text)); }

bool has_key(const json::Value& arguments, std::string_view key) { return arguments.find(key) != nullptr; }
// Looks only at whether a key is present. A mistyped value therefore still counts as naming a
// board and goes on to find_board_arg, instead of silently falling back to a default board.
bool names_board(const json::Value& arguments) { return has_key(arguments, "boardId") || has_key(arguments, "board"); }

// Case is folded first, so "Story" and "STORY" both give Story, and "issues" is a second word for
// Tasks. Surrounding spaces are not trimmed here.
WorkspaceResult<model::BoardRole> parse_board_role(std::string_view text) {
  std::string folded;
  base::push_ascii_lowercase(text, folded);
  if (folded == "story") return model::BoardRole::Story;
  if (folded == "notes") return model::BoardRole::Notes;
  if (folded == "tasks" || folded == "issues") return model::BoardRole::Tasks;
  return refuse("invalid board role");
}

bool is_timeline_word(std::string_view text) { return title_matches(text, "timeline"); }

// The anchor card of a timeline placement: never an error.
std::optional<std::string> before_card(const model::Project& project, const json::Value& arguments) {
  const json::Value* value = arguments.find("beforeCardId");
  // The second key is read only when the first is absent: a beforeCardId that is not text, or
  // names no card, gives no anchor even if beforeCard is also present.
  if (value == nullptr) value = arguments.find("beforeCard");
  if (value == nullptr || !value->is_string()) return std::nullopt;
  if (const model::Card* card = find_card(project.cards, value->as_string())) return std::string(card->id);
  return std::nullopt;
}

// A missing board and a column that does not take the card give the same refusal, whose wording
// the caller supplies to suit its action.
WorkspaceStatus place_card(model::Project& project, std::string_view board_id, std::string_view column_id,
                           std::string_view card_id, std::string_view refusal) {
  model::Board* board = project.board_by_id(board_id);
  if (board == nullptr || !board->append_card_to_column(card_id, column_id)) return refuse(refusal);
  return {};
}

WorkspaceStatus on_timeline(model::Project& project, std::string_view card_id, const json::Value& arguments) {
  WorkspaceResult<std::string> board = find_board_arg(project.boards, arguments);
  if (!board) return board.error();
  // An anchor that cannot be resolved is passed on as none, so a wrong beforeCardId alone does not
  // refuse the action here.
  const std::optional<std::string> anchor = before_card(project, arguments);
  if (Status placed = workspace::place_card_on_timeline_board(project, *board, card_id, anchor); !placed) {
    return WorkspaceError::from(placed.error());
  }
  return {};
}

// Merges the given fields into the card instead of replacing its set. With a=1 and b=2 on the
// card, a request for b=3 leads to a=1 and b=3 before the final normalization.
WorkspaceStatus set_fields(model::Project& project, const json::Value& arguments) {
  WorkspaceResult<std::string> card = find_card_arg(project.cards, arguments);
  if (!card) return card.error();
  const json::Value* given = arguments.find("fields");
  if (given == nullptr) return refuse("fields is required");
  Result<model::CardFields> values = json::from_value<model::CardFields>(*given);
  if (!values) return refuse("invalid fields: " + values.message());
  // The given values are normalized against the project's field schemas before the merge, and the
  // card's whole set again after it, so fields already on the card go through the same step.
  store::normalize_card_fields(project.fields, *values);
  model::Card* target = project.card_by_id(*card);
  if (target == nullptr) return refuse("card not found");
  for (auto& [key, value] : *values) target->fields.insert_or_assign(key, std::move(value));
  const std::vector<model::FieldSchema> catalogue = project.fields;
  store::normalize_card_fields(catalogue, target->fields);
  return {};
}

WorkspaceStatus create_board(model::Project& project, const json::Value& arguments) {
  WorkspaceResult<std::string> name = required_string_arg(arguments, "name");
  if (!name) return name.error();
  // Checked before anything is built, so that the model is sent to add_column instead of getting a
  // board per chapter.
  if (model::is_chapter_like_name(*name)) return refuse(kChapterRefusal);
  std::optional<model::BoardRole> role;
  // The role is optional, but a role that is given and not recognised refuses the whole request
  // before a board is added.
  if (const std::string* text = text_arg(arguments, "role")) {
    WorkspaceResult<model::BoardRole> parsed = parse_board_role(*text);
    if (!parsed) return parsed.error();
    role = *parsed;
  }
  const std::string* kind = text_arg(arguments, "kind");
  const std::string unique = project.unique_board_name(*name);
  // A kind that is missing or is not the timeline word gives a kanban board; unlike the role, it
  // is never refused.
  model::Board board = kind != nullptr && is_timeline_word(*kind) ? model::Board::new_timeline(unique)
                                                                   : model::Board::new_kanban(unique);
  // Kanban boards get this column whatever their role; timeline boards do not.
  if (!board.is_timeline()) board.add_story_column();
  board.role = role;
  // An absent role never equals Story, so a board without a role keeps its default setting.
  if (role == model::BoardRole::Story) board.settings.always_open_cards_as_tabs = true;
  project.push_board(std::move(board));
  return {};
}

// Whether a board with the role Story holds the card.
WorkspaceStatus story_check(const model::Project& project, std::string_view card_id) {
  if (project.card_on_story_board(card_id)) return refuse(kStoryBodyRefusal);
  return {};
}

// Serves both writing and appending. The Story check comes before the body is read, so a card on a
// Story board is refused for that reason even when the body is missing too.
WorkspaceStatus write_body(model::Project& project, const json::Value& arguments, bool append) {
  WorkspaceResult<std::string> card = find_card_arg(project.cards, arguments);
  if (!card) return card.error();
  if (WorkspaceStatus story = story_check(project, *card); !story) return story;
  WorkspaceResult<std::string> body = required_string_arg(arguments, "body");
  if (!body) return body.error();
  // Dereferenced without a check because find_card_arg has just resolved the id among this
  // project's cards.
  model::Card& target = *project.card_by_id(*card);
  const std::string_view current = target.body;
  // Appending puts one blank line between the parts: "A" and "B" give "A\n\nB". An empty body
  // takes the new text alone, with no leading blank line. The new string is complete before
  // set_body runs, so the view of the old body is not read afterwards.
  target.set_body(append && !current.empty() ? std::string(current) + "\n\n" + *body : *body);
  return {};
}

// Picks the board in three steps: the one the arguments name, else the first with the role Notes,
// else a new board called "Notes", or a unique variant of that name.
WorkspaceStatus create_note(model::Project& project, const json::Value& arguments) {
  WorkspaceResult<std::string> title = required_string_arg(arguments, "title");
  if (!title) return title.error();
  WorkspaceResult<std::string> body = required_string_arg(arguments, "body");
  if (!body) return body.error();
  std::string board_id;
  if (names_board(arguments)) {
    WorkspaceResult<std::string> found = find_board_arg(project.boards, arguments);
    if (!found) return found.error();
    board_id = *found;
  } else {
    const auto notes = std::find_if(project.boards.begin(), project.boards.end(),
                                    [](const model::Board& b) { return b.role == model::BoardRole::Notes; });
    if (notes != project.boards.end()) {
      board_id = notes->id;
    } else {
      model::Board board = model::Board::new_with_role(project.unique_board_name("Notes"), model::BoardRole::Notes);
      // The new board needs a column, because the note is placed through find_column_arg like any
      // other.
      board.add_story_column();
      // The id is copied before the board is moved into the project, as the local board must not
      // be read after that.
      board_id = board.id;
      project.push_board(std::move(board));
    }
  }
  const model::Board* board = project.board_by_id(board_id);
  // Role and column are settled before the card is pushed, so neither refusal leaves an unplaced
  // note card behind.
  if (board != nullptr && board->role == model::BoardRole::Story) return refuse(kStoryBoardRefusal);
  WorkspaceResult<std::string> column = find_column_arg(project.boards, board_id, arguments);
  if (!column) return column.error();
  model::Card card = model::Card::with_title(*title);
  card.set_body(*body);
  // The card joins the project first; place_card then puts its id into the column.
  const std::string card_id = project.push_card(std::move(card));
  return place_card(project, board_id, *column, card_id, "note could not be placed");
}

WorkspaceStatus split(model::Project& project, const json::Value& arguments) {
  WorkspaceResult<std::string> card = find_card_arg(project.cards, arguments);
  if (!card) return card.error();
  const std::optional<std::uint64_t> at_line = count_arg(arguments, "atLine");
  if (!at_line) return refuse("atLine is required");
  std::optional<std::string> new_title;
  if (const std::string* text = text_arg(arguments, "newTitle")) new_title = *text;
  std::optional<std::string> board;
  if (names_board(arguments)) {
    WorkspaceResult<std::string> found = find_board_arg(project.boards, arguments);
    if (!found) return found.error();
    board = *found;
  } else {
    // Without a named board, the first board in project order that holds the card is used. A card
    // on no board leaves this empty, and the split is still attempted.
    for (const model::Board& candidate : project.boards) {
      if (candidate.contains_card(*card)) {
        board = candidate.id;
        break;
      }
    }
  }
  Result<model::SplitOutcome> outcome = project.split_card_at_line(*card, *at_line, new_title, board);
  if (!outcome) return WorkspaceError::from(outcome.error());
  return {};
}

}  // namespace

std::string ai_history_label(AiTool tool) {
  // A copy, since the underscores are replaced in place: create_card becomes "AI: create card".
  std::string name(tool_name(tool));
  std::replace(name.begin(), name.end(), '_', ' ');
  return "AI: " + name;
}

// The cases resolve their arguments through the find_ and required_ helpers and return the first
// refusal unchanged.
WorkspaceStatus apply_ai_project_change(model::Project& project, AiTool tool, const json::Value& arguments) {
  switch (tool) {
    case tool::create_card: {
      WorkspaceResult<std::string> title = required_string_arg(arguments, "title");
      if (!title) return title.error();
      // Filled only when a board is named; otherwise the card is created on no board, and a column
      // argument on its own is not looked at.
      std::optional<std::pair<std::string, std::string>> place;
      if (names_board(arguments)) {
        WorkspaceResult<std::string> board = find_board_arg(project.boards, arguments);
        if (!board) return board.error();
        WorkspaceResult<std::string> column = find_column_arg(project.boards, *board, arguments);
        if (!column) return column.error();
        place.emplace(*board, *column);
      }
      // Board and column are already resolved here, so a wrong name in either is refused before a
      // card is added.
      const std::string card_id = project.push_card(model::Card::with_title(*title));
      if (place) return place_card(project, place->first, place->second, card_id, "card could not be placed");
      return {};
    }
    case tool::rename_card: {
      WorkspaceResult<std::string> card = find_card_arg(project.cards, arguments);
      if (!card) return card.error();
      WorkspaceResult<std::string> title = required_string_arg(arguments, "title");
      if (!title) return title.error();
      project.card_by_id(*card)->title = *title;
      return {};
    }
    case tool::set_card_fields: return set_fields(project, arguments);
    case tool::place_card_on_board: {
      WorkspaceResult<std::string> card = find_card_arg(project.cards, arguments);
      if (!card) return card.error();
      WorkspaceResult<std::string> board = find_board_arg(project.boards, arguments);
      if (!board) return board.error();
      WorkspaceResult<std::string> column = find_column_arg(project.boards, *board, arguments);
      if (!column) return column.error();
      return place_card(project, *board, *column, *card, "card could not be placed");
    }
    case tool::unplace_card: {
      WorkspaceResult<std::string> card = find_card_arg(project.cards, arguments);
      if (!card) return card.error();
      WorkspaceResult<std::string> board = find_board_arg(project.boards, arguments);
      if (!board) return board.error();
      // remove_card reports whether the card was there, so removing a card from a board that does
      // not hold it is a refusal, not a silent success.
      if (!project.board_by_id(*board)->remove_card(*card)) return refuse("card was not on that board");
      return {};
    }
    case tool::place_card_on_timeline: {
      WorkspaceResult<std::string> card = find_card_arg(project.cards, arguments);
      if (!card) return card.error();
      return on_timeline(project, *card, arguments);
    }
    case tool::create_card_on_timeline: {
      WorkspaceResult<std::string> title = required_string_arg(arguments, "title");
      if (!title) return title.error();
      const std::string card_id = project.push_card(model::Card::with_title(*title));
      return on_timeline(project, card_id, arguments);
    }
    case tool::create_board: return create_board(project, arguments);
    case tool::write_card_body: return write_body(project, arguments, /*append=*/false);
    case tool::append_card_body: return write_body(project, arguments, /*append=*/true);
    case tool::create_note_with_body: return create_note(project, arguments);
    case tool::split_card: return split(project, arguments);
    case tool::combine_cards: {
      WorkspaceResult<std::string> first = required_id_arg(project.cards, arguments, "first", "firstCard");
      if (!first) return first.error();
      WorkspaceResult<std::string> second = required_id_arg(project.cards, arguments, "second", "secondCard");
      if (!second) return second.error();
      // Only failure matters here; the list returned on success is not used.
      Result<std::vector<std::string>> combined = project.combine_cards(*first, *second);
      if (!combined) return WorkspaceError::from(combined.error());
      return {};
    }
    default:
      // Relies on the numeric order of the tools: whatever lies from add_column to
      // set_section_order goes to the board structure code, so a tool inserted between them is
      // routed there as well.
      if (tool >= tool::add_column && tool <= tool::set_section_order) {
        return apply_board_structure_action(project, tool, arguments);
      }
      return refuse("tool is not an editable project action");
  }
}

WorkspaceResult<workspace::WorkspaceState> apply_ai_action(workspace::Workspace& workspace, std::string_view window,
                                                           AiTool tool, const json::Value& arguments) {
  // These two take the window and do their own workspace change, so they bypass run_change and the
  // "AI: " label made below.
  if (tool == tool::delete_board || tool == tool::trash_card) {
    const workspace::WorkspaceState state = workspace.session_for_window(window);
    // Has to come before state.open() is dereferenced on the next line.
    if (!state.is_open()) return WorkspaceError::no_project_open();
    const model::Project& project = state.open()->project();
    if (tool == tool::delete_board) {
      WorkspaceResult<std::string> board = find_board_arg(project.boards, arguments);
      if (!board) return board.error();
      const json::Value* delete_cards = arguments.find("deleteCards");
      // A missing deleteCards passes false, and so does a value that does not equal JSON true, so
      // cards are included only on an explicit request.
      return workspace::delete_board(workspace, window, *board,
                                     delete_cards != nullptr && *delete_cards == json::Value(true));
    }
    WorkspaceResult<std::string> card = find_card_arg(project.cards, arguments);
    if (!card) return card.error();
    return workspace::trash_card(workspace, window, *card);
  }
  // Also depends on tool order: tools numbered up to and including forget_project_fact are
  // refused, as are values from kToolCount on. An editing tool must therefore be numbered between
  // those bounds to reach run_change.
  if (tool <= tool::forget_project_fact || tool >= kToolCount) return refuse("tool is not an editable project action");
  // The lambda hands its status, refusal or success, back to run_change, which supplies the
  // project to edit.
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    return apply_ai_project_change(project, tool, arguments);
  }, workspace::ChangeOptions::recorded(ai_history_label(tool)));
}

}  // namespace norvi::ai
