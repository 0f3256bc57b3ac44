/*
 * Converts parsed word-processor XML into two parallel strings, plain text and Markdown.
 * `docx_run_to_markdown` recurses through a paragraph and hands runs, drawings and citation
 * controls to their converters, which append to both strings; what is already written affects how
 * later text is escaped, so elements have to be visited in document order.
 * `docx_paragraph_to_markdown` then shapes the result as a list item, heading, quote or plain
 * text. The `DocxContext` carries what paragraphs share, such as stored pictures and citation
 * texts. Notes and bibliography sources are read separately, into maps keyed by note id or source
 * tag.
 */
#include "import/docx_markdown.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>

#include <fmt/format.h>

#include "core/base/base64.hpp"
#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "import/import_budget.hpp"
#include "import/markdown_text.hpp"

namespace norvi::import {

namespace {

using model::trim_white_space;

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// What a citation's or source's text follows: the "[@tag]: " of its definition.
constexpr std::string_view kDefinitionStart = "[@tag]: ";

// Takes null so that the result of `first_descendant_named` can be passed straight in: a missing
// element and a missing attribute both read as empty.
std::string attribute_or_empty(const XmlElement* element, std::string_view name) {
  if (element == nullptr) return {};
  return attribute_value(*element, name).value_or(std::string());
}

// A signed 32-bit value with an optional sign; anything else counts as 0.
std::int64_t signed_or_zero(const std::optional<std::string>& value) {
  if (!value || value->empty()) return 0;
  std::string_view digits = *value;
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return 0;
  std::int64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
    // Checked after each digit, so the 64-bit number cannot overflow however long the input is.
    // 2147483648 passes here because it is valid after a minus; without one, the check after the
    // loop turns it into 0.
    if (number > 2147483648LL) return 0;
  }
  if (negative) number = -number;
  if (number > 2147483647LL) return 0;
  return number;
}

// Missing, malformed and too large values read as 0, the same as a written 0, so callers cannot
// tell them apart.
std::uint32_t unsigned_or_zero(const std::optional<std::string>& value) {
  return value ? parse_docx_number(*value).value_or(0) : 0;
}

// The extension of a media name: after the last "." that is not the first character.
std::string media_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // "image1.png" gives "png" by its own ending; "image", "image." and ".gif" have no usable
  // extension and fall back to "png".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return "png";
  const std::string_view extension = name.substr(dot + 1);
  if (!base::is_valid_utf8(extension)) return "png";
  return std::string(extension);
}

// The first usable width in pixels of a picture's "extent", then "ext", elements.
std::optional<std::uint64_t> picture_width(const XmlElement& picture) {
  // Every "extent" is tried before any "ext", and an element without a usable width is passed over
  // rather than ending the search.
  for (const std::string_view name : {"extent", "ext"}) {
    for (const XmlElement* sized : descendants_named_xml(picture, name)) {
      const std::optional<std::string> cx = attribute_value(*sized, "cx");
      if (!cx || cx->empty()) continue;
      std::string_view digits = *cx;
      if (digits.front() == '+') digits.remove_prefix(1);
      double emu = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), emu);
      // The whole value has to be a number, so trailing characters rule it out. Written as `!(emu
      // > 0)`, the test also rejects NaN, which `emu <= 0` would let through.
      if (error != std::errc() || end != digits.data() + digits.size() || !(emu > 0)) continue;
      // There are 914400 units to an inch and 96 pixels to an inch, so a "cx" of 1828800 gives
      // 192. A width that rounds to 0 is passed over, and the cap keeps the conversion to an
      // integer in range.
      const double pixels = std::round(emu / 914400.0 * 96.0);
      if (!(pixels >= 1)) continue;
      return static_cast<std::uint64_t>(std::min(pixels, 4294967295.0));
    }
  }
  return std::nullopt;
}

// The formatting of one run. The first three become Markdown marks and the rest HTML tags, since
// Markdown has no common mark for them.
struct RunMarkers {
  bool struck = false;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool superscript = false;
  bool subscript = false;
};

