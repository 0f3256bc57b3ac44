#pragma once

// Chat runs against the fake provider server on the loopback interface, with the real
// workspace, store and history of the tools' test project, and a recorder of the events the
// windows would receive.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ai/chat/chat_events.hpp"
#include "ai/chat/chat_runs.hpp"
#include "ai/providers/tests/provider_test_support.hpp"
#include "ai/testing/fake_provider_server.hpp"
#include "ai/testing/sse_scripts.hpp"
#include "ai/tools/tests/tools_test_support.hpp"

namespace norvi::ai::testing {

struct SentEvent {
  std::string label;  // empty for every window
  std::string name;
  std::string payload;
};

class RecordingEvents final : public ChatEvents {
 public:
  void emit_to(const std::string& label, const std::string& name, const std::string& payload_json) override {
    add({label, name, payload_json});
  }
  void emit_all(const std::string& name, const std::string& payload_json) override { add({"", name, payload_json}); }

  std::vector<SentEvent> all() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The "ai-chat" payloads read as JSON.
  std::vector<json::Value> chat() {
    std::vector<json::Value> out;
    for (const SentEvent& event : all()) {
      if (event.name == kAiChatEvent) out.push_back(parse(event.payload));
    }
    return out;
  }
  // The "type" of every "ai-chat" event, in order.
  std::vector<std::string> types() {
    std::vector<std::string> out;
    for (const json::Value& event : chat()) out.push_back(event.find("type")->as_string());
    return out;
  }
  bool wait_for(const std::function<bool(const std::vector<SentEvent>&)>& done,
                std::chrono::milliseconds within = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, within, [&] { return done(events_); });
  }
  // Waits for an "ai-chat" event of one of the terminal types.
  bool wait_for_end(std::chrono::milliseconds within = std::chrono::seconds(20)) {
    return wait_for([](const std::vector<SentEvent>& events) {
      for (const SentEvent& event : events) {
        if (event.name != kAiChatEvent) continue;
        for (std::string_view end : {"\"type\":\"completed\"", "\"type\":\"failed\"", "\"type\":\"cancelled\""}) {
          if (event.payload.find(end) != std::string::npos) return true;
        }
      }
      return false;
    }, within);
  }
  bool wait_for_type(std::string_view type, std::chrono::milliseconds within = std::chrono::seconds(20)) {
    const std::string needle = "\"type\":\"" + std::string(type) + "\"";
    return wait_for([&](const std::vector<SentEvent>& events) {
      for (const SentEvent& event : events) {
        if (event.payload.find(needle) != std::string::npos) return true;
      }
      return false;
    }, within);
  }

 private:
  void add(SentEvent event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SentEvent> events_;
};

// The answer text of the run: its "textDelta" texts joined.
inline std::string answer_text(const std::vector<json::Value>& events) {
  std::string out;
  for (const json::Value& event : events) {
    if (event.find("type")->as_string() == "textDelta") out += event.find("text")->as_string();
  }
  return out;
}

// The pieces of a text joined.
inline std::string joined_pieces(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) out += piece;
  return out;
}

class ChatTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    AiStateOptions options = fixture_.options();
    options.token_endpoints.replaced[AiProviderKind::OpenAi] = server_.base_url("/oauth/token");
    configure(options);
    config_ = load_ai_state(options);
  }
  // A suite's own changes to the AI state's options.
  virtual void configure(AiStateOptions&) {}
  void TearDown() override {
    chats_.shutdown();
    server_.stop();
    ToolsTest::TearDown();
  }

  // A provider of the kind on the fake server, with its secret stored.
  AiProviderConfig add_provider(AiProviderKind kind, std::string_view secret = "sk-test", bool allow_edits = true) {
    const std::string path = kind == AiProviderKind::Gemini ? "/v1beta" : "/v1";
    AiProviderConfig provider = entry("p1", kind, server_.base_url(path), "model-1");
    provider.always_allow_editing = allow_edits;
    EXPECT_TRUE(config_->upsert(provider).ok());
    if (!secret.empty()) fixture_.put_secret("p1", secret);
    return provider;
  }

  // The next answer streams "Thinking" in OpenAI's form and then holds its connection open: the
  // run waits for a chunk that does not come.
  void answer_thinking_then_hold() {
    ScriptedAnswer held = streamed_answer(sse_blocks({R"({"choices":[{"delta":{"content":"Thinking"}}]})"}));
    held.hold_open = true;
    server_.answer(held);
  }

  Result<std::string> start(std::string_view message = "Hello", std::string_view window = "main") {
    return chats_.start(ChatJobServices{config_, tools_, events_},
                        ChatStart{std::string(window), "conv-1", "p1", std::string(message), parse("{}")});
  }
  // Starts a run and waits for its end; the run's "ai-chat" events.
  std::vector<json::Value> run_to_end(std::string_view message = "Hello") {
    Result<std::string> id = start(message);
    EXPECT_TRUE(id.ok()) << (id ? "" : id.message());
    EXPECT_TRUE(events_->wait_for_end());
    EXPECT_TRUE(chats_.wait_window_idle("main", std::chrono::seconds(10)));
    return events_->chat();
  }
  // The request bodies the server received, read as JSON.
  std::vector<json::Value> bodies() {
    std::vector<json::Value> out;
    for (const ReceivedRequest& request : server_.received()) out.push_back(parse(request.body));
    return out;
  }

  FakeProviderServer server_;
  ProviderFixture fixture_;
  std::shared_ptr<AiConfigState> config_;
  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  ChatRunRegistry chats_;
};

}  // namespace norvi::ai::testing
