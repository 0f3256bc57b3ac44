// The field catalogue, a card's field values, and how a card is presented: its formatting and
// the colour and gradient of its face.

#include <algorithm>
#include <utility>

#include "core/model/text_rules.hpp"
#include "workspace/card_word_counts.hpp"
#include "workspace/field_ops.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace {

// A card of the project, or "card not found".
WorkspaceResult<model::Card*> find_card(model::Project& project, std::string_view card) {
  // The pointer leads into the project itself, so callers write through it at once, inside the
  // same change, and add no card in between.
  model::Card* found = project.card_by_id(card);
  if (found == nullptr) return WorkspaceError::message("card not found");
  return found;
}

// A face value as stored: trimmed, and absent when nothing is left.
std::optional<std::string> face_value(const std::optional<std::string>& given) {
  // An absent value and a blank one end the same way: "  teal " is stored as "teal", while "   "
  // becomes absent and so clears the card's value.
  if (!given) return std::nullopt;
  const std::string_view trimmed = model::trim_white_space(*given);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

WorkspaceResult<WorkspaceState> create_project_field(Workspace& workspace, std::string_view window,
                                                     std::string_view label, const model::FieldKind& kind) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    // The new schema is not handed back: only a failure leaves the callback, and the caller finds
    // the field in the returned state.
    Result<model::FieldSchema> created = project.create_field(label, kind);
    if (!created) return created.error();
    return {};
  }, ChangeOptions::recorded("Create project field"));
}

WorkspaceResult<WorkspaceState> rename_project_field(Workspace& workspace, std::string_view window,
                                                     std::string_view key, std::string_view label) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    return from_status(project.rename_field(key, label));
  }, ChangeOptions::recorded("Rename project field"));
}

// The checks run in a fixed order, field, then kind, then card, and nothing is written until they
// have passed. A call with both an unknown field and an unknown card is therefore answered "field
// not found".
WorkspaceResult<WorkspaceState> update_card_field(Workspace& workspace, std::string_view window, std::string_view card,
                                                  std::string_view field, const model::FieldValue& value) {
  return detail::run_counted_card_edit(
      workspace, window, "Edit card field",
      [&](model::Project& project, const records::WordCountSettings& settings,
          std::int64_t& words_before) -> WorkspaceResult<model::Card*> {
        // The field is matched by its key, exactly, and not by its label.
        auto schema = std::find_if(project.fields.begin(), project.fields.end(),
                                   [&](const model::FieldSchema& known) { return known.key == field; });
        if (schema == project.fields.end()) return WorkspaceError::message("field not found");
        // The assignment below stores whatever it is given, so this test is what keeps a card's
        // value in line with the kind its field declares.
        if (!model::field_value_fits_kind(value, schema->kind)) {
          return WorkspaceError::message("field value does not match field kind");
        }
        WorkspaceResult<model::Card*> edited = find_card(project, card);
        if (!edited) return edited.error();
        // Counted before the value is replaced. If the edit takes the card from 120 counted words
        // to 123, this must hold 120; taken after the assignment it would already be 123 and the
        // change would not show.
        words_before = detail::count_card_words(**edited, settings);
        (*edited)->fields.insert_or_assign(std::string(field), value);
        return *edited;
      });
}

WorkspaceResult<WorkspaceState> update_card_formatting(Workspace& workspace, std::string_view window,
                                                       std::string_view card, model::CardFormatting formatting) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Card*> found = find_card(project, card);
    if (!found) return found.error();
    (*found)->formatting = formatting;
    return {};
  }, ChangeOptions::recorded("Change card formatting"));
}

// Both values are replaced on each call, so an absent argument clears what the card had. To change
// the colour and keep the gradient, pass the gradient's current id again.
WorkspaceResult<WorkspaceState> update_card_face_style(Workspace& workspace, std::string_view window,
                                                       std::string_view card,
                                                       const std::optional<std::string>& face_color_id,
                                                       const std::optional<std::string>& face_gradient_id) {
  return workspace.run_change(window, [&](model::Project& project) -> WorkspaceStatus {
    WorkspaceResult<model::Card*> found = find_card(project, card);
    if (!found) return found.error();
    (*found)->face_color_id = face_value(face_color_id);
    (*found)->face_gradient_id = face_value(face_gradient_id);
    return {};
  }, ChangeOptions::recorded("Change card face style"));
}

}  // namespace norvi::workspace
