/*
 * Runs each chat on its own thread, one per window at a time, and settles how it ends. `start`
 * registers the run and launches `run_job`, which calls `run_chat` without holding a lock and then
 * reports the end. A run leaves `runs_` when its end is claimed, but its window stays taken in
 * `windows_` until the thread reaches `task_ended`. Where both locks are needed, a run's
 * `emit_mutex` is taken before the registry's `mutex_`; code holding `mutex_` must release it
 * before touching `emit_mutex`, or the two can deadlock.
 */
#include "ai/chat/chat_runs.hpp"

#include "ai/chat/chat_loops.hpp"
#include "ai/providers/credentials.hpp"
#include "ai/providers/token_refresh.hpp"
#include "ai/providers/system_texts.hpp"
#include "core/model/ids.hpp"

namespace norvi::ai {

namespace {

// How long a start waits for the task of the window's cancelled run to wind down.
constexpr std::chrono::milliseconds kWindDown{3000};

std::string with_reconnect(std::string_view lead) { return std::string(lead) + std::string(kReconnect); }

// The job's outcome: none on success, else the failure text.
using JobOutcome = std::optional<std::string>;

JobOutcome run_chat(const std::shared_ptr<ChatRun>& run, const ChatJobServices& services, const ChatStart& start) {
  AiConfigState& config = *services.ai_config;
  const std::string system_text = full_chat_system_prompt();
  const std::optional<AiProviderConfig> provider = find_provider(config.snapshot(), start.provider_id);
  if (!provider) return std::string(kNoProviderConfigured);
  Result<ProviderCredential> loaded = load_credential(config, *provider);
  if (!loaded) return loaded.message();
  ProviderCredential credential = std::move(loaded).value();

  ChatLoopMemory memory;
  ChatRunScope scope{start.window_label, run->run_id, start.context};
  // Both attempts share `memory` by reference, which is what lets the second one continue the
  // first.
  auto attempt = [&](const ProviderCredential& used) {
    return run_chat_with_tools(ChatLoopInput{start.context, config.client(), *provider, system_text, start.message,
                                             ChatEventSink{services.events, run}, scope, *services.tools, used,
                                             memory});
  };
  ChatLoopOutcome first = attempt(credential);
  if (!first) return std::nullopt;
  // Only a refused credential goes past this line; a failure with a text of its own, "cancelled"
  // included, is final.
  if (const auto* shown = std::get_if<FailureMessage>(&*first)) return shown->text;
  if (!is_sign_in(credential)) return with_reconnect("AI provider rejected the API key. ");

  Result<OAuthCredential> renewed = renew_refused_sign_in(config, *provider, std::get<OAuthCredential>(*credential));
  if (!renewed) return renewed.message();
  // The second attempt goes on from the refused request: the tool rounds already run stay in
  // its conversation and are not run again.
  ChatLoopOutcome again = attempt(ProviderCredential(*std::move(renewed)));
  if (!again) return std::nullopt;
  // Tested before the provider is marked, so that stopping a run during its second attempt leaves
  // the provider's standing alone.
  if (const auto* shown = std::get_if<FailureMessage>(&*again); shown != nullptr && shown->text == "cancelled") {
    return shown->text;
  }
  (void)config.mark_needs_attention(provider->id);
  if (const auto* shown = std::get_if<FailureMessage>(&*again)) return shown->text;
  return with_reconnect("AI provider authentication failed. ");
}

}  // namespace

ChatRunRegistry::~ChatRunRegistry() { shutdown(); }

Result<std::string> ChatRunRegistry::start(ChatJobServices services, ChatStart start) {
  const std::string run_id = "run-" + model::new_record_id();
  // The run writes itself into its conversation in the window's project.
  auto run = std::make_shared<ChatRun>(start.conversation_id, run_id, start.window_label, kTextFrame,
                                       &services.tools->workspace());
  run->folder = services.tools->workspace().folder_standing(start.window_label);
  std::vector<std::thread> joined;
  {
    std::unique_lock lock(mutex_);
    if (shutting_down_) return make_error(std::string(kChatRunBusy));
    auto busy = [&] { return windows_.count(start.window_label) > 0; };
    if (busy()) {
      // A cancelled run's task may still be winding down; a live one refuses the start.
      const std::string& holder = windows_.at(start.window_label);
      // The holder is still in `runs_` only while nobody has claimed its end. A cancelled run has
      // left it although its window is still taken, and that is the case worth waiting for.
      if (runs_.count(holder) > 0) return make_error(std::string(kChatRunBusy));
      // The wait releases `mutex_`, which the old task needs to free the window. Shutdown also
      // ends it, hence the second test: waking up does not yet mean the window is free.
      if (!task_ended_.wait_for(lock, kWindDown, [&] { return !busy() || shutting_down_; }) || shutting_down_) {
        return make_error(std::string(kChatRunBusy));
      }
    }
    join_ended_locked(joined);
    runs_.emplace(run_id, Entry{run, services});
    windows_.emplace(start.window_label, run_id);
    // Launched with `mutex_` held and after the run is registered. The task needs the same mutex
    // to finish, so it cannot report its end before its thread stands in `tasks_`. `start` is
    // moved from here, so its label has to be used before.
    tasks_.emplace(run_id, std::thread([this, run, services, start = std::move(start)]() mutable {
      run_job(run, std::move(services), std::move(start));
    }));
  }
  // Joined after the lock is released, so a thread in its last lines holds up nobody else who
  // needs the registry.
  for (std::thread& done : joined) done.join();
  return run_id;
}

void ChatRunRegistry::join_ended_locked(std::vector<std::thread>& out) {
  for (const std::string& id : ended_tasks_) {
    auto found = tasks_.find(id);
    if (found == tasks_.end()) continue;
    out.push_back(std::move(found->second));
    tasks_.erase(found);
  }
  ended_tasks_.clear();
}

// Called with the run's `emit_mutex` held by whichever side turned `active` off, before the end
// event goes out. The window therefore hears of the end when the group of changes has been closed.
void ChatRunRegistry::close_run(const ChatRun& run, const ChatJobServices& services) {
  clear_run_approve_all(*services.tools, run.run_id);
  (void)end_ai_changes_group(services.tools->workspace(), run.window_label);
}

void ChatRunRegistry::cancel(std::string_view run_id) {
  Entry entry;
  {
    std::lock_guard lock(mutex_);
    auto found = runs_.find(std::string(run_id));
    if (found == runs_.end()) return;
    entry = std::move(found->second);
    // Taking the entry out claims the end of the run. If the job finishes meanwhile, `finish`
    // finds no entry and answers false, so the Cancelled event below is the only end event.
    runs_.erase(found);
  }
  ChatRun& run = *entry.run;
  std::lock_guard emitting(run.emit_mutex);
  if (!run.active.exchange(false)) return;
  run.stop();
  close_run(run, entry.services);
  // Emitted directly, since `emit_while_live` would refuse a run that is no longer active and
  // would lock the mutex a second time.
  emit_ai_chat_event(*entry.services.events, run, chat_event::Cancelled{});
}

bool ChatRunRegistry::finish(std::string_view run_id) {
  std::shared_ptr<ChatRun> run;
  {
    std::lock_guard lock(mutex_);
    auto found = runs_.find(std::string(run_id));
    if (found == runs_.end()) return false;
    run = found->second.run;
    runs_.erase(found);
  }
  return run->active.exchange(false);
}

void ChatRunRegistry::run_job(std::shared_ptr<ChatRun> run, ChatJobServices services, ChatStart start) {
  ChatEvents& events = *services.events;
  {
    // A run cancelled before its task began has nothing to open: the cancel closed the group.
    std::lock_guard emitting(run->emit_mutex);
    if (!run->live()) {
      task_ended(run->window_label, run->run_id);
      return;
    }
    (void)begin_ai_changes_group(services.tools->workspace(), run->window_label);
    emit_ai_chat_event(events, *run, chat_event::Progress{"preparing", "Preparing context"});
    emit_ai_chat_event(events, *run, chat_event::Progress{"waiting", "Waiting for AI"});
  }
  // No lock is held here, so a cancel can get through while the model answers or the author
  // decides.
  const JobOutcome outcome = run_chat(run, services, start);

  if (outcome && *outcome == "cancelled") {
    // Stopped by a cancel, which took the end steps; or the wait for a decision ended without
    // one while nobody cancelled (its channel was dropped): the run then ends as cancelled
    // here rather than staying registered and holding its window.
    if (run->live()) cancel(run->run_id);
  } else {
    // Held from the decision to the event, so no tool update or held text can come after Completed
    // or Failed. When `finish` answers false, the other side has taken the end and nothing is
    // sent.
    std::lock_guard emitting(run->emit_mutex);
    if (finish(run->run_id)) {
      close_run(*run, services);
      if (outcome) {
        emit_ai_chat_event(events, *run, chat_event::Failed{*outcome});
      } else {
        emit_ai_chat_event(events, *run, chat_event::Completed{});
      }
    }
  }
  task_ended(run->window_label, run->run_id);
}

void ChatRunRegistry::task_ended(const std::string& window_label, const std::string& run_id) {
  {
    std::lock_guard lock(mutex_);
    auto holder = windows_.find(window_label);
    if (holder != windows_.end() && holder->second == run_id) windows_.erase(holder);
    // A thread cannot join itself, so it leaves its id for a later `start` to collect.
    ended_tasks_.push_back(run_id);
  }
  task_ended_.notify_all();
}

void ChatRunRegistry::shutdown() {
  std::map<std::string, std::thread> tasks;
  std::unordered_map<std::string, Entry> runs;
  {
    std::lock_guard lock(mutex_);
    shutting_down_ = true;
    // The maps are emptied under the lock and worked through outside it, because each task takes
    // `mutex_` once more in `task_ended` and joining with it held would hang. A second call finds
    // them empty and does nothing.
    runs.swap(runs_);
    tasks.swap(tasks_);
    ended_tasks_.clear();
  }
  task_ended_.notify_all();
  for (auto& [id, entry] : runs) {
    std::lock_guard emitting(entry.run->emit_mutex);
    // Turned off without an end event; the job then finds its entry gone and sends none either.
    entry.run->active.store(false);
    entry.run->stop();
  }
  for (auto& [id, task] : tasks) {
    if (task.joinable()) task.join();
  }
}

bool ChatRunRegistry::window_busy(std::string_view window_label) {
  std::lock_guard lock(mutex_);
  // A cancelled run still counts as busy until its task has ended.
  return windows_.count(std::string(window_label)) > 0;
}

bool ChatRunRegistry::wait_window_idle(std::string_view window_label, std::chrono::milliseconds within) {
  std::unique_lock lock(mutex_);
  // The condition is tested before waiting, so an idle window answers true at once; false means
  // the time ran out.
  return task_ended_.wait_for(lock, within, [&] { return windows_.count(std::string(window_label)) == 0; });
}

}  // namespace norvi::ai
