#pragma once

// The front matter of a card file: a YAML block mapping between the "---" fences of
// "cards/<stem>.md". The project store turns the YAML text into a JSON value and reads the
// record from it; the writer gives the mapping's text, which the store puts between the fences.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/base/shared_text.hpp"
#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/json/value.hpp"
#include "core/model/card.hpp"
#include "core/records/project_file_model_forms.hpp"

namespace norvi::records {

// A link given as a mapping: both members required, other keys ignored.
struct LabelledLink {
  std::string target;
  std::string label;
  bool operator==(const LabelledLink&) const = default;
};

// A link of the front matter: a plain target text or a labelled mapping. Read and checked, then
// dropped: cards keep no links and the writer writes none.
struct LinkDto : std::variant<std::string, LabelledLink> {
  using variant::variant;
};

struct CardFrontmatterDto {
  std::string id;
  std::string title;
  std::vector<LinkDto> links;
  model::CardFields fields;
  model::CardFormatting formatting = model::CardFormatting::Screenplay;
  std::optional<std::string> face_color_id;
  std::optional<std::string> face_gradient_id;
  std::optional<std::string> card_image;
  bool operator==(const CardFrontmatterDto&) const = default;
};

// The front matter's YAML text (ending in one line feed). A number field value that is not
// finite has no readable form, so the writer refuses it before writing anything.
Result<std::string> write_card_frontmatter(const CardFrontmatterDto& frontmatter);

// Reads the record from the value that the YAML text became: an object, or the array form.
Result<CardFrontmatterDto> card_frontmatter_from_value(const json::Value& value);
// Parses the YAML text and reads the record from it.
Result<CardFrontmatterDto> card_frontmatter_from_yaml(std::string_view text);
Result<LinkDto> link_dto_from_value(const json::Value& value);

// The member a key names (its position in declaration order), or nothing: the key is ignored.
std::optional<std::size_t> card_frontmatter_field_key(std::string_view key);

// The front matter of a card; the body is stored after it by the project store.
CardFrontmatterDto frontmatter_from_card(const model::Card& card);
// The card of a card file: the front matter's members (its links dropped) and the body, whose
// excerpt and word count are computed.
model::Card card_from_file(CardFrontmatterDto frontmatter, base::SharedText body);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::LabelledLink> {
  static constexpr std::string_view name = "LinkDto::Labelled";
  static constexpr auto fields = std::tuple{
      field("target", &records::LabelledLink::target),
      field("label", &records::LabelledLink::label),
  };
};

// A labelled link is only ever a mapping: the array form of records does not fit it.
template <>
struct Codec<records::LabelledLink> {
  static constexpr std::string_view expected = "struct variant LinkDto::Labelled";
  template <class Src>
  static bool read(Src& src, records::LabelledLink& out) {
    if constexpr (Src::road == detail::Road::text) {
      if (src.peek() != '{') return src.begin_map(expected);
    } else {
      if (!src.current().is_object()) return src.fail_invalid_type(expected);
    }
    return detail::read_fields<records::LabelledLink>(src, out, expected);
  }
  template <class Sink>
  static void write(Sink& sink, const records::LabelledLink& v) {
    sink.begin_object();
    detail::write_fields(sink, v);
    sink.end_object();
  }
};

template <>
struct UntaggedDecl<records::LinkDto> {
  static constexpr std::string_view name = "LinkDto";
};

template <>
struct RecordDecl<records::CardFrontmatterDto> {
  using F = records::CardFrontmatterDto;
  static bool never(const std::vector<records::LinkDto>&) { return true; }
  static bool is_screenplay(const model::CardFormatting& f) { return f == model::CardFormatting::Screenplay; }
  static constexpr std::string_view name = "CardFrontmatterDto";
  static constexpr auto fields = std::tuple{
      field("id", &F::id),
      field("title", &F::title),
      field("links", &F::links).defaulted().omit_when(&never),
      field("fields", &F::fields).defaulted(),
      field("formatting", &F::formatting).defaulted().omit_when(&is_screenplay),
      field("faceColorId", &F::face_color_id).defaulted(),
      field("faceGradientId", &F::face_gradient_id).defaulted(),
      field("cardImage", &F::card_image).defaulted(),
  };
};

}  // namespace norvi::json
