// The memory store's files on real project folders, byte for byte.

#include "ai/memory/memory_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "ai/conversations/tests/support.hpp"

namespace norvi::ai::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

class MemoryStoreTest : public ProjectFolderTest {};

TEST_F(MemoryStoreTest, AProjectWithoutMemoryReadsEmptyAndCreatesNothing) {
  Result<MemoryState> state = read_memory_state(root_);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->schema_version, 1u);
  EXPECT_TRUE(state->extracted.empty());
  EXPECT_FALSE(state->dirty_for_consolidate);
  EXPECT_EQ(*read_memory_summary(root_), "");
  EXPECT_EQ(*read_memory_facts(root_), "");
  EXPECT_FALSE(fs::exists(root_ / ".norvi"));
}

TEST_F(MemoryStoreTest, TheStateIsWrittenInItsExactLayout) {
  write_bytes(memories() / "state.json", R"({"extracted": {"b": ["skipped_short", "1"]}, "other": 1})");
  ASSERT_TRUE(record_memory_extraction(root_, "a", "extracted"));
  Result<MemoryState> state = read_memory_state(root_);
  ASSERT_TRUE(state) << state.message();
  const std::string at = state->extracted.at("a").at;
  EXPECT_THAT(at, MatchesRegex("[1-9][0-9]*"));
  EXPECT_EQ(read_bytes(memories() / "state.json"), "{\n  \"schemaVersion\": 1,\n  \"extracted\": {\n    \"a\": {\n"
                                                   "      \"status\": \"extracted\",\n      \"at\": \"" + at +
                                                   "\"\n    },\n    \"b\": {\n      \"status\": \"skipped_short\",\n"
                                                   "      \"at\": \"1\"\n    }\n  },\n  \"dirtyForConsolidate\": true\n}\n");
  EXPECT_THAT(names_in(memories()), ElementsAre("evidence", "state.json"));
}

TEST_F(MemoryStoreTest, OnlyAnExtractionSetsTheMarkAndClearingItWritesOnlyWhenSet) {
  ASSERT_TRUE(record_memory_extraction(root_, "a", "skipped_short"));
  EXPECT_FALSE(read_memory_state(root_)->dirty_for_consolidate);
  const std::string before = read_bytes(memories() / "state.json");
  Result<bool> cleared = update_memory_state(root_);
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(*cleared);
  EXPECT_EQ(read_bytes(memories() / "state.json"), before);
  ASSERT_TRUE(record_memory_extraction(root_, "b", "extracted"));
  ASSERT_TRUE(record_memory_extraction(root_, "c", "skipped_no_signal"));
  EXPECT_TRUE(read_memory_state(root_)->dirty_for_consolidate);
  EXPECT_TRUE(*update_memory_state(root_));
  EXPECT_FALSE(read_memory_state(root_)->dirty_for_consolidate);
}

TEST_F(MemoryStoreTest, AStateThatDoesNotParseFailsWithTheDecodeMessage) {
  for (std::string text : {"", "{\"extracted\": {\"a\": {\"status\": \"x\"}}}", "{} x",
                           "{\"dirtyForConsolidate\": true, \"dirtyForConsolidate\": false}"}) {
    write_bytes(memories() / "state.json", text);
    Result<MemoryState> state = read_memory_state(root_);
    ASSERT_FALSE(state) << text;
    EXPECT_THAT(state.message(), ::testing::StartsWith("memory state decode " + (memories() / "state.json").string() + ": "));
  }
  write_bytes(memories() / "state.json", "[1, {}, true]");
  EXPECT_TRUE(read_memory_state(root_)->dirty_for_consolidate);
}

TEST_F(MemoryStoreTest, TheSummaryIsTrimmedAndCutAt4000Characters) {
  const std::string fits(4000, 's');
  ASSERT_TRUE(write_memory_summary(root_, "\n\n  " + fits + "  \n\n"));
  EXPECT_EQ(read_bytes(memories() / "memory_summary.md"), fits + "\n");
  EXPECT_EQ(*read_memory_summary(root_), fits);
  ASSERT_TRUE(write_memory_summary(root_, fits + "t"));
  const std::string cut = std::string(3980, 's') + "\n\u2026 [truncated]";
  EXPECT_EQ(read_bytes(memories() / "memory_summary.md"), cut + "\n");
  EXPECT_EQ(*read_memory_summary(root_), cut);
}

