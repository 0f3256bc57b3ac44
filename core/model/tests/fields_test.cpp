/*
 * Checks the project's field catalogue: how keys are made from labels, which kinds and names are
 * accepted, and what renaming and merging leave alone. The key identifies a field and the label is
 * only shown, so several tests give fields equal labels and expect the keys to stay apart. The
 * last test covers which stored values fit which kind.
 */
#include "core/model/fields.hpp"
#include "core/model/creatable_field_kinds.hpp"
#include "core/model/project.hpp"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace norvi::model {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> keys_of(const Project& project) {
  std::vector<std::string> keys;
  for (const FieldSchema& field : project.fields) keys.push_back(field.key);
  return keys;
}

// The steps share one project and build on each other, so their order matters. The second "Story
// date" finds its key taken and gets storydate2, and "story-date!" reduces to the same key and
// gets storydate3.
TEST(CreateField, DerivesUniqueKeysFromLabels) {
  struct Step {
    const char* label;
    const char* key;
    const char* stored_label;
  };
  const Step steps[] = {
      {"Story date", "storydate", "Story date"},
      {"Story date", "storydate2", "Story date"},
      {"story-date!", "storydate3", "story-date!"},
      {"#?", "field", "#?"},
      {"\u00C4\u00D6", "field2", "\u00C4\u00D6"},
      {"\u00FCber", "ber", "\u00FCber"},
      {"  Mood\u00A0 ", "mood", "Mood"},
      {"Title", "title", "Title"},
      {"Act 2: Rising", "act2rising", "Act 2: Rising"},
  };
  Project project;
  for (const Step& step : steps) {
    Result<FieldSchema> field = project.create_field(step.label, FieldKind::text());
    ASSERT_TRUE(field.ok()) << step.label;
    EXPECT_EQ(field->key, step.key);
    EXPECT_EQ(field->label, step.stored_label);
    // The field handed back must equal the one added at the end of the catalogue.
    EXPECT_EQ(project.fields.back(), *field);
  }
}

TEST(CreateField, Refusals) {
  struct Case {
    const char* label;
    FieldKind kind;
    const char* error;
  };
  // One character over the limit of 1000. The string must outlive the cases, which keep only a
  // pointer to its text.
  const std::string long_label(1001, 'm');
  // The first case has a blank name and an unsupported kind; the name error wins, so the name is
  // checked first. Its ideographic space counts as blank.
  const Case cases[] = {
      {" \u3000 ", FieldKind::number(), "field name is required"},
      {"Mood", FieldKind::number(), "only Text, Flag, and List fields are supported"},
      {"Mood", FieldKind::select({"a", "b"}), "only Text, Flag, and List fields are supported"},
      {"Mood", FieldKind::long_text(), "only Text, Flag, and List fields are supported"},
      {long_label.c_str(), FieldKind::text(), "field name is too long (at most 1000 characters)"},
  };
  for (const Case& c : cases) {
    Project project;
    EXPECT_EQ(project.create_field(c.label, c.kind).message(), c.error);
    EXPECT_TRUE(project.fields.empty());
  }
  Project project;
  EXPECT_TRUE(project.create_field("Ready", FieldKind::flag()).ok());
  EXPECT_TRUE(project.create_field("Tags", FieldKind::list()).ok());
}

// The kinds the settings offer (the table the page is given) are exactly the ones created; the
// refusal names each of them.
TEST(CreateField, AcceptsExactlyTheCreatableKinds) {
  using Type = FieldKind::Type;
  // The types are listed by hand, so a new one has to be added here to be covered.
  for (Type type : {Type::Text, Type::LongText, Type::Number, Type::Flag, Type::List, Type::Select}) {
    const bool creatable = std::any_of(kCreatableFieldKinds.begin(), kCreatableFieldKinds.end(),
                                       [&](const CreatableFieldKind& kind) { return kind.type == type; });
    Project project;
    Result<FieldSchema> field = project.create_field("Mood", FieldKind{type, {}});
    EXPECT_EQ(field.ok(), creatable) << static_cast<int>(type);
    if (!creatable) {
      for (const CreatableFieldKind& kind : kCreatableFieldKinds) {
        EXPECT_NE(field.message().find(kind.name), std::string::npos) << kind.name;
      }
    }
  }
}

TEST(RenameField, ChangesOnlyTheLabel) {
  Project project;
  project.fields = {{"status", "Status", FieldKind::text()}, {"pov", "POV", FieldKind::text()}};
  // The new label is trimmed and may repeat another field's label, since only keys have to be
  // unique.
  EXPECT_TRUE(project.rename_field("pov", " Status ").ok());
  EXPECT_EQ(project.fields[1], (FieldSchema{"pov", "Status", FieldKind::text()}));
  // Fields are found by their exact key: "Status" is a label here and matches nothing.
  EXPECT_EQ(project.rename_field("Status", "x").message(), "field not found");
  EXPECT_EQ(project.rename_field("status", "  ").message(), "field name is required");
  EXPECT_EQ(project.rename_field("status", std::string(1001, 's')).message(),
            "field name is too long (at most 1000 characters)");
  EXPECT_THAT(keys_of(project), ElementsAre("status", "pov"));
}

TEST(UniqueFieldKey, ComparesExactly) {
  std::vector<FieldSchema> catalogue{{"status", "Status", FieldKind::text()}};
  // The wanted key is put into lower case before the comparison, so "STATUS" meets "status" and
  // gets a number.
  EXPECT_EQ(unique_field_key("STATUS", catalogue), "status2");
  EXPECT_EQ(unique_field_key("Status!", {}), "status");
}

TEST(MergeBoardFieldSchemas, FirstKeyWins) {
  std::vector<FieldSchema> fields{{"status", "Status", FieldKind::text()}};
  // The existing status field keeps its label and kind. The second "mood" loses to the first one
  // from the same list, so keys added during the merge count as taken too.
  merge_board_field_schemas(fields, {{"status", "Other", FieldKind::flag()},
                                     {"mood", "Mood", FieldKind::select({"calm"})},
                                     {"mood", "Mood again", FieldKind::text()}});
  EXPECT_EQ(fields, (std::vector<FieldSchema>{{"status", "Status", FieldKind::text()},
                                              {"mood", "Mood", FieldKind::select({"calm"})}}));
}

TEST(FieldValues, FitTheirKinds) {
  const FieldValue flag = true, number = 2.0, text = std::string("t"),
                   list = std::vector<std::string>{"a"};
  struct Case {
    FieldKind kind;
    std::vector<FieldValue> fitting;
  };
  const Case cases[] = {
      {FieldKind::flag(), {flag}},
      {FieldKind::number(), {number}},
      {FieldKind::text(), {text}},
      {FieldKind::long_text(), {text}},
      {FieldKind::select({"x"}), {text}},  // options are not checked
      {FieldKind::list(), {list}},
  };
  for (const Case& c : cases) {
    // Each kind is tried with all four values, so the values missing from its list must be
    // refused: text does not accept a number, for example.
    for (const FieldValue& value : {flag, number, text, list}) {
      bool expected = std::find(c.fitting.begin(), c.fitting.end(), value) != c.fitting.end();
      EXPECT_EQ(field_value_fits_kind(value, c.kind), expected);
    }
  }
}

}  // namespace
}  // namespace norvi::model
