/*
 * Turns YAML text into a json::Value and back. Reading runs libyaml's event stream through
 * `Reader`, which keeps a stack of open collections and hands each finished value to the one
 * around it. Writing does not use libyaml: `Writer` appends block-style text call by call, with a
 * stack of frames that holds indentation and what may come next. Both sides limit nesting to
 * kMaxDepth. The reader returns its first failure at once, while the Writer stores its first
 * error, ignores later calls and reports it from `finish`.
 */
#include "core/records/yaml.hpp"

#include <yaml.h>

#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "core/base/utf8.hpp"
#include "core/records/yaml_scalar.hpp"

namespace norvi::yaml {
namespace {

// The number is part of the text, while the checks compare with kMaxDepth, so a change of the
// limit has to touch both.
constexpr std::string_view kTooDeep = "nesting deeper than 127 levels";
constexpr std::string_view kNotUtf8 = "text is not valid UTF-8";
// Keys whose written form is longer go in the explicit "? key" form: a reader looks at most
// 1024 characters ahead for the ":" of an implicit key.
constexpr std::size_t kImplicitKeyLimit = 1000;
// The full form of the `!!str` tag, as libyaml reports it once the shorthand is resolved.
constexpr std::string_view kStrTag = "tag:yaml.org,2002:str";

// --- reading ---------------------------------------------------------------------------------

std::string at_position(std::string_view message, std::size_t line, std::size_t column) {
  return fmt::format("{} at line {} column {}", message, line, column);
}

// libyaml counts lines and columns from 0, and messages count from 1.
std::string at_mark(std::string_view message, const yaml_mark_t& mark) {
  return at_position(message, mark.line + 1, mark.column + 1);
}

// Line and column (in characters, both from 1) of a byte offset.
std::pair<std::size_t, std::size_t> position_of(std::string_view text, std::size_t offset) {
  // An offset past the end is cut to the end, so the position just after the last character is
  // given.
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      ++line;
      column = 1;
    } else if ((b & 0xC0) != 0x80) {
      // Only bytes that start a UTF-8 character move the column; continuation bytes (10xxxxxx) do
      // not. A two-byte "é" thus counts as one column.
      ++column;
    }
  }
  return {line, column};
}

