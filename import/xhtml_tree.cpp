/*
 * Turns markup text into trees of XhtmlElement by two routes, and holds the lookups and string
 * tools used on those trees, on names and on headers. One route scans the text itself and stops at
 * the first syntax error; the other builds from the events of the parser in core/html. Both keep a
 * stack of open elements with the nameless root at the bottom: a start tag pushes, an end tag
 * moves the top into its parent's children. Both charge the import's memory budget for the nodes
 * they make and stop growing the tree once it refuses. Lookups by name return pointers into the
 * tree, so it must outlive them and stay unchanged.
 */
#include "import/xhtml_tree.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/html/parser.hpp"
#include "core/html/references.hpp"
#include "core/model/text_rules.hpp"
#include "import/import_budget.hpp"
#include "import/markup_scan.hpp"
#include "import/xml_tree.hpp"

namespace norvi::import {

namespace {

using base::is_ascii_space;

// Cuts at the last colon, so "svg:IMG" becomes "img" and "xlink:href" shares the key "href" with a
// plain one.
std::string local_lower_name(std::string_view qualified) {
  const std::size_t colon = qualified.rfind(':');
  if (colon != std::string_view::npos) qualified.remove_prefix(colon + 1);
  std::string out;
  base::push_ascii_lowercase(base::replace_invalid_utf8(qualified), out);
  return out;
}

// The character a reference (without "&" and ";") stands for; empty for a name HTML does not
// know, which yields no text.
std::string reference_text(std::string_view name) {
  // Numeric references: "#x41" is read with radix 16 as 4, then 4 * 16 + 1 = 65, which gives "A".
  // Without an "x" the radix is 10.
  if (name.starts_with('#')) {
    std::string_view digits = name.substr(1);
    int radix = 10;
    if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
      radix = 16;
      digits.remove_prefix(1);
    }
    std::uint64_t value = 0;
    if (digits.empty()) return {};
    for (char c : digits) {
      const int digit = radix == 16 ? base::hex_digit_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
      if (digit < 0) return {};
      value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
      // Checked after each digit, so the value stays small enough that the next multiplication
      // cannot overflow, however many digits follow.
      if (value > 0x10FFFF) return {};
    }
    // Zero and the surrogate range are not characters that UTF-8 text may carry here, so they
    // yield no text, like a malformed number.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return {};
    std::string out;
    base::append_utf8(out, static_cast<std::uint32_t>(value));
    return out;
  }
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  return html::named_reference(name).value_or(std::string());
}

XhtmlElement text_node(std::string text) {
  XhtmlElement node;
  node.text = std::move(text);
  return node;
}

// Reads one page in a single pass. It only views the text, which must stay alive until read()
// returns, and read() moves the root out, so a reader serves for one call.
class PageReader {
 public:
  explicit PageReader(std::string_view text) : in_(text) {}

  XhtmlElement read() {
    open_.emplace_back();
    // Past the import's memory budget the reading stops; the import then fails as a whole.
    while (at_ < in_.size()) {
      if (!step()) {
        complete_ = false;
        break;
      }
      // Charged once per step, after its nodes exist, so the budget can be passed by at most what
      // one step makes. Stopping here leaves `complete_` true: only a syntax error clears it.
      if (!charge_import_memory(charged_)) break;
      charged_ = 0;
    }
    while (open_.size() > 1) close_top();
    // Elements still open were folded into their parents just before, so a page cut short keeps
    // all that was read up to the cut.
    return std::move(open_.front());
  }

 private:
  // Needs an element above the root. The element is moved out before the pop, and its parent is
  // looked up after it, because the parent is the new top of the stack.
  void close_top() {
    XhtmlElement done = std::move(open_.back());
    open_.pop_back();
    open_.back().children.push_back(std::move(done));
  }

  // Each call makes a node of its own and neighbours are not merged: "a&amp;b" becomes the three
  // nodes "a", "&" and "b". Code that wants whole text must join them, as element_text_content
  // does.
  void add_text(std::string text) {
    if (text.empty()) return;
    charged_ += kTreeNodeCost + text.size();
    open_.back().children.push_back(text_node(std::move(text)));
  }

