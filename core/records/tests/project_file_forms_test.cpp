// The file forms beside the forms that travel to the windows and into history snapshots: where
// the two are meant to differ, both sides of each difference.

#include <gtest/gtest.h>

#include <functional>

#include "core/records/project_file_board.hpp"
#include "core/records/project_file_card.hpp"
#include "core/records/project_file_manifest.hpp"
#include "core/records/project_wire_project.hpp"
#include "core/records/tests/project_file_test_support.hpp"

namespace norvi::records {
namespace {

// The compact text of a record read from the file form's parsed value, or the error.
template <class T>
std::string file_form(std::string_view text) {
  // A repeated key is already settled by the time the record reader runs, because parsing to a
  // value leaves one member per name. Errors found at this stage have no position, since the value
  // no longer knows where its text stood.
  auto read = testing::read_file_text<T>(text);
  return read ? json::to_compact(*read) : "error: " + read.message();
}

// The compact text of a record read the way snapshots are read (straight from the text).
template <class T>
std::string memory_form(std::string_view text) {
  // No value is built here, so the record reader meets each key as it appears. That is why a
  // second `name` can be refused and why messages end in a line and column.
  auto read = json::from_text<T>(text);
  return read ? json::to_compact(*read) : "error: " + read.message();
}

// One row holds both sides of a difference. Hiding the reads behind std::function lets rows for
// different record types share one vector, and delays each read until the loop calls it.
struct FormDifference {
  const char* what;
  std::function<std::string()> file;
  std::function<std::string()> memory;
  const char* file_expected;
  const char* memory_expected;
};

TEST(ProjectFileForms, FileAndMemoryFormsDifferWhereTheyShould) {
  // Columns in the expected errors count from 1 in the literal. In the first row the placement's
  // closing brace is character 49, where `card` is found to be missing. In the repeated-key row
  // the second `name` ends at character 27, so the refusal comes before its value is read.
  const std::vector<FormDifference> rows = {
      {"a placement names its card under cardId in the file and under card in memory",
       [] { return file_form<ColumnDto>(R"({"id":"k","name":"K","placements":[{"card":"c"}]})"); },
       [] { return memory_form<model::Column>(R"({"id":"k","name":"K","placements":[{"cardId":"c"}]})"); },
       "error: missing field `cardId`", "error: missing field `card` at line 1 column 49"},
      {"an absent empty-body placeholder is left out of the file and written null in memory",
       [] { return file_form<PublishDefaultsDto>(R"({"columns":[],"includeFields":[]})"); },
       [] { return memory_form<model::PublishDefaults>(R"({"columns":[],"includeFields":[]})"); },
       R"({"columns":[],"includeFields":[]})", R"({"columns":[],"includeFields":[],"emptyBodyPlaceholder":null})"},
      {"no default board is left out of the manifest and written null in the project",
       [] { return file_form<ManifestDto>(R"({"schemaVersion":6,"projectId":"p","name":"n"})"); },
       [] { return memory_form<model::Project>(R"({"id":"p","name":"n","paragraphIndent":false})"); },
       R"({"schemaVersion":6,"projectId":"p","name":"n","screenplayMode":false,"industryScreenplayTypography":true,"alwaysOpenCardsAsTabs":false,"lineBreaks":"hard","paragraphIndent":false,"pageWidth":"wide"})",
       R"({"id":"p","name":"n","defaultBoardId":null,"screenplayMode":false,"industryScreenplayTypography":true,"alwaysOpenCardsAsTabs":false,"lineBreaks":"hard","paragraphIndent":false,"pageWidth":"wide","boards":[],"cards":[],"filters":[],"fields":[]})"},
      {"screenplay formatting is left out of the front matter and written in the card",
       [] { return file_form<CardFrontmatterDto>(R"({"id":"c","title":"T"})"); },
       [] { return memory_form<model::Card>(R"({"id":"c","title":"T","fields":{},"body":""})"); },
       R"({"id":"c","title":"T","fields":{}})",
       R"({"id":"c","title":"T","fields":{},"formatting":"screenplay","body":"","bodyWordCount":0})"},
      {"a repeated key keeps its last value in a file and is refused in a snapshot",
       [] { return file_form<ColumnDto>(R"({"id":"k","name":"A","name":"B"})"); },
       [] { return memory_form<model::Column>(R"({"id":"k","name":"A","name":"B","placements":[]})"); },
       R"({"id":"k","name":"B","placements":[]})", "error: duplicate field `name` at line 1 column 27"},
      {"older field schemas are read from a board file; the in-memory board has no such member",
       [] {
         // Only field_schemas is written out, so this side proves that the reader keeps the old
         // schemas. It says nothing about whether a board file would be written with them.
         auto board = testing::read_file_text<BoardDto>(
             R"({"id":"b","name":"n","fieldSchemas":[{"key":"k","label":"K","kind":{"type":"flag"}}]})");
         return board ? json::to_compact(board->field_schemas) : "error: " + board.message();
       },
       [] {
         // The member is given as 7, which could not be read as a list of schemas. The read still
         // succeeds, so the unknown member is skipped without a type check, and it is absent from
         // the text written back.
         return memory_form<model::Board>(
             R"({"id":"b","name":"n","columns":[],"settings":{"cardFaceFields":[],"emphasizedFields":[],"publish":{"columns":[],"includeFields":[]}},"fieldSchemas":7})");
       },
       R"([{"key":"k","label":"K","kind":{"type":"flag"}}])",
       R"({"id":"b","name":"n","columns":[],"settings":{"cardFaceFields":[],"emphasizedFields":[],"publish":{"columns":[],"includeFields":[],"emptyBodyPlaceholder":null},"showAssociatedImages":true}})"},
  };
  for (const FormDifference& row : rows) {
    // Both sides run even if the first fails, and the row's description is printed with the
    // mismatch. The left operand is a std::string, so the comparison is by content and not by
    // pointer.
    EXPECT_EQ(row.file(), row.file_expected) << row.what;
    EXPECT_EQ(row.memory(), row.memory_expected) << row.what;
  }
}

}  // namespace
}  // namespace norvi::records
