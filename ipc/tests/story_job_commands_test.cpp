// The story jobs' start and cancel commands through the dispatcher, on a real project folder with
// the real store, against the fake AI provider on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ai/providers/provider_kinds.hpp"
#include "ai/providers/provider_store.hpp"
#include "ai/providers/tests/provider_test_support.hpp"
#include "ai/story_jobs/job_control.hpp"
#include "ai/story_jobs/tests/job_harness.hpp"
#include "ai/testing/fake_provider_server.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/base/utf8.hpp"
#include "ipc/commands.hpp"
#include "ipc/tests/command_harness.hpp"
#include "workspace/card_ops.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::HasSubstr;
using ai::testing::FakeProviderServer;
using ai::testing::model_reply;

// The UTF-8 bytes of U+2026, spelled as escapes so that the expected commentary texts do not
// depend on how the compiler reads this source file.
const std::string kEllipsis = "\xE2\x80\xA6";

// A start command answers "started" while its job goes on in the background, so a test waits with
// finished() before it reads events(). Tests that need cards call open_story_project(), which
// fills root_, story_ and ids_; those stay empty otherwise.
class StoryJobCommands : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The AI state is replaced before a test adds a provider: its file lies under the test's own
    // base folder, and its keys go to the in-memory credential store held by the fixture.
    ai::AiStateOptions options;
    options.file = ai::ai_providers_path(base_ / "config");
    options.credentials = credentials_;
    options.limits.stall = std::chrono::seconds(20);
    services_->ai_config = ai::load_ai_state(options);
    // usage() reads the telemetry queue, so the preference is set before any command runs.
    preferences_->set_telemetry(true);
  }
  void TearDown() override {
    // The order matters: a job may outlive the test's body, so the server is stopped first, then
    // the running tasks are waited for, and the base fixture is taken down last, when no job is
    // left to use what it holds.
    server_.stop();
    EXPECT_TRUE(eventually([] { return ai::story_job_tasks_running() == 0; }));
    CommandTest::TearDown();
  }

  // The entry's endpoint is the fake server whatever the kind. A failed ASSERT leaves just this
  // helper, not the test that called it, as it does in open_story_project() too.
  void add_provider(std::string id, records::AiProviderKind kind, bool with_key) {
    records::AiProviderConfig entry;
    entry.id = std::move(id);
    entry.kind = kind;
    entry.endpoint = server_.base_url("/v1");
    entry.model = "m";
    // An entry without a key is written as it is, as an entry whose credential went missing.
    const Status saved = with_key ? ai::save_provider(*services_->ai_config, entry, std::string("sk-1"))
                                  : services_->ai_config->upsert(entry);
    ASSERT_TRUE(saved.ok()) << saved.message();
  }

  // Opens a project whose Story board holds three cards with bodies written to their files,
  // then reopens it, so that no body is held in memory.
  void open_story_project() {
    root_ = make_project("Novel");
    ASSERT_TRUE(workspace_->open_project_session("main", root_).ok());
    // A copy, not a reference: project() returns a temporary that is gone at the end of this
    // statement.
    const model::Board board = project().boards.front();
    ASSERT_TRUE(board.role == model::BoardRole::Story);
    story_ = board.id;
    const std::string column = board.columns.front().id;
    for (const char* title : {"Harbour", "Fire", "Morning"}) {
      ASSERT_TRUE(workspace::create_card(*workspace_, "main", story_, column, title).ok());
    }
    // The loop walks a snapshot, so the updates made inside it cannot disturb the iteration. ids_
    // takes the order of the project's cards, and the tests name cards by that index.
    for (const model::Card& card : project().cards) {
      ids_.push_back(card.id);
      ASSERT_TRUE(workspace::update_card(*workspace_, "main", card.id, card.title,
                                         "The full body of " + card.title.str() + ".", card.fields)
                      .ok());
    }
    workspace_->close_project_session("main");
    ASSERT_TRUE(workspace_->open_project_session("main", root_).ok());
    // The precondition for the body checks: with nothing in memory, a body that later turns up in
    // a model request must have been read from its file.
    for (const model::Card& card : project().cards) ASSERT_TRUE(card.body.empty());
    // Drops what the setup itself queued, so that usage() shows what the test's own commands add.
    diagnostics_->discard_telemetry_queue();
  }

  // Returns a copy of the project as it is now. A copy taken before a command does not show that
  // command's changes, so call it again afterwards; a project must be open in the main window.
  model::Project project() { return workspace_->session_for_window("main").open()->project(); }

  // The job's events as the main window received them.
  std::vector<json::Value> events(const std::string& name) {
    // An event is sent once per window, so without the window filter the same event would appear
    // several times in the list. The order of arrival is kept, which lets callers take back() as
    // the job's latest event.
    std::vector<json::Value> values;
    for (const SentEvent& event : app_.events_named(name)) {
      if (event.window == "main") values.push_back(json::parse_json_value(event.payload).value());
    }
    return values;
  }
  // Flattens an event to one string so that a whole run can be compared as a list. Commentary and
  // errors carry their text, as in "error:" plus the message; other types give their bare name.
  static std::string kind_of(const json::Value& event) {
    const std::string type = event.find("type")->as_string();
    if (type == "commentary") return "commentary:" + event.find("text")->as_string();
    if (type == "error") return "error:" + event.find("message")->as_string();
    return type;
  }
  // Waits for any of the three types that end a job, so callers still check which one came. It
  // looks through all events of that name since the test began: after one job has ended, a second
  // job of the same name would pass at once.
  bool finished(const std::string& name) {
    return eventually([&] {
      for (const json::Value& event : events(name)) {
        const std::string type = event.find("type")->as_string();
        if (type == "review" || type == "error" || type == "cancelled") return true;
      }
      return false;
    });
  }
  // Joins each queued event's name and its properties without a space, for example
  // ai_job_started{"job_kind":"generate_timeline"}. Reading does not empty the queue;
  // discard_telemetry_queue() does.
  std::vector<std::string> usage() {
    std::vector<std::string> names;
    for (const auto& event : diagnostics_->queue()) {
      names.push_back(event.name + json::to_compact_text(json::Value(event.props)));
    }
    return names;
  }

  FakeProviderServer server_;
  std::shared_ptr<platform::testing::MemoryCredentialStore> credentials_ =
      std::make_shared<platform::testing::MemoryCredentialStore>();
  fs::path root_;
  std::string story_;
  std::vector<std::string> ids_;
};

