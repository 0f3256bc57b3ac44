/*
 * Pins the JSON text of the history records byte for byte, in both directions. A record is built
 * in memory, written by its own pretty or compact writer and compared with a literal text, then
 * read back through read_text and compared with its source. Other tests feed hand-written objects
 * and positional arrays to the reader, and pair bad input with the exact error message through
 * expect_text_failures. Reading and judging are separate steps: a manifest of an unsupported
 * version still reads, and check_snapshot_manifest_version refuses it afterwards.
 */
#include "core/records/history_records.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/records/tests/app_test_support.hpp"

namespace norvi::records {
namespace {

using app_testing::expect_text_failures;
using app_testing::read_text;

// --- operations -----------------------------------------------------------------------------

HistoryOperation sample_operation() {
  // The label holds a two-byte UTF-8 character and a pair of quotes, so the goldens cover bytes
  // that are copied raw and characters that need a backslash. The space after \xB7 also ends the
  // hex escape, which would otherwise take in a following hex digit.
  return HistoryOperation{"op-2", "origin-a", "op-1", "Edit card \xC2\xB7 \"Ch. 1\"", "blob-before",
                          "blob-after", "1700000000123"};
}

// An absent parent is spelled as null instead of losing its key, so the keys of a written
// operation do not depend on whether it has a parent.
TEST(HistoryOperationFile, PrettyGoldenWithParentNull) {
  HistoryOperation op = sample_operation();
  op.parent_id.reset();
  EXPECT_EQ(write_history_operation_pretty(op),
            "{\n"
            "  \"id\": \"op-2\",\n"
            "  \"originId\": \"origin-a\",\n"
            "  \"parentId\": null,\n"
            "  \"label\": \"Edit card \xC2\xB7 \\\"Ch. 1\\\"\",\n"
            "  \"beforeBlob\": \"blob-before\",\n"
            "  \"afterBlob\": \"blob-after\",\n"
            "  \"createdAt\": \"1700000000123\"\n"
            "}");
  EXPECT_EQ(read_text<HistoryOperation>(write_history_operation_pretty(op)), op);
  // The golden covers only the null parent; this round trip carries the parent "op-1" through
  // writer and reader.
  EXPECT_EQ(read_text<HistoryOperation>(write_history_operation_pretty(sample_operation())), sample_operation());
}

// Key order has no meaning on reading, and a missing "parentId" equals an explicit null. The array
// form has no keys: the place of an element picks its field, so null must hold the third place.
TEST(HistoryOperationFile, ParentMissingNullAndKeyOrderReadAlike) {
  HistoryOperation expected = sample_operation();
  expected.label = "L";
  expected.parent_id.reset();
  const char* forward =
      R"({"id":"op-2","originId":"origin-a","label":"L","beforeBlob":"blob-before","afterBlob":"blob-after","createdAt":"1700000000123"})";
  const char* with_null =
      R"({"id":"op-2","originId":"origin-a","parentId":null,"label":"L","beforeBlob":"blob-before","afterBlob":"blob-after","createdAt":"1700000000123"})";
  const char* reversed =
      R"({"createdAt":"1700000000123","afterBlob":"blob-after","beforeBlob":"blob-before","label":"L","parentId":null,"originId":"origin-a","id":"op-2"})";
  const char* array = R"(["op-2","origin-a",null,"L","blob-before","blob-after","1700000000123"])";
  for (const char* text : {forward, with_null, reversed, array}) {
    EXPECT_EQ(read_text<HistoryOperation>(text), expected) << text;
  }
  // Empty strings are taken as they are.
  HistoryOperation empty = read_text<HistoryOperation>(
      R"({"id":"","originId":"","label":"","beforeBlob":"","afterBlob":"","createdAt":""})");
  EXPECT_EQ(empty, HistoryOperation{});
}

// The first case lacks "label" and "createdAt", and the error names the one that comes first in
// field order. Keys are case sensitive: "ID" is skipped as unknown, which leaves "id" missing. A
// repeated key is reported ahead of missing ones, even when its first value was null. In an array
// the third element has no default, so ["a","o"] stops at length 2, although an object may leave
// "parentId" out.
TEST(HistoryOperationFile, Failures) {
  expect_text_failures<HistoryOperation>({
      {R"({"id":"a","originId":"o","beforeBlob":"b","afterBlob":"c"})", "missing field `label`"},
      {R"({"ID":"a","originId":"o","label":"l","beforeBlob":"b","afterBlob":"c","createdAt":"1"})",
       "missing field `id`"},
      {R"({"id":"a","parentId":null,"parentId":"p"})", "duplicate field `parentId`"},
      {R"({"id":"a","originId":"o","label":"l","beforeBlob":"b","afterBlob":"c","createdAt":17})",
       "invalid type: integer `17`, expected a string"},
      {R"({"id":null})", "invalid type: null, expected a string"},
      {R"(["a","o",null,"l","b","c"])", "invalid length 6, expected struct HistoryOperation with 7 elements"},
      {R"(["a","o"])", "invalid length 2, expected struct HistoryOperation with 7 elements"},
      {R"("op")", "invalid type: string \"op\", expected struct HistoryOperation"},
      {R"(["a","o",null,"l","b","c","t"] x)", "trailing characters"},
  });
}

// --- cursors --------------------------------------------------------------------------------

TEST(HistoryCursorFile, PrettyGoldens) {
  HistoryCursor bare{"cur-1", "origin-a", 7, std::nullopt, {}, std::nullopt, "1700000000000"};
  // The two optional members differ when absent: "operationId" stays as null, while "alignedBlob"
  // is dropped with its key. An empty redo list is written as [] without an inner line break.
  EXPECT_EQ(write_history_cursor_pretty(bare),
            "{\n"
            "  \"id\": \"cur-1\",\n"
            "  \"originId\": \"origin-a\",\n"
            "  \"sequence\": 7,\n"
            "  \"operationId\": null,\n"
            "  \"redoOperationIds\": [],\n"
            "  \"createdAt\": \"1700000000000\"\n"
            "}");

  // 18446744073709551615 is 2^64 - 1, the top of the range. A detour through a signed integer or a
  // double would change it, so it has to be printed and parsed as an unsigned 64-bit integer.
  HistoryCursor full{"cur-2", "origin-a", std::numeric_limits<std::uint64_t>::max(), "op-3", {"op-4", "op-5"},
                     "blob-x", "1700000000001"};
  EXPECT_EQ(write_history_cursor_pretty(full),
            "{\n"
            "  \"id\": \"cur-2\",\n"
            "  \"originId\": \"origin-a\",\n"
            "  \"sequence\": 18446744073709551615,\n"
            "  \"operationId\": \"op-3\",\n"
            "  \"redoOperationIds\": [\n"
            "    \"op-4\",\n"
            "    \"op-5\"\n"
            "  ],\n"
            "  \"alignedBlob\": \"blob-x\",\n"
            "  \"createdAt\": \"1700000000001\"\n"
            "}");
  for (const HistoryCursor& c : {bare, full}) {
    EXPECT_EQ(read_text<HistoryCursor>(write_history_cursor_pretty(c)), c);
  }
}

// Leaving out "operationId", "redoOperationIds" and "alignedBlob" reads the same as giving null,
// [] and null.
TEST(HistoryCursorFile, DefaultsOfTheOptionalMembers) {
  HistoryCursor expected{"c", "o", 3, std::nullopt, {}, std::nullopt, "t"};
  const char* reads_as_expected[] = {
      R"({"id":"c","originId":"o","sequence":3,"createdAt":"t"})",
      R"({"id":"c","originId":"o","sequence":3,"createdAt":"t","operationId":null,"redoOperationIds":[],"alignedBlob":null})",
      R"(["c","o",3,null,[],null,"t"])",
  };
  for (const char* text : reads_as_expected) EXPECT_EQ(read_text<HistoryCursor>(text), expected) << text;
}

// The redo list may be missing but not null. For "sequence", -1 is an invalid value because it is
// an integer out of range, while "3" and 3.0 are invalid types. The length reported for an array
// is the index of the first missing element without a default: after ["c","o",3,null] elements 4
// and 5 are filled in and element 6 fails, hence length 6 for four elements. Element 3 has no
// default in this form, so ["c","o",3] stops at 3.
TEST(HistoryCursorFile, Failures) {
  expect_text_failures<HistoryCursor>({
      {R"({"id":"c","originId":"o","sequence":3,"redoOperationIds":null,"createdAt":"t"})",
       "invalid type: null, expected a sequence"},
      {R"({"id":"c","originId":"o","sequence":3,"redoOperationIds":["a",1],"createdAt":"t"})",
       "invalid type: integer `1`, expected a string"},
      {R"({"id":"c","originId":"o","sequence":-1,"createdAt":"t"})", "invalid value: integer `-1`, expected u64"},
      {R"({"id":"c","originId":"o","sequence":"3","createdAt":"t"})", "invalid type: string \"3\", expected u64"},
      {R"({"id":"c","originId":"o","sequence":3.0,"createdAt":"t"})",
       "invalid type: floating point `3.0`, expected u64"},
      {R"({"id":"c","originId":"o","sequence":3})", "missing field `createdAt`"},
      {R"({"id":"c","originId":"o","sequence":3,"alignedBlob":"a","alignedBlob":"b","createdAt":"t"})",
       "duplicate field `alignedBlob`"},
      // Elements 4 and 5 have defaults, "createdAt" has none.
      {R"(["c","o",3,null,[]])", "invalid length 6, expected struct HistoryCursor with 7 elements"},
      {R"(["c","o",3,null])", "invalid length 6, expected struct HistoryCursor with 7 elements"},
      {R"(["c","o",3])", "invalid length 3, expected struct HistoryCursor with 7 elements"},
      {R"(true)", "invalid type: boolean `true`, expected struct HistoryCursor"},
  });
  EXPECT_EQ(read_text<HistoryCursor>(R"({"id":"c","originId":"o","sequence":18446744073709551615,"createdAt":"t"})")
                .sequence,
            std::numeric_limits<std::uint64_t>::max());
}

// --- snapshot tags and the format marker ---------------------------------------------------

TEST(HistorySnapshotTagFile, PrettyGoldensNoteLastOrLeftOut) {
  HistorySnapshotTag tag{"tag-1", "Before the rewrite", "1700000000000", "origin-a", "blob-m", std::nullopt};
  // The optional note is the last member, so its presence decides whether a comma follows
  // "targetBlob". None may be left behind when the note is absent.
  EXPECT_EQ(write_history_snapshot_tag_pretty(tag),
            "{\n"
            "  \"id\": \"tag-1\",\n"
            "  \"name\": \"Before the rewrite\",\n"
            "  \"createdAt\": \"1700000000000\",\n"
            "  \"originId\": \"origin-a\",\n"
            "  \"targetBlob\": \"blob-m\"\n"
            "}");
  HistorySnapshotTag noted = tag;
  // The tab has to come out as a backslash and a t, since JSON allows no raw control characters
  // inside a string.
  noted.note = "kept\tfor later";
  EXPECT_EQ(write_history_snapshot_tag_pretty(noted),
            "{\n"
            "  \"id\": \"tag-1\",\n"
            "  \"name\": \"Before the rewrite\",\n"
            "  \"createdAt\": \"1700000000000\",\n"
            "  \"originId\": \"origin-a\",\n"
            "  \"targetBlob\": \"blob-m\",\n"
            "  \"note\": \"kept\\tfor later\"\n"
            "}");
  for (const auto& t : {tag, noted}) EXPECT_EQ(read_text<HistorySnapshotTag>(write_history_snapshot_tag_pretty(t)), t);
}

// The note is last and has a default, so an array may end after the fifth element or carry null in
// the sixth; both equal an object without the key.
TEST(HistorySnapshotTagFile, ReadingForms) {
  HistorySnapshotTag expected{"t", "", "1", "o", "b", std::nullopt};
  for (const char* text : {
           R"({"id":"t","name":"","createdAt":"1","originId":"o","targetBlob":"b"})",
           R"({"id":"t","name":"","createdAt":"1","originId":"o","targetBlob":"b","note":null})",
           R"(["t","","1","o","b"])",
           R"(["t","","1","o","b",null])",
       }) {
    EXPECT_EQ(read_text<HistorySnapshotTag>(text), expected) << text;
  }
  // Four elements fail at index 4, where "targetBlob" has no default. A seventh element is not
  // reported as a wrong length: after six values the reader expects the closing bracket, and
  // whatever else it finds counts as trailing characters.
  expect_text_failures<HistorySnapshotTag>({
      {R"(["t","n","1","o"])", "invalid length 4, expected struct HistorySnapshotTag with 6 elements"},
      {R"(["t","n","1","o","b",null,"x"])", "trailing characters"},
      {R"({"id":"t","createdAt":"1","originId":"o"})", "missing field `name`"},
      {R"({"note":"a","note":"b"})", "duplicate field `note`"},
  });
}

TEST(HistoryFormatFile, GoldenAndReading) {
  // The expected text spells the 3 out, so a change of kHistoryFormatVersion fails here until the
  // text is changed too.
  EXPECT_EQ(write_history_format(HistoryFormat{kHistoryFormatVersion}), "{\n  \"version\": 3\n}");
  struct Case {
    const char* text;
    std::uint32_t version;
  };
  // Reading does not judge the version: 2 and 7 come back as they stand, and the unknown "x" is
  // skipped with its nested array. 4294967295 is 2^32 - 1, the largest value a u32 holds.
  for (const Case& c : {Case{R"({"version":3})", 3}, Case{R"({"version":2})", 2}, Case{R"({"version":7,"x":[1]})", 7},
                        Case{R"({"version":4294967295})", 4294967295u}, Case{"[3]", 3}}) {
    EXPECT_EQ(read_text<HistoryFormat>(c.text).version, c.version) << c.text;
  }
  // 4294967296 is one above the u32 range and must be refused, not wrapped to 0. Unlike the
  // optional members of other records, the version accepts neither null nor absence.
  expect_text_failures<HistoryFormat>({
      {R"({"version":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"version":3.0})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"version":"3"})", "invalid type: string \"3\", expected u32"},
      {R"({"version":null})", "invalid type: null, expected u32"},
      {R"({"Version":3})", "missing field `version`"},
      {"[]", "invalid length 0, expected struct HistoryFormat with 1 element"},
      {"[3,4]", "trailing characters"},
  });
}

// --- snapshot manifests --------------------------------------------------------------------

TEST(SnapshotManifestBlob, CompactGoldenWithObjectsInByteOrder) {
  SnapshotManifest full;
  // Added in an order unlike the written one.
  for (const char* name : {"shell", "filter/f1", "fields", "card/c1", "board/b2", "board/b1", "aux/attachments/x.png"}) {
    // Each value is derived from its key, as "shell" gives "h-shell", so a value written under the
    // wrong key shows up in the golden.
    full.objects[name] = std::string("h-") + name;
  }
  // Keys come out sorted by their bytes: "aux/attachments/x.png" was added last and is written
  // first. Manifests with equal content therefore give equal text, whatever the order of
  // insertion. The version was never set here, so the 3 is the default.
  EXPECT_EQ(write_snapshot_manifest_compact(full),
            R"({"version":3,"objects":{"aux/attachments/x.png":"h-aux/attachments/x.png","board/b1":"h-board/b1",)"
            R"("board/b2":"h-board/b2","card/c1":"h-card/c1","fields":"h-fields","filter/f1":"h-filter/f1",)"
            R"("shell":"h-shell"}})");

  SnapshotManifest delta;
  delta.base = "m-0";
  delta.removed = {"card/c9", "board/b9"};
  // "base" and "removed" are written only when they hold something, while "objects" stays even
  // when empty. Removed keys keep their list order: "card/c9" precedes "board/b9", which a sort
  // would swap.
  EXPECT_EQ(write_snapshot_manifest_compact(delta), R"({"version":3,"base":"m-0","objects":{},"removed":["card/c9","board/b9"]})");
  for (const auto& m : {full, delta}) EXPECT_EQ(read_text<SnapshotManifest>(write_snapshot_manifest_compact(m)), m);
}

TEST(SnapshotManifestBlob, Reading) {
  SnapshotManifest bare;
  bare.version = 3;
  // In the array form "objects" is element 2, so null has to hold the place of "base", while
  // "removed" may be cut off at the end.
  for (const char* text : {R"({"version":3,"objects":{}})", R"({"version":3,"base":null,"objects":{},"removed":[]})",
                           R"([3,null,{}])"}) {
    EXPECT_EQ(read_text<SnapshotManifest>(text), bare) << text;
  }
  // A repeated key inside "objects" is no error: the later value "2" replaces "1". Repeated struct
  // fields, in contrast, fail as duplicates.
  SnapshotManifest twice = read_text<SnapshotManifest>(R"({"version":2,"objects":{"card/a":"1","card/a":"2"}})");
  EXPECT_EQ(twice.objects, (std::map<std::string, std::string>{{"card/a", "2"}}));
  EXPECT_EQ(read_text<SnapshotManifest>(R"({"version":3,"objects":{},"removed":["x","x"]})").removed,
            (std::vector<std::string>{"x", "x"}));

  // "[3]" has one element but fails with length 2, because element 1, "base", falls back to its
  // default and element 2, "objects", has none. An empty object map must be given as {}, since
  // null is refused.
  expect_text_failures<SnapshotManifest>({
      {R"({"base":"b"})", "missing field `version`"},
      {R"({"version":3,"objects":{},"removed":null})", "invalid type: null, expected a sequence"},
      {R"({"version":3,"objects":null})", "invalid type: null, expected a map"},
      {R"({"version":3,"objects":{"shell":1}})", "invalid type: integer `1`, expected a string"},
      {R"({"version":3,"base":5,"objects":{}})", "invalid type: integer `5`, expected a string"},
      {R"({"version":-1,"objects":{}})", "invalid value: integer `-1`, expected u32"},
      {R"({"version":3.0,"objects":{}})", "invalid type: floating point `3.0`, expected u32"},
      {"[3]", "invalid length 2, expected struct SnapshotManifest with 4 elements"},
      {R"([3,"b"])", "invalid length 2, expected struct SnapshotManifest with 4 elements"},
      {"[]", "invalid length 0, expected struct SnapshotManifest with 4 elements"},
      {R"([3,null,{},[],5])", "trailing characters"},
  });
}

TEST(SnapshotManifestBlob, VersionsTwoAndThreeAreAccepted) {
  for (std::uint32_t v : {2u, 3u}) {
    SnapshotManifest m;
    m.version = v;
    EXPECT_TRUE(check_snapshot_manifest_version(m).ok()) << v;
  }
  // Version 4 reads without an error, so code that reads a manifest has to run the check itself
  // before it relies on the content.
  SnapshotManifest four = read_text<SnapshotManifest>(R"({"version":4,"objects":{}})");
  Status refused = check_snapshot_manifest_version(four);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "unsupported history snapshot version 4");
}

// --- shells ---------------------------------------------------------------------------------

TEST(HistoryShellObject, CompactGoldens) {
  HistoryShell bare;
  bare.id = "p1";
  bare.name = "Novel";
  // Of the absent optional members only "defaultBoardId" is written, as null. The other four lose
  // their keys, so "cardIds" follows "pageWidth" directly.
  EXPECT_EQ(write_history_shell_compact(bare),
            R"({"id":"p1","name":"Novel","defaultBoardId":null,"screenplayMode":false,)"
            R"("industryScreenplayTypography":true,"alwaysOpenCardsAsTabs":false,"lineBreaks":"hard",)"
            R"("paragraphIndent":false,"pageWidth":"wide","cardIds":[],"boardIds":[],"filterIds":[]})");

  HistoryShell full = bare;
  full.default_board_id = "b1";
  full.screenplay_mode = true;
  full.industry_screenplay_typography = false;
  full.always_open_cards_as_tabs = true;
  full.line_breaks = "markdown";
  full.paragraph_indent = true;
  full.page_width = "narrow";
  // This setting has three states: absent, false and true. An explicit false must be written, so
  // the writer has to test for presence and not for the value.
  full.comment_shortcuts = false;
  full.color_theme_id = "dusk";
  full.cover_image = "attachments/cover.png";
  // A present but empty order is written as [], unlike an absent one, whose key is dropped.
  full.board_order = std::vector<std::string>{};
  full.card_ids = {"c1", "c2"};
  full.board_ids = {"b1"};
  full.filter_ids = {"f1"};
  EXPECT_EQ(write_history_shell_compact(full),
            R"({"id":"p1","name":"Novel","defaultBoardId":"b1","screenplayMode":true,)"
            R"("industryScreenplayTypography":false,"alwaysOpenCardsAsTabs":true,"lineBreaks":"markdown",)"
            R"("paragraphIndent":true,"pageWidth":"narrow","commentShortcuts":false,"colorThemeId":"dusk",)"
            R"("coverImage":"attachments/cover.png","boardOrder":[],"cardIds":["c1","c2"],"boardIds":["b1"],)"
            R"("filterIds":["f1"]})");
  for (const auto& s : {bare, full}) EXPECT_EQ(read_text<HistoryShell>(write_history_shell_compact(s)), s);
}

TEST(HistoryShellObject, DefaultsAndNulls) {
  // These five members are the required ones. What the reader fills in for the rest must equal a
  // default-constructed HistoryShell, so the expected value sets just the id and the name.
  HistoryShell minimal = read_text<HistoryShell>(R"({"id":"p","name":"N","cardIds":[],"boardIds":[],"filterIds":[]})");
  HistoryShell expected;
  expected.id = "p";
  expected.name = "N";
  EXPECT_EQ(minimal, expected);
  // The comparison above would still pass if the struct and the reader changed a default together;
  // these lines pin the actual values.
  EXPECT_EQ(minimal.line_breaks, "hard");
  EXPECT_EQ(minimal.page_width, "wide");
  EXPECT_TRUE(minimal.industry_screenplay_typography);
  EXPECT_FALSE(minimal.board_order.has_value());

  HistoryShell nulls = read_text<HistoryShell>(
      R"({"id":"p","name":"N","defaultBoardId":null,"commentShortcuts":null,"colorThemeId":null,"coverImage":null,)"
      R"("boardOrder":null,"pageWidth":"sideways","projectId":"ignored","cardIds":[],"boardIds":[],"filterIds":[]})");
  // The page width is read as free text: "sideways" is kept as it stands and raises no error.
  expected.page_width = "sideways";
  EXPECT_EQ(nulls, expected);

  HistoryShell empty_order = read_text<HistoryShell>(
      R"({"id":"p","name":"N","boardOrder":[],"cardIds":["c","c"],"boardIds":[],"filterIds":[]})");
  ASSERT_TRUE(empty_order.board_order.has_value());
  EXPECT_TRUE(empty_order.board_order->empty());
  EXPECT_EQ(empty_order.card_ids, (std::vector<std::string>{"c", "c"}));
}

TEST(HistoryShellObject, ArrayFormReadsLikeTheObject) {
  HistoryShell from_object = read_text<HistoryShell>(
      R"({"id":"p","name":"N","defaultBoardId":"b","screenplayMode":true,"industryScreenplayTypography":false,)"
      R"("alwaysOpenCardsAsTabs":true,"lineBreaks":"markdown","paragraphIndent":true,"pageWidth":"full",)"
      R"("commentShortcuts":true,"colorThemeId":"t","coverImage":"c.png","boardOrder":["b"],"cardIds":["c"],)"
      R"("boardIds":["b"],"filterIds":[]})");
  // The sixteen elements follow the order of the written keys. Elements 3 to 5 alternate true,
  // false, true, so a shift by one place among them would be noticed.
  HistoryShell from_array = read_text<HistoryShell>(
      R"(["p","N","b",true,false,true,"markdown",true,"full",true,"t","c.png",["b"],["c"],["b"],[]])");
  EXPECT_EQ(from_object, from_array);
}

// Settings such as "screenplayMode" and "pageWidth" may be missing but not null. With ["p","N"]
// elements 2 to 12 take their defaults and element 13, "cardIds", fails, hence length 13. Fifteen
// elements stop at "filterIds", index 15, and a seventeenth is trailing text.
TEST(HistoryShellObject, Failures) {
  expect_text_failures<HistoryShell>({
      {R"({"projectId":"p","name":"N","cardIds":[],"boardIds":[],"filterIds":[]})", "missing field `id`"},
      {R"({"id":"p","name":"N","boardIds":[]})", "missing field `cardIds`"},
      {R"({"id":"p","name":"N","screenplayMode":null,"cardIds":[],"boardIds":[],"filterIds":[]})",
       "invalid type: null, expected a boolean"},
      {R"({"id":"p","name":"N","pageWidth":null,"cardIds":[],"boardIds":[],"filterIds":[]})",
       "invalid type: null, expected a string"},
      {R"({"id":"p","name":"N","cardIds":null,"boardIds":[],"filterIds":[]})", "invalid type: null, expected a sequence"},
      {R"({"id":"p","id":"q"})", "duplicate field `id`"},
      {R"(["p"])", "invalid length 1, expected struct HistoryShell with 16 elements"},
      {R"(["p","N"])", "invalid length 13, expected struct HistoryShell with 16 elements"},
      {R"(["p","N",null,false,true,false,"hard",false,"wide",null,null,null,null,[],[]])",
       "invalid length 15, expected struct HistoryShell with 16 elements"},
      {R"(["p","N",null,false,true,false,"hard",false,"wide",null,null,null,null,[],[],[],[]])",
       "trailing characters"},
  });
}

// --- key matchers and availability ---------------------------------------------------------

TEST(HistoryFieldKeys, ExactMatchOrSkip) {
  // A key maps to the zero-based place of its field in the array form: "createdAt" is the seventh
  // field of an operation, hence 6.
  EXPECT_EQ(history_operation_field_key("createdAt"), 6u);
  EXPECT_EQ(history_operation_field_key("parentId"), 2u);
  EXPECT_EQ(history_cursor_field_key("alignedBlob"), 5u);
  EXPECT_EQ(history_shell_field_key("id"), 0u);
  EXPECT_EQ(history_shell_field_key("filterIds"), 15u);
  // An empty result stands for a key the reader skips. "ID" and "createdat" differ from real
  // operation keys only in case, which is enough to miss.
  for (const char* skipped : {"ID", "projectId", "", "createdat"}) {
    EXPECT_FALSE(history_operation_field_key(skipped).has_value()) << skipped;
    EXPECT_FALSE(history_shell_field_key(skipped).has_value()) << skipped;
  }
}

TEST(HistoryAvailabilityForms, CompactAndValue) {
  HistoryAvailability a{true, false};
  EXPECT_EQ(write_history_availability_compact(a), R"({"canUndo":true,"canRedo":false})");
  json::Value v = history_availability_to_value(a);
  ASSERT_TRUE(v.is_object());
  EXPECT_EQ(*v.find("canUndo"), json::Value(true));
  EXPECT_EQ(*v.find("canRedo"), json::Value(false));
  // The value form prints its keys sorted, "canRedo" first, while the direct writer keeps field
  // order. The two texts hold the same data but are not equal byte for byte.
  EXPECT_EQ(json::to_compact_text(v), R"({"canRedo":false,"canUndo":true})");
  EXPECT_EQ(*json::from_value<HistoryAvailability>(v), a);
  // "newerFormat" is written only when it is set; the first golden has no such key.
  const HistoryAvailability newer{false, false, 4u};
  EXPECT_EQ(write_history_availability_compact(newer), R"({"canUndo":false,"canRedo":false,"newerFormat":4})");
  EXPECT_EQ(*json::from_value<HistoryAvailability>(history_availability_to_value(newer)), newer);
}

}  // namespace
}  // namespace norvi::records
