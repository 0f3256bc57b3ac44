#pragma once

// The chat runs of the process: starting one (its own task, answered by its run id at once),
// cancelling it, and the run's job from its "AI changes" history group and its progress events
// to its one terminal event, the run writing itself into its conversation as it goes
// (ai/chat/run_writes.hpp). A window runs one chat at a time, so that a run's history group is
// never replaced or closed by another's.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ai/chat/chat_events.hpp"
#include "ai/providers/provider_store.hpp"
#include "ai/tools/dispatch.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"

namespace norvi::ai {

inline constexpr std::string_view kChatRunBusy =
    "The assistant is still answering in this window. Stop that reply before sending another message.";

// What a run's job reaches.
struct ChatJobServices {
  std::shared_ptr<AiConfigState> ai_config;
  std::shared_ptr<AiToolState> tools;
  std::shared_ptr<ChatEvents> events;
};

struct ChatStart {
  std::string window_label;
  std::string conversation_id;
  std::string provider_id;
  std::string message;
  json::Value context;
};

class ChatRunRegistry {
 public:
  ChatRunRegistry() = default;
  ChatRunRegistry(const ChatRunRegistry&) = delete;
  ChatRunRegistry& operator=(const ChatRunRegistry&) = delete;
  // Stops every run without further events and waits for their tasks.
  ~ChatRunRegistry();

  // Registers the run and starts its task; the run id ("run-" and a record id), or
  // kChatRunBusy while another run of the window is going.
  Result<std::string> start(ChatJobServices services, ChatStart start);
  // Stops the run, closes its history group and tells its window "cancelled"; nothing for a
  // run that is unknown, finished or cancelled already.
  void cancel(std::string_view run_id);
  // Takes the run out of the registry; whether it was still active.
  bool finish(std::string_view run_id);
  // Stops every run without events and waits for their tasks (at the end of the process).
  void shutdown();

  // Whether the window has a run whose task still runs.
  bool window_busy(std::string_view window_label);
  // Waits until the window's run task has ended, for at most `within`.
  bool wait_window_idle(std::string_view window_label, std::chrono::milliseconds within);

 private:
  struct Entry {
    std::shared_ptr<ChatRun> run;
    ChatJobServices services;
  };
  void run_job(std::shared_ptr<ChatRun> run, ChatJobServices services, ChatStart start);
  void task_ended(const std::string& window_label, const std::string& run_id);
  // The end steps of a run: its approve-all forgotten and its window's history group closed.
  static void close_run(const ChatRun& run, const ChatJobServices& services);
  void join_ended_locked(std::vector<std::thread>& out);

  std::mutex mutex_;  // the "AI chat run lock"
  std::condition_variable task_ended_;
  std::unordered_map<std::string, Entry> runs_;
  // Window label → the run whose task still runs for it.
  std::unordered_map<std::string, std::string> windows_;
  std::map<std::string, std::thread> tasks_;
  std::vector<std::string> ended_tasks_;
  bool shutting_down_ = false;
};

}  // namespace norvi::ai
