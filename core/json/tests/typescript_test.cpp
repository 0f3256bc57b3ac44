// The TypeScript types of the sample records, in the form written and the form read.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/tests/samples.hpp"
#include "core/json/typescript.hpp"

namespace norvi::json {
namespace {

using namespace samples;

// The two TypeScript spellings of one C++ type: what the writer produces and what the reader
// accepts.
struct Shape {
  std::string written;
  std::string read;
};

// Uses a new TsDeclarations for each type, so nothing collected for one case can affect another.
// Both forms are asked of the same object, written first.
template <class T>
Shape in_place() {
  TsDeclarations types;
  return {types.type<T>(TsForm::written), types.type<T>(TsForm::read)};
}

// These types are spelled where they are used instead of by a declared name. A union inside an
// array needs parentheses, since string | null[] would mean something else in TypeScript: a vector
// of optional doubles becomes (number | null)[].
TEST(TypeScript, TypesInPlace) {
  const std::pair<Shape, Shape> cases[] = {
      {in_place<std::string>(), {"string", "string"}},
      {in_place<bool>(), {"boolean", "boolean"}},
      {in_place<std::uint8_t>(), {"number", "number"}},
      {in_place<std::int64_t>(), {"number", "number"}},
      {in_place<double>(), {"number", "number"}},
      {in_place<Usize>(), {"number", "number"}},
      {in_place<Value>(), {"unknown", "unknown"}},
      {in_place<Object>(), {"Record<string, unknown>", "Record<string, unknown>"}},
      {in_place<std::optional<std::string>>(), {"string | null", "string | null"}},
      {in_place<std::vector<std::optional<double>>>(), {"(number | null)[]", "(number | null)[]"}},
      {in_place<std::map<std::string, std::vector<bool>>>(), {"Record<string, boolean[]>", "Record<string, boolean[]>"}},
      {in_place<BoardRole>(), {"'story' | 'notes' | 'tasks'", "'story' | 'notes' | 'tasks'"}},
      // Reading takes an older spelling beside the written names.
      {in_place<CardFormatting>(), {"'screenplay' | 'normal'", "'default' | 'screenplay' | 'normal'"}},
      {in_place<std::vector<AiAuthMethod>>(), {"('apiKey' | 'oauth')[]", "('apiKey' | 'oauth')[]"}},
  };
  for (const auto& [got, want] : cases) {
    EXPECT_EQ(got.written, want.written);
    EXPECT_EQ(got.read, want.read);
  }
}

// type() returns the name to use and also records the declaration behind it; text() then prints
// the recorded declarations in the order they were first asked for.
TEST(TypeScript, RecordMembersByPresenceInEachForm) {
  TsDeclarations types;
  EXPECT_EQ(types.type<Sample>(TsForm::written), "Sample");
  // The read form gets its own name because it differs: a defaulted member such as count is always
  // written but may be missing when read.
  EXPECT_EQ(types.type<Sample>(TsForm::read), "SampleInput");
  EXPECT_EQ(types.type<Widths>(TsForm::written), "Widths");
  // Asking for a vector records its element type as well, so WidthsInput is declared although it
  // was not requested by itself.
  EXPECT_EQ(types.type<std::vector<Widths>>(TsForm::read), "WidthsInput[]");
  // A question mark means the key may be missing, and | null means the key may hold null. An empty
  // note is left out, so its written form has no null, while baseline is always written and is
  // number | null without a question mark. When read, both accept a missing key and null.
  EXPECT_EQ(types.text(),
            "export type Sample = {\n"
            "  id: string;\n"
            "  note?: string;\n"
            "  count: number;\n"
            "  tags: string[];\n"
            "  pinned?: boolean;\n"
            "};\n"
            "\n"
            "export type SampleInput = {\n"
            "  id: string;\n"
            "  note?: string | null;\n"
            "  count?: number;\n"
            "  tags?: string[];\n"
            "  pinned?: boolean | null;\n"
            "};\n"
            "\n"
            "export type Widths = {\n"
            "  v: number;\n"
            "  words: number;\n"
            "  sentMs: number;\n"
            "  zoom: number;\n"
            "  baseline: number | null;\n"
            "};\n"
            "\n"
            "export type WidthsInput = {\n"
            "  v?: number;\n"
            "  words?: number;\n"
            "  sentMs?: number;\n"
            "  zoom?: number;\n"
            "  baseline?: number | null;\n"
            "};\n");
}

// Types reached through a member are declared too: TimelineItem and FieldValue follow Card without
// being asked for, while the enums are spelled in place.
TEST(TypeScript, UnionsNestedRecordsAndTrees) {
  TsDeclarations types;
  EXPECT_EQ(types.type<Card>(TsForm::written), "Card");
  // The recursion ends because SectionChildren refers back to SectionNode by name instead of
  // expanding it again.
  EXPECT_EQ(types.type<SectionNode>(TsForm::written), "SectionNode");
  // Every member of a section tree is required: its read form is its written form.
  EXPECT_EQ(types.type<SectionNode>(TsForm::read), "SectionNode");
  // Asked for in the read form, yet without the Input suffix, as nothing in this union may be
  // missing or spelled differently when read.
  EXPECT_EQ(types.type<FieldKind>(TsForm::read), "FieldKind");
  // The alternatives of a tagged union are expanded in place with the tag first, so TimelineLabel
  // and SelectKind get no declarations of their own. formatting has a question mark even when
  // written, because omit_when can leave it out.
  EXPECT_EQ(types.text(),
            "export type Card = {\n"
            "  id: string;\n"
            "  formatting?: 'screenplay' | 'normal';\n"
            "  role?: 'story' | 'notes' | 'tasks';\n"
            "  resolvedAt: string | null;\n"
            "  items: TimelineItem[];\n"
            "  fields: Record<string, FieldValue>;\n"
            "  extra: unknown;\n"
            "};\n"
            "\n"
            "export type TimelineItem =\n"
            "  | { kind: 'label'; id: string; text: string }\n"
            "  | { kind: 'card'; id: string; cardId: string };\n"
            "\n"
            "export type FieldValue = boolean | number | string | string[];\n"
            "\n"
            "export type SectionNode = {\n"
            "  id: string;\n"
            "  children: SectionChildren;\n"
            "};\n"
            "\n"
            "export type SectionChildren =\n"
            "  | { type: 'sections'; sections: SectionNode[] }\n"
            "  | { type: 'columns'; columns: string[] };\n"
            "\n"
            "export type FieldKind =\n"
            "  | { type: 'text' }\n"
            "  | { type: 'longText' }\n"
            "  | { type: 'number' }\n"
            "  | { type: 'flag' }\n"
            "  | { type: 'list' }\n"
            "  | { type: 'select'; options: string[] };\n");
}

// Only the parts that differ change: items still uses TimelineItem, whose two forms are the same,
// while formatting gains 'default' and the optional members accept null.
TEST(TypeScript, ReadFormOfARecordHoldingOneThatDiffers) {
  TsDeclarations types;
  EXPECT_EQ(types.type<Card>(TsForm::read), "CardInput");
  const std::string text = types.text();
  // Searches for the one declaration instead of comparing the whole text, which also holds the
  // types that Card refers to. The full text is printed on failure.
  EXPECT_NE(text.find("export type CardInput = {\n"
                      "  id: string;\n"
                      "  formatting?: 'default' | 'screenplay' | 'normal';\n"
                      "  role?: 'story' | 'notes' | 'tasks' | null;\n"
                      "  resolvedAt?: string | null;\n"
                      "  items?: TimelineItem[];\n"
                      "  fields?: Record<string, FieldValue>;\n"
                      "  extra?: unknown;\n"
                      "};\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace norvi::json
