/*
 * Forwards index queries, mention dismissals and card body reads to the workspace functions of the
 * same names. In each, `on_workspace` supplies the workspace, and the window's label tells the
 * workspace function which window is asking. No state is kept here.
 */
#include "ipc/index_commands.hpp"

#include "ipc/command_conventions.hpp"
#include "workspace/search_index.hpp"

namespace norvi::ipc {

Result<std::vector<records::CardSearchHit>> search_cards(const CommandContext& context, std::string query) {
  // The lambda holds its captures by reference, which works because its result is returned from
  // this same call; the other bodies here do likewise.
  return on_workspace(context, [&](auto& w) { return workspace::search_cards(w, context.window_label, query); });
}

Result<std::vector<aids::MentionPosting>> mentions_for_source(const CommandContext& context, std::string source) {
  return on_workspace(context,
                      [&](auto& w) { return workspace::mentions_for_source(w, context.window_label, source); });
}

Result<std::vector<aids::MentionPosting>> appears_in(const CommandContext& context, std::string trackable) {
  return on_workspace(context, [&](auto& w) { return workspace::appears_in(w, context.window_label, trackable); });
}

Status dismiss_mention(const CommandContext& context, records::MentionDismissal dismissal) {
  return on_workspace(context, [&](auto& w) { return workspace::dismiss_mention(w, context.window_label, dismissal); });
}

// Takes the same record as `dismiss_mention`, so a dismissal is withdrawn by sending its record
// again, not an id.
Status undismiss_mention(const CommandContext& context, records::MentionDismissal dismissal) {
  return on_workspace(context,
                      [&](auto& w) { return workspace::undismiss_mention(w, context.window_label, dismissal); });
}

Result<std::string> load_card_body(const CommandContext& context, std::string card) {
  return on_workspace(context, [&](auto& w) { return workspace::load_card_body(w, context.window_label, card); });
}

Result<std::string> card_file_path(const CommandContext& context, std::string card) {
  return on_workspace(context, [&](auto& w) { return workspace::card_file_path(w, context.window_label, card); });
}

// Takes the whole list of ids in one workspace call, where `load_card_body` takes a single one.
Result<std::vector<records::CardBodyEntry>> load_card_bodies(const CommandContext& context,
                                                             std::vector<std::string> cards) {
  return on_workspace(context, [&](auto& w) { return workspace::load_card_bodies(w, context.window_label, cards); });
}

}  // namespace norvi::ipc
