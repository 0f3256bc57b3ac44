/*
 * Drives start-up through interfaces the caller passes in; the only state kept here is what a
 * DeepLinks object holds. Links arrive by two routes: setup_app gives the first start's link to
 * its target and emits no event itself, while single_instance_callback goes through DeepLinks,
 * which tells the windows first and then tries the link as a sign-in. The two web engine functions
 * share one flag search and differ in the predicate they hand it.
 */
#include "app/host/startup.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <sstream>

#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "core/model/window_labels.hpp"
#include "platform/deep_links.hpp"

namespace norvi::app {

Status setup_app(SetupTarget& target, const ApplicationConfiguration& configuration,
                 const std::vector<std::string>& arguments) {
  // This check must stay first: front() on an empty vector is undefined behaviour.
  if (configuration.windows.empty()) return make_error(kMissingMainWindow);
  if (Status created = target.create_main_window(configuration.windows.front()); !created) return created;
  const std::vector<std::string>& schemes = configuration.deep_link.desktop_schemes;
  if (Status registered = target.register_deep_link_schemes(schemes); !registered) return registered;
  // A link on the first start is handled once the main window exists.
  if (auto link = platform::link_from_arguments(arguments, schemes)) target.handle_deep_link(*link);
  target.install_crash_handler();
  target.start_grammar_warm_up();
  return {};
}

DeepLinks::DeepLinks(std::vector<std::string> schemes, ipc::EventEmitter& events)
    : schemes_(std::move(schemes)), events_(events) {}

void DeepLinks::handle(const std::string& link) const {
  const auto callback = platform::sign_in_callback(link);
  // Without a completion set, the callback is dropped, not kept for later.
  if (!callback || !sign_in_) return;
  sign_in_(callback->code, callback->state);
}

void DeepLinks::take_command_line(const std::vector<std::string>& arguments) const {
  const auto link = platform::link_from_arguments(arguments, schemes_);
  if (!link) return;
  // The array is assembled by hand around one string; append_json_string writes its quotes and
  // escapes.
  std::string payload = "[";
  json::append_json_string(payload, *link);
  payload += "]";
  events_.emit_all(kDeepLinkEvent, payload);
  handle(*link);
}

void single_instance_callback(ipc::AppHandle& app, const DeepLinks& links, const platform::InstanceMessage& message) {
  // The link goes first, so a sign-in completes even when the main window is closed and the
  // function returns early.
  links.take_command_line(message.arguments);
  const std::string main(model::window_label::kMain);
  if (!app.window_exists(main)) return;
  (void)app.show_window(main);
  (void)app.focus_window(main);
}

namespace {

// Whether a flag the web engine reads, from QTWEBENGINE_CHROMIUM_FLAGS or from the program's
// command line, is one `wanted` asks for.
bool web_engine_reads_flag(std::string_view engine_flags, const std::vector<std::string>& arguments,
                           const std::function<bool(std::string_view)>& wanted) {
  // Extraction splits on runs of whitespace, so extra spaces give no empty flags. The arguments
  // below are already separate and are matched whole.
  std::istringstream flags{std::string(engine_flags)};
  for (std::string flag; flags >> flag;) {
    if (wanted(flag)) return true;
  }
  return std::any_of(arguments.begin(), arguments.end(), wanted);
}

}  // namespace

bool web_engine_draws_without_gpu(std::string_view engine_flags, const std::vector<std::string>& arguments) {
  constexpr std::array<std::string_view, 2> kWithoutGpu = {"--disable-gpu", "--disable-gpu-compositing"};
  return web_engine_reads_flag(engine_flags, arguments, [&](std::string_view flag) {
    return std::find(kWithoutGpu.begin(), kWithoutGpu.end(), flag) != kWithoutGpu.end();
  });
}

std::string web_engine_flags(std::string_view engine_flags, const std::vector<std::string>& arguments) {
  constexpr std::string_view kScriptFlags = "--js-flags";
  const bool script_flags_given = web_engine_reads_flag(engine_flags, arguments, [&](std::string_view flag) {
    // After the prefix matches, the size test keeps the index in range. "--js-flags-file=x" has
    // '-' at index 10, so it does not count.
    return flag.starts_with(kScriptFlags) && (flag.size() == kScriptFlags.size() || flag[kScriptFlags.size()] == '=');
  });
  std::string flags(engine_flags);
  if (script_flags_given) return flags;
  if (!flags.empty() && flags.back() != ' ') flags += ' ';
  return flags + "--js-flags=--regexp-tier-up-ticks=0";
}

}  // namespace norvi::app
