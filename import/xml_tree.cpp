/*
 * Turns XML bytes into a tree of XmlElement values and answers name queries over that tree.
 * parse_xml_tree runs one TreeReader, which settles UTF-16 and byte-order marks first and then
 * moves a single cursor forward, taking either a run of character data or one piece of markup per
 * step. Elements still open wait on a stack above the document node, and an end tag moves the
 * finished element into its parent. Text and attribute values are cut out as raw bytes, then
 * decoded to UTF-8, then have their references resolved, in that order. The queries return
 * pointers into the tree or copies of its text, so the tree has to outlive the pointers.
 */
#include "import/xml_tree.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "core/html/references.hpp"
#include "import/import_budget.hpp"
#include "import/markup_scan.hpp"

namespace norvi::import {

namespace {

constexpr std::string_view kNotClosedRef =
    "ill-formed document: entity or character reference not closed: `;` not found before end of input";

using base::is_ascii_space;

// Invalid UTF-8 in a name is replaced rather than refused. The cut is at the last colon, so
// "dc:Title" gives "title" and "a:b:C" gives "c".
std::string local_name(std::string_view qualified) {
  std::string name = base::replace_invalid_utf8(qualified);
  const std::size_t colon = name.rfind(':');
  if (colon != std::string::npos) name.erase(0, colon + 1);
  std::string lowered;
  base::push_ascii_lowercase(name, lowered);
  return lowered;
}

// Turns text of the document's encoding into UTF-8.
class Decoder {
 public:
  Decoder() = default;
  // The object owns its iconv handle; a copy would close the same handle a second time. Declaring
  // these also leaves the class without a move.
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    // iconv_open reports failure as (iconv_t)-1, and the same value stands here for "no
    // conversion, input is UTF-8".
    if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
  }

  // Switches to a declared encoding; a label iconv does not know, or a UTF-8 or UTF-16 label
  // (the bytes already say which), changes nothing.
  void use_label(std::string_view label) {
    std::string lowered;
    base::push_ascii_lowercase(model::trim_white_space(label), lowered);
    if (lowered.empty() || lowered == "utf-8" || lowered == "utf8" || lowered.starts_with("utf-16") ||
        lowered == "unicode-1-1-utf-8") {
      return;
    }
    // The new handle is opened before the old one is closed, so a label that iconv refuses leaves
    // the earlier conversion and its name in force.
    iconv_t opened = iconv_open("UTF-8", lowered.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) return;
    if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
    handle_ = opened;
    name_ = std::string(label);
  }

  Result<std::string> decode(std::string_view raw) const {
    // Without a handle the bytes must already be valid UTF-8; they are copied unchanged, and a
    // single bad sequence fails the whole piece.
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      if (!base::is_valid_utf8(raw)) return failure();
      return std::string(raw);
    }
    return convert(handle_, raw, name_);
  }

  // The whole input in a fixed encoding ("UTF-16LE", "UTF-16BE") as UTF-8.
  static Result<std::string> transcode(std::string_view raw, const char* from) {
    iconv_t handle = iconv_open("UTF-8", from);
    if (handle == reinterpret_cast<iconv_t>(-1)) return make_error(fmt::format("cannot decode input using {}", from));
    // convert reports failure through its result, so the handle is closed on both outcomes before
    // returning.
    Result<std::string> out = convert(handle, raw, from);
    iconv_close(handle);
    return out;
  }

 private:
  Error failure() const { return make_error(fmt::format("cannot decode input using {}", name_)); }

