// The command-function mechanism: injected values, arguments read by key in order (the first
// failure answers), and the answer of each kind of result.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ipc/command_wrappers.hpp"
#include "ipc/tests/fake_app_handle.hpp"

namespace {

using namespace norvi;
using namespace norvi::ipc;

// Starts as a failure with empty text and a count of 0, so a handler that never responds can be
// told from one that refused: only the count differs.
struct WrapperAnswer {
  bool ok = false;
  std::string text;
  int count = 0;
};

// The context's initialiser names services, app and tasks, and members are built in declaration
// order, so it has to stay declared after those three.
struct Harness {
  Services services;
  norvi::ipc::testing::FakeAppHandle app;
  TaskPool tasks{1};
  CommandContext context{services, app, tasks, &app};
  // Adds up over all runs of one Harness. The commands that count themselves reach it through
  // `current`, so a test can prove that a body was not entered.
  int body_calls = 0;

  // The responder writes into a local by reference and the result is returned as soon as the
  // handler is done, so this suits only handlers that respond before they return.
  WrapperAnswer run(CommandHandler handler, std::string command, std::string args, std::string window = "main") {
    WrapperAnswer answer;
    Responder responder([&](bool ok, std::string text) {
      ++answer.count;
      answer.ok = ok;
      answer.text = std::move(text);
    });
    // A copy per run: the label and command set here do not stay in the Harness, while a change a
    // test makes to `h.context`, such as clearing `app`, reaches its later runs.
    CommandContext call = context;
    call.window_label = window;
    call.command = command;
    handler(Invoke{{command, window, std::move(args)}, responder}, call);
    return answer;
  }
};

// Command functions are template arguments and can capture nothing, so they find the running
// test's Harness here. It is valid only between SetUp and the end of that test.
Harness* current = nullptr;

// flag_import_day's reading order: date (string), startWords (i64), endWords (i64).
Result<std::string> import_day(const CommandContext& context, std::string date, std::int64_t start, std::int64_t end) {
  ++current->body_calls;
  // Joins the injected label with the three arguments, so one comparison shows that each value
  // reached its own parameter.
  return context.window_label + " " + date + " " + std::to_string(start) + " " + std::to_string(end);
}
// The Arg entries stand in the order of the function's parameters after the context. That same
// order decides which bad argument is reported when several are wrong.
constexpr CommandHandler import_day_command =
    &command<import_day, kWindow, Arg<"date", std::string>, Arg<"startWords", std::int64_t>,
             Arg<"endWords", std::int64_t>>;

// An empty Status is success without a value, which the caller sees as the text `null`.
Status no_arguments(const CommandContext&) {
  ++current->body_calls;
  return {};
}

// Returns what it was given, so the answer tells an absent value (`null`) from an empty string
// (`""`).
std::optional<std::string> optional_text(const CommandContext&, std::optional<std::string> text) { return text; }
bool flag(const CommandContext&, bool value) { return value; }
std::size_t byte_count(const CommandContext&, std::vector<std::uint8_t> bytes) { return bytes.size(); }
std::uint64_t index_of(const CommandContext&, std::uint64_t index) { return index; }
json::Value passed_on(const CommandContext&, json::Value value) { return value; }
// The line break and quotes would look different if the wrapper escaped the message on its way to
// the responder.
Status failing(const CommandContext&) { return make_error("line one\nline \"two\""); }
// The body never touches the app; the need for it is declared only by the kApp flag where the
// command is instantiated.
Status needs_app(const CommandContext&) { return {}; }

class Wrappers : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so the pointer must be set again each time and the
  // body count starts at 0.
  void SetUp() override { current = &h; }
  Harness h;
};

