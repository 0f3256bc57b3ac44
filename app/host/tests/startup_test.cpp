/*
 * Checks the start-up steps, the answer to a later start and the web engine flags without a real
 * desktop. RecordingSetup stands in for the setup target and logs each call as text, so comparing
 * the whole list proves both the order and that nothing else ran. The SecondStart fixture joins a
 * real DeepLinks to a fake app handle and sends command lines through single_instance_callback,
 * then looks at the events, window calls and sign-ins that result. The flag tests are tables of
 * inputs and expected results.
 */
#include "app/host/startup.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ipc/tests/fake_app_handle.hpp"

namespace {

using namespace norvi;
using namespace norvi::app;
using norvi::ipc::testing::FakeAppHandle;
using norvi::ipc::testing::SentEvent;

// Records what the setup hook asks for, in order.
class RecordingSetup : public SetupTarget {
 public:
  Status create_main_window(const WindowEntry& entry) override {
    // The step is logged before the failure is returned, so a step that fails still appears in the
    // list.
    steps.push_back("window " + entry.label);
    if (window_failure) return make_error(*window_failure);
    return {};
  }
  Status register_deep_link_schemes(const std::vector<std::string>& schemes) override {
    std::string step = "schemes";
    for (const auto& scheme : schemes) step += " " + scheme;
    steps.push_back(step);
    if (scheme_failure) return make_error(*scheme_failure);
    return {};
  }
  void handle_deep_link(const std::string& link) override { steps.push_back("link " + link); }
  void install_crash_handler() override { steps.push_back("crash handler"); }
  void start_grammar_warm_up() override { steps.push_back("grammar warm-up"); }

  // Grows with every call and is never cleared, so each run of the hook needs a fresh recorder.
  std::vector<std::string> steps;
  // When set, the matching step fails with this text as its error; when empty, the step succeeds.
  std::optional<std::string> window_failure;
  std::optional<std::string> scheme_failure;
};

// A configuration with which the hook succeeds: one window entry and one scheme. Tests that need a
// failure change their own copy or the recorder.
ApplicationConfiguration configuration() {
  ApplicationConfiguration config;
  WindowEntry main;
  main.label = "main";
  main.page = "index.html";
  config.windows = {main};
  config.deep_link.desktop_schemes = {"norvi"};
  return config;
}

TEST(SetupApp, RunsItsStepsInOrderWithTheStartLinkAfterTheMainWindow) {
  RecordingSetup setup;
  ASSERT_TRUE(setup_app(setup, configuration(), {"/usr/bin/norvi", "norvi://ai/oauth/callback?code=a&state=b"}));
  EXPECT_EQ(setup.steps, (std::vector<std::string>{"window main", "schemes norvi",
                                                   "link norvi://ai/oauth/callback?code=a&state=b", "crash handler",
                                                   "grammar warm-up"}));

  // A command line without exactly one link handles none.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"/usr/bin/norvi"},
                                                    {"/usr/bin/norvi", "/home/u/Novel"},
                                                    {"/usr/bin/norvi", "norvi://card/a", "norvi://card/b"}}) {
    RecordingSetup plain;
    ASSERT_TRUE(setup_app(plain, configuration(), arguments));
    EXPECT_EQ(plain.steps,
              (std::vector<std::string>{"window main", "schemes norvi", "crash handler", "grammar warm-up"}));
  }
}

TEST(SetupApp, WithoutAWindowEntryItFailsBeforeAnythingElse) {
  RecordingSetup setup;
  ApplicationConfiguration config = configuration();
  config.windows.clear();
  // The arguments carry a link on purpose: the empty step list then shows that the link was not
  // handled either.
  const Status ready = setup_app(setup, config, {"/usr/bin/norvi", "norvi://card/a"});
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.message(), "norvi: missing main window config");
  EXPECT_TRUE(setup.steps.empty());
}

TEST(SetupApp, TheFirstFailingStepEndsTheHookWithItsError) {
  RecordingSetup no_window;
  no_window.window_failure = "no display";
  EXPECT_EQ(setup_app(no_window, configuration(), {"norvi"}).message(), "no display");
  EXPECT_EQ(no_window.steps, std::vector<std::string>{"window main"});

  RecordingSetup no_schemes;
  no_schemes.scheme_failure = "read-only folder";
  // The sign-in link is present, yet no "link" step is expected: a failed registration returns
  // before the arguments are searched.
  EXPECT_EQ(setup_app(no_schemes, configuration(), {"norvi", "norvi://ai/oauth/callback?code=a&state=b"}).message(),
            "read-only folder");
  EXPECT_EQ(no_schemes.steps, (std::vector<std::string>{"window main", "schemes norvi"}));
}

// A running instance with two open windows, ready to receive later command lines. The completion
// captures the fixture and appends each code and state to sign_ins_, so a test can count
// completions as well as read them.
class SecondStart : public ::testing::Test {
 protected:
  SecondStart() {
    links_.set_sign_in_completion(
        [this](std::string code, std::string state) { sign_ins_.emplace_back(std::move(code), std::move(state)); });
  }
  void second_start(std::vector<std::string> arguments) {
    // The second field is filler here, since single_instance_callback reads only the arguments.
    single_instance_callback(app_, links_, platform::InstanceMessage{std::move(arguments), "/home/u"});
  }

  FakeAppHandle app_{{"main", "card-c"}};
  // Declared after app_ because it keeps a reference to it as its event emitter; members are built
  // in declaration order and destroyed in reverse.
  DeepLinks links_{{"norvi"}, app_};
  std::vector<std::pair<std::string, std::string>> sign_ins_;
};