// Builds one value from one text. The parser reads straight from the caller's buffer, so the text
// must outlive the Reader, and copying is disabled because two copies would free the same parser
// memory.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {
    yaml_parser_initialize(&parser_);
    // Setting the encoding stops libyaml from choosing one by the first bytes of the text.
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~Reader() { yaml_parser_delete(&parser_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  Result<json::Value> run() {
    for (;;) {
      yaml_event_t event;
      if (!yaml_parser_parse(&parser_, &event)) return parser_error();
      // Must run before the event is deleted, because scalar values and tags point into the
      // event's memory. The type is saved for the same reason: deletion clears the event.
      std::optional<std::string> failure = take(event);
      const bool end = event.type == YAML_STREAM_END_EVENT;
      yaml_event_delete(&event);
      if (failure) return Error{std::move(*failure)};
      // A text without any document, such as an empty one, never sets a root and reads as null.
      if (end) return root_ ? std::move(*root_) : json::Value();
    }
  }

 private:
  // A collection whose end has not come yet. A sequence fills `items`; a mapping fills `members`,
  // with `key` set from the moment a key is read until its value arrives.
  struct Open {
    bool mapping;
    json::Array items;
    std::vector<json::Object::Member> members;
    std::optional<std::string> key;
  };

  bool awaiting_key() const { return !stack_.empty() && stack_.back().mapping && !stack_.back().key; }

  // Handles one event; answers a failure text.
  std::optional<std::string> take(const yaml_event_t& event) {
    switch (event.type) {
      case YAML_DOCUMENT_START_EVENT:
        if (++documents_ > 1) return at_mark("expected a single YAML document", event.start_mark);
        return std::nullopt;
      case YAML_DOCUMENT_END_EVENT:
        // An implicit end means that no `...` was written, so there is no marker after which text
        // could be lost.
        if (event.data.document_end.implicit) return std::nullopt;
        return text_after_document_end(event.end_mark);
      case YAML_ALIAS_EVENT:
        return at_mark("aliases are not allowed", event.start_mark);
      case YAML_SCALAR_EVENT: {
        const auto& sc = event.data.scalar;
        std::string_view s(reinterpret_cast<const char*>(sc.value), sc.length);
        if (awaiting_key()) {
          // Keys are taken as spelled, without resolving: `1984: x` gives the key "1984", not a
          // number.
          stack_.back().key.emplace(s);
          return std::nullopt;
        }
        deliver(scalar_value(sc.style, reinterpret_cast<const char*>(sc.tag), s));
        return std::nullopt;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT:
        if (awaiting_key()) return at_mark("a mapping key must be a scalar", event.start_mark);
        // Checked before the push, so exactly kMaxDepth collections may be open and the next one
        // fails.
        if (stack_.size() >= kMaxDepth) return at_mark(kTooDeep, event.start_mark);
        stack_.push_back(Open{event.type == YAML_MAPPING_START_EVENT, {}, {}, std::nullopt});
        return std::nullopt;
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: {
        // libyaml pairs each end event with a start, so the stack is not empty here. The entry is
        // popped before `deliver`, which then sees the parent, or an empty stack for the root.
        Open open = std::move(stack_.back());
        stack_.pop_back();
        deliver(open.mapping ? json::Value(json::Object::from_members(std::move(open.members)))
                             : json::Value(std::move(open.items)));
        return std::nullopt;
      }
      default:
        return std::nullopt;
    }
  }

  // Quoted and block scalars are texts, and so is a plain scalar tagged as a text; every other
  // plain scalar resolves by its spelling.
  static json::Value scalar_value(yaml_scalar_style_t style, const char* tag, std::string_view s) {
    // The tag is null when none was written. Other tags have no effect: a plain scalar still
    // resolves by its spelling, and a quoted one stays a text.
    const bool text_tag = tag != nullptr && (std::strcmp(tag, "!") == 0 || tag == kStrTag);
    if (style != YAML_PLAIN_SCALAR_STYLE || text_tag) return json::Value(s);
    return resolve_plain(s).value;
  }

  void deliver(json::Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return;
    }
    Open& top = stack_.back();
    if (top.mapping) {
      // The key is present because `take` stores a scalar as the key whenever one is awaited and
      // refuses collections there. Resetting it makes the next scalar a key again.
      top.members.emplace_back(std::move(*top.key), std::move(v));
      top.key.reset();
    } else {
      top.items.push_back(std::move(v));
    }
  }

  // After the document end marker "..." nothing but blanks may follow: a comment there is no
  // part of the document (a "# Heading" of a card's body below it would be read as one and lost),
  // and any other text starts a second document.
  std::optional<std::string> text_after_document_end(const yaml_mark_t& end) const {
    // The mark counts characters, from after any byte-order mark.
    const std::string_view text = base::without_byte_order_marks(text_);
    std::size_t at = 0;
    // Turns the mark's character count into a byte offset. The count goes up at a character's
    // first byte, so the loop may stop inside a multi-byte character, and the next loop skips the
    // rest of it.
    for (std::size_t chars = 0; at < text.size() && chars < end.index; ++at) {
      if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) ++chars;
    }
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    const std::size_t first = text.find_first_not_of(" \t\r\n", at);
    if (first == std::string_view::npos) return std::nullopt;
    auto [line, column] = position_of(text, first);
    return at_position("text after the document end marker \"...\"", line, column);
  }

  Error parser_error() const {
    std::string problem = parser_.problem ? parser_.problem : "malformed YAML";
    switch (parser_.error) {
      // Reader errors, such as bad UTF-8, carry only a byte offset, so line and column are worked
      // out from the text. Errors from later stages have a mark, and sometimes a context with a
      // second mark.
      case YAML_MEMORY_ERROR:
        return Error{"not enough memory to read the YAML text"};
      case YAML_READER_ERROR: {
        auto [line, column] = position_of(text_, parser_.problem_offset);
        return Error{at_position(problem, line, column)};
      }
      default: {
        std::string message = at_mark(problem, parser_.problem_mark);
        if (parser_.context) message += fmt::format(" ({})", at_mark(parser_.context, parser_.context_mark));
        return Error{std::move(message)};
      }
    }
  }

  yaml_parser_t parser_;
  std::string_view text_;
  std::vector<Open> stack_;
  std::optional<json::Value> root_;
  int documents_ = 0;
};

}  // namespace

Result<json::Value> parse_yaml_value(std::string_view text) { return Reader(text).run(); }

// --- writing ---------------------------------------------------------------------------------

void Writer::fail(std::string message) {
  // Later failures are often consequences of the first, so only the first is kept.
  if (!error_) error_ = Error{std::move(message)};
}

// Puts the output where the next key or dash belongs. A first entry depends on what holds the
// collection: below a key it starts a new indented line, after a dash it stays on that line, and
// at the top it needs nothing. Later entries follow a finished line and only need the indent.
void Writer::begin_entry(Frame& f) {
  if (f.count == 0) {
    switch (f.opener) {
      case Opener::top: break;
      case Opener::mapping_value:
        out_ += '\n';
        out_.append(f.indent, ' ');
        break;
      case Opener::sequence_item: out_ += ' '; break;
    }
  } else {
    out_.append(f.indent, ' ');
  }
  ++f.count;
}

// Each value passes through here before it is written. In a sequence this writes the dash; in a
// mapping `key` has already written the colon, so only the order of calls is checked. False means
// nothing more may be written.
bool Writer::before_node() {
  if (error_) return false;
  if (frames_.empty()) {
    if (done_) fail("the document already has its root value");
    return !error_;
  }
  Frame& f = frames_.back();
  if (f.mapping) {
    if (!f.awaiting_value) fail("a mapping value needs its key first");
    return !error_;
  }
  begin_entry(f);
  out_ += '-';
  return true;
}

