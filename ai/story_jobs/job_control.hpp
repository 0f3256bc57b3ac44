#pragma once

// The control of one kind of story job, shared by its start and cancel commands and every job
// of that kind: a generation counter and a cancel flag, both atomic. A job is current while the
// counter still holds the generation its start produced and no cancel was asked since.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace norvi::ai {

class AiJobControl {
 public:
  // Clears the cancel flag, then advances the counter; answers the new job's generation.
  std::uint64_t begin();
  // Sets the cancel flag, then advances the counter, so every running job of the kind is stale.
  void cancel();
  bool is_current(std::uint64_t generation) const;

 private:
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<bool> cancel_requested_{false};
};

// A job's view of its control: the control and the job's own generation.
struct JobCheck {
  std::shared_ptr<const AiJobControl> control;
  std::uint64_t generation = 0;
  bool current() const { return control && control->is_current(generation); }
};

// The failure text of a step that stopped because its job is no longer current.
inline constexpr std::string_view kCancelled = "cancelled";

// Where a job sends its events: the event name and the compact JSON payload. Delivery failures
// stay with the sink; the job never learns of them.
using JobEventSink = std::function<void(const std::string& name, const std::string& payload)>;

// Runs the body on a thread of its own that nothing joins. The number of such threads still
// running is answered by story_job_tasks_running (tests wait for it to fall back).
void spawn_story_task(std::function<void()> body);
std::size_t story_job_tasks_running();

}  // namespace norvi::ai