  static Result<std::string> convert(iconv_t handle, std::string_view raw, std::string_view name) {
    // A call with null buffers puts the handle back into its initial shift state. The handle is
    // reused for each piece of a document, so state left by an earlier piece, or by one that
    // failed midway, must not leak into this one.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    // Room for four output bytes per input byte, which makes growing rare: 3 bytes of input get a
    // buffer of 28. Empty input skips the loop and is cut back to an empty string below.
    out.resize(raw.size() * 4 + 16);
    char* in_ptr = const_cast<char*>(raw.data());
    std::size_t in_left = raw.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    while (in_left > 0) {
      if (iconv(handle, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
        // Only a full output buffer can be recovered from. resize may move the buffer, so the
        // write pointer is rebuilt from the number of bytes used: 28 bytes with 2 left means 26
        // used, then a buffer of 56 with 30 left. The input pointer stays where iconv stopped.
        if (errno == E2BIG) {
          const std::size_t used = out.size() - out_left;
          out.resize(out.size() * 2);
          out_ptr = out.data() + used;
          out_left = out.size() - used;
          continue;
        }
        // Other errors, such as an invalid or cut-off sequence, refuse the whole text; no partial
        // result is returned.
        return make_error(fmt::format("cannot decode input using {}", name));
      }
    }
    out.resize(out.size() - out_left);
    return out;
  }

  iconv_t handle_ = reinterpret_cast<iconv_t>(-1);
  std::string name_ = "UTF-8";
};

// The character range of XML 1.0: of the controls below 0x20 only tab, line feed and carriage
// return pass, and surrogates, U+FFFE and U+FFFF are left out.
bool allowed_in_xml(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// A numeric reference without "&" and ";" ("#38", "#x26") as UTF-8.
Result<std::string> numeric_reference(std::string_view name) {
  // The name must start with "#", which resolve_references has checked. "#38" is read as 38 in
  // base 10 and "#x26" as 26 in base 16, both giving "&". Only a lower-case x selects base 16; in
  // "#X26" the X fails as a decimal digit.
  std::string_view digits = name.substr(1);
  int base = 10;
  std::string_view number = digits;
  if (!number.empty() && number.front() == 'x') {
    base = 16;
    number.remove_prefix(1);
  }
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
    return make_error("invalid character reference: unexpected number sign");
  }
  const Error not_valid = make_error(fmt::format("invalid character reference: `{}` is not a valid codepoint", digits));
  if (number.empty()) return not_valid;
  std::uint64_t value = 0;
  for (char c : number) {
    const int digit = base == 16 ? base::hex_digit_value(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return not_valid;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Tested after each digit, so the value is at most 0xFFFFFFFF before the next multiplication
    // and the 64-bit arithmetic cannot wrap, however many digits follow.
    if (value > 0xFFFFFFFFu) return not_valid;
  }
  const auto code = static_cast<std::uint32_t>(value);
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    // This message shows the number in decimal, unlike the one above, which repeats the digits as
    // written: "#xD800" is reported as 55296.
    return make_error(fmt::format("invalid character reference: `{}` is not a valid codepoint", code));
  }
  // Catches code points that exist but that XML bars, for example 0 from "&#0;".
  if (!allowed_in_xml(code)) {
    return make_error(fmt::format("invalid character reference: 0x{:x} character is not permitted in XML", code));
  }
  std::string out;
  base::append_utf8(out, code);
  return out;
}

// The views returned point at string literals, so they stay valid after the call.
std::optional<std::string_view> predefined_entity(std::string_view name) {
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "quot") return "\"";
  if (name == "apos") return "'";
  return std::nullopt;
}

// Text keeps white space as it stands; Attribute turns literal tabs and line ends into spaces and
// is stricter about named references.
enum class RefUse { Text, Attribute };

// Resolves the references of decoded text. In attribute values the replacement of a named
// reference may not need another level of normalisation.
Result<std::string> resolve_references(std::string_view text, RefUse use) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  // Each turn copies the plain stretch up to the next "&" and then one resolved reference.
  // Replacements go straight to the output and are not scanned again, so "&amp;lt;" yields the
  // four characters "&lt;".
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    const std::size_t plain_end = amp == std::string_view::npos ? text.size() : amp;
    if (use == RefUse::Text) {
      out.append(text.substr(at, plain_end - at));
    } else {
      for (std::size_t i = at; i < plain_end; ++i) {
        const char c = text[i];
        // A carriage return with its line feed counts as one line end: "a\r\nb" becomes "a b" with
        // a single space.
        if (c == '\r') {
          out += ' ';
          if (i + 1 < plain_end && text[i + 1] == '\n') ++i;
        } else if (c == '\t' || c == '\n') {
          out += ' ';
        } else {
          out += c;
        }
      }
    }
    if (amp == std::string_view::npos) break;
    const std::size_t semi = text.find(';', amp + 1);
    const std::size_t next_amp = text.find('&', amp + 1);
    // npos is the largest value, so the comparison is false when no further "&" follows. In text,
    // "a & b &amp;" is refused because a second "&" comes before the ";". In an attribute the name
    // runs on to that ";" and is refused further down as an unrecognized entity.
    if (semi == std::string_view::npos || (use == RefUse::Text && next_amp < semi)) {
      if (use == RefUse::Text) return make_error(std::string(kNotClosedRef));
      return make_error(fmt::format("Error while escaping character at range {}..{}: Cannot find ';' after '&'", amp,
                                    text.size()));
    }
    const std::string_view name = text.substr(amp + 1, semi - amp - 1);
    // The character is appended without normalisation, so "&#10;" puts a real line feed into an
    // attribute value where a literal one would have become a space.
    if (name.starts_with('#')) {
      Result<std::string> character = numeric_reference(name);
      if (!character) return character.error();
      out += *character;
    } else if (const std::optional<std::string_view> predefined = predefined_entity(name)) {
      out += *predefined;
    } else if (const std::optional<std::string> named = html::named_reference(name)) {
      // A replacement holding white space controls or "&" would itself need normalising or
      // resolving, which is not done a second time. HTML's "&Tab;" is therefore refused in an
      // attribute but accepted in text.
      if (use == RefUse::Attribute && named->find_first_of("\t\n\r&") != std::string::npos) {
        return make_error("too many nested entities in an attribute value");
      }
      out += *named;
    } else {
      // The range counts bytes in the decoded piece being resolved, not in the document.
      return make_error(fmt::format("at {}..{}: unrecognized entity `{}`", amp + 1, semi, name));
    }
    at = semi + 1;
  }
  return out;
}

