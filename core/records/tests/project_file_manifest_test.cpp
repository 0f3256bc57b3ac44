/*
 * Reads manifests through the parsed-value route and checks what comes back, what is written again
 * and which documents are refused. Two literals anchor the cases: one has all members set, the
 * other is the text expected when just the three required ones were given. The conversion case
 * takes a manifest into a project and back, so a setting lost in either direction shows up as an
 * inequality.
 */
#include <gtest/gtest.h>

#include "core/records/project_file_manifest.hpp"
#include "core/records/tests/project_file_test_support.hpp"

namespace norvi::records {
namespace {

using testing::expect_errors;
using testing::read_file_text;
using testing::rewrite;

// Each member that has a default is given a different value here, such as `narrow` against `wide`,
// so a member that is dropped on reading or writing cannot pass unnoticed. Spacing and member
// order must match the pretty writer exactly.
constexpr std::string_view kFullManifest = R"({
  "schemaVersion": 6,
  "projectId": "p-1",
  "name": "The Long Winter",
  "defaultBoardId": "b-2",
  "screenplayMode": true,
  "industryScreenplayTypography": false,
  "alwaysOpenCardsAsTabs": true,
  "lineBreaks": "markdown",
  "paragraphIndent": true,
  "pageWidth": "narrow",
  "commentShortcuts": false,
  "colorThemeId": "dusk",
  "coverImage": "attachments/cover.png",
  "boardOrder": [
    "b-2",
    "b-1"
  ]
})";

// Members with a plain default are written even when the input omitted them. Optional ones, such
// as `defaultBoardId`, and an empty board order leave no line at all.
constexpr std::string_view kMinimalManifestWritten = R"({
  "schemaVersion": 6,
  "projectId": "p-1",
  "name": "Novel",
  "screenplayMode": false,
  "industryScreenplayTypography": true,
  "alwaysOpenCardsAsTabs": false,
  "lineBreaks": "hard",
  "paragraphIndent": false,
  "pageWidth": "wide"
})";

TEST(ProjectFileManifest, FullManifestRoundTripsByteForByte) {
  EXPECT_EQ(rewrite<ManifestDto>(kFullManifest), kFullManifest);
}

TEST(ProjectFileManifest, MinimalManifestTakesTheFileDefaults) {
  auto read = read_file_text<ManifestDto>(R"({"schemaVersion":6,"projectId":"p-1","name":"Novel"})");
  ASSERT_TRUE(read) << read.message();
  // A default-built record with the three required members filled in must equal the one read,
  // which ties the reader's defaults to the struct's own initial values.
  ManifestDto expected;
  expected.schema_version = 6;
  expected.project_id = "p-1";
  expected.name = "Novel";
  EXPECT_EQ(*read, expected);
  EXPECT_TRUE(read->industry_screenplay_typography);
  EXPECT_FALSE(read->paragraph_indent);
  EXPECT_EQ(read->line_breaks, "hard");
  EXPECT_EQ(read->page_width, "wide");
  EXPECT_EQ(manifest_to_pretty_text(*read), kMinimalManifestWritten);
}

TEST(ProjectFileManifest, NullOptionalsAndAnEmptyOrderAreLeftOut) {
  EXPECT_EQ(rewrite<ManifestDto>(R"({"schemaVersion":6,"projectId":"p-1","name":"Novel","defaultBoardId":null,
      "commentShortcuts":null,"colorThemeId":null,"coverImage":null,"boardOrder":[],"extra":{"x":1}})"),
            kMinimalManifestWritten);
  // An empty order does not survive a save: it is left out of the text, so the next read finds no
  // order rather than an empty one. Code must not rely on telling the two apart after a reload.
  auto read = read_file_text<ManifestDto>(R"({"schemaVersion":6,"projectId":"p","name":"n","boardOrder":[]})");
  ASSERT_TRUE(read);
  auto again = read_file_text<ManifestDto>(manifest_to_pretty_text(*read));
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->board_order.has_value());
}

// Elements are matched by position, so three fill the required members and the other eleven take
// their defaults. Two elements are too few and fifteen too many, as the refusals below show.
TEST(ProjectFileManifest, ArrayFormTakesTrailingDefaults) {
  auto read = read_file_text<ManifestDto>(R"([6, "p-1", "Novel"])");
  ASSERT_TRUE(read) << read.message();
  EXPECT_EQ(manifest_to_pretty_text(*read), kMinimalManifestWritten);
}

TEST(ProjectFileManifest, RefusesMalformedDocuments) {
  // The version must be an integer in u32 range: `6.0` is refused although it is whole, and
  // 4294967296 is one past the maximum. Null is refused for members with a plain default, unlike
  // the optional ones. When several required members are absent, the first in declared order is
  // named.
  expect_errors<ManifestDto>({
      {R"({"name":"n"})", "missing field `schemaVersion`"},
      {R"({"schemaVersion":6})", "missing field `projectId`"},
      {R"({"schemaVersion":6.0,"projectId":"p","name":"n"})", "invalid type: floating point `6.0`, expected u32"},
      {R"({"schemaVersion":"6","projectId":"p","name":"n"})", "invalid type: string \"6\", expected u32"},
      {R"({"schemaVersion":-1,"projectId":"p","name":"n"})", "invalid value: integer `-1`, expected u32"},
      {R"({"schemaVersion":4294967296,"projectId":"p","name":"n"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"schemaVersion":6,"projectId":"p","name":"n","pageWidth":null})",
       "invalid type: null, expected a string"},
      {R"({"schemaVersion":6,"projectId":"p","name":"n","screenplayMode":null})",
       "invalid type: null, expected a boolean"},
      {R"({"schemaVersion":6,"projectId":"p","name":"n","boardOrder":"b"})",
       "invalid type: string \"b\", expected a sequence"},
      {R"({"schemaVersion":6,"projectId":"p","name":"n","boardOrder":[1]})",
       "invalid type: integer `1`, expected a string"},
      {R"([6, "p"])", "invalid length 2, expected struct ManifestDto with 14 elements"},
      {R"([6,"p","n",null,false,true,false,"hard",false,"wide",null,null,null,null,1])",
       "invalid length 15, expected fewer elements in array"},
      {R"("manifest")", "invalid type: string \"manifest\", expected struct ManifestDto"},
  });
}

TEST(ProjectFileManifest, ProjectConversionKeepsEverySetting) {
  auto read = read_file_text<ManifestDto>(kFullManifest);
  ASSERT_TRUE(read);
  model::Project project;
  apply_manifest(*read, project);
  EXPECT_EQ(project.id, "p-1");
  EXPECT_EQ(project.board_order, (std::vector<std::string>{"b-2", "b-1"}));
  // The schema version is passed separately because the project does not supply it. It has to be
  // the 6 of the literal for the two manifests to compare equal.
  EXPECT_EQ(manifest_from_project(project, 6), *read);
}

TEST(ProjectFileManifest, KeysNameTheirMembers) {
  // Indexes start at zero and follow the written order, so the fourteenth member is 13. Matching
  // is case-sensitive, and an unknown key gives nullopt instead of an index.
  EXPECT_EQ(manifest_field_key("schemaVersion"), 0u);
  EXPECT_EQ(manifest_field_key("boardOrder"), 13u);
  EXPECT_EQ(manifest_field_key("BoardOrder"), std::nullopt);
}

}  // namespace
}  // namespace norvi::records
