/*
 * Adds the job's identity to each event record and hands the result to the sink, if there is one.
 */
#include "ai/story_jobs/job_events.hpp"

namespace norvi::ai {

std::string JobEvents::payload(std::string record_json) const {
  if (record_json.empty() || record_json.back() != '}') return record_json;
  // Reopens the object: {"type":"x"} becomes {"type":"x","jobId":"j","projectRoot":"p"}.
  record_json.pop_back();
  record_json += ",\"jobId\":" + json::to_compact(job_id_);
  record_json += ",\"projectRoot\":" + json::to_compact(project_root_) + "}";
  return record_json;
}

void JobEvents::send(std::string record_json) const {
  if (!sink_) return;
  try {
    sink_(name_, payload(std::move(record_json)));
  } catch (...) {
    // A failed delivery is dropped; the job goes on.
  }
}

}  // namespace norvi::ai
