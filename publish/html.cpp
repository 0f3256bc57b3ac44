/*
 * Turns manuscript entries into article markup and wraps the articles in one HTML page with its
 * styles inline in the head. An entry's title and fields are escaped as plain text; its body goes
 * either line by line through the screenplay classifier or through walk_block_tags, which cuts it
 * into Markdown pieces and tagged blocks. The EPUB writer builds its chapters from the same
 * article function, so a change to that markup reaches both outputs. One DocumentIds object is
 * passed through the articles of a page in order. The caption lists are gathered from the bodies
 * in a separate walk before the articles are rendered.
 */
#include "publish/html.hpp"

#include <array>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "core/base/base64.hpp"
#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"
#include "publish/card_body.hpp"
#include "publish/images.hpp"
#include "publish/markdown.hpp"

namespace norvi::publish {

namespace {

// The EPUB style sheet holds its own spelling of these rules, so a change here has to be repeated
// there.
constexpr std::string_view kParagraphIndentRules =
    ".body p{text-indent:1.5em}.body li p,.body blockquote p,.body td p,.body th p{text-indent:0}"
    ".body>:is(ul,ol),.body :not(li)>:is(ul,ol){margin-left:1.5em}";

// The data-placement values must match the text image_placement_text writes into the figure. The
// closing article::after rule makes an article reach below its floated picture, which would
// otherwise hang into the next one.
constexpr std::string_view kAssociatedImageCss =
    "\n.associated-image{margin:0 0 1rem;padding:0;clear:both}\n"
    ".associated-image img{max-width:100%;height:auto;display:block}\n"
    ".associated-image[data-placement=\"before-title\"]{margin:0 0 1rem}\n"
    ".associated-image[data-placement=\"after-title\"]{margin:.35rem 0 1.1rem}\n"
    ".associated-image[data-placement=\"after-body\"]{margin:1.25rem 0 0}\n"
    ".associated-image[data-placement=\"float-start\"]{float:left;width:38%;max-width:12rem;margin:0 1rem .75rem 0}\n"
    ".associated-image[data-placement=\"float-end\"]{float:right;width:38%;max-width:12rem;margin:0 0 .75rem 1rem}\n"
    ".associated-image[data-placement=\"banner-above\"]{margin:0 0 1.25rem}\n"
    ".associated-image[data-placement=\"banner-above\"] img{width:100%;max-height:14rem;object-fit:cover}\n"
    "article::after{content:\"\";display:table;clear:both}\n";

// Style text from the options, kept from ending its style element: "</" becomes "<\/", which
// reads the same inside CSS strings and cannot close the element.
std::string style_text(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  for (std::size_t i = 0; i < css.size(); ++i) {
    out.push_back(css[i]);
    // The '<' is already copied, so the backslash lands behind it and the slash follows on the
    // next turn: "</style>" becomes "<\/style>". The length test covers a '<' at the very end.
    if (css[i] == '<' && i + 1 < css.size() && css[i + 1] == '/') out.push_back('\\');
  }
  return out;
}

// Font family and margin are free text from the theme and so pass through style_text; the font
// size and line spacing are formatted here.
std::string base_css(const PublishRenderContext& context) {
  const EffectiveTheme& theme = context.theme;
  std::string css = "*,*::before,*::after{box-sizing:border-box}";
  css += "body{max-width:48rem;margin:3rem auto;padding:0 1rem;font:" + std::to_string(theme.font_size_pt) + "pt/" +
         shortest_decimal(theme.line_spacing) + " " + style_text(theme.font_family) + ";color:#171717}";
  css +=
      "article{margin:0 0 3rem}h1,h2,h3,h4,h5,h6{font-family:inherit;line-height:inherit}h1{font-size:1.5em}"
      "h2{font-size:1.25em}h2.structure{font-size:1.35em;margin:2rem 0 1rem}dl{font:inherit;color:#555}"
      "dt{font-weight:700}dd{margin:0 0 .5rem}.body p{margin:0 0 .75em}";
  if (context.paragraph_indent) css += kParagraphIndentRules;
  css +=
      ".body img{max-width:100%;height:auto}a{color:#1a4d8c}"
      ".callout{border-left:4px solid #888;padding:.75rem 1rem;margin:1rem 0;background:#f6f6f6}"
      ".aside{border:1px solid #ccc;padding:.75rem 1rem;margin:1rem 0;font-style:italic;background:#fafafa}"
      ".caption{font-size:.9em;color:#444;margin:.25rem 0 1rem}"
      ".toc{margin:0 0 2rem;padding:1rem;border:1px solid #ddd}.toc h2{font-size:1.1em;margin:0 0 .5rem}"
      ".toc ul{margin:0;padding-left:1.25rem}.body ul,.body ol{margin:0 0 .75em 0.75em;padding-left:1.1em}"
      ".body blockquote{margin:0 0 .75em;padding-left:1em;border-left:3px solid #ccc;color:#444}"
      ".sp-scene-heading,.sp-action,.sp-character,.sp-dialogue,.sp-parenthetical,.sp-transition{"
      "font-family:'Courier New',Courier,monospace;font-size:12pt;line-height:1}"
      ".sp-scene-heading{text-transform:uppercase;margin:1em 0 .5em}"
      ".sp-character{text-transform:uppercase;margin:1em 0 0 2.5in}.sp-dialogue{margin:0 1in}"
      ".sp-parenthetical{margin:0 1.5in}.sp-transition{text-align:right;text-transform:uppercase;margin:1em 0}";
  // The theme's margin applies to print alone. It must come after the screen rule for body, as
  // both have the same specificity and the later one wins.
  css += "@media print{body{margin:" + style_text(theme.margin) + "}}";
  return css;
}

// Changes just a to z, so the bytes of other UTF-8 characters and the length stay as they were.
std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// A line counts as a cue when it has at least one capital A to Z and otherwise just spaces and the
// marks listed. "JOHN (V.O.)" passes; "JOHN 2" fails on the digit, "John" on its lower case, and a
// name with an accented letter on its non-ASCII bytes. The limit of 40 is in bytes.
bool character_cue(std::string_view t) {
  if (t.empty() || t.size() > 40) return false;
  bool capital = false;
  for (char c : t) {
    if (c >= 'A' && c <= 'Z') {
      capital = true;
    } else if (c != ' ' && c != '\'' && c != '(' && c != ')' && c != '-' && c != '.') {
      return false;
    }
  }
  return capital;
}

// Each line is classified with the kind of the line before it. "JOHN", "(softly)", "Hello." come
// out as character, parenthetical and dialogue. A blank line also yields a paragraph and becomes
// the previous line.
std::string screenplay_html(std::string_view body) {
  std::string out;
  std::optional<ScreenplayLineKind> previous;
  for (std::string_view line : body_lines(body)) {
    ScreenplayLine classified = classify_screenplay_line(line, previous);
    out += "<p class=\"";
    out += screenplay_class(classified.kind);
    out += "\">" + escape_html(classified.text) + "</p>";
    previous = classified.kind;
  }
  return out;
}

// Output follows the order of the body because the two callbacks append to one string as the walk
// proceeds. The scope is handed to each piece, so ids and the heading outline carry on from one
// piece to the next.
std::string markdown_body_html(std::string_view body, MarkdownHtmlScope scope) {
  std::string out;
  walk_block_tags(
      body, [&](std::string_view markdown) { out += render_markdown_html(markdown, scope); },
      [&](std::string_view name, std::string_view opening, std::string_view inner) {
        if (name == "caption") {
          // The label serves twice: as written in data-label, and capitalised as the visible lead,
          // so label="table" shows "Table." before the text. Caption text is escaped and not read
          // as Markdown.
          const std::string label = tag_label_attribute(opening).value_or("figure");
          out += "<p class=\"caption\" data-label=\"" + escape_html(label) + "\"><strong>" +
                 escape_html(capitalize_first(label)) + ".</strong> " + escape_html(caption_text(inner)) +
                 "</p>";
        } else {
          out += "<div class=\"" + std::string(name) + "\">" + render_markdown_html(inner, scope) + "</div>";
        }
      });
  return out;
}

void push_caption_list(std::string& out, std::string_view heading, const std::vector<std::string>& items) {
  if (items.empty()) return;
  out += "<h2>" + escape_html(heading) + "</h2><ul>";
  for (const std::string& item : items) out += "<li>" + escape_html(item) + "</li>";
  out += "</ul>";
}

// Lists the captions of the whole manuscript as plain text items, not links.
std::string caption_navigation(const std::vector<ManuscriptEntry>& entries, const PublishRenderContext& context) {
  std::vector<std::string> figures, tables, images;
  for (const ManuscriptEntry& entry : entries) {
    if (entry.body) {
      const std::string_view body = *entry.body;
      for (const CaptionPlace& caption : caption_places(body, BodyCode(body))) {
        std::string kind;
        // Kinds are compared in lower case, so "Table" and "table" go to the same list. A caption
        // without a label counts as a figure; one with another label, such as "chart", appears in
        // no list.
        base::push_ascii_lowercase(tag_label_attribute(caption.opening(body)).value_or("figure"), kind);
        const std::string item = entry.title + " \u2014 " + caption_text(caption.inner(body));
        if (kind == "figure" && context.include_figure_toc) figures.push_back(item);
        if (kind == "table" && context.include_table_toc) tables.push_back(item);
        if (kind == "image" && context.include_image_toc) images.push_back(item);
      }
    }
    // Has its own switch and does not depend on include_image_toc, though both fill the same list.
    if (context.include_associated_images_in_toc && entry.associated_image) {
      images.push_back(entry.title + " \u2014 associated image");
    }
  }
  // With nothing collected the page gets no nav element at all.
  if (figures.empty() && tables.empty() && images.empty()) return {};
  std::string out = "<nav class=\"toc\" aria-label=\"Caption tables of contents\">";
  push_caption_list(out, "List of figures", figures);
  push_caption_list(out, "List of tables", tables);
  push_caption_list(out, "List of images", images);
  return out + "</nav>";
}

}  // namespace

// Covers both kinds of quote, so the result fits element text and quoted attributes alike. Apply
// it once: a second pass would turn "&amp;" into "&amp;amp;".
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string image_mime_for_extension(std::string_view extension) {
  return std::string(image_format_mime(image_format_for_extension(extension)));
}

std::string_view screenplay_class(ScreenplayLineKind kind) {
  // Indexed by the kind's number without a check, so the order must follow the enum and a new kind
  // needs an entry here. The style rules in base_css use the same names.
  static constexpr std::array<std::string_view, 6> kClasses{"sp-scene-heading", "sp-action",        "sp-character",
                                                            "sp-dialogue",      "sp-parenthetical", "sp-transition"};
  return kClasses[static_cast<std::size_t>(kind)];
}

// Tests run from the most explicit to the weakest: a leading mark, the known scene and transition
// wordings, the previous line, then the look of a cue. Reordering them changes results; for
// instance, "INT. HOUSE" straight after a character name is still a scene heading because that
// test comes before the dialogue one.
ScreenplayLine classify_screenplay_line(std::string_view line, std::optional<ScreenplayLineKind> previous) {
  using K = ScreenplayLineKind;
  const std::string_view t = model::trim_white_space(line);
  if (!t.empty()) {
    const auto after_mark = [&] { return std::string(model::trim_start_white_space(t.substr(1))); };
    // A mark forces the kind and is removed from the text: "@McCoy" becomes the character "McCoy",
    // which its lower-case letters would otherwise rule out. Parentheses stay in the text, and an
    // opening one without its partner at the end falls through to the tests below.
    switch (t.front()) {
      case '!': return {K::action, after_mark()};
      case '.': return {K::scene_heading, after_mark()};
      case '@': return {K::character, after_mark()};
      case '>': return {K::transition, after_mark()};
      case '(':
        if (t.back() == ')') return {K::parenthetical, std::string(t)};
        break;
      default: break;
    }
  }
  // The upper-case copy is for comparing; results carry the line's own spelling, so "int. kitchen"
  // is a heading but stays in lower case.
  const std::string upper = ascii_upper(t);
  const std::string text(t);
  if (upper.starts_with("INT.") || upper.starts_with("EXT.") || upper.starts_with("EST.") ||
      upper.starts_with("I/E")) {
    return {K::scene_heading, text};
  }
  if (upper.ends_with("TO:") || upper == "FADE IN" || upper == "FADE IN." || upper == "FADE OUT" ||
      upper == "FADE OUT.") {
    return {K::transition, text};
  }
  // Comes before the cue test, so a spoken "YES" under "JOHN" is dialogue and not another
  // character.
  if (previous == K::character || previous == K::parenthetical) return {K::dialogue, text};
  if (character_cue(t)) return {K::character, text};
  return {K::action, text};
}

// The lines are views into the body, which must outlive them. A final line feed opens no extra
// line: "a\n" gives one line, "a\n\nb" three, an empty body none.
std::vector<std::string_view> body_lines(std::string_view body) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t end = body.find('\n', at);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(at, end - at);
    // A carriage return is dropped just where a line feed follows it; at the end of an
    // unterminated last line it stays.
    if (end < body.size() && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Answers the value as written, so callers must escape it. An empty label gives an empty string
// and not nullopt, so a caller's default does not replace it.
std::optional<std::string> tag_label_attribute(std::string_view tag) {
  const std::size_t at = tag.find("label=\"");
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + 7;
  const std::size_t end = tag.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(tag.substr(start, end - start));
}

// Collects the note definitions of a body. A note runs from its definition line over lines
// indented by four spaces or a tab and over blank ones; the first other line ends it. Indented
// text outside a note is not taken.
std::string note_definitions(std::string_view body) {
  std::string notes;
  bool in_note = false;
  for (std::string_view line : body_lines(body)) {
    const bool continued = line.starts_with("    ") || line.starts_with('\t');
    if (is_note_definition_line(line) || (in_note && (continued || model::trim_white_space(line).empty()))) {
      in_note = true;
      notes.append(line);
      notes.push_back('\n');
    } else {
      in_note = false;
    }
  }
  return notes;
}

// Calls back in body order, `markdown` for the text between tags and `block` with name, opening
// tag and content. The views may point at strings built for that one call, so a callback must not
// keep them.
void walk_block_tags(std::string_view body, const std::function<void(std::string_view)>& markdown,
                     const std::function<void(std::string_view, std::string_view, std::string_view)>& block,
                     bool with_notes) {
  const BodyCode code(body);
  const auto next_tag = [&](std::size_t from) {
    std::size_t position = std::string_view::npos;
    std::string_view found;
    for (std::string_view name : kBlockTags) {
      // The earliest tag wins whatever its place in the list; at equal positions the strict
      // comparison keeps the name listed first.
      const std::size_t at = code.find(body, "<" + std::string(name), from);
      if (at < position) position = at, found = name;
    }
    return std::pair{position, found};
  };
  // Without tags the body goes on whole and already holds its definitions, so none are appended.
  if (next_tag(0).first == std::string_view::npos) {
    markdown(body);
    return;
  }
  // A note defined in one piece may be referred to in another: every piece is read with the
  // body's definitions (a piece lists only the notes it refers to).
  const std::string notes = with_notes ? note_definitions(body) : std::string();
  const auto with_definitions = [&](std::string_view piece) {
    return notes.empty() ? std::string(piece) : std::string(piece) + "\n\n" + notes;
  };
  std::size_t at = 0;
  for (;;) {
    const auto [position, name] = next_tag(at);
    if (position == std::string_view::npos) {
      // The last piece is handed on even when it is empty, as after a body that ends in a closing
      // tag.
      markdown(with_definitions(body.substr(at)));
      return;
    }
    if (position > at) markdown(with_definitions(body.substr(at, position - at)));
    const std::size_t gt = body.find('>', position);
    const std::string closing = "</" + std::string(name) + ">";
    const std::size_t close = gt == std::string_view::npos ? gt : code.find(body, closing, gt + 1);
    // An opening tag that never closes is treated as text: its '<' goes out as a piece of its own
    // and the search resumes one character later, so tags further on are still found.
    if (close == std::string_view::npos) {
      markdown("<");
      at = position + 1;
      continue;
    }
    // Runs to the first closing tag of the same name. Block tags inside are not walked, since the
    // search goes on behind the closing tag.
    const std::string_view inner = body.substr(gt + 1, close - gt - 1);
    // A caption is one line of text, read as it stands.
    block(name, body.substr(position, gt + 1 - position), name == "caption" ? std::string(inner) : with_definitions(inner));
    at = close + closing.size();
  }
}

// Works on the first code point, not the first byte, and the result may grow: "ßx" becomes "SSx".
// The root locale keeps the outcome independent of the machine's language settings. Text that
// starts with malformed UTF-8 comes back unchanged.
std::string capitalize_first(std::string_view label) {
  if (label.empty()) return {};
  std::int32_t i = 0;
  UChar32 c;
  U8_NEXT(label.data(), i, static_cast<std::int32_t>(label.size()), c);
  if (c < 0) return std::string(label);
  std::string first;
  icu::UnicodeString(c).toUpper(icu::Locale::getRoot()).toUTF8String(first);
  return first + std::string(label.substr(static_cast<std::size_t>(i)));
}

// The EPUB writer strips the outer article tags by exact match, so they must stay free of
// attributes.
std::string render_entry_article(const ManuscriptEntry& entry, const std::optional<std::string>& theme_id,
                                 DocumentIds* ids) {
  const ImagePlacement placement = theme_image_placement(theme_id);
  std::string figure;
  if (entry.associated_image) {
    // The picture's address is written as the entry gives it; for a book, the later sanitizer pass
    // replaces it with the packed file.
    figure = "<figure class=\"associated-image\" data-placement=\"" + std::string(image_placement_text(placement)) +
             "\"><img alt=\"" + escape_html(entry.title) + "\" src=\"" + escape_html(*entry.associated_image) +
             "\"/></figure>";
  }
  const std::string heading =
      entry.structure_role ? "<h2 class=\"structure\" data-role=\"" + escape_html(*entry.structure_role) + "\">" +
                                 escape_html(entry.title) + "</h2>"
                           : "<h1>" + escape_html(entry.title) + "</h1>";
  std::string fields;
  if (!entry.fields.empty()) {
    fields = "<dl>";
    for (const PublishedField& field : entry.fields) {
      fields += "<dt>" + escape_html(field.key) + "</dt><dd>" + escape_html(field.value) + "</dd>";
    }
    fields += "</dl>";
  }
  std::string body;
  if (entry.body) {
    // The body's headings follow on from the title's level (a card title is a first-level one).
    HeadingOutline outline(1);
    // The outline is new for each entry, so heading levels start over with every title. Screenplay
    // lines get no "body" wrapper, so the .body rules do not touch them.
    body = entry.screenplay ? screenplay_html(*entry.body)
                            : "<div class=\"body\">" + markdown_body_html(*entry.body, {ids, &outline}) + "</div>";
  }
  switch (placement) {
    case ImagePlacement::before_title:
    case ImagePlacement::banner_above: return "<article>" + figure + heading + fields + body + "</article>";
    case ImagePlacement::after_body: return "<article>" + heading + fields + body + figure + "</article>";
    // Takes the remaining placements. The figure stands before the body, which a floated picture
    // needs for the text to run beside it.
    default: return "<article>" + heading + figure + fields + body + "</article>";
  }
}

// The style elements run from general to specific: base, associated images, theme, then custom
// CSS, which therefore wins at equal specificity.
std::string render_publish_html(const std::vector<ManuscriptEntry>& entries, const PublishRenderContext& context) {
  std::string page =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
      "content=\"width=device-width,initial-scale=1\"><title>Norvi manuscript</title>";
  page += "<style>" + base_css(context) + "</style>";
  page += "<style>" + std::string(kAssociatedImageCss) + "</style>";
  page += "<style>" + publish_theme_css(context.theme_id) + "</style>";
  // Custom CSS of nothing but white space adds no style element.
  if (context.custom_css && !model::trim_white_space(*context.custom_css).empty()) {
    page += "<style>" + style_text(*context.custom_css) + "</style>";
  }
  page += "</head><body class=\"" + publish_theme_class(context.theme_id) + "\">";
  // The cover is embedded as a data address, so the page needs no file beside it. Its type comes
  // from the bytes together with the extension, "png" standing in when none is given.
  if (context.cover_image) {
    page += "<figure class=\"cover\" style=\"margin:0 0 2rem;text-align:center\"><img alt=\"Cover\" src=\"data:" +
            std::string(image_format_mime(identify_image(*context.cover_image, context.cover_extension.value_or("png")))) +
            ";base64," +
            base64_encode(*context.cover_image) + "\" style=\"max-width:100%;height:auto\"/></figure>";
  }
  page += caption_navigation(entries, context);
  // One object for the whole page, so the articles draw their ids from a common pool.
  DocumentIds ids;
  for (const ManuscriptEntry& entry : entries) page += render_entry_article(entry, context.theme_id, &ids);
  page += "</body></html>";
  return page;
}

// Lets the EPUB style sheet reuse these rules. The view points at a constant and stays valid for
// the whole run.
std::string_view associated_image_css() { return kAssociatedImageCss; }

std::string base64_encode(std::string_view bytes) { return base::base64_encode(bytes); }

}  // namespace norvi::publish