TEST_F(StoryJobCommands, WithoutAProviderEveryStartAnswersUnconfigured) {
  for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>>{
           {"start_analyze_story", R"({"sourceBoardId":"b"})"},
           {"start_generate_outline", R"({"sourceBoardId":"b","style":"nope"})"},
           {"start_generate_timeline", R"({"sourceBoardId":"b"})"}}) {
    const Answer answer = call(command, args);
    ASSERT_TRUE(answer.ok) << command << ": " << answer;
    EXPECT_EQ(answer.text, R"("unconfigured")") << command;
  }
  // An unconfigured start is an answer, not a failure, so neither a started nor a failed job is
  // counted.
  EXPECT_TRUE(usage().empty());
  // Arguments are read before the provider check: a number for the board id fails here although no
  // provider is configured.
  EXPECT_THAT(call("start_analyze_story", R"({"sourceBoardId":5})").text, HasSubstr("invalid args `sourceBoardId`"));
  // Cancelling with no job running is no error and sends no event.
  for (const char* cancel : {"cancel_analyze_story", "cancel_generate_outline", "cancel_generate_timeline"}) {
    EXPECT_EQ(call(cancel).text, "null") << cancel;
  }
  EXPECT_TRUE(app_.events().empty());
}

TEST_F(StoryJobCommands, StartsCheckProviderStyleProjectAndBoardInOrder) {
  add_provider("keyless", records::AiProviderKind::OpenAi, false);
  struct Row {
    std::string command;
    std::string args;
    std::string answer;  // a JSON answer, or the failure text
  };
  // With just the keyless entry, analysis stops at the provider check while the other two go past
  // it. The outline rows then show the style checked before the project, and matched by exact
  // case: "Seven-Point" is refused, "seven-point" gets as far as the missing project.
  const std::vector<Row> before_opening = {
      {"start_analyze_story", R"({"sourceBoardId":"x"})", R"("unconfigured")"},
      {"start_generate_outline", R"({"sourceBoardId":"x","style":"Seven-Point"})", "Unknown outline style: Seven-Point"},
      {"start_generate_outline", R"({"sourceBoardId":"x","style":"seven-point"})",
       "Open a project before generating an outline."},
      {"start_generate_timeline", R"({"sourceBoardId":"x"})", "Open a project before generating a timeline."},
  };
  for (const Row& row : before_opening) {
    const Answer answer = call(row.command, row.args);
    EXPECT_EQ(answer.text, row.answer) << row.command << " " << row.args;
  }
  // An Ollama entry needs no key, so analysis now passes the provider check and stops at the next
  // one, the missing project.
  add_provider("local", records::AiProviderKind::Ollama, false);
  EXPECT_EQ(call("start_analyze_story", R"({"sourceBoardId":"x"})").text, "Open a project before analyzing.");

  open_story_project();
  ASSERT_TRUE(call("create_board", R"({"name":"Notes","role":"notes"})").ok);
  std::string notes;
  for (const model::Board& board : project().boards) {
    if (board.name == "Notes") notes = board.id;
  }
  // The Notes board exists but has another role, so its row gets past the lookup and fails on the
  // role, with a different text from an unknown id.
  const std::vector<Row> with_project = {
      {"start_analyze_story", R"({"sourceBoardId":"nope"})", "Source board was not found."},
      {"start_generate_outline", R"({"sourceBoardId":"nope","style":"seven-point"})", "Source board was not found."},
      {"start_generate_timeline", R"({"sourceBoardId":"nope"})", "Source Story board was not found."},
      {"start_generate_timeline", R"({"sourceBoardId":")" + notes + R"("})",
       "Source board must be a Story-role kanban board."},
  };
  // Opening the project and creating a board may have queued events; clearing them makes entries 0
  // and 1 below belong to the first row.
  diagnostics_->discard_telemetry_queue();
  for (const Row& row : with_project) {
    const Answer answer = call(row.command, row.args);
    EXPECT_FALSE(answer.ok) << row.command;
    EXPECT_EQ(answer.text, row.answer) << row.command << " " << row.args;
  }
  // One refused start leaves two entries in this order: the job's failure, then the command's.
  EXPECT_EQ(usage()[0], R"(ai_job_failed{"job_kind":"analyze_story"})");
  EXPECT_EQ(usage()[1], R"(command_failed{"command":"start_analyze_story","error_class":"save_failed"})");
  EXPECT_TRUE(app_.events_named("generate-timeline").empty());

  // The first entry has no key: outline generation still starts, and its job reports the
  // provider layer's failure.
  const Answer started = call("start_generate_outline", R"({"sourceBoardId":")" + story_ + R"(","style":"seven-point"})");
  EXPECT_EQ(started.text, R"("started")");
  ASSERT_TRUE(finished("generate-outline"));
  EXPECT_THAT(kind_of(events("generate-outline").back()), ::testing::StartsWith("error:"));
  // The job fails before it sends anything. The count also shows that it did not turn to the
  // "local" entry, which points at the same server.
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(StoryJobCommands, ATimelineJobReadsFullBodiesAndItsDraftIsAppliedAsANewBoard) {
  add_provider("p", records::AiProviderKind::OpenAi, true);
  open_story_project();
  // The reply puts ids_[1] before ids_[0] and dates just the first of them, so the checks below
  // can tell the model's order from the board's, and a given date from an omitted one.
  server_.answer(model_reply(R"({"items":[{"kind":"label","text":"The first night"},)"
                       R"({"kind":"card","sourceCardId":")" + ids_[1] + R"(","storyDate":"night one"},)"
                       R"({"kind":"card","sourceCardId":")" + ids_[0] + R"("}],)"
                       R"("issues":[{"message":"The fire has no date.","cardIds":[")" + ids_[1] + R"("]}]})"));
  // The caller's own job id must come back on each of the job's events; the analysis test leaves
  // it out and gets a generated one.
  const Answer answer = call("start_generate_timeline", R"({"sourceBoardId":")" + story_ + R"(","jobId":"conv-7"})");
  ASSERT_EQ(answer.text, R"("started")");
  ASSERT_TRUE(finished("generate-timeline"));
  std::vector<std::string> kinds;
  for (const json::Value& event : events("generate-timeline")) {
    kinds.push_back(kind_of(event));
    EXPECT_EQ(event.find("jobId")->as_string(), "conv-7");
    EXPECT_EQ(event.find("projectRoot")->as_string(), root_.string());
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"commentary:Starting Generate from story" + kEllipsis, "progress",
                                             "commentary:Reading the Story board for dated events" + kEllipsis,
                                             "commentary:Drafted 3 items and 1 issue; omitted dates stay unchanged.",
                                             "review"}));
  // Here kinds holds the main window's five events, so 3 * 5 = 15 were sent in all.
  EXPECT_EQ(app_.events_named("generate-timeline").size(), 3 * kinds.size()) << "every window hears the job";
  // The exact list shows that a job which reaches its review adds no further entry after the
  // started one.
  EXPECT_EQ(usage(), (std::vector<std::string>{R"(ai_job_started{"job_kind":"generate_timeline"})"}));
  const auto received = server_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_THAT(received[0].body, HasSubstr("The full body of Morning."));

  // The draft goes back to the confirm command just as the review event carried it, so this also
  // checks that the two agree on its format.
  const json::Value review = events("generate-timeline").back();
  const std::string draft = json::to_compact_text(*review.find("draft"));
  const Answer applied =
      call("confirm_generate_timeline_apply", R"({"sourceBoardId":")" + story_ + R"(","draft":)" + draft + "}");
  ASSERT_TRUE(applied.ok) << applied;
  // Kept in a named copy because the timeline reference and the fire pointer below point into it.
  const model::Project after = project();
  const model::Board& timeline = after.boards.back();
  EXPECT_EQ(timeline.name, "Timeline");
  ASSERT_TRUE(timeline.timeline.has_value());
  ASSERT_EQ(timeline.timeline->items.size(), 3u);
  EXPECT_EQ(std::get<model::TimelineCardItem>(timeline.timeline->items[1]).card_id, ids_[1]);
  EXPECT_THAT(applied.text, HasSubstr(R"("issues":[{"message":"The fire has no date.","cardIds":[")" + ids_[1]));
  const model::Card* fire = after.card_by_id(ids_[1]);
  ASSERT_NE(fire, nullptr);
  // The field's key is looked up by its label, since the test does not know the key that the
  // project gave it.
  std::string date_key;
  for (const model::FieldSchema& field : after.fields) {
    if (field.label == "Story date") date_key = field.key;
  }
  ASSERT_TRUE(fire->fields.contains(date_key));
  EXPECT_EQ(std::get<std::string>(fire->fields.at(date_key)), "night one");
}

