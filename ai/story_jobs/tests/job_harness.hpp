/*
 * Lets a test run a story job against scripted answers and then inspect both sides: what the
 * provider was sent and which events came out. JobFixture owns the server, configuration, control
 * and log; a test takes its events and check from it, starts a job, and waits on the log. Job
 * threads write to the log while the test thread reads it, so access goes through the log's mutex.
 * Tear-down waits for those threads before the members go away.
 */
#pragma once

// A provider state pointing at the fake provider server on loopback (an OpenAI-style entry), a
// job control, and the events a job sends, kept in order.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ai/providers/provider_store.hpp"
#include "ai/story_jobs/job_control.hpp"
#include "ai/story_jobs/job_events.hpp"
#include "ai/testing/fake_provider_server.hpp"
#include "core/json/value.hpp"
#include "platform/testing/fakes.hpp"

namespace norvi::ai::testing {

// What a chat-completions request carried as its system text and its user message.
struct SentPrompt {
  std::string system;
  std::string user;
};

// A body that is not JSON or has no messages array gives empty texts rather than a failure, so a
// test sees the mismatch in its own comparison.
inline SentPrompt sent_prompt(const ReceivedRequest& request) {
  SentPrompt prompt;
  auto body = json::parse_json_value(request.body);
  if (!body) return prompt;
  const json::Value* messages = body->find("messages");
  if (messages == nullptr || !messages->is_array()) return prompt;
  for (const json::Value& message : messages->as_array()) {
    const json::Value* role = message.find("role");
    const json::Value* content = message.find("content");
    if (role == nullptr || content == nullptr || !content->is_string()) continue;
    // System messages are joined in order, whereas a later user message replaces an earlier one.
    if (role->as_string() == "system") prompt.system += content->as_string();
    if (role->as_string() == "user") prompt.user = content->as_string();
  }
  return prompt;
}

// A chat-completions answer whose message is the text.
inline ScriptedAnswer model_reply(const std::string& text, std::chrono::milliseconds hold = {}) {
  // Built from the inside out to give {"choices":[{"message":{"content":text}}]}.
  json::Object message;
  message.set("content", json::Value(text));
  json::Object choice;
  choice.set("message", json::Value(std::move(message)));
  json::Object body;
  body.set("choices", json::Value(json::Array{json::Value(std::move(choice))}));
  ScriptedAnswer answer;
  answer.body = json::to_compact_text(json::Value(std::move(body)));
  answer.hold = hold;
  return answer;
}

// Names and payloads are appended under one lock, so the same index in both lists belongs to the
// same event.
class EventLog {
 public:
  JobEventSink sink() {
    // The sink captures this log by pointer, so the log must outlive every job that holds the
    // sink.
    return [this](const std::string& name, const std::string& payload) {
      std::lock_guard lock(mutex_);
      names_.push_back(name);
      payloads_.push_back(payload);
      changed_.notify_all();
    };
  }

  // Waits (bounded) for the job's final event; answers whether it came.
  bool wait_final() {
    std::unique_lock lock(mutex_);
    // The predicate runs with the mutex held, which is why it calls the locked count. It also
    // checks before waiting, so a final event that came earlier is not missed.
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return final_count_locked() > 0; });
  }

  std::vector<std::string> payloads() const {
    std::lock_guard lock(mutex_);
    return payloads_;
  }
  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }
  // "type" of every event, and for commentary its text: "commentary:Starting…".
  std::vector<std::string> summary() const {
    std::vector<std::string> lines;
    // Works on a copy of the list, so the parsing does not hold up a job that is sending.
    for (const std::string& payload : payloads()) lines.push_back(summarize(payload));
    return lines;
  }
  std::size_t final_count() const {
    std::lock_guard lock(mutex_);
    return final_count_locked();
  }
  json::Value last() const {
    auto list = payloads();
    // With no events yet this is a default value; otherwise the last payload has to be valid JSON.
    return list.empty() ? json::Value() : json::parse_json_value(list.back()).value();
  }

  // Readable payloads must carry "type", and also "text", "phase" or "message" for the kinds that
  // print one, since the lookups are not checked for null.
  static std::string summarize(const std::string& payload) {
    auto value = json::parse_json_value(payload);
    if (!value) return "unreadable";
    const std::string type = value->find("type")->as_string();
    if (type == "commentary") return "commentary:" + value->find("text")->as_string();
    if (type == "progress") return "progress:" + value->find("phase")->as_string();
    if (type == "error") return "error:" + value->find("message")->as_string();
    return type;
  }

 private:
  // The caller must hold the mutex. It is not recursive, so calling the public count from inside
  // the wait would lock it twice.
  std::size_t final_count_locked() const {
    std::size_t count = 0;
    for (const std::string& payload : payloads_) {
      const std::string line = summarize(payload);
      // Errors are matched by prefix because their summary line continues with the message.
      if (line == "review" || line == "cancelled" || line.starts_with("error:")) ++count;
    }
    return count;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> names_;
  std::vector<std::string> payloads_;
};

struct JobFixture {
  JobFixture() {
    // The process id and the fixture's address keep the folders of fixtures alive at the same time
    // apart, also across test processes.
    folder = std::filesystem::temp_directory_path() / ("norvi-story-jobs-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(folder);
    AiStateOptions options;
    options.file = ai_providers_path(folder / "config");
    // The credential store already exists here, as default member initializers run before the
    // constructor body.
    options.credentials = credentials;
    options.limits.stall = std::chrono::seconds(20);
    config = load_ai_state(options);
    AiProviderConfig entry;
    entry.id = "p";
    entry.kind = AiProviderKind::OpenAi;
    entry.endpoint = server.base_url("/v1");
    entry.model = "m";
    (void)save_provider(*config, entry, std::string("sk-test"));
  }
  ~JobFixture() {
    server.stop();
    // The job's threads end once their calls have answered; nothing is left behind.
    for (int i = 0; i < 6000 && story_job_tasks_running() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  JobEvents events(std::string_view name) { return JobEvents(log.sink(), std::string(name), "job-1", "/projects/p"); }
  // Each call begins anew on the shared control and pairs the result with it for the job's
  // checkpoints.
  JobCheck begin() { return JobCheck{control, control->begin()}; }

  // Waits (bounded) until every story-job thread has ended.
  static bool threads_end() {
    for (int i = 0; i < 6000; ++i) {
      if (story_job_tasks_running() == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // False means that threads were still running after about a minute.
    return false;
  }

  std::filesystem::path folder;
  FakeProviderServer server;
  std::shared_ptr<platform::testing::MemoryCredentialStore> credentials =
      std::make_shared<platform::testing::MemoryCredentialStore>();
  std::shared_ptr<AiConfigState> config;
  std::shared_ptr<AiJobControl> control = std::make_shared<AiJobControl>();
  EventLog log;
};

}  // namespace norvi::ai::testing
