// The read-only tools through the dispatcher on a real project, and the limits of the
// numbered card body.

#include "ai/tools/read_tools.hpp"

#include "ai/tools/tests/tools_test_support.hpp"
#include "ai/tools/conversation_ops.hpp"
#include "workspace/search_index.hpp"

namespace norvi::ai::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Adds nothing to ToolsTest but a suite name. The fixture and its SetUp run anew for each test, so
// members such as context_ and cards_ do not carry over between tests.
class ReadToolsTest : public ToolsTest {};

TEST_F(ReadToolsTest, ReferencesAndMessages) {
  struct Case {
    std::string_view tool;
    std::string_view arguments;
    std::string expected;
  };
  const std::string opening = cards_[0];
  // Several rows pin how a card reference is chosen. "  opening " is trimmed and matches "Opening"
  // without regard to ASCII case. The cardId 5 is no string, so "ENDING" under card is read. A
  // blank cardId is a string and so wins over a valid card, which ends in a refusal. The empty
  // body of "Ending" still counts as one line.
  const Case cases[] = {
      {"get_card_body", R"({"card":"  opening "})",
       R"(ok: {"id":")" + opening + R"(","lineCount":2,"numberedBody":"1|First line\n2|Second line","title":"Opening"})"},
      {"get_card_body", R"({"cardId":5,"card":"ENDING"})",
       R"(ok: {"id":")" + cards_[2] + R"(","lineCount":1,"numberedBody":"1|","title":"Ending"})"},
      {"get_card_body", R"({"cardId":"  ","card":"Opening"})", "failed: cardId is required."},
      {"get_card_metadata", R"({"card":"Nowhere"})",
       "failed: Card not found for “Nowhere”. Use search_cards or get_board_outline to find the current title and "
       "id. Prefer ids from recent tool results over titles from earlier turns; titles change after splits."},
      {"get_board_outline", R"({"board":"Atlas"})",
       "failed: Board not found for “Atlas”. Use list_boards or get_board_outline with the current board name or id."},
      {"list_board_columns", "{}", "failed: boardId is required."},
      {"search_cards", R"({"query":"   "})", "failed: query is required."},
      {"read_conversation_history", R"({"conversationId":"  "})", "failed: Conversation not found."},
      {"read_conversation_history", R"({"conversationId":"nope"})", "failed: Conversation not found."},
      {"search_project_memory", "{}", R"(ok: {"hits":[],"note":"Empty query."})"},
      // A model's evidence id never leaves the memory's evidence folder.
      {"read_project_memory", R"({"target":5,"id":"../../boards/x"})", R"(ok: {"body":"","source":"summary","truncated":false})"},
      {"read_project_memory", R"({"id":"../../boards/x"})",
       "failed: Memory evidence “../../boards/x” was not found. Use search_project_memory first."},
      {"get_screen_context", "{}", R"(ok: {"conversationId":"c-1","extra":[1]})"},
      {"no_such_tool", "{}", "failed: Unknown Norvi tool."},
  };
  // Must be set before the loop: get_screen_context answers with this value unchanged, and a blank
  // conversationId falls back to its "c-1", which the project does not hold, hence "Conversation
  // not found."
  context_ = parse(R"({"conversationId":"c-1","extra":[1]})");
  for (const Case& c : cases) EXPECT_EQ(run(c.tool, c.arguments), c.expected) << c.tool << " " << c.arguments;
  // With no conversation in the context, the same blank id has nothing to fall back to, so the
  // refusal now names the missing argument.
  context_ = json::Value();
  EXPECT_EQ(run("read_conversation_history", R"({"conversationId":"  "})"), "failed: conversationId is required.");
}

