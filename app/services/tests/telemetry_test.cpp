/*
 * Exercises the telemetry queue and its upload with real files in a temporary folder and a real
 * HTTP exchange with a loopback server. Events go into a queue file; a send posts that file's text
 * and, once it is accepted, removes the sent events and writes the time into the preferences. The
 * tests judge this by the files, the recorded requests and the preferences. Hooks that run while
 * the server holds a request create the overlaps between an upload and other work.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/services/diagnostics.hpp"
#include "app/services/preferences_store.hpp"
#include "app/services/tests/test_support.hpp"
#include "core/json/read.hpp"
#include "ipc/services.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;
using testing::diagnostics_config;
using testing::folders_at;

using testing::FakeCloud;
using testing::ManualClock;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

constexpr std::int64_t kStart = 1'700'000'000'000;

// The text must be a valid JSON object, as the parse result is dereferenced without a check.
json::Object props_of(std::string_view json_text) { return json::parse_json_value(json_text)->as_object(); }

class TelemetryTest : public ::testing::Test {
 protected:
  // preferences_ is null until here, while diagnostics_ is already built by its member
  // initializer. Telemetry is switched on explicitly so that no test depends on the default.
  void SetUp() override {
    preferences_ = load_preferences(folder_ / "Norvi" / "preferences.json", std::nullopt, nullptr);
    set_telemetry(true);
  }
  // Every object made here gets the same base folder and clock, so a second one meets the queue
  // file and device id of the first.
  std::shared_ptr<AppDiagnostics> make(std::string url) {
    return create_diagnostics(diagnostics_config(folder_ / "Norvi", std::move(url), clock_.clock()));
  }
  void set_telemetry(bool on) {
    // Changes a copy of the current record, so a stored send time survives switching telemetry off
    // and on.
    records::AppPreferences p = *preferences_->get();
    p.telemetry_enabled = on;
    ASSERT_TRUE(preferences_->set(p));
  }
  std::optional<std::uint64_t> last_send() const { return preferences_->get()->last_telemetry_send_unix_ms; }
  std::string queue_text() const { return read_text(diagnostics_->telemetry_queue_path()); }
  bool queue_exists() const { return fs::exists(diagnostics_->telemetry_queue_path()); }

  TempFolder folder_;
  ManualClock clock_{kStart};
  FakeCloud cloud_;
  std::shared_ptr<FilePreferencesStore> preferences_;
  // Its initializer calls make(), which reads folder_, clock_ and cloud_, so it has to stay
  // declared after them.
  std::shared_ptr<AppDiagnostics> diagnostics_ = make(cloud_.url());
};

TEST(SensitivePropertyKey, IsACaseInsensitiveSubstringTest) {
  for (const char* key : {"bodyWordCount", "Title", "subtitle", "TEXT_len", "prompt", "completionTokens", "API_KEY",
                          "projectPath", "contactEmail"}) {
    EXPECT_TRUE(sensitive_property_key(key)) << key;
  }
  // apikey passes the filter because it lacks the underscore of API_KEY.
  for (const char* key : {"fileName", "count", "format", "apikey", "error_class"}) EXPECT_FALSE(sensitive_property_key(key)) << key;
}

TEST_F(TelemetryTest, EnqueueFiltersPropsStampsTheTimeAndAppends) {
  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event(
      "card_create", props_of(R"({"bodyWordCount":5,"Title":"t","fileName":"f","subtitle":"s","count":3})")));
  clock_.advance(7);
  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("crash", props_of(R"({"nested":{"title":"kept"}})")));
  // Only top-level keys are filtered: Title, bodyWordCount and subtitle are gone, but the title
  // inside nested stays. Keys come out sorted, and the second stamp is 1700000000007.
  EXPECT_EQ(queue_text(), "[{\"name\":\"card_create\",\"props\":{\"count\":3,\"fileName\":\"f\"},\"ts\":" +
                              std::to_string(kStart) + "},{\"name\":\"crash\",\"props\":{\"nested\":{\"title\":\"kept\"}},\"ts\":" +
                              std::to_string(kStart + 7) + "}]");
}

TEST_F(TelemetryTest, AnUnusableQueueCountsAsEmptyAndIsReplaced) {
  // Broken JSON, an object instead of an array, text after a complete array, and a byte that is
  // not valid UTF-8: each spoils the whole file, so the next event ends up alone in it.
  for (const char* text : {"not json", "{\"a\":1}", "[1] x", "\xff"}) {
    SCOPED_TRACE(text);
    write_text(diagnostics_->telemetry_queue_path(), text);
    EXPECT_TRUE(diagnostics_->read_telemetry_queue().empty());
    ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("e", {}));
    EXPECT_EQ(diagnostics_->read_telemetry_queue().size(), 1u);
  }
  // Foreign elements are carried along.
  write_text(diagnostics_->telemetry_queue_path(), "[42,\"x\"]");
  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("e", {}));
  EXPECT_EQ(queue_text().rfind("[42,\"x\",{\"name\":\"e\"", 0), 0u);
}

TEST_F(TelemetryTest, TrackAppEventQueuesOnlyWithTelemetryOn) {
  ipc::Services services;
  services.preferences = preferences_;
  services.diagnostics = diagnostics_;
  ipc::track_app_event(services, "project_open", json::Value("not an object"));
  EXPECT_EQ(queue_text(), "[{\"name\":\"project_open\",\"props\":{},\"ts\":" + std::to_string(kStart) + "}]");
  ipc::track_command_failure(services, "create_card", "Access is denied");
  EXPECT_NE(queue_text().find(R"("props":{"command":"create_card","error_class":"permission"})"), std::string::npos);

  // The queue from the first half has to go, or the file would exist whatever the switched-off
  // call does.
  diagnostics_->discard_telemetry_queue();
  set_telemetry(false);
  ipc::track_app_event(services, "project_open", json::Value(json::Object()));
  EXPECT_FALSE(queue_exists());
}

// Two enqueues that started from the same queue text would overwrite each other's event, so they
// have to take turns; otherwise the total falls below 8 * 25 = 200.
TEST_F(TelemetryTest, ConcurrentEnqueuesLoseNoEvent) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("e", {}));
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(diagnostics_->read_telemetry_queue().size(), 200u);
}

TEST_F(TelemetryTest, AnAcceptedBatchEmptiesTheQueueAndStampsTheTime) {
  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("a", props_of(R"({"n":1})")));
  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("b", {}));
  const std::string queued = queue_text();
  cloud_.answer_with(202);
  // Moves the clock while the request is open, so that the times before and after the upload can
  // be told apart below.
  cloud_.while_answering([&] { clock_.advance(1234); });

  ASSERT_TRUE(diagnostics_->send_telemetry_batch(*preferences_));
  auto requests = cloud_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/telemetry/batches");
  EXPECT_EQ(requests[0].content_type, "application/json");
  const std::string device = diagnostics_->device_id();
  EXPECT_EQ(device.size(), 32u);
  // events_json carries the queue's text as a JSON string with its quotes escaped, not as a nested
  // array.
  EXPECT_EQ(requests[0].body, "{\"device_id\":\"" + device + "\",\"app_version\":\"2026.1.12\",\"os\":\"linux\","
                              "\"events_json\":" + json::to_compact(queued) + "}");
  EXPECT_FALSE(queue_exists());
  EXPECT_EQ(last_send(), static_cast<std::uint64_t>(kStart + 1234)) << "the time after the answer";
  auto on_disk = records::app_preferences_from_json(read_text(folder_ / "Norvi" / "preferences.json"));
  EXPECT_EQ(on_disk->last_telemetry_send_unix_ms, last_send());
}

TEST_F(TelemetryTest, NothingIsSentWhenOffEmptyOrTooSoon) {
  // A skipped send is a success, not an error, so only the request count shows whether anything
  // went out.
  ASSERT_TRUE(diagnostics_->send_telemetry_batch(*preferences_));  // no queue
  write_text(diagnostics_->telemetry_queue_path(), "[oops");
  ASSERT_TRUE(diagnostics_->send_telemetry_batch(*preferences_));  // malformed queue
  EXPECT_EQ(last_send(), std::nullopt);
  EXPECT_TRUE(cloud_.requests().empty());

  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("a", {}));
  // With the switch off the event stays queued, and the next send with telemetry on uploads it.
  set_telemetry(false);
  ASSERT_TRUE(diagnostics_->send_telemetry_batch(*preferences_));
  EXPECT_TRUE(cloud_.requests().empty());
  set_telemetry(true);

  ASSERT_TRUE(diagnostics_->send_telemetry_batch(*preferences_));
  ASSERT_EQ(cloud_.requests().size(), 1u);
  const std::int64_t sent_at = clock_.now();

  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("b", {}));
  // One minute short of the interval sends nothing, nor does a time before the last send; exactly
  // the interval is enough.
  clock_.set(sent_at + kTelemetryIntervalMs - 60'000);  // 5 h 59 min
  ASSERT_TRUE(diagnostics_->send_telemetry_batch(*preferences_));
  clock_.set(sent_at - 1'000);  // a clock set back
  ASSERT_TRUE(diagnostics_->send_telemetry_batch(*preferences_));
  EXPECT_EQ(cloud_.requests().size(), 1u);
  EXPECT_TRUE(queue_exists());

  clock_.set(sent_at + kTelemetryIntervalMs);
  ASSERT_TRUE(diagnostics_->send_telemetry_batch(*preferences_));
  EXPECT_EQ(cloud_.requests().size(), 2u);
  EXPECT_FALSE(queue_exists());
}

TEST_F(TelemetryTest, AFailedUploadKeepsTheQueue) {
  struct Case {
    int status;  // 0: the connection is refused
    std::string expected;
  };
  // The cases can follow each other without moving the clock, because a failed send records no
  // time and so starts no waiting interval. A 302 is a failure like the others.
  const Case cases[] = {{500, "telemetry HTTP 500"}, {404, "telemetry HTTP 404"}, {302, "telemetry HTTP 302"}, {0, ""}};
  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("a", {}));
  const std::string queued = queue_text();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    auto diagnostics = c.status == 0 ? make(FakeCloud::refused_url()) : diagnostics_;
    cloud_.answer_with(c.status);
    Status sent = diagnostics->send_telemetry_batch(*preferences_);
    ASSERT_FALSE(sent);
    if (c.status != 0) {
      EXPECT_EQ(sent.message(), c.expected);
    } else {
      EXPECT_NE(sent.message().find("onnect"), std::string::npos) << sent.message();
    }
    EXPECT_EQ(queue_text(), queued);
    EXPECT_EQ(last_send(), std::nullopt);
  }
}

TEST_F(TelemetryTest, AnEmptyCloudAddressFailsAtTheClient) {
  auto diagnostics = make("");
  ASSERT_TRUE(diagnostics->enqueue_telemetry_event("a", {}));
  Status sent = diagnostics->send_telemetry_batch(*preferences_);
  ASSERT_FALSE(sent);
  EXPECT_FALSE(sent.message().empty());
}

TEST_F(TelemetryTest, ATrailingSlashInTheAddressIsNotDoubled) {
  auto diagnostics = make(cloud_.url() + "//");
  ASSERT_TRUE(diagnostics->enqueue_telemetry_event("a", {}));
  ASSERT_TRUE(diagnostics->send_telemetry_batch(*preferences_));
  ASSERT_EQ(cloud_.requests().size(), 1u);
  EXPECT_EQ(cloud_.requests()[0].path, "/telemetry/batches");
}

TEST_F(TelemetryTest, EventsQueuedDuringTheUploadAreKept) {
  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("sent", {}));
  // The hook runs on the server's thread while the send waits for its answer. A send that held the
  // queue's lock during the request would block this enqueue, and one that deleted the whole queue
  // afterwards would lose the late event.
  cloud_.while_answering([&] { ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("late", {})); });
  ASSERT_TRUE(diagnostics_->send_telemetry_batch(*preferences_));
  auto queue = diagnostics_->read_telemetry_queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].find("name")->as_string(), "late");
}

TEST_F(TelemetryTest, ASwitchTurnedOffDuringTheUploadStaysOff) {
  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("a", {}));
  // The send has to add its time to the preferences as they are after the answer; saving the copy
  // it read at the start would switch telemetry on again.
  cloud_.while_answering([&] { set_telemetry(false); });
  ASSERT_TRUE(diagnostics_->send_telemetry_batch(*preferences_));
  EXPECT_FALSE(preferences_->get()->telemetry_enabled);
  EXPECT_TRUE(last_send().has_value());
}

// Preferences whose saves fail.
class UnsavablePreferences : public ipc::PreferencesStore {
 public:
  Result<records::AppPreferences, ipc::PreferencesError> get() const override { return value; }
  Result<void, ipc::PreferencesError> set(const records::AppPreferences&) override {
    return ipc::PreferencesError{ipc::StoreErrorKind::save, "disk gone"};
  }
  std::string file_path() const override { return "x"; }
  // Telemetry is on, so a send gets past the switch and reaches set(), which refuses.
  records::AppPreferences value = [] {
    records::AppPreferences p = records::default_app_preferences("linux");
    p.telemetry_enabled = true;
    return p;
  }();
};

TEST_F(TelemetryTest, AnUnsavableTimeFailsAfterTheQueueIsGone) {
  UnsavablePreferences preferences;
  ASSERT_TRUE(diagnostics_->enqueue_telemetry_event("a", {}));
  Status sent = diagnostics_->send_telemetry_batch(preferences);
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.message(), "cannot save preferences: disk gone");
  // Once the batch is accepted the queue goes even if the time cannot be saved, so the same events
  // are not uploaded twice.
  EXPECT_FALSE(queue_exists());
}

TEST_F(TelemetryTest, TheDeviceIdIsKeptAcrossRuns) {
  const std::string first = diagnostics_->device_id();
  // A second object over the same folder stands for the next run.
  EXPECT_EQ(make(cloud_.url())->device_id(), first);
  EXPECT_EQ(read_text(folder_ / "Norvi" / "device-id"), first);
  write_text(folder_ / "Norvi" / "device-id", "garbage");
  EXPECT_NE(diagnostics_->device_id(), "garbage");
}

}  // namespace
}  // namespace norvi::app
