// The three jobs against the fake provider on loopback: their events in order, the one retry
// after an unreadable answer, provider failures, and cancelling while a call is in flight.
#include <gtest/gtest.h>

#include "ai/story_jobs/outline_generation.hpp"
#include "ai/story_jobs/source_batches.hpp"
#include "ai/story_jobs/story_analysis.hpp"
#include "ai/story_jobs/tests/job_harness.hpp"
#include "ai/story_jobs/timeline_generation.hpp"

namespace norvi::ai {
namespace {

using testing::EventLog;
using testing::JobFixture;
using testing::model_reply;
using testing::sent_prompt;

// The UTF-8 bytes of the single ellipsis character. Event texts are compared byte for byte, so
// three plain dots would not match.
const std::string kEllipsis = "\xE2\x80\xA6";

// Ids, titles and the last field count from 0, so short_cards(22) ends with card21 at position 21.
// The three-word body keeps the cards small enough that batches fill up by count, at 20 cards
// each, and a test can set the number of batches through count alone.
std::vector<StorySourceCard> short_cards(std::size_t count) {
  std::vector<StorySourceCard> cards;
  for (std::size_t at = 0; at < count; ++at) {
    const std::string id = "card" + std::to_string(at);
    cards.push_back(StorySourceCard{id, "Scene " + std::to_string(at), "Story", "Act 1", "A short scene.", at});
  }
  return cards;
}

// Calls fixture.begin() while the job is being built, not when it runs. Building a second job on
// one fixture therefore already supersedes the first, which the superseding test relies on.
TimelineJob timeline_job(JobFixture& fixture, const std::vector<StorySourceCard>& cards) {
  return TimelineJob{fixture.events(kGenerateTimelineEvent), "p", fixture.config, fixture.begin(),
                     batch_source_cards(cards), cards.size(), collect_outline_source_ids(cards)};
}

// The style must be a known one, because the template result is unwrapped with value() and no
// check. It is copied into the job first and then used for the lookup; braced initialisers run
// left to right, so moving it in the first place would leave the lookup an empty name.
OutlineJob outline_job(JobFixture& fixture, const std::vector<StorySourceCard>& cards, std::string style) {
  return OutlineJob{fixture.events(kGenerateOutlineEvent), "p", fixture.config, fixture.begin(), style,
                    outline_style_template(style).value(), batch_source_cards(cards), cards.size(),
                    collect_outline_source_ids(cards)};
}

// Unlike the other two jobs, this one is handed segments already formatted from the batches, not
// the batches and the list of allowed ids.
AnalysisJob analysis_job(JobFixture& fixture, const std::vector<StorySourceCard>& cards) {
  return AnalysisJob{fixture.events(kAnalyzeStoryEvent), format_story_segments(batch_source_cards(cards), cards), "p",
                     fixture.config, fixture.begin()};
}

// The whole course of a one-batch job. The answer dates card1 and leaves card0 out, which is
// allowed for a timeline: the job still ends with a draft and asks for nothing more.
TEST(TimelineJob, OneBatchSendsItsEventsInOrderAndReviewsTheDraft) {
  JobFixture fixture;
  // The JSON sits in a fence after a line of prose, so the job has to extract it before reading
  // it.
  fixture.server.answer(model_reply(
      "Here is the chronology:\n```json\n{\"items\":[{\"kind\":\"label\",\"text\":\"Dawn\"},"
      "{\"kind\":\"card\",\"sourceCardId\":\"card1\",\"storyDate\":\"day one\"}],\"issues\":[]}\n```"));
  generate_timeline_job(timeline_job(fixture, short_cards(2)));
  // A summary entry is the event type, followed by a colon and its text where there is one. With a
  // single batch there is no "Reading card batch" line; those appear from two batches on.
  EXPECT_EQ(fixture.log.summary(),
            (std::vector<std::string>{"commentary:Starting Generate from story" + kEllipsis, "progress:reading",
                                      "commentary:Reading the Story board for dated events" + kEllipsis,
                                      "commentary:Drafted 2 items and 0 issues; omitted dates stay unchanged.",
                                      "review"}));
  // Compared as full text, so the order of keys matters as well as their values: the draft comes
  // first, then the job id and project root that the fixture supplied.
  EXPECT_EQ(fixture.log.payloads().back(),
            R"({"type":"review","draft":{"items":[{"kind":"label","text":"Dawn"},)"
            R"({"kind":"card","sourceCardId":"card1","storyDate":"day one"}],"issues":[]},)"
            R"("jobId":"job-1","projectRoot":"/projects/p"})");
  for (const std::string& name : fixture.log.names()) EXPECT_EQ(name, "generate-timeline");
  const auto received = fixture.server.received();
  ASSERT_EQ(received.size(), 1u);
  const auto prompt = sent_prompt(received[0]);
  // The batch heading counts from 1 and sourceCardCount gives the cards in the batch, here both of
  // them.
  EXPECT_TRUE(prompt.user.starts_with("Extract the chronology this board evidences. Return only JSON.\n\n"
                                      "## Source batch 1 of 1\nsourceCardCount: 2\n"));
  // The carriage return is part of the expectation: the skill text goes into the system prompt
  // with its CRLF line endings intact.
  EXPECT_NE(prompt.system.find("# Timeline extraction skill\r\n"), std::string::npos);
}

// A first answer the reader refuses is asked for once more; the second decides.
TEST(TimelineJob, AnUnreadableAnswerIsRetriedOnceWithTheReadersMessage) {
  struct Case {
    std::string first;
    std::string second;
    std::string quoted;   // what the retry prompt quotes after the failure heading
    std::string outcome;  // the final event
  };
  const std::string good = R"({"items":[{"kind":"card","sourceCardId":"card0"}]})";
  // The cases differ in where the first answer fails. An empty answer holds no JSON; card7 is
  // readable JSON but not a card of this one-card board; the third is cut off before its closing
  // brackets, so its message depends on the JSON reader and just the fixed prefix is compared. In
  // the last, the second answer fails too and the job ends in an error without a third request.
  const Case cases[] = {
      {"", good, "Could not parse the timeline draft: The model response did not include a JSON value.", "review"},
      {R"({"items":[{"kind":"card","sourceCardId":"card7"}]})", good,
       "The timeline draft referenced foreign card card7.", "review"},
      {"Sure! {\"items\":[{\"kind\":\"card\",\"sourceCardId\":\"card0\"}", good,
       "Could not parse the timeline draft: ", "review"},
      {"no", "still no", "Could not parse the timeline draft: The model response did not include a JSON value.",
       "error:Could not parse the timeline draft: The model response did not include a JSON value."},
  };
  for (const Case& c : cases) {
    JobFixture fixture;
    fixture.server.answer(model_reply(c.first));
    fixture.server.answer(model_reply(c.second));
    generate_timeline_job(timeline_job(fixture, short_cards(1)));
    const auto summary = fixture.log.summary();
    // Three opening events, the retry notice and the final event make five. The check is fatal
    // because the next line indexes into the list.
    ASSERT_GE(summary.size(), 5u);
    EXPECT_EQ(summary[3], "commentary:Provider JSON needed a second read; retrying this batch" + kEllipsis)
        << c.first;
    EXPECT_EQ(summary.back(), c.outcome) << c.first;
    const auto received = fixture.server.received();
    ASSERT_EQ(received.size(), 2u) << c.first;
    const std::string first_user = sent_prompt(received[0]).user;
    const std::string retry = sent_prompt(received[1]).user;
    // The retry is the first prompt unchanged with a section added below it, so the model sees the
    // cards again along with the reason for the refusal. Here quoted is matched as a prefix of
    // that reason.
    EXPECT_TRUE(retry.starts_with(first_user + "\n\n## Retry after parse error\nThe previous JSON failed "
                                               "validation:\n" + c.quoted))
        << retry;
    EXPECT_TRUE(retry.ends_with("\n\nFix the response. Respond with JSON only.")) << retry;
    // Short answers are left out since the search would prove nothing: an empty string is found in
    // any text, and "no" may well occur inside ordinary words of the prompt.
    if (c.first.size() > 10) {
      EXPECT_EQ(retry.find(c.first), std::string::npos) << "the rejected answer is not resent";
    }
  }
}

// The answer has bare quotes around a word inside a string and a comma before both closing
// brackets. Both are repaired locally, so the one queued answer is enough.
TEST(TimelineJob, BrokenButRepairableAnswersNeedNoRetry) {
  JobFixture fixture;
  fixture.server.answer(model_reply("{\"items\":[{\"kind\":\"label\",\"text\":\"She said \"now\" softly\"},],}"));
  generate_timeline_job(timeline_job(fixture, short_cards(1)));
  EXPECT_EQ(fixture.server.request_count(), 1u);
  EXPECT_EQ(fixture.log.summary().back(), "review");
  // The inner quotes come back as part of the text, escaped again in the event, and do not end the
  // string early.
  EXPECT_NE(fixture.log.payloads().back().find(R"("text":"She said \"now\" softly")"), std::string::npos);
}

TEST(TimelineJob, BatchDraftsAreMergedThreeAtATime) {
  JobFixture fixture;
  // 61 short cards: batches of 20, 20, 20 and 1, merged as 3 + 1 and then 2.
  const auto cards = short_cards(61);
  // Answers are handed out in the order they were queued, so batch by batch they name the first
  // card of each: card0, card20, card40 and card60. The last is the sole card of the fourth batch.
  for (int batch = 0; batch < 4; ++batch) {
    fixture.server.answer(model_reply(R"({"items":[{"kind":"card","sourceCardId":"card)" +
                                      std::to_string(batch * 20) + R"("}]})"));
  }
  // Answers the first merge, of the drafts for card0, card20 and card40. The fourth draft has no
  // partners and moves up a level without a request.
  fixture.server.answer(model_reply(R"({"items":[{"kind":"card","sourceCardId":"card0"}]})"));
  // Answers the second and last merge. Its two items are the ones counted in the closing
  // commentary.
  fixture.server.answer(model_reply(R"({"items":[{"kind":"card","sourceCardId":"card60"},)"
                                    R"({"kind":"card","sourceCardId":"card0"}]})"));
  generate_timeline_job(timeline_job(fixture, cards));
  const auto received = fixture.server.received();
  // Four batch requests, one merge of three drafts and one merge of the remaining two make six.
  ASSERT_EQ(received.size(), 6u);
  const auto merge = sent_prompt(received[4]);
  // The queued answers had no issues key, yet the merge prompt shows an empty issues list: drafts
  // are passed on as read and written again, not as the model's raw text.
  EXPECT_TRUE(merge.user.starts_with("Merge these batch drafts. Return only JSON.\n\n"
                                     R"([{"items":[{"kind":"card","sourceCardId":"card0"}],"issues":[]},)"));
  EXPECT_NE(merge.system.find("## Reduction\nMerge the supplied batch drafts"), std::string::npos);
  // The first element is the result of the earlier merge and the second is the leftover fourth
  // draft, so batch order survives the levels.
  EXPECT_TRUE(sent_prompt(received[5]).user.ends_with(
      R"([{"items":[{"kind":"card","sourceCardId":"card0"}],"issues":[]},)"
      R"({"items":[{"kind":"card","sourceCardId":"card60"}],"issues":[]}])"));
  const auto summary = fixture.log.summary();
  // Entries 0 to 2 are the opening events, so the four batches take entries 3 to 6.
  EXPECT_EQ(summary[3], "commentary:Reading card batch 1 of 4" + kEllipsis);
  EXPECT_EQ(summary[6], "commentary:Reading card batch 4 of 4" + kEllipsis);
  EXPECT_EQ(summary.back(), "review");
  EXPECT_EQ(summary[summary.size() - 2], "commentary:Drafted 2 items and 0 issues; omitted dates stay unchanged.");
}