// Positions count from the byte after "<", so the element name is included: in `<a b>` the missing
// "=" is reported at position 3.
Error attribute_error(std::size_t position, std::string_view detail) {
  return make_error(fmt::format("error while parsing attribute: position {}: {}", position, detail));
}

// Reads one document, once: read() moves the root out of the stack at the end. Between steps open_
// and raw_names_ have equal length, and at_ stands at the start of the next piece.
class TreeReader {
 public:
  explicit TreeReader(std::string_view input) : in_(input) {}

  Result<XmlElement> read() {
    if (Status prepared = prepare(); !prepared) return prepared.error();
    // The bottom entry is the document node. It stays until the end, so top() has an element to
    // return, and the empty raw name beside it keeps the two stacks aligned.
    open_.emplace_back();
    raw_names_.emplace_back();
    // Cleared by the first markup, not by text, so an XML declaration is still recognised after
    // leading white space.
    bool first_markup = true;
    while (at_ < in_.size()) {
      // read_text is entered only when the byte is not "<", so it consumes at least one byte and
      // the loop moves on.
      if (in_[at_] != '<') {
        if (Status text = read_text(); !text) return text.error();
        continue;
      }
      const bool may_declare = first_markup;
      first_markup = false;
      if (Status markup = read_markup(may_declare); !markup) return markup.error();
    }
    // A size of one means that just the document node is left.
    if (open_.size() > 1) return make_error("XML ended before all elements were closed");
    return std::move(open_.front());
  }

 private:
  // Byte-order marks and UTF-16 input; the rest is read as bytes of an ASCII-compatible encoding.
  Status prepare() {
    const std::string_view s = in_;
    const auto starts = [&](std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; };
    const char* wide = nullptr;
    std::size_t skip = 0;
    if (starts("\xEF\xBB\xBF")) {
      at_ = 3;
    } else if (starts("\xFF\xFE")) {
      wide = "UTF-16LE";
      skip = 2;
    } else if (starts("\xFE\xFF")) {
      wide = "UTF-16BE";
      skip = 2;
    } else if (starts(std::string_view("<\0?\0", 4))) {
      // Without a byte-order mark, UTF-16 shows in the zero bytes around "<?". The length is
      // passed explicitly because the literal contains zeros, and skip stays 0 as there is no mark
      // to drop.
      wide = "UTF-16LE";
    } else if (starts(std::string_view("\0<\0?", 4))) {
      wide = "UTF-16BE";
    }
    if (wide != nullptr) {
      Result<std::string> narrow = Decoder::transcode(s.substr(skip), wide);
      if (!narrow) return narrow.error();
      owned_ = std::move(narrow).value();
      // From here in_ points into owned_, and so do the raw names taken later. Changing owned_
      // during the read would leave them dangling.
      in_ = owned_;
      at_ = 0;
      // The text is UTF-8 now, so an encoding named in the declaration describes bytes that are no
      // longer being read; read_processing ignores it when this is set.
      wide_ = true;
    }
    return {};
  }

  // The reference holds only until open_ next grows or shrinks.
  XmlElement& top() { return open_.back(); }