TEST_F(ReadToolsTest, OutlineMetadataAndBoards) {
  const std::string outline = run("get_board_outline", R"({"board":")" + board_ + R"("})");
  const model::Project project = project_of("main");
  // This reference and the strip pointer below both point into the local project copy, which has
  // to outlive the last expectation that uses them.
  const model::Board& board = project.boards.front();
  EXPECT_THAT(outline, HasSubstr(R"("cards":[{"id":")" + cards_[0] + R"(","index":0,"title":"Opening"})"));
  // The asserts end the test before an absent section tree or column node would be dereferenced.
  ASSERT_TRUE(board.sections.has_value());
  const model::SectionNode* strip = board.sections->first_column_node();
  ASSERT_NE(strip, nullptr);
  EXPECT_THAT(outline, HasSubstr(R"("sectionId":")" + strip->id + "\""));
  EXPECT_THAT(outline, HasSubstr(R"("sections":{"columnIds":[)"));
  // A board without a section tree: no "sections", every column in no section.
  ASSERT_EQ(outcome(workspace_->run_change("main", [](model::Project& project) -> workspace::WorkspaceStatus {
              model::Board plain = model::Board::new_kanban("Plain");
              plain.add_story_column();
              project.push_board(std::move(plain));
              return {};
            }, workspace::ChangeOptions::recorded("Plain board"))),
            "ok");
  const std::string plain = run("get_board_outline", R"({"board":"plain"})");
  EXPECT_THAT(plain, HasSubstr(R"("sectionId":null)"));
  EXPECT_THAT(plain, ::testing::Not(HasSubstr(R"("sections")")));
  // The expected text stops at the closing quote of the name, so further fields of the entry do
  // not matter here.
  EXPECT_THAT(run("get_card_metadata", R"({"card":"Storm"})"),
              HasSubstr(R"("boards":[{"id":")" + board.id + R"(","name":")" + board.name + "\""));
  EXPECT_THAT(run("list_boards", "{}"), HasSubstr(R"({"id":")" + board.id + R"(","kind":"kanban")"));
  // For a kanban board the call succeeds with null instead of being refused.
  EXPECT_EQ(run("get_timeline_placements", R"({"board":")" + board_ + R"("})"), "ok: null");
}

TEST_F(ReadToolsTest, NoProjectComesFirst) {
  // The empty arguments lack a board reference too, yet the answer is about the project, so the
  // project is checked before the arguments. The two tools word this refusal differently, and both
  // wordings are pinned.
  EXPECT_EQ(run("get_board_outline", "{}", "other"), "failed: No project is open.");
  EXPECT_EQ(run("search_cards", R"({"query":"x"})", "other"), "failed: no project is open in this window");
}

TEST_F(ReadToolsTest, SearchQueriesStayPlainWords) {
  // Built before the first search, so the results do not depend on when the index was last
  // refreshed.
  ASSERT_EQ(outcome(rebuild_search_index(*workspace_, "main")), "ok");
  // The word stands in the body of "Storm" as "Rain", so this hit shows that bodies are searched
  // and that case is ignored.
  EXPECT_THAT(run("search_cards", R"({"query":"rain"})"), HasSubstr(R"("title":"Storm")"));
  // Quotes and operators of the full-text syntax are matched as words, never as syntax.
  for (std::string_view query : {R"({"query":"\"rain"})", R"({"query":"NEAR(rain"})", R"({"query":"title:Storm"})",
                                 R"({"query":"* -rain"})", R"({"query":"rain\" OR \"line"})"}) {
    // An empty list passes as well; a syntax error raised by the search would show up as "failed:
    // " instead.
    EXPECT_THAT(run("search_cards", query), StartsWith("ok: [")) << query;
  }
  // "OR" is one more word that every hit must hold, not an alternative.
  EXPECT_EQ(run("search_cards", R"({"query":"rain OR line"})"), "ok: []");
}

