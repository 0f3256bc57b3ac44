#pragma once

// The generic JSON value: null, boolean, number (unsigned 64-bit, signed 64-bit or double, kept
// as written), string, array, object. An object holds each key once, ordered by the bytes of
// its keys; a key given twice keeps the later value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/result.hpp"

namespace norvi::json {

class Value;

// Members of an object in ascending byte order of their keys, each key once.
class Object {
 public:
  struct Member;
  using const_iterator = std::vector<Member>::const_iterator;

  Object();
  Object(const Object&);
  Object(Object&&) noexcept;
  Object& operator=(const Object&);
  Object& operator=(Object&&) noexcept;
  ~Object();

  std::size_t size() const;
  bool empty() const;
  const_iterator begin() const;
  const_iterator end() const;

  // The value under `key`, or nullptr.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Sets `key` to `value`, replacing an existing value.
  Value& set(std::string key, Value value);
  // Removes `key`; answers whether it was there.
  bool erase(std::string_view key);

  friend bool operator==(const Object& a, const Object& b);

  // Builds an object from members in any order; of equal keys the later one stays.
  static Object from_members(std::vector<Member> members);

 private:
  friend class ObjectAccess;
  std::vector<Member> members_;
};

using Array = std::vector<Value>;

class Value {
 public:
  enum class Kind : std::uint8_t { null, boolean, unsigned_int, signed_int, floating, string, array, object };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(int v) : Value(static_cast<std::int64_t>(v)) {}
  Value(unsigned v) : data_(static_cast<std::uint64_t>(v)) {}
  // A non-negative signed integer is held as unsigned, as the reader would hold it.
  Value(std::int64_t v);
  Value(std::uint64_t v) : data_(v) {}
  Value(double v) : data_(v) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::null; }
  bool is_bool() const { return kind() == Kind::boolean; }
  bool is_number() const { return kind() >= Kind::unsigned_int && kind() <= Kind::floating; }
  bool is_string() const { return kind() == Kind::string; }
  bool is_array() const { return kind() == Kind::array; }
  bool is_object() const { return kind() == Kind::object; }

  // Accessors; each requires the matching kind.
  bool as_bool() const { return std::get<bool>(data_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
  double as_double() const { return std::get<double>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  std::string& as_string() { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // Any number as a double (integers converted to the nearest double).
  double number_as_double() const;

  // Member of an object value, or nullptr when this is no object or has no such key.
  const Value* find(std::string_view key) const;

  friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

 private:
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data_;
};

struct Object::Member {
  Member(std::string k, Value v) : first(std::move(k)), second(std::move(v)) {}
  std::string first;
  Value second;
  friend bool operator==(const Member&, const Member&) = default;
};

inline Object::Object() = default;
inline Object::Object(const Object&) = default;
inline Object::Object(Object&&) noexcept = default;
inline Object& Object::operator=(const Object&) = default;
inline Object& Object::operator=(Object&&) noexcept = default;
inline Object::~Object() = default;
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline Object::const_iterator Object::begin() const { return members_.begin(); }
inline Object::const_iterator Object::end() const { return members_.end(); }

// Parses one JSON document into a value. Both read the same grammar; the bytes of every string
// must be valid UTF-8. Errors carry " at line L column C".
Result<Value> parse_json_value(std::string_view text);
Result<Value> parse_json_value_bytes(const void* data, std::size_t size);

// The text of a string value, else "invalid type: <found>, expected a string" (no position).
Result<std::string> string_from_json_value(const Value& value);
Result<std::string> string_from_json_value(Value&& value);

// An array of strings in list order.
Value string_array_value(const std::vector<std::string>& items);

}  // namespace norvi::json