  Status read_text() {
    const std::size_t lt = in_.find('<', at_);
    const std::size_t end = lt == std::string_view::npos ? in_.size() : lt;
    Result<std::string> decoded = decoder_.decode(in_.substr(at_, end - at_));
    if (!decoded) return decoded.error();
    Result<std::string> resolved = resolve_references(*decoded, RefUse::Text);
    if (!resolved) return resolved.error();
    if (!charge_import_memory(resolved->size())) return current_import_budget()->error();
    // Appended, since child elements, comments and CDATA split an element's text into several
    // pieces: `<a>x<b/>y</a>` stores "xy" for the outer element, and the child's place between
    // them is not recorded.
    top().text += *resolved;
    at_ = end;
    return {};
  }

  Status read_markup(bool may_declare) {
    const std::string_view rest = in_.substr(at_);
    // The order of the tests matters: comments, CDATA and DOCTYPE must be tried before the general
    // "<!" refusal, and what matches none of the forms is read as a start tag.
    if (rest.starts_with("<?")) return read_processing(may_declare);
    if (rest.starts_with("<!--")) {
      // The search starts after the four opening bytes, so "<!-->" does not close itself with its
      // own dashes.
      return skip_to("-->", at_ + 4, "syntax error: comment not closed: `-->` not found before end of input");
    }
    if (rest.starts_with("<![CDATA[")) {
      const std::size_t end = in_.find("]]>", at_ + 9);
      if (end == std::string_view::npos) {
        return make_error("syntax error: CDATA not closed: `]]>` not found before end of input");
      }
      // CDATA is decoded but its references are not resolved: "&amp;" inside it stays five
      // characters.
      Result<std::string> decoded = decoder_.decode(in_.substr(at_ + 9, end - at_ - 9));
      if (!decoded) return decoded.error();
      if (!charge_import_memory(decoded->size())) return current_import_budget()->error();
      top().text += *decoded;
      at_ = end + 3;
      return {};
    }
    if (rest.size() >= 9 && base::equals_ignoring_ascii_case(rest.substr(0, 9), "<!DOCTYPE")) return skip_doctype();
    if (rest.starts_with("<!")) return make_error("syntax error: unknown or missed symbol in markup");
    if (rest.starts_with("</")) return read_end_tag();
    return read_start_tag();
  }

  Status skip_to(std::string_view closing, std::size_t from, std::string_view message) {
    const std::size_t end = in_.find(closing, from);
    if (end == std::string_view::npos) return make_error(std::string(message));
    at_ = end + closing.size();
    return {};
  }