// The second try is for answers that arrived but could not be used. A failed call ends the job at
// once, so there are three opening events, one error and a single request.
TEST(TimelineJob, AProviderFailureEndsTheJobWithoutARetry) {
  JobFixture fixture;
  fixture.server.answer_json(500, R"({"error":{"message":"overloaded"}})");
  generate_timeline_job(timeline_job(fixture, short_cards(1)));
  EXPECT_EQ(fixture.server.request_count(), 1u);
  const auto summary = fixture.log.summary();
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_TRUE(summary.back().starts_with("error:")) << summary.back();
}

// With no cards there are no batches to send and no drafts to merge, but the job still finishes
// normally with an empty draft, so a listener gets its final event.
TEST(TimelineJob, AnEmptyBoardSendsNoRequest) {
  JobFixture fixture;
  generate_timeline_job(timeline_job(fixture, {}));
  EXPECT_EQ(fixture.server.request_count(), 0u);
  const auto summary = fixture.log.summary();
  EXPECT_EQ(summary[3], "commentary:Drafted 0 items and 0 issues; omitted dates stay unchanged.");
  EXPECT_TRUE(fixture.log.payloads().back().starts_with(R"({"type":"review","draft":{"items":[],"issues":[]},"jobId")"));
}

TEST(OutlineJob, BatchesAreMappedInOrderAndARetryRemindsOfTheAllowedIds) {
  JobFixture fixture;
  const auto cards = short_cards(22);  // batches of 20 and 2 cards
  // Builds an answer that assigns all 20 cards of the first batch to Hook. Leaving one out would
  // get the batch refused and use up the next queued answer.
  std::string first = R"({"assignments":[)";
  for (int i = 0; i < 20; ++i) {
    first += std::string(i ? "," : "") + R"({"sourceCardId":"card)" + std::to_string(i) + R"(","beatLabel":"Hook"})";
  }
  first += "]}";
  fixture.server.answer(model_reply(first));
  // Leaves out card21, so the second batch is refused; the answer queued after it serves the
  // retry.
  fixture.server.answer(model_reply(R"({"assignments":[{"sourceCardId":"card20","beatLabel":"Midpoint"}]})"));
  fixture.server.answer(model_reply(R"({"assignments":[{"sourceCardId":"card20","beatLabel":"Midpoint"},)"
                                    R"({"sourceCardId":"card21","beatLabel":"Resolution"}]})"));
  generate_outline_job(outline_job(fixture, cards, "seven-point"));
  const auto summary = fixture.log.summary();
  EXPECT_EQ(summary,
            (std::vector<std::string>{
                "commentary:Starting Generate outline from Story" + kEllipsis, "progress:reading",
                "commentary:Reading Story board in reading order" + kEllipsis,
                "commentary:Mapping manuscript onto seven-point" + kEllipsis, "progress:style",
                "commentary:Reading card batch 1 of 2" + kEllipsis, "commentary:Reading card batch 2 of 2" + kEllipsis,
                "commentary:Provider JSON needed a second read; retrying this batch" + kEllipsis,
                "commentary:Placed all 22 Story cards; found 8 gaps to discuss.", "review"}));
  const auto received = fixture.server.received();
  ASSERT_EQ(received.size(), 3u);
  const auto second = sent_prompt(received[1]);
  // The second batch is told what the first one decided: its 20 assignments appear as a count
  // under Hook.
  EXPECT_NE(second.user.find("## Prior compact outline state\n{\"beatCounts\":{\"Hook\":20},"), std::string::npos);
  EXPECT_NE(second.system.find("## Outline style\n\n# Seven-Point Plot Structure\r\n"), std::string::npos);
  // The outline retry adds the ids it will accept, and those are the two of this batch, not the 22
  // of the board.
  EXPECT_TRUE(sent_prompt(received[2]).user.ends_with(
      "Outline assignment omitted 1 Story card from this batch. Try again.\n\nFix the response. Respond with JSON "
      "only.\nAllowed `sourceCardId` values for this batch only: card20, card21\nAssign every allowed id exactly "
      "once. Do not invent ids."));
  const json::Value review = fixture.log.last();
  EXPECT_EQ(review.find("style")->as_string(), "seven-point");
  const auto& assignments = review.find("assignments")->as_array();
  ASSERT_EQ(assignments.size(), 22u);
  // The merged assignments follow the board, so index 21 is the last card. Its sourceOrder is 21
  // although it was second in its own batch: positions are renumbered over the whole board.
  EXPECT_EQ(assignments[21].find("sourceCardId")->as_string(), "card21");
  EXPECT_EQ(assignments[21].find("beatId")->as_string(), "resolution");
  EXPECT_EQ(json::to_compact_text(*assignments[21].find("sourceOrder")), "21");
  EXPECT_NE(fixture.log.payloads().back().find(
                R"({"sourceCardId":"card21","beatId":"resolution","beatLabel":"Resolution","sourceOrder":21})"),
            std::string::npos);
}

