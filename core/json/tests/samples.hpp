/*
 * Plain structs, enums and variants come first, in the samples namespace; the RecordDecl,
 * EnumDecl, TaggedDecl and UntaggedDecl specializations that tell the JSON framework how to read
 * and write them follow in norvi::json. A record declaration ties a JSON key to a member pointer,
 * and its order is the order of the written text. Enum and tagged declarations pair names with
 * enumerators or alternatives by position, so both sides have to be reordered together. The tests
 * spell out these keys, defaults and orders in their expected texts.
 */
#pragma once

// Sample records declared in the framework, for the tests.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/json/record.hpp"

namespace norvi::json::samples {

struct Sample {
  std::string id;
  std::optional<std::string> note;
  // Not zero, so a missing count that falls back to the member default can be told from a number
  // that was merely zeroed.
  std::uint32_t count = 7;
  std::vector<std::string> tags;
  std::optional<bool> pinned = true;  // missing: true; null: absent
  // Memberwise equality, needed where the tests compare whole records after a round trip.
  friend bool operator==(const Sample&, const Sample&) = default;
};

// An empty vector here does not make the key optional: the declaration marks name as defaulted but
// leaves columns required.
struct KanbanLayoutSection {
  std::string name = "Section";
  std::vector<std::string> columns;
};

struct Widths {
  std::uint8_t v = 0;
  std::int64_t words = 0;
  std::uint64_t sent_ms = 0;
  double zoom = 1.0;
  // Written as null when empty, because its declaration adds write_null(); Sample::note, which
  // lacks it, is left out instead.
  std::optional<std::int64_t> baseline;
};

// The order must match EnumDecl<BoardRole>::names: notes has the value 1, and names[1] is "notes".
enum class BoardRole { story, notes, tasks };
enum class CardFormatting { screenplay, normal };
enum class AiAuthMethod { api_key, oauth };
enum class LineSpacing { one, one_half, two, two_half, three };

struct TimelineLabel {
  std::string id;
  std::string text;
};
struct TimelineCard {
  std::string id;
  std::string card_id;
};
// Deriving from the variant gives a distinct type on which TaggedDecl can be specialized. The
// inherited constructors let a TimelineLabel or TimelineCard convert to it directly, as
// push_back(TimelineLabel{...}) relies on.
struct TimelineItem : std::variant<TimelineLabel, TimelineCard> {
  using variant::variant;
};

struct SelectKind {
  std::vector<std::string> options;
};
// The empty kinds have no members and no RecordDecl; such a value is written as its tag alone, for
// example {"type":"flag"}.
struct TextKind {};
struct LongTextKind {};
struct NumberKind {};
struct FlagKind {};
struct ListKind {};
// The order of alternatives follows TaggedDecl<FieldKind>::spellings: SelectKind has index 5, and
// spellings[5] is "select".
struct FieldKind : std::variant<TextKind, LongTextKind, NumberKind, FlagKind, ListKind, SelectKind> {
  using variant::variant;
};

struct FieldValue : std::variant<bool, double, std::string, std::vector<std::string>> {
  using variant::variant;
};

// Declared ahead because the tree is recursive: std::vector may be a member while its element type
// is incomplete, as long as SectionNode is complete before the vector's members are used.
struct SectionNode;
struct SectionsChildren {
  std::vector<SectionNode> sections;
};
struct ColumnsChildren {
  std::vector<std::string> columns;
};
struct SectionChildren : std::variant<SectionsChildren, ColumnsChildren> {
  using variant::variant;
};
// Closes the cycle of node, children and sections. A branch ends at ColumnsChildren or at an empty
// sections list.
struct SectionNode {
  std::string id;
  SectionChildren children;
};

struct Card {
  std::string id;
  CardFormatting formatting = CardFormatting::screenplay;
  std::optional<BoardRole> role;
  std::optional<std::string> resolved_at;  // written as null when absent
  std::vector<TimelineItem> items;
  // The map keeps its keys sorted, so entries are written by key and not by insertion.
  std::map<std::string, FieldValue> fields;
  Value extra;
};

// Must agree with the default of Card::formatting. The key is left out when this returns true, and
// a reader that finds no key falls back to that default, so nothing is lost.
inline bool is_screenplay(const CardFormatting& f) { return f == CardFormatting::screenplay; }

}  // namespace norvi::json::samples

