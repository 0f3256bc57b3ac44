/*
 * Starts and cancels three kinds of background AI story job. A start gathers its services, a
 * provider, the window's project and the source cards on the calling thread; once all of that has
 * succeeded it advances the kind's control and moves a self-contained job into spawn_story_task.
 * The generation the control returns goes into the job's check and, when the caller names no job,
 * into the job's event id. Each start answer passes through tracked() for its usage event, while a
 * cancel goes straight to the control.
 */
#include "ipc/story_job_commands.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "ai/chat/completion.hpp"
#include "ai/providers/provider_store.hpp"
#include "ai/story_jobs/job_control.hpp"
#include "ai/story_jobs/outline_generation.hpp"
#include "ai/story_jobs/source_batches.hpp"
#include "ai/story_jobs/story_analysis.hpp"
#include "ai/story_jobs/timeline_generation.hpp"
#include "ipc/app_services.hpp"
#include "workspace/search_index.hpp"
#include "workspace/workspace.hpp"

namespace norvi::ipc {

namespace {

constexpr std::string_view kStarted = "started";
constexpr std::string_view kUnconfigured = "unconfigured";

using records::AiProviderConfig;

// What every start command takes from the context.
struct StartContext {
  std::shared_ptr<ai::AiConfigState> config;
  std::shared_ptr<workspace::Workspace> workspace;
  std::shared_ptr<ai::AiJobControl> control;
};

// Checks the services in a fixed order, so with several missing the error names the first one:
// ai_config, then workspace, then the kind's own control. `field` is the member name the message
// shows for that control.
Result<StartContext> start_context(const CommandContext& context, const std::shared_ptr<ai::AiJobControl>& control,
                                   std::string_view field) {
  auto config = require_service(context, context.services.ai_config, "ai_config");
  if (!config) return make_error(config.message());
  auto workspace = require_service(context, context.services.workspace, "workspace");
  if (!workspace) return make_error(workspace.message());
  auto held = require_service(context, control, field);
  if (!held) return make_error(held.message());
  // The three results above serve only as presence checks. The shared pointers themselves are
  // copied, so a job that is handed the config and the control keeps both alive after the command
  // has returned.
  return StartContext{context.services.ai_config, context.services.workspace, control};
}

// The window's project copy and its folder, or the kind's message when none is open.
struct OpenProject {
  std::string root;
  model::Project project;
};
Result<OpenProject> window_project(const CommandContext& context, workspace::Workspace& workspace,
                                   std::string_view missing) {
  records::WorkspaceState state = workspace.session_for_window(context.window_label);
  // `open` points into the local `state`, so the root and the project are stored by value in the
  // result before `state` goes. A null here means this window has no project open, whatever other
  // windows show.
  const auto* open = state.open();
  if (open == nullptr) return make_error(std::string(missing));
  return OpenProject{open->root, open->project()};
}

// Gives find_source_board a way to load full card texts for the calling window. The returned
// function refers to both arguments, so it must not outlive the command call; the start functions
// pass it as a temporary and use the cards it helped to build.
ai::CardBodies card_bodies(const CommandContext& context, workspace::Workspace& workspace) {
  return [&context, &workspace](const std::vector<std::string>& ids) -> Result<std::vector<std::string>> {
    auto loaded = workspace::load_card_bodies(workspace, context.window_label, ids);
    if (!loaded) return make_error(loaded.message());
    std::vector<std::string> bodies;
    bodies.reserve(loaded->size());
    // The entries' other data is dropped here, so the order load_card_bodies answered in is all
    // that ties a body to its card.
    for (records::CardBodyEntry& entry : *loaded) bodies.push_back(std::move(entry.body));
    return bodies;
  };
}

// Builds the event channel a job reports through once its command has returned. The job id and the
// root are fixed here, so later changes in the window do not alter them.
ai::JobEvents job_events(const CommandContext& context, std::string_view name, std::string_view kind,
                         std::uint64_t generation, const std::optional<std::string>& job_id, std::string root) {
  // The sink holds a bare pointer to the emitter but shares ownership of the gate. The job can
  // outlive the command, and emitting only through the gate lets the host shut off late events
  // before the emitter goes.
  EventEmitter* events = &context.events;
  std::shared_ptr<EventGate> gate = context.services.background_events;
  ai::JobEventSink sink = [events, gate](const std::string& event, const std::string& payload) {
    gate->pass([&] { events->emit_all(event, payload); });
  };
  // For example, kind "analyze_story" at generation 3 without a job id gives "analyze_story-3". A
  // job id that is present but empty is kept as it is.
  std::string id = job_id ? *job_id : std::string(kind) + "-" + std::to_string(generation);
  return ai::JobEvents(std::move(sink), std::string(name), std::move(id), std::move(root));
}

// Records the start's usage event: "ai_job_started" for a started job, "ai_job_failed" and
// "command_failed" for a failure, nothing for "unconfigured".
Result<std::string> tracked(const CommandContext& context, std::string_view kind, Result<std::string> answer) {
  json::Object props;
  props.set("job_kind", json::Value(std::string(kind)));
  if (!answer) {
    track_app_event(context.services, "ai_job_failed", json::Value(std::move(props)));
    track_command_failure(context.services, context.command, answer.message());
  } else if (*answer == kStarted) {
    track_app_event(context.services, "ai_job_started", json::Value(std::move(props)));
  }
  // The answer goes back unchanged, so recording never turns a started job into a failure or the
  // reverse.
  return answer;
}

// Provider first, project second, board third: with no usable provider the answer is
// "unconfigured" even when no project is open or the board id is unknown.
Result<std::string> start_analysis(const CommandContext& context, const std::string& board_id,
                                   const std::optional<std::string>& job_id) {
  auto held = start_context(context, context.services.story_analysis_jobs, "story_analysis_jobs");
  if (!held) return make_error(held.message());
  std::optional<std::string> provider;
  // Takes the first entry that passes usable_provider, in list order. The outline and timeline
  // starts take the first entry without this test, so the kinds can pick different providers from
  // the same list.
  for (const AiProviderConfig& entry : held->config->snapshot()) {
    if (ai::usable_provider(entry)) {
      provider = entry.id;
      break;
    }
  }
  if (!provider) return std::string(kUnconfigured);
  auto project = window_project(context, *held->workspace, "Open a project before analyzing.");
  if (!project) return make_error(project.message());
  auto cards = ai::find_source_board(project->project, board_id, card_bodies(context, *held->workspace));
  if (!cards) return make_error(cards.message());
  std::vector<std::string> segments = ai::format_story_segments(ai::batch_source_cards(*cards), *cards);
  // Called after the last step that can fail, so a refused start leaves the control untouched and
  // does not disturb a job of this kind that is already running.
  const std::uint64_t generation = held->control->begin();
  ai::AnalysisJob job{job_events(context, ai::kAnalyzeStoryEvent, "analyze_story", generation, job_id, project->root),
                      std::move(segments), std::move(*provider), held->config,
                      ai::JobCheck{held->control, generation}};
  // The lambda owns the job and is mutable because running it moves the job out, so it serves for
  // one run.
  ai::spawn_story_task([job = std::move(job)]() mutable { ai::analyze_story_job(std::move(job)); });
  return std::string(kStarted);
}

// Checks run in the order provider, style, project, board, and the first that fails decides the
// answer. An unknown style is therefore reported only when a provider exists.
Result<std::string> start_outline(const CommandContext& context, const std::string& board_id, const std::string& style,
                                  const std::optional<std::string>& job_id) {
  auto held = start_context(context, context.services.outline_jobs, "outline_jobs");
  if (!held) return make_error(held.message());
  if (held->config->snapshot().empty()) return std::string(kUnconfigured);
  // The list is read afresh, and another thread may have emptied it since the check above. front()
  // on an empty vector is undefined, so emptiness is tested again; at this point it is an error
  // rather than "unconfigured".
  const std::vector<AiProviderConfig> second = held->config->snapshot();
  if (second.empty()) return make_error(std::string(ai::kNoProviderConfigured));
  std::string provider = second.front().id;
  if (!ai::outline_style_text(style)) return make_error("Unknown outline style: " + style);
  auto labels = ai::outline_style_template(style);
  if (!labels) return make_error(labels.message());
  auto project = window_project(context, *held->workspace, "Open a project before generating an outline.");
  if (!project) return make_error(project.message());
  auto cards = ai::find_source_board(project->project, board_id, card_bodies(context, *held->workspace));
  if (!cards) return make_error(cards.message());
  std::vector<std::string> ids = ai::collect_outline_source_ids(*cards);
  std::vector<ai::SourceBatch> batches = ai::batch_source_cards(*cards);
  const std::uint64_t generation = held->control->begin();
  // The job receives the batches to send, the total number of source cards and their ids, all
  // derived from the same `cards`, so the three agree. The style and root are copied because the
  // job outlives this call.
  ai::OutlineJob job{job_events(context, ai::kGenerateOutlineEvent, "generate_outline", generation, job_id,
                                project->root),
                     std::move(provider), held->config, ai::JobCheck{held->control, generation}, style,
                     std::move(*labels), std::move(batches), cards->size(), std::move(ids)};
  ai::spawn_story_task([job = std::move(job)]() mutable { ai::generate_outline_job(std::move(job)); });
  return std::string(kStarted);
}

// Like the outline start, but it takes a single snapshot of the providers and narrows the board's
// cards before batching them.
Result<std::string> start_timeline(const CommandContext& context, const std::string& board_id,
                                   const std::optional<std::string>& job_id) {
  auto held = start_context(context, context.services.timeline_jobs, "timeline_jobs");
  if (!held) return make_error(held.message());
  const std::vector<AiProviderConfig> providers = held->config->snapshot();
  if (providers.empty()) return std::string(kUnconfigured);
  std::string provider = providers.front().id;
  auto project = window_project(context, *held->workspace, "Open a project before generating a timeline.");
  if (!project) return make_error(project.message());
  // The board is consulted twice: the model gives its story card ids, then find_source_board gives
  // the placements with their bodies. Either lookup can refuse the board id.
  auto ids = project->project.story_source_board(board_id);
  if (!ids) return make_error(ids.message());
  auto placements = ai::find_source_board(project->project, board_id, card_bodies(context, *held->workspace));
  if (!placements) return make_error(placements.message());
  // Everything after this uses the collected cards and not the raw placements, so the count, the
  // batches and the ids passed to the job describe the same set.
  std::vector<ai::StorySourceCard> cards = ai::collect_story_cards(*ids, *placements);
  std::vector<ai::SourceBatch> batches = ai::batch_source_cards(cards);
  const std::uint64_t generation = held->control->begin();
  ai::TimelineJob job{job_events(context, ai::kGenerateTimelineEvent, "generate_timeline", generation, job_id,
                                 project->root),
                      std::move(provider), held->config, ai::JobCheck{held->control, generation},
                      std::move(batches), cards.size(), ai::collect_outline_source_ids(cards)};
  ai::spawn_story_task([job = std::move(job)]() mutable { ai::generate_timeline_job(std::move(job)); });
  return std::string(kStarted);
}

Status cancel_kind(const CommandContext& context, const std::shared_ptr<ai::AiJobControl>& control,
                   std::string_view field) {
  // Needs only the control, so a cancel works with no provider, project or window state. It does
  // not ask whether a job is running.
  auto held = require_service(context, control, field);
  if (!held) return make_error(held.message());
  (*held)->cancel();
  return {};
}

}  // namespace

Result<std::string> start_analyze_story(const CommandContext& context, std::string source_board_id,
                                        std::optional<std::string> job_id) {
  return tracked(context, "analyze_story", start_analysis(context, source_board_id, job_id));
}

Result<std::string> start_generate_outline(const CommandContext& context, std::string source_board_id,
                                           std::string style, std::optional<std::string> job_id) {
  return tracked(context, "generate_outline", start_outline(context, source_board_id, style, job_id));
}

Result<std::string> start_generate_timeline(const CommandContext& context, std::string source_board_id,
                                            std::optional<std::string> job_id) {
  return tracked(context, "generate_timeline", start_timeline(context, source_board_id, job_id));
}

Status cancel_analyze_story(const CommandContext& context) {
  return cancel_kind(context, context.services.story_analysis_jobs, "story_analysis_jobs");
}

Status cancel_generate_outline(const CommandContext& context) {
  return cancel_kind(context, context.services.outline_jobs, "outline_jobs");
}

Status cancel_generate_timeline(const CommandContext& context) {
  return cancel_kind(context, context.services.timeline_jobs, "timeline_jobs");
}

}  // namespace norvi::ipc