RunMarkers run_markers(const XmlElement& run) {
  RunMarkers markers;
  const std::vector<const XmlElement*> properties = children_named(run, "rpr");
  if (properties.empty()) return markers;
  const XmlElement& rpr = *properties.front();
  markers.struck = first_descendant_named(rpr, "strike") != nullptr || first_descendant_named(rpr, "dstrike") != nullptr;
  markers.bold = first_descendant_named(rpr, "b") != nullptr;
  markers.italic = first_descendant_named(rpr, "i") != nullptr;
  if (const XmlElement* u = first_descendant_named(rpr, "u")) {
    const std::optional<std::string> value = attribute_value(*u, "val");
    // An underline element without a value counts as underlined; "0" and "none" switch it off.
    markers.underline = !value || (*value != "0" && *value != "none");
  }
  const std::string align = base::ascii_lower(attribute_or_empty(first_descendant_named(rpr, "vertalign"), "val"));
  markers.superscript = align == "superscript";
  markers.subscript = align == "subscript";
  return markers;
}

std::string wrap(std::string_view before, const std::string& inner, std::string_view after) {
  std::string out;
  out.reserve(before.size() + inner.size() + after.size());
  out += before;
  out += inner;
  out += after;
  return out;
}

// Of an "AlternateContent" element, the branch to read: its first choice, else its fallback.
const XmlElement* alternate_branch(const XmlElement& alternate) {
  // Only direct children count, and the first choice is taken even when it is empty; the fallback
  // is read only when there is no choice at all.
  for (const std::string_view name : {"choice", "fallback"}) {
    const std::vector<const XmlElement*> branches = children_named(alternate, name);
    if (!branches.empty()) return branches.front();
  }
  return nullptr;
}

// The paragraphs of the text boxes below `element`, in document order; a box inside one of them
// is left to its own paragraph, which reads it.
void collect_box_paragraphs(const XmlElement& element, bool in_box, std::vector<const XmlElement*>& out) {
  for (const XmlElement& child : element.children) {
    // A box paragraph is collected but not entered. `convert_drawing` passes it to
    // `docx_run_to_markdown`, which meets any drawing inside it and reads that drawing's boxes
    // then; entering it here as well would write their text twice.
    if (in_box && child.name == "p") {
      out.push_back(&child);
    } else if (child.name == "alternatecontent") {
      if (const XmlElement* branch = alternate_branch(child)) collect_box_paragraphs(*branch, in_box, out);
    } else {
      collect_box_paragraphs(child, in_box || child.name == "txbxcontent", out);
    }
  }
}

// What runs inside a line are written after: text that opens no block.
constexpr std::string_view kInsideLine = "text ";

// A drawing or VML shape: its picture, then the text of its text boxes in place, each box
// paragraph's runs one space after what precedes them.
void convert_drawing(const XmlElement& drawing, DocxContext& context, std::string& text, std::string& markdown) {
  // The plain text gets a space for the picture, so the words on either side of it stay apart.
  if (std::optional<std::string> image = docx_image_to_markdown(drawing, context)) {
    text += ' ';
    markdown += *image;
  }
  std::vector<const XmlElement*> paragraphs;
  collect_box_paragraphs(drawing, false, paragraphs);
  for (const XmlElement* paragraph : paragraphs) {
    // Written first, the box's text is escaped as at a line's start; later, as inside a line.
    const std::string_view seed = is_blank(markdown) ? std::string_view() : kInsideLine;
    std::string box_text;
    // The seed stands in for the text before the box and is cut off again below, so it affects
    // escaping but never reaches the output. With "text " as the seed, the result is read from its
    // sixth character on.
    std::string box_markdown(seed);
    docx_run_to_markdown(*paragraph, std::nullopt, context, box_text, box_markdown);
    const std::string_view written = trim_white_space(std::string_view(box_markdown).substr(seed.size()));
    if (written.empty()) continue;
    if (!markdown.empty()) {
      text += ' ';
      markdown += ' ';
    }
    text += box_text;
    // Line breaks become spaces so that the box stays inside the line it is written into: "Hi"
    // followed by a box holding "a", a break and "b" gives "Hi a b".
    markdown += base::replace_all(std::string(written), "\n", " ");
  }
}