  // The position after `closing` found from `from`, or none (a syntax error ends the reading).
  std::optional<std::size_t> after(std::string_view closing, std::size_t from) const {
    const std::size_t found = in_.find(closing, from);
    if (found == std::string_view::npos) return std::nullopt;
    return found + closing.size();
  }

  // Gives the position of the closing character itself, not the one after it, so callers add one
  // to move on.
  std::optional<std::size_t> tag_end(std::size_t from, bool subset) const {
    const MarkupEnd end = find_markup_end(in_, from, subset);
    if (end.close == std::string_view::npos) return std::nullopt;
    return end.close;
  }

  // One event; false when reading stops.
  bool step() {
    // The order of the tests matters: comments, CDATA and DOCTYPE also begin with "<!", and the
    // general "<!" test below them ends the reading.
    const std::string_view rest = in_.substr(at_);
    if (rest.front() != '<') return read_text();
    std::optional<std::size_t> next;
    if (rest.starts_with("<!--")) {
      next = after("-->", at_ + 4);
    } else if (rest.starts_with("<![CDATA[")) {
      const std::size_t end = in_.find("]]>", at_ + 9);
      if (end == std::string_view::npos) return false;
      // CDATA goes in as it stands, with no references resolved: "&amp;" inside it stays five
      // characters. The 9 is the length of "<![CDATA[".
      add_text(std::string(in_.substr(at_ + 9, end - at_ - 9)));
      next = end + 3;
    } else if (rest.size() >= 9 && base::equals_ignoring_ascii_case(rest.substr(0, 9), "<!DOCTYPE")) {
      if (std::optional<std::size_t> end = tag_end(at_ + 9, true)) next = *end + 1;
    } else if (rest.starts_with("<!")) {
      return false;
    } else if (rest.starts_with("<?")) {
      next = after("?>", at_ + 2);
    } else if (rest.starts_with("</")) {
      const std::optional<std::size_t> end = tag_end(at_ + 2, false);
      // The tag's name is not compared with the open element's. With only the root open there is
      // nothing to close, and popping the root would leave the stack empty, so reading ends here.
      if (!end || open_.size() == 1) return false;
      close_top();
      next = *end + 1;
    } else {
      const std::optional<std::size_t> end = tag_end(at_ + 1, false);
      if (!end) return false;
      read_tag(in_.substr(at_ + 1, *end - at_ - 1));
      next = *end + 1;
    }
    if (!next) return false;
    at_ = *next;
    return true;
  }

  // Reads up to the next "<" or the end. The caller has seen that the first character is not "<",
  // so there is always progress. On a bad reference it returns false, but the text before the "&"
  // is already in the tree.
  bool read_text() {
    const std::size_t lt = in_.find('<', at_);
    const std::size_t end = lt == std::string_view::npos ? in_.size() : lt;
    const std::string_view text = in_.substr(at_, end - at_);
    std::size_t from = 0;
    while (true) {
      const std::size_t amp = text.find('&', from);
      if (amp == std::string_view::npos) {
        add_text(std::string(text.substr(from)));
        break;
      }
      add_text(std::string(text.substr(from, amp - from)));
      const std::size_t semi = text.find(';', amp + 1);
      const std::size_t next_amp = text.find('&', amp + 1);
      // The ";" must come before any further "&": in "a & b &amp;" the first "&" has no ";" of its
      // own. When there is no further "&", `next_amp` is npos, which is greater than any position.
      if (semi == std::string_view::npos || next_amp < semi) return false;  // a reference not closed
      add_text(reference_text(text.substr(amp + 1, semi - amp - 1)));
      from = semi + 1;
    }
    at_ = end;
    return true;
  }

