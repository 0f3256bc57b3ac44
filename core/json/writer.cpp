/*
 * Turns JSON values into text, and builds in-memory values from the same sequence of calls. Writer
 * appends to one string and keeps a stack of open containers; that stack decides where commas and
 * line breaks go, so begin and end calls must pair up and a value inside an object needs a key
 * call first. ValueBuilder keeps a stack of half-built containers instead and hands a finished one
 * to its parent. String escaping measures first and fills second, and both passes must find the
 * same escapes.
 */
#include "core/json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/json/detail/messages.hpp"
#include "core/json/detail/value_access.hpp"

namespace norvi::json {
namespace {

// For every byte: 0 copied unchanged; otherwise the escape letter, or 'u' for \u00XX.
constexpr std::array<char, 256> make_escape_table() {
  std::array<char, 256> t{};
  // The short escapes have to follow this loop, because they overwrite its 'u' for bytes such as
  // newline. Bytes from 0x80 up stay 0, so multi-byte UTF-8 is copied unchanged.
  for (int c = 0; c < 0x20; ++c) t[c] = 'u';
  t['\b'] = 'b';
  t['\t'] = 't';
  t['\n'] = 'n';
  t['\f'] = 'f';
  t['\r'] = 'r';
  t['"'] = '"';
  t['\\'] = '\\';
  return t;
}
constexpr std::array<char, 256> kEscape = make_escape_table();

}  // namespace

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Whether any of the eight bytes of `word` is one the table escapes: below 0x20, '"' or '\\'.
bool needs_escape(std::uint64_t word) {
  const auto zero_byte = [](std::uint64_t w) { return (w - kOnes) & ~w & kHighs; };
  // The subtraction sets the high bit of a byte below 0x20, and ~word drops bytes that had that
  // bit already, such as those of multi-byte UTF-8. A borrow can also mark the neighbour of a real
  // hit, so the result tells that some byte matches, not which one.
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  return (below_space | zero_byte(word ^ (kOnes * '"')) | zero_byte(word ^ (kOnes * '\\'))) != 0;
}

// How many bytes from `p` on, up to `end`, need no escape, eight at a time while they can.
std::size_t clean_run(const char* p, const char* end) {
  const char* q = p;
  for (; end - q >= 8; q += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, q, 8);
    // The word test does not locate the byte, so the loop below walks this block; it also handles
    // a tail shorter than eight.
    if (needs_escape(word)) break;
  }
  while (q < end && kEscape[static_cast<unsigned char>(*q)] == 0) ++q;
  return static_cast<std::size_t>(q - p);
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  // First the exact length (escapes add one byte, \u00XX five), then one fill; the runs between
  // escapes are passed over and copied whole.
  std::size_t extra = 0;
  for (const char* q = p; q < end;) {
    q += clean_run(q, end);
    if (q == end) break;
    extra += kEscape[static_cast<unsigned char>(*q)] == 'u' ? 5 : 1;
    ++q;
  }
  std::size_t at = out.size();
  // For the three bytes 'a', '"' and 0x01, extra is 1 + 5 and the string grows by 3 + 6 + 2 = 11.
  // `s` must not view `out` itself, since this resize can move the buffer under `p`.
  out.resize(at + s.size() + extra + 2);
  char* dst = out.data() + at;
  *dst++ = '"';
  if (extra == 0) {
    std::memcpy(dst, p, s.size());
    dst += s.size();
  } else {
    while (p < end) {
      const std::size_t run = clean_run(p, end);
      std::memcpy(dst, p, run);
      dst += run;
      p += run;
      if (p == end) break;
      const char e = kEscape[static_cast<unsigned char>(*p)];
      *dst++ = '\\';
      if (e == 'u') {
        static constexpr char hex[] = "0123456789abcdef";
        unsigned char c = static_cast<unsigned char>(*p);
        *dst++ = 'u';
        *dst++ = '0';
        *dst++ = '0';
        *dst++ = hex[c >> 4];
        *dst++ = hex[c & 15];
      } else {
        *dst++ = e;
      }
      ++p;
    }
  }
  *dst = '"';
}