// Builds the run in strings of its own first, because marks and the link have to go around the
// whole run, and appends it to the paragraph's strings only at the end.
void convert_run(const XmlElement& run, const std::optional<std::string>& hyperlink, DocxContext& context,
                 std::string& text, std::string& markdown) {
  std::string run_text;
  std::string run_markdown;
  const RunMarkers markers = run_markers(run);
  // A run between marks follows its opening mark; any other follows the paragraph so far.
  const bool marked = markers.struck || markers.bold || markers.italic;
  // Held in a `std::function` so that it can call itself for the children of an alternate branch,
  // which are treated as if they stood directly in the run.
  const std::function<void(const XmlElement&)> take = [&](const XmlElement& child) {
    const std::string& name = child.name;
    if (name == "alternatecontent") {
      // The same content twice, for readers of two versions: one branch only.
      if (const XmlElement* branch = alternate_branch(child)) {
        for (const XmlElement& inner : branch->children) take(inner);
      }
    } else if (name == "t") {
      run_text += child.text;
      // The second argument is what the text will follow in the output: the run's own text if
      // there is some, else the opening mark that is added later, else the paragraph so far.
      run_markdown += markdown_text(child.text, !run_markdown.empty() ? std::string_view(run_markdown)
                                                : marked             ? std::string_view("*")
                                                                     : std::string_view(markdown));
    } else if (name == "tab") {
      run_text += '\t';
      run_markdown += '\t';
    } else if (name == "br") {
      // A page break writes nothing here; `docx_paragraph_to_markdown` reports it in `page_break`.
      // A break of any other type, or of none, is a line break.
      if (attribute_value(child, "type") != std::optional<std::string>("page")) {
        run_text += '\n';
        run_markdown += '\n';
      }
    } else if (name == "drawing" || name == "pict") {
      convert_drawing(child, context, run_text, run_markdown);
    } else if (name == "footnotereference" || name == "endnotereference") {
      // The "e" keeps endnotes apart from footnotes with the same id: footnote 3 is "[^3]" and
      // endnote 3 is "[^e3]", matching the keys `read_docx_notes` makes.
      const std::string reference = fmt::format("[^{}{}]", name == "endnotereference" ? "e" : "",
                                                attribute_value(child, "id").value_or("1"));
      run_text += reference;
      run_markdown += reference;
    }
  };
  for (const XmlElement& child : run.children) take(child);
  // Without this, a formatted run with no content would leave a pair of tags around nothing.
  if (run_text.empty() && run_markdown.empty()) return;
  // A run that opens with a reference is appended bare. Note references are commonly set in
  // superscript, and tags or a link around them would only repeat what the reference already says.
  if (run_markdown.starts_with("[^") || run_markdown.starts_with("[@")) {
    text += run_text;
    markdown += run_markdown;
    return;
  }
  // Marks nest from the inside out in this order, with strikethrough innermost and subscript
  // outermost. A run that opens with an HTML image takes none of them.
  if (!run_markdown.starts_with("<img ")) {
    if (markers.struck) run_markdown = wrap_inline_marks("~~", run_markdown);
    if (markers.bold) run_markdown = wrap_inline_marks("**", run_markdown);
    if (markers.italic) run_markdown = wrap_inline_marks("*", run_markdown);
    if (markers.underline) run_markdown = wrap("<u>", run_markdown, "</u>");
    if (markers.superscript) run_markdown = wrap("<sup>", run_markdown, "</sup>");
    if (markers.subscript) run_markdown = wrap("<sub>", run_markdown, "</sub>");
  }
  // The link goes outside the marks: an underlined "x" linking to "a" becomes "[<u>x</u>](a)".
  // Runs that open with either form of picture are not linked.
  if (hyperlink && !run_markdown.starts_with("<img ") && !run_markdown.starts_with("![")) {
    run_markdown = fmt::format("[{}]({})", run_markdown, *hyperlink);
  }
  text += run_text;
  markdown += run_markdown;
}

