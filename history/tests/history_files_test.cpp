/*
 * Checks the history files on disk: their exact bytes, names and paths, how damaged or missing
 * ones are read, and which files a write removes. The tests put files below the fixture's folder,
 * call the storage functions and look at what is left there. Two helpers make cursor names and
 * texts by hand, so that wrong ones can be made too. In the cursor tests control runs in a fixed
 * order: read the current cursor, then pass its sequence to the write, which stores the next
 * number and clears the origin's older files.
 */
#include "history/files/history_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "history/tests/history_test_support.hpp"

namespace norvi::history {
namespace {

using namespace testing;


// Adds nothing to the fixture; it gives these tests a suite name of their own.
class HistoryFilesTest : public testing::HistoryFolderTest {};


// Takes the sequence as text, not as a number, so that tests can pass a wrong width, a sign or a
// value that overflows.
std::string cursor_name(std::string_view origin, std::string_view sequence, std::string_view id = "cid") {
  return std::string(origin) + "-" + std::string(sequence) + "-" + std::string(id) + ".json";
}

// The operation is pasted in as raw JSON: a string must bring its own quotes, as in "\"op5\"",
// while the default is the literal null. The redo list and the aligned blob are left out, and a
// reader must take them as empty and absent.
std::string cursor_json(std::string_view id, std::uint64_t sequence, std::string_view operation = "null") {
  return "{\"id\":\"" + std::string(id) + "\",\"originId\":\"" + kOrigin + "\",\"sequence\":" +
         std::to_string(sequence) + ",\"operationId\":" + std::string(operation) + ",\"createdAt\":\"1\"}";
}

// --- writing -----------------------------------------------------------------------------

TEST_F(HistoryFilesTest, WriteAtomicCreatesFoldersAndReplacesFiles) {
  // Nothing here makes "a" or "b" beforehand, so the first write has to create both levels; the
  // second one meets an existing file and must replace it.
  const fs::path target = root() / "a" / "b" / "file.json";
  ASSERT_TRUE(write_atomic(target, "first").ok());
  ASSERT_TRUE(write_atomic(target, "second").ok());
  EXPECT_EQ(get(target), "second");
  // Nothing but the target is left in the folder.
  EXPECT_THAT(names_in(target.parent_path()), ElementsAre("file.json"));
}

TEST_F(HistoryFilesTest, WriteAtomicFailures) {
  // A bare file name has an empty parent path, which is refused with a message of its own.
  EXPECT_EQ(outcome_text(write_atomic("file.json", "x")), "cannot write project history: history path has no parent");

  put(root() / "plain", "not a folder");
  const auto under_file = write_atomic(root() / "plain" / "x.json", "x");
  ASSERT_FALSE(under_file.ok());
  EXPECT_EQ(under_file.error().kind(), HistoryErrorKind::write);
  // The folder that could not be made is named, as the project's files are.
  const std::string named = "cannot write project history: cannot access " + (root() / "plain").string() + ": ";
  // Only the start is compared, because the rest is the system's wording for the failure.
  EXPECT_EQ(outcome_text(under_file).substr(0, named.size()), named) << outcome_text(under_file);

  // A file that cannot be written (a folder stands in its place) is named.
  fs::create_directories(root() / "taken.json");
  const auto over_folder = write_atomic(root() / "taken.json", "x");
  const std::string file_named = "cannot write project history: cannot access " + (root() / "taken.json").string() + ": ";
  EXPECT_EQ(outcome_text(over_folder).substr(0, file_named.size()), file_named) << outcome_text(over_folder);
}

TEST_F(HistoryFilesTest, RecordFilesArePrettyWithoutFinalLineFeed) {
  records::HistoryOperation operation{"op1", kOrigin, std::nullopt, "Edit card · A", "b1", "b2", "1700000000000"};
  ASSERT_TRUE(store_history_operation(root() / "op.json", operation).ok());
  // The whole text is compared, so indentation, key order and the missing line feed at the end are
  // part of the format. An absent parent is written as null, and the label's "·" stays as it is
  // instead of becoming an escape.
  EXPECT_EQ(get(root() / "op.json"),
            "{\n  \"id\": \"op1\",\n  \"originId\": \"" + kOrigin +
                "\",\n  \"parentId\": null,\n  \"label\": \"Edit card · A\",\n  \"beforeBlob\": \"b1\",\n"
                "  \"afterBlob\": \"b2\",\n  \"createdAt\": \"1700000000000\"\n}");

  // A cursor without an aligned blob leaves it out but always has "operationId".
  records::HistoryCursor cursor{"c1", kOrigin, 7, std::nullopt, {}, std::nullopt, "5"};
  ASSERT_TRUE(store_history_cursor(root() / "cursor.json", cursor).ok());
  // The sequence is a JSON number while the time is a string, and an empty list stays on one line.
  EXPECT_EQ(get(root() / "cursor.json"), "{\n  \"id\": \"c1\",\n  \"originId\": \"" + kOrigin +
                                             "\",\n  \"sequence\": 7,\n  \"operationId\": null,\n"
                                             "  \"redoOperationIds\": [],\n  \"createdAt\": \"5\"\n}");

  // Checkpoints come out in the byte order of their keys.
  ASSERT_TRUE(store_history_json(root() / "cp.json",
                                 history_checkpoint_value({"k1", kOrigin, std::nullopt, "blob", "9"}))
                  .ok());
  // A checkpoint goes through a generic JSON value, so "createdAt" comes first here, whereas
  // operation and cursor files start with "id".
  EXPECT_EQ(get(root() / "cp.json"), "{\n  \"createdAt\": \"9\",\n  \"id\": \"k1\",\n  \"operationId\": null,\n"
                                     "  \"originId\": \"" + kOrigin + "\",\n  \"projectBlob\": \"blob\"\n}");
}

TEST_F(HistoryFilesTest, RecordFilesReadBack) {
  // Each optional part is set here, so the round trip covers what the cursor above leaves out.
  records::HistoryCursor cursor{"c1", kOrigin, 3, "op", {"r1", "r2"}, "aligned", "5"};
  ASSERT_TRUE(store_history_cursor(root() / "c.json", cursor).ok());
  ASSERT_TRUE(records::history_cursor_from_json(get(root() / "c.json")).ok());
  EXPECT_EQ(*records::history_cursor_from_json(get(root() / "c.json")), cursor);

  records::HistorySnapshotTag tag{"t1", "Draft one", "5", kOrigin, "target", std::nullopt};
  ASSERT_TRUE(store_snapshot_tag(root() / "t.json", tag).ok());
  EXPECT_EQ(read_snapshot_tag_file(root() / "t.json"), tag);
  // A missing tag file reads as no value, not as an error.
  EXPECT_EQ(read_snapshot_tag_file(root() / "missing.json"), std::nullopt);
}

// --- reading -----------------------------------------------------------------------------

TEST_F(HistoryFilesTest, OperationFilesTable) {
  struct Case {
    std::string text;
    bool readable;
    std::optional<std::string> parent;
  };
  const std::string head = "{\"id\":\"o\",\"originId\":\"x\",";
  const std::string blobs = "\"beforeBlob\":\"b\",\"afterBlob\":\"a\",\"createdAt\":\"1\"";
  // An absent parent and a null one read alike, and unknown keys are passed over. The last case
  // cuts the text at 40 characters: 25 of the head, 12 of the label and the first 3 of
  // "beforeBlob" with its quote, so it ends inside a key.
  const std::vector<Case> cases = {
      {head + "\"label\":\"L\"," + blobs + "}", true, std::nullopt},
      {head + "\"parentId\":null,\"label\":\"L\"," + blobs + "}", true, std::nullopt},
      {head + "\"parentId\":\"p\",\"label\":\"L\",\"extra\":[1,{}]," + blobs + "}", true, "p"},
      {head + blobs + "}", false, std::nullopt},                           // no label
      {head + "\"label\":7," + blobs + "}", false, std::nullopt},          // wrong type
      {head + "\"label\":\"L\"," + blobs + "} x", false, std::nullopt},    // trailing text
      {(head + "\"label\":\"L\"," + blobs).substr(0, 40), false, std::nullopt},  // torn
  };
  for (const auto& c : cases) {
    const fs::path path = root() / "op.json";
    put(path, c.text);
    const auto operation = load_history_operation(path);
    ASSERT_EQ(operation.ok(), c.readable) << c.text;
    if (operation.ok()) {
      EXPECT_EQ(operation->parent_id, c.parent);
    } else {
      EXPECT_EQ(operation.error().kind(), HistoryErrorKind::malformed);
      // The message starts with the path, so that a damaged file can be found among many.
      EXPECT_THAT(operation.error().message(), StartsWith(path.string() + ": ")) << c.text;
    }
  }
  const auto missing = load_history_operation(root() / "nothing.json");
  ASSERT_FALSE(missing.ok());
  // A file that is not there gives a read error with the system's reason, unlike the malformed
  // kind above.
  EXPECT_EQ(missing.error().display_text(),
            "cannot read project history: " + (root() / "nothing.json").string() + ": No such file or directory");
}

TEST_F(HistoryFilesTest, CheckpointBlobOnlyFromAString) {
  // The blob is looked up in a generic value, so a wrong type, or a value that is no object, gives
  // no blob instead of an error.
  EXPECT_EQ(checkpoint_project_blob(*json::parse_json_value("{\"projectBlob\":\"abc\"}")), "abc");
  EXPECT_EQ(checkpoint_project_blob(*json::parse_json_value("{\"projectBlob\":5}")), std::nullopt);
  EXPECT_EQ(checkpoint_project_blob(*json::parse_json_value("[1]")), std::nullopt);
}

TEST_F(HistoryFilesTest, FormatMarkerFallsBackAndChecksStrictly) {
  // One case sets the two marker files and expects two answers: a lenient read that gives a number
  // or nothing, and a strict check that can also fail.
  struct Case {
    std::optional<std::string> v3;
    std::optional<std::string> v2;
    std::optional<std::uint32_t> read;
    std::string checked;  // the version, "none", or the error's display text
  };
  // The first marker wins when it holds a usable number, even if the second names a higher one: 2
  // against 3 gives 2. A version given as a string does not count, so the second marker is used.
  // Version 4 is still read as 4, but the check refuses it. Torn text reads as nothing, while the
  // check reports it.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt, "none"},
      {"{\"version\": 3}", std::nullopt, 3, "3"},
      {"{\"version\": 2}", "{\"version\": 3}", 2, "2"},
      {"{\"version\": \"3\"}", "{\"version\": 2}", 2, "2"},
      {"{\"version\": 4}", std::nullopt, 4,
       "project history is malformed: unsupported history format version 4"},
      {"{\"vers", std::nullopt, std::nullopt, "project history is malformed: "},
      {std::nullopt, "{\"version\": 2}", 2, "2"},
  };
  for (const auto& c : cases) {
    // Markers left from the case before would otherwise stand in for the ones this case leaves
    // out.
    fs::remove_all(history_dir(root()));
    if (c.v3) put(history_dir(root()) / "format-v3.json", *c.v3);
    if (c.v2) put(history_dir(root()) / "format-v2.json", *c.v2);
    EXPECT_EQ(read_history_format(root()), c.read);
    const auto checked = check_history_format(root());
    const std::string text =
        !checked.ok() ? checked.error().display_text() : (*checked ? std::to_string(**checked) : "none");
    // Only the start is matched, since the text after "malformed: " for a torn marker is not fixed
    // here.
    EXPECT_THAT(text, StartsWith(c.checked)) << c.v3.value_or("-");
  }
}

// --- listing -----------------------------------------------------------------------------

TEST_F(HistoryFilesTest, ListingTakesJsonNamesOnly) {
  const fs::path ops = history_operations_dir(root());
  EXPECT_TRUE(list_dir_entries(ops)->empty());  // missing folder
  // The ending must be exactly ".json": other case, or more text after it, keeps a name out. The
  // content "{" is broken on purpose, for the last check of this test.
  for (const char* name : {"notes.txt", "x.JSON", ".abc.tmp", "x.json", "y.json.tmp-123"}) put(ops / name, "{");
  fs::create_directories(ops / "dir.json");
  // The order of a folder listing is not fixed, so the names are sorted before they are compared.
  auto listed = *list_dir_entries(ops);
  std::vector<std::string> names;
  for (const auto& path : listed) names.push_back(path.filename().string());
  std::sort(names.begin(), names.end());
  // The listing goes by name alone, so the folder "dir.json" is in it; reading the operations
  // below then has to skip it as well.
  EXPECT_THAT(names, ElementsAre("dir.json", "x.json"));
  EXPECT_TRUE(list_dir_entries(ops / "notes.txt")->empty());  // a plain file
  EXPECT_TRUE(list_operations(root())->empty());              // x.json is malformed: skipped
}

// Times are compared as numbers: as text "10000000000000" would come before "5", and "+7" counts
// as 7. Times that are no numbers sort last.
TEST_F(HistoryFilesTest, OperationsNewestFirstByNumericTime) {
  const fs::path ops = history_operations_dir(root());
  for (const auto& [id, time] : std::vector<std::pair<std::string, std::string>>{
           {"five", "5"}, {"plus", "+7"}, {"abc", "abc"}, {"empty", ""}, {"big", "10000000000000"}}) {
    records::HistoryOperation operation{id, kOrigin, std::nullopt, "L", "b", "a", time};
    // All the names carry the same "1" in the place of the time, so the order can only come from
    // the records.
    ASSERT_TRUE(store_history_operation(ops / (kOrigin + "-1-" + id + ".json"), operation).ok());
  }
  // "abc" and "empty" tie, and a tie keeps the order of the listing. That order is up to the file
  // system, so the expected one is taken from a listing made here.
  const auto listed = *list_dir_entries(ops);
  std::vector<std::string> zero_order;  // abc and empty keep the listing's order
  for (const auto& path : listed) {
    const auto name = path.filename().string();
    if (name.ends_with("-abc.json")) zero_order.push_back("abc");
    if (name.ends_with("-empty.json")) zero_order.push_back("empty");
  }
  std::vector<std::string> ids;
  for (const auto& operation : *list_operations(root())) ids.push_back(operation.id);
  // Stops here on a wrong count, as the ranges below reach three elements in.
  ASSERT_EQ(ids.size(), 5U);
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3), (std::vector<std::string>{"big", "plus", "five"}));
  EXPECT_EQ(std::vector<std::string>(ids.begin() + 3, ids.end()), zero_order);
}

