#pragma once

// How each C++ type is read from the three roads and written to the two text forms and to a
// value. `Codec<T>` is specialised for the scalar, list, map and value types here, and for
// records, enumerations and unions by their declarations (core/json/record.hpp).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/shared_text.hpp"
#include "core/json/detail/messages.hpp"
#include "core/json/detail/text_src.hpp"
#include "core/json/detail/value_src.hpp"
#include "core/json/value.hpp"

namespace norvi::json {

template <class T, class Enable = void>
struct Codec;  // not declared for T

// An unsigned 64-bit position or offset, named "usize" in messages.
struct Usize {
  std::uint64_t value = 0;
  friend bool operator==(const Usize&, const Usize&) = default;
};

namespace detail {

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

// Reservation for a list whose length is known ahead: never more than 1 MiB of elements.
template <class T>
std::size_t cautious_reserve(std::size_t hint) {
  constexpr std::size_t cap = (1u << 20) / (sizeof(T) ? sizeof(T) : 1);
  return hint < cap ? hint : cap;
}

template <class Src>
std::size_t list_size_hint(typename Src::ArrayCursor& cursor) {
  if constexpr (Src::road == Road::text) {
    return 0;
  } else {
    return cursor.size_hint();
  }
}

template <class Int>
struct IntName;
template <> struct IntName<std::uint8_t> { static constexpr std::string_view name = "u8"; };
template <> struct IntName<std::uint16_t> { static constexpr std::string_view name = "u16"; };
template <> struct IntName<std::uint32_t> { static constexpr std::string_view name = "u32"; };
template <> struct IntName<std::uint64_t> { static constexpr std::string_view name = "u64"; };
template <> struct IntName<std::int32_t> { static constexpr std::string_view name = "i32"; };
template <> struct IntName<std::int64_t> { static constexpr std::string_view name = "i64"; };

// Reads an integer of the width of Int; `name` is the width's name in messages.
template <class Int, class Src>
bool read_integer(Src& src, Int& out, std::string_view name) {
  Number n;
  if (!src.expect_number(n, name)) return false;
  switch (n.kind) {
    case Number::Kind::unsigned_int:
      if (n.u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
        return src.fail_here(invalid_value(found_number(n), name));
      }
      out = static_cast<Int>(n.u);
      return true;
    case Number::Kind::signed_int:
      if constexpr (std::is_signed_v<Int>) {
        if (n.i >= static_cast<std::int64_t>(std::numeric_limits<Int>::min())) {
          out = static_cast<Int>(n.i);
          return true;
        }
      }
      return src.fail_here(invalid_value(found_number(n), name));
    case Number::Kind::floating:
      break;
  }
  return src.fail_here(invalid_type(found_number(n), name));
}

}  // namespace detail

// --- scalars ---------------------------------------------------------------------------------

template <>
struct Codec<std::string> {
  template <class Src>
  static bool read(Src& src, std::string& out) {
    return src.expect_string(out, "a string");
  }
  template <class Sink>
  static void write(Sink& sink, const std::string& v) {
    sink.string(v);
  }
};

template <>
struct Codec<base::SharedText> {
  template <class Src>
  static bool read(Src& src, base::SharedText& out) {
    std::string text;
    if (!src.expect_string(text, "a string")) return false;
    out = std::move(text);
    return true;
  }
  template <class Sink>
  static void write(Sink& sink, const base::SharedText& v) {
    sink.string(v.str());
  }
};

template <>
struct Codec<bool> {
  template <class Src>
  static bool read(Src& src, bool& out) {
    return src.expect_bool(out, "a boolean");
  }
  template <class Sink>
  static void write(Sink& sink, bool v) {
    sink.boolean(v);
  }
};

template <class Int>
struct Codec<Int, std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, bool>>> {
  template <class Src>
  static bool read(Src& src, Int& out) {
    return detail::read_integer(src, out, detail::IntName<Int>::name);
  }
  template <class Sink>
  static void write(Sink& sink, Int v) {
    if constexpr (std::is_signed_v<Int>) {
      sink.signed_int(v);
    } else {
      sink.unsigned_int(v);
    }
  }
};

template <>
struct Codec<Usize> {
  template <class Src>
  static bool read(Src& src, Usize& out) {
    return detail::read_integer(src, out.value, "usize");
  }
  template <class Sink>
  static void write(Sink& sink, Usize v) {
    sink.unsigned_int(v.value);
  }
};

template <>
struct Codec<double> {
  template <class Src>
  static bool read(Src& src, double& out) {
    detail::Number n;
    if (!src.expect_number(n, "f64")) return false;
    switch (n.kind) {
      case detail::Number::Kind::unsigned_int: out = static_cast<double>(n.u); break;
      case detail::Number::Kind::signed_int: out = static_cast<double>(n.i); break;
      case detail::Number::Kind::floating: out = n.f; break;
    }
    return true;
  }
  template <class Sink>
  static void write(Sink& sink, double v) {
    sink.floating(v);
  }
};

// Any JSON value, kept as given.
template <>
struct Codec<Value> {
  template <class Src>
  static bool read(Src& src, Value& out) {
    if constexpr (Src::road == detail::Road::text) {
      return src.parse_value(out, true);
    } else if constexpr (Src::road == detail::Road::value) {
      out = src.current();
      return true;
    } else {
      out = normalized_copy(src.current());
      return true;
    }
  }
  template <class Sink>
  static void write(Sink& sink, const Value& v) {
    sink.value(v);
  }
  // A copy whose objects are ordered by key with the later of equal keys kept.
  static Value normalized_copy(const Value& v);
};

// --- optional, lists, maps -------------------------------------------------------------------

// null (and, in a record, a missing key) is the absent value.
template <class T>
struct Codec<std::optional<T>> {
  template <class Src>
  static bool read(Src& src, std::optional<T>& out) {
    int null = src.take_null();
    if (null < 0) return false;
    if (null > 0) {
      out.reset();
      return true;
    }
    return Codec<T>::read(src, out.emplace());
  }
  template <class Sink>
  static void write(Sink& sink, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(sink, *v);
    } else {
      sink.null();
    }
  }
};

