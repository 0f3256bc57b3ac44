// The card operations: creating, editing, placing, moving, trashing and splitting cards.

#include <array>
#include <string>
#include <utility>
#include <vector>
#include <variant>

#include <fmt/format.h>

#include "core/base/utf8.hpp"
#include "core/json/record.hpp"
#include "core/model/text_rules.hpp"
#include "store/store_fields.hpp"
#include "workspace/board_ops.hpp"
#include "workspace/card_word_counts.hpp"
#include "workspace/timestamps.hpp"
#include "workspace/word_count_updates.hpp"
#include "workspace/card_ops.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::guarded;

namespace {

constexpr std::string_view kNotUtf8 = "card text is not valid UTF-8";

// Gives a rule its refusal in one expression. Functions that answer a WorkspaceResult instead of a
// status take the error out with `.error()`.
WorkspaceStatus refuse(std::string_view message) { return WorkspaceError::message(std::string(message)); }

// Card files are UTF-8 text; bytes that are not would make the card unreadable after the save.
bool card_text_is_valid(std::string_view title, std::string_view body, const model::CardFields& fields) {
  if (!base::is_valid_utf8(title) || !base::is_valid_utf8(body)) return false;
  // Keys are checked as well as values. Text sits in single strings and in lists of strings; for a
  // value of any other kind only the key is checked.
  for (const auto& [key, value] : fields) {
    if (!base::is_valid_utf8(key)) return false;
    if (const auto* text = std::get_if<std::string>(&value); text && !base::is_valid_utf8(*text)) return false;
    if (const auto* items = std::get_if<std::vector<std::string>>(&value)) {
      for (const std::string& item : *items) {
        if (!base::is_valid_utf8(item)) return false;
      }
    }
  }
  return true;
}

// The card and board lookups shared by the placing rules, in the order their messages rank.
WorkspaceResult<model::Board*> card_and_board(model::Project& project, std::string_view card,
                                              std::string_view board) {
  // The card only has to exist in the project; whether it is placed on the board is not asked.
  // Callers can therefore use this for a card that is about to be placed there for the first time.
  if (project.card_by_id(card) == nullptr) return WorkspaceError::message("card not found");
  model::Board* found = project.board_by_id(board);
  if (found == nullptr) return WorkspaceError::message("board not found");
  return found;
}

std::string lf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a "\r" directly before a "\n" is dropped: "a\r\nb" becomes "a\nb", while a lone "\r"
    // stays. The length test keeps the look ahead inside the view when "\r" is the last character.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

bool same_title(const records::CardText& a, const records::CardText& b) {
  return model::trim_white_space(a.title) == model::trim_white_space(b.title);
}
bool same_body(const records::CardText& a, const records::CardText& b) {
  // The plain comparison comes first, so equal bodies are settled without building two converted
  // copies.
  return a.body == b.body || lf_line_ends(a.body) == lf_line_ends(b.body);
}
bool same_fields(const records::CardText& a, const records::CardText& b) { return a.fields == b.fields; }

// Answers null for a missing key, which lets same_value tell a missing field from one that holds
// an empty value. The pointer leads into the map and ends with its entry.
const model::FieldValue* field_value(const model::CardFields& fields, const std::string& key) {
  const auto found = fields.find(key);
  return found == fields.end() ? nullptr : &found->second;
}
bool same_value(const model::FieldValue* a, const model::FieldValue* b) {
  // With a null on either side the pointers themselves are compared, so two missing values are the
  // same and a missing one differs from every present one. Only two present values are read.
  return a == nullptr || b == nullptr ? a == b : *a == *b;
}

// The editor's changes of a part written into the held text; answers whether one of them went
// over another version of it.
bool take_title(records::CardText& held, const records::CardText& base, const records::CardText& edited) {
  // Worked out before the held title is overwritten. With base "A", held "B" and edited "C" the
  // editor goes over another version; with edited "B" both sides made the same change and nothing
  // is lost.
  const bool over = !same_title(held, base) && !same_title(held, edited);
  held.title = edited.title;
  return over;
}
bool take_body(records::CardText& held, const records::CardText& base, const records::CardText& edited) {
  // The same test as for titles, but a body that differs only in its line ends counts as
  // unchanged. The held body then takes the editor's text exactly, line ends included.
  const bool over = !same_body(held, base) && !same_body(held, edited);
  held.body = edited.body;
  return over;
}
// Value by value: a value the editor left as in its base keeps the held one.
bool take_fields(records::CardText& held, const records::CardText& base, const records::CardText& edited) {
  // The keys of the base and the edited fields, each once. A key found only in the held fields is
  // not visited, so a field added elsewhere stays.
  std::vector<std::string> keys;
  for (const auto& entry : base.fields) keys.push_back(entry.first);
  for (const auto& entry : edited.fields) {
    if (!base.fields.contains(entry.first)) keys.push_back(entry.first);
  }
  bool over = false;
  for (const std::string& key : keys) {
    const model::FieldValue* ours = field_value(edited.fields, key);
    const model::FieldValue* from = field_value(base.fields, key);
    // Also true when the key is missing on both sides. Whatever the held card has for this key,
    // changed or removed, is left as it is.
    if (same_value(ours, from)) continue;
    const model::FieldValue* theirs = field_value(held.fields, key);
    // With base "draft", held "final" and edited "done", the editor's value goes over another
    // version. If the held value is still "draft", or is "done" already, it does not. One such key
    // is enough to report the whole fields part.
    if (!same_value(theirs, from) && !same_value(theirs, ours)) over = true;
    // The key was in the base and the editor removed it, so it is removed here too; erasing a key
    // that is already gone does nothing.
    if (ours == nullptr) {
      held.fields.erase(key);
    } else {
      held.fields.insert_or_assign(key, *ours);
    }
  }
  return over;
}

// The parts of a card's text, in the order of records::CardPart, each with how two versions of
// it are the same and how the editor's changes of it are taken.
struct CardPartRule {
  records::CardPart part;
  bool (*same)(const records::CardText&, const records::CardText&);
  bool (*take)(records::CardText&, const records::CardText&, const records::CardText&);
};
// The size comes from the enum's names, so a part added to records::CardPart needs its row here. A
// row left out would be filled with null function pointers, which merge_card_text calls. The order
// of the rows is also the order in which `kept` lists the parts.
constexpr std::array<CardPartRule, json::EnumDecl<records::CardPart>::names.size()> kCardPartRules = {{
    {records::CardPart::title, same_title, take_title},
    {records::CardPart::body, same_body, take_body},
    {records::CardPart::fields, same_fields, take_fields},
}};

}  // namespace

