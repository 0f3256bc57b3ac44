/*
 * Checks three kinds of JSON record: the catalogue of field schemas, saved filters, and the
 * section tree of an import. Catalogue and filter each have a golden text that must survive
 * reading and writing to the byte, while the tree is compared in compact form. What they share is
 * tagged values, where a `type` member decides which other members are required, so much of the
 * testing concerns where that tag may stand, how it may be spelled and what happens to members
 * that don't belong to it.
 */
#include <gtest/gtest.h>

#include "core/records/project_file_fields.hpp"
#include "core/records/project_file_filter.hpp"
#include "core/records/project_file_import_tree.hpp"
#include "core/records/tests/project_file_test_support.hpp"

namespace norvi::records {
namespace {

using testing::expect_errors;
using testing::read_file_text;
using testing::rewrite;

// A select kind writes its options even when the list is empty, as `tags` shows; the other kinds
// here write nothing but their type. Dropping the empty list would make the file unreadable, since
// `options` is required for a select.
constexpr std::string_view kCatalog = R"({
  "fields": [
    {
      "key": "pov",
      "label": "POV",
      "kind": {
        "type": "text"
      }
    },
    {
      "key": "status",
      "label": "Status",
      "kind": {
        "type": "select",
        "options": [
          "Draft",
          "Done"
        ]
      }
    },
    {
      "key": "tags",
      "label": "Tags",
      "kind": {
        "type": "select",
        "options": []
      }
    },
    {
      "key": "summary",
      "label": "Summary",
      "kind": {
        "type": "longText"
      }
    }
  ]
})";

TEST(ProjectFileCatalog, GoldenFileRoundTripsByteForByte) {
  EXPECT_EQ(rewrite<FieldsCatalogDto>(kCatalog), kCatalog);
}

// In the first schema `options` comes before `type`, so the reader can't settle how to read the
// kind until it has seen the tag. The second has options on a text kind, and they are ignored.
TEST(ProjectFileCatalog, KindsReadInAnyMemberOrderAndDropStrayMembers) {
  // The third schema is an array, and its kind is an array holding just the tag, which is enough
  // because a number kind has no members of its own.
  auto read = read_file_text<FieldsCatalogDto>(R"({"fields":[
      {"kind":{"options":["A"],"type":"select"},"label":"S","key":"s"},
      {"key":"t","label":"T","kind":{"type":"text","options":["x"]}},
      ["n","N",["number"]]]})");
  ASSERT_TRUE(read) << read.message();
  ASSERT_EQ(read->fields.size(), 3u);
  EXPECT_EQ(read->fields[0].kind, model::FieldKind::select({"A"}));
  EXPECT_EQ(read->fields[1].kind, model::FieldKind::text());
  EXPECT_EQ(read->fields[2].kind, model::FieldKind::number());
  // Object and array form both allow the list to be left out, and both are written back with an
  // empty `fields`.
  EXPECT_EQ(rewrite<FieldsCatalogDto>("{}"), "{\n  \"fields\": []\n}");
  EXPECT_EQ(rewrite<FieldsCatalogDto>("[]"), "{\n  \"fields\": []\n}");
}

TEST(ProjectFileCatalog, RefusesMalformedCatalogues) {
  // A null list is refused where a missing one is not. The kind must be an object or an array: the
  // bare word `text` fails even though it is a valid type name. A select given as an array has
  // length 0 after its tag, so its options are missing.
  expect_errors<FieldsCatalogDto>({
      {R"({"fields":null})", "invalid type: null, expected a sequence"},
      {R"({"fields":[{"key":"k","label":"K"}]})", "missing field `kind`"},
      {R"({"fields":[{"label":"K"}]})", "missing field `key`"},
      {R"({"fields":[{"key":"k","label":"K","kind":{"type":"select"}}]})", "missing field `options`"},
      {R"({"fields":[{"key":"k","label":"K","kind":{"kind":"text"}}]})", "missing field `type`"},
      {R"({"fields":[{"key":"k","label":"K","kind":{"type":"Text"}}]})",
       "unknown variant `Text`, expected one of `text`, `longText`, `number`, `flag`, `list`, `select`"},
      {R"({"fields":[{"key":"k","label":"K","kind":"text"}]})",
       "invalid type: string \"text\", expected internally tagged enum FieldKind"},
      {R"({"fields":[{"key":"k","label":"K","kind":["select"]}]})",
       "invalid length 0, expected struct variant FieldKind::Select with 1 element"},
      {R"({"fields":[["k","K"]]})", "invalid length 2, expected struct FieldSchema with 3 elements"},
      {R"(7)", "invalid type: integer `7`, expected struct FieldsCatalogDto"},
  });
}

