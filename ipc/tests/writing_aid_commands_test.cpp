// The writing-aid and inline comment commands through the dispatcher: their arguments, the
// usage events they record and the refresh they send to the other windows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "core/json/value.hpp"
#include "ipc/tests/command_harness.hpp"

namespace norvi::ipc::testing {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class WritingAidCommandsTest : public CommandTest {
 protected:
  // The order matters: the base fixture comes first, both windows exist before the project is
  // opened, and the event mark is taken last so that nothing recorded during setup shows up in a
  // test.
  void SetUp() override {
    CommandTest::SetUp();
    root_ = make_project("Novel");
    app_.add_window("main");
    // A second window, so that a refresh has somewhere to go other than the caller.
    app_.add_window("board-b1");
    ASSERT_TRUE(open(root_).ok);
    preferences_->set_telemetry(true);
    seen_events_ = diagnostics_->queue().size();
  }
  // The usage events recorded since the last call.
  std::vector<std::string> usage_events() {
    std::vector<std::string> names;
    // Names and new mark are taken from the same local queue, so they agree with each other.
    const auto queue = diagnostics_->queue();
    for (std::size_t i = seen_events_; i < queue.size(); ++i) names.push_back(queue[i].name);
    // Moves the mark, so each event is returned once. With a mark of 3 and a queue of 5, entries 3
    // and 4 come back and the next call starts at 5. A test may call this just to discard earlier
    // events.
    seen_events_ = queue.size();
    return names;
  }
  // Unlike usage_events, this keeps no mark: it lists every refresh the fake app still holds, one
  // entry per event, so a window can appear several times.
  std::vector<std::string> refreshed_windows() {
    std::vector<std::string> windows;
    for (const auto& event : app_.events_named("workspace-refresh")) windows.push_back(event.window);
    return windows;
  }
  // Adds cards whose bodies are `body`, at the end of the project.
  void add_cards(int count, const std::string& body) {
    auto add = [&](model::Project& project) -> workspace::WorkspaceStatus {
      for (int n = 0; n < count; ++n) {
        // The title does not contain the word the tests search for, so a body with one "lamp"
        // gives exactly one match per card. Numbering starts at 0 on every call, so titles repeat
        // across calls.
        model::Card card = model::Card::create("Chapter " + std::to_string(n));
        card.set_body(body);
        project.push_card(std::move(card));
      }
      return {};
    };
    auto changed = workspace_->run_change("main", add, workspace::ChangeOptions::recorded("Add cards"));
    // A fatal assertion in a helper leaves only the helper. The test goes on, and its own count
    // checks then fail.
    ASSERT_TRUE(changed.ok());
  }
  // The answer of find_in_project for the request of kFind and the other arguments given.
  json::Value find_page(const std::string& more);
  fs::path root_;
  // Index into the diagnostics queue of the first event not yet returned.
  std::size_t seen_events_ = 0;
};

// A complete JSON object, used both as the `request` of a find and as the `find` part of a
// replace.
constexpr std::string_view kFind =
    R"({"query":"lamp","scope":{"wholeProject":true},"fields":{"all":true},"options":{"caseSensitive":false,"wholeWord":false}})";

// `more` is pasted in after the request object, so it must be empty or begin with a comma; the
// closing brace is added here.
json::Value WritingAidCommandsTest::find_page(const std::string& more) {
  const Answer found = call("find_in_project", "{\"request\":" + std::string(kFind) + more + "}");
  EXPECT_TRUE(found.ok) << found;
  // A refused call gives a default value instead of a parse of the error text, so callers that
  // index into the result should first check that it is an object.
  return found.ok ? json::parse_json_value(found.text).value() : json::Value();
}

TEST_F(WritingAidCommandsTest, FindRecordsItsUseAndReplaceRefreshesTheOtherWindows) {
  Answer found = call("find_in_project", "{\"request\":" + std::string(kFind) + "}");
  ASSERT_TRUE(found.ok) << found;
  // The fingerprint is copied from the answer itself, so this fixes the field order, the default
  // page size of 100 and the empty list, but not the fingerprint's value.
  EXPECT_EQ(found.text, R"({"matches":[],"total":0,"page":0,"pageSize":100,"fingerprint":")" +
                            json::parse_json_value(found.text).value().find("fingerprint")->as_string() + "\"}");
  EXPECT_THAT(usage_events(), ElementsAre("find_in_project"));