  // Takes what stands between "<" and ">". Faulty attributes are passed over one at a time, so the
  // element itself is added whatever they look like. Values are kept as written, references
  // included.
  void read_tag(std::string_view content) {
    const bool empty = !content.empty() && content.back() == '/';
    if (empty) content.remove_suffix(1);
    std::size_t i = 0;
    while (i < content.size() && !is_ascii_space(content[i])) ++i;
    // The length of the whole tag stands for its name and attributes together, as their copies are
    // cut from it.
    charged_ += kTreeNodeCost + content.size();
    XhtmlElement element;
    element.name = local_lower_name(content.substr(0, i));
    // Holds the names as written, before prefix and case are removed. A second href="b" is dropped
    // in favour of the first, while xlink:href="b" after href="a" is a different name and replaces
    // the value under "href".
    std::set<std::string_view> seen;
    while (i < content.size()) {
      while (i < content.size() && is_ascii_space(content[i])) ++i;
      const std::size_t key_start = i;
      while (i < content.size() && !is_ascii_space(content[i]) && content[i] != '=') ++i;
      const std::string_view key = content.substr(key_start, i - key_start);
      if (key.empty()) {  // a "=" with no name before it: passed over
        ++i;
        continue;
      }
      // Looks ahead with `j` and leaves `i` just after the name, so that when no "=" follows, the
      // next round starts at the following attribute.
      std::size_t j = i;
      while (j < content.size() && is_ascii_space(content[j])) ++j;
      if (j >= content.size() || content[j] != '=') continue;  // no value: passed over
      ++j;
      while (j < content.size() && is_ascii_space(content[j])) ++j;
      if (j >= content.size()) break;
      const char quote = content[j];
      if (quote != '"' && quote != '\'') {  // unquoted: passed over
        while (j < content.size() && !is_ascii_space(content[j])) ++j;
        i = j;
        continue;
      }
      const std::size_t close = content.find(quote, j + 1);
      // A value without its closing quote has no known end, so the rest of the tag is given up and
      // the attributes found so far are kept.
      if (close == std::string_view::npos) break;
      i = close + 1;
      if (!seen.insert(key).second) continue;  // written twice: the second passed over
      element.attributes.insert_or_assign(local_lower_name(key), std::string(content.substr(j + 1, close - j - 1)));
    }
    if (empty) {
      open_.back().children.push_back(std::move(element));
    } else if (open_.size() <= kMaxXmlDepth) {
      open_.push_back(std::move(element));
    } else {
      // Nesting deeper than the readers allow keeps its content at the deepest level.
      open_.back().children.push_back(std::move(element));
    }
  }

  std::string_view in_;
  std::size_t at_ = 0;
  std::vector<XhtmlElement> open_;
  std::uint64_t charged_ = 0;  // what the current step made, for the import's budget

 public:
  bool complete_ = true;  // false when a syntax error ended the reading
};

// The tree of a page read by HTML's rules.
class HtmlTreeBuilder final : public html::HtmlEvents {
 public:
  HtmlTreeBuilder() { open_.emplace_back(); }

  // Charges before building, so a refused element is never copied. The attribute values are moved
  // out of the parser's list; of two names that become equal, the later value stays.
  void start_element(std::string_view name, std::vector<html::HtmlAttribute>& attributes) override {
    std::uint64_t cost = kTreeNodeCost;
    for (const html::HtmlAttribute& attribute : attributes) cost += attribute.name.size() + attribute.value.size();
    if (!charged(cost)) return;
    XhtmlElement element;
    element.name = local_lower_name(name);
    for (html::HtmlAttribute& attribute : attributes) {
      element.attributes.insert_or_assign(local_lower_name(attribute.name), std::move(attribute.value));
    }
    open_.push_back(std::move(element));
  }
  void end_element(std::string_view) override {
    // Past the budget, start tags no longer push, so their end tags must not pop either, or they
    // would close elements opened earlier and finally the root.
    if (over_budget_) return;
    close_top();
  }
  void text(std::string_view raw, bool verbatim) override {
    if (!charged(kTreeNodeCost + raw.size())) return;
    // `verbatim` text keeps its "&" sequences as characters; other text has its references decoded
    // first. The charge above goes by the raw length.
    std::string text = verbatim ? std::string(raw) : html::decode_character_references(raw);
    if (!text.empty()) open_.back().children.push_back(text_node(base::replace_invalid_utf8(text)));
  }

  // Hands over the root only. An element still open would not be in it, so the parser must have
  // sent an end for each start by now.
  XhtmlElement finish() { return std::move(open_.front()); }