// The shape of each value decides its type, as there is no tag. Whole numbers become doubles, so 2
// is written as 2.0, and the keys come out sorted whatever their order in the input.
TEST(ProjectFileCatalog, FieldValuesAreKeyOrderedAndShapeChecked) {
  auto parsed = json::parse_json_value(R"({"b":2,"a":true,"c":"3","d":["x","y"],"e":1.0})");
  ASSERT_TRUE(parsed);
  auto values = field_values_from_value(*parsed);
  ASSERT_TRUE(values) << values.message();
  EXPECT_EQ(json::to_compact(*values), R"({"a":true,"b":2.0,"c":"3","d":["x","y"],"e":1.0})");
  // None of these fits a shape: null, a list that mixes text and number, and an object. The mixed
  // list is refused as a whole instead of losing its bad element.
  for (const char* bad : {R"({"a":null})", R"({"a":["x",1]})", R"({"a":{}})"}) {
    auto v = json::parse_json_value(bad);
    ASSERT_TRUE(v);
    auto r = field_values_from_value(*v);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.message(), "data did not match any variant of untagged enum FieldValue");
  }
}

// Holds one criterion of each type. In a field match `type` names the sort of criterion and `kind`
// names how the text is compared, so the two keys must not be confused.
constexpr std::string_view kFilter = R"({
  "id": "f-1",
  "name": "Anna's scenes",
  "criteria": [
    {
      "type": "fieldMatch",
      "field": "pov",
      "kind": "startsWith",
      "value": "Ann"
    },
    {
      "type": "onBoard",
      "boardId": "b-1"
    },
    {
      "type": "notOnAnyBoard"
    }
  ]
})";

TEST(ProjectFileFilter, GoldenFileRoundTripsByteForByte) {
  EXPECT_EQ(rewrite<FilterDto>(kFilter), kFilter);
  auto read = read_file_text<FilterDto>(kFilter);
  ASSERT_TRUE(read);
  // The second check goes through the saved filter of the model and back, so a criterion that the
  // model can't hold or puts in another place would change the text.
  EXPECT_EQ(filter_dto_to_pretty_text(filter_dto_from_saved_filter(saved_filter_from_dto(*read))), kFilter);
}

// Writing follows the record's own member order, drops `extra` and adds the missing criteria as an
// empty list.
TEST(ProjectFileFilter, KeysInAnyOrderAreWrittenInTheirOwnOrder) {
  EXPECT_EQ(rewrite<FilterDto>(R"({"extra":1,"name":"All","id":"f"})"),
            "{\n  \"id\": \"f\",\n  \"name\": \"All\",\n  \"criteria\": []\n}");
  // The first criterion has its tag last, after the members that depend on it. The second carries
  // a `boardId` that its type doesn't use, and the member is gone from the output.
  EXPECT_EQ(json::to_compact(*read_file_text<FilterDto>(
                R"({"id":"f","name":"n","criteria":[{"value":"v","kind":"exact","field":"title","type":"fieldMatch"},
                    {"type":"notOnAnyBoard","boardId":"b"}]})")),
            R"({"id":"f","name":"n","criteria":[{"type":"fieldMatch","field":"title","kind":"exact","value":"v"},{"type":"notOnAnyBoard"}]})");
}

