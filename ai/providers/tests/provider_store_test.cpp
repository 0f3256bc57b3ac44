/*
 * Drives the provider list through saving, disconnecting, attention marks and reloading, and
 * compares three places: the snapshot in memory, the JSON file on disk and the credential store.
 * Tests that need a state build their own ProviderFixture, so folder and secrets start empty.
 * Calling load() again stands for a restart: it reads the file into a separate state that shares
 * the fixture's credential store and log. Failures are injected by setting fail_write on the
 * credential store or by BlockedList, which makes the list's folder unusable. After a failed call,
 * memory, file and secrets have to be what they were before it.
 */
#include "ai/providers/provider_store.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <vector>

#include "ai/providers/tests/provider_test_support.hpp"
#include "platform/files.hpp"
#include "platform/testing/read_file.hpp"

namespace norvi::ai {
namespace {

using testing::entry;
using testing::ProviderFixture;

// For files that have to exist, since the result is unwrapped without a check; tests about a
// missing file ask std::filesystem::exists instead.
std::string file_text(const std::filesystem::path& file) { return platform::testing::read_file(file).value(); }

// The fixture creates its base folder but not the "config" folder below it, so the parent is made
// first. Binary mode keeps the bytes as given, which the exact text comparisons rely on. The
// stream is a temporary, so it is flushed and closed when the statement ends.
void write_text(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(ProviderStore, EndpointsAreTrimmedAndFallBackToTheKindsDefault) {
  struct Case {
    AiProviderKind kind;
    std::string given;
    std::string expected;
  };
  const Case cases[] = {
      {AiProviderKind::OpenAi, "  https://example.test/v1//  ", "https://example.test/v1"},
      {AiProviderKind::OpenAi, "   ", "https://api.openai.com/v1"},
      {AiProviderKind::Anthropic, "///", "https://api.anthropic.com/v1"},
      {AiProviderKind::Gemini, "", "https://generativelanguage.googleapis.com/v1beta"},
      {AiProviderKind::Ollama, "\t", "http://localhost:11434/v1"},
      {AiProviderKind::Azure, " / ", ""},
      {AiProviderKind::OpenAiCompatible, "//", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(default_endpoint(c.kind, c.given), c.expected) << c.given;
}

TEST(ProviderStore, SavingStoresTheKeyOnlyInTheCredentialStoreAndWritesTheFile) {
  ProviderFixture fixture;
  auto state = fixture.load();
  // The entry starts without a key and disconnected, so the "hasKey": true and "connected"
  // expected in the file can come only from the save that was handed a key.
  AiProviderConfig config = entry("p1", AiProviderKind::OpenAi, "  https://x.test/v1/ ");
  config.has_key = false;
  config.connection_status = AiConnectionStatus::Disconnected;
  ASSERT_TRUE(save_provider(*state, config, std::string("sk-canary-1")).ok());
  EXPECT_EQ(fixture.secret("p1").value_or(""), "sk-canary-1");
  const std::string text = file_text(fixture.file());
  // The whole text is compared, which fixes the member order, the two-space indent and the absence
  // of a final newline. The endpoint is written in its trimmed form, without the blanks and the
  // last slash it was given with.
  EXPECT_EQ(text,
            "[\n  {\n    \"id\": \"p1\",\n    \"kind\": \"openAi\",\n    \"endpoint\": \"https://x.test/v1\",\n"
            "    \"model\": \"m\",\n    \"hasKey\": true,\n    \"authMethod\": \"apiKey\",\n"
            "    \"connectionStatus\": \"connected\",\n    \"alwaysAllowEditing\": false,\n"
            "    \"alwaysAllowDestructiveActions\": false\n  }\n]");
  EXPECT_EQ(text.find("sk-canary"), std::string::npos);
  // The list survives a restart.
  EXPECT_EQ(fixture.load()->snapshot(), state->snapshot());
}

TEST(ProviderStore, UsableCredentialRules) {
  struct Case {
    AiProviderKind kind;
    AiAuthMethod method;
    bool has_key;
    AiConnectionStatus status;
    std::optional<std::string> key;
    bool saved;
  };
  // An empty key counts as no key, while a single space counts as one. With OAuth, has_key is not
  // enough: a Disconnected entry is refused and a NeedsAttention one is taken. With an API key,
  // has_key alone is enough, even when the status is Disconnected.
  const Case cases[] = {
      {AiProviderKind::Ollama, AiAuthMethod::ApiKey, false, AiConnectionStatus::Disconnected, std::nullopt, true},
      {AiProviderKind::OpenAi, AiAuthMethod::ApiKey, false, AiConnectionStatus::Disconnected, std::nullopt, false},
      {AiProviderKind::OpenAi, AiAuthMethod::ApiKey, false, AiConnectionStatus::Disconnected, std::string(), false},
      {AiProviderKind::OpenAi, AiAuthMethod::ApiKey, false, AiConnectionStatus::Disconnected, std::string(" "), true},
      {AiProviderKind::Gemini, AiAuthMethod::OAuth, true, AiConnectionStatus::Disconnected, std::nullopt, false},
      {AiProviderKind::Gemini, AiAuthMethod::OAuth, true, AiConnectionStatus::NeedsAttention, std::nullopt, true},
      {AiProviderKind::Anthropic, AiAuthMethod::ApiKey, true, AiConnectionStatus::Disconnected, std::nullopt, true},
  };
  for (const Case& c : cases) {
    // A fixture for each row, because the checks below ask whether a file or a secret exists at
    // all; one left by an earlier row would blur the answer.
    ProviderFixture fixture;
    auto state = fixture.load();
    AiProviderConfig config = entry("p", c.kind, "");
    config.auth_method = c.method;
    config.has_key = c.has_key;
    config.connection_status = c.status;
    const Status saved = save_provider(*state, config, c.key);
    EXPECT_EQ(saved.ok(), c.saved) << static_cast<int>(c.kind) << " " << c.has_key;
    if (!saved.ok()) {
      EXPECT_EQ(saved.message(), kUsableCredentialRequired);
      EXPECT_FALSE(std::filesystem::exists(fixture.file()));
      EXPECT_TRUE(state->snapshot().empty());
    }
    // Checked for refused rows too. The rows with has_key set and no key given are saved although
    // the credential store holds nothing for them: the rule goes by the entry's flag and does not
    // look the secret up.
    EXPECT_EQ(fixture.secret("p").has_value(), c.key.has_value() && !c.key->empty());
  }
}

TEST(ProviderStore, AFailedKeyStoreChangesNothing) {
  ProviderFixture fixture;
  auto state = fixture.load();
  fixture.credentials->fail_write = "keyring locked";
  // entry() sets has_key, so this save would pass the credential rule even without a key. What
  // stops it is the store's refusal, whose text is passed on unchanged.
  const Status saved = save_provider(*state, entry("p", AiProviderKind::OpenAi, ""), std::string("k"));
  EXPECT_EQ(saved.message(), "keyring locked");
  EXPECT_TRUE(state->snapshot().empty());
  EXPECT_FALSE(std::filesystem::exists(fixture.file()));
}

// The list's folder taken by a file while it is in place: every write of the list fails, and
// the file written before is kept aside and put back afterwards.
class BlockedList {
 public:
  // The folder must exist already, so a save has to have succeeded before; otherwise the rename
  // throws. With a plain file at the folder's path, neither the list nor a temporary file beside
  // it can be created.
  explicit BlockedList(const ProviderFixture& fixture)
      : folder_(fixture.file().parent_path()), aside_(folder_.string() + ".aside") {
    std::filesystem::rename(folder_, aside_);
    write_text(folder_, "a file where the folder was");
  }
  // The blocking file has to go first, since a directory cannot be renamed onto a regular file.
  ~BlockedList() {
    std::filesystem::remove(folder_);
    std::filesystem::rename(aside_, folder_);
  }

 private:
  // Declared before aside_, whose initialiser reads it; members are initialised in the order of
  // declaration.
  std::filesystem::path folder_;
  std::filesystem::path aside_;
};

// Replacing a provider saves the new one first; when that fails, the old one keeps its entry and
// its key, and the new key is not left behind.
TEST(ProviderStore, AFailedSaveKeepsTheProviderBeforeItWorking) {
  enum class Failure { CredentialStore, ListWrite };
  struct Case {
    std::string name;
    std::string new_id;
    Failure failure;
  };
  // The last row saves under the id that is already stored. Removing the new key after the failure
  // would not be enough there, because the old key lived under the same id and has to be back.
  const std::vector<Case> cases{
      {"credential store refuses the new key", "p2", Failure::CredentialStore},
      {"list cannot be written", "p2", Failure::ListWrite},
      {"list cannot be written for a new key of the same entry", "p1", Failure::ListWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProviderFixture fixture;
    auto state = fixture.load();
    const AiProviderConfig old_entry = entry("p1", AiProviderKind::OpenAi, "https://old.test");
    ASSERT_TRUE(save_provider(*state, old_entry, std::string("old-key")).ok());
    const std::vector<AiProviderConfig> before = state->snapshot();
    const std::string file_before = file_text(fixture.file());

    // Declared outside the block so that the status outlives BlockedList, whose destructor puts
    // the folder back before the file is read again below.
    Status saved;
    {
      std::optional<BlockedList> blocked;
      if (c.failure == Failure::ListWrite) blocked.emplace(fixture);
      if (c.failure == Failure::CredentialStore) fixture.credentials->fail_write = "keyring locked";
      saved = save_provider(*state, entry(c.new_id, AiProviderKind::Anthropic, "https://new.test"),
                            std::string("new-key"));
      fixture.credentials->fail_write.reset();
    }
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(state->snapshot(), before);
    EXPECT_EQ(fixture.secret("p1").value_or("none"), "old-key");
    // In the row that reuses "p1", the secret under the new id is the old key, so its absence can
    // be asked only for a different id.
    if (c.new_id != "p1") {
      EXPECT_FALSE(fixture.secret(c.new_id).has_value());
    }
    EXPECT_EQ(file_text(fixture.file()), file_before);
    EXPECT_EQ(fixture.load()->snapshot(), before);
  }
}

TEST(ProviderStore, ADisconnectThatCannotWriteTheListKeepsTheKey) {
  ProviderFixture fixture;
  auto state = fixture.load();
  ASSERT_TRUE(save_provider(*state, entry("p1", AiProviderKind::OpenAi, ""), std::string("old-key")).ok());
  const std::vector<AiProviderConfig> before = state->snapshot();
  {
    BlockedList blocked(fixture);
    EXPECT_FALSE(disconnect_provider(*state, "p1").ok());
    // Marking writes the list as well, so it fails under the same block and must leave the status
    // in memory as it was.
    EXPECT_FALSE(state->mark_needs_attention("p1").ok());
  }
  EXPECT_EQ(state->snapshot(), before);
  EXPECT_EQ(fixture.secret("p1").value_or("none"), "old-key");
  // With the folder back, the same call on the same state succeeds, so the failed attempt left the
  // entry in a condition to be disconnected.
  ASSERT_TRUE(disconnect_provider(*state, "p1").ok());
  EXPECT_FALSE(fixture.secret("p1").has_value());
}

TEST(ProviderStore, ReplaceAppendMarkAndDisconnectWorkOnTheFirstEntryOfAnId) {
  ProviderFixture fixture;
  const AiProviderConfig a = entry("a", AiProviderKind::OpenAi, "https://a.test");
  const AiProviderConfig dup = entry("a", AiProviderKind::Gemini, "https://dup.test");
  const AiProviderConfig b = entry("b", AiProviderKind::Anthropic, "https://b.test");
  // Written straight to the file, because save_provider replaces an entry whose id is known and so
  // could not produce the second "a". The order puts the duplicate at index 2, behind "b".
  write_text(fixture.file(), records::write_ai_providers({a, b, dup}));
  auto state = fixture.load();
  ASSERT_EQ(state->snapshot().size(), 3u);

  AiProviderConfig changed = a;
  changed.model = "new";
  ASSERT_TRUE(save_provider(*state, changed, std::nullopt).ok());
  EXPECT_EQ(state->snapshot()[0].model, "new");
  EXPECT_EQ(state->snapshot()[2].endpoint, "https://dup.test");

  ASSERT_TRUE(state->mark_needs_attention("a").ok());
  EXPECT_EQ(state->snapshot()[0].connection_status, AiConnectionStatus::NeedsAttention);
  EXPECT_EQ(state->snapshot()[2].connection_status, AiConnectionStatus::Connected);
  EXPECT_EQ(state->mark_needs_attention("zzz").message(), kProviderNotFound);

  // An id not in the list is appended, which makes the order a, b, duplicate a, c.
  ASSERT_TRUE(save_provider(*state, entry("c", AiProviderKind::OpenAi, ""), std::nullopt).ok());
  EXPECT_EQ(state->snapshot().back().id, "c");

  fixture.put_secret("a", "secret");
  ASSERT_TRUE(disconnect_provider(*state, "a").ok());
  EXPECT_FALSE(fixture.secret("a").has_value());
  // Four entries stood in the list before the disconnect, so two left means that both entries with
  // id "a" went. Saving and marking touched only the first of them.
  ASSERT_EQ(state->snapshot().size(), 2u);
  EXPECT_EQ(state->snapshot()[0].id, "b");
  // An unknown id still rewrites the file and succeeds.
  ASSERT_TRUE(disconnect_provider(*state, "never").ok());
  EXPECT_EQ(fixture.load()->snapshot(), state->snapshot());

  ASSERT_TRUE(disconnect_provider(*state, "b").ok());
  ASSERT_TRUE(disconnect_provider(*state, "c").ok());
  // Removing the last entry writes an empty array; the file itself stays.
  EXPECT_EQ(file_text(fixture.file()), "[]");
}

TEST(ProviderStore, AnUnreadableFileReadsAsEmptyAndIsKeptAsideBeforeTheNextSave) {
  ProviderFixture fixture;
  const std::string broken = R"([{"id":"a","kind":"openAi","endpoint":"","model":""}])";  // no "hasKey"
  write_text(fixture.file(), broken);
  auto state = fixture.load();
  EXPECT_TRUE(state->snapshot().empty());
  // Loading alone neither changes the file nor logs; the copy is made when a save is about to
  // replace the content.
  EXPECT_EQ(file_text(fixture.file()), broken);
  EXPECT_TRUE(fixture.log->lines.empty());

  ASSERT_TRUE(save_provider(*state, entry("b", AiProviderKind::Ollama, ""), std::nullopt).ok());
  std::filesystem::path corrupt = fixture.file();
  // Appends to the file name, where operator/ would add a path component.
  corrupt += ".corrupt";
  EXPECT_EQ(file_text(corrupt), broken);
  ASSERT_EQ(fixture.log->lines.size(), 1u);
  EXPECT_NE(fixture.log->lines[0].find("ai-providers.json.corrupt"), std::string::npos);
  EXPECT_EQ(fixture.load()->snapshot().size(), 1u);
  // No temporary file stays beside it.
  for (const auto& item : std::filesystem::directory_iterator(fixture.file().parent_path())) {
    EXPECT_FALSE(platform::is_atomic_write_temp_name(item.path().filename().string()));
  }
}

TEST(ProviderStore, MissingOptionalMembersReadAsDefaults) {
  ProviderFixture fixture;
  // The unknown member "x" and the blank after the array are tolerated. The status default does
  // not follow from hasKey: the entry has a key and still reads as Disconnected.
  write_text(fixture.file(), R"([{"id":"a","kind":"azure","endpoint":"e","model":"","hasKey":true,"x":1}] )");
  const auto providers = fixture.load()->snapshot();
  ASSERT_EQ(providers.size(), 1u);
  EXPECT_EQ(providers[0].auth_method, AiAuthMethod::ApiKey);
  EXPECT_EQ(providers[0].connection_status, AiConnectionStatus::Disconnected);
}

TEST(ProviderStore, WithoutAConfigurationFolderWritesFail) {
  ProviderFixture fixture;
  AiStateOptions options = fixture.options();
  options.file.reset();
  auto state = load_ai_state(options);
  // Ollama needs no credential, so the missing path is what refuses this save.
  EXPECT_EQ(save_provider(*state, entry("a", AiProviderKind::Ollama, ""), std::nullopt).message(), kNoConfigFolder);
}

TEST(ProviderStore, ProviderOrDefault) {
  ProviderFixture fixture;
  auto state = fixture.load();
  ASSERT_TRUE(save_provider(*state, entry("a", AiProviderKind::Anthropic, ""), std::nullopt).ok());
  // A known id wins over the kind asked for: the stored Anthropic entry comes back although OpenAi
  // was requested.
  EXPECT_EQ(provider_or_default(*state, AiProviderKind::OpenAi, std::string("a")).kind, AiProviderKind::Anthropic);
  const AiProviderConfig fresh = provider_or_default(*state, AiProviderKind::Gemini, std::nullopt);
  EXPECT_EQ(fresh.id.size(), 12u);
  EXPECT_EQ(fresh.model, "gemini-2.0-flash");
  EXPECT_EQ(fresh.endpoint, "https://generativelanguage.googleapis.com/v1beta");
  EXPECT_EQ(fresh.auth_method, AiAuthMethod::OAuth);
  EXPECT_FALSE(fresh.has_key);
  // The fresh entry is only returned, not added; the list still holds just the saved one.
  EXPECT_EQ(state->snapshot().size(), 1u);
}

}  // namespace
}  // namespace norvi::ai
