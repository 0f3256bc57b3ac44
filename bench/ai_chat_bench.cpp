// The program's own overhead on a streamed chat answer: `start_ai_chat` through the dispatcher
// against a fake OpenAI-style provider on loopback streaming 10,000 tokens, timed until the
// window has been handed the run's "completed" event (every token read from the stream, gathered
// into "textDelta" events of at most one a frame and emitted on the way), beside the curl command line reading the
// same stream in the same run. Prints both medians and their ratio.
//
//   build/bench/norvi_ai_chat_bench [iterations]   (31 runs by default)

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "ai/chat/chat_runs.hpp"
#include "ai/providers/provider_store.hpp"
#include "ai/testing/fake_provider_server.hpp"
#include "ai/testing/sse_scripts.hpp"
#include "ai/tools/dispatch.hpp"
#include "bench/ai_bench_support.hpp"
#include "core/json/value.hpp"
#include "history/recorder/project_history_store.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/services.hpp"
#include "ipc/task_pool.hpp"
#include "platform/testing/fakes.hpp"
#include "store/project_store.hpp"
#include "workspace/workspace.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTokens = 10'000;

// The window's side: keeps the run's text events and wakes the waiter at its end.
class WindowEvents : public norvi::ipc::EventEmitter {
 public:
  void emit_to(const std::string&, const std::string& name, const std::string& payload) override {
    if (name != "ai-chat") return;
    std::lock_guard lock(mutex_);
    if (payload.find("\"type\":\"textDelta\"") != std::string::npos) {
      deltas_.push_back(payload);
    } else if (payload.find("\"type\":\"completed\"") != std::string::npos ||
               payload.find("\"type\":\"failed\"") != std::string::npos) {
      last_ = payload;
      ended_ = true;
      changed_.notify_all();
    }
  }
  void emit_all(const std::string&, const std::string&) override {}
  void emit_all_except(const std::string&, const std::string&, const std::string&) override {}

  void reset() {
    std::lock_guard lock(mutex_);
    deltas_.clear();
    ended_ = false;
  }
  // The text events, once the run ended.
  std::vector<std::string> wait_for_end(std::string& last) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_; });
    last = last_;
    return std::move(deltas_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> deltas_;
  bool ended_ = false;
  std::string last_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace norvi;
  const int iterations = argc > 1 ? std::max(3, std::atoi(argv[1])) : 31;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("norvi-ai-chat-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);

  std::vector<std::string> tokens;
  tokens.reserve(kTokens);
  for (int i = 0; i < kTokens; ++i) tokens.push_back(i % 7 == 0 ? " the" : " word" + std::to_string(i % 100));
  const std::string stream = ai::testing::openai_stream(tokens);
  std::string whole_answer;
  for (const std::string& token : tokens) whole_answer += token;
  ai::testing::FakeProviderServer server;
  // Pieces of 4 KiB, as a provider's server flushes them.
  server.answer_by_default(ai::testing::streamed_answer(stream, 4096));

  ipc::Services services;
  services.ai_config = bench::bench_provider(folder, server);
  auto store = store::make_project_store(std::make_shared<platform::testing::FolderTrash>(folder / "trash"));
  auto history = std::make_shared<history::ProjectHistoryStore>("origin_AAAAAAAAAAAAAA", history::HistoryCaching::on,
                                                                store::history_index_connections(store));
  services.workspace = workspace::new_workspace(store, history);
  services.ai_tools = ai::new_ai_tool_state(services.workspace);
  services.ai_chats = std::make_shared<ai::ChatRunRegistry>();

  WindowEvents events;
  ipc::TaskPool tasks(2);
  const ipc::CommandContext context{services, events, tasks, nullptr};
  const std::string arguments =
      R"({"conversationId":"conv-1","providerId":"bench","message":"Tell me the story.","context":{}})";

  auto chat_once = [&] {
    events.reset();
    bool ok = false;
    std::string text;
    ipc::Invoke invoke{ipc::Request{"start_ai_chat", "main", arguments},
                       ipc::Responder([&](bool answered_ok, std::string answer) {
                         ok = answered_ok;
                         text = std::move(answer);
                       })};
    ipc::invoke_handler(std::move(invoke), context);
    if (!ok) bench::fail("start_ai_chat", text);
    std::string last;
    const std::vector<std::string> deltas = events.wait_for_end(last);
    std::string answer;
    for (const std::string& delta : deltas) answer += json::parse_json_value(delta).value().find("text")->as_string();
    if (answer != whole_answer || last.find("\"completed\"") == std::string::npos) {
      bench::fail("the chat run", last + " after " + std::to_string(deltas.size()) + " text events of " +
                                      std::to_string(answer.size()) + " bytes");
    }
    (void)services.ai_chats->wait_window_idle("main", std::chrono::seconds(10));
  };

  chat_once();
  // The exact request the program sent, replayed by the curl command line, which reads the
  // same stream to its end as it arrives (-N: no buffering of its own).
  const std::string curl = bench::replaying_curl(server, folder, "-N");

  // curl also tells its own time from the start of its transfer to its end, without the start
  // of its process.
  const std::string timed_curl = curl + " -w '%{time_total}'";
  std::vector<double> program, command_line, transfer;
  for (int i = 0; i < iterations; ++i) {
    auto started = Clock::now();
    chat_once();
    program.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    started = Clock::now();
    FILE* pipe = ::popen(timed_curl.c_str(), "r");
    if (pipe == nullptr) bench::fail("curl", "the command line could not be started");
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    if (::pclose(pipe) != 0 || seconds < 0) bench::fail("curl", "the command line failed");
    command_line.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    transfer.push_back(seconds * 1000);
  }
  const double ours = bench::median_ms(program);
  const double theirs = bench::median_ms(command_line);
  const double theirs_inside = bench::median_ms(transfer);
  std::printf("stream of %d tokens (%zu bytes), %d runs\n", kTokens, stream.size(), iterations);
  std::printf("chat run through the dispatcher to the window's events: median %.3f ms\n", ours);
  std::printf("same stream read by the curl command line:              median %.3f ms\n", theirs);
  std::printf("  of which curl's own transfer time:                    median %.3f ms\n", theirs_inside);
  std::printf("ratio to the command line: %.3f (goal: at most 1.2)\n", ours / theirs);
  std::printf("ratio to curl's transfer:  %.3f\n", ours / theirs_inside);
  services.ai_chats->shutdown();
  std::filesystem::remove_all(folder);
  return 0;
}