 private:
  void close_top() {
    XhtmlElement done = std::move(open_.back());
    open_.pop_back();
    open_.back().children.push_back(std::move(done));
  }
  // Past the import's memory budget the tree takes no more nodes; the import then fails as a whole.
  bool charged(std::uint64_t cost) {
    // The refusal is remembered: once over, nothing more is charged and no smaller node can slip
    // in later.
    if (!over_budget_ && !charge_import_memory(cost)) over_budget_ = true;
    return !over_budget_;
  }

  std::vector<XhtmlElement> open_;
  bool over_budget_ = false;
};

// Adds a match before searching inside it, so the result is in document order and includes matches
// nested in other matches. The test for an empty name keeps text nodes out.
void collect(const XhtmlElement& element, std::string_view name, std::vector<const XhtmlElement*>& out) {
  for (const XhtmlElement& child : element.children) {
    if (!child.name.empty() && base::equals_ignoring_ascii_case(child.name, name)) out.push_back(&child);
    collect(child, name, out);
  }
}

void append_content(const XhtmlElement& element, std::string& out) {
  out += element.text;
  for (const XhtmlElement& child : element.children) append_content(child, out);
}

// A nameless element is written as its text alone, without children, so the root of a parsed tree
// gives nothing: pass an element below it. Attributes come out sorted by name, as the map holds
// them.
void write_xhtml(const XhtmlElement& element, std::string& out) {
  if (element.name.empty()) {
    out += escape_xml_text(element.text);
    return;
  }
  out += '<';
  out += element.name;
  for (const auto& [key, value] : element.attributes) {
    out += ' ';
    out += key;
    out += "=\"";
    // Quotes are replaced after the escaping, so the "&" of "&quot;" is not escaped again.
    out += base::replace_all(escape_xml_text(value), "\"", "&quot;");
    out += '"';
  }
  // Any element without content takes the short form, so "<p></p>" is written as "<p />".
  if (element.children.empty() && element.text.empty()) {
    out += " />";
    return;
  }
  out += '>';
  out += escape_xml_text(element.text);
  for (const XhtmlElement& child : element.children) write_xhtml(child, out);
  out += "</";
  out += element.name;
  out += '>';
}

}  // namespace

XhtmlElement parse_xhtml_tree(std::string_view text, bool* complete) {
  // A fragment such as "a<b>c</b>" gets the same shape as a full page, with its nodes under "html"
  // and "body", so callers can look for the body in both cases.
  const bool wrap = text.find("<html") == std::string_view::npos && text.find("<HTML") == std::string_view::npos;
  const std::string wrapped = wrap ? "<html><body>" + std::string(text) + "</body></html>" : std::string();
  // `wrapped` must live as long as the reader, which only views it. The finished tree owns its
  // strings and needs neither text.
  PageReader reader(wrap ? std::string_view(wrapped) : text);
  XhtmlElement tree = reader.read();
  if (complete != nullptr) *complete = reader.complete_;
  return tree;
}

XhtmlElement parse_html_tree(std::string_view text) {
  HtmlTreeBuilder builder;
  html::parse_html(text, builder, html::HtmlParseMode::document);
  return builder.finish();
}

XhtmlElement parse_markup_tree(std::string_view text, MarkupRules rules) {
  return rules == MarkupRules::html ? parse_html_tree(text) : parse_xhtml_tree(text);
}

std::vector<const XhtmlElement*> descendants_named(const XhtmlElement& element, std::string_view name) {
  std::vector<const XhtmlElement*> out;
  collect(element, name, out);
  return out;
}

std::string element_text_content(const XhtmlElement& element) {
  std::string out;
  append_content(element, out);
  return out;
}

std::optional<std::string> html_title(std::string_view document, MarkupRules rules) {
  return tree_title(parse_markup_tree(document, rules));
}

std::optional<std::string> tree_title(const XhtmlElement& tree) {
  for (const std::string_view name : {"title", "h1"}) {
    const std::vector<const XhtmlElement*> found = descendants_named(tree, name);
    // Only the first element of each name is tried. A blank first "title" leads on to "h1", not to
    // a second "title".
    if (found.empty()) continue;
    std::string title = model::collapse_white_space(element_text_content(*found.front()));
    if (!title.empty()) return title;
  }
  return std::nullopt;
}

