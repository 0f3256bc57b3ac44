/*
 * Holds the fixed table of publishing themes and turns an optional theme id into what a renderer
 * needs: a body class, CSS rules, an image placement, and the font, margin and spacing values.
 * Lookups by optional id go through one fallback, so the class, the rules and the placement for a
 * given id come from the same table row, even when the id is absent or unknown. A caller's own
 * settings take a second path: they are first reduced to overrides, with blank texts dropped, and
 * then laid over the theme's values field by field. The table is constant, so calls share no
 * changing state and need no particular order.
 */
#include "publish/themes.hpp"

#include <array>

#include "core/model/text_rules.hpp"
#include "store/store_fields.hpp"

namespace norvi::publish {

namespace {

using P = ImagePlacement;

// Every theme with its rules; every rule is scoped to its body class. The first stands in for an
// absent or unknown id.
constexpr std::array<PublishTheme, 10> kThemes{{
    {"manuscript", "Manuscript", "Times New Roman, Times, serif", 12, 2.0, "1in", P::before_title,
     "body.theme-manuscript{padding:1.5rem 1rem}\n"
     "body.theme-manuscript h1{font-weight:700;border-bottom:1px solid #bbb;padding-bottom:.35rem}\n"
     "body.theme-manuscript h2.structure{border-bottom:1px solid #ddd;padding-bottom:.3rem}\n"
     "body.theme-manuscript article+article::before{content:\"* * *\";display:block;text-align:center;color:#666;"
     "margin:0 0 1.75rem;letter-spacing:.45em;font-size:.85em}\n"
     "body.theme-manuscript .associated-image[data-placement=\"before-title\"]{border-bottom:1px solid #ddd;"
     "padding-bottom:.75rem}\n"},
    {"folio", "Folio", "Georgia, Times New Roman, serif", 11, 1.5, "0.75in", P::after_title,
     "body.theme-folio{box-shadow:inset 0 0 0 1px #c4b89a,inset 0 0 0 7px transparent,inset 0 0 0 8px #8a7a55;"
     "padding:2rem 1.5rem}\n"
     "body.theme-folio h1{text-align:center;font-variant:small-caps;letter-spacing:.06em;border:none;"
     "padding-bottom:.35em}\n"
     "body.theme-folio h1::after{content:\"\";display:block;width:4.5rem;margin:.55rem auto 0;"
     "border-top:3px double #8a7a55}\n"
     "body.theme-folio h2.structure{text-align:center;border-bottom:1px solid #c4b89a;padding-bottom:.4rem}\n"
     "body.theme-folio article+article::before{content:\"\u25C6\";display:block;text-align:center;color:#8a7a55;"
     "margin:0 0 1.75rem;letter-spacing:.4em}\n"
     "body.theme-folio .callout{border-left-color:#8a7a55}\n"
     "body.theme-folio .associated-image[data-placement=\"after-title\"]{margin-left:auto;margin-right:auto;"
     "max-width:70%}\n"},
    {"large-print", "Large Print", "Arial, Helvetica, sans-serif", 18, 1.6, "0.75in", P::banner_above,
     "body.theme-large-print{border:4px solid #000;padding:1.25rem 1rem}\n"
     "body.theme-large-print h1{font-size:1.35em;border-bottom:4px solid #000;padding-bottom:.3rem;"
     "margin-bottom:1rem}\n"
     "body.theme-large-print h2.structure{border-bottom:3px solid #000;padding-bottom:.25rem}\n"
     "body.theme-large-print article+article::before{content:\"\";display:block;height:4px;background:#000;"
     "margin:0 0 1.5rem}\n"
     "body.theme-large-print .callout{border-left:6px solid #000}\n"
     "body.theme-large-print a{text-decoration:underline}\n"
     "body.theme-large-print .associated-image[data-placement=\"banner-above\"]{border:3px solid #000;"
     "padding:4px}\n"},
    {"reader", "Reader", "Georgia, serif", 12, 1.4, "0.6in", P::float_start,
     "body.theme-reader{border-left:3px solid #9aa3ad;padding:1.5rem 1.25rem 1.5rem 1.5rem}\n"
     "body.theme-reader h1{font-weight:600;border-bottom:1px solid #d5d2cb;padding-bottom:.4rem}\n"
     "body.theme-reader article+article::before{content:\"\u00B7 \u00B7 \u00B7\";display:block;text-align:center;"
     "color:#8a8580;margin:0 0 1.5rem;letter-spacing:.35em;font-size:1.1em}\n"
     "body.theme-reader .callout{border-left-color:#6b7c8c}\n"
     "body.theme-reader .associated-image[data-placement=\"float-start\"]{border-left:3px solid #9aa3ad;"
     "padding-left:.35rem}\n"},
    {"quill", "Quill", "Palatino Linotype, Book Antiqua, Palatino, serif", 12, 1.5, "0.8in", P::after_body,
     "body.theme-quill{box-shadow:inset 0 0 0 1px #d9cbb0;padding:2rem 1.75rem}\n"
     "body.theme-quill h1{text-align:center;font-style:italic;font-weight:500}\n"
     "body.theme-quill h1::after{content:\"\u2767\";display:block;text-align:center;font-style:normal;"
     "color:#8b7355;margin:.4rem 0 0;font-size:.85em}\n"
     "body.theme-quill h2.structure{text-align:center;font-variant:small-caps;letter-spacing:.08em}\n"
     "body.theme-quill article+article::before{content:\"\u2726 \u2726 \u2726\";display:block;text-align:center;"
     "color:#8b7355;margin:0 0 1.75rem;letter-spacing:.2em;font-size:.75em}\n"
     "body.theme-quill .callout{border-left-color:#8b7355}\n"
     "body.theme-quill .associated-image[data-placement=\"after-body\"]{border-top:1px solid #d9cbb0;"
     "padding-top:1rem;max-width:55%;margin-left:auto;margin-right:auto}\n"},
    {"rose", "Rose", "Garamond, Baskerville, serif", 12, 1.45, "0.7in", P::after_title,
     "body.theme-rose{border:1px solid #e8b4c0;box-shadow:inset 0 0 0 8px transparent,inset 0 0 0 9px #f0c9d4;"
     "padding:1.75rem 1.5rem}\n"
     "body.theme-rose h1{text-align:center;color:#7a3a4d;font-weight:500}\n"
     "body.theme-rose h1::after{content:\"\u2740\";display:block;text-align:center;color:#c47a8e;"
     "margin:.35rem 0 0;font-size:.9em}\n"
     "body.theme-rose h2.structure{color:#7a3a4d;border-bottom:1px solid #e8b4c0;padding-bottom:.35rem}\n"
     "body.theme-rose article+article::before{content:\"\u273F  \u2740  \u273F\";display:block;text-align:center;"
     "color:#c47a8e;margin:0 0 1.5rem;letter-spacing:.15em;font-size:.8em}\n"
     "body.theme-rose .callout{border-left-color:#c47a8e}\n"
     "body.theme-rose a{color:#8a4058}\n"
     "body.theme-rose .associated-image[data-placement=\"after-title\"]{border-radius:50%;overflow:hidden;"
     "max-width:9rem;margin-left:auto;margin-right:auto}\n"},
    {"orbit", "Orbit", "Helvetica Neue, Helvetica, Arial, sans-serif", 11, 1.4, "0.65in", P::float_end,
     "body.theme-orbit{border-top:3px solid #3d8bfd;padding:1.5rem 1.25rem}\n"
     "body.theme-orbit h1{text-transform:uppercase;letter-spacing:.14em;font-size:1.15em;font-weight:600;"
     "border-left:3px solid #3d8bfd;padding-left:.75rem;margin-left:-.1rem}\n"
     "body.theme-orbit h2.structure{text-transform:uppercase;letter-spacing:.1em;color:#1a4d8c;"
     "border-bottom:1px solid #c5d4e8;padding-bottom:.35rem}\n"
     "body.theme-orbit article+article::before{content:\"\";display:block;height:1px;"
     "background:linear-gradient(90deg,transparent,#3d8bfd,transparent);margin:0 0 1.5rem}\n"
     "body.theme-orbit .callout{border-left-color:#3d8bfd}\n"
     "body.theme-orbit a{color:#1a4d8c}\n"
     "body.theme-orbit .associated-image[data-placement=\"float-end\"]{border-top:3px solid #3d8bfd;"
     "padding-top:.35rem}\n"},
    {"parchment", "Parchment", "Bookman Old Style, Palatino, serif", 12, 1.55, "0.9in", P::before_title,
     "body.theme-parchment{box-shadow:inset 0 0 0 2px #c4a574;padding:2rem 1.6rem}\n"
     "body.theme-parchment h1{text-align:center;border-bottom:2px solid #a67c42;padding-bottom:.45rem}\n"
     "body.theme-parchment h2.structure{text-align:center;color:#6a4e2a;font-variant:small-caps}\n"
     "body.theme-parchment article+article::before{content:\"\u2619 \u2767\";display:block;text-align:center;"
     "color:#a67c42;margin:0 0 1.75rem;letter-spacing:.5em}\n"
     "body.theme-parchment .callout{border-left-color:#a67c42}\n"
     "body.theme-parchment .aside{border-color:#c4a574}\n"
     "body.theme-parchment .associated-image[data-placement=\"before-title\"]{box-shadow:inset 0 0 0 2px #c4a574;"
     "padding:6px}\n"},
    {"spark", "Spark", "Trebuchet MS, Arial, sans-serif", 11, 1.35, "0.6in", P::after_body,
     "body.theme-spark{border-top:6px solid #ff6b35;padding:1.4rem 1.2rem}\n"
     "body.theme-spark h1{font-weight:700;border-bottom:3px solid #ffc233;display:inline-block;"
     "padding-bottom:.2rem;margin-bottom:.85rem}\n"
     "body.theme-spark h2.structure{color:#ff6b35;letter-spacing:.04em}\n"
     "body.theme-spark article+article::before{content:\"\u2605\";display:block;text-align:center;color:#ff6b35;"
     "margin:0 0 1.35rem;font-size:1.1em}\n"
     "body.theme-spark .callout{border-left-color:#ff6b35}\n"
     "body.theme-spark a{color:#d9480f}\n"
     "body.theme-spark .associated-image[data-placement=\"after-body\"]{border-left:6px solid #ff6b35;"
     "padding-left:.75rem}\n"},
    {"noir", "Noir", "Courier New, Courier, monospace", 11, 1.5, "0.75in", P::float_start,
     "body.theme-noir{border:2px solid #111;padding:1.5rem 1.25rem;font-variant-ligatures:none}\n"
     "body.theme-noir h1{text-transform:uppercase;letter-spacing:.12em;border-bottom:2px solid #111;"
     "padding-bottom:.4rem;font-size:1.2em}\n"
     "body.theme-noir h2.structure{text-transform:uppercase;letter-spacing:.08em;border-left:2px solid #111;"
     "padding-left:.6rem}\n"
     "body.theme-noir article+article::before{content:\"\u2014\u2014\u2014\u2014\";display:block;"
     "text-align:center;color:#444;margin:0 0 1.5rem;letter-spacing:.15em}\n"
     "body.theme-noir .callout{border-left-color:#111}\n"
     "body.theme-noir a{text-decoration:underline}\n"
     "body.theme-noir .associated-image[data-placement=\"float-start\"]{filter:grayscale(1);"
     "border:2px solid #111;padding:2px}\n"},
}};

// Treats a text of nothing but white space like an absent one, so that an emptied setting falls
// back to the theme's value instead of replacing it. Trimming serves the test only: "   " gives
// nullopt, while " 1in " comes back with its spaces.
std::optional<std::string> non_blank(const std::optional<std::string>& text) {
  // The test for absence has to come first, since the text is dereferenced right after it.
  if (!text || model::trim_white_space(*text).empty()) return std::nullopt;
  return text;
}

}  // namespace

// Gives the word that the theme rules match in their data-placement selectors, such as "float-end"
// in the orbit rules. Changing a word here without changing those selectors leaves the rules
// without effect. The view points at a string literal, so it stays valid for the whole run.
std::string_view image_placement_text(ImagePlacement placement) {
  // The order is tied to the numeric values of ImagePlacement, because the enumerator itself is
  // the index. A placement added or moved there needs the same change here, including the array
  // size.
  static constexpr std::array<std::string_view, 6> kTexts{"before-title", "after-title", "after-body",
                                                          "float-start",  "float-end",   "banner-above"};
  // No range check happens here: the value must lie between 0 and 5.
  return kTexts[static_cast<std::size_t>(placement)];
}

// A view of the table itself, not a copy, in table order with the default theme first. It stays
// valid for the whole run.
std::span<const PublishTheme> publish_themes() { return kThemes; }

// The match is exact and case-sensitive: "noir" finds a theme, "Noir" does not. The pointer leads
// into the constant table, so the caller must not free it. Unlike the fallback lookup below, this
// one lets a caller tell an unknown id from a known one.
const PublishTheme* publish_theme_by_id(std::string_view id) {
  for (const PublishTheme& theme : kThemes) {
    if (theme.id == id) return &theme;
  }
  return nullptr;
}

// Never fails: an absent, empty or unknown id yields the first row. The reference is to the
// constant table and may be kept.
const PublishTheme& publish_theme_or_default(const std::optional<std::string>& id) {
  const PublishTheme* found = id ? publish_theme_by_id(*id) : nullptr;
  // The default is chosen by position, not by id, so putting another theme first in the table
  // changes the result for every absent or unknown id.
  return found ? *found : kThemes[0];
}

// Built from the id of the theme found, not from the id passed in. An unknown "sepia" therefore
// gives "theme-manuscript", the class the fallback rules are scoped to; with "theme-sepia" none of
// them would match.
std::string publish_theme_class(const std::optional<std::string>& id) {
  return "theme-" + std::string(publish_theme_or_default(id).id);
}

std::string publish_theme_css(const std::optional<std::string>& id) {
  // The leading newline keeps the first rule off the end of whatever style text this is appended
  // to.
  return "\n" + std::string(publish_theme_or_default(id).rules);
}

ImagePlacement theme_image_placement(const std::optional<std::string>& id) {
  return publish_theme_or_default(id).placement;
}

// Blank font families and margins are dropped here and not later, so overrides built in another
// way must leave such fields unset themselves. Line spacing and font size pass through as they
// are, without a range check.
ThemeOverrides theme_overrides_from_options(const records::PublishOptions& options) {
  // The values go in by position. Font family and margin are both optional texts, so swapping them
  // would still compile.
  return ThemeOverrides{options.theme_line_spacing, non_blank(options.theme_font_family),
                        non_blank(options.theme_margin), options.theme_font_size_pt};
}

EffectiveTheme resolve_publish_theme(const std::optional<std::string>& id, const ThemeOverrides& overrides) {
  const PublishTheme& theme = publish_theme_or_default(id);
  // The order here differs from that of ThemeOverrides above: family, margin, spacing, size.
  return EffectiveTheme{overrides.font_family.value_or(std::string(theme.font_family)),
                        overrides.margin.value_or(std::string(theme.margin)),
                        overrides.line_spacing.value_or(theme.line_spacing),
                        overrides.font_size_pt.value_or(theme.font_size_pt)};
}

// Borrows the store's way of writing a field value that holds a double, so both give the same text
// for a number, and a change to the store's format shows up here too.
std::string shortest_decimal(double value) { return store::field_value_text(model::FieldValue{value}); }

}  // namespace norvi::publish