// A three-way merge that starts from the held text and lays the editor's changes over it. With
// base title "Storm" and body "x", held body "y", and edited title "Gale" with body "x", the
// result is "Gale" with body "y": changed_elsewhere is true and `kept` is empty, as no version was
// overwritten.
CardTextMeeting merge_card_text(const records::CardText& held, const records::CardText& base,
                                const records::CardText& edited) {
  CardTextMeeting meeting{held, false, {}};
  for (const CardPartRule& rule : kCardPartRules) {
    // Asked for each part before the skip below, so a change elsewhere is reported even in a part
    // the editor left alone.
    if (!rule.same(held, base)) meeting.changed_elsewhere = true;
    if (rule.same(edited, base)) continue;
    if (rule.take(meeting.text, base, edited)) meeting.kept.push_back(rule.part);
  }
  return meeting;
}

// Runs `edit` inside the change and then records how many words it added or removed. `edit` must
// set its last argument to the card's word count before it changes the card, and answer the edited
// card; if the count is left at 0, all the card's words count as newly written.
WorkspaceResult<WorkspaceState> detail::run_counted_card_edit(Workspace& workspace, std::string_view window,
                                                              std::string_view history_label, const CardEdit& edit) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
    if (!root) return root.error();
    // Read once and used for the counts before and after the edit, so the difference comes from
    // the text and not from changed counting settings.
    const records::WordCountSettings settings = read_word_count_state(*root).settings;

    // Filled inside the rule, where the project can be read, and used after run_change has
    // returned.
    std::int64_t delta = 0;
    std::int64_t total = 0;
    std::optional<std::string> board;
    WorkspaceResult<WorkspaceState> changed =
        workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
          std::int64_t before = 0;
          WorkspaceResult<model::Card*> edited = edit(project, settings, before);
          if (!edited) return edited.error();
          const model::Card& card = **edited;
          // Can be negative: a card going from 120 to 150 words gives 30, one cut from 120 to 100
          // gives -20.
          delta = detail::count_card_words(card, settings) - before;
          total = detail::sum_card_words_after_edit(project, settings, card);
          board = detail::first_board_holding(project, card.id);
          return {};
        }, ChangeOptions::recorded(history_label));
    // A refused change records no activity, and neither does an edit that leaves the count as it
    // was, such as a new title with the same number of counted words or a swapped word.
    if (!changed || delta == 0) return changed;

    // The edit is saved and recorded; the activity goes into the state as it is on disk now,
    // under the folder's lock, so that overlapping edits keep each other's words.
    const std::string now = now_timestamp();
    update_word_count_after_change(
        workspace.word_count_locks(), *root,
        [&](records::WordCountState& state) {
          state = detail::record_writing_activity(std::move(state), delta, total, now, board);
          return true;
        },
        workspace.diagnostics());
    return changed;
  });
}

