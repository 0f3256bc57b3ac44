#pragma once

// The commands that read the project's search index and the card bodies a window's copy of
// the project leaves out, and the author's dismissals of mentions. Each passes the calling
// window's label and its arguments to the workspace and answers the result unchanged; none
// tells other windows or records a usage event. While the index is being built the index
// queries answer "INDEX_NOT_READY".

#include <string>
#include <vector>

#include "aids/text/mentions.hpp"
#include "core/base/result.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/side_mentions.hpp"
#include "ipc/command_wrappers.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// --- bodies ----------------------------------------------------------------------------------

Result<std::vector<records::CardSearchHit>> search_cards(const CommandContext& context, std::string query);
Result<std::vector<aids::MentionPosting>> mentions_for_source(const CommandContext& context, std::string source);
Result<std::vector<aids::MentionPosting>> appears_in(const CommandContext& context, std::string trackable);
Status dismiss_mention(const CommandContext& context, records::MentionDismissal dismissal);
Status undismiss_mention(const CommandContext& context, records::MentionDismissal dismissal);
Result<std::string> load_card_body(const CommandContext& context, std::string card);
Result<std::string> card_file_path(const CommandContext& context, std::string card);
// Answered as [[card id, body], ...].
Result<std::vector<records::CardBodyEntry>> load_card_bodies(const CommandContext& context,
                                                             std::vector<std::string> cards);

// --- command functions -----------------------------------------------------------------------

constexpr CommandHandler search_cards_command = &command<search_cards, kWindow, Arg<"query", std::string>>;
constexpr CommandHandler mentions_for_source_command =
    &command<mentions_for_source, kWindow, Arg<"source", std::string>>;
constexpr CommandHandler appears_in_command = &command<appears_in, kWindow, Arg<"trackable", std::string>>;
constexpr CommandHandler dismiss_mention_command =
    &command<dismiss_mention, kWindow, Arg<"dismissal", records::MentionDismissal>>;
constexpr CommandHandler undismiss_mention_command =
    &command<undismiss_mention, kWindow, Arg<"dismissal", records::MentionDismissal>>;
constexpr CommandHandler load_card_body_command = &command<load_card_body, kWindow, Arg<"card", std::string>>;
constexpr CommandHandler card_file_path_command = &command<card_file_path, kWindow, Arg<"card", std::string>>;
constexpr CommandHandler load_card_bodies_command =
    &command<load_card_bodies, kWindow, Arg<"cards", std::vector<std::string>>>;

}  // namespace norvi::ipc
