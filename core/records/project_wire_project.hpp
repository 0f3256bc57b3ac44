#pragma once

// The project as the windows receive it, the workspace state around it and the command results
// that carry that state. Everything here is written compact and only over IPC.
//
//   WorkspaceState  {"kind":"no-project-open"}
//                 | {"kind":"project-open","root":..,"project":{..},
//                    "history":{"canUndo":..,"canRedo":..}}
//   Project  {"id","name","defaultBoardId" (null when none),"screenplayMode",
//             "industryScreenplayTypography","alwaysOpenCardsAsTabs","lineBreaks",
//             "paragraphIndent","pageWidth", "commentShortcuts","colorThemeId","coverImage"
//             (each only when present), "boardOrder" (only when present and not empty),
//             "boards","cards","filters","fields"}
//
// Cards travel as summaries: an empty "body" beside "bodyExcerpt" and "bodyWordCount"
// (`summarize_cards`).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/json/record.hpp"
#include "core/json/typescript.hpp"
#include "core/model/project.hpp"
#include "core/records/history_records.hpp"  // HistoryAvailability
#include "core/records/project_wire_board.hpp"
#include "core/records/project_wire_card.hpp"
#include "core/records/project_wire_fields.hpp"
#include "core/records/project_wire_filter.hpp"
#include "core/records/project_wire_timeline.hpp"

namespace norvi::records {

namespace workspace_state {
struct NoProjectOpen {
  bool operator==(const NoProjectOpen&) const = default;
};
struct ProjectOpen {
  std::string root;  // the project folder as display text
  // Never changed once here: the sessions of the window's folder hold the very project, so an
  // answer copies none of a long project's cards.
  std::shared_ptr<const model::Project> shared_project;
  HistoryAvailability history;

  ProjectOpen();
  ProjectOpen(std::string root, model::Project project, HistoryAvailability history);
  ProjectOpen(std::string root, std::shared_ptr<const model::Project> project, HistoryAvailability history);

  const model::Project& project() const { return *shared_project; }
  bool operator==(const ProjectOpen& other) const {
    return root == other.root && history == other.history &&
           (shared_project == other.shared_project || project() == other.project());
  }
};
}  // namespace workspace_state

// What a window learns about its project after every project command.
struct WorkspaceState : std::variant<workspace_state::NoProjectOpen, workspace_state::ProjectOpen> {
  using variant::variant;