WorkspaceResult<WorkspaceState> create_card(Workspace& workspace, std::string_view window, std::string_view board,
                                            std::string_view column, std::string_view title) {
  const WorkspaceResult<std::string> trimmed = required_name("Card title", title);
  if (!trimmed) return trimmed.error();
  // The title is checked as it was sent, before the trimming; the empty body and fields pass.
  if (!card_text_is_valid(title, {}, {})) return refuse(kNotUtf8).error();
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    model::Board* target = project.board_by_id(board);
    // A missing board and a missing column are refused with the same message, before a card is
    // made.
    if (target == nullptr || target->column_by_id(column) == nullptr) return refuse("column not found");
    model::Card card = model::Card::with_title(*trimmed);
    // A new card starts with the board's scaffold text as its body.
    card.set_body(target->settings.body_scaffold_markdown);
    if (project.screenplay_mode) card.formatting = model::CardFormatting::Screenplay;
    const std::string id = project.push_card(std::move(card));
    // The card must be in the project before its id can be placed. The board is looked up again,
    // so nothing depends on `target` staying valid across push_card.
    project.board_by_id(board)->append_card_to_column(id, column);
    return {};
  }, ChangeOptions::recorded("Create card"));
}

WorkspaceResult<WorkspaceState> update_card(Workspace& workspace, std::string_view window, std::string_view card,
                                            std::string_view title, std::string_view body,
                                            const model::CardFields& fields, const records::CardText* base,
                                            std::optional<records::CardChangedElsewhere>* met) {
  const WorkspaceResult<std::string> checked = required_name("Card title", title);
  if (!checked) return checked.error();
  // A view into `checked`, which must therefore live until the edit has run.
  const std::string_view trimmed = *checked;
  if (!card_text_is_valid(title, body, fields)) return refuse(kNotUtf8).error();
  const std::string label = fmt::format("Edit card \u00b7 {}", trimmed);
  // Emptied before the edit, so a save that fails does not leave the answer of an earlier one.
  if (met != nullptr) met->reset();
  return detail::run_counted_card_edit(
      workspace, window, label,
      [&](model::Project& project, const records::WordCountSettings& settings,
          std::int64_t& words_before) -> WorkspaceResult<model::Card*> {
        model::Card* edited = project.card_by_id(card);
        if (edited == nullptr) return WorkspaceError::message("card not found");
        // Counted before the card is touched, as run_counted_card_edit requires.
        words_before = detail::count_card_words(*edited, settings);
        records::CardText text{std::string(trimmed), std::string(body), fields};
        store::normalize_card_fields(project.fields, text.fields);
        // Without a base there is nothing to compare with, and the sent title, body and fields
        // replace the card's as they are.
        if (base != nullptr) {
          records::CardText from = *base;
          // The base goes through the same normalization as the edited fields, so that both are
          // compared in one form. Otherwise a field the editor left alone could look changed and
          // go over the held value.
          store::normalize_card_fields(project.fields, from.fields);
          CardTextMeeting meeting =
              merge_card_text(records::CardText{edited->title, edited->body, edited->fields}, from, text);
          // The merged text replaces the sent one. `*met` receives a copy of it, because the text
          // is still moved into the card below.
          text = std::move(meeting.text);
          if (met != nullptr) {
            if (meeting.changed_elsewhere) {
              *met = records::CardChangedElsewhere{text, std::move(meeting.kept)};
            } else {
              met->reset();
            }
          }
        }
        // Trimmed again because the merge may have kept the held title, which did not pass through
        // required_name.
        edited->title = model::trim_white_space(text.title);
        // The body is set only when its text really differs; a save that changes just the title or
        // the fields leaves it alone.
        if (edited->body.str() != text.body) edited->set_body(std::move(text.body));
        edited->fields = std::move(text.fields);
        return edited;
      });
}

WorkspaceResult<WorkspaceState> move_card(Workspace& workspace, std::string_view window, std::string_view board,
                                          std::string_view card, std::string_view column, std::uint64_t index) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> target = card_and_board(project, card, board);
    if (!target) return target.error();
    // A false answer is taken to mean that the board has no such column.
    if (!(*target)->place_card_in_column(card, column, static_cast<std::size_t>(index))) {
      return refuse("column not found");
    }
    return {};
  }, ChangeOptions::recorded("Move card"));
}

