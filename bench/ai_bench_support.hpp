#pragma once

// What the AI benchmarks share: the provider "bench" of the OpenAI kind on the fake server with
// its key in an in-memory credential store and the curl command line that replays the program's
// own request.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ai/providers/provider_store.hpp"
#include "ai/testing/fake_provider_server.hpp"
#include "bench/bench_checks.hpp"
#include "platform/testing/fakes.hpp"

namespace norvi::bench {

inline constexpr const char* kBenchKey = "sk-bench";

// The provider state with the entry "bench" on the server's "/v1", its list kept in `folder`.
inline std::shared_ptr<ai::AiConfigState> bench_provider(const std::filesystem::path& folder,
                                                         const ai::testing::FakeProviderServer& server) {
  ai::AiStateOptions options;
  options.file = ai::ai_providers_path(folder);
  options.credentials = std::make_shared<platform::testing::MemoryCredentialStore>();
  std::shared_ptr<ai::AiConfigState> state = ai::load_ai_state(options);
  records::AiProviderConfig entry;
  entry.id = "bench";
  entry.kind = records::AiProviderKind::OpenAi;
  entry.endpoint = server.base_url("/v1");
  entry.model = "gpt-4o-mini";
  if (Status saved = ai::save_provider(*state, entry, std::string(kBenchKey)); !saved) {
    fail("saving the provider", saved.message());
  }
  return state;
}

// The curl command line sending the first request the server received, to the same address;
// `extra` holds curl options of the caller's.
inline std::string replaying_curl(const ai::testing::FakeProviderServer& server, const std::filesystem::path& folder,
                                  const std::string& extra) {
  const std::filesystem::path body_file = folder / "body.json";
  std::ofstream(body_file, std::ios::binary) << server.received().front().body;
  return "curl -s " + extra + " -o /dev/null -X POST -H 'Content-Type: application/json' -H 'Authorization: Bearer " +
         kBenchKey + "' --data-binary @" + body_file.string() + " " + server.base_url("/v1/chat/completions");
}

}  // namespace norvi::bench
