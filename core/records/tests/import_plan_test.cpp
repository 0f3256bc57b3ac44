/*
 * Checks that import plans, with the cards, section trees and assets inside them, turn into one
 * exact compact JSON text and are read back equal. sample_plan builds the value and kPlanCompact
 * spells out its text, so a change to one needs the matching change in the other. The round-trip
 * test compares the two in both directions, then reads a second text in which the records are
 * arrays. The later tests read single records, pair refused inputs with the error message expected
 * for them, and check an import result, which is only written here and not read.
 */
#include "core/records/import_plan.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/json/args.hpp"
#include "core/json/read.hpp"
#include "core/records/tests/side_test_support.hpp"

namespace norvi::records {
namespace {

using side_testing::expect_value_failures;
using side_testing::read_value;

// Fills the optional parts of a plan: a suggested split, a section tree, links and assets. The
// card `bare` sets nothing but its title, so the same plan also shows how defaults look in the
// text.
ImportPlan sample_plan() {
  ImportCard opening;
  opening.title = "Opening";
  opening.body = "It was *dark*.";
  // The keys go in as pov, draft, tags, words, but the expected text has draft, pov, tags, words:
  // the writer follows key order, not insertion order. The four values cover a string, a flag, a
  // string list and a number.
  opening.fields.insert_or_assign("pov", std::string("Ann"));
  opening.fields.insert_or_assign("draft", true);
  opening.fields.insert_or_assign("tags", std::vector<std::string>{"night", "rain"});
  opening.fields.insert_or_assign("words", 3.0);
  opening.links = {"Ann"};
  opening.formatting = model::CardFormatting::Screenplay;
  ImportCard bare;
  bare.title = "Notes";

  // `nullopt` sections leave the key out of the written text, as the Notes board shows. Act Two
  // has no cards and is still written, with an empty `cards` list.
  ImportBoard story{"Story", {{"Act One", {opening}}, {"Act Two", {}}}, std::nullopt};
  // A node's children are either further nodes or column names; this tree has one level of each.
  // The leaf refers to columns by name, so its entries must repeat the names given to the columns
  // above.
  story.sections = ImportSectionNode{
      "Book", ImportSectionChildren(ImportSectionItems{{ImportSectionNode{
                  "Part 1", ImportSectionChildren(ImportSectionColumns{{"Act One", "Act Two"}})}}})};
  ImportBoard notes{"Notes", {{"Ideas", {bare}}}, std::nullopt};

  ImportPlan plan;
  plan.source = ImportSourceKind::FinalDraft;
  plan.title = "The Book";
  plan.boards = {story, notes};
  plan.warnings = {"Skipped a table"};
  plan.skipped = {{"Research/a.pdf", "Not a document"}};
  plan.suggested_docx_split = DocxSplitOption::PageBreak;
  plan.field_schemas = {{"pov", "POV"}};
  plan.assets = {{"cover.png", "iVBORw0KGgo="}};
  return plan;
}

constexpr std::string_view kPlanCompact =
    R"({"source":"finalDraft","title":"The Book","boards":[)"
    R"({"name":"Story","columns":[{"name":"Act One","cards":[{"title":"Opening","body":"It was *dark*.",)"
    R"("fields":{"draft":true,"pov":"Ann","tags":["night","rain"],"words":3.0},"links":["Ann"],)"
    R"("formatting":"screenplay"}]},{"name":"Act Two","cards":[]}],)"
    R"("sections":{"name":"Book","children":{"type":"sections","items":[{"name":"Part 1",)"
    R"("children":{"type":"columns","columnNames":["Act One","Act Two"]}}]}}},)"
    R"({"name":"Notes","columns":[{"name":"Ideas","cards":[{"title":"Notes","body":"","fields":{},"links":[],)"
    R"("formatting":"normal"}]}]}],)"
    R"("warnings":["Skipped a table"],"skipped":[{"path":"Research/a.pdf","reason":"Not a document"}],)"
    R"("suggestedDocxSplit":"pageBreak","fieldSchemas":[{"key":"pov","label":"POV"}],)"
    R"("assets":[{"fileName":"cover.png","contentBase64":"iVBORw0KGgo="}]})";

// Source, title and boards are enough for a plan. The other lists default to empty and are written
// anyway, while an unset split has no key at all.
TEST(ImportPlan, SmallestPlanIsWrittenWithEveryList) {
  const ImportPlan plan = read_value<ImportPlan>(R"({"source":"docx","title":"T","boards":[]})");
  EXPECT_EQ(json::to_compact(plan),
            R"({"source":"docx","title":"T","boards":[],"warnings":[],"skipped":[],"fieldSchemas":[],"assets":[]})");
  // In the array form the position stands for the key, and trailing elements that have defaults
  // may be left off.
  EXPECT_EQ(read_value<ImportPlan>(R"(["docx","T",[]])"), plan);
  // A null split counts as unset and the unknown key `x` is ignored, so the plan stays the same.
  EXPECT_EQ(read_value<ImportPlan>(R"({"source":"docx","title":"T","boards":[],"suggestedDocxSplit":null,"x":1})"), plan);
}

TEST(ImportPlan, RoundTripsBetweenTheSidesInObjectAndArrayForms) {
  // Writing and reading are each held against the fixed text, so a mistake made alike in both
  // can't cancel out as it could in a plain write-then-read check.
  EXPECT_EQ(json::to_compact(sample_plan()), kPlanCompact);
  EXPECT_EQ(read_value<ImportPlan>(kPlanCompact), sample_plan());
  // The same plan with every record in its array form.
  constexpr std::string_view array_form =
      R"(["finalDraft","The Book",[)"
      R"(["Story",[["Act One",[["Opening","It was *dark*.",{"words":3,"tags":["night","rain"],"pov":"Ann","draft":true},)"
      R"(["Ann"],"default"]]],["Act Two",[]]],)"
      R"(["Book",["sections",[["Part 1",["columns",["Act One","Act Two"]]]]]]],)"
      R"(["Notes",[["Ideas",[["Notes"]]]],null]],)"
      R"(["Skipped a table"],[["Research/a.pdf","Not a document"]],{"pageBreak":null},[["pov","POV"]],)"
      R"([["cover.png","iVBORw0KGgo="]]])";
  // The array text reaches the same plan through other spellings: `words` is 3 and equals 3.0,
  // `default` means screenplay, the split is a map with one null member, and the Notes card is a
  // one-element array.
  EXPECT_EQ(read_value<ImportPlan>(array_form), sample_plan());
}

// A missing formatting gives normal, whereas the word `default` gives screenplay. The two must not
// be merged, because `default` is a stored name and not the value an import card falls back to.
TEST(ImportPlan, CardDefaultsAndFormatting) {
  EXPECT_EQ(json::to_compact(read_value<ImportCard>(R"({"title":"Opening"})")),
            R"({"title":"Opening","body":"","fields":{},"links":[],"formatting":"normal"})");
  EXPECT_EQ(read_value<ImportCard>(R"(["Opening"])"), read_value<ImportCard>(R"({"title":"Opening"})"));
  EXPECT_EQ(read_value<ImportCard>(R"({"title":"x","formatting":"default"})").formatting,
            model::CardFormatting::Screenplay);
  EXPECT_EQ(read_value<ImportCard>(R"({"title":"x","formatting":{"normal":null}})").formatting,
            model::CardFormatting::Normal);
}

TEST(ImportPlan, RefusedPlans) {
  // Absent and null differ: `warnings` may be missing but not null. An array of 2 is too short
  // because boards comes third and is required; 9 is too long because the record has 8 members.
  // Keys and variant names are matched with their case, so `Title` leaves `title` missing.
  expect_value_failures<ImportPlan>({
      {R"({"source":"docx","boards":[]})", "missing field `title`"},
      {R"({"boards":[]})", "missing field `source`"},
      {R"({"source":"docx","Title":"T","boards":[]})", "missing field `title`"},
      {R"({"source":"Docx","title":"T","boards":[]})",
       "unknown variant `Docx`, expected one of `docx`, `epub`, `html`, `scrivener`, `obsidian`, `ulysses`, "
       "`ywriter`, `finalDraft`, `fountain`"},
      {R"({"source":null,"title":"T","boards":[]})", "invalid type: null, expected string or map"},
      {R"({"source":"docx","title":"T","boards":[],"warnings":null})", "invalid type: null, expected a sequence"},
      {R"({"source":"docx","title":"T","boards":[],"suggestedDocxSplit":"chapter"})",
       "unknown variant `chapter`, expected one of `heading1`, `heading2`, `pageBreak`, `singleCard`"},
      {R"({"source":"docx","title":"T","boards":[],"suggestedDocxSplit":{"heading1":null,"heading2":null}})",
       "invalid value: map, expected map with a single key"},
      {R"(["epub","Book"])", "invalid length 2, expected struct ImportPlan with 8 elements"},
      {R"(["epub","Book",[],[],[],null,[],[],null])", "invalid length 9, expected fewer elements in array"},
      {"3", "invalid type: integer `3`, expected struct ImportPlan"},
      {R"({"source":"docx","title":"T","boards":[{"name":"Story","sections":null}]})", "missing field `columns`"},
      {R"({"source":"docx","title":"T","boards":[{"name":"S","columns":[],"sections":"x"}]})",
       "invalid type: string \"x\", expected struct ImportSectionNode"},
  });
  // A field value of null fits none of the accepted shapes, and the message then says only that no
  // variant matched, without naming the key `a`.
  expect_value_failures<ImportCard>({
      {R"({"title":"x","formatting":"Normal"})", "unknown variant `Normal`, expected one of `default`, `screenplay`, `normal`"},
      {R"({"title":"x","body":null})", "invalid type: null, expected a string"},
      {R"({"title":"x","fields":null})", "invalid type: null, expected a map"},
      {R"({"title":"x","fields":{"a":null}})", "data did not match any variant of untagged enum FieldValue"},
      {R"({"title":"x","links":[1]})", "invalid type: integer `1`, expected a string"},
      {"[]", "invalid length 0, expected struct ImportCard with 5 elements"},
      {"3", "invalid type: integer `3`, expected struct ImportCard"},
  });
  // The tag is taken off before elements are counted, so an array holding just `columns` has
  // length 0, and `sections` followed by two lists has length 2 where 1 is wanted.
  expect_value_failures<ImportSectionNode>({
      {R"({"name":"B","children":{"columnNames":["A"]}})", "missing field `type`"},
      {R"({"name":"B","children":{"type":"Columns","columnNames":[]}})",
       "unknown variant `Columns`, expected `sections` or `columns`"},
      {R"({"name":"B","children":{"type":"columns"}})", "missing field `columnNames`"},
      {R"({"name":"B","children":null})", "invalid type: null, expected internally tagged enum ImportSectionChildren"},
      {R"({"name":"B","children":["columns"]})",
       "invalid length 0, expected struct variant ImportSectionChildren::Columns with 1 element"},
      {R"({"name":"B","children":["sections",[],[]]})", "invalid length 2, expected 1 element in sequence"},
      {R"({"name":"B","children":{"type":3}})", "invalid type: integer `3`, expected variant identifier"},
  });
  expect_value_failures<ImportAsset>({{R"({"fileName":"a.png"})", "missing field `contentBase64`"}});

  // The same missing title, met while reading a command argument, is reported with the argument
  // and command names in front. The call gets a pointer to the value held in `args`, so `args` has
  // to stay alive while it runs.
  auto args = json::parse_json_value(R"({"plan":{"source":"docx","boards":[]}})");
  ASSERT_TRUE(args.ok());
  auto read = json::command_arg<ImportPlan>({"apply_import_file", "plan", &*args});
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.message(), "invalid args `plan` for command `apply_import_file`: missing field `title`");
}

// Reading doesn't decode the content, so text that isn't base64 gets through unchanged and a
// successful read says nothing about whether the content can be decoded.
TEST(ImportPlan, AssetsStayText) {
  EXPECT_EQ(read_value<ImportAsset>(R"({"fileName":"a.png","contentBase64":"not base64!"})").content_base64,
            "not base64!");
}

TEST(ImportResult, Written) {
  // Skipped entries keep their order. The second case shows that an empty list and a count of 0
  // are written rather than left out.
  ImportResult result{WorkspaceState(workspace_state::NoProjectOpen{}), {{"a", "b"}, {"c", "d"}}, 12};
  EXPECT_EQ(json::to_compact(result),
            R"({"workspace":{"kind":"no-project-open"},"skipped":[{"path":"a","reason":"b"},{"path":"c","reason":"d"}],)"
            R"("importedCards":12})");
  EXPECT_EQ(json::to_compact(ImportResult{WorkspaceState(workspace_state::NoProjectOpen{}), {}, 0}),
            R"({"workspace":{"kind":"no-project-open"},"skipped":[],"importedCards":0})");
}

}  // namespace
}  // namespace norvi::records