void Writer::newline_indent(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

void Writer::before_value() {
  // Inside an object, key has already written the comma and the indent.
  if (levels_.empty() || !levels_.back().array) return;  // top level, or after a key
  Level& level = levels_.back();
  if (level.has_value) out_.push_back(',');
  if (pretty_) newline_indent(levels_.size());
  level.has_value = true;
}

void Writer::key(std::string_view k) {
  Level& level = levels_.back();
  if (level.has_value) out_.push_back(',');
  if (pretty_) newline_indent(levels_.size());
  level.has_value = true;
  append_json_string(out_, k);
  out_.append(pretty_ ? ": " : ":");
}

void Writer::open(char c) {
  // The parent's comma is settled before the new level goes on the stack; afterwards the bracket
  // would count as an element of its own container.
  before_value();
  out_.push_back(c);
  levels_.push_back({c == '[', false});
}

void Writer::close(char c) {
  // Read before the pop, which discards it. An empty container stays [] or {} even in the pretty
  // layout, and the depth after the pop lines the bracket up with its opening line.
  bool had = levels_.back().has_value;
  levels_.pop_back();
  if (pretty_ && had) newline_indent(levels_.size());
  out_.push_back(c);
}

char* Writer::raw_elements(std::size_t bytes) {
  // Writes only the comma ahead of the first element. The returned pointer is good until out_ next
  // grows.
  before_value();
  const std::size_t at = out_.size();
  out_.resize(at + bytes);
  return out_.data() + at;
}

void Writer::unsigned_int(std::uint64_t v) {
  before_value();
  // The longest result, 18446744073709551615, has 20 digits, so to_chars cannot run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void Writer::signed_int(std::int64_t v) {
  before_value();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

void Writer::floating(double v) {
  before_value();
  detail::append_double(out_, v);
}

void Writer::string(std::string_view s) {
  before_value();
  append_json_string(out_, s);
}

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::null: null(); return;
    case Value::Kind::boolean: boolean(v.as_bool()); return;
    case Value::Kind::unsigned_int: unsigned_int(v.as_unsigned()); return;
    case Value::Kind::signed_int: signed_int(v.as_signed()); return;
    case Value::Kind::floating: floating(v.as_double()); return;
    case Value::Kind::string: string(v.as_string()); return;
    case Value::Kind::array:
      begin_array();
      for (const Value& item : v.as_array()) value(item);
      end_array();
      return;
    case Value::Kind::object:
      begin_object();
      for (const auto& [k, item] : v.as_object()) {
        key(k);
        value(item);
      }
      end_object();
      return;
  }
}

std::string to_compact_text(const Value& v) {
  Writer w(Layout::compact);
  w.value(v);
  return w.take();
}

std::string to_pretty_text(const Value& v) {
  Writer w(Layout::pretty);
  w.value(v);
  return w.take();
}

// The frame takes the waiting key along, because keys inside the container reuse pending_key_.
void ValueBuilder::begin_object() { frames_.push_back({false, std::move(pending_key_), {}, {}}); }
void ValueBuilder::begin_array() { frames_.push_back({true, std::move(pending_key_), {}, {}}); }

void ValueBuilder::end_object() {
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  // Members were collected in call order and may repeat a key, while Object needs ascending unique
  // keys for its lookups and comparison.
  ObjectAccess::normalize(frame.members);
  Object obj;
  ObjectAccess::members(obj) = std::move(frame.members);
  // put files the container under pending_key_, so its own key must be back in place first.
  pending_key_ = std::move(frame.key);
  put(Value(std::move(obj)));
}

void ValueBuilder::end_array() {
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  pending_key_ = std::move(frame.key);
  put(Value(std::move(frame.items)));
}

void ValueBuilder::floating(double v) { put(std::isfinite(v) ? Value(v) : Value()); }

void ValueBuilder::put(Value v) {
  if (frames_.empty()) {
    // A second top-level value replaces the first.
    result_ = std::move(v);
  } else if (frames_.back().array) {
    frames_.back().items.push_back(std::move(v));
  } else {
    frames_.back().members.emplace_back(std::move(pending_key_), std::move(v));
    pending_key_.clear();
  }
}

}  // namespace norvi::json