TEST_F(ReadToolsTest, ConversationExcerptsAreBounded) {
  workspace::WorkspaceResult<records::StoredConversation> created =
      ai::create_conversation(*workspace_, "main", std::string("Chat"), std::string("chat"));
  ASSERT_EQ(outcome(created), "ok");
  const std::string id = created->id;
  // Each message repeats its own letter, "a" at index 0 up to "h" at index 7, so an excerpt shows
  // by its letter where it came from and by its length where it was cut.
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(outcome(ai::append_conversation_message(*workspace_, "main", id, i % 2 ? "assistant" : "user",
                                                             std::string(2000, static_cast<char>('a' + i)))),
              "ok");
  }
  // The ninth message, index 8, is the one that contains "storm"; its capitals make the query
  // below prove that case is ignored.
  ASSERT_EQ(outcome(ai::append_conversation_message(*workspace_, "main", id, "user", "Ask about the STORM")),
            "ok");
  // Uses call instead of run because the value itself is inspected; std::get throws if the call
  // did not complete. The value is taken out of the temporary outcome, so excerpts can refer into
  // it.
  const json::Value all = std::get<ToolDispatchOutcome::Completed>(
                              call("read_conversation_history", R"({"conversationId":")" + id + R"(","limit":8})").outcome)
                              .value;
  const json::Array& excerpts = all.find("excerpts")->as_array();
  // The limit admits eight messages, but the text is bounded too: six excerpts of 1200 characters
  // make 7200, the seventh gets the 800 left up to 8000, and the eighth finds no room. The
  // truncation marker is not counted.
  ASSERT_EQ(excerpts.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(excerpts[i].find("excerpt")->as_string(), std::string(1200, char('a' + i)) + "… [truncated]");
  }
  EXPECT_EQ(excerpts[6].find("excerpt")->as_string(), std::string(800, 'g') + "… [truncated]");
  EXPECT_EQ(*all.find("truncated"), json::Value(true));

  struct Case {
    // A fragment of the argument object, spliced in after conversationId.
    std::string arguments;
    std::size_t count;
    std::uint64_t first_index;
  };
  // A hit keeps its position in the conversation, so "storm" reports index 8. A limit of 0 is
  // raised to 1. The values 2.5, -3 and "3" are no counts, so the defaults apply and the text
  // bound leaves seven excerpts. Offset 7 reaches the last two of nine messages, and offset 9 lies
  // just past the end, giving an empty list and no failure.
  for (const Case& c : {Case{R"("query":"storm")", 1, 8}, Case{R"("limit":0)", 1, 0}, Case{R"("limit":2.5)", 7, 0},
                        Case{R"("offset":7,"limit":100)", 2, 7}, Case{R"("offset":-3,"limit":"3")", 7, 0},
                        Case{R"("offset":9)", 0, 0}}) {
    const json::Value read =
        std::get<ToolDispatchOutcome::Completed>(
            call("read_conversation_history", R"({"conversationId":")" + id + "\"," + c.arguments + "}").outcome)
            .value;
    const json::Array& got = read.find("excerpts")->as_array();
    ASSERT_EQ(got.size(), c.count) << c.arguments;
    // front() on an empty array is undefined, so the row without excerpts has no index to compare.
    if (c.count > 0) {
      EXPECT_EQ(got.front().find("index")->as_unsigned(), c.first_index) << c.arguments;
    }
  }
}

TEST(NumberedCardBody, LinesAndLimits) {
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += std::string(20, 'x') + (i + 1 < 3000 ? "\n" : "");
  struct Case {
    std::string name;
    std::string body;
    std::string expected_keys;  // the answer without "numberedBody"
    std::size_t body_size;
  };
  const std::string long_line(30000, 'y');
  const Case cases[] = {
      {"empty", "", R"({"id":"c","lineCount":1,"title":"T"})", 2},
      {"carriage return", "a\r\nb", R"({"id":"c","lineCount":2,"title":"T"})", 8},
      {"3000 lines", lines,
       R"({"id":"c","lineCount":3000,"note":"Body truncated after line 964 of 3000. Continue from a later line if you need more.","numberedBodyLineEnd":964,"title":"T","truncated":true})",
       23992},
      {"one long line", long_line,
       R"({"id":"c","lineCount":1,"note":"Body truncated after line 1 of 1. Continue from a later line if you need more.","numberedBodyLineEnd":1,"title":"T","truncated":true})",
       24000},
      {"just over when numbered", std::string(23999, 'z'), R"({"id":"c","lineCount":1,"title":"T"})", 24000},
      {"cut inside a character", std::string(23997, 'e') + "üx", R"({"id":"c","lineCount":1,"title":"T"})", 23999},
  };
  for (const Case& c : cases) {
    json::Value answer = numbered_card_body_json("c", "T", c.body);
    const std::string numbered = answer.find("numberedBody")->as_string();
    // The numbered text was copied out first, because erasing destroys it; what remains is short
    // enough to compare whole.
    answer.as_object().erase("numberedBody");
    EXPECT_EQ(text(answer), c.expected_keys) << c.name;
    EXPECT_EQ(numbered.size(), c.body_size) << c.name;
  }
  // A carriage return stays in its line's text, and a trailing newline opens one more, empty line
  // that is numbered too.
  EXPECT_EQ(numbered_card_body_json("c", "T", "a\r\nb").find("numberedBody")->as_string(), "1|a\r\n2|b");
  EXPECT_EQ(numbered_card_body_json("c", "T", "a\nb\n").find("numberedBody")->as_string(), "1|a\n2|b\n3|");
}

}  // namespace
}  // namespace norvi::ai::testing