TEST_F(HistoryFilesTest, TagsListedWhenReadable) {
  EXPECT_TRUE(list_snapshot_tags(root())->empty());  // no "tags" folder
  const auto path = snapshot_tag_file_path(root(), "t1");
  ASSERT_TRUE(path.ok());
  ASSERT_TRUE(store_snapshot_tag(*path, {"t1", "One", "1", kOrigin, "blob", "a note"}).ok());
  // One torn tag must not cost the others: it is left out and the list still succeeds.
  put(history_tags_dir(root()) / "torn.json", "{\"id\":\"t2\",\"na");
  const auto tags = *list_snapshot_tags(root());
  ASSERT_EQ(tags.size(), 1U);
  EXPECT_EQ(tags[0].note, "a note");
}

// --- names and ids -----------------------------------------------------------------------

TEST_F(HistoryFilesTest, FileNamesCarryOriginMillisAndId) {
  FixedClock clock(1700000000123);
  // The clock is declared before the object that installs it, and so is destroyed after it.
  ScopedHistoryClock scoped(clock);
  EXPECT_EQ(*operation_file_path(root(), kOrigin, "op"), history_operations_dir(root()) / (kOrigin + "-1700000000123-op.json"));
  EXPECT_EQ(*checkpoint_file_path(root(), kOrigin, "cp"),
            history_checkpoints_dir(root()) / (kOrigin + "-1700000000123-cp.json"));
  // A cursor's name has its sequence where the others have the time. It is padded to 20 digits,
  // the width of the largest 64-bit number, so the names sort as their numbers do.
  EXPECT_EQ(*cursor_file_name(kOrigin, 7, "c"), cursor_name(kOrigin, "00000000000000000007", "c"));
  EXPECT_EQ(history_timestamp_now(), "1700000000123");

  // Ids that would leave their folder never become names.
  for (const char* bad : {"", "../x", "a/b", "a.b", "a b", "ü"}) {
    // The refused id is quoted in the message. A dot, a space and a letter outside ASCII are
    // refused too, not only the separators.
    EXPECT_EQ(outcome_text(operation_file_path(root(), kOrigin, bad)),
              std::string("cannot write project history: invalid history id \"") + bad + "\"");
    EXPECT_FALSE(snapshot_tag_file_path(root(), bad).ok());
    // Here the bad text stands in the origin's place, which is held to the same rule as the id.
    EXPECT_FALSE(cursor_file_name(bad, 1, "c").ok());
  }
}

