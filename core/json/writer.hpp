#pragma once

// The two text forms (compact; pretty with a two-space indent) and the value builder. Records
// are written through their declarations; hand-written writers use the same calls:
// begin_object, key + value, end_object; begin_array, values, end_array.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/value.hpp"

namespace norvi::json {

enum class Layout : std::uint8_t { compact, pretty };

class Writer {
 public:
  explicit Writer(Layout layout = Layout::compact) : pretty_(layout == Layout::pretty) { out_.reserve(128); }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view k);

  void null() { scalar("null"); }
  void boolean(bool b) { scalar(b ? "true" : "false"); }
  void unsigned_int(std::uint64_t v);
  void signed_int(std::int64_t v);
  // Shortest round-trip digits; not-a-number and the infinities as null.
  void floating(double v);
  void string(std::string_view s);
  // A generic value, object members in ascending key order.
  void value(const Value& v);
  // A value already written in the compact layout, appended as it is (compact layout only).
  void raw(std::string_view compact_value) {
    before_value();
    out_.append(compact_value);
  }

  // Room at the end for `bytes` bytes of values already written in the compact layout, the next
  // elements of the open array with a comma between each two (compact layout only). The caller
  // fills every byte of it before the next call; `bytes` is not 0.
  char* raw_elements(std::size_t bytes);

  // Room for `bytes` more without growing.
  void reserve_more(std::size_t bytes) { out_.reserve(out_.size() + bytes); }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void scalar(std::string_view s) {
    before_value();
    out_.append(s);
  }
  void open(char c);
  void close(char c);
  void newline_indent(std::size_t depth);

  std::string out_;
  bool pretty_;
  // One entry per open container: is it an array, has it received a member or element.
  struct Level {
    bool array;
    bool has_value;
  };
  std::vector<Level> levels_;
};

// Builds a generic value through the same calls as Writer.
class ValueBuilder {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view k) { pending_key_.assign(k); }
  void null() { put(Value()); }
  void boolean(bool b) { put(Value(b)); }
  void unsigned_int(std::uint64_t v) { put(Value(v)); }
  void signed_int(std::int64_t v) { put(Value(v)); }
  void floating(double v);
  void string(std::string_view s) { put(Value(s)); }
  void value(const Value& v) { put(v); }

  Value take() { return std::move(result_); }

 private:
  void put(Value v);
  struct Frame {
    bool array;
    std::string key;  // the key the container goes under in its parent
    Array items;
    std::vector<Object::Member> members;
  };
  std::vector<Frame> frames_;
  std::string pending_key_;
  Value result_;
};

// Appends `s` as a JSON string (quotes, backslash and control characters escaped).
void append_json_string(std::string& out, std::string_view s);

std::string to_compact_text(const Value& v);
std::string to_pretty_text(const Value& v);

}  // namespace norvi::json
