/*
 * Answers the model's read-only tools with JSON. run_read_tool sends card search, conversation
 * history and project memory to the workspace, hands the screen context straight back and, for the
 * rest, opens a project snapshot that snapshot_tool reads from. Reads of a single board or card
 * share two helpers, so a failed lookup is reported the same way whichever tool asked. Long texts
 * are cut to byte limits without splitting a character. The JSON builders work only from what they
 * are passed and keep no state.
 */
#include "ai/tools/read_tools.hpp"

#include <algorithm>
#include <unordered_map>

#include "ai/tools/tool_args.hpp"
#include "aids/text/lower_case.hpp"
#include "core/base/utf8.hpp"
#include "core/json/read.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/ai_tool_values.hpp"
#include "core/records/project_wire_board.hpp"
#include "core/records/project_wire_timeline.hpp"
#include "ai/tools/conversation_ops.hpp"
#include "workspace/search_index.hpp"

namespace norvi::ai {
namespace {

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::size_t boundary_at_most(std::string_view text, std::size_t limit) {
  // A limit at or past the end needs no cut, and returning early keeps text[cut] below from
  // reading out of range.
  if (limit >= text.size()) return text.size();
  // UTF-8 continuation bytes start with the bits 10, so the cut moves back while the byte after it
  // is one. "aé" takes 3 bytes; with a limit of 2, the byte at 2 continues é and the cut falls
  // back to 1, leaving "a".
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// The id of the first column strip (pre-order) that holds the column, or null.
json::Value section_of_column(const model::Board& board, std::string_view column_id) {
  // Null covers both a board without sections and a column that no strip lists, so sectionId alone
  // doesn't tell the two apart.
  if (!board.sections) return nullptr;
  for (const model::SectionNode* node : board.sections->flatten()) {
    const model::ColumnStrip* strip = node->strip();
    if (strip != nullptr && std::find(strip->column_ids.begin(), strip->column_ids.end(), column_id) !=
                                strip->column_ids.end()) {
      return node->id;
    }
  }
  return nullptr;
}

json::Value board_outline(const model::Project& project, const model::Board& board) {
  // The first card of each id, looked up once per placement.
  std::unordered_map<std::string_view, const model::Card*> by_id;
  by_id.reserve(project.cards.size());
  // emplace keeps the entry already there, so a repeated id resolves to the earliest card. The
  // keys are views into the project's cards, which must stay in place while the map is used.
  for (const model::Card& card : project.cards) by_id.emplace(std::string_view(card.id), &card);
  json::Array columns;
  for (std::size_t index = 0; index < board.columns.size(); ++index) {
    const model::Column& column = board.columns[index];
    json::Array cards;
    for (std::size_t position = 0; position < column.placements.size(); ++position) {
      const auto found = by_id.find(std::string_view(column.placements[position].card));
      // A placement whose card isn't in the project is skipped, but the index still counts it:
      // placements a, missing, c give the indexes 0 and 2. The numbers are positions in the
      // column's stored placements, not in the list returned.
      if (found == by_id.end()) continue;
      const model::Card* card = found->second;
      json::Object entry;
      entry.set("id", std::string(card->id));
      entry.set("index", static_cast<std::uint64_t>(position));
      entry.set("title", std::string(card->title));
      cards.push_back(std::move(entry));
    }
    json::Object outline;
    outline.set("cards", std::move(cards));
    outline.set("id", column.id);
    outline.set("index", static_cast<std::uint64_t>(index));
    outline.set("name", column.name);
    outline.set("sectionId", section_of_column(board, column.id));
    columns.push_back(std::move(outline));
  }
  json::Object outline;
  outline.set("boardId", board.id);
  outline.set("columns", std::move(columns));
  outline.set("name", board.name);
  // The root of the section tree is written with index 0 and brings its children with it. A board
  // without sections has no such key.
  if (board.sections) outline.set("sections", board_outline_json(*board.sections, 0));
  return outline;
}

json::Value card_metadata(const model::Project& project, const model::Card& card) {
  // Holds each board the card is placed on, in project order, and stays an empty array for an
  // unplaced card. The body is left out; get_card_body serves that.
  json::Array boards;
  for (const model::Board& board : project.boards) {
    if (!board.contains_card(card.id)) continue;
    json::Object entry;
    entry.set("id", board.id);
    entry.set("name", board.name);
    entry.set("role", records::board_role_to_value(board.role));
    boards.push_back(std::move(entry));
  }
  json::Object metadata;
  metadata.set("boards", std::move(boards));
  metadata.set("fields", records::card_fields_to_value(card.fields));
  metadata.set("id", std::string(card.id));
  metadata.set("title", std::string(card.title));
  return metadata;
}

json::Value board_settings(const model::Board& board) {
  json::Object settings;
  settings.set("id", board.id);
  settings.set("kind", records::board_kind_to_value(board.kind));
  settings.set("name", board.name);
  settings.set("role", records::board_role_to_value(board.role));
  settings.set("settings", json::to_value(board.settings));
  return settings;
}

// A read on the snapshot that finds one board or one card first.
template <class Read>
Result<json::Value> with_board(const model::Project& project, const json::Value& arguments, Read read) {
  Result<const model::Board*> board = arg_board_ref(project.boards, arguments);
  // The read runs only on a board that was found, so the callables take a reference and need no
  // null check. The lookup's error is passed on whole, not rebuilt from its text.
  if (!board) return board.error();
  return read(**board);
}

template <class Read>
Result<json::Value> with_card(const model::Project& project, const json::Value& arguments, Read read) {
  Result<const model::Card*> card = arg_card_ref(project.cards, arguments);
  if (!card) return card.error();
  // A read may return a plain json::Value; it becomes a Result in this return.
  return read(**card);
}

Result<json::Value> snapshot_tool(const model::Project& project, AiTool tool, const json::Value& arguments) {
  switch (tool) {
    case tool::get_board_outline:
      return with_board(project, arguments, [&](const model::Board& board) { return board_outline(project, board); });
    case tool::get_card_metadata:
      return with_card(project, arguments, [&](const model::Card& card) { return card_metadata(project, card); });
    case tool::list_board_columns:
      return with_board(project, arguments,
                        [](const model::Board& board) { return records::board_columns_to_value(board.columns); });
    case tool::get_card_body:
      return with_card(project, arguments, [](const model::Card& card) {
        return numbered_card_body_json(card.id, card.title, card.body);
      });
    case tool::list_boards: return list_boards_json(project.boards);
    case tool::get_board_settings: return with_board(project, arguments, board_settings);
    case tool::list_project_fields: return records::field_schemas_to_value(project.fields);
    case tool::get_timeline_placements:
      return with_board(project, arguments, [](const model::Board& board) {
        // A board without a timeline answers with a default json::Value and not with an error.
        return board.timeline ? json::to_value(*board.timeline) : json::Value();
      });
    // Changing tools would end up here too, so a wrongly routed call gets an error instead of an
    // empty answer.
    default: return make_error("This tool is not read-only.");
  }
}

Result<json::Value> search_cards_tool(workspace::Workspace& workspace, std::string_view window,
                                      const json::Value& arguments) {
  const std::string* query = text_arg(arguments, "query");
  const std::string_view trimmed = query != nullptr ? model::trim_white_space(*query) : std::string_view();
  // A missing query and a blank one are refused alike before the workspace is asked.
  if (trimmed.empty()) return make_error("query is required.");
  workspace::WorkspaceResult<std::vector<records::CardSearchHit>> hits =
      workspace::search_cards(workspace, window, trimmed);
  if (!hits) return make_error(hits.error().text());
  return records::card_search_hits_to_value(*hits);
}

// The trimmed text under `key` when it is not blank.
std::optional<std::string> non_blank_text(const json::Value& value, std::string_view key) {
  const std::string* text = text_arg(value, key);
  if (text == nullptr) return std::nullopt;
  const std::string_view trimmed = model::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

Result<json::Value> conversation_history_tool(workspace::Workspace& workspace, std::string_view window,
                                              const json::Value& arguments, const json::Value& context) {
  std::optional<std::string> id = non_blank_text(arguments, "conversationId");
  // A blank id in the arguments counts as missing, so the conversation named in the context takes
  // over. The call is refused only when neither holds text.
  if (!id) id = non_blank_text(context, "conversationId");
  if (!id) return make_error("conversationId is required.");
  workspace::WorkspaceResult<std::optional<records::StoredConversation>> conversation =
      ai::get_conversation(workspace, window, *id);
  if (!conversation) return make_error(conversation.error().text());
  // Two layers are unwrapped: the check above is for a fetch that failed, this one for a fetch
  // that worked and found nothing.
  if (!*conversation) return make_error("Conversation not found.");

  std::optional<std::string> filter = non_blank_text(arguments, "query");
  // The filter is lowered once here and each message in the loop, so "Ada" also finds "ADA".
  if (filter) filter = aids::full_lowercase(*filter);
  const std::uint64_t offset = count_arg(arguments, "offset").value_or(0);
  // A limit of 0 becomes 1 and one above kMaxExcerpts is brought down to it; leaving it out asks
  // for the maximum.
  const std::uint64_t limit = std::clamp<std::uint64_t>(count_arg(arguments, "limit").value_or(kMaxExcerpts), 1,
                                                        kMaxExcerpts);

  json::Array excerpts;
  std::size_t used = 0;
  std::uint64_t number = 0;
  std::uint64_t kept = 0;
  for (const records::AiConversationItem& item : (*conversation)->items) {
    const auto* message = std::get_if<records::ConversationMessage>(&item);
    if (message == nullptr) continue;
    // Numbers are given before the filter runs and to messages only, not to other items. If the
    // filter matches the second and fifth message, they are reported as 1 and 4, their places in
    // the conversation.
    const std::uint64_t index = number++;
    if (filter && aids::full_lowercase(message->content).find(*filter) == std::string::npos) continue;
    // The offset counts matching messages. With offset 2 and limit 3, the first two matches are
    // skipped, the next three are written while kept - offset goes from 1 to 3, and at the sixth
    // it is 4 and the loop ends. Past this line kept is greater than offset, so the unsigned
    // subtraction can't wrap.
    if (kept++ < offset) continue;
    if (kept - offset > limit || used >= kExcerptsBudget) break;
    const std::string_view content = message->content;
    // The smallest of three bounds wins: the budget left, the message length and the limit for one
    // excerpt. The subtraction can't wrap, because the loop has already ended once used reaches
    // the budget.
    const std::size_t n =
        boundary_at_most(content, std::min({kExcerptsBudget - used, content.size(), kExcerptLimit}));
    std::string excerpt(content.substr(0, n));
    if (n < content.size()) excerpt += "… [truncated]";
    // Only bytes taken from the message count against the budget; the truncation mark does not.
    used += n;
    json::Object entry;
    entry.set("excerpt", std::move(excerpt));
    entry.set("id", message->id);
    entry.set("index", index);
    entry.set("role", message->role);
    excerpts.push_back(std::move(entry));
  }
  json::Object answer;
  answer.set("conversationId", *id);
  answer.set("excerpts", std::move(excerpts));
  // Tells that the byte budget is used up. Stopping at the limit or shortening a single message
  // doesn't set it by itself.
  answer.set("truncated", used >= kExcerptsBudget);
  return json::Value(std::move(answer));
}

// "target", then "id", then "source": the first present key decides; a non-text is "summary".
std::string memory_target(const json::Value& arguments) {
  for (std::string_view key : {"target", "id", "source"}) {
    const json::Value* value = arguments.find(key);
    if (value == nullptr) continue;
    // The loop ends at the first key present: {"target": 3, "id": "notes"} gives "summary", not
    // "notes".
    return value->is_string() ? value->as_string() : "summary";
  }
  return "summary";
}

// Bridges the two result types: a workspace failure keeps only its text, and an answer is moved
// through unchanged.
Result<json::Value> passed_on(workspace::WorkspaceResult<json::Value> answer) {
  if (!answer) return make_error(answer.error().text());
  return *std::move(answer);
}

}  // namespace

// A strip is written with "columnIds" and a node of nested sections with "sections", so a reader
// can tell them apart by key. The recursion goes as deep as the section tree.
json::Value board_outline_json(const model::SectionNode& node, std::size_t index) {
  json::Object outline;
  if (const model::ColumnStrip* strip = node.strip()) outline.set("columnIds", json::string_array_value(strip->column_ids));
  outline.set("id", node.id);
  outline.set("index", static_cast<std::uint64_t>(index));
  outline.set("name", node.name);
  if (const model::SectionItems* sections = node.sections()) {
    json::Array children;
    for (std::size_t position = 0; position < sections->items.size(); ++position) {
      // The index restarts at 0 in each nested list, so it gives the place within the parent, not
      // in the whole tree.
      children.push_back(board_outline_json(sections->items[position], position));
    }
    outline.set("sections", std::move(children));
  }
  return outline;
}

json::Value list_boards_json(const std::vector<model::Board>& boards) {
  json::Array list;
  list.reserve(boards.size());
  for (const model::Board& board : boards) {
    json::Object entry;
    entry.set("id", board.id);
    entry.set("kind", records::board_kind_to_value(board.kind));
    entry.set("name", board.name);
    entry.set("role", records::board_role_to_value(board.role));
    list.push_back(std::move(entry));
  }
  return list;
}

// Lines are written until the limit is reached but counted to the end, so lineCount is the full
// number even for a cut text. "a\nb" gives "1|a\n2|b" with lineCount 2, and an empty body still
// has one line, "1|".
json::Value numbered_card_body_json(std::string_view id, std::string_view title, std::string_view body) {
  std::string numbered;
  std::size_t line_count = 0;
  std::size_t included = 0;
  bool first_cut = false;
  bool full = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = body.find('\n', start);
    const bool last = end == std::string_view::npos;
    const std::string_view line = body.substr(start, last ? std::string_view::npos : end - start);
    ++line_count;
    if (!full) {
      std::string written = std::to_string(line_count) + "|";
      written.append(line);
      if (!last) written += '\n';
      // The line number, the bar and the line feed count against the limit along with the text. A
      // line goes in whole or not at all, unless it is the first.
      if (numbered.size() + written.size() <= kNumberedBodyLimit) {
        numbered += written;
        ++included;
      } else if (included == 0) {
        // A first line too long on its own is cut so that the answer isn't empty, and `full` keeps
        // later lines from following a broken one.
        numbered = written.substr(0, boundary_at_most(written, kNumberedBodyLimit));
        first_cut = true;
        included = 1;
        full = true;
      } else {
        // Shorter lines further down might still fit, but taking them would leave a gap in the
        // text, so nothing more is added.
        full = true;
      }
    }
    // The test for the end comes after the line is handled, so the piece behind the last line feed
    // is counted even when empty: "a\n" has 2 lines.
    if (last) break;
    start = end + 1;
  }
  const bool truncated = included < line_count || (first_cut && body.size() > kNumberedBodyLimit);
  json::Object answer;
  answer.set("id", id);
  answer.set("lineCount", static_cast<std::uint64_t>(line_count));
  answer.set("numberedBody", std::move(numbered));
  answer.set("title", title);
  if (truncated) {
    answer.set("note", "Body truncated after line " + std::to_string(included) + " of " + std::to_string(line_count) +
                           ". Continue from a later line if you need more.");
    answer.set("numberedBodyLineEnd", static_cast<std::uint64_t>(included));
    answer.set("truncated", true);
  }
  return answer;
}

Result<json::Value> run_read_tool(workspace::Workspace& workspace, std::string_view window, AiTool tool,
                                  const json::Value& arguments, const json::Value& context) {
  // The tools in this switch don't read from the project snapshot, so they are answered before one
  // is opened.
  switch (tool) {
    case tool::search_cards: return search_cards_tool(workspace, window, arguments);
    case tool::get_screen_context: return context;
    case tool::read_conversation_history: return conversation_history_tool(workspace, window, arguments, context);
    case tool::search_project_memory: {
      const std::string* query = text_arg(arguments, "query");
      // Unlike search_cards, a missing query isn't refused at this point but passed on as empty
      // text.
      return passed_on(ai::search_project_memory(workspace, window, query != nullptr ? *query : std::string()));
    }
    case tool::read_project_memory:
      return passed_on(ai::read_project_memory(workspace, window, memory_target(arguments)));
    default: break;
  }
  // The snapshot lives until this function returns, so all reads made for one call see the same
  // project.
  Result<model::Project> snapshot = open_project_snapshot(workspace, window);
  if (!snapshot) return snapshot.error();
  return snapshot_tool(*snapshot, tool, arguments);
}

}  // namespace norvi::ai