// For a collection this runs after its frame is popped, so it marks the parent's key as served, or
// the document as done.
void Writer::after_node() {
  if (frames_.empty()) {
    done_ = true;
  } else if (frames_.back().mapping) {
    frames_.back().awaiting_value = false;
  }
}

// A block scalar's lines stand two columns right of the keys or dashes that hold it.
std::size_t Writer::scalar_indent() const { return frames_.empty() ? 2 : frames_.back().indent + 2; }

void Writer::scalar(std::string_view rendered) {
  if (!before_node()) return;
  // The blank parts the value from the `:` or `-` before it; a root scalar has neither.
  if (!frames_.empty()) out_ += ' ';
  out_.append(rendered);
  out_ += '\n';
  after_node();
}

void Writer::string(std::string_view s) {
  std::string rendered;
  // The text is rendered before the dash is written, so invalid UTF-8 is refused before any output
  // for this item.
  if (!append_text(rendered, s, false, scalar_indent())) return fail(std::string(kNotUtf8));
  scalar(rendered);
}

void Writer::unsigned_int(std::uint64_t v) { scalar(fmt::format("{}", v)); }

void Writer::signed_int(std::int64_t v) { scalar(fmt::format("{}", v)); }

void Writer::floating(double v) {
  std::string rendered;
  append_number(rendered, v);
  scalar(rendered);
}

void Writer::key(std::string_view k) {
  if (error_) return;
  if (frames_.empty() || !frames_.back().mapping) return fail("a key must stand in a mapping");
  Frame& f = frames_.back();
  if (f.awaiting_value) return fail("a mapping key needs a value before the next key");
  std::string rendered;
  if (!append_text(rendered, k, true, 0)) return fail(std::string(kNotUtf8));
  begin_entry(f);
  // Compares bytes of the rendered key, quotes and escapes included. Bytes are never fewer than
  // characters, so a key that passes is within the reader's limit. In the explicit form the `:`
  // goes on the next line, under the `?`, and values then follow as usual.
  if (rendered.size() > kImplicitKeyLimit) {
    out_ += "? ";
    out_ += rendered;
    out_ += '\n';
    out_.append(f.indent, ' ');
  } else {
    out_ += rendered;
  }
  out_ += ':';
  f.awaiting_value = true;
}

// Writes no bracket or line break for the collection, since whether it is empty is known only at
// `close`. The frame remembers the opener so that `begin_entry` can lay out the first entry later.
void Writer::open(bool mapping) {
  if (!before_node()) return;
  if (frames_.size() >= kMaxDepth) return fail(std::string(kTooDeep));
  if (frames_.empty()) {
    frames_.push_back(Frame{mapping, Opener::top, 0});
  } else {
    // The reference is used only to build the new frame, before `push_back` runs; growing the
    // vector may move the frames and leave it dangling.
    const Frame& parent = frames_.back();
    frames_.push_back(
        Frame{mapping, parent.mapping ? Opener::mapping_value : Opener::sequence_item, parent.indent + 2});
  }
}

void Writer::close(bool mapping) {
  if (error_) return;
  if (frames_.empty() || frames_.back().mapping != mapping) {
    return fail(mapping ? "no open mapping to close" : "no open sequence to close");
  }
  const Frame f = frames_.back();
  if (f.awaiting_value) return fail("a mapping key has no value");
  frames_.pop_back();
  // Without entries, nothing has been written since the key or dash, so the empty form goes on
  // that line: `fields: {}`. With entries, the last one has already ended its line.
  if (f.count == 0) {
    if (f.opener != Opener::top) out_ += ' ';
    out_ += mapping ? "{}" : "[]";
    out_ += '\n';
  }
  after_node();
}

void Writer::value(const json::Value& v) {
  using Kind = json::Value::Kind;
  if (error_) return;
  switch (v.kind()) {
    case Kind::null: return null();
    case Kind::boolean: return boolean(v.as_bool());
    case Kind::unsigned_int: return unsigned_int(v.as_unsigned());
    case Kind::signed_int: return signed_int(v.as_signed());
    case Kind::floating: return floating(v.as_double());
    case Kind::string: return string(v.as_string());
    case Kind::array:
      begin_array();
      for (const json::Value& item : v.as_array()) {
        // Once an error is set, such as nesting that is too deep, the loop ends before it goes
        // down again, which also bounds the recursion.
        if (error_) return;
        value(item);
      }
      return end_array();
    case Kind::object:
      begin_object();
      for (const auto& [k, item] : v.as_object()) {
        if (error_) return;
        key(k);
        value(item);
      }
      return end_object();
  }
}

// To be called once, as the last call, because the text is moved out. The error is tested first,
// so a misused Writer names its cause instead of only being incomplete.
Result<std::string> Writer::finish() {
  if (error_) return *error_;
  if (!done_) return Error{"the YAML document is not complete"};
  return std::move(out_);
}

Result<std::string> write_yaml_value(const json::Value& value) {
  Writer w;
  w.value(value);
  return w.finish();
}

}  // namespace norvi::yaml
