/*
 * Rewrites card HTML as balanced markup that holds only listed elements and attributes. parse_html
 * sends start, end and text events to a Sanitizer, which appends to one output string and keeps a
 * stack of open elements, so that an end event knows whether its start tag was written. A counter
 * silences the events inside elements dropped with their content. The callbacks of the options run
 * after the filtering of attributes and before their writing, so what they answer is escaped but
 * not filtered again. The same escaping and XML cleaning are offered as free functions.
 */
#include "publish/sanitize.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unicode/utf8.h>

#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/html/parser.hpp"
#include "core/html/references.hpp"

namespace norvi::publish {

namespace {

// The array size must equal the number of names: with fewer names the rest would be empty strings,
// and listed would then accept an empty element name.
constexpr std::array<std::string_view, 56> kAllowedElements{
    "a",      "abbr",   "article", "aside",  "b",       "bdi",     "bdo",  "blockquote", "br",   "caption",
    "cite",   "code",   "col",     "colgroup", "dd",    "del",     "details", "dfn",     "div",  "dl",
    "dt",     "em",     "figcaption", "figure", "footer", "h1",    "h2",   "h3",         "h4",   "h5",
    "h6",     "header", "hr",      "i",      "img",     "input",   "ins",  "kbd",        "li",   "mark",
    "nav",    "ol",     "p",       "pre",    "q",       "s",       "samp", "section",    "small", "span",
    "strong", "sub",    "summary", "sup",    "table",   "tbody"};
constexpr std::array<std::string_view, 10> kMoreAllowedElements{"td", "tfoot", "th", "thead", "time",
                                                                "tr", "u",     "ul", "var",   "wbr"};

// Block elements whose start ends the open elements that may hold only phrasing content.
constexpr std::array<std::string_view, 26> kClosesParagraph{
    "address", "article", "aside", "blockquote", "details", "div", "dl",  "fieldset", "figcaption",
    "figure",  "footer",  "h1",    "h2",         "h3",      "h4",  "h5",  "h6",       "header",
    "hr",      "nav",     "ol",    "p",          "pre",     "section", "table", "ul"};

// Elements that hold only phrasing content: a block starting inside one ends it first.
constexpr std::array<std::string_view, 33> kPhrasingOnly{
    "a",    "abbr", "b",   "bdi",  "bdo", "cite", "code", "dfn", "em",  "i",   "kbd",
    "mark", "q",    "s",   "samp", "small", "span", "strong", "sub", "sup", "time", "u",
    "var",  "p",    "h1",  "h2",   "h3",  "h4",   "h5",   "h6",  "pre", "dt",  "summary"};

struct ElementAttribute {
  std::string_view element;  // empty: every element
  std::string_view attribute;
};
// An attribute without a row here is dropped, which is how event handlers such as onclick stay
// out. Names starting with data- or aria- need no row, as allowed_attribute takes them by prefix.
constexpr ElementAttribute kAllowedAttributes[] = {
    {"", "id"},           {"", "class"},        {"", "title"},        {"", "lang"},       {"", "dir"},
    {"", "style"},        {"", "role"},         {"a", "href"},        {"a", "rel"},       {"img", "src"},
    {"img", "alt"},       {"img", "width"},     {"img", "height"},    {"td", "colspan"},  {"td", "rowspan"},
    {"th", "colspan"},    {"th", "rowspan"},    {"th", "scope"},      {"ol", "start"},    {"ol", "reversed"},
    {"ol", "type"},       {"li", "value"},      {"input", "type"},    {"input", "checked"}, {"input", "disabled"},
    {"blockquote", "cite"}, {"q", "cite"},      {"del", "cite"},      {"ins", "cite"},    {"time", "datetime"},
    {"del", "datetime"},  {"ins", "datetime"},  {"col", "span"},      {"colgroup", "span"}, {"details", "open"},
};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool allowed_element(std::string_view name) {
  return listed(kAllowedElements, name) || listed(kMoreAllowedElements, name);
}

bool allowed_attribute(std::string_view element, std::string_view attribute) {
  // Both prefixes are five bytes long, so a bare "data-" is refused while "data-x", six bytes,
  // passes.
  if (attribute.starts_with("data-") || attribute.starts_with("aria-")) return attribute.size() > 5;
  return std::any_of(std::begin(kAllowedAttributes), std::end(kAllowedAttributes), [&](const ElementAttribute& a) {
    return a.attribute == attribute && (a.element.empty() || a.element == element);
  });
}

using base::append_utf8;
using base::ascii_lower;

// The character range of XML 1.0: below 0x20 only tab, line feed and carriage return pass, and
// surrogates, U+FFFE and U+FFFF are refused.
bool xml_allows(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void append_escaped(std::string& out, std::string_view text, bool in_attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"':
        // A double quote would end a double-quoted attribute value; in text it falls through and
        // is copied as it stands.
        if (in_attribute) {
          out.append("&quot;");
          break;
        }
        [[fallthrough]];
      default: out.push_back(c);
    }
  }
}

// Whether an address may stay: relative, or of an allowed scheme; data only for images.
bool safe_address(std::string_view element, std::string_view attribute, std::string_view value) {
  // The test works on a copy without spaces and control bytes and in lower case, since browsers
  // ignore line feeds and tabs inside an address: "Java\nScript:x" is judged as "javascript:x".
  // The value itself is not changed.
  std::string squeezed;
  for (char c : value) {
    if (static_cast<unsigned char>(c) > 0x20) squeezed.push_back(ascii_lower(c));
  }
  const std::size_t colon = squeezed.find(':');
  if (colon == std::string::npos) return true;
  const std::size_t delimiter = squeezed.find_first_of("/?#");
  // A colon behind the first slash, question mark or hash belongs to a path, query or fragment: in
  // "a/b:c" the slash is at 1 and the colon at 3, so the address is relative.
  if (delimiter != std::string::npos && delimiter < colon) return true;
  const std::string_view scheme = std::string_view(squeezed).substr(0, colon);
  if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel") return true;
  // SVG is a document that may hold script, unlike the raster formats, so its data addresses are
  // refused even for an image.
  return scheme == "data" && element == "img" && attribute == "src" &&
         squeezed.starts_with("data:image/") && !squeezed.starts_with("data:image/svg");
}

bool address_attribute(std::string_view attribute) {
  return attribute == "href" || attribute == "src" || attribute == "cite";
}

// Writes the balanced stream of the HTML parser back, keeping only what is allowed.
class Sanitizer final : public html::HtmlEvents {
 public:
  explicit Sanitizer(const SanitizeOptions& options) : options_(options) {}