  Status read_processing(bool may_declare) {
    const std::string_view rest = in_.substr(at_);
    // The sixth byte is needed to tell a declaration from an instruction such as
    // "<?xml-stylesheet", which shares the first five.
    const bool declaration =
        may_declare && rest.size() > 5 && rest.substr(0, 5) == "<?xml" && (is_ascii_space(rest[5]) || rest[5] == '?');
    const std::size_t end = in_.find("?>", at_ + 2);
    if (end == std::string_view::npos) {
      return make_error(declaration ? "syntax error: XML declaration not closed: `?>` not found before end of input"
                                    : "syntax error: processing instruction not closed: `?>` not found before end of input");
    }
    if (declaration && !wide_) {
      const std::string_view body = in_.substr(at_ + 5, end - at_ - 5);
      // Only the first "encoding" is looked at. If "=" or a matching pair of quotes is missing
      // after it, the decoder is left as it was and no error is raised.
      const std::size_t key = body.find("encoding");
      if (key != std::string_view::npos) {
        std::size_t i = key + 8;
        while (i < body.size() && is_ascii_space(body[i])) ++i;
        if (i < body.size() && body[i] == '=') {
          ++i;
          while (i < body.size() && is_ascii_space(body[i])) ++i;
          if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
            const std::size_t close = body.find(body[i], i + 1);
            if (close != std::string_view::npos) decoder_.use_label(body.substr(i + 1, close - i - 1));
          }
        }
      }
    }
    at_ = end + 2;
    return {};
  }

  Status skip_doctype() {
    // Nothing of the DOCTYPE is kept, so an entity declared there is refused on use unless it is
    // predefined or known to HTML.
    const MarkupEnd end = find_markup_end(in_, at_ + 9, /*subset=*/true);
    if (end.close == std::string_view::npos) {
      return make_error("syntax error: DOCTYPE not closed: `>` not found before end of input");
    }
    at_ = end.close + 1;
    return {};
  }

  Status read_end_tag() {
    const std::size_t close = in_.find('>', at_ + 2);
    if (close == std::string_view::npos) {
      return make_error("syntax error: tag not closed: `>` not found before end of input");
    }
    // White space before ">" is allowed, as in "</a >". Leading space is kept, so "</ a>" does not
    // match "a".
    std::string_view found = in_.substr(at_ + 2, close - at_ - 2);
    while (!found.empty() && is_ascii_space(found.back())) found.remove_suffix(1);
    // Must come before the name comparison: the document node's raw name is empty, so "</>" would
    // match it and pop the bottom of the stack.
    if (open_.size() == 1) {
      return make_error(
          fmt::format("ill-formed document: close tag `</{}>` does not match any open tag", base::replace_invalid_utf8(found)));
    }
    // Raw bytes are compared, with prefix and case, so `<x:a></X:a>` is refused although both
    // names reduce to "a".
    if (found != raw_names_.back()) {
      return make_error(fmt::format("ill-formed document: expected `</{}>`, but `</{}>` was found",
                                    base::replace_invalid_utf8(raw_names_.back()), base::replace_invalid_utf8(found)));
    }
    // The element is moved out before its slot is popped; only after the pop does top() mean the
    // parent.
    XmlElement done = std::move(open_.back());
    open_.pop_back();
    raw_names_.pop_back();
    top().children.push_back(std::move(done));
    at_ = close + 1;
    return {};
  }

  Status read_start_tag() {
    // A ">" inside a quoted value must not end the tag. When no end is found, open_quote tells an
    // unclosed value from an unclosed tag.
    const MarkupEnd end = find_markup_end(in_, at_ + 1, /*subset=*/false);
    const std::size_t close = end.close;
    if (close == std::string_view::npos) {
      if (end.open_quote != 0) {
        return make_error(fmt::format(
            "syntax error: attribute value not closed: `{}` not found before end of input", end.open_quote));
      }
      return make_error("syntax error: tag not closed: `>` not found before end of input");
    }
    std::string_view content = in_.substr(at_ + 1, close - at_ - 1);
    // The slash is cut off before the name is measured, so "<br/>" gives "br" and the attribute
    // reader does not meet the slash.
    const bool empty = !content.empty() && content.back() == '/';
    if (empty) content.remove_suffix(1);
    std::size_t name_end = 0;
    while (name_end < content.size() && !is_ascii_space(content[name_end])) ++name_end;
    // The element and its attributes, before they are made.
    if (!charge_import_memory(kTreeNodeCost + content.size())) return current_import_budget()->error();
    XmlElement element;
    element.name = local_name(content.substr(0, name_end));
    if (Status attributes = read_attributes(content, name_end, element); !attributes) return attributes.error();
    at_ = close + 1;
    // An empty element goes straight to its parent and never onto the stack, so it waits for no
    // end tag and skips the depth test.
    if (empty) {
      top().children.push_back(std::move(element));
      return {};
    }
    // The stack also counts the document node: with 512 elements open its size is 513, and a
    // further element with content is refused.
    if (open_.size() > kMaxXmlDepth) {
      return make_error(fmt::format("XML nesting is deeper than {} levels", kMaxXmlDepth));
    }
    open_.push_back(std::move(element));
    // Kept as a view of the input, unreduced, for the comparison in read_end_tag. It is pushed
    // together with the element so that the stacks stay in step.
    raw_names_.push_back(content.substr(0, name_end));
    return {};
  }

  Status read_attributes(std::string_view content, std::size_t from, XmlElement& element) {
    std::vector<std::pair<std::string_view, std::size_t>> seen;  // raw key, position
    std::size_t i = from;
    // Each turn reads one key, "=" and quoted value, with white space allowed around the "=". The
    // only successful exit is reaching the end of the content where a key could start.
    while (true) {
      while (i < content.size() && is_ascii_space(content[i])) ++i;
      if (i >= content.size()) return {};
      const std::size_t key_start = i;
      while (i < content.size() && !is_ascii_space(content[i]) && content[i] != '=') ++i;
      const std::string_view key = content.substr(key_start, i - key_start);
      while (i < content.size() && is_ascii_space(content[i])) ++i;
      if (i >= content.size() || content[i] != '=') {
        return attribute_error(i, "attribute key must be directly followed by `=` or space");
      }
      ++i;
      while (i < content.size() && is_ascii_space(content[i])) ++i;
      if (i >= content.size()) return attribute_error(i, "`=` must be followed by an attribute value");
      const char quote = content[i];
      if (quote != '"' && quote != '\'') {
        return attribute_error(i, "attribute value must be enclosed in `\"` or `'`");
      }
      const std::size_t close = content.find(quote, i + 1);
      if (close == std::string_view::npos) {
        return attribute_error(i, fmt::format("missing closing quote `{}` in attribute value", quote));
      }
      // Duplicates are judged on the raw key, prefix included.
      for (const auto& [earlier, position] : seen) {
        if (earlier == key) {
          return attribute_error(key_start,
                                 fmt::format("duplicated attribute, previous declaration at position {}", position));
        }
      }
      seen.emplace_back(key, key_start);
      Result<std::string> decoded = decoder_.decode(content.substr(i + 1, close - i - 1));
      if (!decoded) return decoded.error();
      Result<std::string> value = resolve_references(*decoded, RefUse::Attribute);
      if (!value) return value.error();
      // Keys that differ only in prefix or case pass the duplicate test but reduce to the same
      // name; the later value then replaces the earlier one.
      element.attributes.insert_or_assign(local_name(key), std::move(value).value());
      // No space is demanded after the closing quote, so `a="1"b="2"` gives two attributes.
      i = close + 1;
    }
  }

  std::string_view in_;
  std::string owned_;
  std::size_t at_ = 0;
  bool wide_ = false;
  Decoder decoder_;
  std::vector<XmlElement> open_;
  // Names as written, one for each entry of open_, viewing the input that in_ refers to.
  std::vector<std::string_view> raw_names_;
};

