// The program's own overhead on a one-shot completion: `ai_complete` through the dispatcher
// against a fake OpenAI-style provider on loopback (the request built, sent, the answer read and
// turned into the result), beside the same exchange made by the curl command line in the same
// run. Prints both medians and their ratio.
//
//   build/bench/norvi_ai_bench [iterations]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "ai/providers/provider_store.hpp"
#include "ai/testing/fake_provider_server.hpp"
#include "bench/ai_bench_support.hpp"
#include "ipc/dispatcher.hpp"
#include "ipc/events.hpp"
#include "ipc/services.hpp"
#include "ipc/task_pool.hpp"
#include "platform/testing/fakes.hpp"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
  using namespace norvi;
  const int iterations = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("norvi-ai-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);

  ai::testing::FakeProviderServer server;
  ai::testing::ScriptedAnswer answer;
  answer.body = R"({"id":"c1","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant",)"
                R"("content":"A short summary of the scene."},"finish_reason":"stop"}]})";
  server.answer_by_default(answer);

  ipc::Services services;
  services.ai_config = bench::bench_provider(folder, server);

  ipc::NoEvents events;
  ipc::TaskPool tasks(2);
  const ipc::CommandContext context{services, events, tasks, nullptr};
  const std::string arguments =
      R"({"providerId":"bench","system":"Summarise the scene in one sentence.","message":"The rain had not stopped )"
      R"(for three days when Mara finally opened the letter."})";

  auto complete_once = [&] {
    std::promise<std::pair<bool, std::string>> answered;
    ipc::Invoke invoke{ipc::Request{"ai_complete", "main", arguments},
                       ipc::Responder([&](bool ok, std::string text) { answered.set_value({ok, std::move(text)}); })};
    ipc::invoke_handler(std::move(invoke), context);
    auto [ok, text] = answered.get_future().get();
    if (!ok) bench::fail("ai_complete", text);
  };

  complete_once();
  // The exact request the program sent, replayed by the curl command line.
  const std::string curl = bench::replaying_curl(server, folder, "");

  std::vector<double> program, command_line;
  for (int i = 0; i < iterations; ++i) {
    auto started = Clock::now();
    complete_once();
    program.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
    started = Clock::now();
    if (std::system(curl.c_str()) != 0) bench::fail("curl", "the command line failed");
    command_line.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
  }
  const double ours = bench::median_ms(program);
  const double theirs = bench::median_ms(command_line);
  std::printf("one-shot completion through the dispatcher: median %.3f ms\n", ours);
  std::printf("same exchange by the curl command line:     median %.3f ms\n", theirs);
  std::printf("ratio: %.3f (goal: at most 1.2)\n", ours / theirs);
  std::filesystem::remove_all(folder);
  return 0;
}