  std::string run(std::string_view html) {
    html::parse_html(html, *this, html::HtmlParseMode::fragment, kDroppedWithContent);
    return std::move(out_);
  }

  void start_element(std::string_view name, std::vector<HtmlAttribute>& attributes) override {
    // While content is dropped, every nested start is counted whatever its name, and end_element
    // counts back: an svg holding a g reaches 2 and needs two ends before output resumes.
    if (dropping_ > 0 || listed(kDroppedWithContent, name)) {
      ++dropping_;
      return;
    }
    std::string element(name);
    // The level is changed before write_start, so that the element lists, adjust and the end tag
    // all see the new name. An answer outside 1 to 6 is clamped: 8 for an h5 gives h6.
    if (options_.heading_level && element.size() == 2 && element[0] == 'h' && element[1] >= '1' && element[1] <= '6') {
      element[1] = static_cast<char>('0' + std::clamp(options_.heading_level(element[1] - '0'), 1, 6));
    }
    // write_start runs before the push, so its walk over open_ meets only the elements around this
    // one. A refused element is pushed as well, because end_element pops one entry for each start,
    // void elements included.
    const bool written = write_start(element, attributes);
    open_.push_back({std::move(element), written, false});
  }

  void end_element(std::string_view) override {
    if (dropping_ > 0) {
      --dropping_;
      return;
    }
    // The end tag takes its name from the stack, not from the event, as a heading may have been
    // written at another level.
    const Open open = std::move(open_.back());
    open_.pop_back();
    if (open.written && !open.closed) write_end(open.name);
  }

  void text(std::string_view raw, bool verbatim) override {
    if (dropping_ > 0) return;
    for (std::size_t i = 0; i < raw.size();) {
      const char c = raw[i];
      // In verbatim text an ampersand starts no reference and goes to the next branch, so "&lt;"
      // there comes out as "&amp;lt;".
      if (c == '&' && !verbatim) {
        i = reference(raw, i);
      } else if (c == '<' || c == '>' || c == '&') {
        append_escaped(out_, std::string_view(&raw[i], 1), false);
        ++i;
      } else {
        i = character(raw, i);
      }
    }
  }

 private:
  struct Open {
    std::string name;
    bool written = false;  // its start tag is in the output, and it is no void element
    bool closed = false;   // its end tag was written early
  };