TEST_F(StoryJobCommands, AnAnalysisAndAnOutlineRunOverTheStoryBoard) {
  add_provider("p", records::AiProviderKind::OpenAi, true);
  open_story_project();
  // A default answer, because one analysis asks the model several times: the count below is 5. All
  // five replies hold the same finding, yet the review lists it once.
  server_.answer_by_default(model_reply(R"({"findings":[{"title":"Fire spreads twice","severity":"critical"}],"notes":[]})"));
  ASSERT_EQ(call("start_analyze_story", R"({"sourceBoardId":")" + story_ + R"("})").text, R"("started")");
  ASSERT_TRUE(finished("analyze-story"));
  const json::Value review = events("analyze-story").back();
  ASSERT_EQ(kind_of(review), "review");
  EXPECT_EQ(review.find("jobId")->as_string(), "analyze_story-1");
  // Shows how a sparse finding is filled in: the fingerprint comes from the title, "critical"
  // becomes "Critical", and the absent body, type and evidence become "", "Other" and []. Only the
  // start is compared, as the payload goes on with the project's path, which differs from run to
  // run.
  EXPECT_THAT(app_.events_named("analyze-story").back().payload,
              ::testing::StartsWith(R"({"type":"review","findings":[{"fingerprint":"finding-fire-spreads-twice",)"
                                    R"("title":"Fire spreads twice","body":"","issueType":"Other",)"
                                    R"("severity":"Critical","evidence":[]}],"jobId":"analyze_story-1","projectRoot":)"));
  EXPECT_EQ(server_.request_count(), 5u);

  std::string answer = R"({"assignments":[)";
  for (std::size_t at = 0; at < ids_.size(); ++at) {
    answer += std::string(at ? "," : "") + R"({"sourceCardId":")" + ids_[at] + R"(","beatLabel":"Climax"})";
  }
  // This scripted reply is served ahead of the default one set for the analysis.
  server_.answer(model_reply(answer + "]}"));
  ASSERT_EQ(call("start_generate_outline", R"({"sourceBoardId":")" + story_ + R"(","style":"dramatic-pyramid"})").text,
            R"("started")");
  ASSERT_TRUE(finished("generate-outline"));
  const auto outline = events("generate-outline");
  // The event just before the review. The reply puts all three cards on "Climax" and lists no
  // gaps, so the 4 gaps are found by the job itself.
  EXPECT_EQ(kind_of(outline[outline.size() - 2]), "commentary:Placed all 3 Story cards; found 4 gaps to discuss.");
  EXPECT_EQ(outline.back().find("assignments")->as_array().size(), 3u);
}