// The tag of a citation content control's first CITATION instruction.
std::optional<std::string> citation_tag(const XmlElement& control) {
  for (const XmlElement* instruction : descendants_named_xml(control, "instrtext")) {
    const std::string_view trimmed = trim_white_space(instruction->text);
    // Eight is the length of "CITATION", so the `substr` calls below stay in range. An instruction
    // that is something else, or names no tag, is passed over for the next one.
    if (trimmed.size() < 8) continue;
    const std::string_view head = trimmed.substr(0, 8);
    if (head != "CITATION" && head != "citation") continue;
    const std::string_view rest = trim_white_space(trimmed.substr(8));
    if (rest.empty()) continue;
    std::size_t end = 0;
    while (end < rest.size()) {
      // Steps by whole characters, since white space may take several bytes in UTF-8. From
      // "CITATION Abc20 \l 1033" the tag is "Abc20".
      const std::size_t length = base::utf8_char_length(rest, end);
      // The word ends at the first character the text rules count as white space.
      if (trim_white_space(rest.substr(end, length)).empty()) break;
      end += length;
    }
    return std::string(rest.substr(0, end));
  }
  return std::nullopt;
}

// Replaces the whole control by one reference and files the text it displayed under the tag. A
// control without a tag writes nothing, its displayed text included.
void convert_citation(const XmlElement& control, DocxContext& context, std::string& text, std::string& markdown) {
  const std::optional<std::string> tag = citation_tag(control);
  if (!tag) return;
  bool in_result = false;
  std::vector<std::string> pieces;
  collect_field_result_text(control, in_result, pieces);
  std::string display;
  for (const std::string& piece : pieces) display += piece;
  display = std::string(trim_white_space(display));
  // A field that shows nothing still needs some text for its definition.
  if (display.empty()) display = "Citation";
  // `try_emplace` keeps a text already held for the tag, so citing a source again does not change
  // its definition.
  context.notes.citations.try_emplace(*tag, markdown_text(display, kDefinitionStart));
  const std::string reference = fmt::format("[@{}]", *tag);
  text += reference;
  markdown += reference;
}

std::optional<std::string> hyperlink_target(const XmlElement& link, const DocxContext& context,
                                            const std::optional<std::string>& enclosing) {
  // An id that has no relationship is not the end: the anchor is tried next, then the target of
  // the link around this one.
  if (const std::optional<std::string> id = attribute_value(link, "id")) {
    const auto found = context.relationships.find(*id);
    if (found != context.relationships.end()) return found->second;
  }
  if (std::optional<std::string> anchor = attribute_value(link, "anchor")) return anchor;
  return enclosing;
}

std::string block_quote(std::string_view content) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t line_end = content.find('\n', at);
    const std::string_view line = content.substr(at, line_end == std::string_view::npos ? std::string_view::npos : line_end - at);
    if (at > 0) out += '\n';
    // An empty line still gets its ">", because a bare empty line would end the quote: "a", an
    // empty line and "b" become "> a", ">" and "> b".
    out += line.empty() ? ">" : fmt::format("> {}", line);
    if (line_end == std::string_view::npos) break;
    at = line_end + 1;
  }
  return out;
}

// The number format of a list item: its level's, else level 0's, else "bullet".
std::string list_format(const DocxNumbering& numbering, std::uint32_t num_id, std::uint32_t level) {
  // Two lookups lead to the format: the list instance names an abstract list, which holds the
  // formats by level. A gap in either counts as a bullet, so a damaged numbering part still gives
  // list items.
  const auto abstract = numbering.num_to_abstract.find(num_id);
  if (abstract == numbering.num_to_abstract.end()) return "bullet";
  const auto levels = numbering.level_formats.find(abstract->second);
  if (levels == numbering.level_formats.end() || levels->second.empty()) return "bullet";
  if (const auto at_level = levels->second.find(level); at_level != levels->second.end()) return at_level->second;
  if (const auto first = levels->second.find(0); first != levels->second.end()) return first->second;
  return "bullet";
}

}  // namespace

