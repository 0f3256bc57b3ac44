#include "ai/story_jobs/job_control.hpp"

#include <thread>

namespace norvi::ai {

namespace {

std::atomic<std::size_t>& running_tasks() {
  static std::atomic<std::size_t> count{0};
  return count;
}

}  // namespace

std::uint64_t AiJobControl::begin() {
  cancel_requested_.store(false);
  return generation_.fetch_add(1) + 1;
}

void AiJobControl::cancel() {
  cancel_requested_.store(true);
  generation_.fetch_add(1);
}

bool AiJobControl::is_current(std::uint64_t generation) const {
  return generation_.load() == generation && !cancel_requested_.load();
}

void spawn_story_task(std::function<void()> body) {
  running_tasks().fetch_add(1);
  std::thread([body = std::move(body)]() mutable {
    try {
      body();
    } catch (...) {
      // Every job reports its own failures as events; nothing else waits for the thread.
    }
    body = nullptr;  // what the job held goes before the thread counts as ended
    running_tasks().fetch_sub(1);
  }).detach();
}

std::size_t story_job_tasks_running() { return running_tasks().load(); }

}  // namespace norvi::ai
