#pragma once

// The ten built-in publishing themes, the author's overrides of four of their values, and the
// values in force for one publish. Constant data; "manuscript" stands in for an absent or
// unknown theme id everywhere.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/records/project_wire_board.hpp"

namespace norvi::publish {

// Where a card's associated image goes; the spellings are the figure's data-placement values.
enum class ImagePlacement { before_title, after_title, after_body, float_start, float_end, banner_above };

std::string_view image_placement_text(ImagePlacement placement);

struct PublishTheme {
  std::string_view id;
  std::string_view name;
  std::string_view font_family;
  std::uint32_t font_size_pt;
  double line_spacing;
  std::string_view margin;
  ImagePlacement placement;
  // The theme's style rules, each followed by a line break and scoped to "body.theme-<id>".
  std::string_view rules;
};

struct ThemeOverrides {
  std::optional<double> line_spacing;
  std::optional<std::string> font_family;
  std::optional<std::string> margin;
  std::optional<std::uint32_t> font_size_pt;
};

struct EffectiveTheme {
  std::string font_family;
  std::string margin;
  double line_spacing = 2.0;
  std::uint32_t font_size_pt = 12;
  bool operator==(const EffectiveTheme&) const = default;
};

std::span<const PublishTheme> publish_themes();
// The theme whose id equals the text exactly, or nullptr.
const PublishTheme* publish_theme_by_id(std::string_view id);
// The theme of the id, "manuscript" when it is absent or unknown.
const PublishTheme& publish_theme_or_default(const std::optional<std::string>& id);

// "theme-<id>" of the theme found.
std::string publish_theme_class(const std::optional<std::string>& id);
// A line break, then each of the theme's rules followed by a line break.
std::string publish_theme_css(const std::optional<std::string>& id);
ImagePlacement theme_image_placement(const std::optional<std::string>& id);

// A blank font family or margin is no override; size and spacing are taken as given.
ThemeOverrides theme_overrides_from_options(const records::PublishOptions& options);
EffectiveTheme resolve_publish_theme(const std::optional<std::string>& id, const ThemeOverrides& overrides);

// The shortest decimal text that reads back as the same number, never in exponent form and
// without a fraction for whole numbers (2.0 gives "2", 1.15 gives "1.15").
std::string shortest_decimal(double value);

}  // namespace norvi::publish