// Accepts decimal digits with an optional leading plus, up to 4294967295: "+7" gives 7, while "",
// "+", "-1" and "4294967296" give nothing.
std::optional<std::uint32_t> parse_docx_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, which keeps the 64-bit value far from overflowing on long input.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

namespace {

// A use of a stored picture, at the width the document shows it when it gives one.
std::string picture_markdown(const std::string& path, const XmlElement& picture) {
  // `convert_run` recognises a picture by the opening characters of these two forms, so a change
  // to either has to be made there too.
  if (const std::optional<std::uint64_t> width = picture_width(picture)) {
    return fmt::format("<img src=\"{}\" width=\"{}\" alt=\"\">", path, *width);
  }
  return fmt::format("![]({})", path);
}

}  // namespace

// Follows the picture's reference id to a relationship, takes the media name from its target and
// stores the content as an asset unless the same picture is stored already. Nothing is returned
// when any step fails, and the caller then goes on without a picture.
std::optional<std::string> docx_image_to_markdown(const XmlElement& picture, DocxContext& context) {
  const XmlElement* blip = first_descendant_named(picture, "blip");
  if (blip == nullptr) return std::nullopt;
  std::optional<std::string> id = attribute_value(*blip, "embed");
  // An embedded picture is preferred; a linked one also has to be found among the document's media
  // to be used.
  if (!id) id = attribute_value(*blip, "link");
  if (!id) return std::nullopt;
  const auto relationship = context.relationships.find(*id);
  if (relationship == context.relationships.end()) return std::nullopt;
  const std::string& target = relationship->second;
  const std::size_t slash = target.rfind('/');
  // Media are looked up by bare name, so a target of "media/image1.png" is read as "image1.png".
  const std::string media_name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (!context.media.names.contains(media_name) || !context.media.read) return std::nullopt;
  // A part that does not read is passed over; one past the import's bounds fails the import.
  Result<std::string> encoded = context.media.read(media_name);
  if (!encoded) return std::nullopt;

  const std::string extension = media_extension(media_name);
  const std::size_t hash = std::hash<std::string>{}(*encoded);
  std::optional<std::string> stored;
  // The hash only narrows the search: different contents can share one, so the contents are
  // compared too. The extension has to match as well, since the stored name is reused as it is.
  for (const std::size_t index : context.stored_pictures[hash]) {
    const ImportAsset& asset = context.assets[index];
    if (asset.content_base64 == *encoded && asset.file_name.ends_with("." + extension)) stored = asset.file_name;
  }
  if (stored) {
    // The text just read was charged to the import's memory but is dropped here, so its charge is
    // given back. The use still gets its own width, as two uses may show one file at different
    // sizes.
    release_import_memory(encoded->size());
    return picture_markdown("attachments/" + *stored, picture);
  }
  ++context.image_counter;
  // Picture 7 becomes "import-image-007.png", or "import-image-007-2.png" when that name is taken.
  // The chosen name is added to the set, so later pictures avoid it too.
  std::string file_name = fmt::format("import-image-{:03}.{}", context.image_counter, extension);
  if (context.taken_names != nullptr) {
    for (int copy = 2; context.taken_names->contains(file_name); ++copy) {
      file_name = fmt::format("import-image-{:03}-{}.{}", context.image_counter, copy, extension);
    }
    context.taken_names->insert(file_name);
  }
  // The first use of a picture stores it: the text read for it (charged as it was read) becomes
  // its one copy.
  const bool charged = charge_import_memory(file_name.size());
  if (!charged) {
    release_import_memory(encoded->size());
    return std::nullopt;
  }
  // The index has to be noted before the asset is appended: with two assets stored, the new one
  // lands at index 2, which is the size at this point.
  context.stored_pictures[hash].push_back(context.assets.size());
  context.assets.push_back({file_name, std::move(*encoded)});
  return picture_markdown("attachments/" + file_name, picture);
}