WorkspaceResult<WorkspaceState> move_card_to_board(Workspace& workspace, std::string_view window,
                                                   std::string_view from_board, std::string_view card,
                                                   std::string_view to_board, std::string_view column,
                                                   std::uint64_t index) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> source = card_and_board(project, card, from_board);
    if (!source) return source.error();
    // The target board and its column are checked before the card leaves the source, so a refused
    // move has not changed the project.
    model::Board* target = project.board_by_id(to_board);
    if (target == nullptr) return refuse("board not found");
    if (target->column_by_id(column) == nullptr) return refuse("column not found");
    // Within one board both pointers lead to the same board, and placing the card is enough, as in
    // move_card.
    if (from_board != to_board) (*source)->remove_card(card);
    target->place_card_in_column(card, column, static_cast<std::size_t>(index));
    return {};
  }, ChangeOptions::recorded("Move card between boards"));
}

WorkspaceResult<WorkspaceState> unplace_card(Workspace& workspace, std::string_view window, std::string_view board,
                                             std::string_view card) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    // The card stays in the project and on its other boards; only its placement on this board
    // goes.
    WorkspaceResult<model::Board*> target = card_and_board(project, card, board);
    if (!target) return target.error();
    (*target)->remove_card(card);
    return {};
  }, ChangeOptions::recorded("Remove card from board"));
}

WorkspaceResult<WorkspaceState> place_card(Workspace& workspace, std::string_view window, std::string_view board,
                                           std::string_view column, std::string_view card) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Board*> target = card_and_board(project, card, board);
    if (!target) return target.error();
    // The card is appended to the column, so no index is needed. Its placements on other boards
    // are not touched.
    if (!(*target)->append_card_to_column(card, column)) return refuse("column not found");
    return {};
  }, ChangeOptions::recorded("Place card on board"));
}

WorkspaceResult<WorkspaceState> trash_card(Workspace& workspace, std::string_view window, std::string_view card) {
  // The file goes to the recycle bin inside the rule, under the workspace lock: a save that
  // fails afterwards writes it back, so the folder never lacks a card the project holds.
  return workspace.run_change(
      window,
      [&](const Workspace::ChangeSite& site, model::Project& project) -> WorkspaceStatus {
        if (project.card_by_id(card) == nullptr) return refuse("card not found");
        // The file is moved before the project is changed, so a failure here returns with the
        // project as it was.
        if (store::StoreStatus trashed = site.store.trash_card_files(site.root, card); !trashed) {
          return trashed.error();
        }
        // A copy, because the view may point into the card that the next line removes, and the
        // boards still need the id after that.
        const std::string id(card);
        model::remove_card_by_id(project.cards, id);
        for (model::Board& board : project.boards) board.remove_card(id);
        return {};
      },
      ChangeOptions::recorded("Trash card"));
}

WorkspaceResult<records::SplitCardResult> split_card(Workspace& workspace, std::string_view window,
                                                     std::string_view source, std::string_view prefix_body,
                                                     std::string_view suffix_body,
                                                     const std::optional<std::string>& placement_board) {
  // run_change answers only the window's state, so the rule hands the outcome of the split out
  // through this variable. It is read only after the change has succeeded.
  model::SplitOutcome outcome;
  WorkspaceResult<WorkspaceState> split =
      workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
        Result<model::SplitOutcome> made = project.split_card_at(source, std::string(prefix_body),
                                                                 std::string(suffix_body), placement_board);
        if (!made) return made.error();
        outcome = std::move(made).value();
        return {};
      }, ChangeOptions::recorded("Split card"));
  if (!split) return split.error();
  // The new card's id and the previous body are what undo_split_card needs as `new_card` and
  // `restored_body`.
  return records::SplitCardResult{std::move(split).value(), std::string(source), std::move(outcome.new_card_id),
                                  std::move(outcome.previous_body)};
}

WorkspaceResult<WorkspaceState> undo_split_card(Workspace& workspace, std::string_view window, std::string_view source,
                                                std::string_view new_card, std::string_view restored_body) {
  // The root is needed for the deletion after the change. Resolving it first means that a window
  // without one is refused before anything is changed.
  WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
  if (!root) return root.error();
  WorkspaceResult<WorkspaceState> undone =
      workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
        return from_status(project.undo_split(source, new_card, std::string(restored_body)));
      }, ChangeOptions::recorded("Project change"));
  // If the undo is refused, the new card is still part of the project and its file must stay, so
  // the deletion comes only after this check.
  if (!undone) return undone;
  // With every lock released: the split-off card's file and index rows go for good.
  if (store::StoreStatus deleted = workspace.store().delete_card_files(*root, new_card); !deleted) {
    return deleted.error();
  }
  return undone;
}

}  // namespace norvi::workspace
