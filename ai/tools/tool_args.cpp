/*
 * Turns the loosely typed JSON of a tool call into texts, counts, records and ids, or into a
 * refusal. The card and board readers share one path: first_text picks and trims the reference,
 * find_record looks it up, and the reader words the error. The arg_ readers hand out pointers into
 * the caller's vectors, so those must outlive the result, while the applier's readers return
 * copied ids. open_project_snapshot produces a project whose cards and boards can be passed to
 * these readers.
 */
#include "ai/tools/tool_args.hpp"

#include <unordered_map>

#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"
#include "workspace/search_index.hpp"

namespace norvi::ai {

using workspace::WorkspaceError;
using workspace::WorkspaceResult;

namespace {

// The trimmed text of the first of the two keys that holds a JSON string.
std::optional<std::string> first_text(const json::Value& arguments, std::string_view key,
                                      std::string_view alternative_key) {
  // The key is chosen by type, not by content. With {"cardId":5,"card":"Ending"} the second key is
  // read, but with {"cardId":"  ","card":"Ending"} the blank first one wins and the result is an
  // empty string, which callers refuse like a missing one.
  const std::string* text = text_arg(arguments, key);
  if (text == nullptr) text = text_arg(arguments, alternative_key);
  if (text == nullptr) return std::nullopt;
  return std::string(model::trim_white_space(*text));
}

// The first record that matches by id or by label wins, so with duplicate titles the earlier one
// is found, and an earlier title match beats a later id match. Ids must match byte for byte;
// labels ignore ASCII case. The label function has to return a view into the record, not into a
// temporary.
template <class Record, class Label>
const Record* find_record(const std::vector<Record>& records, std::string_view reference, Label label) {
  for (const Record& record : records) {
    if (std::string_view(record.id) == reference || title_matches(label(record), reference)) return &record;
  }
  return nullptr;
}

}  // namespace

// The pointer refers into arguments and is valid no longer than that value stays unchanged.
const std::string* text_arg(const json::Value& arguments, std::string_view key) {
  const json::Value* value = arguments.find(key);
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

std::optional<std::uint64_t> count_arg(const json::Value& arguments, std::string_view key) {
  const json::Value* value = arguments.find(key);
  // Checking the kind first keeps a negative number from being read as a huge unsigned one: 3
  // gives 3, while -3, 2.5 and "3" give none and leave the default to the caller.
  if (value == nullptr || value->kind() != json::Value::Kind::unsigned_int) return std::nullopt;
  return value->as_unsigned();
}

bool title_matches(std::string_view title, std::string_view reference) {
  // Folding A-Z keeps the length, so texts of different size cannot match. Letters outside ASCII
  // are not folded: "Ü" and "ü" differ.
  return title.size() == reference.size() && base::equals_ignoring_ascii_case(title, reference);
}

// Null when nothing matches. The reference is compared as given, so trimming is up to the caller.
const model::Card* find_card(const std::vector<model::Card>& cards, std::string_view reference) {
  return find_record(cards, reference, [](const model::Card& card) { return std::string_view(card.title); });
}

const model::Board* find_board(const std::vector<model::Board>& boards, std::string_view reference) {
  return find_record(boards, reference, [](const model::Board& board) { return std::string_view(board.name); });
}

Result<const model::Card*> arg_card_ref(const std::vector<model::Card>& cards, const json::Value& arguments) {
  const std::optional<std::string> reference = first_text(arguments, "cardId", "card");
  // An absent, non-string or blank reference gets the same refusal, which names cardId even if the
  // text came from "card". Stopping here also keeps an empty reference from matching a card with
  // an empty title.
  if (!reference || reference->empty()) return make_error("cardId is required.");
  if (const model::Card* card = find_card(cards, *reference)) return card;
  return make_error("Card not found for “" + *reference +
                    "”. Use search_cards or get_board_outline to find the current title and id. Prefer ids from "
                    "recent tool results over titles from earlier turns; titles change after splits.");
}

Result<const model::Board*> arg_board_ref(const std::vector<model::Board>& boards, const json::Value& arguments) {
  const std::optional<std::string> reference = first_text(arguments, "boardId", "board");
  if (!reference || reference->empty()) return make_error("boardId is required.");
  if (const model::Board* board = find_board(boards, *reference)) return board;
  return make_error("Board not found for “" + *reference +
                    "”. Use list_boards or get_board_outline with the current board name or id.");
}

WorkspaceResult<std::string> find_card_arg(const std::vector<model::Card>& cards, const json::Value& arguments) {
  const std::optional<std::string> reference = first_text(arguments, "cardId", "card");
  if (!reference || reference->empty()) return WorkspaceError::message("cardId is required");
  // Returns a copy of the id instead of a pointer, so the result stays usable after the card list
  // changes.
  if (const model::Card* card = find_card(cards, *reference)) return std::string(card->id);
  return WorkspaceError::message("card not found");
}

WorkspaceResult<std::string> find_board_arg(const std::vector<model::Board>& boards, const json::Value& arguments) {
  const std::optional<std::string> reference = first_text(arguments, "boardId", "board");
  if (!reference || reference->empty()) return WorkspaceError::message("boardId is required");
  if (const model::Board* board = find_board(boards, *reference)) return board->id;
  return WorkspaceError::message("board not found");
}

// Expects board_id to be a resolved id, such as the one find_board_arg returns, because board
// names are not matched here.
WorkspaceResult<std::string> find_column_arg(const std::vector<model::Board>& boards, std::string_view board_id,
                                             const json::Value& arguments) {
  const model::Board* board = nullptr;
  for (const model::Board& candidate : boards) {
    if (candidate.id == board_id) {
      board = &candidate;
      break;
    }
  }
  if (board == nullptr) return WorkspaceError::message("board not found");
  // A "columnId" of another type counts as no column given; "column" is read only without it.
  const std::string* reference = nullptr;
  if (const json::Value* column_id = arguments.find("columnId")) {
    if (column_id->is_string()) reference = &column_id->as_string();
  } else {
    reference = text_arg(arguments, "column");
  }
  // No column given means the first column of the board; the check for an empty list must come
  // before front().
  if (reference == nullptr) {
    if (board->columns.empty()) return WorkspaceError::message("column not found");
    return board->columns.front().id;
  }
  // Unlike card and board references, this one is matched exactly as written, without trimming.
  const model::Column* column =
      find_record(board->columns, *reference, [](const model::Column& c) { return std::string_view(c.name); });
  if (column == nullptr) return WorkspaceError::message("column not found");
  return column->id;
}

WorkspaceResult<std::string> required_string_arg(const json::Value& arguments, std::string_view key) {
  const std::string* text = text_arg(arguments, key);
  // The view points into arguments, so the text is copied on return. An absent key and a blank
  // text both end up empty and are refused together.
  const std::string_view trimmed = text != nullptr ? model::trim_white_space(*text) : std::string_view();
  if (trimmed.empty()) return WorkspaceError::message(std::string(key) + " is required");
  return std::string(trimmed);
}

// Serves card references under other key names. Both errors name the first key, even when the
// alternative one supplied the text.
WorkspaceResult<std::string> required_id_arg(const std::vector<model::Card>& cards, const json::Value& arguments,
                                             std::string_view key, std::string_view alternative_key) {
  const std::optional<std::string> reference = first_text(arguments, key, alternative_key);
  if (!reference || reference->empty()) return WorkspaceError::message(std::string(key) + " is required");
  if (const model::Card* card = find_card(cards, *reference)) return std::string(card->id);
  return WorkspaceError::message(std::string(key) + " not found");
}

Result<model::Project> open_project_snapshot(workspace::Workspace& workspace, std::string_view window) {
  const workspace::WorkspaceState state = workspace.session_for_window(window);
  if (!state.is_open()) return make_error("No project is open.");
  // Bodies are filled into this copy, so the session's own project does not change.
  model::Project project = state.open()->project();
  std::vector<std::string> ids;
  ids.reserve(project.cards.size());
  for (const model::Card& card : project.cards) ids.emplace_back(card.id);
  workspace::WorkspaceResult<std::vector<records::CardBodyEntry>> bodies =
      workspace::load_card_bodies(workspace, window, ids);
  // One failed load refuses the whole snapshot, so a caller does not mistake cards without their
  // text for empty ones.
  if (!bodies) return make_error(bodies.error().text());
  // The keys view the ids inside project.cards and the values point at its elements, so that
  // vector must not grow or be reordered while the map is in use. emplace keeps the first card
  // when an id occurs twice.
  std::unordered_map<std::string_view, model::Card*> first_by_id;
  first_by_id.reserve(project.cards.size());
  for (model::Card& card : project.cards) first_by_id.emplace(std::string_view(card.id), &card);
  for (records::CardBodyEntry& entry : *bodies) {
    const auto found = first_by_id.find(entry.card_id);
    if (found == first_by_id.end()) continue;
    model::Card& card = *found->second;
    // A body already present in the project is kept; the loaded text fills in just the empty ones.
    if (std::string_view(card.body).empty()) card.body = base::SharedText(std::move(entry.body));
  }
  return project;
}

}  // namespace norvi::ai