// Sends each known element to its converter and otherwise looks through the element to its
// children, so wrappers with no rule of their own do not hide the runs inside them. A whole
// paragraph can be passed in as well.
void docx_run_to_markdown(const XmlElement& element, const std::optional<std::string>& hyperlink,
                          DocxContext& context, std::string& text, std::string& markdown) {
  const std::string& name = element.name;
  if (name == "r") {
    convert_run(element, hyperlink, context, text, markdown);
    return;
  }
  // Paragraph properties describe the paragraph and hold no text of it;
  // `docx_paragraph_to_markdown` reads them itself.
  if (name == "ppr") return;
  if (name == "drawing" || name == "pict") {
    convert_drawing(element, context, text, markdown);
    return;
  }
  if (name == "alternatecontent") {
    if (const XmlElement* branch = alternate_branch(element)) {
      for (const XmlElement& child : branch->children) docx_run_to_markdown(child, hyperlink, context, text, markdown);
    }
    return;
  }
  // Has to come before the general descent, which would write the citation's displayed text as
  // ordinary runs. Other content controls fall through and are read like any wrapper.
  if (name == "sdt" && first_descendant_named(element, "citation") != nullptr) {
    convert_citation(element, context, text, markdown);
    return;
  }
  // The target is handed down the recursion, so every run below a hyperlink gets it, however
  // deeply it is wrapped.
  const std::optional<std::string> target =
      name == "hyperlink" ? hyperlink_target(element, context, hyperlink) : hyperlink;
  for (const XmlElement& child : element.children) docx_run_to_markdown(child, target, context, text, markdown);
}

// `in_result` is a reference because the markers that open and close a result usually sit in
// sibling runs, so the state has to survive the return from each one. Text before "separate", such
// as the instruction, and text after "end" is left out.
void collect_field_result_text(const XmlElement& element, bool& in_result, std::vector<std::string>& texts) {
  for (const XmlElement& child : element.children) {
    if (child.name == "fldchar") {
      const std::optional<std::string> type = attribute_value(child, "fldchartype");
      if (type == std::optional<std::string>("separate")) in_result = true;
      if (type == std::optional<std::string>("end")) in_result = false;
      continue;
    }
    if (child.name == "t" && !child.text.empty() && in_result) texts.push_back(child.text);
    collect_field_result_text(child, in_result, texts);
  }
}