std::string escape_xml_text(std::string_view text) {
  // "&" must be replaced first; otherwise "<" would become "&lt;" and then "&amp;lt;".
  return base::replace_all(base::replace_all(base::replace_all(std::string(text), "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

std::string element_to_xhtml(const XhtmlElement& element) {
  std::string out;
  write_xhtml(element, out);
  return out;
}

std::string asset_file_name(std::string_view path, std::set<std::string>& used_names) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  const std::size_t slash = path.find_last_of("/\\");
  std::string base = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // A path of nothing but separators ends up empty, and "." and ".." name folders, so none of them
  // may become a file name.
  if (base.empty() || base == ".." || base == ".") base = "asset.bin";
  std::string chosen = base;
  if (used_names.contains(chosen)) {
    const std::size_t dot = base.rfind('.');
    // A dot in first place starts the name rather than an extension: a second ".png" becomes
    // ".png-2", while a second "a.tar.gz" becomes "a.tar-2.gz".
    const bool has_extension = dot != std::string::npos && dot > 0;
    const std::string stem = has_extension ? base.substr(0, dot) : base;
    for (int n = 2; used_names.contains(chosen); ++n) {
      chosen = stem + "-" + std::to_string(n) + (has_extension ? "." + base.substr(dot + 1) : "");
    }
  }
  used_names.insert(chosen);
  return chosen;
}

// "OEBPS/text" with "../img/a.png" gives "OEBPS/img/a.png": ".." removes "text". A leading "/" in
// `relative` is just an empty segment, so the path is still joined to the folder.
std::string join_package_path(std::string_view folder, std::string_view relative) {
  std::vector<std::string_view> segments;
  const auto add = [&](std::string_view text) {
    std::size_t at = 0;
    while (at <= text.size()) {
      const std::size_t slash = text.find('/', at);
      const std::string_view part = text.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
      if (part == "..") {
        // With no segment left, ".." does nothing, so "a" with "../../b" gives "b".
        if (!segments.empty()) segments.pop_back();
      } else if (!part.empty() && part != ".") {
        segments.push_back(part);
      }
      if (slash == std::string_view::npos) break;
      at = slash + 1;
    }
  };
  add(folder);
  add(relative);
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '/';
    out += segments[i];
  }
  return out;
}

// Splits each line at its first colon, so a value keeps any colons of its own. Lines may end in
// "\n" or "\r\n", and a value is taken from its own line only.
std::optional<std::string> mime_header_value(std::string_view headers, std::string_view name) {
  std::size_t at = 0;
  while (at <= headers.size()) {
    const std::size_t end = headers.find('\n', at);
    std::string_view line = headers.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        base::equals_ignoring_ascii_case(model::trim_white_space(line.substr(0, colon)), name)) {
      return std::string(model::trim_white_space(line.substr(colon + 1)));
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return std::nullopt;
}

MatterKind matter_kind(std::string_view title) {
  // The count must match the words. With a count too large, the spare entries are empty strings,
  // which are found in every title, and every title would be front matter.
  static constexpr std::array<std::string_view, 14> kFront = {
      "cover",    "title page",  "titlepage",    "copyright",   "dedication", "epigraph", "foreword",
      "preface",  "prologue",    "introduction", "frontmatter", "front matter", "contents", "table of contents"};
  static constexpr std::array<std::string_view, 12> kBack = {
      "appendix", "afterword", "epilogue", "acknowledg", "bibliography", "glossary",
      "index",    "colophon",  "endnote",  "backmatter", "back matter",  "about the author"};
  std::string lowered;
  base::push_ascii_lowercase(model::trim_white_space(title), lowered);
  // Front words are tried first, so "Preface to the Appendix" is front matter. A word counts
  // anywhere in the title, which lets the stem "acknowledg" match both "Acknowledgments" and
  // "Acknowledgements".
  for (const std::string_view word : kFront) {
    if (lowered.find(word) != std::string::npos) return MatterKind::Front;
  }
  for (const std::string_view word : kBack) {
    if (lowered.find(word) != std::string::npos) return MatterKind::Back;
  }
  return MatterKind::Body;
}

}  // namespace norvi::import
