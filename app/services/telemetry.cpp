// The usage telemetry of the diagnostics service: the queue file and its upload.

#include <algorithm>
#include <array>
#include <system_error>
#include <tuple>
#include <utility>

#include "app/services/diagnostics.hpp"
#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/base/network_words.hpp"
#include "core/base/text.hpp"
#include "core/records/app_windows.hpp"

namespace norvi::app {

struct TelemetryBatch {
  std::string device_id;
  std::string app_version;
  std::string os;
  // The events as JSON text already written out, not as an array of records.
  std::string events_json;
};

}  // namespace norvi::app

namespace norvi::json {

template <>
struct RecordDecl<app::TelemetryBatch> {
  using R = app::TelemetryBatch;
  static constexpr std::string_view name = "TelemetryBatch";
  static constexpr auto fields = std::tuple{
      field("device_id", &R::device_id),
      field("app_version", &R::app_version),
      field("os", &R::os),
      field("events_json", &R::events_json),
  };
};

}  // namespace norvi::json

namespace norvi::app {

namespace fs = std::filesystem;

namespace {

// Matched as substrings of the lowercased key, so each entry must itself be lowercase: "cardTitle"
// becomes "cardtitle" and is caught by "title", and "context" is caught by "text".
constexpr std::array<std::string_view, 8> kSensitiveWords = {"body",       "title",   "text", "prompt",
                                                             "completion", "api_key", "path", "email"};

// Filters the properties before anything reaches the disk, so the upload can send the queue file's
// events as they stand. From {"count":2,"cardTitle":"x"} only count is kept.
json::Value queued_event(std::string_view name, const json::Object& props, std::int64_t ts) {
  std::vector<json::Object::Member> kept;
  for (const auto& [key, value] : props) {
    if (!sensitive_property_key(key)) kept.emplace_back(key, value);
  }
  json::Object event;
  event.set("name", json::Value(name));
  event.set("props", records::telemetry_props_value(std::move(kept)));
  // The clock answers 0 for times before the epoch, so the cast to unsigned does not wrap.
  event.set("ts", json::Value(static_cast<std::uint64_t>(ts)));
  return json::Value(std::move(event));
}

}  // namespace

bool sensitive_property_key(std::string_view key) {
  std::string lowered;
  base::push_ascii_lowercase(key, lowered);
  for (std::string_view word : kSensitiveWords) {
    if (lowered.find(word) != std::string::npos) return true;
  }
  return false;
}

// --- the queue -------------------------------------------------------------------------------

json::Array AppDiagnostics::read_queue_locked() const {
  // The caller holds queue_lock_, or is the crash path that went on without it. A file that is
  // missing, over its bound, not UTF-8, not JSON or not an array counts as an empty queue, so the
  // next enqueue replaces it with a fresh one.
  std::optional<std::string> text = read_utf8_file(queue_path_, model::DataFileKind::telemetry_queue);
  if (!text) return {};
  Result<json::Value> parsed = json::parse_json_value(*text);
  if (!parsed || !parsed->is_array()) return {};
  return std::move(parsed->as_array());
}

json::Array AppDiagnostics::read_telemetry_queue() {
  FileLock::Guard guard = queue_lock_.lock();
  return read_queue_locked();
}

// Appending rewrites the whole file, so the read and the write must happen under one hold of the
// lock; otherwise an event another thread added in between would be lost.
Status AppDiagnostics::enqueue_locked(std::string_view name, const json::Object& props) {
  json::Array queue = read_queue_locked();
  queue.push_back(queued_event(name, props, config_.clock()));
  return write_file_creating_folder(queue_path_, json::to_compact(json::Value(std::move(queue))));
}

Status AppDiagnostics::enqueue_telemetry_event(std::string_view name, const json::Object& props) {
  FileLock::Guard guard = queue_lock_.lock();
  return enqueue_locked(name, props);
}

// Goes straight to enqueue_locked, because the plain enqueue would block for good if the failing
// thread already held the lock. After two seconds the event is written even without it.
Status AppDiagnostics::enqueue_telemetry_event_while_crashing(std::string_view name, const json::Object& props) {
  FileLock::Guard guard = queue_lock_.lock_for_crash(std::chrono::seconds(2));
  return enqueue_locked(name, props);
}

void AppDiagnostics::discard_telemetry_queue() {
  FileLock::Guard guard = queue_lock_.lock();
  std::error_code ec;
  fs::remove(queue_path_, ec);
}

// Takes the uploaded events off the front and keeps those queued during the upload: after sending
// [a,b], a queue of [a,b,c] becomes [c], while a queue of [c] alone is left untouched.
void AppDiagnostics::drop_sent_events(const json::Array& sent) {
  FileLock::Guard guard = queue_lock_.lock();
  json::Array queue = read_queue_locked();
  // Events are only ever appended, so the sent ones lead the queue unless it was dropped or
  // replaced meanwhile; then everything in it is new.
  const bool leads = queue.size() >= sent.size() && std::equal(sent.begin(), sent.end(), queue.begin());
  if (leads) queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(sent.size()));
  std::error_code ec;
  // An empty queue is stored as no file at all, not as an empty array.
  if (queue.empty()) {
    fs::remove(queue_path_, ec);
  } else if (leads) {
    (void)write_file_creating_folder(queue_path_, json::to_compact(json::Value(std::move(queue))));
  }
}