TEST_F(SecondStart, TheSignInCallbackCompletesTheSignInAndBringsMainForward) {
  second_start({"/usr/bin/norvi", "norvi://ai/oauth/callback?code=a&state=b&code=c"});
  // The query names code twice, a and then c, and the last one wins, so the pair is c with state
  // b.
  EXPECT_EQ(sign_ins_, (std::vector<std::pair<std::string, std::string>>{{"c", "b"}}));
  const std::string payload = R"(["norvi://ai/oauth/callback?code=a&state=b&code=c"])";
  // The event goes to every open window, not just "main", and carries the link as written, with
  // both codes still in it.
  EXPECT_EQ(app_.events(), (std::vector<SentEvent>{{"card-c", "deep-link://new-url", payload},
                                                   {"main", "deep-link://new-url", payload}}));
  EXPECT_EQ(app_.shown(), std::vector<std::string>{"main"});
  EXPECT_EQ(app_.focused(), std::vector<std::string>{"main"});
  // The callback asks only for show and focus, so no separate unminimize call may be recorded.
  EXPECT_TRUE(app_.unminimized().empty());
}

TEST_F(SecondStart, OtherCommandLinesHandleNoLinkButStillBringMainForward) {
  // The third line holds a valid callback but also an extra argument, and that alone is enough for
  // no link to be taken from it.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/usr/bin/norvi"},
        {"/usr/bin/norvi", "/home/u/Novel"},
        {"/usr/bin/norvi", "norvi://ai/oauth/callback?code=a&state=b", "more"}}) {
    second_start(arguments);
  }
  EXPECT_TRUE(sign_ins_.empty());
  EXPECT_TRUE(app_.events().empty());
  // One focus call for each of the three starts, as bringing the window forward does not depend on
  // a link being found.
  EXPECT_EQ(app_.focused(), (std::vector<std::string>{"main", "main", "main"}));
}

// Each link is a near miss of the callback: another path, a host in capitals, a trailing slash, a
// missing state. All are still announced to the windows, because the event is sent before the link
// is tried as a sign-in.
TEST_F(SecondStart, LinksOtherThanTheCallbackReachOnlyThePages) {
  for (const char* link : {"norvi://card/abc", "norvi://AI/oauth/callback?code=a&state=b",
                           "norvi://ai/oauth/callback/?code=a&state=b", "norvi://ai/oauth/callback?code=a"}) {
    second_start({"/usr/bin/norvi", link});
  }
  EXPECT_TRUE(sign_ins_.empty());
  EXPECT_EQ(app_.events_named("deep-link://new-url").size(), 8u);  // four links, two windows
}

TEST_F(SecondStart, WithoutTheMainWindowNothingIsBroughtForward) {
  // Only "card-c" stays open. The sign-in still completes because the link is handled before the
  // callback looks for the main window.
  app_.remove_window("main");
  second_start({"/usr/bin/norvi", "norvi://ai/oauth/callback?code=a&state=b"});
  EXPECT_EQ(sign_ins_.size(), 1u);
  EXPECT_TRUE(app_.shown().empty());
  EXPECT_TRUE(app_.focused().empty());
}


TEST(FramePresentation, TheWindowsDrawWithoutOpenGlOnlyWhenTheWebEngineDrawsWithoutTheGpu) {
  struct Case {
    std::string flags;
    std::vector<std::string> arguments;
    bool without_gpu;
  };
  // Flags are compared whole, after splitting the text at whitespace. The padded third row
  // therefore yields two clean flags, while "--disable-gpu=" differs by one character and the
  // folder path merely ends in the flag's name.
  const std::vector<Case> cases = {
      {"", {"/usr/bin/norvi"}, false},
      {"--disable-gpu", {"/usr/bin/norvi"}, true},
      {"  --enable-logging   --disable-gpu-compositing ", {"/usr/bin/norvi"}, true},
      {"", {"/usr/bin/norvi", "--disable-gpu"}, true},
      // Other flags that merely start alike, and a folder of that name as written by the user.
      {"--disable-gpu-shader-disk-cache --disable-gpu-rasterization", {"/usr/bin/norvi"}, false},
      {"--disable-gpu=", {"/usr/bin/norvi", "/home/u/--disable-gpu"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(web_engine_draws_without_gpu(c.flags, c.arguments), c.without_gpu) << "flags: " << c.flags;
  }
}

TEST(ScriptEngine, RegularExpressionsAreCompiledOnFirstUseUnlessTheScriptFlagsAreGiven) {
  struct Case {
    std::string flags;
    std::vector<std::string> arguments;
    std::string started_with;
  };
  const std::string compiled = "--js-flags=--regexp-tier-up-ticks=0";
  // The second and third rows differ only in a trailing space and give the same result, so exactly
  // one space separates the added flag. In the fifth row the script flags stand on the command
  // line: they suppress the addition but are not copied into the returned text.
  const std::vector<Case> cases = {
      {"", {"/usr/bin/norvi"}, compiled},
      {"--disable-gpu", {"/usr/bin/norvi"}, "--disable-gpu " + compiled},
      {"--disable-gpu ", {"/usr/bin/norvi"}, "--disable-gpu " + compiled},
      // The user's own script flags stand as they are, from either place.
      {"--js-flags=--max-old-space-size=512", {"/usr/bin/norvi"}, "--js-flags=--max-old-space-size=512"},
      {"--disable-gpu", {"/usr/bin/norvi", "--js-flags=--expose-gc"}, "--disable-gpu"},
      // A flag that merely starts alike is another flag.
      {"--js-flags-file=x", {"/usr/bin/norvi"}, "--js-flags-file=x " + compiled},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(web_engine_flags(c.flags, c.arguments), c.started_with) << "flags: " << c.flags;
  }
}

}  // namespace
