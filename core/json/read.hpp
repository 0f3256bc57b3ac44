#pragma once

// Entry points: a declared type read from JSON text, JSON bytes or a generic value, and written
// in the compact or pretty text form or as a value.
//
// Text and bytes follow one grammar (the bytes of every string must be valid UTF-8); their
// errors end with " at line L column C". Reading from a value visits object members in key order
// and reports no position.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/json/codec.hpp"
#include "core/json/record.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/json/writer.hpp"

namespace norvi::json {

template <class T>
Result<T> from_text(std::string_view text) {
  detail::TextSrc src(text);
  T out{};
  if (!Codec<T>::read(src, out) || !src.finish_document()) return make_error(src.failure.text());
  return out;
}

template <class T>
Result<T> from_bytes(std::span<const std::uint8_t> bytes) {
  return from_text<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

template <class T>
Result<T> from_value(const Value& value) {
  detail::ValueRoad src(value);
  T out{};
  if (!Codec<T>::read(src, out)) return make_error(std::move(src.failure.message));
  return out;
}

template <class T>
void write(Writer& writer, const T& v) {
  Codec<T>::write(writer, v);
}

template <class T>
std::string to_compact(const T& v) {
  Writer w(Layout::compact);
  Codec<T>::write(w, v);
  return w.take();
}

template <class T>
std::string to_pretty(const T& v) {
  Writer w(Layout::pretty);
  Codec<T>::write(w, v);
  return w.take();
}

template <class T>
Value to_value(const T& v) {
  ValueBuilder b;
  Codec<T>::write(b, v);
  return b.take();
}

}  // namespace norvi::json