// Works out the paragraph's properties first, then converts its content, then picks one block
// form. The order of the cases matters: list item, title, subtitle, heading, quote, plain.
DocxParagraph docx_paragraph_to_markdown(const XmlElement& paragraph, DocxContext& context) {
  DocxParagraph result;
  result.style = base::ascii_lower(attribute_or_empty(first_descendant_named(paragraph, "pstyle"), "val"));
  for (const XmlElement* br : descendants_named_xml(paragraph, "br")) {
    if (attribute_value(*br, "type") == std::optional<std::string>("page")) {
      result.page_break = true;
      break;
    }
  }
  bool indented = false;
  if (const XmlElement* ind = first_descendant_named(paragraph, "ind")) {
    // The larger of the two attributes counts, and a missing one is 0. A left indent of 720 makes
    // the paragraph a quote unless an earlier case claims it; a negative indent never does.
    indented = std::max(signed_or_zero(attribute_value(*ind, "left")), signed_or_zero(attribute_value(*ind, "start"))) >= 360;
  }
  std::optional<bool> ordered;  // set for list items
  std::uint32_t level = 0;
  if (const XmlElement* numpr = first_descendant_named(paragraph, "numpr")) {
    const XmlElement* ilvl = first_descendant_named(*numpr, "ilvl");
    const XmlElement* numid = first_descendant_named(*numpr, "numid");
    level = ilvl ? unsigned_or_zero(attribute_value(*ilvl, "val")) : 0;
    // A missing or malformed instance number becomes 0 and so means no list, like a written 0.
    const std::uint32_t num = numid ? unsigned_or_zero(attribute_value(*numid, "val")) : 0;
    // Instance 0 is the document format's "no numbering" (word processors write it to take a
    // paragraph out of a list, headings among them), so such a paragraph is no list item.
    if (num != 0) {
      const std::string format = list_format(context.numbering, num, level);
      const bool by_style =
          result.style.find("number") != std::string::npos || result.style.find("ordered") != std::string::npos;
      // A style name can only turn a bullet into a numbered item, not the other way round.
      ordered = (format != "bullet" && format != "none") || by_style;
    }
  }

  std::string text;
  std::string markdown;
  docx_run_to_markdown(paragraph, std::nullopt, context, text, markdown);
  // The style and page break are already set, so an empty paragraph still reports them.
  if (is_blank(markdown) && is_blank(text)) return result;
  result.text = std::move(text);
  // Only the end is trimmed, so white space at the start of the paragraph is kept.
  const std::string content(model::trim_end_white_space(markdown));
  if (content.empty()) return result;

  const std::string& style = result.style;
  const auto has = [&](std::string_view word) { return style.find(word) != std::string::npos; };
  if (ordered) {
    // Levels past the format's deepest are written at that depth.
    const std::uint32_t depth = std::min(level, kMaxListIndentLevel);
    // Each level is indented by the width of its marker, "1. " or "- ", so a numbered item at
    // level 1 gets 3 spaces and a bullet at level 2 gets 4. Each numbered item is written as "1."
    // because Markdown renderers count on from the first item.
    const std::string indent(static_cast<std::size_t>(depth) * (*ordered ? 3 : 2), ' ');
    result.markdown = fmt::format("{}{} {}", indent, *ordered ? "1." : "-", content);
    return result;
  }
  // "subtitle" contains "title", so it has to be excluded here or the subtitle case would never be
  // reached. The doubled braces print as single ones: "# Name {.title}".
  if (has("title") && !has("subtitle")) {
    result.markdown = fmt::format("# {} {{.title}}", content);
    return result;
  }
  if (has("subtitle")) {
    result.markdown = markdown_heading(2, content);
    return result;
  }
  for (int n = 1; n <= 6; ++n) {
    if (has(fmt::format("heading{}", n))) {
      result.markdown = markdown_heading(n, content);
      return result;
    }
  }
  // Tested after the headings, so an indented heading stays a heading.
  if (has("quote") || indented) {
    result.markdown = block_quote(content);
    return result;
  }
  result.markdown = content;
  return result;
}

// A part that does not parse gives an empty map rather than an error, so the document can still be
// read without its notes.
std::map<std::string, std::string> read_docx_notes(std::string_view part, DocxNoteKind kind) {
  std::map<std::string, std::string> notes;
  Result<XmlElement> tree = parse_xml_tree(part);
  if (!tree) return notes;
  const bool endnotes = kind == DocxNoteKind::Endnotes;
  for (const XmlElement* note : descendants_named_xml(*tree, endnotes ? "endnote" : "footnote")) {
    const std::optional<std::string> id = attribute_value(*note, "id");
    if (!id) continue;
    const std::optional<std::string> type = attribute_value(*note, "type");
    // These entries describe the line drawn above the notes and hold no note text.
    if (type == std::optional<std::string>("separator") || type == std::optional<std::string>("continuationSeparator")) {
      continue;
    }
    // Notes are read without relationships, media or notes: pictures in them are passed over.
    const DocxRelationships no_relationships;
    // With these empty, no picture can be stored, and a link that has only a relationship id is
    // written as its plain text. They are declared before the context and outlive it.
    const DocxMedia no_media;
    const DocxNumbering no_numbering;
    std::vector<ImportAsset> dropped_assets;
    std::uint64_t dropped_counter = 0;
    DocxNotes no_notes;
    DocxContext context{no_relationships, no_media, dropped_assets, dropped_counter, no_numbering, no_notes};
    std::string joined;
    for (const XmlElement* paragraph : children_named(*note, "p")) {
      std::string text;
      std::string markdown;
      docx_run_to_markdown(*paragraph, std::nullopt, context, text, markdown);
      const std::string_view piece = trim_white_space(markdown);
      if (piece.empty()) continue;
      // A note is written as one run of text, so its paragraphs are joined by a space, and blank
      // ones are left out without doubling it.
      if (!joined.empty()) joined += ' ';
      joined += piece;
    }
    const std::string_view note_text = trim_white_space(joined);
    if (note_text.empty()) continue;
    // The key has to match the label `convert_run` writes after "[^". If an id occurs twice, the
    // later note with text replaces the earlier.
    notes.insert_or_assign(endnotes ? "e" + *id : *id, std::string(note_text));
  }
  return notes;
}

