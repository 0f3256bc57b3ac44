/*
 * Splits a card's text into two cards, undoes that, joins two cards into one, and gives the lines
 * around a split point. The line-based split cuts the body into views, joins them into two texts
 * and hands these to split_card_at, which makes the new card. Its outcome carries the new card's
 * id and the old body, the two things undo_split needs, so a caller that offers undo keeps them.
 */
#include "core/model/ids.hpp"
#include "core/model/project.hpp"
#include "core/model/text_rules.hpp"

#include <algorithm>

namespace norvi::model {
namespace {

constexpr std::string_view kAtStart = "cannot split at document start";

// Lines cut at every line feed; a carriage return stays part of its line.
std::vector<std::string_view> body_lines(std::string_view body) {
  // The views point into `body`, which must outlive them. An empty body gives one empty line, and
  // a line feed at the end gives a last empty line: "a\n" is "a" and "".
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(body.substr(start));
      return lines;
    }
    lines.push_back(body.substr(start, end - start));
    start = end + 1;
  }
}

// Joins the lines from `from` up to but not including `to`, with line feeds between them and none
// at the end. An empty range gives an empty text.
template <typename Transform>
std::string join_lines(const std::vector<std::string_view>& lines, std::size_t from,
                       std::size_t to, Transform transform) {
  std::string joined;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) joined += '\n';
    joined += transform(lines[i]);
  }
  return joined;
}

std::string_view as_is(std::string_view line) { return line; }

}  // namespace

// The two texts are taken as given and not compared with the card's body. Only the first must hold
// something; an empty second part makes a card with an empty body.
Result<SplitOutcome> Project::split_card_at(std::string_view card_id, std::string first_part,
                                            std::string second_part,
                                            const std::optional<std::string>& board_id) {
  if (first_part.empty()) return make_error(std::string(kAtStart));
  Card* source = card_by_id(card_id);
  if (source == nullptr) return make_error("card not found");

  // Copied before set_body replaces it, since undo_split can restore the text only from this copy.
  std::string previous_body = source->body;
  Card created = Card::create("Untitled");
  created.fields = source->fields;
  created.formatting = source->formatting;
  created.face_color_id = source->face_color_id;
  created.face_gradient_id = source->face_gradient_id;
  created.set_body(std::move(second_part));
  source->set_body(std::move(first_part));
  // Both the lookup on the board and the caller's card_id may depend on the source card, so its id
  // is copied while the pointer is still good.
  const std::string source_id = source->id;
  const std::string new_id = push_card(std::move(created));  // `source` is stale from here

  if (board_id) {
    if (Board* board = board_by_id(*board_id)) {
      // The new card goes right after its source: a source at index 2 puts it at 3. If the board
      // is unknown or does not hold the source, the split still succeeds and the new card is
      // placed on no board.
      if (std::optional<CardPosition> at = board->card_position(source_id)) {
        board->place_card_in_column(new_id, at->column_id, at->index + 1);
      }
    }
  }
  return SplitOutcome{new_id, std::move(previous_body)};
}

Result<SplitOutcome> Project::split_card_at_line(std::string_view card_id, std::size_t line,
                                                 const std::optional<std::string>& new_title,
                                                 const std::optional<std::string>& board_id) {
  if (line <= 1) return make_error(std::string(kAtStart));
  const Card* source = card_by_id(card_id);
  if (source == nullptr) return make_error("card not found");
  // A copy of its own, so that the views in `lines` do not depend on the card.
  const std::string body = source->body;
  std::vector<std::string_view> lines = body_lines(body);
  if (line > lines.size()) return make_error("split line is out of range");
  std::string first = join_lines(lines, 0, line - 1, as_is);
  std::string second = join_lines(lines, line - 1, lines.size(), as_is);
  if (first.empty()) return make_error(std::string(kAtStart));

  Result<SplitOutcome> split = split_card_at(card_id, std::move(first), std::move(second), board_id);
  if (!split) return split;
  if (new_title) {
    std::string_view trimmed = trim_white_space(*new_title);
    if (Status bounded = check_typed_name_length(trimmed, "card title"); !bounded) return bounded.error();
    if (!trimmed.empty()) card_by_id(split->new_card_id)->title = std::string(trimmed);
  }
  return split;
}

Status Project::undo_split(std::string_view source_id, std::string_view new_id,
                           std::string previous_body) {
  Card* source = card_by_id(source_id);
  if (source == nullptr) return make_error("source card not found");
  // Both cards are looked up before anything changes, so a refusal leaves the project as it was.
  // Text written in either card since the split is lost.
  if (card_by_id(new_id) == nullptr) return make_error("new card not found");
  source->set_body(std::move(previous_body));
  remove_card_everywhere(new_id);
  return {};
}

Result<std::vector<std::string>> Project::combine_cards(std::string_view first_id,
                                                        std::string_view second_id) {
  if (first_id == second_id) return make_error("cannot combine a card with itself");
  Card* first = card_by_id(first_id);
  if (first == nullptr) return make_error("first card not found");
  const Card* second = card_by_id(second_id);
  if (second == nullptr) return make_error("second card not found");

  // A copy of the first card's fields, which win wherever the two cannot be joined.
  CardFields::Map merged = first->fields;
  std::vector<std::string> conflicts;
  for (const auto& [key, value] : second->fields) {
    auto mine = merged.find(key);
    if (mine == merged.end()) {
      merged.emplace(key, value);
    } else if (mine->second == value) {
      continue;
    } else if (std::holds_alternative<std::string>(mine->second) &&
               std::holds_alternative<std::string>(value)) {
      // Two different texts are both kept: "red" and "blue" become "red + blue".
      std::get<std::string>(mine->second) += " + " + std::get<std::string>(value);
    } else if (std::holds_alternative<bool>(value)) {
      conflicts.push_back(key);
    }
  }

  std::string body;
  // The blank line goes only between two filled bodies, so an empty one adds no stray lines.
  if (!first->body.empty() && !second->body.empty()) {
    body = first->body.str() + "\n\n" + second->body.str();
  } else {
    body = first->body.empty() ? second->body : first->body;
  }
  first->title = first->title + " + " + second->title;
  first->fields = std::move(merged);
  first->set_body(std::move(body));
  // Last, because the title, fields and body of the second card are read up to here.
  remove_card_everywhere(second_id);
  return conflicts;
}

std::pair<std::string, std::string> Project::split_context_lines(std::string_view body,
                                                                 std::size_t line,
                                                                 std::size_t context) {
  std::vector<std::string_view> lines = body_lines(body);
  if (line == 0 || lines.empty()) return {};
  // The index of the split line counted from 0; a line past the end is taken as the last one.
  const std::size_t i = std::min(lines.size(), line) - 1;
  const std::size_t from = i > context ? i - context : 0;
  const std::size_t to = std::min(lines.size(), i + context);
  return {join_lines(lines, from, i, truncate_120), join_lines(lines, i, to, truncate_120)};
}

}  // namespace norvi::model
