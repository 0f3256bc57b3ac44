#pragma once

// A provider state on a temporary folder, an in-memory credential store and a recording log;
// the whole (not streamed) answers of each family.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ai/providers/credentials.hpp"
#include "ai/providers/provider_kinds.hpp"
#include "ai/providers/provider_store.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"
#include "platform/testing/fakes.hpp"

namespace norvi::ai::testing {

class RecordingLog final : public platform::DiagnosticLog {
 public:
  Status append_log_line(std::string_view line) override {
    lines.emplace_back(line);
    return {};
  }
  void log_save_failure(std::string_view error_text) override { lines.emplace_back(error_text); }
  void note_autosave_ok() override {}
  std::vector<std::string> lines;
};

struct ProviderFixture {
  ProviderFixture() {
    folder = std::filesystem::temp_directory_path() /
             ("norvi-ai-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  ~ProviderFixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::filesystem::path file() const { return ai_providers_path(folder / "config"); }

  AiStateOptions options() const {
    AiStateOptions options;
    options.file = file();
    options.credentials = credentials;
    options.log = log;
    options.limits.stall = std::chrono::seconds(5);
    return options;
  }
  std::shared_ptr<AiConfigState> load() const { return load_ai_state(options()); }

  std::optional<std::string> secret(std::string_view id) const { return credentials->secret(kCredentialService, id); }
  void put_secret(std::string_view id, std::string_view secret) const {
    (void)credentials->write_secret(kCredentialService, id, secret);
  }

  static int& counter() {
    static int value = 0;
    return value;
  }

  std::filesystem::path folder;
  std::shared_ptr<platform::testing::MemoryCredentialStore> credentials =
      std::make_shared<platform::testing::MemoryCredentialStore>();
  std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
};

inline AiProviderConfig entry(std::string id, AiProviderKind kind, std::string endpoint, std::string model = "m") {
  AiProviderConfig config;
  config.id = std::move(id);
  config.kind = kind;
  config.endpoint = std::move(endpoint);
  config.model = std::move(model);
  config.has_key = true;
  config.connection_status = AiConnectionStatus::Connected;
  return config;
}

// A whole answer of the family whose text is `text`. Before it is sent, "<lone>" in the body
// becomes the escape of a lone surrogate and "<cut>" a character cut after its first byte, as a
// server that cut a surrogate pair or a character sends them. `at_length_limit`: the answer says
// that the provider stopped it at its length limit.
inline std::string whole_answer(AiFamily family, std::string_view text, bool at_length_limit = false) {
  std::string quoted;
  json::append_json_string(quoted, text);
  std::string body;
  switch (family) {
    case AiFamily::open_ai:
      body = R"({"choices":[{"message":{"role":"assistant","content":)" + quoted + "}" +
             (at_length_limit ? R"(,"finish_reason":"length")" : "") + "}]}";
      break;
    case AiFamily::anthropic:
      body = R"({"content":[{"type":"text","text":)" + quoted + "}]" +
             (at_length_limit ? R"(,"stop_reason":"max_tokens")" : "") + "}";
      break;
    case AiFamily::gemini:
      body = R"({"candidates":[{"content":{"role":"model","parts":[{"text":)" + quoted + "}]}" +
             (at_length_limit ? R"(,"finishReason":"MAX_TOKENS")" : "") + "}]}";
      break;
  }
  for (const auto& [mark, wire] : {std::pair<std::string_view, std::string_view>{"<lone>", R"(\ud800)"},
                                   std::pair<std::string_view, std::string_view>{"<cut>", "\xC3("}}) {
    for (std::size_t at = body.find(mark); at != std::string::npos; at = body.find(mark, at)) {
      body.replace(at, mark.size(), wire);
    }
  }
  return body;
}

// The value of a JSON text the test wrote itself.
inline json::Value parsed(std::string_view text) { return json::parse_json_value(text).value(); }

}  // namespace norvi::ai::testing