// The two answers name different unknown beats so that the final error shows which one it came
// from. It must be Twist, the second.
TEST(OutlineJob, TwoRefusedAnswersEndWithTheSecondFailure) {
  JobFixture fixture;
  fixture.server.answer(model_reply(R"({"assignments":[{"sourceCardId":"card0","beatLabel":"Nope"}]})"));
  fixture.server.answer(model_reply(R"({"assignments":[{"sourceCardId":"card0","beatLabel":"Twist"}]})"));
  generate_outline_job(outline_job(fixture, short_cards(1), "dramatic-pyramid"));
  EXPECT_EQ(fixture.log.summary().back(), "error:Outline assignment uses an unknown beat: Twist");
  EXPECT_EQ(fixture.server.request_count(), 2u);
}

TEST(AnalysisJob, FivePassesRunAndTheirFindingsAreMergedAndRanked) {
  JobFixture fixture;
  // Every pass reports the same problem under one fingerprint, and one pass's first answer is
  // unreadable: that pass alone asks again, silently.
  fixture.server.answer(model_reply("I could not find anything."));
  // Serves whatever request finds the queue empty. Since the answer is the same for all, the test
  // does not depend on which pass calls first.
  fixture.server.answer_by_default(model_reply(
      R"({"findings":[{"fingerprint":"eyes","title":"Eye colour changes","severity":"high","issueType":"continuity",)"
      R"("evidence":[{"card_id":"card0","excerpt":"blue eyes"}]}],"notes":["card0: eyes blue"]})"));
  analyze_story_job(analysis_job(fixture, short_cards(3)));
  // The retry leaves no trace in this list, unlike in the other two jobs, and the pass names are
  // expected in a fixed order.
  std::vector<std::string> expected = {"commentary:Starting Analyze story" + kEllipsis, "progress:reading",
                                       "commentary:Reading source board in 1 card batch" + kEllipsis,
                                       "commentary:Running continuity and craft passes" + kEllipsis,
                                       "progress:skills"};
  for (const char* name : {"Continuity", "Naming and location", "POV and tense", "Plot holes", "Prose pattern"}) {
    expected.push_back("commentary:Pass: " + std::string(name) + kEllipsis);
  }
  expected.push_back("commentary:Ranked 1 finding(s). Showing the most important first.");
  expected.push_back("review");
  EXPECT_EQ(fixture.log.summary(), expected);
  // Five equal findings end as one with a single piece of evidence. The wording is normalised on
  // the way: high becomes High, card_id becomes cardId, and the missing body is written as an
  // empty string.
  EXPECT_EQ(fixture.log.payloads().back(),
            R"({"type":"review","findings":[{"fingerprint":"eyes","title":"Eye colour changes","body":"",)"
            R"("issueType":"Continuity","severity":"High","evidence":[{"cardId":"card0","excerpt":"blue eyes"}]}],)"
            R"("jobId":"job-1","projectRoot":"/projects/p"})");
  const auto received = fixture.server.received();
  // Five passes over one batch, plus one retry.
  ASSERT_EQ(received.size(), 6u);
  int retries = 0;
  for (const auto& request : received) {
    const auto prompt = sent_prompt(request);
    // Holds for the retry as well, because its extra section comes after the original prompt. The
    // prior notes are empty as there is no earlier batch.
    EXPECT_TRUE(prompt.user.starts_with("Analyze source batch 1 of 1 for this skill. Compare it with the prior notes. "
                                        "Return updated compact notes and new findings only.\n\n## Prior analysis "
                                        "notes\n[]\n\n## Source batch 1 of 1\n"));
    EXPECT_NE(prompt.system.find("## This pass\n\n# "), std::string::npos);
    if (prompt.user.find("## Retry after parse error\nThe previous JSON failed validation:\nCould not parse analysis "
                         "findings: The model response did not include a JSON value.") != std::string::npos) {
      ++retries;
    }
  }
  EXPECT_EQ(retries, 1);
}

