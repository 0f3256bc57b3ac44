/*
 * Turns parsed XHTML nodes into Markdown for a card body, with pictures taken in as attachments
 * and footnotes moved to definitions after the text. html_document_to_markdown parses and picks
 * the body, html_nodes_to_markdown sets up a Context, and convert and convert_element then call
 * each other down the tree, appending to one output string. The caller's ImportPictures is shared
 * between conversions, so a picture found again can reuse its attachment. DocumentNotes::gather
 * and drop_title_heading edit the nodes themselves and therefore have to run before conversion.
 */
#include "import/xhtml_markdown.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/base/base64.hpp"
#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/project_folder.hpp"
#include "core/model/read_budgets.hpp"
#include "core/model/text_rules.hpp"
#include "import/import_budget.hpp"
#include "import/markdown_text.hpp"
#include "import/xhtml_tree.hpp"
#include "platform/files.hpp"

namespace norvi::import {

namespace {

namespace fs = std::filesystem;

// A missing attribute reads as an empty string. Code that must tell the two apart asks
// attributes.contains instead.
std::string attribute(const XhtmlElement& element, const char* key) {
  const auto found = element.attributes.find(key);
  return found == element.attributes.end() ? std::string() : found->second;
}

// Empty text counts as all space too.
bool is_all_space(std::string_view text) { return model::trim_white_space(text).empty(); }

// Whether the element's class list holds the word.
bool has_class(const XhtmlElement& element, std::string_view word) {
  // The copy must outlive the view that walks through it. Words are compared whole, so "footnotes"
  // does not match "footnote-ref" or the other way round.
  const std::string classes = attribute(element, "class");
  std::string_view rest = classes;
  while (!rest.empty()) {
    const std::size_t space = rest.find_first_of(" \t\r\n\f");
    if (rest.substr(0, space) == word) return true;
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return false;
}

// Notes are known by their EPUB type or their ARIA role, or by the attributes and classes that
// Markdown renderers write for them (a reference "data-footnote-ref" or "footnote-ref", the list
// "data-footnotes" or "footnotes", the way back "data-footnote-backref", "footnote-back" or
// "footnote-backref"); such a list's items are its notes.
bool is_note_backlink(const XhtmlElement& element) {
  return attribute(element, "role").find("doc-backlink") != std::string::npos || element.attributes.contains("data-footnote-backref") ||
         has_class(element, "footnote-back") || has_class(element, "footnote-backref");
}

bool ends_with_space(const std::string& text) {
  if (text.empty()) return false;
  // Steps back over UTF-8 continuation bytes to the start of the last character, so the test sees
  // a whole character. For a final "é", bytes C3 A9, it moves from A9 to C3.
  std::size_t at = text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return is_all_space(std::string_view(text).substr(at));
}

struct NoteDefinition {
  std::string id;
  std::string text;
};

// State shared down the recursion of one conversion. The members are references, so what they
// refer to must outlive it. A null package means that pictures are looked for on disk.
struct Context {
  std::vector<NoteDefinition>& notes;
  std::vector<std::string>& warnings;
  const fs::path& document_path;
  const fs::path& fallback_folder;
  PackageFiles* package;
  ImportPictures& pictures;
  // Set while a note's body is being converted, which is when convert_link drops links back to the
  // reference.
  bool in_note = false;
};

// A picture found for an image: its bytes and where it came from.
struct FoundPicture {
  // Identifies the picture for reuse, with a prefix for the kind of source. An empty key means
  // that it is neither looked up nor remembered.
  std::string key;
  std::string bytes;
};

// Declared ahead because the two functions call each other. In inline mode the output runs on in
// the current line, so a paragraph adds no blank lines around itself.
void convert(const std::vector<XhtmlElement>& nodes, std::string& out, Context& context, bool inline_mode);
void convert_element(const XhtmlElement& element, std::string& out, Context& context, bool inline_mode);

// An output that already ends in a line break is left alone, so the blank line closing one block
// is not doubled by the next.
void block_separator(std::string& out) {
  if (!out.empty() && out.back() != '\n') out += "\n\n";
}

// The file extension of a picture, normalised, when it names an image.
std::optional<std::string> image_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A dot at the very start does not begin an extension: ".png" gives none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension = model::normalize_image_extension(name.substr(dot + 1));
  if (!model::is_card_image_extension(extension)) return std::nullopt;
  return extension;
}

// The bytes of a relative picture path found beside the page or in the import's folder, never
// outside them; none for absolute paths, "..", addresses and files that are no images.
std::optional<FoundPicture> read_local_image(std::string_view src, const Context& context) {
  // The colon test covers URL schemes and Windows drive letters alike.
  if (src.empty() || src.find(':') != std::string_view::npos || src.starts_with('/') || src.starts_with('\\')) {
    return std::nullopt;
  }
  if (!image_extension(src)) return std::nullopt;
  // Backslashes are turned first so that ".." is found with either separator. Segments are
  // compared whole: "a\..\b.png" is refused, while "..b.png" is an ordinary name.
  const std::string relative = base::replace_all(std::string(src), "\\", "/");
  std::size_t at = 0;
  while (true) {
    const std::size_t slash = relative.find('/', at);
    if (relative.substr(at, slash == std::string::npos ? std::string::npos : slash - at) == "..") return std::nullopt;
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  const fs::path parent = context.document_path.parent_path();
  const fs::path folder = parent.empty() ? context.document_path : parent;
  for (const fs::path& base : {folder, context.fallback_folder}) {
    if (base.empty()) continue;
    const fs::path candidate = base / relative;
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec) || !platform::resolves_inside(candidate, base)) continue;
    // The picture becomes an attachment of the project: it is read within an attachment's bound
    // and counted against the import's memory.
    Result<std::string> bytes =
        platform::read_regular_file(candidate, model::read_budget(model::ProjectFileKind::attachment));
    if (bytes && !charge_import_memory(bytes->size())) return std::nullopt;
    // The canonical path is the key, so "a.png" and "./a.png" share one attachment.
    if (bytes) return FoundPicture{"file:" + fs::weakly_canonical(candidate, ec).generic_string(), std::move(bytes).value()};
    // A file that was found but could not be read ends the search. The fallback folder gets its
    // turn when the page's folder has no such file or the path resolves outside it.
    return std::nullopt;
  }
  return std::nullopt;
}

// A picture of the package: `src` resolved against the document's folder, else as the package
// resolves it; only image files.
std::optional<FoundPicture> read_package_image(const std::string& src, Context& context) {
  // A path starting with a slash is used as it stands. Otherwise the document's folder is what
  // precedes its last slash: "text" for "text/ch1.xhtml", empty when there is no slash.
  std::string resolved = src;
  if (!src.starts_with('/')) {
    const std::string document = context.document_path.generic_string();
    const std::size_t last = document.rfind('/');
    resolved = "/" + join_package_path(last == std::string::npos ? std::string_view() : std::string_view(document).substr(0, last), src);
  }
  // The check uses src as written. Other kinds of file add no warning here; convert_image reports
  // them as not extracted.
  if (!image_extension(src)) return std::nullopt;
  if (Result<std::string> bytes = context.package->read_bytes(resolved)) {
    return FoundPicture{"package:" + resolved, std::move(bytes).value()};
  }
  if (Result<std::string> bytes = context.package->read_bytes(src)) {
    return FoundPicture{"package-relative:" + src, std::move(bytes).value()};
  }
  context.warnings.push_back("EPUB image not found: " + src);
  return std::nullopt;
}

// Looks for the picture in a fixed order: a data address, the caller's embedded lookup, then the
// package if there is one, or else the disk. A picture that is not found keeps its original
// address in the Markdown and adds a warning. Without a src no image is written.
void convert_image(const XhtmlElement& element, std::string& out, Context& context, bool inline_mode) {
  const std::string src = attribute(element, "src");
  const std::string alt = attribute(element, "alt");
  if (!inline_mode) block_separator(out);
  if (!src.empty()) {
    std::optional<FoundPicture> found;
    std::string proposed;
    const std::size_t slash = src.find_last_of("/\\");
    if (src.starts_with("data:")) {
      const std::size_t comma = src.find(',');
      // Skips the five characters of "data:". In "data:image/png;base64,AAAA" the comma is at 21,
      // so the header is the 16 characters "image/png;base64".
      const std::string header = comma == std::string::npos ? std::string() : src.substr(5, comma - 5);
      std::string extension = "bin";
      if (header.starts_with("image/png")) extension = "png";
      if (header.starts_with("image/jpeg") || header.starts_with("image/jpg")) extension = "jpg";
      if (header.starts_with("image/gif")) extension = "gif";
      if (header.starts_with("image/webp")) extension = "webp";
      // Only pictures are taken in; each address is a picture of its own.
      if (comma != std::string::npos && header.find(";base64") != std::string::npos && extension != "bin") {
        if (Result<std::string> decoded = base::base64_decode(std::string_view(src).substr(comma + 1))) {
          found = FoundPicture{std::string(), std::move(decoded).value()};
          proposed = "embedded." + extension;
        }
      }
    } else if (std::optional<EmbeddedPicture> embedded =
                   context.pictures.embedded ? context.pictures.embedded(src) : std::nullopt) {
      found = FoundPicture{"embedded:" + embedded->key, std::move(embedded->bytes)};
      proposed = std::move(embedded->file_name);
    } else if (context.package != nullptr) {
      found = read_package_image(src, context);
      proposed = slash == std::string::npos ? src : src.substr(slash + 1);
    } else {
      found = read_local_image(src, context);
      proposed = slash == std::string::npos ? src : src.substr(slash + 1);
    }
    if (!found) {
      context.warnings.push_back("image could not be extracted: " + src);
      out += fmt::format("![{}]({})", alt, src);
    } else {
      // An empty key goes straight to end(), so such a picture is stored anew. Any other key seen
      // before yields the name it was stored under, and no second asset is added.
      const auto known = found->key.empty() ? context.pictures.taken.end() : context.pictures.taken.find(found->key);
      std::string name;
      if (known != context.pictures.taken.end()) {
        name = known->second;
      } else {
        // The name ends up in the Markdown text and the asset list, so an empty one or one that is
        // not valid UTF-8 is replaced before asset_file_name sees it.
        if (proposed.empty() || !base::is_valid_utf8(proposed)) proposed = "image.bin";
        name = asset_file_name(proposed, context.pictures.used_names);
        context.pictures.assets.push_back({name, base::base64_encode(found->bytes)});
        if (!found->key.empty()) context.pictures.taken.emplace(found->key, name);
      }
      out += fmt::format("![{}](attachments/{})", alt, name);
    }
  }
  if (!inline_mode) out += "\n\n";
}

void convert_list(const XhtmlElement& element, std::string& out, Context& context) {
  // One line break is enough, so a nested list starts right below its item without a blank line.
  if (out.empty() || out.back() != '\n') out += '\n';
  // Counts items in both kinds of list but is printed for "ol" alone. Numbering starts at 1, as no
  // start attribute is read.
  int counter = 1;
  bool open = false;  // an item's line is being written
  for (const XhtmlElement& item : element.children) {
    if (item.name == "li") {
      // The line break is written before the next item rather than after this one, so that stray
      // content can still join it: <li>a</li>b<li>c</li> gives "- a b" and then "- c".
      if (open) out += '\n';
      out += element.name == "ul" ? std::string("- ") : fmt::format("{}. ", counter);
      ++counter;
      convert(item.children, out, context, true);
      open = true;
    } else if (!item.name.empty() || !is_all_space(item.text)) {
      // Content between the items (not in any) stays with the item before it.
      if (open && !ends_with_space(out)) out += ' ';
      convert({item}, out, context, true);
    }
  }
  out += "\n\n";
}

// An address as a link's destination: white space and the characters that would end it early
// percent-encoded.
std::string link_destination(std::string_view href) {
  // Encodes byte by byte after trimming: " a b.html " becomes "a%20b.html", and "<" becomes "%3C".
  // Bytes outside ASCII pass through unchanged.
  std::string out;
  for (const char c : model::trim_white_space(href)) {
    if (base::is_ascii_space(c) || c == '<' || c == '>') {
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

// The order of the checks matters: a note reference also has an href, and would become an ordinary
// link into the source page if it were not caught first.
void convert_link(const XhtmlElement& element, std::string& out, Context& context) {
  const std::string href = attribute(element, "href");
  if (std::optional<std::string> id = note_reference_id(element)) {
    // An empty id means a marked reference whose address names no target, such as "#". Its text is
    // kept, with a warning, because "[^]" could not match a definition.
    if (!id->empty()) {
      out += fmt::format("[^{}]", *id);
    } else {
      context.warnings.push_back("a footnote reference could not be converted to [^id]");
      convert(element.children, out, context, true);
    }
    return;
  }
  // A note's way back to its reference points into the page it came from, not into the card.
  if (context.in_note && is_note_backlink(element)) return;
  // An anchor without an address has nothing to link to, so just its content is written.
  if (href.empty()) return convert(element.children, out, context, true);
  // The buffer starts with the bracket so that the content is not treated as the beginning of an
  // output, where convert drops white space. The bracket is cut off again before the link is put
  // together.
  std::string text = "[";
  convert(element.children, text, context, true);
  const std::string_view trimmed = model::trim_white_space(std::string_view(text).substr(1));
  out += fmt::format("[{}]({})", trimmed, link_destination(href));
}

// A note's body, taken out of the text as a definition after the body.
void convert_note(const XhtmlElement& element, Context& context) {
  std::string_view id = element.attributes.contains("id") ? std::string_view(element.attributes.at("id")) : "note";
  while (id.starts_with('#')) id.remove_prefix(1);
  std::string text;
  // Notes can be nested, so the earlier value is put back rather than false. An inner note is
  // added to the list before the one that holds it.
  const bool was_in_note = context.in_note;
  context.in_note = true;
  convert(element.children, text, context, true);
  context.in_note = was_in_note;
  // White space is collapsed because a definition is printed as a single "[^id]: text" line.
  context.notes.push_back({std::string(id), model::collapse_white_space(text)});
}

// Notes are recognised before the element's name is looked at, since a note may be an "li", a
// "div" or something else. The container test must precede the note test because is_note_body is
// also true for a container of type "footnotes".
void convert_element(const XhtmlElement& element, std::string& out, Context& context, bool inline_mode) {
  const std::string& name = element.name;
  if (is_notes_container(element)) {
    // The list of a page's notes: only the notes themselves are taken, as definitions.
    for (const XhtmlElement* note : note_bodies(element)) convert_note(*note, context);
    return;
  }
  if (is_note_body(element)) return convert_note(element, context);
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
    block_separator(out);
    const std::string marks(static_cast<std::size_t>(name[1] - '0'), '#');
    // The marks only give the content something to follow while it is built. They are cut off
    // below, and markdown_heading receives the level, 3 for "h3", and the bare text.
    std::string text = marks + " ";
    convert(element.children, text, context, true);
    // A line break inside a heading would end it: the heading is one line.
    text = base::replace_all(std::string(model::trim_white_space(std::string_view(text).substr(marks.size() + 1))), "\n", " ");
    if (!text.empty()) out += markdown_heading(name[1] - '0', text);
    out += "\n\n";
  } else if (name == "p" || name == "blockquote") {
    // Inside a list item or a link the paragraph runs on in the line, because a blank line would
    // break up the construct around it.
    if (inline_mode) return convert(element.children, out, context, true);
    block_separator(out);
    convert(element.children, out, context, true);
    out += "\n\n";
  } else if (name == "div" || name == "section" || name == "article") {
    // This leaves out the element's own blank lines, but its children are converted as blocks
    // again.
    if (inline_mode) return convert(element.children, out, context, false);
    block_separator(out);
    convert(element.children, out, context, false);
    out += "\n\n";
  } else if (name == "br") {
    out += '\n';
  } else if (name == "hr") {
    out += "\n\n---\n\n";
  } else if (name == "em" || name == "i" || name == "strong" || name == "b") {
    const std::string_view mark = name == "em" || name == "i" ? "*" : "**";
    // Starts with the mark for the same reason a link's text starts with its bracket.
    // wrap_inline_marks gets the content without it.
    std::string inner(mark);
    convert(element.children, inner, context, true);
    out += wrap_inline_marks(mark, std::string_view(inner).substr(mark.size()));
  } else if (name == "span" || name == "abbr" || name == "cite" || name == "time" || name == "small" ||
             name == "sup" || name == "sub" || name == "q") {
    convert(element.children, out, context, true);
  } else if (name == "ul" || name == "ol") {
    convert_list(element, out, context);
  } else if (name == "li") {
    // An item that arrives here is not a direct child of a list, since convert_list writes those
    // itself.
    out += "- ";
    convert(element.children, out, context, true);
    out += '\n';
  } else if (name == "a") {
    convert_link(element, out, context);
  } else if (name == "img") {
    convert_image(element, out, context, inline_mode);
  } else if (name == "nav") {
    context.warnings.push_back("navigation markup was kept out of the card body");
  } else if (name == "head" || name == "meta" || name == "link" || name == "style" || name == "script") {
    // Left out.
  } else {
    // An element without a rule of its own loses its tag and keeps its content, in the mode of its
    // surroundings.
    convert(element.children, out, context, inline_mode);
  }
}

void convert(const std::vector<XhtmlElement>& nodes, std::string& out, Context& context, bool inline_mode) {
  for (const XhtmlElement& node : nodes) {
    if (!node.name.empty()) {
      convert_element(node, out, context, inline_mode);
    } else if (!is_all_space(node.text)) {
      // Squeezing keeps one space at either end of the text, which preserves the gap between "a "
      // and a following bold word.
      append_markdown_text(out, squeeze_whitespace(node.text));
    } else if (!out.empty() && !ends_with_space(out)) {
      // White space after inline content parts its words from what follows, line break or not
      // (after a block the output already ends in a line break).
      out += ' ';
    }
  }
}

// At most two empty lines in a row, every line trimmed, the whole trimmed.
std::string tidy_lines(std::string_view text) {
  const std::string_view trimmed = model::trim_white_space(text);
  std::string out;
  int empty = 0;
  std::size_t at = 0;
  while (at <= trimmed.size()) {
    const std::size_t end = trimmed.find('\n', at);
    const std::string_view line =
        model::trim_white_space(trimmed.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (!line.empty()) {
      out += line;
      out += '\n';
      // Counts empty lines since the last one with text: of three in a row the first two are
      // written and the third is dropped.
      empty = 0;
    } else if (++empty <= 2) {
      out += '\n';
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return std::string(model::trim_white_space(out));
}

// Whether the element is a note: one marked as a note, or, within a list of notes, an item with
// an id.
bool is_note_within(const XhtmlElement& element, bool in_notes) {
  if (is_notes_container(element)) return false;
  return is_note_body(element) || (in_notes && element.name == "li" && element.attributes.contains("id"));
}

// The search does not go into a note it has found, so notes nested in a note are not listed. Once
// inside a container, in_notes stays true for everything below it.
void collect_note_bodies(const XhtmlElement& element, std::vector<const XhtmlElement*>& out, bool in_notes) {
  for (const XhtmlElement& child : element.children) {
    if (child.name.empty()) continue;
    if (is_note_within(child, in_notes)) {
      out.push_back(&child);
    } else {
      collect_note_bodies(child, out, in_notes || is_notes_container(child));
    }
  }
}

}  // namespace

// One mark is enough. The attributes are searched for substrings because they can hold several
// words.
bool is_notes_container(const XhtmlElement& element) {
  if (element.name.empty()) return false;
  const std::string type = attribute(element, "type");
  const std::string role = attribute(element, "role");
  return type.find("footnotes") != std::string::npos || type.find("endnotes") != std::string::npos ||
         type.find("rearnotes") != std::string::npos || role.find("doc-endnotes") != std::string::npos ||
         element.attributes.contains("data-footnotes") || has_class(element, "footnotes");
}

// Matching by substring makes this true for "footnotes" as well as "footnote", so callers rule out
// containers first. Links never count as notes.
bool is_note_body(const XhtmlElement& element) {
  if (element.name.empty() || element.name == "a") return false;
  const std::string type = attribute(element, "type");
  const std::string role = attribute(element, "role");
  return type.find("footnote") != std::string::npos || type.find("endnote") != std::string::npos ||
         type.find("rearnote") != std::string::npos || role.find("doc-footnote") != std::string::npos ||
         role.find("doc-endnote") != std::string::npos;
}

// The element itself is not tested, just what lies below it, in document order. The pointers lead
// into the given tree and hold as long as it is neither changed nor destroyed.
std::vector<const XhtmlElement*> note_bodies(const XhtmlElement& element) {
  std::vector<const XhtmlElement*> out;
  collect_note_bodies(element, out, is_notes_container(element));
  return out;
}

// No value means the element is not a note reference; an empty string means it is one without a
// usable target. For "notes.xhtml#fn3" the id is "fn3", and an address without "#" is taken whole.
std::optional<std::string> note_reference_id(const XhtmlElement& element) {
  if (element.name != "a") return std::nullopt;
  const std::string type = attribute(element, "type");
  const std::string role = attribute(element, "role");
  if (type.find("noteref") == std::string::npos && role.find("doc-noteref") == std::string::npos &&
      !element.attributes.contains("data-footnote-ref") && !has_class(element, "footnote-ref")) {
    return std::nullopt;
  }
  const std::string href = attribute(element, "href");
  const std::size_t hash = href.rfind('#');
  std::string_view id = model::trim_white_space(hash == std::string::npos ? std::string_view(href) : std::string_view(href).substr(hash + 1));
  while (id.starts_with('#')) id.remove_prefix(1);
  return std::string(id);
}

namespace {

// Looks below the element but not at the element itself, and goes into notes too, so references
// made inside a note count.
void collect_note_references(const XhtmlElement& element, std::set<std::string>& out) {
  for (const XhtmlElement& child : element.children) {
    if (std::optional<std::string> id = note_reference_id(child); id && !id->empty()) out.insert(*id);
    collect_note_references(child, out);
  }
}

// Has to yield the same id that convert_note writes, including "note" when there is none, or
// gather would match notes by ids that never appear in the Markdown.
std::string note_id(const XhtmlElement& note) {
  const auto id = note.attributes.find("id");
  std::string_view value = id == note.attributes.end() ? std::string_view("note") : std::string_view(id->second);
  while (value.starts_with('#')) value.remove_prefix(1);
  return std::string(value);
}

// Removes a note that is referred to somewhere in the document but not in this part. A note nobody
// refers to stays where it is, so its text is not lost. With references to 1 here and to 1 and 2
// overall, note 2 goes while 1 and 3 stay.
void drop_notes_of_others(std::vector<XhtmlElement>& nodes, const std::set<std::string>& here,
                          const std::set<std::string>& anywhere, bool in_notes) {
  std::erase_if(nodes, [&](const XhtmlElement& node) {
    if (!is_note_within(node, in_notes)) return false;
    const std::string id = note_id(node);
    return anywhere.contains(id) && !here.contains(id);
  });
  for (XhtmlElement& node : nodes) drop_notes_of_others(node.children, here, anywhere, in_notes || is_notes_container(node));
}

}  // namespace

// Keeps pointers into the whole tree, which must therefore outlive this object unchanged. When
// several notes share an id, try_emplace keeps the first.
DocumentNotes::DocumentNotes(const XhtmlElement& whole) : bodies_(note_bodies(whole)) {
  collect_note_references(whole, referenced_);
  for (std::size_t i = 0; i < bodies_.size(); ++i) first_body_.try_emplace(note_id(*bodies_[i]), i);
}

void DocumentNotes::gather(std::vector<XhtmlElement>& part) const {
  std::set<std::string> here, present;
  // The part is moved into a temporary element so that the helpers working on one element's
  // children can be used. It is moved back once the notes are sorted out.
  XhtmlElement holder{"div", {}, std::move(part), {}};
  collect_note_references(holder, here);
  drop_notes_of_others(holder.children, here, referenced_, false);
  for (const XhtmlElement* note : note_bodies(holder)) present.insert(note_id(*note));
  part = std::move(holder.children);
  // The notes it refers to and lacks, each by its first body, in the document's order.
  std::vector<std::size_t> missing;
  for (const std::string& id : here) {
    if (present.contains(id)) continue;
    if (const auto found = first_body_.find(id); found != first_body_.end()) missing.push_back(found->second);
  }
  // The set yields ids in text order, with "10" before "2", so the positions are sorted to restore
  // the document's order.
  std::sort(missing.begin(), missing.end());
  // Adds a copy, since another part may refer to the same note.
  for (const std::size_t at : missing) part.push_back(*bodies_[at]);
}

namespace {

bool is_heading_name(std::string_view name) {
  return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// The index path from `nodes` down to the opening heading; empty when there is none.
bool leading_heading_path(const std::vector<XhtmlElement>& nodes, std::vector<std::size_t>& path) {
  // Blank text is skipped, while other text, an image, a rule or a table before the heading ends
  // the search. For a blank text followed by a div that holds an h1, the path is 1, 0.
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const XhtmlElement& node = nodes[i];
    if (node.name.empty()) {
      if (!is_all_space(node.text)) return false;
      continue;
    }
    if (is_heading_name(node.name)) {
      path.push_back(i);
      return true;
    }
    if (node.name == "img" || node.name == "hr" || node.name == "table") return false;
    path.push_back(i);
    if (leading_heading_path(node.children, path)) return true;
    path.pop_back();
    // The search below failed, so the node can be passed over only if it shows nothing itself.
    // Text or an image in it means that the content starts without a heading.
    if (!is_all_space(element_text_content(node)) || !descendants_named(node, "img").empty()) return false;
  }
  return false;
}

}  // namespace

// The pointer leads into the given nodes and is no longer valid once they are changed. Null means
// there is no opening heading.
const XhtmlElement* leading_heading(const std::vector<XhtmlElement>& nodes) {
  std::vector<std::size_t> path;
  if (!leading_heading_path(nodes, path)) return nullptr;
  const std::vector<XhtmlElement>* level = &nodes;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) level = &(*level)[path[i]].children;
  return &(*level)[path.back()];
}

// Works with the path because erasing needs the list that holds the heading, not just the heading.
// Titles are compared with white space collapsed but with case respected, and elements around the
// heading stay.
bool drop_title_heading(std::vector<XhtmlElement>& nodes, std::string_view title) {
  std::vector<std::size_t> path;
  if (!leading_heading_path(nodes, path)) return false;
  std::vector<XhtmlElement>* level = &nodes;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) level = &(*level)[path[i]].children;
  if (model::collapse_white_space(element_text_content((*level)[path.back()])) != model::collapse_white_space(title)) {
    return false;
  }
  level->erase(level->begin() + static_cast<std::ptrdiff_t>(path.back()));
  return true;
}

// " a  b" followed by a line break becomes " a b ". Text of white space alone becomes one space,
// and empty text stays empty.
std::string squeeze_whitespace(std::string_view text) {
  const std::string words = model::collapse_white_space(text);
  if (words.empty()) return text.empty() ? std::string() : std::string(" ");
  const bool leading = model::trim_start_white_space(text).size() != text.size();
  const bool trailing = model::trim_end_white_space(text).size() != text.size();
  return (leading ? " " : "") + words + (trailing ? " " : "");
}

// The body has to be converted first, because that is what fills the list of notes. Context refers
// to the local notes and warnings, so both stay in place until the end.
ConvertedBody html_nodes_to_markdown(const std::vector<XhtmlElement>& nodes, const fs::path& document_path,
                                     const fs::path& fallback_folder, PackageFiles* package, ImportPictures& pictures) {
  ConvertedBody converted;
  std::vector<NoteDefinition> notes;
  Context context{notes, converted.warnings, document_path, fallback_folder, package, pictures};
  std::string out;
  convert(nodes, out, context, false);
  if (!notes.empty()) {
    // Together with the break that starts the first definition this makes a blank line after the
    // body; the definitions then follow one per line.
    out += '\n';
    for (const NoteDefinition& note : notes) out += fmt::format("\n[^{}]: {}", note.id, note.text);
    out += '\n';
  }
  converted.markdown = tidy_lines(out);
  return converted;
}

ConvertedBody html_document_to_markdown(std::string_view text, MarkupRules rules, const fs::path& document_path,
                                        const fs::path& fallback_folder, PackageFiles* package,
                                        ImportPictures& pictures) {
  const XhtmlElement tree = parse_markup_tree(text, rules);
  const std::vector<const XhtmlElement*> bodies = descendants_named(tree, "body");
  // A fragment without a body element is converted from its root. If there are several, the first
  // is used.
  const XhtmlElement& container = bodies.empty() ? tree : *bodies.front();
  return html_nodes_to_markdown(container.children, document_path, fallback_folder, package, pictures);
}

}  // namespace norvi::import
