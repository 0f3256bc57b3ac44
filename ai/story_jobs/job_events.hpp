#pragma once

// The events of one story job. Every payload is the compact JSON of the job's event record
// ({"type": ..., the alternative's fields}) followed by the job's id and its project folder
// ("jobId", "projectRoot"), so that a window can follow only the job it started.

#include <string>
#include <utility>

#include "ai/story_jobs/job_control.hpp"
#include "core/json/read.hpp"
#include "core/records/ai_events.hpp"

namespace norvi::ai {

inline constexpr std::string_view kAnalyzeStoryEvent = "analyze-story";
inline constexpr std::string_view kGenerateOutlineEvent = "generate-outline";
inline constexpr std::string_view kGenerateTimelineEvent = "generate-timeline";

class JobEvents {
 public:
  JobEvents() = default;
  JobEvents(JobEventSink sink, std::string name, std::string job_id, std::string project_root)
      : sink_(std::move(sink)), name_(std::move(name)), job_id_(std::move(job_id)),
        project_root_(std::move(project_root)) {}

  template <class Event>
  void emit(const Event& event) const {
    send(json::to_compact(event));
  }

  // The payload text of an event record's compact JSON, with the job's identity added.
  std::string payload(std::string record_json) const;

 private:
  void send(std::string record_json) const;

  JobEventSink sink_;
  std::string name_;
  std::string job_id_;
  std::string project_root_;
};

// The events one job sends, of its kind's event record, and the checks that decide its end.
template <class Event>
class JobReporter {
 public:
  JobReporter(const JobEvents& events, const JobCheck& check) : events_(events), check_(check) {}

  void commentary(std::string text) const { events_.emit(Event(records::JobCommentary{std::move(text)})); }
  void progress(std::string phase) const { events_.emit(Event(records::JobProgress{std::move(phase)})); }
  // A checkpoint: true while the job is current; otherwise sends "cancelled" and answers false.
  bool current() const {
    if (check_.current()) return true;
    events_.emit(Event(records::JobCancelled{}));
    return false;
  }
  // The final event of a failed job: "cancelled" for a stop or a stale job, else the error.
  void failed(const std::string& message) const {
    if (!current()) return;
    if (message == kCancelled) return events_.emit(Event(records::JobCancelled{}));
    events_.emit(Event(records::JobError{message}));
  }
  template <class Review>
  void review(Review review) const {
    events_.emit(Event(std::move(review)));
  }

 private:
  const JobEvents& events_;
  const JobCheck& check_;
};

}  // namespace norvi::ai