// Passes over blank elements, so an empty first match does not hide a filled one after it.
std::optional<std::string> first_descendant_text(const XmlElement& element, std::string_view name) {
  for (const XmlElement* found : descendants_named_xml(element, name)) {
    const std::string_view trimmed = trim_white_space(found->text);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

// Builds one reference line per source from the fields that are present. A source without a tag is
// left out, since nothing could refer to it, and a repeated tag keeps the last usable source.
std::map<std::string, std::string> read_docx_sources(const XmlElement& part) {
  std::map<std::string, std::string> sources;
  for (const XmlElement* source : descendants_named_xml(part, "source")) {
    const auto field = [&](std::string_view name) { return first_descendant_text(*source, name).value_or(""); };
    const std::string tag = field("tag");
    if (tag.empty()) continue;
    std::vector<std::string> names;
    for (const XmlElement* person : descendants_named_xml(*source, "person")) {
      const std::string last = first_descendant_text(*person, "last").value_or("");
      const std::string first = first_descendant_text(*person, "first").value_or("");
      // With both names the order is "Last, First"; with one, that name stands alone, and a person
      // with neither adds nothing.
      if (!last.empty() && !first.empty()) {
        names.push_back(last + ", " + first);
      } else if (!last.empty() || !first.empty()) {
        names.push_back(last.empty() ? first : last);
      }
    }
    std::vector<std::string> parts;
    if (!names.empty()) parts.push_back(fmt::format("{}", fmt::join(names, "; ")));
    if (const std::string year = field("year"); !year.empty()) parts.push_back("(" + year + ")");
    if (std::string title = field("title"); !title.empty()) parts.push_back(std::move(title));
    const std::string periodical = field("periodicaltitle");
    const std::string pages = field("pages");
    // Inside a periodical the date and pages belong to its part, as in "Journal, May 3, 10-12";
    // without one, the pages become a part of their own.
    if (!periodical.empty()) {
      std::string part_text = periodical;
      std::vector<std::string> date;
      for (const std::string_view name : {"month", "day"}) {
        if (std::string value = field(name); !value.empty()) date.push_back(std::move(value));
      }
      if (!date.empty()) part_text += ", " + fmt::format("{}", fmt::join(date, " "));
      if (!pages.empty()) part_text += ", " + pages;
      parts.push_back(std::move(part_text));
    } else if (!pages.empty()) {
      parts.push_back(pages);
    }
    // Names "A, B", year 2020 and title "T" give "A, B. (2020). T."; a missing field leaves no
    // gap, because only filled parts are joined.
    std::string reference = fmt::format("{}", fmt::join(parts, ". "));
    if (reference.empty()) continue;
    // A last part that already ends in a full stop does not get a second one.
    if (!reference.ends_with('.')) reference += '.';
    sources.insert_or_assign(tag, markdown_text(reference, kDefinitionStart));
  }
  return sources;
}

}  // namespace norvi::import
