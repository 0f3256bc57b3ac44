/*
 * Turns an HTML file, a folder of pages or an MHTML archive into an import plan with one "Story"
 * board. import_html_source picks the route by folder or extension. A single file and an archive's
 * page both go through import_html_document, which cuts the page into cards at its h1 headings,
 * while a folder gives one card per page that can be read. Each import makes one ImportPictures
 * and hands it to every conversion, so pictures gather in one asset list; an archive also gives it
 * a lookup into its own parts, which must be decoded before the page is converted. Finished cards
 * are sorted into columns by their titles.
 */
#include "import/html_import.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base/base64.hpp"
#include "core/base/text.hpp"
#include "core/base/foreign_text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/project_folder.hpp"
#include "core/model/text_rules.hpp"
#include "import/folder_walk.hpp"
#include "import/os_errors.hpp"
#include "import/plan_builders.hpp"
#include "import/xhtml_markdown.hpp"
#include "import/xhtml_tree.hpp"
#include "import/xml_tree.hpp"
#include "platform/files.hpp"

namespace norvi::import {

namespace {

namespace fs = std::filesystem;
using records::ImportAsset;
using records::ImportColumn;

// Text after the last dot, in lower case and without the dot: "Page.HTML" gives "html". A name
// whose only dot comes first, such as ".html", has no extension.
std::string lowered_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string out;
  base::push_ascii_lowercase(name.substr(dot + 1), out);
  return out;
}

bool is_html_file_path(const fs::path& path) {
  std::error_code ec;
  // status follows links, so a link to a page counts as a page, while a folder named "x.html" does
  // not. A failed status reads as no regular file.
  if (!fs::is_regular_file(fs::status(path, ec))) return false;
  const std::string extension = lowered_extension(path);
  return extension == "htm" || extension == "html";
}

// False for the navigation and index pages, in any letter case; the folder import sorts those
// ahead of the rest.
bool is_ordinary_page(const fs::path& path) {
  std::string name;
  base::push_ascii_lowercase(path.filename().string(), name);
  return name != "nav.htm" && name != "nav.html" && name != "index.htm" && name != "index.html";
}

// The whole file as UTF-8 text, or the read's message.
Result<std::string> read_text_file(const fs::path& path) {
  Result<std::string> bytes = read_whole_file(path);
  if (!bytes) return bytes.error();
  if (!base::is_valid_utf8(*bytes)) return make_error(base::not_utf8_message(*bytes));
  return bytes;
}

// Cards keep their relative order within a column. "Story" is made even when no card falls into
// it, while the two matter columns appear only when they have cards.
std::vector<ImportColumn> story_columns_by_matter(std::vector<ImportCard> cards) {
  std::vector<ImportCard> front, body, back;
  for (ImportCard& card : cards) {
    switch (matter_kind(card.title)) {
      case MatterKind::Front: front.push_back(std::move(card)); break;
      case MatterKind::Body: body.push_back(std::move(card)); break;
      case MatterKind::Back: back.push_back(std::move(card)); break;
    }
  }
  std::vector<ImportColumn> columns;
  if (!front.empty()) columns.push_back({"Frontmatter", std::move(front)});
  columns.push_back({"Story", std::move(body)});
  if (!back.empty()) columns.push_back({"Backmatter", std::move(back)});
  return columns;
}

ImportPlan html_plan(std::string title) {
  ImportPlan plan;
  plan.source = ImportSourceKind::Html;
  plan.title = std::move(title);
  return plan;
}

ImportCard card_of(std::string title, std::string body) {
  ImportCard card;
  card.title = std::move(title);
  card.body = std::move(body);
  return card;
}

void append(std::vector<std::string>& to, std::vector<std::string> more) {
  std::move(more.begin(), more.end(), std::back_inserter(to));
}

fs::path folder_of(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? path : parent;
}

bool is_sectioning_wrapper(const XhtmlElement& element) {
  return element.name == "article" || element.name == "section" || element.name == "div" || element.name == "main";
}

bool holds_direct_h1(const XhtmlElement& element) {
  return std::any_of(element.children.begin(), element.children.end(),
                     [](const XhtmlElement& child) { return child.name == "h1"; });
}

// The element that holds a page's text: its body, or, while the body holds nothing but one
// wrapper (as word processors write a whole document into one "div"), that wrapper.
const XhtmlElement& page_container(const XhtmlElement& tree) {
  // The result points into the tree, or is the tree itself, so the caller must keep the tree alive
  // while using it.
  const std::vector<const XhtmlElement*> bodies = descendants_named(tree, "body");
  const XhtmlElement* container = bodies.empty() ? &tree : bodies.front();
  while (true) {
    const XhtmlElement* only = nullptr;
    std::size_t elements = 0;
    for (const XhtmlElement& child : container->children) {
      if (child.name.empty()) {
        if (!model::trim_white_space(child.text).empty()) return *container;
        continue;
      }
      ++elements;
      only = &child;
    }
    // A wrapper is entered only when it holds an h1 as a direct child. For a body with one div
    // around an h1 and a paragraph the div is returned; with a second div between them the outer
    // one has no direct h1, and the body is returned.
    if (elements != 1 || !is_sectioning_wrapper(*only) || !holds_direct_h1(*only)) return *container;
    container = only;
  }
}

ImportPlan import_html_document(std::string_view text, const fs::path& document_path, const fs::path& fallback,
                                ImportPictures& pictures) {
  const XhtmlElement tree = parse_html_tree(text);
  // The page's own title wins; without one the title is made from the file's path.
  ImportPlan plan = html_plan(tree_title(tree).value_or(import_title_from_path(document_path)));
  const XhtmlElement& container = page_container(tree);

  struct Section {
    std::string title;
    std::vector<XhtmlElement> nodes;
  };
  std::vector<Section> sections;
  std::string title;
  bool heading = false;
  std::vector<XhtmlElement> pending;
  // Ends the section being gathered. The children p, h1 "A", p, h1 "B" give three sections: an
  // untitled one for the opening text, "A" with its paragraph, and "B" with no nodes. Once a
  // heading has been seen a section is kept even when empty, so a bare heading still becomes a
  // card.
  const auto close = [&] {
    if (heading || !pending.empty()) sections.push_back({title, std::move(pending)});
    // A moved-from vector has no promised content, so it is emptied before the next section uses
    // it.
    pending.clear();
  };
  // A page whose chapters each stand in a sectioning element of their own (as published pages
  // put each card in an "article") is cut at the headings those elements hold too; a plain
  // "div" stays part of the text around it.
  const std::function<void(const XhtmlElement&)> walk = [&](const XhtmlElement& parent) {
    for (const XhtmlElement& child : parent.children) {
      // The h1 becomes the section's title and is not put among its nodes, so it does not appear
      // again in the card's body.
      if (child.name == "h1") {
        close();
        title = std::string(model::trim_white_space(element_text_content(child)));
        heading = true;
      } else if ((child.name == "article" || child.name == "section") && holds_direct_h1(child)) {
        // The recursion shares title and pending with the outer level: text that follows the inner
        // element joins the last section opened inside it.
        walk(child);
      } else {
        pending.push_back(child);
      }
    }
  };
  walk(container);
  // No heading follows the last section, so it has to be closed by hand.
  close();

  std::vector<ImportCard> cards;
  // Built from the whole container, because each section is converted alone and sees only its own
  // nodes. With a single section nothing has been cut apart and the step is left out.
  const std::optional<DocumentNotes> notes =
      sections.size() > 1 ? std::optional<DocumentNotes>(std::in_place, container) : std::nullopt;
  for (Section& section : sections) {
    if (notes) notes->gather(section.nodes);
    ConvertedBody converted = html_nodes_to_markdown(section.nodes, document_path, fallback, nullptr, pictures);
    append(plan.warnings, std::move(converted.warnings));
    const bool titled = !model::trim_white_space(section.title).empty();
    // Text before the first heading, or under a blank one, has no title of its own and takes the
    // plan's.
    cards.push_back(card_of(titled ? section.title : plan.title, std::move(converted.markdown)));
  }
  // A page with nothing to convert still yields one card, named after the plan, so the board is
  // not left without cards.
  if (sections.empty()) {
    ConvertedBody converted = html_nodes_to_markdown({}, document_path, fallback, nullptr, pictures);
    append(plan.warnings, std::move(converted.warnings));
    cards.push_back(card_of(plan.title, std::move(converted.markdown)));
  }
  plan.boards.push_back({"Story", story_columns_by_matter(std::move(cards)), std::nullopt});
  return plan;
}

Result<ImportPlan> import_html_file(const fs::path& path) {
  Result<std::string> text = read_text_file(path);
  if (!text) return text.error();
  // The plan exists only once the page is converted, so pictures are gathered in a local list and
  // moved into the plan afterwards.
  std::vector<ImportAsset> assets;
  std::set<std::string> used_names;
  ImportPictures pictures(assets, used_names);
  ImportPlan plan = import_html_document(*text, path, folder_of(path), pictures);
  plan.assets = std::move(assets);
  return plan;
}

Result<ImportPlan> import_html_folder(const fs::path& folder) {
  std::vector<fs::path> pages;
  auto entries = platform::list_folder(folder);
  if (!entries || entries.missing) return make_error(listing_error_text(entries));
  // Only the folder's direct entries are looked at; pages in subfolders are not imported.
  for (const platform::FolderEntry& entry : entries.entries) {
    if (is_html_file_path(folder / entry.name)) pages.push_back(folder / entry.name);
  }
  if (pages.empty()) return make_error("no .html or .htm files were found in that folder");
  // Index and navigation pages come first, then the rest by path: "b.html", "index.html", "a.html"
  // are read as index, a, b.
  std::stable_sort(pages.begin(), pages.end(), [](const fs::path& a, const fs::path& b) {
    const bool a_first = !is_ordinary_page(a);
    const bool b_first = !is_ordinary_page(b);
    if (a_first != b_first) return a_first;
    return a < b;
  });

  const std::string default_title = import_title_from_path(folder);
  ImportPlan plan = html_plan(default_title);
  std::set<std::string> used_names;
  // Pictures go straight into plan.assets here, as the plan is made before the first page is
  // converted.
  ImportPictures pictures(plan.assets, used_names);
  std::vector<ImportCard> cards;
  for (const fs::path& page : pages) {
    // A page that is passed over or cannot be read is noted in plan.skipped and the others go on,
    // whereas a single-file import fails on a read error. When every page is skipped the plan
    // still comes back, with an empty "Story" column.
    if (!platform::resolves_inside(page, folder)) {
      plan.skipped.push_back(import_error(page, std::string(kLinkLeadsOutside)));
      continue;
    }
    Result<std::string> text = read_text_file(page);
    if (!text) {
      plan.skipped.push_back(import_error(page, text.message()));
      continue;
    }
    const std::optional<std::string> title = html_title(*text, MarkupRules::html);
    // The first page title that differs from the folder's default names the plan, and later titles
    // then leave it alone. Since index and navigation pages are read first, theirs are tried
    // first.
    if (title && plan.title == default_title) plan.title = *title;
    const XhtmlElement tree = parse_markup_tree(*text, MarkupRules::html);
    const std::vector<const XhtmlElement*> bodies = descendants_named(tree, "body");
    // A copy of the children, not a reference, because drop_title_heading edits the nodes and the
    // tree is const.
    std::vector<XhtmlElement> nodes = (bodies.empty() ? tree : *bodies.front()).children;
    // A page without a title is named by its opening heading, else by its file name; the heading
    // that names the card is not repeated at the start of its body.
    std::string card_title = title.value_or("");
    if (card_title.empty()) {
      const XhtmlElement* heading = leading_heading(nodes);
      card_title = heading ? model::collapse_white_space(element_text_content(*heading)) : std::string();
    }
    if (card_title.empty()) card_title = import_title_from_path(page);
    drop_title_heading(nodes, card_title);
    ConvertedBody converted = html_nodes_to_markdown(nodes, page, folder, nullptr, pictures);
    append(plan.warnings, std::move(converted.warnings));
    cards.push_back(card_of(card_title, std::move(converted.markdown)));
  }
  plan.boards.push_back({"Story", story_columns_by_matter(std::move(cards)), std::nullopt});
  return plan;
}

// One picture part of an archive. location and content_id are empty when the part lacks the
// header. bytes holds the decoded content until the page first shows the picture, and is moved out
// then; the other fields stay usable for naming.
struct MhtImage {
  std::string location;
  std::string content_id;
  std::string type;
  std::string bytes;
};

// The value of one Base64 symbol of the standard alphabet, or -1.
int base64_symbol_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Appends one group of four symbols; the last group may end in "=" padding, and canonical text
// sets no bits past its last byte.
bool decode_base64_group(const std::array<char, 4>& group, bool last, std::string& out) {
  // "TWE=" has one "=", so three symbols (19, 22, 4) fill bits to 0x4D6100 and the top two bytes,
  // "Ma", are written. "TWF=" would leave 0x40 in the unused low byte and is refused. Outside the
  // last group "=" counts as no symbol and fails.
  std::size_t padding = 0;
  if (last && group[3] == '=') padding = group[2] == '=' ? 2 : 1;
  std::uint32_t bits = 0;
  for (std::size_t k = 0; k < 4 - padding; ++k) {
    const int value = base64_symbol_value(group[k]);
    if (value < 0) return false;
    bits |= static_cast<std::uint32_t>(value) << (18 - 6 * k);
  }
  if ((padding == 1 && (bits & 0xFF) != 0) || (padding == 2 && (bits & 0xFFFF) != 0)) return false;
  out += static_cast<char>((bits >> 16) & 0xFF);
  if (padding < 2) out += static_cast<char>((bits >> 8) & 0xFF);
  if (padding < 1) out += static_cast<char>(bits & 0xFF);
  return true;
}

// A part's Base64 body with its white space (line breaks, as a rule) passed over, decoded as it
// is walked: a part of hundreds of megabytes is not first copied without its white space. The
// rules are base::base64_decode's on the text without white space; none when it breaks them.
std::optional<std::string> decode_base64_body(std::string_view body) {
  std::string out;
  // Four symbols make three bytes, so this is enough for the whole result; white space and padding
  // only make it shorter.
  out.reserve(body.size() / 4 * 3);
  std::array<char, 4> group{};
  std::array<char, 4> held{};  // the last whole group, decoded once another follows it
  std::size_t filled = 0;
  bool holding = false;
  std::size_t at = 0;
  while (at < body.size()) {
    // Steps by whole characters, so that a multi-byte one is judged as a character and not byte by
    // byte.
    const std::size_t length = base::utf8_char_length(body, at);
    const std::string_view symbol = body.substr(at, length);
    at += length;
    if (model::trim_white_space(symbol).empty()) continue;
    if (symbol.size() != 1) return std::nullopt;  // no symbol of the alphabet
    group[filled++] = symbol[0];
    if (filled < 4) continue;
    // Only the last group may be padded, and which one is last is known when the text ends, so
    // decoding runs one group behind. In "TWFu TQ==" the first group is decoded when the second is
    // complete, the second after the loop, giving "ManM".
    if (holding && !decode_base64_group(held, false, out)) return std::nullopt;
    held = group;
    holding = true;
    filled = 0;
  }
  // Leftover symbols mean the count was no multiple of four. An empty body passes both checks and
  // decodes to an empty string, not to none.
  if (filled != 0) return std::nullopt;
  if (holding && !decode_base64_group(held, true, out)) return std::nullopt;
  return out;
}

// Encoding names are compared without regard to case. A part with another encoding or none, and a
// Base64 body that breaks the rules, comes back as written.
std::string decode_part(std::string_view body, const std::optional<std::string>& encoding) {
  std::string lowered;
  if (encoding) base::push_ascii_lowercase(*encoding, lowered);
  if (lowered == "quoted-printable") return decode_quoted_printable(body);
  if (lowered == "base64") {
    if (std::optional<std::string> decoded = decode_base64_body(body)) return std::move(*decoded);
  }
  return std::string(body);
}

// One pass, so decoded text is not decoded again: "%2541" becomes "%41". A "%" without two
// hexadecimal digits after it is kept as it stands.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && base::hex_digit_value(text[i + 1]) >= 0 &&
        base::hex_digit_value(text[i + 2]) >= 0) {
      out += static_cast<char>(base::hex_digit_value(text[i + 1]) * 16 + base::hex_digit_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// An address the way the archive's parts are compared: "\\" as "/", percent escapes decoded.
std::string address_key(std::string_view address) {
  // Backslashes are turned before the escapes are decoded, so a backslash written as "%5C" stays
  // one.
  return percent_decoded(base::replace_all(std::string(model::trim_white_space(address)), "\\", "/"));
}

// A relative address resolved against the page's own address, as a browser would.
std::string resolve_address(std::string_view base_address, std::string_view relative) {
  const std::string base_key = address_key(base_address);
  const std::string ref = address_key(relative);
  const std::size_t colon = ref.find(':');
  // A colon marks a scheme only when no slash stands before it: "cid:x" is returned as it is,
  // while "a/b:c" is still relative.
  if (colon != std::string::npos && ref.find('/') > colon) return ref;  // has a scheme of its own
  const std::size_t scheme_end = base_key.find("://");
  // A reference that starts with "//" names its own host and borrows only the base's scheme, colon
  // included.
  if (ref.starts_with("//")) return scheme_end == std::string::npos ? ref : base_key.substr(0, scheme_end + 1) + ref;
  std::string prefix;  // scheme and authority
  std::string path = base_key;
  if (scheme_end != std::string::npos) {
    const std::size_t path_start = base_key.find('/', scheme_end + 3);
    prefix = base_key.substr(0, path_start == std::string::npos ? base_key.size() : path_start);
    path = path_start == std::string::npos ? "/" : base_key.substr(path_start);
  }
  if (ref.starts_with('/')) {
    path = ref;
  } else {
    // Everything after the base's last slash is replaced. Without a slash, npos + 1 wraps to 0 and
    // the folder part is empty.
    path = path.substr(0, path.rfind('/') + 1) + ref;
  }
  std::vector<std::string> segments;
  std::size_t at = 0;
  // The bound includes path.size(), so a path that ends in "/" gives a last empty segment and
  // keeps its slash when joined.
  while (at <= path.size()) {
    const std::size_t slash = path.find('/', at);
    const std::string segment = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (segment == "..") {
      // An absolute path has an empty first segment that stands for its leading slash; keeping one
      // segment stops ".." from climbing past the root.
      if (segments.size() > 1) segments.pop_back();
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  std::string joined;
  for (std::size_t i = 0; i < segments.size(); ++i) joined += (i == 0 ? "" : "/") + segments[i];
  return prefix + joined;
}

// The file name an archive's picture proposes: the last component of its address, with the
// extension its type gives when the address has none of a picture.
std::string mht_picture_name(const MhtImage& image) {
  std::string_view location = image.location;
  // The query and fragment are cut before the escapes are decoded, so an escaped "?" or "#"
  // remains part of the name.
  location = location.substr(0, std::min(location.find('?'), location.find('#')));
  while (!location.empty() && (location.back() == '/' || location.back() == '\\')) location.remove_suffix(1);
  const std::size_t slash = location.find_last_of("/\\");
  std::string name = percent_decoded(slash == std::string_view::npos ? location : location.substr(slash + 1));
  if (name == "." || name == "..") name.clear();
  std::string type;
  base::push_ascii_lowercase(image.type, type);
  type = std::string(model::trim_white_space(type.substr(0, type.find(';'))));
  // "image/svg+xml" gives "svg". Without a "+", npos - 6 is still larger than any type, so the
  // rest is taken whole.
  std::string extension = type.starts_with("image/") ? model::normalize_image_extension(type.substr(6, type.find('+') - 6)) : std::string();
  if (!model::is_card_image_extension(extension)) extension.clear();
  if (name.empty()) return extension.empty() ? "embedded.bin" : "embedded." + extension;
  const std::size_t dot = name.rfind('.');
  const bool named_as_picture = dot != std::string::npos && dot > 0 &&
                                model::is_card_image_extension(model::normalize_image_extension(name.substr(dot + 1)));
  // A name that already ends in a picture extension is kept, even if the type suggests another.
  // Otherwise the type's extension is added: "photo" sent as image/png becomes "photo.png", and
  // "pic.php" becomes "pic.php.png".
  if (!named_as_picture && !extension.empty()) name += "." + extension;
  return name;
}

Result<ImportPlan> import_mht(const fs::path& path) {
  Result<std::string> bytes = read_whole_file(path);
  if (!bytes) return bytes.error();
  // The archive is read once and kept once: as it is when it is UTF-8 already.
  std::string text = base::is_valid_utf8(*bytes) ? std::move(*bytes) : base::replace_invalid_utf8(*bytes);
  // Swapping with a temporary gives the buffer back at once, which clear() need not do.
  std::string().swap(*bytes);

  std::optional<std::string> boundary;
  // The first line holding "boundary=" counts, whichever header it belongs to, since the parameter
  // may stand on a continuation line. The value "AB12" in quotes gives the delimiter "--AB12".
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    std::string_view line = std::string_view(text).substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t mark = line.find("boundary=");
    if (mark != std::string_view::npos) {
      std::string_view value = model::trim_white_space(line.substr(mark + 9));
      while (value.starts_with('"')) value.remove_prefix(1);
      while (value.ends_with('"')) value.remove_suffix(1);
      boundary = std::string(value);
      break;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (!boundary) return make_error("MHTML is missing a MIME boundary");

  const std::string delimiter = "--" + *boundary;
  std::optional<std::string> page;
  std::string page_location;
  std::vector<MhtImage> images;
  std::size_t at = text.find(delimiter);
  while (at != std::string::npos) {
    const std::size_t start = at + delimiter.size();
    const std::size_t next = delimiter.empty() ? std::string::npos : text.find(delimiter, start);
    const std::string_view piece =
        std::string_view(text).substr(start, next == std::string::npos ? std::string::npos : next - start);
    // Set before any of the tests below, so that each continue moves on to the next part.
    at = next;
    // The closing delimiter is the boundary followed by "--", so the piece after it starts with
    // those dashes; whatever follows is not read.
    if (model::trim_white_space(piece).starts_with("--")) break;
    // Headers end at the first blank line, looked for with CRLF endings and then with bare LF.
    // Without one the headers stay empty and the whole piece is body.
    std::size_t split = piece.find("\r\n\r\n");
    std::size_t gap = 4;
    if (split == std::string_view::npos) {
      split = piece.find("\n\n");
      gap = 2;
    }
    const std::string_view headers = split == std::string_view::npos ? std::string_view() : piece.substr(0, split);
    std::string_view body = split == std::string_view::npos ? piece : piece.substr(split + gap);
    while (body.ends_with("--")) body.remove_suffix(2);
    body = model::trim_white_space(body);
    const std::optional<std::string> type = mime_header_value(headers, "Content-Type");
    if (!type) continue;
    std::string content = decode_part(body, mime_header_value(headers, "Content-Transfer-Encoding"));
    std::string lowered;
    base::push_ascii_lowercase(*type, lowered);
    // The first HTML part is the page. Later ones fail this test, are no pictures either, and are
    // passed over.
    if (lowered.find("text/html") != std::string::npos && !page) {
      // The page in the character set its part names (word processors save in their own).
      std::optional<std::string> decoded;
      if (const std::size_t charset = lowered.find("charset="); charset != std::string::npos) {
        // The offset was found in the lowered copy but holds for the original, as lowering ASCII
        // letters keeps every position.
        std::string_view label = std::string_view(*type).substr(charset + 8);
        label = label.substr(0, label.find(';'));
        label = model::trim_white_space(label);
        while (label.starts_with('"') || label.starts_with('\'')) label.remove_prefix(1);
        while (label.ends_with('"') || label.ends_with('\'')) label.remove_suffix(1);
        decoded = text_in_encoding(content, label);
      }
      // Without a decoded text the content is used as it is; either way invalid UTF-8 is replaced
      // before the page is parsed.
      page = base::replace_invalid_utf8(decoded.value_or(content));
      page_location = mime_header_value(headers, "Content-Location").value_or("");
    } else if (lowered.starts_with("image/")) {
      std::string id = mime_header_value(headers, "Content-ID").value_or("");
      // The header writes the id in angle brackets, while a "cid:" reference in the page leaves
      // them out.
      if (id.starts_with('<') && id.ends_with('>')) id = id.substr(1, id.size() - 2);
      images.push_back({mime_header_value(headers, "Content-Location").value_or(""), std::move(id), *type, std::move(content)});
    }
  }
  if (!page) return make_error("MHTML did not contain an HTML part");
  // The parts are decoded by now: the archive's text is not held beside them.
  std::string().swap(text);

  // The page's pictures come from the archive's own parts: by their address as written, as
  // resolved against the page's address, or by their content id ("cid:").
  std::map<std::string, std::size_t> by_address;
  for (std::size_t i = 0; i < images.size(); ++i) {
    // emplace keeps the first part when two share an address. Keys go through address_key here and
    // in the lookup, so both sides are written alike.
    if (!images[i].location.empty()) by_address.emplace(address_key(images[i].location), i);
    if (!images[i].content_id.empty()) by_address.emplace("cid:" + address_key(images[i].content_id), i);
  }
  std::set<std::size_t> shown;
  std::vector<ImportAsset> assets;
  std::set<std::string> used_names;
  ImportPictures pictures(assets, used_names);
  // The lookup holds references to the locals above, so it may be called only while they live; the
  // conversion below runs within that time. The number of the part serves as the picture's key.
  pictures.embedded = [&](std::string_view src) -> std::optional<EmbeddedPicture> {
    auto found = by_address.find(address_key(src));
    if (found == by_address.end() && !page_location.empty()) found = by_address.find(resolve_address(page_location, src));
    if (found == by_address.end()) return std::nullopt;
    // A picture is taken in once, by its key, the first time the page shows it: its bytes move
    // into that copy, and a later showing finds the key taken and needs none.
    const bool first = shown.insert(found->second).second;
    MhtImage& image = images[found->second];
    return EmbeddedPicture{std::to_string(found->second), mht_picture_name(image),
                           first ? std::move(image.bytes) : std::string()};
  };
  ImportPlan plan = import_html_document(*page, path, folder_of(path), pictures);
  plan.assets = std::move(assets);
  // The pictures the page does not show are kept too, unless their name is taken.
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (shown.contains(i)) continue;
    const std::string name = mht_picture_name(images[i]);
    // Rebuilt for each picture, so that it also holds the names of leftovers added in earlier
    // rounds.
    std::set<std::string> taken;
    for (const ImportAsset& asset : plan.assets) taken.insert(asset.file_name);
    if (taken.contains(name)) continue;
    plan.assets.push_back({asset_file_name(name, taken), base::base64_encode(images[i].bytes)});
  }
  return plan;
}

}  // namespace

// "=C3=A9" gives the two bytes C3 and A9, and "=" at a line's end joins the line to the next. An
// "=" followed by anything else, or by fewer than two characters, is kept as text.
std::string decode_quoted_printable(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c != '=') {
      out += c;
      continue;
    }
    // CRLF is tried before a single line-break character; the other order would drop the CR and
    // leave the LF in the text. The loop's own step passes the third character.
    if (body.substr(i + 1).starts_with("\r\n")) {
      i += 2;
    } else if (i + 1 < body.size() && (body[i + 1] == '\r' || body[i + 1] == '\n')) {
      i += 1;
    } else if (i + 2 < body.size()) {
      // Two characters read as an unsigned hexadecimal number ("+A" reads as 10).
      const char high = body[i + 1];
      const char low = body[i + 2];
      const int h = high == '+' ? 0 : base::hex_digit_value(high);
      const int l = base::hex_digit_value(low);
      if (h >= 0 && l >= 0) {
        out += static_cast<char>(h * 16 + l);
        i += 2;
      } else {
        out += c;
      }
    } else {
      out += c;
    }
  }
  return out;
}

Result<ImportPlan> import_html_source(const fs::path& path) {
  std::error_code ec;
  // Folders are tested first, so one named "book.html" is imported as a folder.
  if (fs::is_directory(fs::status(path, ec))) return import_html_folder(path);
  const std::string extension = lowered_extension(path);
  if (extension == "mht" || extension == "mhtml") return import_mht(path);
  if (extension == "htm" || extension == "html") return import_html_file(path);
  // Other regular files are read as HTML whatever their extension. A missing path ending in .html
  // has already gone to import_html_file, so its error is the read's own and not the message
  // below.
  if (fs::is_regular_file(fs::status(path, ec))) return import_html_file(path);
  return make_error("expected an .html, .htm, .mhtml, or .mht file, or an HTML folder");
}

}  // namespace norvi::import