  // The start tag when the element is kept; true when it was written and awaits its end tag.
  bool write_start(std::string_view name, std::vector<HtmlAttribute>& attributes) {
    if (!allowed_element(name)) return false;
    std::vector<HtmlAttribute> kept;
    for (HtmlAttribute& attribute : attributes) {
      if (!allowed_attribute(name, attribute.name)) continue;
      if (address_attribute(attribute.name) && !safe_address(name, attribute.name, attribute.value)) continue;
      kept.push_back(std::move(attribute));
    }
    // Only checkboxes stay, and they are made inert. An existing disabled is removed before one is
    // added, as XML refuses an attribute given twice.
    if (name == "input") {
      auto type = std::find_if(kept.begin(), kept.end(), [](const HtmlAttribute& a) { return a.name == "type"; });
      if (type == kept.end() || type->value != "checkbox") return false;
      std::erase_if(kept, [](const HtmlAttribute& a) { return a.name == "disabled"; });
      kept.push_back({"disabled", ""});
    }
    if (name == "a" && options_.link_address) {
      auto address = std::find_if(kept.begin(), kept.end(), [](const HtmlAttribute& a) { return a.name == "href"; });
      if (address != kept.end()) {
        if (std::optional<std::string> replaced = options_.link_address(address->value)) {
          address->value = std::move(*replaced);
        } else {
          kept.erase(address);
        }
      }
    }
    if (name == "img" && options_.image_source) {
      auto source = std::find_if(kept.begin(), kept.end(), [](const HtmlAttribute& a) { return a.name == "src"; });
      // With image_source set, an img whose src is absent or was filtered out is dropped whole;
      // without the callback it is written with the attributes it has left.
      if (source == kept.end()) return false;
      std::optional<std::string> replaced = options_.image_source(source->value);
      if (!replaced) return false;
      source->value = std::move(*replaced);
    }
    if (name == "img" && options_.xhtml &&
        std::none_of(kept.begin(), kept.end(), [](const HtmlAttribute& a) { return a.name == "alt"; })) {
      kept.push_back({"alt", ""});
    }
    // adjust comes last, so it sees the replaced addresses and the added alt. Names it adds are
    // written without escaping and must be valid attribute names.
    if (options_.adjust) options_.adjust(name, kept);
    if (listed(kClosesParagraph, name)) {
      // A block does not stand inside phrasing content: the phrasing elements around it end.
      for (auto open = open_.rbegin(); open != open_.rend(); ++open) {
        // The walk goes outward from the innermost element and stops at the first written one that
        // may hold blocks: for a p inside a b inside a div, the b is ended and the div stays open.
        // Marking an entry closed keeps end_element from writing its end tag twice.
        if (!open->written || open->closed) continue;
        if (!listed(kPhrasingOnly, open->name)) break;
        write_end(open->name);
        open->closed = true;
      }
    }
    out_.push_back('<');
    out_.append(name);
    for (const HtmlAttribute& attribute : kept) {
      out_.push_back(' ');
      out_.append(attribute.name);
      out_.append("=\"");
      append_escaped(out_, options_.xhtml ? xml_clean_text(attribute.value) : attribute.value, true);
      out_.push_back('"');
    }
    // A void element answers false although it was written, so no end tag follows. HTML readers
    // ignore the slash, so both forms share this spelling.
    if (html::is_void_html_element(name)) {
      out_.append(" />");
      return false;
    }
    out_.push_back('>');
    return true;
  }

  void write_end(std::string_view name) {
    out_.append("</");
    out_.append(name);
    out_.push_back('>');
  }

  std::size_t reference(std::string_view text, std::size_t at) {
    const std::optional<html::CharacterReference> found = html::read_character_reference(text.substr(at));
    // Only the ampersand is consumed here; the rest follows as plain text, so in XHTML a reference
    // to U+0001 shows as it was typed.
    if (!found || (options_.xhtml && !xml_allows(found->code))) {
      out_.append("&amp;");
      return at + 1;
    }
    const std::string_view written = text.substr(at, found->length);
    const char32_t code = found->code;
    // XML knows few names of its own, so in XHTML "&eacute;" becomes the character. "&#60;" or
    // "&lt" without its semicolon is written as "&lt;", since a bare "<" would open a tag.
    if (!options_.xhtml || written == "&amp;" || written == "&lt;" || written == "&gt;" || written == "&quot;") {
      out_.append(written);
    } else if (code == '&' || code == '<' || code == '>') {
      append_escaped(out_, std::string(1, static_cast<char>(code)), false);
    } else {
      out_.append(found->text);
    }
    return at + found->length;
  }

  std::size_t character(std::string_view text, std::size_t at) {
    if (!options_.xhtml) {
      out_.push_back(text[at]);
      return at + 1;
    }
    std::int32_t i = static_cast<std::int32_t>(at);
    UChar32 c;
    // U8_NEXT moves i past the character, or past a broken sequence with c negative, so the loop
    // in text always advances and each such step gives one U+FFFD.
    U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
    if (c < 0 || !xml_allows(static_cast<char32_t>(c))) {
      append_utf8(out_, 0xFFFD);
    } else {
      out_.append(text.substr(at, static_cast<std::size_t>(i) - at));
    }
    return static_cast<std::size_t>(i);
  }

  // Held by reference, so the options must outlive this object; in sanitize_html they outlive the
  // temporary.
  const SanitizeOptions& options_;
  std::string out_;
  std::vector<Open> open_;
  std::size_t dropping_ = 0;  // depth inside an element dropped with its content
};

}  // namespace

std::string sanitize_html(std::string_view html, const SanitizeOptions& options) {
  return Sanitizer(options).run(html);
}

std::string escape_html_attribute(std::string_view value) {
  std::string out;
  append_escaped(out, value, true);
  return out;
}

// Cleans but does not escape, so markup characters still need escaping afterwards. The result can
// be longer than the input: a control byte becomes the three bytes of U+FFFD.
std::string xml_clean_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(text.data(), i, length, c);
    if (c < 0 || !xml_allows(static_cast<char32_t>(c))) {
      append_utf8(out, 0xFFFD);
    } else {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return out;
}

}  // namespace norvi::publish