// --- the upload ------------------------------------------------------------------------------

Status AppDiagnostics::post(std::string_view endpoint, const std::string& body, const platform::HttpLimits& timeouts,
                            std::string_view what, std::optional<std::string_view> shown_as) {
  // The cloud service's answer is not read; a redirect answer counts as its status.
  platform::HttpRequest request;
  request.url = cloud_base_url_ + std::string(endpoint);
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body;
  request.carries_secret = false;
  request.redirects = platform::HttpRedirects::not_followed;
  request.compressed_answers = false;
  request.drop_body = true;
  const platform::HttpResult sent = platform::HttpClient(timeouts).send(request);
  if (const auto* error = std::get_if<platform::HttpError>(&sent)) {
    // With shown_as the error is worded for the user; without it the caller gets the raw detail
    // or, for a status, a short form such as "telemetry HTTP 500".
    return make_error(shown_as ? platform::failure_message(*shown_as, *error, request.url) : error->detail);
  }
  const long status = std::get<platform::HttpResponse>(sent).status;
  if (status >= 200 && status <= 299) return {};
  if (shown_as) return make_error(base::network_status_message(*shown_as, status));
  return make_error(std::string(what) + " HTTP " + std::to_string(status));
}

// The upload mutex is held from the checks to the stamp, so two callers cannot send the same
// events: the second waits, then finds the new stamp and returns. Telemetry being off, a send too
// recent and an empty queue all count as success.
Status AppDiagnostics::send_telemetry_batch(ipc::PreferencesStore& preferences) {
  std::lock_guard upload(upload_mutex_);
  auto read = preferences.get();
  if (!read) return make_error(read.message());
  if (!read->telemetry_enabled) return {};
  const std::int64_t now = config_.clock();
  if (read->last_telemetry_send_unix_ms) {
    const std::uint64_t last = *read->last_telemetry_send_unix_ms;
    const std::uint64_t current = static_cast<std::uint64_t>(now);
    // A clock set back must not wrap the unsigned difference into a huge one: with last 1000 and
    // current 400 the elapsed time is 0, and nothing is sent.
    const std::uint64_t elapsed = current > last ? current - last : 0;
    if (elapsed < static_cast<std::uint64_t>(kTelemetryIntervalMs)) return {};
  }
  // A snapshot: the queue lock is released before the request, so events can still be queued while
  // the network is slow.
  const json::Array queue = read_telemetry_queue();
  if (queue.empty()) return {};

  TelemetryBatch batch{device_id(), config_.app_version, config_.os, json::to_compact(json::Value(queue))};
  if (Status sent = post("/telemetry/batches", json::to_compact(batch), config_.telemetry_timeouts, "telemetry");
      !sent) {
    return sent;
  }
  // Reached only after a 2xx answer. A failed post returns earlier with queue and stamp unchanged,
  // so the next call may retry at once.
  drop_sent_events(queue);

  // Only the stamp changes, in one step: the user may have changed the rest while the batch was sent.
  const auto sent_at = static_cast<std::uint64_t>(config_.clock());
  auto stamped = preferences.update([sent_at](records::AppPreferences stored) -> Result<records::AppPreferences> {
    stored.last_telemetry_send_unix_ms = sent_at;
    return stored;
  });
  if (!stamped) return make_error(stamped.message());
  return {};
}

}  // namespace norvi::app
