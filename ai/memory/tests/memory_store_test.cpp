// The memory store's files on real project folders, byte for byte.

#include "ai/memory/memory_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

TEST_F(MemoryStoreTest, AFailedRenameLeavesTheTemporaryFileBesideTheUnchangedTarget) {
  // A folder in the place of the handbook makes its rename fail.
  fs::create_directories(memories() / "MEMORY.md" / "inside");
  Status written = write_memory_facts(root_, "- fact\n");
  ASSERT_FALSE(written);
  EXPECT_THAT(written.message(), ::testing::StartsWith("rename " + (memories() / "MEMORY.md").string() + ": "));
  EXPECT_EQ(read_bytes(memories() / "MEMORY.tmp"), "- fact\n");
  EXPECT_TRUE(fs::is_directory(memories() / "MEMORY.md" / "inside"));
}

TEST_F(MemoryStoreTest, AFolderThatCannotBeCreatedIsNamed) {
  write_bytes(root_ / ".norvi", "a file where the folder goes");
  Status made = ensure_memory_dirs(root_);
  ASSERT_FALSE(made);
  EXPECT_THAT(made.message(), ::testing::StartsWith("create memories dir " + memories().string() + ": "));
}

}  // namespace
}  // namespace norvi::ai::testing
