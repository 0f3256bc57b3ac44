#include "publish/sanitize.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unicode/utf8.h>

namespace norvi::publish {

namespace {

struct NamedReference {
  std::string_view name;
  char32_t code;
};

constexpr NamedReference kNamedReferences[] = {
#include "publish/html_entities.inc"
    {"apos", 0x27},
};

// Elements dropped together with everything inside them.
constexpr std::array<std::string_view, 19> kDroppedWithContent{
    "script", "style",  "iframe",  "object",   "embed", "noscript", "template", "title", "textarea", "select",
    "xmp",    "noembed", "noframes", "frameset", "frame", "applet",   "svg",      "math",  "head"};

constexpr std::array<std::string_view, 56> kAllowedElements{
    "a",      "abbr",   "article", "aside",  "b",       "bdi",     "bdo",  "blockquote", "br",   "caption",
    "cite",   "code",   "col",     "colgroup", "dd",    "del",     "details", "dfn",     "div",  "dl",
    "dt",     "em",     "figcaption", "figure", "footer", "h1",    "h2",   "h3",         "h4",   "h5",
    "h6",     "header", "hr",      "i",      "img",     "input",   "ins",  "kbd",        "li",   "mark",
    "nav",    "ol",     "p",       "pre",    "q",       "s",       "samp", "section",    "small", "span",
    "strong", "sub",    "summary", "sup",    "table",   "tbody"};
constexpr std::array<std::string_view, 10> kMoreAllowedElements{"td", "tfoot", "th", "thead", "time",
                                                                "tr", "u",     "ul", "var",   "wbr"};

constexpr std::array<std::string_view, 7> kVoidElements{"br", "hr", "img", "input", "wbr", "col", "source"};

// Block elements whose start ends an open paragraph, as an HTML parser would.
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
  if (attribute.starts_with("data-") || attribute.starts_with("aria-")) return attribute.size() > 5;
  return std::any_of(std::begin(kAllowedAttributes), std::end(kAllowedAttributes), [&](const ElementAttribute& a) {
    return a.attribute == attribute && (a.element.empty() || a.element == element);
  });
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == ':' || c == '.';
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool xml_allows(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void append_utf8(std::string& out, char32_t c) {
  char buffer[4];
  std::int32_t length = 0;
  UBool error = false;
  U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
  if (error) return;
  out.append(buffer, static_cast<std::size_t>(length));
}

// A character reference at `text` (which starts with "&"): the character and its length.
std::optional<std::pair<char32_t, std::size_t>> character_reference(std::string_view text) {
  const std::size_t semicolon = text.find(';');
  if (semicolon == std::string_view::npos || semicolon < 2 || semicolon > 33) return std::nullopt;
  const std::string_view body = text.substr(1, semicolon - 1);
  if (body[0] == '#') {
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    char32_t code = 0;
    for (char c : digits) {
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return std::nullopt;
      code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (!xml_allows(code)) return std::nullopt;
    return std::make_pair(code, semicolon + 1);
  }
  for (const NamedReference& reference : kNamedReferences) {
    if (reference.name == body) return std::make_pair(reference.code, semicolon + 1);
  }
  return std::nullopt;
}

std::string decode_references(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      if (auto reference = character_reference(text.substr(i))) {
        append_utf8(out, reference->first);
        i += reference->second;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

void append_escaped(std::string& out, std::string_view text, bool in_attribute) {
  for (char c : text) {
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"':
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
  std::string squeezed;
  for (char c : value) {
    if (static_cast<unsigned char>(c) > 0x20) squeezed.push_back(ascii_lower(c));
  }
  const std::size_t colon = squeezed.find(':');
  if (colon == std::string::npos) return true;
  const std::size_t delimiter = squeezed.find_first_of("/?#");
  if (delimiter != std::string::npos && delimiter < colon) return true;
  const std::string_view scheme = std::string_view(squeezed).substr(0, colon);
  if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel") return true;
  return scheme == "data" && element == "img" && attribute == "src" &&
         squeezed.starts_with("data:image/") && !squeezed.starts_with("data:image/svg");
}

bool address_attribute(std::string_view attribute) {
  return attribute == "href" || attribute == "src" || attribute == "cite";
}

struct Tag {
  std::string name;
  std::vector<HtmlAttribute> attributes;
  bool self_closing = false;
  std::size_t end = 0;  // index just after the ">"
};

// Reads a tag whose "<" is at `at` (a letter or "/" follows). None when it has no ">".
std::optional<Tag> read_tag(std::string_view html, std::size_t at, bool closing) {
  std::size_t i = at + (closing ? 2 : 1);
  Tag tag;
  while (i < html.size() && is_name_char(html[i])) tag.name.push_back(ascii_lower(html[i++]));
  while (i < html.size()) {
    const char c = html[i];
    if (c == '>') {
      tag.end = i + 1;
      return tag;
    }
    if (is_space(c)) {
      ++i;
      continue;
    }
    if (c == '/') {
      tag.self_closing = i + 1 < html.size() && html[i + 1] == '>';
      ++i;
      continue;
    }
    HtmlAttribute attribute;
    while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' &&
           !(html[i] == '/' && i + 1 < html.size() && html[i + 1] == '>')) {
      attribute.name.push_back(ascii_lower(html[i++]));
    }
    while (i < html.size() && is_space(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const char quote = html[i++];
        const std::size_t close = html.find(quote, i);
        if (close == std::string_view::npos) return std::nullopt;
        attribute.value = decode_references(html.substr(i, close - i));
        i = close + 1;
      } else {
        const std::size_t start = i;
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
        attribute.value = decode_references(html.substr(start, i - start));
      }
    }
    if (!attribute.name.empty()) tag.attributes.push_back(std::move(attribute));
  }
  return std::nullopt;
}

class Sanitizer {
 public:
  Sanitizer(std::string_view html, const SanitizeOptions& options) : html_(html), options_(options) {}

  std::string run() {
    std::size_t i = 0;
    while (i < html_.size()) {
      const char c = html_[i];
      if (c == '<') {
        i = markup(i);
      } else if (c == '&') {
        i = reference(i);
      } else if (c == '>') {
        out_.append("&gt;");
        ++i;
      } else {
        i = character(i);
      }
    }
    while (!open_.empty()) close_top();
    return std::move(out_);
  }

 private:
  std::size_t markup(std::size_t at) {
    const std::string_view rest = html_.substr(at);
    if (rest.starts_with("<!--")) {
      const std::size_t end = html_.find("-->", at + 4);
      return end == std::string_view::npos ? html_.size() : end + 3;
    }
    if (rest.starts_with("<!") || rest.starts_with("<?")) {
      const std::size_t end = html_.find('>', at);
      return end == std::string_view::npos ? html_.size() : end + 1;
    }
    const bool closing = rest.starts_with("</");
    const std::size_t name_at = closing ? 2 : 1;
    if (rest.size() > name_at && is_ascii_letter(rest[name_at])) {
      if (std::optional<Tag> tag = read_tag(html_, at, closing)) {
        if (closing) {
          end_tag(tag->name);
        } else {
          start_tag(*tag);
          if (listed(kDroppedWithContent, tag->name) && !tag->self_closing) return skip_content(tag->name, tag->end);
        }
        return tag->end;
      }
    }
    out_.append("&lt;");
    return at + 1;
  }

  // Skips to just after the end tag of a dropped element (case-insensitive), or to the end.
  std::size_t skip_content(std::string_view name, std::size_t from) {
    for (std::size_t i = html_.find("</", from); i != std::string_view::npos; i = html_.find("</", i + 2)) {
      std::size_t j = i + 2;
      std::size_t k = 0;
      while (k < name.size() && j < html_.size() && ascii_lower(html_[j]) == name[k]) ++j, ++k;
      if (k == name.size() && (j >= html_.size() || !is_name_char(html_[j]))) {
        const std::size_t end = html_.find('>', j);
        return end == std::string_view::npos ? html_.size() : end + 1;
      }
    }
    return html_.size();
  }

  void start_tag(Tag& tag) {
    if (!allowed_element(tag.name)) return;
    std::vector<HtmlAttribute> kept;
    for (HtmlAttribute& attribute : tag.attributes) {
      if (!allowed_attribute(tag.name, attribute.name)) continue;
      if (address_attribute(attribute.name) && !safe_address(tag.name, attribute.name, attribute.value)) continue;
      kept.push_back(std::move(attribute));
    }
    if (tag.name == "input") {
      auto type = std::find_if(kept.begin(), kept.end(), [](const HtmlAttribute& a) { return a.name == "type"; });
      if (type == kept.end() || type->value != "checkbox") return;
      std::erase_if(kept, [](const HtmlAttribute& a) { return a.name == "disabled"; });
      kept.push_back({"disabled", ""});
    }
    if (tag.name == "a" && options_.link_address) {
      auto address = std::find_if(kept.begin(), kept.end(), [](const HtmlAttribute& a) { return a.name == "href"; });
      if (address != kept.end()) {
        if (std::optional<std::string> replaced = options_.link_address(address->value)) {
          address->value = std::move(*replaced);
        } else {
          kept.erase(address);
        }
      }
    }
    if (tag.name == "img" && options_.image_source) {
      auto source = std::find_if(kept.begin(), kept.end(), [](const HtmlAttribute& a) { return a.name == "src"; });
      if (source == kept.end()) return;
      std::optional<std::string> replaced = options_.image_source(source->value);
      if (!replaced) return;
      source->value = std::move(*replaced);
    }
    if (tag.name == "img" && options_.xhtml &&
        std::none_of(kept.begin(), kept.end(), [](const HtmlAttribute& a) { return a.name == "alt"; })) {
      kept.push_back({"alt", ""});
    }
    if (options_.adjust) options_.adjust(tag.name, kept);
    if (listed(kClosesParagraph, tag.name)) {
      if (std::find(open_.begin(), open_.end(), "p") != open_.end()) end_tag("p");
      while (!open_.empty() && listed(kPhrasingOnly, open_.back())) close_top();
    }
    out_.push_back('<');
    out_.append(tag.name);
    for (const HtmlAttribute& attribute : kept) {
      out_.push_back(' ');
      out_.append(attribute.name);
      out_.append("=\"");
      append_escaped(out_, options_.xhtml ? xml_clean_text(attribute.value) : attribute.value, true);
      out_.push_back('"');
    }
    if (listed(kVoidElements, tag.name)) {
      out_.append(" />");
      return;
    }
    out_.push_back('>');
    open_.push_back(tag.name);
  }

  void end_tag(std::string_view name) {
    auto found = std::find(open_.rbegin(), open_.rend(), name);
    if (found == open_.rend()) return;
    const std::size_t keep = static_cast<std::size_t>(open_.rend() - found) - 1;
    while (open_.size() > keep) close_top();
  }

  void close_top() {
    out_.append("</");
    out_.append(open_.back());
    out_.push_back('>');
    open_.pop_back();
  }

  std::size_t reference(std::size_t at) {
    if (auto found = character_reference(html_.substr(at))) {
      const std::string_view written = html_.substr(at, found->second);
      const char32_t code = found->first;
      if (!options_.xhtml || written == "&amp;" || written == "&lt;" || written == "&gt;" || written == "&quot;") {
        out_.append(written);
      } else if (code == '&' || code == '<' || code == '>') {
        append_escaped(out_, std::string(1, static_cast<char>(code)), false);
      } else {
        append_utf8(out_, code);
      }
      return at + found->second;
    }
    out_.append("&amp;");
    return at + 1;
  }

  std::size_t character(std::size_t at) {
    if (!options_.xhtml) {
      out_.push_back(html_[at]);
      return at + 1;
    }
    std::int32_t i = static_cast<std::int32_t>(at);
    UChar32 c;
    U8_NEXT(html_.data(), i, static_cast<std::int32_t>(html_.size()), c);
    if (c < 0 || !xml_allows(static_cast<char32_t>(c))) {
      append_utf8(out_, 0xFFFD);
    } else {
      out_.append(html_.substr(at, static_cast<std::size_t>(i) - at));
    }
    return static_cast<std::size_t>(i);
  }

  std::string_view html_;
  const SanitizeOptions& options_;
  std::string out_;
  std::vector<std::string> open_;
};

}  // namespace

std::string sanitize_html(std::string_view html, const SanitizeOptions& options) {
  return Sanitizer(html, options).run();
}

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
