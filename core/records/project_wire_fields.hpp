#pragma once

// JSON forms of the field catalogue's records and of card field values, shared by every place
// they travel: the project sent to the windows, history snapshots, the field catalogue file and
// command arguments (`kind` of `create_project_field`, `value` of `update_card_field`).
//
//   FieldKind   {"type":"select","options":["A","B"]}   tag "type", spellings text, longText,
//               number, flag, list, select; only select has a member.
//   FieldSchema {"key":...,"label":...,"kind":{...}}    three required members.
//   FieldValue  true | 3.0 | "text" | ["a","b"]         untagged, tried in that order.
//   CardFields  {"a":...,"b":...}                       written in byte order of the keys; a key
//                                                       given twice keeps the later value.

#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/json/record.hpp"
#include "core/model/card.hpp"
#include "core/model/fields.hpp"

namespace norvi::records {

// The wire shape of `model::FieldKind` (a type and the options of a select field): one
// alternative per kind, so that the union declaration gives the tag, the variant names and the
// select member their reading rules.
namespace field_kind_form {
struct Text {};
struct LongText {};
struct Number {};
struct Flag {};
struct List {};
struct Select {
  std::vector<std::string> options;
};
}  // namespace field_kind_form

struct FieldKindForm
    : std::variant<field_kind_form::Text, field_kind_form::LongText, field_kind_form::Number,
                   field_kind_form::Flag, field_kind_form::List, field_kind_form::Select> {
  using variant::variant;
};

FieldKindForm field_kind_form_of(const model::FieldKind& kind);
model::FieldKind field_kind_from_form(FieldKindForm&& form);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::field_kind_form::Select> {
  static constexpr std::string_view name = "Select";
  static constexpr auto fields = std::tuple{field("options", &records::field_kind_form::Select::options)};
};

template <>
struct TaggedDecl<records::FieldKindForm> {
  static constexpr std::string_view name = "FieldKind";
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 6> spellings = {"text", "longText", "number",
                                                                "flag", "list", "select"};
  static constexpr std::array<std::string_view, 6> variant_names = {"Text", "LongText", "Number",
                                                                    "Flag", "List", "Select"};
};

// `model::FieldKind` travels in the shape of FieldKindForm.
template <>
struct Codec<model::FieldKind> {
  using Shape = records::FieldKindForm;
  template <class Src>
  static bool read(Src& src, model::FieldKind& out) {
    records::FieldKindForm form;
    if (!Codec<records::FieldKindForm>::read(src, form)) return false;
    out = records::field_kind_from_form(std::move(form));
    return true;
  }
  template <class Sink>
  static void write(Sink& sink, const model::FieldKind& v) {
    Codec<records::FieldKindForm>::write(sink, records::field_kind_form_of(v));
  }
};

template <>
struct RecordDecl<model::FieldSchema> {
  static constexpr std::string_view name = "FieldSchema";
  static constexpr auto fields = std::tuple{
      field("key", &model::FieldSchema::key),
      field("label", &model::FieldSchema::label),
      field("kind", &model::FieldSchema::kind),
  };
};

template <>
struct UntaggedDecl<model::FieldValue> {
  static constexpr std::string_view name = "FieldValue";
};

// A card's field values: free keys, ordered by their bytes (the map compares transparently).
template <>
struct Codec<model::CardFields> : detail::MapCodec<model::CardFields> {};

}  // namespace norvi::json