// A value held by a shared pointer to a constant: written as the value (null for none), read
// into a value of its own.
template <class T>
struct Codec<std::shared_ptr<const T>> {
  using Shape = T;
  template <class Src>
  static bool read(Src& src, std::shared_ptr<const T>& out) {
    auto value = std::make_shared<T>();
    if (!Codec<T>::read(src, *value)) return false;
    out = std::move(value);
    return true;
  }
  template <class Sink>
  static void write(Sink& sink, const std::shared_ptr<const T>& v) {
    if (v) {
      Codec<T>::write(sink, *v);
    } else {
      sink.null();
    }
  }
};

template <class T>
struct Codec<std::vector<T>> {
  template <class Src>
  static bool read(Src& src, std::vector<T>& out) {
    if (!src.begin_seq("a sequence")) return false;
    typename Src::ArrayCursor cursor(src);
    out.clear();
    out.reserve(detail::cautious_reserve<T>(detail::list_size_hint<Src>(cursor)));
    for (;;) {
      detail::CursorStep r = cursor.next_element();
      if (r == detail::CursorStep::failed) return false;
      if (r == detail::CursorStep::end) return true;
      if (!Codec<T>::read(src, out.emplace_back())) return false;
    }
  }
  template <class Sink>
  static void write(Sink& sink, const std::vector<T>& v) {
    sink.begin_array();
    for (const T& item : v) Codec<T>::write(sink, item);
    sink.end_array();
  }
};

namespace detail {

// Objects with free keys: every key accepted, a key given twice keeps the later value.
template <class MapT>
struct MapCodec {
  using Mapped = typename MapT::mapped_type;
  template <class Src>
  static bool read(Src& src, MapT& out) {
    if (!src.begin_map("a map")) return false;
    typename Src::ObjectCursor cursor(src);
    out.clear();
    std::string_view key;
    for (;;) {
      CursorStep r = cursor.next_key(key);
      if (r == CursorStep::failed) return false;
      if (r == CursorStep::end) return true;
      std::string owned(key);
      if (!cursor.begin_value()) return false;
      Mapped value{};
      if (!Codec<Mapped>::read(src, value)) return false;
      out.insert_or_assign(std::move(owned), std::move(value));
    }
  }
  template <class Sink>
  static void write(Sink& sink, const MapT& v) {
    sink.begin_object();
    for (const auto& [key, value] : v) {
      sink.key(key);
      Codec<Mapped>::write(sink, value);
    }
    sink.end_object();
  }
};

}  // namespace detail

// Sorted map: written in ascending byte order of its keys.
template <class T>
struct Codec<std::map<std::string, T>> : detail::MapCodec<std::map<std::string, T>> {};

// Hash map: written in its own iteration order, which nothing may rely on.
template <class T>
struct Codec<std::unordered_map<std::string, T>> : detail::MapCodec<std::unordered_map<std::string, T>> {};

// Objects of free values (any JSON value under any key).
template <>
struct Codec<Object> {
  template <class Src>
  static bool read(Src& src, Object& out) {
    if constexpr (Src::road == detail::Road::value) {
      if (!src.begin_map("a map")) return false;
      out = src.current().as_object();
      return true;
    } else {
      if constexpr (Src::road == detail::Road::text) {
        if (src.peek() != '{') return src.begin_map("a map");
      } else {
        if (!src.begin_map("a map")) return false;
      }
      Value v;
      if (!Codec<Value>::read(src, v)) return false;
      out = std::move(v.as_object());
      return true;
    }
  }
  template <class Sink>
  static void write(Sink& sink, const Object& v) {
    sink.begin_object();
    for (const auto& [key, value] : v) {
      sink.key(key);
      sink.value(value);
    }
    sink.end_object();
  }
};

}  // namespace norvi::json