TEST_F(HistoryFilesTest, MillisTextRoundTrip) {
  // A leading plus and leading zeros are accepted; a minus, a fraction, a date or no digits at all
  // give no value.
  EXPECT_EQ(parse_unix_millis("+7"), UnixMillis{7});
  EXPECT_EQ(parse_unix_millis("0012"), UnixMillis{12});
  for (const char* bad : {"", "+", "-1", "1.5", "abc", "2023-01-01T00:00:00Z",
                          "340282366920938463463374607431768211456"}) {  // 2^128
    EXPECT_EQ(parse_unix_millis(bad), std::nullopt) << bad;
  }
  // All bits set is the largest value, 2^128 - 1. Its text must read back, while the number one
  // higher is refused above.
  const UnixMillis max = ~UnixMillis{0};
  EXPECT_EQ(unix_millis_text(max), "340282366920938463463374607431768211455");
  EXPECT_EQ(parse_unix_millis(unix_millis_text(max)), max);
  EXPECT_EQ(unix_millis_text(0), "0");
}

// --- cursors -----------------------------------------------------------------------------

TEST_F(HistoryFilesTest, CursorNamesThatBelongToTheOrigin) {
  struct Case {
    std::string name;
    std::optional<std::uint64_t> sequence;
  };
  // The sequence part must be exactly 20 characters, and a plus sign counts as one of them. The
  // largest 64-bit number is accepted and the next one gives no value instead of wrapping round.
  // An empty id does no harm to the sequence.
  const std::vector<Case> cases = {
      {cursor_name(kOrigin, "00000000000000000007"), 7},
      {cursor_name(kOrigin, "+0000000000000000007"), 7},
      {cursor_name(kOrigin, "18446744073709551615"), 18446744073709551615ULL},
      {cursor_name(kOrigin, "18446744073709551616"), std::nullopt},  // overflow
      {cursor_name(kOrigin, "0000000000000000007"), std::nullopt},   // 19 digits
      {cursor_name(kOrigin, "000000000000000000007"), std::nullopt}, // 21 digits
      {cursor_name(kOrigin, "0000000000000000000a"), std::nullopt},
      {cursor_name(kOther, "00000000000000000007"), std::nullopt},
      {kOrigin + "-00000000000000000007-.json", 7},
      {kOrigin + "-00000000000000000007-c.JSON", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cursor_file_sequence(c.name, kOrigin), c.sequence) << c.name;
}

TEST_F(HistoryFilesTest, CurrentCursorIsTheOriginsGreatestAndWritingSupersedesIt) {
  const fs::path cursors = history_cursors_dir(root());
  put(cursors / cursor_name(kOrigin, "00000000000000000003", "c3"), cursor_json("c3", 3));
  put(cursors / cursor_name(kOrigin, "00000000000000000005", "c5"), cursor_json("c5", 5, "\"op5\""));
  put(cursors / cursor_name(kOther, "00000000000000000009", "c9"), cursor_json("c9", 9));
  put(cursors / cursor_name(kOrigin, "0000000000000000009", "short"), "{");  // not a cursor name: left alone

  // "c5" wins with 5 over 3. The 9 of the other origin does not count, nor does the 9 in the name
  // that is one digit short.
  const auto current = read_current_cursor(kOrigin, root());
  ASSERT_TRUE(current.ok()) << outcome_text(current);
  EXPECT_EQ(current->id, "c5");
  EXPECT_EQ(current->operation_id, "op5");
  EXPECT_TRUE(current->redo_operation_ids.empty());
  EXPECT_EQ(current->aligned_blob, std::nullopt);

  // The sequence passed in is the one to supersede: 5 goes in and 6 is stored.
  const auto written = write_cursor(kOrigin, root(), current->sequence, "op6", {"r"}, std::nullopt);
  ASSERT_TRUE(written.ok()) << outcome_text(written);
  EXPECT_EQ(written->sequence, 6U);
  // "c3" and "c5" are gone after the write. The other origin's cursor and the name that does not
  // fit stay, so the clean-up touches only names that belong to this origin.
  std::vector<std::string> expected = {cursor_name(kOrigin, "0000000000000000009", "short"),
                                       cursor_name(kOrigin, "00000000000000000006", written->id),
                                       cursor_name(kOther, "00000000000000000009", "c9")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(cursors), expected);
  // What the write returned must be what a later read finds, with the generated id and time.
  EXPECT_EQ(*read_current_cursor(kOrigin, root()), *written);
}

TEST_F(HistoryFilesTest, FreshCursorWhenTheOriginHasNone) {
  const auto fresh = read_current_cursor(kOrigin, root());
  ASSERT_TRUE(fresh.ok());
  // 0 means that nothing is stored yet; the first write then makes number 1.
  EXPECT_EQ(fresh->sequence, 0U);
  EXPECT_EQ(fresh->origin_id, kOrigin);
  EXPECT_EQ(fresh->operation_id, std::nullopt);
  EXPECT_FALSE(fs::exists(history_cursors_dir(root())));  // not written
  EXPECT_EQ(write_cursor(kOrigin, root(), fresh->sequence, std::nullopt, {}, std::nullopt)->sequence, 1U);
}

TEST_F(HistoryFilesTest, TornCursorIsSkippedWithoutLosingTheSequence) {
  const fs::path cursors = history_cursors_dir(root());
  put(cursors / cursor_name(kOrigin, "00000000000000000004", "c4"), cursor_json("c4", 4, "\"op4\""));
  // The name is whole but only the first 30 characters of the content are there, as after a write
  // that broke off.
  put(cursors / cursor_name(kOrigin, "00000000000000000005", "c5"), cursor_json("c5", 5).substr(0, 30));

  auto current = read_current_cursor(kOrigin, root());
  ASSERT_TRUE(current.ok()) << outcome_text(current);
  EXPECT_EQ(current->id, "c4");
  EXPECT_EQ(current->operation_id, "op4");
  // The content comes from "c4" but the number from the torn file's name. With 4, the next write
  // would also be number 5 and would not rank above the torn file.
  EXPECT_EQ(current->sequence, 5U);
  // Skipping is not silent: one notice names the damaged file.
  ASSERT_EQ(notices().size(), 1U);
  EXPECT_THAT(notices()[0], HasSubstr("c5.json"));

  // The next cursor supersedes the damaged one, which goes with the older files.
  const auto written = write_cursor(kOrigin, root(), current->sequence, "op4", {}, std::nullopt);
  ASSERT_TRUE(written.ok());
  EXPECT_THAT(names_in(cursors), ElementsAre(cursor_name(kOrigin, "00000000000000000006", written->id)));

  // Only a torn cursor: a fresh one that still supersedes it.
  fs::remove_all(cursors);
  // An empty file counts as torn too. With no older cursor to fall back on, the state is fresh,
  // but the 9 from the name is kept.
  put(cursors / cursor_name(kOrigin, "00000000000000000009", "c9"), "");
  current = read_current_cursor(kOrigin, root());
  ASSERT_TRUE(current.ok());
  EXPECT_EQ(current->sequence, 9U);
  EXPECT_EQ(current->operation_id, std::nullopt);
}

TEST_F(HistoryFilesTest, UnreadableCursorIsAnError) {
  // Root can read a file whatever its permission bits say, so the failure could not be brought
  // about.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const fs::path path = history_cursors_dir(root()) / cursor_name(kOrigin, "00000000000000000002");
  put(path, cursor_json("cid", 2));
  fs::permissions(path, fs::perms::none);
  const auto current = read_current_cursor(kOrigin, root());
  ASSERT_FALSE(current.ok());
  // Unlike a torn cursor, one that cannot be opened is not skipped: it may hold the current state,
  // and going on from an older cursor would lose it.
  EXPECT_EQ(current.error().display_text(), "cannot read project history: Permission denied");
}

// --- origin id and side files ------------------------------------------------------------

TEST_F(HistoryFilesTest, OriginIdIsKeptInThePrivateCacheFolder) {
  const fs::path file = base() / "cache" / "norvi-history" / "origin-id";
  const std::string made = load_origin_id();
  EXPECT_EQ(made.size(), 21U);
  // The file holds the id and nothing else, not even a line feed.
  EXPECT_EQ(get(file), made);
  EXPECT_EQ(load_origin_id(), made);
  struct stat info {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: all for the owner, none for
  // others.
  EXPECT_EQ(info.st_mode & 0777, 0700U);

  // White space around a stored id is trimmed, so a file that was edited by hand still counts.
  put(file, " \t xyz \n");
  EXPECT_EQ(load_origin_id(), "xyz");

  // The origin id becomes part of file names, so a blank one or one with a separator is not used.
  // A new id is made and written over it, which keeps later calls on the same id.
  for (const char* bad : {"", "  \n", "../../escape", "a/b"}) {
    put(file, bad);
    const std::string id = load_origin_id();
    EXPECT_TRUE(is_valid_history_id(id)) << bad;
    EXPECT_EQ(id.size(), 21U);
    EXPECT_EQ(get(file), id);
  }
}

TEST_F(HistoryFilesTest, CacheFolderIsMadePrivate) {
  const fs::path dir = base() / "cache" / "norvi-history";
  fs::create_directories(dir);
  // The folder exists already and is open to everybody, so creating it with the right mode is not
  // enough: the call must also tighten one it finds.
  fs::permissions(dir, fs::perms::all);
  ASSERT_EQ(*ensure_history_cache_dir(), dir);
  struct stat info {};
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700U);
}

// The most read of one side file in these tests.
constexpr std::uint64_t kBound = 8;

TEST_F(HistoryFilesTest, SideFilesAreCollectedByRelativeKey) {
  put(root() / "attachments" / "cover.png", "png");
  // One byte past the bound: left out, as the project's readers refuse it.
  put(root() / "attachments" / "past-bound.bin", "123456789");
  put(root() / "attachments" / "deep" / "er" / "a.txt", "a");
  put(root() / ".norvi" / "comments" / "card1.json", "[]");
  // The link points back to a folder above itself; following it would go round in circles and give
  // the same files under ever longer keys.
  fs::create_directory_symlink(root() / "attachments", root() / "attachments" / "deep" / "loop");
  // Opening a pipe to read can block until somebody writes to it, so the collector has to pass
  // over what is no regular file.
  ASSERT_EQ(::mkfifo((root() / "attachments" / "pipe").c_str(), 0600), 0);

  // The three calls add to the same map. The missing folder in the last one succeeds and adds
  // nothing.
  SideFiles files;
  ASSERT_TRUE(collect_side_files(root(), root() / "attachments", kBound, files).ok());
  ASSERT_TRUE(collect_side_files(root(), root() / ".norvi" / "comments", kBound, files).ok());
  ASSERT_TRUE(collect_side_files(root(), root() / "missing", kBound, files).ok());
  std::vector<std::string> keys;
  for (const auto& [key, bytes] : files) keys.push_back(key);
  // Keys are paths relative to the project root, folder included, so files from different folders
  // cannot collide. The dot sorts before the letters.
  EXPECT_THAT(keys, ElementsAre(".norvi/comments/card1.json", "attachments/cover.png", "attachments/deep/er/a.txt"));
  EXPECT_EQ(files["attachments/cover.png"], "png");

  // A root given with a trailing separator gives the same keys.
  SideFiles again;
  ASSERT_TRUE(collect_side_files(root().string() + "/", root() / "attachments", kBound, again).ok());
  EXPECT_EQ(again.begin()->first, "attachments/cover.png");
}

TEST_F(HistoryFilesTest, UnreadableSideFileIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  put(root() / "attachments" / "secret.bin", "x");
  fs::permissions(root() / "attachments" / "secret.bin", fs::perms::none);
  SideFiles files;
  // A file without read permission fails the whole collection, while one past the bound is merely
  // left out.
  EXPECT_EQ(outcome_text(collect_side_files(root(), root() / "attachments", kBound, files)),
            "cannot read project history: Permission denied");
}

}  // namespace
}  // namespace norvi::history