  // The project has no match, so nothing is replaced, yet the other window is still refreshed. The
  // calling window gets no refresh event.
  Answer replaced = call("replace_in_project",
                         "{\"request\":{\"find\":" + std::string(kFind) + R"(,"replacement":"x","scopeAll":true}})");
  ASSERT_TRUE(replaced.ok) << replaced;
  EXPECT_THAT(replaced.text, HasSubstr(R"("replaced":0)"));
  EXPECT_THAT(refreshed_windows(), AllOf(Contains("board-b1"), Not(Contains("main"))));

  // The argument is present but incomplete, and the missing field is reported under the name of
  // the argument that holds it.
  Answer missing = call("find_in_project", R"({"request":{"query":"a"}})");
  EXPECT_THAT(missing.text, StartsWith("invalid args `request` for command `find_in_project`: missing field `scope`"));
  // This label has no project open, so good arguments are answered with a refusal from the command
  // itself.
  EXPECT_EQ(call("find_in_project", "{\"request\":" + std::string(kFind) + "}", "card-nobody").text,
            "no project is open in this window");
}

TEST_F(WritingAidCommandsTest, FindSendsTheFirstMatchesToTheCallerBeforeItAnswers) {
  add_cards(150, "The lamp was lit.");
  // A page as large as the list puts all 150 matches in one answer, to compare the early event
  // against.
  const json::Value found = find_page(R"(,"pageSize":150)");
  // A reference into `found`, which must stay alive for as long as `whole` is used.
  const json::Array& whole = found.find("matches")->as_array();
  ASSERT_EQ(whole.size(), 150u);
  const auto sent = app_.events_named("find-in-project-first-matches");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].window, "main");
  // The event carries the first 100 matches although the page asked for holds 150, and they equal
  // the start of the final answer, in the same order.
  EXPECT_EQ(json::parse_json_value(sent[0].payload).value().as_array(), json::Array(whole.begin(), whole.begin() + 100));

  // The pages after the first are the same search again: no first matches, no usage event.
  usage_events();
  EXPECT_EQ(find_page(R"(,"page":1,"pageSize":10)").find("matches")->as_array().size(), 10u);
  // The count covers the whole test, so 1 means that the second search added none.
  EXPECT_EQ(app_.events_named("find-in-project-first-matches").size(), 1u);
  EXPECT_THAT(usage_events(), IsEmpty());
}