TEST_F(MemoryStoreTest, EvidenceIsNamedByItsIdWithUnsafeCharactersReplaced) {
  ASSERT_TRUE(write_memory_evidence(root_, "a b/../c", "note"));
  EXPECT_EQ(read_bytes(memories() / "evidence" / "a-b----c.md"), "note");
  Status empty = write_memory_evidence(root_, "", "note");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.message(), "evidence id required");
  EXPECT_THAT(names_in(memories() / "evidence"), ElementsAre("a-b----c.md"));
}

TEST_F(MemoryStoreTest, AFailedWriteLeavesTheTargetAsItWasAndNoTemporaryFile) {
  // A folder in the place of the handbook makes its write fail.
  fs::create_directories(memories() / "MEMORY.md" / "inside");
  Status written = write_memory_facts(root_, "- fact\n");
  ASSERT_FALSE(written);
  EXPECT_THAT(written.message(), ::testing::StartsWith("write " + (memories() / "MEMORY.md").string() + ": "));
  EXPECT_THAT(names_in(memories()), ElementsAre("MEMORY.md", "evidence"));
  EXPECT_TRUE(fs::is_directory(memories() / "MEMORY.md" / "inside"));
}

// Every writer of the memory folder, each with the file it writes.
struct MemoryWriter {
  const char* name;
  fs::path (*file)(const fs::path& root);
  Status (*write)(const fs::path& root);
};
const MemoryWriter kMemoryWriters[] = {
    {"facts", memory_facts_path, [](const fs::path& root) { return write_memory_facts(root, "- fact\n"); }},
    {"summary", memory_summary_path, [](const fs::path& root) { return write_memory_summary(root, "summary"); }},
    {"state", memory_state_path, [](const fs::path& root) { return write_memory_state(root, MemoryState{}); }},
    {"evidence", [](const fs::path& root) { return memory_evidence_dir(root) / "c.md"; },
     [](const fs::path& root) { return write_memory_evidence(root, "c", "note"); }},
};

using MemoryLinkTest = OutsideFolderTest;

TEST_F(MemoryLinkTest, ALinkAtAFileOrAtATemporaryNameIsReplacedNeverWrittenThrough) {
  for (const MemoryWriter& writer : kMemoryWriters) {
    const fs::path file = writer.file(root_);
    fs::path fixed_temp = file;
    fixed_temp.replace_extension(".tmp");
    for (const fs::path& link : {file, fixed_temp}) {
      fs::remove_all(root_ / ".norvi");
      fs::create_directories(file.parent_path());
      fs::create_symlink(outside_ / "victim", link);
      const std::map<std::string, std::string> before = outside_tree();
      Status written = writer.write(root_);
      ASSERT_TRUE(written) << writer.name << " " << link << ": " << written.message();
      EXPECT_EQ(outside_tree(), before) << writer.name << " " << link;
      EXPECT_FALSE(fs::is_symlink(file)) << writer.name;
    }
  }
}

TEST_F(MemoryLinkTest, AMemoryFolderThatLeadsOutsideIsRefused) {
  const std::vector<fs::path> linked_folders = {memories(), memories() / "evidence", root_ / ".norvi"};
  for (const fs::path& folder : linked_folders) {
    for (const MemoryWriter& writer : kMemoryWriters) {
      fs::remove_all(root_ / ".norvi");
      fs::create_directories(folder.parent_path());
      fs::create_symlink(folder == memories() / "evidence" ? outside_ / "evidence" : outside_, folder);
      const std::map<std::string, std::string> before = outside_tree();
      Status written = writer.write(root_);
      EXPECT_EQ(outside_tree(), before) << writer.name << " " << folder;
      ASSERT_FALSE(written) << writer.name << " " << folder;
      EXPECT_THAT(written.message(), HasSubstr("the folder leads outside the project folder"));
    }
  }
}
TEST_F(MemoryStoreTest, AFolderThatCannotBeCreatedIsNamed) {
  write_bytes(root_ / ".norvi", "a file where the folder goes");
  Status made = ensure_memory_dirs(root_);
  ASSERT_FALSE(made);
  EXPECT_THAT(made.message(), ::testing::StartsWith("create memories dir " + memories().string() + ": "));
}

}  // namespace
}  // namespace norvi::ai::testing