TEST_F(Wrappers, ReadsArgumentsInOrderAndStopsAtTheFirstFailure) {
  // All three arguments are bad here: `date` is missing and the other two have wrong types. Only
  // `date`, the first one read, is named.
  WrapperAnswer a = h.run(import_day_command, "flag_import_day", R"({"startWords":"text","endWords":2.5})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "invalid args `date` for command `flag_import_day`: command flag_import_day missing required key date");
  // With a good date, reading gets as far as `startWords`. The bad `endWords` is again not
  // mentioned.
  a = h.run(import_day_command, "flag_import_day", R"({"date":"2026-01-12","startWords":2.5,"endWords":"x"})");
  EXPECT_EQ(a.text, "invalid args `startWords` for command `flag_import_day`: invalid type: floating point `2.5`, expected i64");
  EXPECT_EQ(h.body_calls, 0);

  // Keys come in another order than the reading order, with an unknown `previousCard` among them,
  // and neither matters. The end value is the largest i64, which would lose digits if it passed
  // through a double.
  a = h.run(import_day_command, "flag_import_day",
            R"({"endWords":9223372036854775807,"date":"2026-01-12","startWords":-40,"previousCard":"x"})", "card-c1");
  EXPECT_TRUE(a.ok);
  // The answer is JSON text, so a string result carries its own quotes.
  EXPECT_EQ(a.text, R"("card-c1 2026-01-12 -40 9223372036854775807")");
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(h.body_calls, 1);
}

// Empty text, an array and a bare string all count as having no such key, while text that is not
// JSON is taken as a bytes payload and gets another message. Keys match exactly, so `Date` does
// not serve for `date`.
TEST_F(Wrappers, ArgumentsThatAreNoObjectOrNoJson) {
  struct Case {
    const char* args;
    const char* answer;
  } cases[] = {
      {"", "invalid args `date` for command `flag_import_day`: command flag_import_day missing required key date"},
      {"[1,2]", "invalid args `date` for command `flag_import_day`: command flag_import_day missing required key date"},
      {R"("date")", "invalid args `date` for command `flag_import_day`: command flag_import_day missing required key date"},
      {"\x01\x02 not json",
       "invalid args `date` for command `flag_import_day`: command flag_import_day expected a value for key date but "
       "the IPC call used a bytes payload"},
      {R"({"Date":"x","start_words":1})",
       "invalid args `date` for command `flag_import_day`: command flag_import_day missing required key date"},
  };
  for (const auto& c : cases) {
    WrapperAnswer a = h.run(import_day_command, "flag_import_day", c.args);
    EXPECT_FALSE(a.ok) << c.args;
    EXPECT_EQ(a.text, c.answer) << c.args;
  }
  // A command that reads no argument answers whatever it is sent.
  for (const char* args : {"", "{}", "[1]", "\x01\x02 not json", R"({"x":1})"}) {
    // The handler is passed in directly, so the command name selects nothing here; it only feeds
    // the context and the error texts.
    WrapperAnswer a = h.run(&command<no_arguments, kNone>, "reset_board_order", args);
    EXPECT_TRUE(a.ok) << args;
    EXPECT_EQ(a.text, "null");
  }
  // A raw byte body fails optional arguments too.
  WrapperAnswer a = h.run(&command<optional_text, kNone, OptArg<"section", std::string>>, "add_column", "\x01 bytes");
  // OptArg forgives an absent or null key, but not a body in which keys cannot be looked up at
  // all.
  EXPECT_EQ(a.text,
            "invalid args `section` for command `add_column`: command add_column expected a value for key section but "
            "the IPC call used a bytes payload");
}

// One row per reader and input. Of two equal keys the last wins, null is a value for json::Value
// but an error for bool, and a whole number written as 2.0 is still no index. For bytes, 256 and
// -1 are a wrong value, while 1.5 is a wrong type.
TEST_F(Wrappers, ReaderTable) {
  const CommandHandler optional = &command<optional_text, kNone, OptArg<"section", std::string>>;
  const CommandHandler boolean = &command<flag, kNone, Arg<"deleteCards", bool>>;
  const CommandHandler bytes = &command<byte_count, kNone, BytesArg<"bytes">>;
  const CommandHandler index = &command<index_of, kNone, IndexArg<"index">>;
  const CommandHandler value = &command<passed_on, kNone, Arg<"sessions", json::Value>>;
  struct Case {
    CommandHandler handler;
    const char* command;
    const char* args;
    bool ok;
    const char* answer;
  } cases[] = {
      {optional, "add_column", "{}", true, "null"},
      {optional, "add_column", R"({"section":null})", true, "null"},
      {optional, "add_column", R"({"section":""})", true, R"("")"},
      {optional, "add_column", R"({"section":"s1","section":"s2"})", true, R"("s2")"},
      {optional, "add_column", R"({"section":5})", false,
       "invalid args `section` for command `add_column`: invalid type: integer `5`, expected a string"},
      {boolean, "delete_board", R"({"deleteCards":true})", true, "true"},
      {boolean, "delete_board", R"({"deleteCards":"true"})", false,
       "invalid args `deleteCards` for command `delete_board`: invalid type: string \"true\", expected a boolean"},
      {boolean, "delete_board", R"({"deleteCards":null})", false,
       "invalid args `deleteCards` for command `delete_board`: invalid type: null, expected a boolean"},
      {bytes, "set_project_cover", R"({"bytes":[]})", true, "0"},
      {bytes, "set_project_cover", R"({"bytes":[0,255,7]})", true, "3"},
      {bytes, "set_project_cover", R"({"bytes":[1,256]})", false,
       "invalid args `bytes` for command `set_project_cover`: invalid value: integer `256`, expected u8"},
      {bytes, "set_project_cover", R"({"bytes":[-1]})", false,
       "invalid args `bytes` for command `set_project_cover`: invalid value: integer `-1`, expected u8"},
      {bytes, "set_project_cover", R"({"bytes":[1.5]})", false,
       "invalid args `bytes` for command `set_project_cover`: invalid type: floating point `1.5`, expected u8"},
      {bytes, "set_project_cover", R"({"bytes":"AAEC"})", false,
       "invalid args `bytes` for command `set_project_cover`: invalid type: string \"AAEC\", expected a sequence"},
      {index, "reorder_column", R"({"index":3})", true, "3"},
      {index, "reorder_column", R"({"index":-1})", false,
       "invalid args `index` for command `reorder_column`: invalid value: integer `-1`, expected usize"},
      {index, "reorder_column", R"({"index":2.0})", false,
       "invalid args `index` for command `reorder_column`: invalid type: floating point `2.0`, expected usize"},
      {value, "set_board_sessions", R"({"sessions":null})", true, "null"},
      {value, "set_board_sessions", R"({"sessions":{"b":[1,{"x":true}]}})", true, R"({"b":[1,{"x":true}]})"},
      {value, "set_board_sessions", "{}", false,
       "invalid args `sessions` for command `set_board_sessions`: command set_board_sessions missing required key "
       "sessions"},
  };
  for (const auto& c : cases) {
    WrapperAnswer a = h.run(c.handler, c.command, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.args;
    EXPECT_EQ(a.text, c.answer) << c.args;
    // Success or failure, the responder must be called exactly once.
    EXPECT_EQ(a.count, 1);
  }
}

TEST_F(Wrappers, FailureTextsPassUnchanged) {
  WrapperAnswer a = h.run(&command<failing, kNone>, "save_as_template", "{}");
  EXPECT_FALSE(a.ok);
  // The handler hands over the raw message, with a real line break. Escaping happens once, in
  // bridge_answer, as the next check shows.
  EXPECT_EQ(a.text, "line one\nline \"two\"");
  EXPECT_EQ(bridge_answer(a.ok, a.text), R"({"ok":false,"error":"line one\nline \"two\""})");
}

TEST_F(Wrappers, InjectedValuesComeFromTheHost) {
  // The window's label comes from the call, never from the arguments.
  WrapperAnswer a = h.run(import_day_command, "flag_import_day",
                   R"({"window":"main","date":"d","startWords":1,"endWords":2})", "board-b1");
  EXPECT_EQ(a.text, R"("board-b1 d 1 2")");
  // An empty label stands for a call from no host window, which a kWindow command refuses although
  // its arguments are good.
  a = h.run(import_day_command, "flag_import_day", R"({"date":"d","startWords":1,"endWords":2})", "");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, kNotAHostWindow);

  // Run copies this context, so the null app reaches the handler. The kApp check has to answer
  // before the body, which would otherwise succeed.
  h.context.app = nullptr;
  a = h.run(&command<needs_app, kApp>, "reset_windows", "{}");
  EXPECT_EQ(a.text,
            "state not managed for field `app` on command `reset_windows`. The host must provide it before using this "
            "command");
  EXPECT_EQ(a.count, 1);
}

}  // namespace