// The list, a page at a time: each answer is the run of the whole list it names (none past the
// end), with the list's count and fingerprint.
TEST_F(WritingAidCommandsTest, FindAnswersItsListAPageAtATime) {
  add_cards(250, "The lamp was lit.");
  // 1000 is the largest page allowed, so the 250 matches fit in one answer that serves as the
  // reference for every slice below.
  const json::Value whole = find_page(R"(,"pageSize":1000)");
  const json::Array& all = whole.find("matches")->as_array();
  ASSERT_EQ(all.size(), 250u);
  ASSERT_EQ(whole.find("total")->as_unsigned(), 250u);
  const std::string fingerprint = whole.find("fingerprint")->as_string();
  struct Case {
    std::string arguments;
    std::uint64_t page;
    std::uint64_t size;
    // The expected slice is from = min(page * size, 250) and to = min(from + size, 250). Page 4 of
    // size 60 starts at 240 and stops at 250, giving 10 matches. For the largest 64-bit page the
    // product does not fit in 64 bits, yet the answer must still be the empty run at 250.
    std::size_t from;
    std::size_t to;
  };
  const Case cases[] = {
      {"", 0, 100, 0, 100},                               // the first page, of the size left out
      {R"(,"page":null,"pageSize":null)", 0, 100, 0, 100},
      {R"(,"page":1)", 1, 100, 100, 200},                 // the next
      {R"(,"page":2)", 2, 100, 200, 250},                 // the last, shorter
      {R"(,"page":3)", 3, 100, 250, 250},                 // past the end
      {R"(,"page":18446744073709551615,"pageSize":1000)", 18446744073709551615ULL, 1000, 250, 250},
      {R"(,"page":4,"pageSize":60)", 4, 60, 240, 250},
      {R"(,"page":249,"pageSize":1)", 249, 1, 249, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const json::Value page = find_page(c.arguments);
    // Stops before the lookups below if the call was refused, since find_page then returns a value
    // that is no object.
    ASSERT_TRUE(page.is_object());
    EXPECT_EQ(page.find("matches")->as_array(), json::Array(all.begin() + c.from, all.begin() + c.to));
    EXPECT_EQ(page.find("total")->as_unsigned(), 250u);
    // Page and size come back as they were applied: a missing or null argument shows as 0 and 100,
    // and a page past the end keeps the number asked for.
    EXPECT_EQ(page.find("page")->as_unsigned(), c.page);
    EXPECT_EQ(page.find("pageSize")->as_unsigned(), c.size);
    EXPECT_EQ(page.find("fingerprint")->as_string(), fingerprint);
  }

  // A page asked after the project changed is one of the project as it is then, and says so.
  add_cards(1, "Another lamp.");
  const json::Value after = find_page(R"(,"page":2)");
  EXPECT_EQ(after.find("total")->as_unsigned(), 251u);
  // The default size is 100, so page 2 begins at match 200 and holds the remaining 51 of 251.
  EXPECT_EQ(after.find("matches")->as_array().size(), 51u);
  // A changed fingerprint is how a caller can tell that pages fetched earlier belong to another
  // list.
  EXPECT_NE(after.find("fingerprint")->as_string(), fingerprint);
}

// 0 and 1001 lie just outside the allowed range and get a message about page sizes. Negative,
// fractional and text values fail earlier, as wrong numbers, with the reader's own wording.
TEST_F(WritingAidCommandsTest, FindRefusesAPageOfNoMatchesOrOfTooManyInWords) {
  // Left without its closing brace, which is added after each case's arguments.
  const std::string prefix = "{\"request\":" + std::string(kFind);
  struct Case {
    std::string arguments;
    std::string refusal;
  };
  const Case cases[] = {
      {R"(,"pageSize":0)",
       "invalid args `pageSize` for command `find_in_project`: a page holds 1 to 1000 matches, not 0"},
      {R"(,"pageSize":1001)",
       "invalid args `pageSize` for command `find_in_project`: a page holds 1 to 1000 matches, not 1001"},
      {R"(,"pageSize":-1)",
       "invalid args `pageSize` for command `find_in_project`: invalid value: integer `-1`, expected usize"},
      {R"(,"pageSize":2.5)",
       "invalid args `pageSize` for command `find_in_project`: invalid type: floating point `2.5`, expected usize"},
      {R"(,"page":"two")",
       "invalid args `page` for command `find_in_project`: invalid type: string \"two\", expected usize"},
      {R"(,"page":-1)", "invalid args `page` for command `find_in_project`: invalid value: integer `-1`, expected usize"},
  };
  for (const Case& c : cases) {
    const Answer refused = call("find_in_project", prefix + c.arguments + "}");
    EXPECT_FALSE(refused.ok) << c.arguments;
    EXPECT_EQ(refused.text, c.refusal) << c.arguments;
  }
  // Calls refused over their arguments leave no trace here, not even the `command_failed` event
  // that a refusal by the command itself records in the comment test.
  EXPECT_THAT(usage_events(), IsEmpty());
}

TEST_F(WritingAidCommandsTest, GoalsExpansionsAndTheSnapshotPreference) {
  // Settings with a null goal count as no goal, so no usage event follows.
  ASSERT_TRUE(call("set_word_count_settings", R"({"settings":{"countTitle":false,"dailyGoalWords":null}})").ok);
  EXPECT_THAT(usage_events(), IsEmpty());
  // A goal of 0 is still a goal that was set. This call and the empty goals object after it
  // together leave exactly two events.
  ASSERT_TRUE(call("set_word_count_settings", R"({"settings":{"dailyGoalWords":0}})").ok);
  ASSERT_TRUE(call("set_writing_goals", R"({"goals":{}})").ok);
  EXPECT_THAT(usage_events(), ElementsAre("goal_used", "goal_used"));

  const std::string two = R"({"state":{"expansions":[{"trigger":"a","replacement":"A"},{"trigger":"b","replacement":"B"}]}})";
  ASSERT_TRUE(call("set_project_expansions_state", two).ok);
  // Sending the same state again creates nothing new. The first call brought two expansions but
  // recorded a single event, so events count calls that add something, not entries.
  ASSERT_TRUE(call("set_project_expansions_state", two).ok);
  EXPECT_THAT(usage_events(), ElementsAre("text_expansion_create"));

  // Preferences are read, changed and put back whole, so the other settings, telemetry among them,
  // keep their values.
  records::AppPreferences preferences = preferences_->value();
  preferences.show_daily_goal_in_status_bar = false;
  preferences_->put(preferences);
  Answer snapshot = call("get_word_count_snapshot");
  ASSERT_TRUE(snapshot.ok) << snapshot;
  // The switched-off preference shows up as `showDailyGoalProgress`, and the goal reads null after
  // the two goal calls above.
  EXPECT_EQ(snapshot.text,
            R"({"wordsToday":0,"total":0,"selectionWords":0,"dailyGoalWords":null,"showDailyGoalProgress":false})");
  // The selected text comes with the request and is counted on the spot: "a b" makes 2.
  EXPECT_THAT(call("get_word_count_snapshot", R"({"context":{"selectionText":"a b"}})").text,
              HasSubstr(R"("selectionWords":2)"));
  // The first two arguments are good, so the failure of the third shows that reading went through
  // all of them in order.
  EXPECT_THAT(call("flag_import_day", R"({"date":"2026-01-02","startWords":1,"endWords":"x"})").text,
              StartsWith("invalid args `endWords` for command `flag_import_day`"));
}

TEST_F(WritingAidCommandsTest, CommentEventsFollowTheTagAndTheResolvedFlag) {
  Answer made = call("create_inline_comment",
                     R"({"input":{"cardId":"card-1","tag":"note","body":"","anchor":{"excerpt":"a","start":0,"end":1}}})");
  ASSERT_TRUE(made.ok) << made;
  const std::string id = json::parse_json_value(made.text)->as_object().find("id")->as_string();
  // Taken after exactly one successful command, so it is the number of refreshes that one command
  // sends, and the later total can be checked as a multiple of it.
  const std::size_t refreshes = refreshed_windows().size();
  EXPECT_THAT(refreshed_windows(), AllOf(Contains("board-b1"), Not(Contains("main"))));

  // Changing only the tag records no usage event.
  ASSERT_TRUE(call("update_inline_comment", R"({"id":")" + id + R"(","patch":{"tag":"todo"}})").ok);
  ASSERT_TRUE(call("update_inline_comment", R"({"id":")" + id + R"(","patch":{"resolved":true,"tag":"note"}})").ok);
  // An unknown id is not an error: the answer is null and no usage event is recorded, though the
  // refresh is still sent.
  Answer unknown = call("update_inline_comment", R"({"id":"comment-none","patch":{"resolved":true}})");
  EXPECT_EQ(unknown.text, "null");
  // The input has the right shape, so it gets past argument reading and is refused by the command
  // for its card id. That records `command_failed` and no event for an `idea`.
  Answer refused = call("create_inline_comment",
                        R"({"input":{"cardId":"a/b","tag":"idea","body":"","anchor":{"excerpt":"a","start":0,"end":1}}})");
  EXPECT_EQ(refused.text, "invalid card id");
  EXPECT_THAT(usage_events(), ElementsAre("note_create", "note_done", "command_failed"));
  EXPECT_EQ(refreshed_windows().size(), 4 * refreshes);  // one create, three updates; the failed create none

  EXPECT_THAT(call("list_inline_comments", R"({"cardId":null})").text, HasSubstr(id));
  // The refused comment was tagged `idea`, and that tag is not remembered.
  EXPECT_EQ(call("get_inline_comments_meta").text, R"({"lastTag":"note"})");
  // A tag outside the known three already fails while the input is read, and the message lists the
  // accepted ones.
  EXPECT_THAT(call("create_inline_comment", R"({"input":{"cardId":"c","tag":"memo","body":"","anchor":{"excerpt":"a","start":0,"end":1}}})")
                  .text,
              HasSubstr("unknown variant `memo`, expected one of `todo`, `idea`, `note`"));
}

// Tagging needs no project: a bare window gets the spans as compact JSON.
TEST_F(CommandTest, TagGrammarTextAnswersSpansAndReadsItsFlag) {
  app_.add_window("bare");
  // The escape is one line break in the decoded text, so JOHN is 0 to 4, Hello is 5 to 10 and the
  // full stop ends at 11.
  const Answer tagged = call("tag_grammar_text", R"({"text":"JOHN\nHello."})", "bare");
  ASSERT_TRUE(tagged.ok) << tagged.text;
  EXPECT_THAT(tagged.text, AllOf(StartsWith(R"([{"start":0,)"),
                                 HasSubstr(R"({"start":5,"end":10,"category":"interjections"})")));
  EXPECT_THAT(tagged.text, Not(HasSubstr(R"({"start":5,"end":11,"category":"dialogue"})")));
  // An explicit false and a null must give the same text as leaving the flag out.
  for (const std::string flag : {"false", "null"}) {
    EXPECT_EQ(call("tag_grammar_text", R"({"text":"JOHN\nHello.","screenplayDialogue":)" + flag + "}", "bare").text,
              tagged.text);
  }
  const Answer screenplay = call("tag_grammar_text", R"({"text":"JOHN\nHello.","screenplayDialogue":true})", "bare");
  // With the flag on, the line under the name is one dialogue span from 5 to 11, full stop
  // included, where the plain tagging marked only the word up to 10.
  EXPECT_THAT(screenplay.text, HasSubstr(R"({"start":5,"end":11,"category":"dialogue"})"));
  EXPECT_EQ(call("tag_grammar_text", R"({"text":""})", "bare").text, "[]");

  const Answer wrong = call("tag_grammar_text", R"({"text":"Hi.","screenplayDialogue":"yes"})", "bare");
  EXPECT_FALSE(wrong.ok);
  EXPECT_THAT(wrong.text, StartsWith("invalid args `screenplayDialogue` for command `tag_grammar_text`"));
  EXPECT_THAT(call("tag_grammar_text", "{}", "bare").text,
              StartsWith("invalid args `text` for command `tag_grammar_text`"));
}

using Span = std::tuple<std::uint64_t, std::uint64_t, std::string>;

// Text that does not parse gives an empty list, not a failure, so callers have to check the answer
// or the list themselves.
std::vector<Span> spans_of(const Answer& answer) {
  std::vector<Span> out;
  // Kept in a named variable because the loop below walks an array inside it.
  Result<json::Value> read = json::parse_json_value(answer.text);
  if (!read) return out;
  for (const json::Value& entry : read->as_array()) {
    const json::Object& span = entry.as_object();
    out.emplace_back(static_cast<std::uint64_t>(span.find("start")->as_unsigned()),
                     static_cast<std::uint64_t>(span.find("end")->as_unsigned()), span.find("category")->as_string());
  }
  return out;
}

// A paragraph with no sentence end, of any length, between two plain sentences: the command
// answers, and both sentences keep the spans they have alone.
TEST_F(CommandTest, TagGrammarTextBoundsTheWorkOfAParagraphWithoutASentenceEnd) {
  app_.add_window("bare");
  // Plain ASCII without quotes or backslashes, so it can be pasted into JSON as it is and its byte
  // length equals its character count.
  const std::string sentence = "The old man opened the heavy door.";
  const Answer alone = call("tag_grammar_text", R"({"text":")" + sentence + R"("})", "bare");
  ASSERT_TRUE(alone.ok) << alone.text;
  const std::vector<Span> expected = spans_of(alone);
  // An empty list would make the comparisons below pass without checking anything.
  ASSERT_FALSE(expected.empty());
  // Whole units only, so the result can exceed `bytes` by up to one unit less a byte: the
  // 3001-byte unit reaches 1 MB after 350 copies, 1,050,350 bytes.
  const auto repeated = [](std::string_view unit, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += unit;
    return out;
  };
  const std::vector<std::pair<std::string, std::string>> paragraphs = {
      {"50 KB of one letter", std::string(50 * 1024, 'a')},
      {"100 KB of word word", repeated("word ", 100 * 1024)},
      {"1 MB of long words", repeated(std::string(3000, 'q') + " ", 1024 * 1024)},
  };
  for (const auto& [name, paragraph] : paragraphs) {
    // The decoded form of what is sent, kept for its length; the escaped twin is longer because
    // each line break takes two characters there.
    const std::string text = sentence + "\n" + paragraph + "\n" + sentence;
    const std::string escaped = sentence + "\\n" + paragraph + "\\n" + sentence;  // as JSON writes it
    const Answer tagged = call("tag_grammar_text", R"({"text":")" + escaped + R"("})", "bare");
    // The answer can be very large, so only its start goes into the failure message.
    ASSERT_TRUE(tagged.ok) << name << ": " << tagged.text.substr(0, 200);
    const std::vector<Span> spans = spans_of(tagged);
    // Start of the second sentence, counting the two line breaks. For the 50 KB paragraph that is
    // 34 + 1 + 51200 + 1 = 51236.
    const std::uint64_t second = sentence.size() + 1 + paragraph.size() + 1;
    for (const auto& [start, end, category] : expected) {
      EXPECT_THAT(spans, Contains(Span{start, end, category})) << name;
      // The second sentence must have the same spans moved by its offset, so the long paragraph
      // between them disturbs neither side.
      EXPECT_THAT(spans, Contains(Span{second + start, second + end, category})) << name;
    }
    // Also covers the spans inside the long paragraph, whose number and kind are left open: none
    // may end beyond the text.
    for (const auto& [start, end, category] : spans) EXPECT_LE(end, text.size()) << name << " " << category;
  }
}

}  // namespace
}  // namespace norvi::ipc::testing