// Every command that asks a model once, taken from the command table, through every provider kind
// of the kinds table: the model's answer arrives with a lone surrogate escape and a cut character
// in its text, and a story job's record also with a lone surrogate escape the model wrote into its
// own JSON. Each reads as U+FFFD: the command answers, or the job reviews, the rest as it came, in
// valid UTF-8. (A plain answer's text is no JSON: the escape the model wrote there stays.)
TEST_F(StoryJobCommands, EveryOneShotCallerReadsCutCharactersAsReplacementsInEveryFamily) {
  open_story_project();
  const std::string replacement = "\xEF\xBF\xBD";
  const std::string spoiled = "Fire<lone> spreads<cut> twice\\ud83d";
  // The "(" after the second replacement must survive: a cut character costs its own bytes, not
  // the character that follows.
  const std::string mended = "Fire" + replacement + " spreads" + replacement + "( twice";
  std::string assignments;
  for (std::size_t at = 0; at < ids_.size(); ++at) {
    assignments += std::string(at ? "," : "") + R"({"sourceCardId":")" + ids_[at] + R"(","beatLabel":"Climax"})";
  }
  struct Way {
    std::string args;
    std::string job;       // the job's event name; none: the command answers the model's text
    std::string answer;    // the model's text
    std::string expected;  // the text answered, or a text the job's review holds
  };
  // Left without its closing brace on purpose, so that each way below can add "}" or further
  // arguments first.
  const std::string board = R"({"sourceBoardId":")" + story_ + R"(")";
  const std::map<std::string_view, Way> ways = {
      {"ai_complete",
       {R"({"providerId":"p","system":"Summarise.","message":"Long text"})", "", spoiled, mended + "\\ud83d"}},
      {"ai_chat", {R"({"providerId":"p","message":"Make a board","context":{}})", "", spoiled, mended + "\\ud83d"}},
      {"start_analyze_story",
       {board + "}", "analyze-story", R"({"findings":[{"title":")" + spoiled + R"(","severity":"critical"}],"notes":[]})",
        mended + replacement}},
      {"start_generate_outline",
       {board + R"(,"style":"dramatic-pyramid"})", "generate-outline",
        R"({"assignments":[)" + assignments + R"(],"gaps":[{"message":")" + spoiled + R"("}]})", mended + replacement}},
      {"start_generate_timeline",
       {board + "}", "generate-timeline", R"({"items":[{"kind":"label","text":")" + spoiled + R"("}],"issues":[]})",
        mended + replacement}},
  };
  // The commands come from the table and not from the map, so a newly added command with this
  // trait fails the test until it gets an entry in ways.
  for (const Command& command : command_table()) {
    if ((command.traits & kAsksTheModelOnce) == 0) continue;
    const auto way = ways.find(command.name);
    ASSERT_NE(way, ways.end()) << command.name << " has no way to be called here";
    const Way& w = way->second;
    for (const ai::ProviderKindRow& row : ai::kProviderKinds) {
      const std::string where = std::string(command.name) + ", " + std::string(row.label);
      (void)services_->ai_config->remove("p");
      add_provider("p", row.kind, true);
      server_.answer_by_default(ai::testing::ScriptedAnswer{200, {}, ai::testing::whole_answer(row.family, w.answer)});
      // Events pile up over the provider kinds, so the count before the start marks where this
      // job's events begin.
      const std::size_t before = w.job.empty() ? 0 : events(w.job).size();
      const Answer answer = call(std::string(command.name), w.args);
      ASSERT_TRUE(answer.ok) << where << ": " << answer;
      std::string seen = answer.text;
      if (w.job.empty()) {
        // A plain command answers with a JSON string; it is parsed first so that the model's text
        // is compared without its quoting.
        seen = json::parse_json_value(answer.text).value().as_string();
        EXPECT_EQ(seen, w.expected) << where;
      } else {
        ASSERT_EQ(answer.text, R"("started")") << where;
        // Both conditions are needed. The size alone would pass at the new job's first commentary,
        // and the last event alone would pass on the previous kind's review. An error also ends
        // the wait, so that a failure is reported below with its payload and not as a timeout.
        ASSERT_TRUE(eventually([&] {
          const std::vector<json::Value> now = events(w.job);
          return now.size() > before && (kind_of(now.back()) == "review" || kind_of(now.back()).starts_with("error"));
        })) << where;
        const std::vector<SentEvent> sent = app_.events_named(w.job);
        // The raw payload is kept, not a parsed value, so the UTF-8 check below covers the bytes
        // as they were sent.
        seen = sent.back().payload;
        ASSERT_EQ(kind_of(events(w.job).back()), "review") << where << ": " << seen;
        EXPECT_NE(seen.find(w.expected), std::string::npos) << where << ": " << seen;
      }
      EXPECT_TRUE(base::is_valid_utf8(seen)) << where;
    }
  }
}

TEST_F(StoryJobCommands, CancellingARunningJobEndsItWithCancelled) {
  add_provider("p", records::AiProviderKind::OpenAi, true);
  open_story_project();
  // The delay keeps the reply back for 400 ms, so that the cancel arrives while the job is still
  // waiting for it.
  server_.answer(model_reply(R"({"items":[]})", std::chrono::milliseconds(400)));
  ASSERT_EQ(call("start_generate_timeline", R"({"sourceBoardId":")" + story_ + R"("})").text, R"("started")");
  // The cancel must come after the request has reached the server; sent earlier, it could end the
  // job before any request, and the count of 1 below would not hold.
  ASSERT_TRUE(server_.wait_for_requests(1, std::chrono::seconds(30)));
  EXPECT_EQ(call("cancel_generate_timeline").text, "null");
  ASSERT_TRUE(finished("generate-timeline"));
  EXPECT_EQ(kind_of(events("generate-timeline").back()), "cancelled");
  EXPECT_TRUE(eventually([] { return ai::story_job_tasks_running() == 0; }));
  // Checked once no task is running, so a request made after the cancel would have been counted.
  EXPECT_EQ(server_.request_count(), 1u);
}

}  // namespace
}  // namespace norvi::ipc::testing
