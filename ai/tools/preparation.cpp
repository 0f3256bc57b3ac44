/*
 * Checks a requested change against a project, words it for the author and builds the answer once
 * it is applied. prepare_tool_action leaves the project it is given untouched, while
 * try_tool_action may run the change on it. proposal_summary and describe_split_or_combine read
 * the same arguments but don't refuse: where a card or board isn't found they fall back to general
 * wording or to no preview. tool_result_json compares the project before and after a split to find
 * the new card. No state is kept between calls.
 */
#include "ai/tools/preparation.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "ai/tools/applier.hpp"
#include "ai/tools/board_structure.hpp"
#include "ai/tools/tool_args.hpp"
#include "core/json/writer.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/history_records.hpp"

namespace norvi::ai {
namespace {

// Returned for both write_card_body and append_card_body when the card found sits on a Story
// board.
constexpr std::string_view kStoryBodyRefusal = "Norvi can't write or revise a Story body. The author edits the manuscript.";
// Used by create_note_with_body, where no card exists yet: the refusal turns on the role of the
// addressed board, so it tells the model to pick another one.
constexpr std::string_view kStoryBoardRefusal = "Norvi can't write or revise a Story body. Choose a non-Story board.";
// Given by create_board when is_chapter_like_name accepts the trimmed name. It points to
// add_column, so the model has a next call to make rather than a bare refusal.
constexpr std::string_view kChapterRefusal =
    "Do not create a board named like a chapter. Use add_column on the Story board (or the board the author named) "
    "for chapter groupings.";
// Goes out with tool_result_json's answer for a split. Lines are counted from the top of a card,
// so of two planned splits at 3 and 7, doing 7 first doesn't shift the line meant by 3.
constexpr std::string_view kSplitNote =
    "Continue remaining planned splits without asking. Prefer card ids from this result. After another split on the "
    "source, re-read get_card_body for fresh line numbers; prefer highest atLine first on the same card.";

// One Story board is enough: a card placed on both a Story board and another board counts as Story
// text, and prepare_tool_action refuses to change its body.
bool on_story_board(const model::Project& project, std::string_view card_id) {
  return std::any_of(project.boards.begin(), project.boards.end(), [&](const model::Board& board) {
    return board.role == model::BoardRole::Story && board.contains_card(card_id);
  });
}

// Tells an absent key from a present one with an unusable value. The latter still counts as
// present, so the board lookup runs and can give its own refusal.
bool has_key(const json::Value& arguments, std::string_view key) { return arguments.find(key) != nullptr; }

// The trimmed text of the first of the keys that holds text; empty when none does.
std::string first_trimmed_text(const json::Value& arguments, std::string_view key, std::string_view alternative) {
  const std::string* text = text_arg(arguments, key);
  // The alternative is read only when text_arg gives null for the first key; a text that trims to
  // nothing isn't replaced by it.
  if (text == nullptr) text = text_arg(arguments, alternative);
  return text != nullptr ? std::string(model::trim_white_space(*text)) : std::string();
}

// Compares exactly, with no trimming or title matching, against the ids of cards, boards and
// columns. Section ids aren't covered; arg_section_ref doesn't come through here.
bool is_some_id(const model::Project& project, std::string_view text) {
  for (const model::Card& card : project.cards) {
    if (std::string_view(card.id) == text) return true;
  }
  for (const model::Board& board : project.boards) {
    if (board.id == text) return true;
    for (const model::Column& column : board.columns) {
      if (column.id == text) return true;
    }
  }
  return false;
}

// Decides what to show for a reference that no lookup resolved. An id would mean nothing to the
// author, so the fallback takes its place: a card id passed as "board" reads "the board", while an
// unmatched name such as "Act two" is shown as given.
std::string reference_text_label(const model::Project& project, std::string_view text, std::string_view fallback) {
  if (text.empty() || is_some_id(project, text)) return std::string(fallback);
  return std::string(text);
}

std::string title_label(const json::Value& arguments) {
  for (std::string_view key : {"title", "card", "newTitle"}) {
    const json::Value* value = arguments.find(key);
    if (value == nullptr) continue;
    // The first key present settles the label even when its value isn't text: {"title": 5, "card":
    // "Ada"} gives "the card", not "Ada".
    return value->is_string() ? value->as_string() : "the card";
  }
  return "the card";
}

std::string board_label(const model::Project& project, const json::Value& arguments) {
  // Arguments without a usable board must still get a label, since proposal_summary calls this for
  // every tool, including those that take no board.
  Result<const model::Board*> board = arg_board_ref(project.boards, arguments);
  if (board) return (*board)->name.empty() ? "Untitled board" : (*board)->name;
  return reference_text_label(project, first_trimmed_text(arguments, "boardId", "board"), "the board");
}

// A card as the author knows it: its title in quotes and, in brackets, the first board that
// holds it.
std::string card_label(const model::Project& project, const model::Card& card) {
  // An empty title is shown as Untitled so that the quotes are never left with nothing between
  // them.
  const std::string_view title = std::string_view(card.title).empty() ? "Untitled" : std::string_view(card.title);
  for (const model::Board& board : project.boards) {
    if (!board.contains_card(card.id)) continue;
    return fmt::format("\u201c{}\u201d ({})", title, board.name.empty() ? "Untitled board" : board.name);
  }
  // Reached when no board holds the card: the label is then the title alone, “Ada” rather than
  // “Ada” (Cast).
  return fmt::format("\u201c{}\u201d", title);
}

std::string arg_card_label(const model::Project& project, const json::Value& arguments) {
  Result<const model::Card*> card = arg_card_ref(project.cards, arguments);
  // A card that can't be resolved is no error here. Refusing is left to prepare_tool_action and
  // try_tool_action, and the summary still reads as a sentence.
  if (!card) return "the card";
  return card_label(project, **card);
}

// The keys of the "fields" object, in its order.
std::string field_keys(const json::Value& arguments) {
  const json::Value* fields = arguments.find("fields");
  // A missing, non-object or empty "fields" gives the plain word, which keeps the line readable as
  // "Update fields on" the card. With {"done": true, "pov": "Ada"} the result is "done, pov".
  if (fields == nullptr || !fields->is_object() || fields->as_object().empty()) return "fields";
  std::string keys;
  for (const auto& [key, value] : fields->as_object()) {
    if (!keys.empty()) keys += ", ";
    keys += key;
  }
  return keys;
}

// Resolves in three steps: the addressed board, then all boards in project order, then the text
// itself. The addressed board comes first in case two boards both have, say, an "Ideas" column.
std::string arg_column_ref(const model::Project& project, const json::Value& arguments) {
  const std::string text = first_trimmed_text(arguments, "columnId", "column");
  if (text.empty()) return "the column";
  const auto in_board = [&](const model::Board& board) -> const model::Column* {
    for (const model::Column& column : board.columns) {
      // Id and name are tested column by column, so the earliest column that matches either way
      // wins. Callers show the stored name, which lets an id in the arguments appear as a name.
      if (column.id == text || title_matches(column.name, text)) return &column;
    }
    return nullptr;
  };
  if (Result<const model::Board*> board = arg_board_ref(project.boards, arguments)) {
    if (const model::Column* column = in_board(**board)) return column->name;
  }
  for (const model::Board& board : project.boards) {
    if (const model::Column* column = in_board(board)) return column->name;
  }
  return reference_text_label(project, text, "the column");
}

// Searches the addressed board alone, unlike arg_column_ref, and doesn't show the raw reference: a
// missing board, a board without sections and an unmatched text all give "Untitled section".
std::string arg_section_ref(const std::vector<model::Board>& boards, const json::Value& arguments) {
  const std::string text = first_trimmed_text(arguments, "sectionId", "section");
  Result<const model::Board*> board = arg_board_ref(boards, arguments);
  if (text.empty() || !board || !(*board)->sections) return "Untitled section";
  for (const model::SectionNode* node : (*board)->sections->flatten()) {
    // Nameless nodes can be reached by id only; the empty check keeps them out of the name match.
    if (node->id == text || (!node->name.empty() && title_matches(node->name, text))) {
      return node->name.empty() ? "Untitled section" : node->name;
    }
  }
  return "Untitled section";
}

std::string name_text(const json::Value& arguments) {
  const std::string* name = text_arg(arguments, "name");
  // A missing name becomes empty text rather than an error, because the name that create_board
  // requires is checked in prepare_tool_action.
  return name != nullptr ? *name : std::string();
}

// The label of one side of a combine: the first present key's text (or the literal), shown as
// the matching card's title.
// The label of one side of a combine: the matching card as the author knows it, else the
// first present key's text in quotes (or the key).
std::string combine_label(const model::Project& project, const json::Value& arguments, std::string_view key,
                          std::string_view alternative) {
  // The first key present decides even when it holds no text: {"first": 7, "firstCard": "Ada"} is
  // labelled “first”, because the alternative is looked up only when the key is absent.
  const json::Value* value = arguments.find(key);
  if (value == nullptr) value = arguments.find(alternative);
  const std::string text = value != nullptr && value->is_string() ? value->as_string() : std::string(key);
  if (const model::Card* card = find_card(project.cards, text)) return card_label(project, *card);
  return fmt::format("\u201c{}\u201d", text);
}

// The tools that change one card named by "cardId" or "card".
constexpr AiTool kCardTools[] = {tool::rename_card,      tool::set_card_fields,  tool::place_card_on_board,
                                 tool::unplace_card,     tool::place_card_on_timeline, tool::trash_card,
                                 tool::write_card_body,  tool::append_card_body, tool::split_card};

// Membership makes try_tool_action resolve the card before anything else. combine_cards isn't in
// the list because it names two cards under keys of its own, and the creating tools have no
// existing card to find.
bool changes_one_card(AiTool tool) { return std::find(std::begin(kCardTools), std::end(kCardTools), tool) != std::end(kCardTools); }

std::optional<std::string> check_structure(const model::Project& project, AiTool tool, const json::Value& arguments) {
  // The trial needs a full copy because the action edits the project it is given, and the caller's
  // project must stay as it was. The copy is dropped on success and failure alike; only the error
  // text leaves.
  model::Project copy = project;
  workspace::WorkspaceStatus applied = apply_board_structure_action(copy, tool, arguments);
  if (!applied) return applied.error().text();
  return std::nullopt;
}

}  // namespace

// Counts one more than the line feeds: "" has 1 line, "a\nb" has 2 and "a\n" has 2.
// numbered_card_body_json counts the same way, so the line numbers the model reads fit the range
// checked for split_card.
std::size_t body_line_count(std::string_view body) {
  return static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n')) + 1;
}

std::string proposal_detail_json_text(const ProposalDetail& detail) {
  json::Writer writer(json::Layout::compact);
  writer.begin_object();
  const auto text = [&](std::string_view key, const std::optional<std::string>& value) {
    // An absent optional writes nothing, but one holding empty text is written as "", so a reader
    // can tell no snippet from an empty one.
    if (!value) return;
    writer.key(key);
    writer.string(*value);
  };
  text("beforeSnippet", detail.before_snippet);
  text("afterSnippet", detail.after_snippet);
  text("newTitle", detail.new_title);
  if (!detail.flag_notes.empty()) {
    writer.key("flagNotes");
    writer.begin_array();
    for (const std::string& note : detail.flag_notes) writer.string(note);
    writer.end_array();
  }
  writer.end_object();
  return writer.take();
}

std::optional<std::string> prepare_tool_action(const model::Project& project, AiTool tool,
                                               const json::Value& arguments) {
  // Tools with neither a case here nor a place in the structure range return none at once; their
  // errors show up when the change is tried or applied.
  switch (tool) {
    case tool::create_board: {
      const std::string* name = text_arg(arguments, "name");
      const std::string_view trimmed = name != nullptr ? model::trim_white_space(*name) : std::string_view();
      // A missing name and one made only of white space take the same path, since both leave an
      // empty view.
      if (trimmed.empty()) return "name is required.";
      if (model::is_chapter_like_name(trimmed)) return std::string(kChapterRefusal);
      return std::nullopt;
    }
    case tool::write_card_body:
    case tool::append_card_body: {
      Result<const model::Card*> card = arg_card_ref(project.cards, arguments);
      if (!card) return card.message();
      // The Story check goes by the id of the card found and not by the text in the arguments, so
      // the lookup has to come first.
      if (on_story_board(project, (*card)->id)) return std::string(kStoryBodyRefusal);
      return std::nullopt;
    }
    case tool::create_note_with_body: {
      // With no board key there is no addressed board to judge, so the call goes ahead from here.
      // Once either key is present, it has to resolve.
      if (!has_key(arguments, "boardId") && !has_key(arguments, "board")) return std::nullopt;
      Result<const model::Board*> board = arg_board_ref(project.boards, arguments);
      if (!board) return board.message();
      if ((*board)->role == model::BoardRole::Story) return std::string(kStoryBoardRefusal);
      return std::nullopt;
    }
    case tool::split_card: {
      Result<const model::Card*> card = arg_card_ref(project.cards, arguments);
      if (!card) return card.message();
      const std::optional<std::uint64_t> at_line = count_arg(arguments, "atLine");
      if (!at_line) return "atLine is required";
      if (*at_line < 2) return "cannot split at document start";
      const std::size_t lines = body_line_count((*card)->body);
      // The count comes from the current body, so a line number read before an earlier split may
      // now lie past the end. The message carries the real count and sends the model back to
      // get_card_body.
      if (*at_line > lines) {
        return fmt::format(
            "split line {} is out of range (card \u201c{}\u201d has {} lines). Re-read with get_card_body; after an "
            "earlier split, target the card that still holds that passage, and prefer highest atLine first on the "
            "same card.",
            *at_line, std::string_view((*card)->title), lines);
      }
      return std::nullopt;
    }
    default:
      // The test rests on the order of the tool values: a tool whose value lies between these two
      // gets a trial run on a copy. Adding or moving a tool within that order changes which calls
      // are checked here.
      if (tool >= tool::add_column && tool <= tool::set_section_order) return check_structure(project, tool, arguments);
      return std::nullopt;
  }
}

std::optional<std::string> try_tool_action(model::Project& project, AiTool tool, const json::Value& arguments) {
  // Card and board are resolved up front so that the refusal is the lookup's own message rather
  // than the text of a later failure inside the change.
  if (changes_one_card(tool)) {
    if (Result<const model::Card*> card = arg_card_ref(project.cards, arguments); !card) return card.message();
  }
  // This holds for any tool that passes a board key, so a bad board reference stops the call even
  // when the card was found.
  if (has_key(arguments, "boardId") || has_key(arguments, "board")) {
    if (Result<const model::Board*> board = arg_board_ref(project.boards, arguments); !board) return board.message();
  }
  // These two go through the workspace's own operations, which need nothing more than the card
  // or board found.
  if (tool == tool::trash_card || tool == tool::delete_board) {
    // A key that is present was already resolved above, so only the case without either key is
    // left to refuse. For both of these tools the project comes back unchanged.
    if (tool == tool::delete_board && !has_key(arguments, "boardId") && !has_key(arguments, "board")) {
      return "boardId is required.";
    }
    return std::nullopt;
  }
  // Runs on the caller's project, not on a copy as check_structure does. A caller that still needs
  // the earlier state must keep its own copy.
  workspace::WorkspaceStatus tried = apply_ai_project_change(project, tool, arguments);
  if (!tried) return tried.error().text();
  return std::nullopt;
}

std::string proposal_summary(const model::Project& project, AiTool tool, const json::Value& arguments) {
  // Title and board are worked out for every tool, but card, column and section only when a case
  // calls the lambda. The names come from the project passed in, so it should be the one before
  // the change: after a rename, the old title could no longer be shown.
  const std::string title = title_label(arguments);
  const std::string board = board_label(project, arguments);
  const auto card = [&] { return arg_card_label(project, arguments); };
  const auto column = [&] { return arg_column_ref(project, arguments); };
  const auto section = [&] { return arg_section_ref(project.boards, arguments); };
  switch (tool) {
    case tool::create_card: return fmt::format("Create \u201c{}\u201d on {}.", title, board);
    case tool::rename_card: return fmt::format("Rename {} to \u201c{}\u201d.", card(), title);
    case tool::set_card_fields: return fmt::format("Update {} on {}.", field_keys(arguments), card());
    case tool::place_card_on_board:
      // Without a column text, arg_column_ref would answer "the column" and the line would read as
      // if a column had that name, so the column is left out.
      if (first_trimmed_text(arguments, "columnId", "column").empty()) {
        return fmt::format("Place {} on {}.", card(), board);
      }
      return fmt::format("Place {} in \u201c{}\u201d on {}.", card(), column(), board);
    case tool::unplace_card: return fmt::format("Remove {} from {}.", card(), board);
    case tool::place_card_on_timeline: return fmt::format("Place {} on {}.", card(), board);
    case tool::create_card_on_timeline: return fmt::format("Create \u201c{}\u201d on {}.", title, board);
    case tool::create_board: return fmt::format("Create board \u201c{}\u201d.", name_text(arguments));
    case tool::add_column: return fmt::format("Add column \u201c{}\u201d to {}.", name_text(arguments), board);
    case tool::rename_column:
      return fmt::format("Rename column \u201c{}\u201d to \u201c{}\u201d.", column(), name_text(arguments));
    case tool::delete_column: return fmt::format("Delete column \u201c{}\u201d from {}.", column(), board);
    case tool::set_column_card_order: {
      // "cards" is read only when "cardIds" is absent, and a value that isn't an array counts as
      // 0. Entries are counted as given, without checking that they name cards.
      const json::Value* list = arguments.find("cardIds");
      if (list == nullptr) list = arguments.find("cards");
      const std::size_t count = list != nullptr && list->is_array() ? list->as_array().size() : 0;
      return fmt::format("Set the order of {} cards in column \u201c{}\u201d.", count, column());
    }
    case tool::set_section_column_order:
      return fmt::format("Set the column order in section \u201c{}\u201d.", section());
    case tool::move_column_to_section:
      return fmt::format("Move column \u201c{}\u201d into section \u201c{}\u201d.", column(), section());
    case tool::add_section: return fmt::format("Add a section to {}.", board);
    case tool::insert_section: return fmt::format("Insert a section next to \u201c{}\u201d on {}.", section(), board);
    case tool::rename_section:
      return fmt::format("Rename section \u201c{}\u201d to \u201c{}\u201d.", section(), name_text(arguments));
    case tool::delete_section: return fmt::format("Delete section \u201c{}\u201d from {}.", section(), board);
    case tool::set_section_order: return fmt::format("Set the section order on {}.", board);
    case tool::delete_board: return fmt::format("Delete board \u201c{}\u201d.", board);
    case tool::trash_card: return fmt::format("Move {} to Trash.", card());
    case tool::write_card_body: return fmt::format("Replace the body of {}.", card());
    case tool::append_card_body: return fmt::format("Append to the body of {}.", card());
    case tool::create_note_with_body: return fmt::format("Create note \u201c{}\u201d on {}.", title, board);
    case tool::split_card: {
      // The line number falls back to 0 and the title to Untitled, so the sentence can be built
      // even from incomplete arguments.
      const std::string* new_title = text_arg(arguments, "newTitle");
      return fmt::format("Split {} at line {} into \u201c{}\u201d.", card(),
                         count_arg(arguments, "atLine").value_or(0), new_title != nullptr ? *new_title : "Untitled");
    }
    case tool::combine_cards:
      return fmt::format("Combine {} and {}.", combine_label(project, arguments, "first", "firstCard"),
                         combine_label(project, arguments, "second", "secondCard"));
    default: {
      // A tool without a line of its own is described by its name with spaces: "some_tool" would
      // give "Apply some tool."
      std::string name(tool_name(tool));
      std::replace(name.begin(), name.end(), '_', ' ');
      return fmt::format("Apply {}.", name);
    }
  }
}

std::optional<ProposalDetail> describe_split_or_combine(const std::vector<model::Card>& cards, AiTool tool,
                                                        const json::Value& arguments) {
  if (tool == tool::split_card) {
    Result<const model::Card*> card = arg_card_ref(cards, arguments);
    if (!card) return std::nullopt;
    const std::optional<std::uint64_t> at_line = count_arg(arguments, "atLine");
    if (!at_line) return std::nullopt;
    // The range of atLine isn't checked here but in prepare_tool_action; the number goes to
    // split_context_lines as it is.
    auto [before, after] = model::Project::split_context_lines((*card)->body, *at_line, 3);
    ProposalDetail detail;
    detail.before_snippet = std::move(before);
    detail.after_snippet = std::move(after);
    if (const std::string* new_title = text_arg(arguments, "newTitle")) detail.new_title = *new_title;
    return detail;
  }
  if (tool == tool::combine_cards) {
    const std::string first_text = first_trimmed_text(arguments, "first", "firstCard");
    const std::string second_text = first_trimmed_text(arguments, "second", "secondCard");
    // Both sides must be named and found. If either is not, there is no preview at all rather than
    // half of one.
    if (first_text.empty() || second_text.empty()) return std::nullopt;
    const model::Card* first = find_card(cards, first_text);
    const model::Card* second = find_card(cards, second_text);
    if (first == nullptr || second == nullptr) return std::nullopt;
    ProposalDetail detail;
    // Cards titled "Ada" and "Bea" preview as "Ada + Bea", in the order of the arguments.
    detail.new_title = std::string(first->title) + " + " + std::string(second->title);
    // Notes the keys where both cards hold a yes/no value and the two differ. With {done: true,
    // draft: false} on the first and {done: false, draft: false} on the second, only "done" is
    // noted. A field that one card lacks, or that isn't a bool on both, is passed over.
    for (const auto& [key, value] : second->fields) {
      const auto mine = first->fields.find(key);
      if (mine == first->fields.end()) continue;
      const bool* a = std::get_if<bool>(&mine->second);
      const bool* b = std::get_if<bool>(&value);
      if (a != nullptr && b != nullptr && *a != *b) detail.flag_notes.push_back(key);
    }
    return detail;
  }
  return std::nullopt;
}

json::Value tool_result_json(AiTool tool, const model::Project* before, const workspace::WorkspaceState& state,
                             const json::Value& arguments) {
  json::Object result;
  result.set("applied", true);
  result.set("tool", tool_name(tool));
  result.set("history", state.is_open() ? records::history_availability_to_value(state.open()->history) : json::Value());
  // From here on each return gives a complete answer, because the split details are only an
  // addition. A detail that can't be found shortens the answer instead of reporting failure for a
  // change already made.
  if (tool != tool::split_card || before == nullptr || !state.is_open()) return result;
  // The reference is resolved in the project before the change, the one it was written for. In the
  // later project the same text might match a different card, so only the id is carried over.
  Result<const model::Card*> source = arg_card_ref(before->cards, arguments);
  if (!source) return result;
  const model::Project& after = state.open()->project();
  const model::Card* now = after.card_by_id((*source)->id);
  if (now == nullptr) return result;
  const model::Card* created = nullptr;
  const model::CardsById cards_before(before->cards);
  for (const model::Card& card : after.cards) {
    // The new card is recognised as the first one whose id was not there before. `before` must
    // therefore be the state just ahead of this split, or a card added in between could be taken
    // for the new one.
    if (cards_before.find(card.id) == nullptr) {
      created = &card;
      break;
    }
  }
  if (created == nullptr) return result;
  result.set("sourceCardId", std::string(now->id));
  result.set("sourceTitle", std::string(now->title));
  // Counted on the source as it stands after the split, so the model can keep its next atLine
  // within the range that prepare_tool_action accepts.
  result.set("sourceLineCount", static_cast<std::uint64_t>(body_line_count(now->body)));
  result.set("newCardId", std::string(created->id));
  result.set("newTitle", std::string(created->title));
  result.set("note", kSplitNote);
  return result;
}

}  // namespace norvi::ai
