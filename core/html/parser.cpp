/*
 * Turns HTML text into a balanced stream of start, end and text events. The main loop gathers
 * plain text in pending_ and offers each "<" to markup(), which either consumes what stands there
 * or leaves the "<" as text. Tags work on open_, the stack of open element names: a start tag
 * first closes what it implicitly ends, an end tag closes down to its match, and push and pop send
 * the events. Pending text must be flushed before the stack changes, or it would land in the wrong
 * element. In document mode, flags track which parts of the page frame have been opened.
 */
#include "core/html/parser.hpp"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <unordered_set>

#include "core/base/text.hpp"
#include "core/html/references.hpp"

namespace norvi::html {

namespace {

using NameSet = std::unordered_set<std::string_view>;

// start_tag pops these as soon as it has pushed them, so they never become a parent. Lookups in
// this and the other sets compare bytes, so names must already be in lower case.
const NameSet& void_elements() {
  static const NameSet set{"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr",
                           "img",  "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};
  return set;
}

// Elements whose content is text up to their end tag: verbatim, or with references.
const NameSet& verbatim_elements() {
  static const NameSet set{"script", "style", "xmp", "iframe", "noembed", "noframes"};
  return set;
}
// Their text is reported with verbatim false, so a consumer can still resolve references in it,
// yet tags inside stay text: "<title>A <b>B</title>" gives the single text "A <b>B".
const NameSet& escapable_text_elements() {
  static const NameSet set{"title", "textarea"};
  return set;
}

// Elements whose start ends an open paragraph.
const NameSet& closes_paragraph() {
  static const NameSet set{"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir",
                           "div",     "dl",      "dd",    "dt",         "fieldset", "figcaption", "figure",
                           "footer",  "form",    "h1",    "h2",         "h3",     "h4",      "h5",     "h6",
                           "header",  "hgroup",  "hr",    "li",         "listing", "main",   "menu",   "nav",
                           "ol",      "p",       "plaintext", "pre",    "section", "summary", "table", "ul",
                           "xmp"};
  return set;
}

// The elements HTML calls special: an end tag of another kind does not reach past them.
const NameSet& special_elements() {
  static const NameSet set{
      "address", "applet",  "area",     "article", "aside",   "base",     "basefont", "bgsound", "blockquote",
      "body",    "br",      "button",   "caption", "center",  "col",      "colgroup", "dd",      "details",
      "dir",     "div",     "dl",       "dt",      "embed",   "fieldset", "figcaption", "figure", "footer",
      "form",    "frame",   "frameset", "h1",      "h2",      "h3",       "h4",       "h5",      "h6",
      "head",    "header",  "hgroup",   "hr",      "html",    "iframe",   "img",      "input",   "keygen",
      "li",      "link",    "listing",  "main",    "marquee", "menu",     "meta",     "nav",     "noembed",
      "noframes", "noscript", "object", "ol",      "p",       "param",    "plaintext", "pre",    "script",
      "section", "select",  "source",   "style",   "summary", "table",    "tbody",    "td",      "template",
      "textarea", "tfoot",  "th",       "thead",   "title",   "tr",       "track",    "ul",      "wbr",
      "xmp"};
  return set;
}

// Before the body these open the head if it is not open yet. Once the head is closed they go to
// the body like other elements.
const NameSet& head_elements() {
  static const NameSet set{"base", "basefont", "bgsound", "link", "meta", "noframes", "script", "style", "template", "title"};
  return set;
}

// Where the search for an open element stops.
const NameSet& default_scope() {
  static const NameSet set{"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"};
  return set;
}
// Cells and captions are left out here, so "</table>" or a new row can reach past an open "td",
// but not into the table around the current one.
const NameSet& table_scope() {
  static const NameSet set{"html", "table", "template"};
  return set;
}

// HTML's white space: XML's and the form feed.
bool is_space(char c) { return base::is_ascii_space(c) || c == '\f'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool all_space(std::string_view text) {
  for (char c : text) {
    if (!is_space(c)) return false;
  }
  return true;
}
bool is_heading(std::string_view name) { return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'; }

struct StartTag {
  std::string name;
  std::vector<HtmlAttribute> attributes;
  bool self_closing = false;
  std::size_t end = 0;  // just after the ">"
};

// Serves a single parse, since its state is not reset. It keeps views of the input and the name
// list and a reference to the consumer, so all of them must outlive run().
class Parser {
 public:
  Parser(std::string_view in, HtmlEvents& events, HtmlParseMode mode, std::span<const std::string_view> unless_closed)
      : in_(in), events_(events), mode_(mode), unless_closed_(unless_closed) {}

  void run() {
    while (at_ < in_.size()) {
      const std::size_t lt = in_.find('<', at_);
      if (lt == std::string_view::npos) {
        pending_.append(in_.substr(at_));
        break;
      }
      pending_.append(in_.substr(at_, lt - at_));
      at_ = lt;
      // A refused "<" joins the text around it, so "1 < 2" reaches the consumer in one piece.
      if (!markup()) {
        pending_ += '<';
        at_ = lt + 1;
      }
    }
    flush_text();
    // This gives even an empty document its "html" and "body"; pop_to(0) then ends whatever the
    // input left open, innermost first.
    if (document()) ensure_body();
    pop_to(0);
  }

 private:
  bool document() const { return mode_ == HtmlParseMode::document; }

  // ---- Tokens

  // Markup at "<"; false when it is none and the "<" is text.
  bool markup() {
    const std::string_view rest = in_.substr(at_);
    // Comments and CDATA are tested before the general "<!" case, which would end them at the
    // first ">". Without its closing mark, each of them runs to the end of the input.
    if (rest.starts_with("<!--")) {
      flush_text();
      const std::size_t end = in_.find("-->", at_ + 4);
      at_ = end == std::string_view::npos ? in_.size() : end + 3;
      return true;
    }
    if (rest.starts_with("<![CDATA[")) {
      const std::size_t end = in_.find("]]>", at_ + 9);
      const std::size_t stop = end == std::string_view::npos ? in_.size() : end;
      flush_text();
      verbatim_text(in_.substr(at_ + 9, stop - at_ - 9));
      at_ = end == std::string_view::npos ? in_.size() : end + 3;
      return true;
    }
    if (rest.starts_with("<!") || rest.starts_with("<?")) {
      flush_text();
      const std::size_t end = in_.find('>', at_);
      at_ = end == std::string_view::npos ? in_.size() : end + 1;
      return true;
    }
    if (rest.starts_with("</")) {
      // "</>" vanishes without a flush, so the text on both sides of it stays together.
      if (rest.size() > 2 && rest[2] == '>') {
        at_ += 3;
        return true;
      }
      const std::size_t gt = in_.find('>', at_ + 2);
      if (gt == std::string_view::npos) return false;
      flush_text();
      // Something like "</3>" names no element and is skipped up to its ">". Whatever stands
      // between a name and the ">" is ignored.
      if (rest.size() > 2 && is_letter(rest[2])) {
        std::size_t i = at_ + 2;
        while (i < gt && !is_space(in_[i]) && in_[i] != '/') ++i;
        end_tag(base::ascii_lower(in_.substr(at_ + 2, i - at_ - 2)));
      }
      at_ = gt + 1;
      return true;
    }
    if (rest.size() < 2 || !is_letter(rest[1])) return false;
    std::optional<StartTag> tag = read_start_tag(at_);
    if (!tag || never_closed(*tag)) return false;
    flush_text();
    // at_ must be past the tag before start_tag runs, because a raw-text element reads its content
    // from there.
    at_ = tag->end;
    start_tag(*tag);
    return true;
  }

  // Reads the tag whose "<" is at `from` without moving at_, so the caller can still refuse it.
  // The result is none when the input ends before the closing ">" or inside a quoted value.
  std::optional<StartTag> read_start_tag(std::size_t from) const {
    StartTag tag;
    std::size_t i = from + 1;
    const std::size_t n = in_.size();
    while (i < n && !is_space(in_[i]) && in_[i] != '/' && in_[i] != '>') ++i;
    tag.name = base::ascii_lower(in_.substr(from + 1, i - from - 1));
    while (true) {
      while (i < n && is_space(in_[i])) ++i;
      if (i >= n) return std::nullopt;
      if (in_[i] == '>') {
        tag.end = i + 1;
        return tag;
      }
      if (in_[i] == '/') {
        if (i + 1 < n && in_[i + 1] == '>') {
          tag.self_closing = true;
          tag.end = i + 2;
          return tag;
        }
        // A slash not directly before ">" only separates: "<a/b>" has the attribute "b".
        ++i;
        continue;
      }
      // An "=" in first place belongs to the name, so "<a =b=c>" has an attribute "=b" with the
      // value "c".
      const std::size_t name_start = i;
      while (i < n && !is_space(in_[i]) && in_[i] != '/' && in_[i] != '>' && (in_[i] != '=' || i == name_start)) ++i;
      std::string name = base::ascii_lower(in_.substr(name_start, i - name_start));
      while (i < n && is_space(in_[i])) ++i;
      std::string value;
      if (i < n && in_[i] == '=') {
        ++i;
        while (i < n && is_space(in_[i])) ++i;
        if (i >= n) return std::nullopt;
        if (in_[i] == '"' || in_[i] == '\'') {
          const std::size_t close = in_.find(in_[i], i + 1);
          if (close == std::string_view::npos) return std::nullopt;
          value = decode_character_references(in_.substr(i + 1, close - i - 1));
          i = close + 1;
        } else {
          // A slash is part of an unquoted value: "<a href=x/>" has the value "x/" and is not
          // self-closing.
          const std::size_t value_start = i;
          while (i < n && !is_space(in_[i]) && in_[i] != '>') ++i;
          value = decode_character_references(in_.substr(value_start, i - value_start));
        }
      }
      // A repeated name is dropped only here, after its value has been read, so that i is already
      // past it.
      bool known = false;
      for (const HtmlAttribute& attribute : tag.attributes) known = known || attribute.name == name;
      if (!known) tag.attributes.push_back({std::move(name), std::move(value)});
    }
  }

  // Whether an end tag of the name starts at i.
  bool end_tag_at(std::size_t i, std::string_view name) const {
    // i is the place of "</". The name must be followed by a delimiter or the end of the input, so
    // "</titles>" does not end a "title".
    const std::size_t after = i + 2 + name.size();
    if (after > in_.size() || !base::equals_ignoring_ascii_case(in_.substr(i + 2, name.size()), name)) return false;
    return after == in_.size() || is_space(in_[after]) || in_[after] == '/' || in_[after] == '>';
  }

  // The end of the text of a raw-text element: where "</" and its name start, or the end.
  std::size_t raw_text_end(std::string_view name) const {
    // The end tag itself is not consumed; the main loop reads it next and end_tag pops the
    // element.
    for (std::size_t i = in_.find("</", at_); i != std::string_view::npos; i = in_.find("</", i + 2)) {
      if (end_tag_at(i, name)) return i;
    }
    return in_.size();
  }

  // A start tag of the caller's list that no end tag of its name follows. The last end tag of
  // each name is found once, from the end of the input.
  bool never_closed(const StartTag& tag) {
    if (tag.self_closing || void_elements().contains(tag.name)) return false;
    if (std::find(unless_closed_.begin(), unless_closed_.end(), tag.name) == unless_closed_.end()) return false;
    constexpr std::size_t none = std::string_view::npos;
    // The stored npos remains as the answer for a name without an end tag, so the backward search
    // runs once per name, however many start tags ask.
    auto [last, first_asked] = last_end_tag_.try_emplace(tag.name, none);
    if (first_asked) {
      // The check for 0 is needed because i - 1 would wrap to npos and the search would begin
      // again from the end.
      for (std::size_t i = in_.rfind("</"); i != none; i = i == 0 ? none : in_.rfind("</", i - 1)) {
        if (end_tag_at(i, tag.name)) {
          last->second = i;
          break;
        }
      }
    }
    // In "<title>t</title><title>u" the last end tag is at 8. The first start tag ends at 7 and is
    // an element; the second ends at 23 and reads as text.
    return last->second == none || last->second < tag.end;
  }

  // ---- Text

  void flush_text() {
    if (pending_.empty()) return;
    // Before the body, white space is kept only directly inside the head and dropped elsewhere,
    // while any other text opens the body.
    if (document() && !body_) {
      if (all_space(pending_)) {
        if (head_open_ && open_.back() == "head") events_.text(pending_, false);
        pending_.clear();
        return;
      }
      ensure_body();
    }
    events_.text(pending_, false);
    pending_.clear();
  }

  // Sends its text at once, bypassing pending_, so the caller has to flush first to keep the
  // order.
  void verbatim_text(std::string_view text) {
    if (text.empty()) return;
    if (document() && !body_ && !all_space(text)) ensure_body();
    events_.text(text, true);
  }

  // ---- The tree

  bool push(const std::string& name, std::vector<HtmlAttribute>& attributes, bool beyond_limit = false) {
    events_.start_element(name, attributes);
    // With 511 elements open, the next is reported as level 512 and ended at once; false tells the
    // caller not to pop it. Raw-text elements stay open even there, because their content is read
    // as text and nothing nests in them.
    if (open_.size() + 1 >= kMaxHtmlDepth && !beyond_limit) {
      events_.end_element(name);
      return false;
    }
    open_.push_back(name);
    return true;
  }

  // The event goes out before pop_back because its name is a view of the string on the stack.
  // Elements leave the stack only here, so the head flags are right however the head gets closed.
  void pop() {
    events_.end_element(open_.back());
    if (open_.back() == "head") {
      head_open_ = false;
      head_done_ = true;
    }
    open_.pop_back();
  }

  void pop_to(std::size_t index) {
    while (open_.size() > index) pop();
  }

  // The index of the innermost open element of one of the names, searched from the top and
  // stopping at the boundaries; none when it is not there.
  std::optional<std::size_t> find_open(std::initializer_list<std::string_view> names, const NameSet& boundaries) const {
    for (std::size_t i = open_.size(); i-- > 0;) {
      // Names are tried before boundaries, so "table" can be found although the table scope stops
      // at it.
      for (std::string_view name : names) {
        if (open_[i] == name) return i;
      }
      if (boundaries.contains(open_[i])) return std::nullopt;
    }
    return std::nullopt;
  }

  void ensure_html() {
    if (html_) return;
    html_ = true;
    std::vector<HtmlAttribute> none;
    push("html", none);
  }

  // Does nothing once a head has been opened or the body has begun, so a page gets at most one
  // head.
  void open_head() {
    ensure_html();
    if (head_open_ || head_done_ || body_) return;
    head_open_ = true;
    std::vector<HtmlAttribute> none;
    push("head", none);
  }

  // Closes an open head with all it holds, then opens the body. body_ is never set back, so later
  // calls change nothing.
  void ensure_body() {
    ensure_html();
    if (body_) return;
    if (head_open_) {
      if (std::optional<std::size_t> head = find_open({"head"}, NameSet{})) pop_to(*head);
    }
    head_done_ = true;
    body_ = true;
    std::vector<HtmlAttribute> none;
    push("body", none);
  }

  void close_paragraph() {
    // With "button" as a boundary, a paragraph begun inside a button leaves the one around the
    // button open.
    static const NameSet button_scope = [] {
      NameSet set = default_scope();
      set.insert("button");
      return set;
    }();
    if (std::optional<std::size_t> p = find_open({"p"}, button_scope)) pop_to(*p);
  }

  // Closes an open list item (or definition term or description) that a new one ends.
  void close_item(std::initializer_list<std::string_view> names) {
    // The walk goes through inline elements and "address", "div" and "p", so "<li><div>a<li>"
    // closes the "div" and the item. A "ul" stops it, which keeps the outer item open when a
    // nested list starts its first one.
    for (std::size_t i = open_.size(); i-- > 0;) {
      for (std::string_view name : names) {
        if (open_[i] == name) return pop_to(i);
      }
      const std::string& open = open_[i];
      if (special_elements().contains(open) && open != "address" && open != "div" && open != "p") return;
    }
  }

  void start_tag(StartTag& tag) {
    const std::string& name = tag.name;
    // Attributes written on "html", "head" and "body" tags are not passed on; the events for these
    // three carry an empty list.
    if (document()) {
      if (name == "html") return ensure_html();
      if (name == "head") return open_head();
      if (name == "body") return ensure_body();
      if (!body_ && head_elements().contains(name) && !head_done_) {
        open_head();
      } else {
        ensure_body();
      }
    }
    if (name == "li") close_item({"li"});
    if (name == "dd" || name == "dt") close_item({"dd", "dt"});
    if (closes_paragraph().contains(name)) close_paragraph();
    // Only a heading that is innermost is ended. Closing the paragraph first matters: in
    // "<h2><p>x<h3>" the "h2" becomes innermost only after the "p" is gone.
    if (is_heading(name) && !open_.empty() && is_heading(open_.back())) pop();
    if (name == "option" && !open_.empty() && open_.back() == "option") pop();
    if (name == "optgroup") {
      if (!open_.empty() && open_.back() == "option") pop();
      if (!open_.empty() && open_.back() == "optgroup") pop();
    }
    // A new cell, row or row group ends the open one of its kind together with everything inside
    // it. The search stays within the current table, so a nested table leaves the outer cell open.
    if (name == "td" || name == "th") {
      if (std::optional<std::size_t> cell = find_open({"td", "th"}, table_scope())) pop_to(*cell);
    }
    if (name == "tr") {
      if (std::optional<std::size_t> row = find_open({"tr"}, table_scope())) pop_to(*row);
    }
    if (name == "thead" || name == "tbody" || name == "tfoot") {
      if (std::optional<std::size_t> group = find_open({"thead", "tbody", "tfoot"}, table_scope())) pop_to(*group);
    }
    // Links do not nest. Elements opened inside the old link are closed with it and not opened
    // again.
    if (name == "a") {
      if (std::optional<std::size_t> link = find_open({"a"}, default_scope())) pop_to(*link);
    }
    const bool verbatim = verbatim_elements().contains(name) || name == "plaintext";
    const bool escapable = escapable_text_elements().contains(name);
    const bool raw = (verbatim || escapable) && !tag.self_closing;
    // When push has already closed the element at the depth limit, a pop here would end its parent
    // instead.
    if (!push(name, tag.attributes, raw)) return;
    if (void_elements().contains(name) || tag.self_closing) return pop();
    if (!raw) return;
    // "plaintext" has no end tag to look for and takes the rest of the input.
    const std::size_t end = name == "plaintext" ? in_.size() : raw_text_end(name);
    const std::string_view text = in_.substr(at_, end - at_);
    if (!text.empty()) events_.text(text, verbatim);
    at_ = end;
  }

  void end_tag(const std::string& name) {
    if (document()) {
      // Whatever follows the end of the body still belongs to it.
      if (name == "html" || name == "body") return;
      if (name == "head") {
        if (head_open_) {
          if (std::optional<std::size_t> head = find_open({"head"}, NameSet{})) pop_to(*head);
        }
        return;
      }
      if (!body_) {
        // Before the body only what is open (the title, a style) can end; a stray end tag is
        // passed over, and an end of a paragraph or a line starts the body.
        const bool open = std::find(open_.begin(), open_.end(), name) != open_.end();
        // An element that is open here belongs to the head or is the head's content, so it is
        // closed below without starting the body.
        if (!open && name != "p" && name != "br") return;
        if (!open) ensure_body();
      }
    }
    std::vector<HtmlAttribute> none;
    if (name == "br") {
      if (push("br", none)) pop();
      return;
    }
    if (name == "p") {
      static const NameSet button_scope = [] {
        NameSet set = default_scope();
        set.insert("button");
        return set;
      }();
      if (std::optional<std::size_t> p = find_open({"p"}, button_scope)) return pop_to(*p);
      if (push("p", none)) pop();  // a paragraph the author closed without opening it
      return;
    }
    if (special_elements().contains(name)) {
      const bool table_part = name == "td" || name == "th" || name == "tr" || name == "tbody" || name == "thead" ||
                              name == "tfoot" || name == "table";
      // Table parts need the narrower scope, since the default one would stop "</table>" at an
      // open cell. For "li" the lists are added, so a "</li>" inside a nested list that has no
      // open item does not close the outer item.
      NameSet scope = table_part ? table_scope() : default_scope();
      if (name == "li") scope.insert({"ol", "ul"});
      if (std::optional<std::size_t> open = find_open({name}, scope)) pop_to(*open);
      return;
    }
    // Other elements end only up to the nearest special one: in "<span><div>a</span>b" the
    // "</span>" meets the "div" and is passed over.
    for (std::size_t i = open_.size(); i-- > 0;) {
      if (open_[i] == name) return pop_to(i);
      if (special_elements().contains(open_[i])) return;
    }
  }

  std::string_view in_;
  HtmlEvents& events_;
  HtmlParseMode mode_;
  std::span<const std::string_view> unless_closed_;
  // Place of the last end tag for each name asked about, npos for none; it stays valid because the
  // input does not change.
  std::map<std::string, std::size_t, std::less<>> last_end_tag_;
  std::size_t at_ = 0;
  // Text not yet sent, with its references unresolved.
  std::string pending_;
  // Outermost element first. The names are owned, since the tags they come from are temporary.
  std::vector<std::string> open_;
  bool html_ = false;
  bool head_open_ = false;
  bool head_done_ = false;
  bool body_ = false;
};

}  // namespace

void parse_html(std::string_view html, HtmlEvents& events, HtmlParseMode mode,
                std::span<const std::string_view> text_unless_closed) {
  Parser(html, events, mode, text_unless_closed).run();
}

// Expects a lower-case name: "BR" gives false.
bool is_void_html_element(std::string_view name) { return void_elements().contains(name); }

}  // namespace norvi::html
