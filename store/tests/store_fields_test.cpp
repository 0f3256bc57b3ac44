/*
 * Checks four field helpers on values built in memory: choosing a free key from a label, moving
 * card values from labels to keys, merging board schemas into a catalogue, and rendering a value
 * as text. The two helpers that change their argument in place are compared as whole containers
 * afterwards, so an extra entry fails as surely as a wrong one.
 */
#include "store/store_fields.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace norvi::store {
namespace {

using model::FieldKind;
using model::FieldSchema;
using model::FieldValue;

TEST(FieldKeys, UniqueKeysComeFromTheLabel) {
  const std::vector<FieldSchema> fields = {{"status", "Status", FieldKind::text()},
                                           {"field", "#", FieldKind::text()},
                                           {"storydate", "Story date", FieldKind::text()},
                                           {"storydate2", "Story date", FieldKind::text()}};
  // Both storydate and storydate2 are taken, so the number goes on to 3; a first repeat gets 2, as
  // status does below.
  EXPECT_EQ(unique_field_key("Story date", fields), "storydate3");
  EXPECT_EQ(unique_field_key("STATUS", fields), "status2");
  // The label # leaves no letters for a key, so field stands in; that key is taken here, hence
  // field2.
  EXPECT_EQ(unique_field_key("#", fields), "field2");
  EXPECT_EQ(unique_field_key("#", {}), "field");
  EXPECT_EQ(unique_field_key("P.O.V.", fields), "pov");
}

TEST(FieldKeys, ValuesUnderALabelMoveToTheKey) {
  const std::vector<FieldSchema> fields = {{"status", "Status", FieldKind::text()},
                                           {"pov", "POV", FieldKind::text()},
                                           {"mood", "pov", FieldKind::text()}};
  model::CardFields values = {{"Status", std::string("draft")},
                              {"POV", std::string("label")},
                              {"pov", std::string("key")},
                              {"Extra", std::string("kept")}};
  // Status moves to its free key. POV gives way because pov already holds a value, and that value
  // must not move on to mood, whose label is also pov. Extra matches no schema and stays.
  normalize_card_fields(fields, values);
  const model::CardFields expected = {{"status", std::string("draft")},
                                      {"pov", std::string("key")},
                                      {"Extra", std::string("kept")}};
  EXPECT_EQ(values, expected);
}

TEST(FieldKeys, BoardSchemasJoinTheCatalogueOnlyUnderNewKeys) {
  std::vector<FieldSchema> fields = {{"status", "Status", FieldKind::text()}};
  // The catalogue's status keeps its text kind against the board's flag, and of the two tone
  // entries in one batch the first wins.
  merge_field_schemas(fields, {{"status", "Other", FieldKind::flag()},
                               {"tone", "Tone", FieldKind::select({"dark", "light"})},
                               {"tone", "Tone again", FieldKind::text()}});
  const std::vector<FieldSchema> expected = {{"status", "Status", FieldKind::text()},
                                             {"tone", "Tone", FieldKind::select({"dark", "light"})}};
  EXPECT_EQ(fields, expected);
}

TEST(FieldKeys, ValuesRenderAsText) {
  // Whole numbers show neither a decimal point nor an exponent, even at 1e21, and an empty list
  // item keeps its separators.
  const std::pair<FieldValue, std::string> cases[] = {
      {true, "true"},
      {false, "false"},
      {3.0, "3"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {-7.25, "-7.25"},
      {1e21, "1000000000000000000000"},
      {std::string("draft"), "draft"},
      {std::vector<std::string>{}, ""},
      {std::vector<std::string>{"one"}, "one"},
      {std::vector<std::string>{"one", "", "three"}, "one, , three"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(field_value_text(value), text);
}

}  // namespace
}  // namespace norvi::store
