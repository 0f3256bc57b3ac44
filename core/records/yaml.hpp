#pragma once

// YAML text of card front matter, to and from generic JSON values.
//
// Reading resolves scalars by our own rules (see yaml_scalar.hpp): quoted and block scalars are
// always texts; plain scalars may be null, booleans or numbers. Mappings become objects (keys
// are taken as texts, a key given twice keeps its later value), sequences become arrays.
// Aliases are refused and nesting is capped, so untrusted text costs bounded work.
//
// Writing goes through `Writer`, which takes the same calls as the JSON writers
// (begin_object, key, value..., end_object; begin_array, values, end_array), so a record
// declared for the JSON record framework is written as YAML with `json::Codec<T>::write`.
// Members come in the order the caller gives them; every text the writer produces reads back
// as the same value, and no written line reads as a "---" fence.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "core/json/value.hpp"

namespace norvi::yaml {

// At most this many mappings and sequences may be open at once, in reading and in writing.
inline constexpr std::size_t kMaxDepth = 127;

// Parses one YAML document into a value. An empty document (nothing but blanks and comments)
// is null. Errors name what is wrong and, where the text gives one, " at line L column C".
Result<json::Value> parse_yaml_value(std::string_view text);

// Block-style YAML writer. Every call after the first failure does nothing; `finish` answers
// that failure. The text is complete once the outermost node is closed (or written, for a
// scalar): `finish` then answers it, ending in one line feed.
class Writer {
 public:
  Writer() = default;

  void begin_object() { open(true); }
  void end_object() { close(true); }
  void begin_array() { open(false); }
  void end_array() { close(false); }
  void key(std::string_view k);

  void null() { scalar("null"); }
  void boolean(bool b) { scalar(b ? "true" : "false"); }
  void unsigned_int(std::uint64_t v);
  void signed_int(std::int64_t v);
  // In the layout of append_number (yaml_scalar.hpp): "3.0", "1e16", ".nan", "-.inf".
  void floating(double v);
  void string(std::string_view s);
  // Any value; object members in ascending key order.
  void value(const json::Value& v);

  bool ok() const { return !error_; }
  // The document's text, or the first failure (also when the document is not complete).
  Result<std::string> finish();

 private:
  enum class Opener : std::uint8_t { top, mapping_value, sequence_item };
  struct Frame {
    bool mapping;
    Opener opener;
    std::size_t indent;  // column of the keys or dashes
    std::size_t count = 0;
    bool awaiting_value = false;  // a key was written, its value not yet
  };

  // Places the next node (the dash of a sequence item); false after a failure.
  bool before_node();
  void after_node();
  void scalar(std::string_view rendered);
  void open(bool mapping);
  void close(bool mapping);
  void begin_entry(Frame& f);
  std::size_t scalar_indent() const;
  void fail(std::string message);

  std::string out_;
  std::vector<Frame> frames_;
  bool done_ = false;
  std::optional<Error> error_;
};

// The whole value as one YAML document.
Result<std::string> write_yaml_value(const json::Value& value);

}  // namespace norvi::yaml