namespace norvi::json {

template <>
struct RecordDecl<samples::Sample> {
  using S = samples::Sample;
  static constexpr std::string_view name = "Sample";
  // The modifiers decide what a missing key means: id is an error, note becomes empty, and count,
  // tags and pinned keep their member defaults.
  static constexpr auto fields = std::tuple{
      field("id", &S::id),
      field("note", &S::note).optional(),
      field("count", &S::count).defaulted(),
      field("tags", &S::tags).defaulted(),
      field("pinned", &S::pinned).defaulted(),
  };
};

template <>
struct RecordDecl<samples::KanbanLayoutSection> {
  using S = samples::KanbanLayoutSection;
  static constexpr std::string_view name = "KanbanLayoutSection";
  static constexpr auto fields = std::tuple{
      field("name", &S::name).defaulted(),
      field("columns", &S::columns),
  };
};

template <>
struct RecordDecl<samples::Widths> {
  using S = samples::Widths;
  static constexpr std::string_view name = "Widths";
  static constexpr auto fields = std::tuple{
      field("v", &S::v).defaulted(),
      field("words", &S::words).defaulted(),
      field("sentMs", &S::sent_ms).defaulted(),
      field("zoom", &S::zoom).defaulted(),
      field("baseline", &S::baseline).optional().write_null(),
  };
};

template <>
struct EnumDecl<samples::BoardRole> {
  static constexpr std::array<std::string_view, 3> names = {"story", "notes", "tasks"};
};

template <>
struct EnumDecl<samples::CardFormatting> {
  using E = samples::CardFormatting;
  static constexpr std::array<std::string_view, 2> names = {"screenplay", "normal"};
  // Used for reading, beside names for writing. "default" is taken as screenplay but is not
  // written back, and the written names are repeated here so that they are accepted too.
  static constexpr std::array<std::pair<std::string_view, E>, 3> accepted = {
      std::pair{std::string_view("default"), E::screenplay},
      std::pair{std::string_view("screenplay"), E::screenplay},
      std::pair{std::string_view("normal"), E::normal},
  };
};

template <>
struct EnumDecl<samples::AiAuthMethod> {
  static constexpr std::array<std::string_view, 2> names = {"apiKey", "oauth"};
};

template <>
struct EnumDecl<samples::LineSpacing> {
  // The names are JSON strings, not numbers: one_half is "1.5" with its quotes.
  static constexpr std::array<std::string_view, 5> names = {"1", "1.5", "2", "2.5", "3"};
};

template <>
struct RecordDecl<samples::TimelineLabel> {
  using S = samples::TimelineLabel;
  static constexpr std::string_view name = "TimelineLabel";
  static constexpr auto fields = std::tuple{field("id", &S::id), field("text", &S::text)};
};

template <>
struct RecordDecl<samples::TimelineCard> {
  using S = samples::TimelineCard;
  static constexpr std::string_view name = "TimelineCard";
  static constexpr auto fields = std::tuple{field("id", &S::id), field("cardId", &S::card_id)};
};

template <>
struct TaggedDecl<samples::TimelineItem> {
  static constexpr std::string_view name = "TimelineItem";
  static constexpr std::string_view tag = "kind";
  // Parallel to the variant's alternatives and to variant_names: a TimelineCard, index 1, carries
  // "kind":"card".
  static constexpr std::array<std::string_view, 2> spellings = {"label", "card"};
  static constexpr std::array<std::string_view, 2> variant_names = {"Label", "Card"};
};

template <>
struct RecordDecl<samples::SelectKind> {
  using S = samples::SelectKind;
  static constexpr std::string_view name = "SelectKind";
  static constexpr auto fields = std::tuple{field("options", &S::options)};
};

template <>
struct TaggedDecl<samples::FieldKind> {
  static constexpr std::string_view name = "FieldKind";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 6> spellings = {"text", "longText", "number", "flag", "list", "select"};
  static constexpr std::array<std::string_view, 6> variant_names = {"Text", "LongText", "Number", "Flag", "List", "Select"};
};

// No tag and no spellings: the value is written bare, such as 2.0 or "t", so its own JSON kind has
// to tell the alternatives apart.
template <>
struct UntaggedDecl<samples::FieldValue> {
  static constexpr std::string_view name = "FieldValue";
};

template <>
struct RecordDecl<samples::SectionsChildren> {
  using S = samples::SectionsChildren;
  static constexpr std::string_view name = "SectionsChildren";
  static constexpr auto fields = std::tuple{field("sections", &S::sections)};
};

template <>
struct RecordDecl<samples::ColumnsChildren> {
  using S = samples::ColumnsChildren;
  static constexpr std::string_view name = "ColumnsChildren";
  static constexpr auto fields = std::tuple{field("columns", &S::columns)};
};

template <>
struct TaggedDecl<samples::SectionChildren> {
  static constexpr std::string_view name = "SectionChildren";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 2> spellings = {"sections", "columns"};
  static constexpr std::array<std::string_view, 2> variant_names = {"Sections", "Columns"};
};

template <>
struct RecordDecl<samples::SectionNode> {
  using S = samples::SectionNode;
  static constexpr std::string_view name = "SectionNode";
  static constexpr auto fields = std::tuple{field("id", &S::id), field("children", &S::children)};
};

template <>
struct RecordDecl<samples::Card> {
  using S = samples::Card;
  static constexpr std::string_view name = "Card";
  // Combines the presence rules in one record: formatting is left out at its default, role is left
  // out when empty, resolvedAt is written as null when empty, and the defaulted members that
  // follow are written even when empty.
  static constexpr auto fields = std::tuple{
      field("id", &S::id),
      field("formatting", &S::formatting).defaulted().omit_when(samples::is_screenplay),
      field("role", &S::role).optional(),
      field("resolvedAt", &S::resolved_at).optional().write_null(),
      field("items", &S::items).defaulted(),
      field("fields", &S::fields).defaulted(),
      field("extra", &S::extra).defaulted(),
  };
};

}  // namespace norvi::json