TEST(ProjectFileFilter, RefusesMalformedFilters) {
  // Id and name are required and criteria may be left out, so an array needs two elements and
  // takes at most three. The match kind is a plain name: the number 1 is refused, and so is
  // `StartsWith` with a capital. An `onBoard` array without a board has length 0, because its tag
  // isn't counted.
  expect_errors<FilterDto>({
      {R"({"id":"f","name":"n","criteria":null})", "invalid type: null, expected a sequence"},
      {R"({"name":"n"})", "missing field `id`"},
      {R"({"id":"f"})", "missing field `name`"},
      {R"("f")", "invalid type: string \"f\", expected struct FilterDto"},
      {R"(["f"])", "invalid length 1, expected struct FilterDto with 3 elements"},
      {R"(["f","n",[],1])", "invalid length 4, expected fewer elements in array"},
      {R"({"id":"f","name":"n","criteria":[{"type":"fieldMatch","field":"pov","value":"x"}]})",
       "missing field `kind`"},
      {R"({"id":"f","name":"n","criteria":[{"type":"fieldMatch","value":"x"}]})", "missing field `field`"},
      {R"({"id":"f","name":"n","criteria":[{"type":"fieldMatch","field":"p","kind":"StartsWith","value":"x"}]})",
       "unknown variant `StartsWith`, expected one of `exact`, `contains`, `startsWith`"},
      {R"({"id":"f","name":"n","criteria":[{"type":"fieldMatch","field":"p","kind":1,"value":"x"}]})",
       "invalid type: integer `1`, expected string or map"},
      {R"({"id":"f","name":"n","criteria":[{"type":"OnBoard","boardId":"b"}]})",
       "unknown variant `OnBoard`, expected one of `fieldMatch`, `onBoard`, `notOnAnyBoard`"},
      {R"({"id":"f","name":"n","criteria":[["onBoard"]]})",
       "invalid length 0, expected struct variant FilterCriterion::OnBoard with 1 element"},
      {R"({"id":"f","name":"n","criteria":[{"boardId":"b"}]})", "missing field `type`"},
  });
}

TEST(ImportSectionTree, NodesRoundTripInCompactForm) {
  // The second child has an empty name and no items. Both are kept, so a node without content
  // isn't removed or filled in on the way through.
  constexpr std::string_view text =
      R"({"name":"Book","children":{"type":"sections","items":[{"name":"Part I","children":{"type":"columns","columnNames":["Ch 1","Ch 2"]}},{"name":"","children":{"type":"sections","items":[]}}]}})";
  auto parsed = json::parse_json_value(text);
  ASSERT_TRUE(parsed);
  auto node = import_section_node_from_value(*parsed);
  ASSERT_TRUE(node) << node.message();
  // Writes through the node writer itself, whereas the check further down uses the general compact
  // function.
  json::Writer out;
  write_import_section_node_compact(out, *node);
  EXPECT_EQ(out.text(), text);
  // The tag may stand last; below the root it may be the variant's index.
  auto tagged_last = read_file_text<ImportSectionNode>(
      R"({"name":"B","children":{"items":[{"name":"P","children":{"columnNames":["c"],"type":1}}],"type":"sections"}})");
  ASSERT_TRUE(tagged_last) << tagged_last.message();
  EXPECT_EQ(json::to_compact(*tagged_last),
            R"({"name":"B","children":{"type":"sections","items":[{"name":"P","children":{"type":"columns","columnNames":["c"]}}]}})");
}

TEST(ImportSectionTree, RefusesMalformedNodes) {
  // The number 1 that works in a nested node is refused at the root for its type, while 2 in a
  // nested node is refused for its range, since the two variants are 0 and 1. A `sections` node
  // with `columnNames` still lacks `items`, as members of the other variant don't count.
  // `children` is required on a leaf too.
  expect_errors<ImportSectionNode>({
      {R"({"name":"B","children":{"type":"sections","columnNames":[]}})", "missing field `items`"},
      {R"({"name":"B"})", "missing field `children`"},
      {R"({})", "missing field `name`"},
      {R"({"name":"B","children":{"type":1,"columnNames":[]}})",
       "invalid type: integer `1`, expected variant identifier"},
      {R"({"name":"B","children":{"type":"sections","items":[{"name":"P","children":{"type":2}}]}})",
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {R"({"name":"B","children":{"type":"Columns","columnNames":[]}})",
       "unknown variant `Columns`, expected `sections` or `columns`"},
      {R"({"name":"B","children":["columns"]})",
       "invalid length 0, expected struct variant ImportSectionChildren::Columns with 1 element"},
      {R"({"name":"B","children":{"type":"columns","columnNames":[1]}})",
       "invalid type: integer `1`, expected a string"},
      {R"({"name":"B","children":"columns"})",
       "invalid type: string \"columns\", expected internally tagged enum ImportSectionChildren"},
      {R"(["B"])", "invalid length 1, expected struct ImportSectionNode with 2 elements"},
      {R"(null)", "invalid type: null, expected struct ImportSectionNode"},
  });
}

}  // namespace
}  // namespace norvi::records
