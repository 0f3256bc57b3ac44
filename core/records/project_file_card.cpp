/*
 * Turns a card into the YAML front matter of its file and back. Writing copies the card's members
 * into a `CardFrontmatterDto` and writes that as YAML; reading parses YAML into a JSON value,
 * reads the record from it and joins it with the separately stored body.
 */
#include "core/records/project_file_card.hpp"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/records/project_file_support.hpp"
#include "core/records/yaml.hpp"

namespace norvi::records {

Result<std::string> write_card_frontmatter(const CardFrontmatterDto& frontmatter) {
  for (const auto& [key, value] : frontmatter.fields) {
    // Null when the field holds another kind of value, which needs no check. 1.5 passes; infinity
    // and NaN stop the write with an error naming the field and the card.
    const double* number = std::get_if<double>(&value);
    if (number != nullptr && !std::isfinite(*number)) {
      return make_error(fmt::format("field `{}` of card `{}` holds a number that is not finite", key,
                                    frontmatter.id));
    }
  }
  yaml::Writer out;
  // The YAML writer stands in as the sink of the JSON codec, so the header's declaration also
  // governs this text: `links` is left out, and so is `formatting` when it is `Screenplay`.
  json::Codec<CardFrontmatterDto>::write(out, frontmatter);
  return out.finish();
}

Result<CardFrontmatterDto> card_frontmatter_from_value(const json::Value& value) {
  return json::from_value<CardFrontmatterDto>(value);
}

Result<CardFrontmatterDto> card_frontmatter_from_yaml(std::string_view text) {
  auto value = yaml::parse_yaml_value(text);
  // A syntax error ends here; a well-formed text with a wrong or missing member fails in the next
  // call.
  if (!value) return value.error();
  return card_frontmatter_from_value(*value);
}

Result<LinkDto> link_dto_from_value(const json::Value& value) { return json::from_value<LinkDto>(value); }

std::optional<std::size_t> card_frontmatter_field_key(std::string_view key) {
  return declared_field_key<CardFrontmatterDto>(key);
}

CardFrontmatterDto frontmatter_from_card(const model::Card& card) {
  CardFrontmatterDto dto;
  dto.id = card.id;
  dto.title = card.title;
  dto.fields = card.fields;
  dto.formatting = card.formatting;
  dto.face_color_id = card.face_color_id;
  dto.face_gradient_id = card.face_gradient_id;
  dto.card_image = card.card_image;
  return dto;
}

model::Card card_from_file(CardFrontmatterDto frontmatter, base::SharedText body) {
  model::Card card;
  card.id = std::move(frontmatter.id);
  card.title = std::move(frontmatter.title);
  card.fields = std::move(frontmatter.fields);
  card.formatting = frontmatter.formatting;
  card.face_color_id = std::move(frontmatter.face_color_id);
  card.face_gradient_id = std::move(frontmatter.face_gradient_id);
  card.card_image = std::move(frontmatter.card_image);
  // Goes through the setter so that the excerpt and word count match the body.
  card.set_body(std::move(body));
  return card;
}

}  // namespace norvi::records