// Stored names are already lowered; ignoring case lets callers pass theirs in any form.
bool same_name(const XmlElement& element, std::string_view name) {
  return base::equals_ignoring_ascii_case(element.name, name);
}

void collect_descendants(const XmlElement& element, std::string_view name, std::vector<const XmlElement*>& out) {
  for (const XmlElement& child : element.children) {
    // The child is listed before its own descendants, which gives document order, and the walk
    // continues below a match, so nested matches are listed too.
    if (same_name(child, name)) out.push_back(&child);
    collect_descendants(child, name, out);
  }
}

void append_text_content(const XmlElement& element, std::string& out) {
  // All of an element's own text comes before that of its children: `<a>x<b>y</b>z</a>` gives
  // "xzy".
  out += element.text;
  for (const XmlElement& child : element.children) append_text_content(child, out);
}

}  // namespace

// The result holds its own strings, so the input bytes need to live only for this call.
Result<XmlElement> parse_xml_tree(std::string_view document) { return TreeReader(document).read(); }

// The pointers refer to entries of element.children and are lost if that vector changes or the
// tree goes away.
std::vector<const XmlElement*> children_named(const XmlElement& element, std::string_view name) {
  std::vector<const XmlElement*> out;
  for (const XmlElement& child : element.children) {
    if (same_name(child, name)) out.push_back(&child);
  }
  return out;
}

std::vector<const XmlElement*> descendants_named_xml(const XmlElement& element, std::string_view name) {
  std::vector<const XmlElement*> out;
  collect_descendants(element, name, out);
  return out;
}

const XmlElement* first_descendant_named(const XmlElement& element, std::string_view name) {
  for (const XmlElement& child : element.children) {
    // Testing the child before going below it keeps the order of collect_descendants, so this is
    // the first element that function would list.
    if (same_name(child, name)) return &child;
    if (const XmlElement* inner = first_descendant_named(child, name)) return inner;
  }
  return nullptr;
}

std::optional<std::string> child_text_named(const XmlElement& element, std::string_view name) {
  for (const XmlElement& child : element.children) {
    // The first child of that name decides, even when its text is empty: the result is then an
    // empty string, not none.
    if (same_name(child, name)) return std::string(model::trim_white_space(element_text_content(child)));
  }
  return std::nullopt;
}

std::optional<std::string> text_in_encoding(std::string_view bytes, std::string_view label) {
  Decoder decoder;
  decoder.use_label(label);
  Result<std::string> text = decoder.decode(bytes);
  if (!text) return std::nullopt;
  return std::move(text).value();
}

std::optional<std::string> attribute_value(const XmlElement& element, std::string_view name) {
  std::string key;
  // Only case is reduced here. A prefix is not removed, so an attribute written "xlink:href" must
  // be asked for as "href".
  base::push_ascii_lowercase(name, key);
  const auto found = element.attributes.find(key);
  if (found == element.attributes.end()) return std::nullopt;
  return found->second;
}

std::string element_text_content(const XmlElement& element) {
  std::string out;
  append_text_content(element, out);
  return out;
}

}  // namespace norvi::import
