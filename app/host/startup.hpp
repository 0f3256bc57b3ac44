#pragma once

// The steps of start-up that need no window system: the setup hook that runs once the event
// loop is ready, the handling of links of the program's scheme, what a later start's command
// line does in the running instance, and how the windows present the web engine's frames.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/app_config.hpp"
#include "core/base/result.hpp"
#include "ipc/app_handle.hpp"
#include "ipc/events.hpp"
#include "platform/single_instance.hpp"

namespace norvi::app {

// The event the windows receive for a link of the program's scheme handed over by a later
// start; its payload is the JSON array of the links.
inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

// What the setup hook works on: the host and the desktop.
class SetupTarget {
 public:
  virtual ~SetupTarget() = default;
  virtual Status create_main_window(const WindowEntry& entry) = 0;
  // Makes the desktop hand links of the schemes to this program.
  virtual Status register_deep_link_schemes(const std::vector<std::string>& schemes) = 0;
  virtual void handle_deep_link(const std::string& link) = 0;
  virtual void install_crash_handler() = 0;
  // Starts loading the grammar model off the main thread; nothing waits for it.
  virtual void start_grammar_warm_up() = 0;
};

// The setup hook, in order: the main window from the first window entry ("norvi: missing main
// window config" without one), the schemes registered, the link the program was started with
// handled, the crash handler installed, the grammar model's loading started. The first failure
// ends it.
Status setup_app(SetupTarget& target, const ApplicationConfiguration& configuration,
                 const std::vector<std::string>& arguments);

// The links of the program's scheme. They come from the user's own command lines only: the
// first start's, or a later start's through the single-instance channel, whose other end is
// checked to be the same user. Events that pages send never reach this side.
class DeepLinks {
 public:
  using SignInCompletion = std::function<void(std::string code, std::string state)>;

  DeepLinks(std::vector<std::string> schemes, ipc::EventEmitter& events);

  const std::vector<std::string>& schemes() const { return schemes_; }
  // What completes a sign-in in the browser; none until the AI service provides it.
  void set_sign_in_completion(SignInCompletion completion) { sign_in_ = std::move(completion); }

  // Acts on the sign-in callback ("norvi://ai/oauth/callback?code=…&state=…") and ignores
  // every other link.
  void handle(const std::string& link) const;
  // A later start's command line: when it carries one link of the schemes, the windows get
  // "deep-link://new-url" with it and the link is handled.
  void take_command_line(const std::vector<std::string>& arguments) const;

 private:
  std::vector<std::string> schemes_;
  ipc::EventEmitter& events_;
  SignInCompletion sign_in_;
};

// Whether the web engine is told to draw without the GPU ("--disable-gpu" or
// "--disable-gpu-compositing" among the flags it reads from QTWEBENGINE_CHROMIUM_FLAGS or from
// the program's command line). Its frames then arrive as plain images, and the windows present
// them without OpenGL: through a software OpenGL each frame would cost the main thread, which
// also answers the pages' calls, many times more.
bool web_engine_draws_without_gpu(std::string_view engine_flags, const std::vector<std::string>& arguments);

// The flags the web engine is started with: those of QTWEBENGINE_CHROMIUM_FLAGS, and, unless
// they or the command line set the script engine's flags themselves, "--js-flags" asking it to
// compile a regular expression to machine code on its first use. The readers of card bodies
// build patterns of a thousand characters and more that its first, interpreted, runs compile
// and run slowly, once per page: about twice the time.
std::string web_engine_flags(std::string_view engine_flags, const std::vector<std::string>& arguments);

// The running instance's answer to a later start: its command line goes to the deep links,
// then the window "main", when it is open, is shown and given the focus (failures ignored).
void single_instance_callback(ipc::AppHandle& app, const DeepLinks& links, const platform::InstanceMessage& message);

}  // namespace norvi::app
