#pragma once

// Small helpers shared by the project-file records.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/read.hpp"
#include "core/json/record.hpp"
#include "core/json/writer.hpp"

namespace norvi::records {

// The member of a declared record that a key names (its position in declaration order), or
// nothing when the record skips the key.
template <class T>
std::optional<std::size_t> declared_field_key(std::string_view key) {
  using Table = json::detail::FieldTable<T>;
  std::size_t idx = Table::match(key);
  if (idx == Table::n) return std::nullopt;
  return idx;
}

// Appends a declared record's members in declaration order, taken from `source`, whose type
// holds the members that the declaration points at (a model record a file record derives
// from, for instance).
template <class Decl, class Sink, class Source>
void write_declared_fields(Sink& sink, const Source& source) {
  std::apply([&](const auto&... f) { (json::detail::write_field(sink, source, f), ...); },
             json::RecordDecl<Decl>::fields);
}

// A member held as the model's type but read and written by the file record `Dto` that derives
// from it (the file's keys, defaults and omissions).
template <class Dto>
struct AsFileRecord {
  using Shape = Dto;
  template <class Src, class Model>
  static bool read(Src& src, Model& out) {
    Dto dto{};
    if (!json::Codec<Dto>::read(src, dto)) return false;
    out = std::move(static_cast<Model&>(dto));
    return true;
  }
  template <class Sink, class Model>
  static void write(Sink& sink, const Model& v) {
    sink.begin_object();
    write_declared_fields<Dto>(sink, v);
    sink.end_object();
  }
};

}  // namespace norvi::records