TEST(AnalysisJob, LaterBatchesCarryTheNotesOfTheBatchBefore) {
  JobFixture fixture;
  fixture.server.answer_by_default(model_reply(R"({"findings":[],"notes":["card0: the dog is called Rex"]})"));
  std::vector<StorySourceCard> cards = short_cards(2);
  // Two cards are far below the 20 that fill a batch, so it is the lengthened bodies that put them
  // into separate batches: one long unbroken word here, 600 words appended to the other card.
  cards[0].body = std::string(600 * 2, 'x');  // one word
  for (int i = 0; i < 600; ++i) cards[1].body += "word ";
  analyze_story_job(analysis_job(fixture, cards));
  EXPECT_EQ(fixture.log.summary()[2], "commentary:Reading source board in 2 card batches" + kEllipsis);
  EXPECT_EQ(fixture.log.summary().back(), "review");
  const auto received = fixture.server.received();
  // Five passes with two batches each.
  ASSERT_EQ(received.size(), 10u);
  int second_batches = 0;
  // Requests of different passes may be mixed in the log, so the second batches are picked out by
  // their opening line, not by position.
  for (const auto& request : received) {
    const std::string user = sent_prompt(request).user;
    if (user.starts_with("Analyze source batch 2 of 2")) {
      ++second_batches;
      EXPECT_NE(user.find("## Prior analysis notes\n[\"card0: the dog is called Rex\"]\n\n"), std::string::npos);
    }
  }
  EXPECT_EQ(second_batches, 5);
}