  bool is_open() const { return index() == 1; }
  const workspace_state::ProjectOpen* open() const { return std::get_if<workspace_state::ProjectOpen>(this); }
};

// Replaces every card by its summary: a held body gives the excerpt (its first 4000
// characters) and the word count and is then dropped; a card without a body keeps the summary
// it has.
void summarize_cards(model::Project& project);

// A copy of `project` as `summarize_cards` leaves it, made without copying the held bodies: the
// cards are set aside while the rest is copied and are back in `project` when it returns.
model::Project summarized_copy(model::Project& project);

// As `summarized_copy`, where a card equal to the card at its place in `unchanged` keeps the
// summary it has instead of making it again. For a `project` made from `unchanged`, when every
// card of `unchanged` that holds a body holds that body's summary (as hydration leaves them).
model::Project summarized_copy(model::Project& project, const model::Project& unchanged);

// As the one above, where the cards of `project` differ from those of `unchanged` (the same ids in
// the same places) at `changed_places` alone, as `model::describe_change` names them, and
// `summaries` holds the cards of `unchanged` without their bodies, place by place
// (`model::copied_with_summaries`): the copy holds those at the other places, and no card is
// compared or copied again.
model::Project summarized_copy(model::Project& project, std::vector<model::Card> summaries,
                               std::span<const std::size_t> changed_places);

// As `summarize_cards`, where a card equal to the card at its place in `unchanged` keeps the
// summary it has, takes up the id, title and excerpt texts of that card and only drops its
// body; the same condition on `unchanged` as above.
void summarize_cards(model::Project& project, const model::Project& unchanged);

// The state of an open project as the windows receive it: the project's cards summarized.
WorkspaceState project_open_state(std::string root, model::Project project, HistoryAvailability history);
// The same of a shared project, which is answered itself where no card holds a body (as a
// session's project), else summarized in a copy.
WorkspaceState project_open_state(std::string root, std::shared_ptr<const model::Project> project,
                                  HistoryAvailability history);

// A project to share, held as a constant by all that share it; the object itself is not made
// constant, so that a holder that finds itself the only one may take it back.
std::shared_ptr<const model::Project> share_project(model::Project project);

// Lets go of `project` here when another holds it too (a count lowered, nothing destroyed);
// else leaves it, for a caller that hands it to the disposing thread.
void let_go_if_shared(std::shared_ptr<const model::Project>& project);

// The answer text of every command that answers the workspace state.
std::string workspace_state_response(WorkspaceState state);

// ---- Results that carry the state, and other small results and payloads

struct SplitCardResult {
  WorkspaceState state;
  std::string source_card_id;
  std::string new_card_id;
  std::string original_body;
  bool operator==(const SplitCardResult&) const = default;
};

// A card draft's answer: the history flags, and the card as saved when it had been changed
// elsewhere since the base its editor sent (left out otherwise).
struct CardDraftSaved {
  bool can_undo = false;
  bool can_redo = false;
  std::optional<std::uint32_t> newer_format = std::nullopt;  // left out when none
  std::optional<CardChangedElsewhere> changed_elsewhere = std::nullopt;  // left out when none
  bool operator==(const CardDraftSaved&) const = default;
};

struct TimelineApplyResult {
  WorkspaceState state;
  std::string board_id;
  std::vector<model::TimelineIssue> issues;
  bool operator==(const TimelineApplyResult&) const = default;
};

// One card made for a generated board: its id, its title and the name of its column.
struct AppliedCard {
  std::string card_id;
  std::string title;
  std::string column;
  bool operator==(const AppliedCard&) const = default;
};

struct GeneratedBoardResult {
  WorkspaceState workspace;
  std::vector<AppliedCard> applied_cards;  // in the order the cards were made
  bool operator==(const GeneratedBoardResult&) const = default;
};

// Written as the bare word "building" or "ready".
enum class SearchIndexStatus { Building, Ready };

struct CardLeftBoardPayload {
  std::string board;
  std::string card;
  bool operator==(const CardLeftBoardPayload&) const = default;
};

struct ProjectWindowInfo {
  std::string label;
  std::string kind;  // "main", "docs", "card", "board", "filter" or "continuous"
  std::string title;
  bool operator==(const ProjectWindowInfo&) const = default;
};

struct CardSearchHit {
  std::string card;
  std::string title;
  std::string preview;
  bool operator==(const CardSearchHit&) const = default;
};

struct TemplateSummary {
  std::string id;
  std::string name;
  std::string group;
  bool operator==(const TemplateSummary&) const = default;
};

// One element of the answer of `load_card_bodies`: written as the two-element array
// [card id, body].
struct CardBodyEntry {
  std::string card_id;
  std::string body;
  bool operator==(const CardBodyEntry&) const = default;
};

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<model::Project> {
  static constexpr std::string_view name = "Project";
  static constexpr auto fields = std::tuple{
      field("id", &model::Project::id),
      field("name", &model::Project::name),
      field("defaultBoardId", &model::Project::default_board_id).defaulted().write_null(),
      field("screenplayMode", &model::Project::screenplay_mode).defaulted(),
      field("industryScreenplayTypography", &model::Project::industry_screenplay_typography).defaulted(),
      field("alwaysOpenCardsAsTabs", &model::Project::always_open_cards_as_tabs).defaulted(),
      field("lineBreaks", &model::Project::line_breaks).defaulted(),
      field("paragraphIndent", &model::Project::paragraph_indent).defaulted(),
      field("pageWidth", &model::Project::page_width).defaulted(),
      field("commentShortcuts", &model::Project::comment_shortcuts).defaulted(),
      field("colorThemeId", &model::Project::color_theme_id).defaulted(),
      field("coverImage", &model::Project::cover_image).defaulted(),
      field("boardOrder", &model::Project::board_order)
          .defaulted()
          .omit_when([](const std::optional<std::vector<std::string>>& order) {
            return !order || order->empty();
          }),
      field("boards", &model::Project::boards).defaulted(),
      field("cards", &model::Project::cards).defaulted(),
      field("filters", &model::Project::filters).defaulted(),
      field("fields", &model::Project::fields).defaulted(),
  };
};

template <>
struct RecordDecl<records::workspace_state::ProjectOpen> {
  static constexpr std::string_view name = "ProjectOpen";
  static constexpr auto fields = std::tuple{
      field("root", &records::workspace_state::ProjectOpen::root),
      field("project", &records::workspace_state::ProjectOpen::shared_project),
      field("history", &records::workspace_state::ProjectOpen::history),
  };
};

template <>
struct TaggedDecl<records::WorkspaceState> {
  static constexpr std::string_view name = "WorkspaceState";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 2> spellings = {"no-project-open", "project-open"};
  static constexpr std::array<std::string_view, 2> variant_names = {"NoProjectOpen", "ProjectOpen"};
};

template <>
struct RecordDecl<records::SplitCardResult> {
  static constexpr std::string_view name = "SplitCardResult";
  static constexpr auto fields = std::tuple{
      field("state", &records::SplitCardResult::state),
      field("sourceCardId", &records::SplitCardResult::source_card_id),
      field("newCardId", &records::SplitCardResult::new_card_id),
      field("originalBody", &records::SplitCardResult::original_body),
  };
};

template <>
struct RecordDecl<records::CardDraftSaved> {
  using R = records::CardDraftSaved;
  static constexpr std::string_view name = "CardDraftSaved";
  static constexpr auto fields = std::tuple{
      field("canUndo", &R::can_undo),
      field("canRedo", &R::can_redo),
      field("newerFormat", &R::newer_format).defaulted(),
      field("changedElsewhere", &R::changed_elsewhere).optional(),
  };
};

template <>
struct RecordDecl<records::TimelineApplyResult> {
  static constexpr std::string_view name = "TimelineApplyResult";
  static constexpr auto fields = std::tuple{
      field("state", &records::TimelineApplyResult::state),
      field("boardId", &records::TimelineApplyResult::board_id),
      field("issues", &records::TimelineApplyResult::issues),
  };
};

template <>
struct RecordDecl<records::AppliedCard> {
  static constexpr std::string_view name = "AppliedCard";
  static constexpr auto fields = std::tuple{
      field("cardId", &records::AppliedCard::card_id),
      field("title", &records::AppliedCard::title),
      field("column", &records::AppliedCard::column),
  };
};

template <>
struct RecordDecl<records::GeneratedBoardResult> {
  static constexpr std::string_view name = "GeneratedBoardResult";
  static constexpr auto fields = std::tuple{
      field("workspace", &records::GeneratedBoardResult::workspace),
      field("appliedCards", &records::GeneratedBoardResult::applied_cards),
  };
};

template <>
struct EnumDecl<records::SearchIndexStatus> {
  static constexpr std::array<std::string_view, 2> names = {"building", "ready"};
};

template <>
struct RecordDecl<records::CardLeftBoardPayload> {
  static constexpr std::string_view name = "CardLeftBoardPayload";
  static constexpr auto fields = std::tuple{
      field("board", &records::CardLeftBoardPayload::board),
      field("card", &records::CardLeftBoardPayload::card),
  };
};

template <>
struct RecordDecl<records::ProjectWindowInfo> {
  static constexpr std::string_view name = "ProjectWindowInfo";
  static constexpr auto fields = std::tuple{
      field("label", &records::ProjectWindowInfo::label),
      field("kind", &records::ProjectWindowInfo::kind),
      field("title", &records::ProjectWindowInfo::title),
  };
};

template <>
struct RecordDecl<records::CardSearchHit> {
  static constexpr std::string_view name = "CardSearchHit";
  static constexpr auto fields = std::tuple{
      field("card", &records::CardSearchHit::card),
      field("title", &records::CardSearchHit::title),
      field("preview", &records::CardSearchHit::preview),
  };
};

template <>
struct RecordDecl<records::TemplateSummary> {
  static constexpr std::string_view name = "TemplateSummary";
  static constexpr auto fields = std::tuple{
      field("id", &records::TemplateSummary::id),
      field("name", &records::TemplateSummary::name),
      field("group", &records::TemplateSummary::group),
  };
};

// Written only; the framework writes records as objects, this one is a pair.
template <>
struct Codec<records::CardBodyEntry> {
  template <class Sink>
  static void write(Sink& sink, const records::CardBodyEntry& v) {
    sink.begin_array();
    sink.string(v.card_id);
    sink.string(v.body);
    sink.end_array();
  }
};

template <>
struct TsType<records::CardBodyEntry> {
  static std::string describe(TsDeclarations&, TsForm) { return "[string, string]"; }
};

}  // namespace norvi::json
