#pragma once

// HTML read by HTML's own rules rather than XML's: void elements ("<br>", "<img ...>") hold
// nothing, end tags that HTML lets authors leave out are implied ("<p>", "<li>", "<td>", ...),
// a stray "</p>" is an empty paragraph, stray end tags are passed over, "script" and "style"
// hold raw text, and a document gets its "html", "head" and "body" when it leaves them out.
// Nothing of the text is dropped: markup that does not read as markup stays text. A "/>" closes
// any element at once, as XHTML written into HTML files means it.
//
// The parser hands its consumer a balanced stream: every start has its end, in order, with
// nesting at most kMaxHtmlDepth deep (deeper elements are closed at once and their content goes
// to the deepest open one).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvi::html {

inline constexpr std::size_t kMaxHtmlDepth = 512;

struct HtmlAttribute {
  std::string name;   // ASCII lower case
  std::string value;  // references resolved
};

class HtmlEvents {
 public:
  virtual ~HtmlEvents() = default;
  // `name` is ASCII lower case; the attributes are in document order, the first of a name kept.
  virtual void start_element(std::string_view name, std::vector<HtmlAttribute>& attributes) = 0;
  virtual void end_element(std::string_view name) = 0;
  // Text as written. `verbatim` for the content of "script", "style" and the like, which holds
  // no references; any other text may hold references (see decode_character_references).
  virtual void text(std::string_view raw, bool verbatim) = 0;
};

enum class HtmlParseMode {
  document,  // a whole page: "html", "head" and "body" are implied where missing
  fragment,  // a piece of a body, read as it stands
};

// `text_unless_closed` names elements whose start tag reads as text when no end tag of theirs
// follows it: a reader that drops such an element with its content (a "title", a "textarea"
// written into prose) then keeps the rest of the input instead of losing it to an element that
// never ends. Void elements and "/>" starts are never unclosed.
void parse_html(std::string_view html, HtmlEvents& events, HtmlParseMode mode,
                std::span<const std::string_view> text_unless_closed = {});

bool is_void_html_element(std::string_view name);

}  // namespace norvi::html