// Cancelling while calls are with the provider: the job ends with "cancelled" alone, and its
// threads end as soon as the calls in flight have answered, sending nothing further.
TEST(StoryJobs, CancellingInTheMiddleEndsWithCancelledAndLeavesNoThreadBehind) {
  for (int kind = 0; kind < 3; ++kind) {
    JobFixture fixture;
    // Each answer is held back this long, which leaves time to cancel while the call is still
    // open.
    const auto hold = std::chrono::milliseconds(400);
    // One reply with the top-level keys of all three answer formats, so it can serve whichever job
    // is running.
    fixture.server.answer_by_default(model_reply(R"({"findings":[],"items":[],"assignments":[]})", hold));
    const auto cards = short_cards(45);  // three batches
    if (kind == 0) {
      // The lambda has to be mutable: a capture is const otherwise, and std::move would then not
      // move the job out of it.
      spawn_story_task([job = analysis_job(fixture, cards)]() mutable { analyze_story_job(std::move(job)); });
    } else if (kind == 1) {
      spawn_story_task([job = outline_job(fixture, cards, "seven-point")]() mutable {
        generate_outline_job(std::move(job));
      });
    } else {
      spawn_story_task([job = timeline_job(fixture, cards)]() mutable { generate_timeline_job(std::move(job)); });
    }
    // Cancelling before a request has arrived would test a job that never reached the provider.
    ASSERT_TRUE(fixture.server.wait_for_requests(1, std::chrono::seconds(30))) << kind;
    fixture.control->cancel();
    ASSERT_TRUE(fixture.log.wait_final()) << kind;
    ASSERT_TRUE(JobFixture::threads_end()) << kind;
    const std::size_t sent = fixture.server.request_count();
    // Analysis may have the first call of its five passes open together, while the other jobs have
    // one. The board has three batches, so going on after the cancel would exceed these limits.
    EXPECT_LE(sent, kind == 0 ? 5u : 1u) << kind;
    const auto summary = fixture.log.summary();
    EXPECT_EQ(summary.back(), "cancelled") << kind;
    EXPECT_EQ(fixture.log.final_count(), 1u) << kind;
    // Waits one more answer time before counting again, so that a late request or event would have
    // a chance to show up.
    std::this_thread::sleep_for(hold);
    EXPECT_EQ(fixture.server.request_count(), sent) << kind;
    EXPECT_EQ(fixture.log.summary().size(), summary.size()) << kind;
  }
}

TEST(StoryJobs, ANewerStartSupersedesTheRunningJob) {
  JobFixture fixture;
  // Goes to the first job, whose request is known to have arrived before the second job starts.
  // The delay keeps that job waiting while it is superseded.
  fixture.server.answer(model_reply(R"({"items":[]})", std::chrono::milliseconds(300)));
  fixture.server.answer_by_default(model_reply(R"({"items":[]})"));
  spawn_story_task([job = timeline_job(fixture, short_cards(1))]() mutable { generate_timeline_job(std::move(job)); });
  ASSERT_TRUE(fixture.server.wait_for_requests(1, std::chrono::seconds(30)));
  generate_timeline_job(timeline_job(fixture, short_cards(1)));  // advances the generation
  ASSERT_TRUE(JobFixture::threads_end());
  const auto summary = fixture.log.summary();
  // Counted instead of compared in order, since the events of the two jobs share one log. Exactly
  // one job delivers a draft and the other reports its cancellation.
  EXPECT_EQ(std::count(summary.begin(), summary.end(), "review"), 1);
  EXPECT_EQ(std::count(summary.begin(), summary.end(), "cancelled"), 1);
}

}  // namespace
}  // namespace norvi::ai
