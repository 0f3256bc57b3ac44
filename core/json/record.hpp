#pragma once

// Declaring records, enumerations and unions once; the declaration drives reading on every road
// and writing in every form.
//
//   template <> struct norvi::json::RecordDecl<Card> {
//     static constexpr std::string_view name = "Card";
//     static constexpr auto fields = std::tuple{
//         field("id", &Card::id),                                  // required
//         field("note", &Card::note).optional(),                   // missing or null: absent
//         field("tags", &Card::tags).defaulted(),                  // missing: the initializer
//         field("resolvedAt", &Card::resolved_at).optional().write_null(),
//         field("kind", &Card::kind).defaulted().omit_when(is_kanban),
//     };
//   };
//
// A record is read into a value-initialised T, so a missing defaulted or optional member keeps
// the member's initializer. Members are written in declaration order; an absent std::optional
// member is left out unless declared write_null().
//
//   template <> struct norvi::json::EnumDecl<BoardRole> {
//     static constexpr std::array<std::string_view, 3> names = {"story", "notes", "tasks"};
//     // optional: accepted spellings in message order, when reading takes more than `names`
//     // static constexpr std::array<std::pair<std::string_view, E>, K> accepted = {...};
//   };
//
//   struct TimelineItem : std::variant<TimelineLabel, TimelineCard> { using variant::variant; };
//   template <> struct norvi::json::TaggedDecl<TimelineItem> {
//     static constexpr std::string_view name = "TimelineItem";
//     static constexpr std::string_view tag = "kind";
//     static constexpr std::array<std::string_view, 2> spellings = {"label", "card"};
//     static constexpr std::array<std::string_view, 2> variant_names = {"Label", "Card"};
//   };
//   Alternatives with a RecordDecl are struct variants; the others are variants without members.
//
//   struct FieldValue : std::variant<bool, double, std::string> { using variant::variant; };
//   template <> struct norvi::json::UntaggedDecl<FieldValue> { static constexpr std::string_view name = "FieldValue"; };

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/json/codec.hpp"

namespace norvi::json {

template <class T>
struct RecordDecl;
template <class T>
struct EnumDecl;
template <class T>
struct TaggedDecl;
template <class T>
struct UntaggedDecl;

enum class Presence : std::uint8_t {
  required,   // missing key: "missing field"; left off the array form: "invalid length"
  optional,   // missing key keeps the initializer; the array form still needs its element
  defaulted,  // missing key or left off the array form: the initializer
};

template <class R, class T, class C = Codec<T>>
struct Field {
  using Type = T;
  using CodecType = C;

  std::string_view key;
  T R::*ptr;
  Presence presence = Presence::required;
  std::string_view alias{};  // a second accepted spelling of the key (never written)
  bool null_when_absent = false;
  bool (*omit)(const T&) = nullptr;

  constexpr Field optional() const { return with([](Field& f) { f.presence = Presence::optional; }); }
  constexpr Field defaulted() const { return with([](Field& f) { f.presence = Presence::defaulted; }); }
  // An absent std::optional member is written as null instead of being left out.
  constexpr Field write_null() const { return with([](Field& f) { f.null_when_absent = true; }); }
  // Reading also accepts `second` for this member; giving both is a repeated member.
  constexpr Field also_read_as(std::string_view second) const {
    Field f = *this;
    f.alias = second;
    return f;
  }
  // The member is left out of the written forms when `pred` holds.
  constexpr Field omit_when(bool (*pred)(const T&)) const {
    Field f = *this;
    f.omit = pred;
    return f;
  }

 private:
  template <class Fn>
  constexpr Field with(Fn fn) const {
    Field f = *this;
    fn(f);
    return f;
  }
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view key, T R::*ptr) {
  return Field<R, T>{key, ptr};
}

// A member read and written by another codec than its type's own.
template <class C, class R, class T>
constexpr Field<R, T, C> field_with(std::string_view key, T R::*ptr) {
  return Field<R, T, C>{key, ptr};
}

namespace detail {

template <class T>
concept HasRecordDecl = requires { RecordDecl<T>::fields; };
template <class T>
concept HasEnumDecl = requires { EnumDecl<T>::names; };
template <class T>
concept HasTaggedDecl = requires { TaggedDecl<T>::tag; };
template <class T>
concept HasUntaggedDecl = requires { UntaggedDecl<T>::name; };

template <class T>
constexpr std::size_t field_count = std::tuple_size_v<std::decay_t<decltype(RecordDecl<T>::fields)>>;

template <class T, std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> field_keys(std::index_sequence<I...>) {
  return {std::get<I>(RecordDecl<T>::fields).key...};
}
template <class T, std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> field_aliases(std::index_sequence<I...>) {
  return {std::get<I>(RecordDecl<T>::fields).alias...};
}
template <class T, std::size_t... I>
constexpr std::array<Presence, sizeof...(I)> field_presence(std::index_sequence<I...>) {
  return {std::get<I>(RecordDecl<T>::fields).presence...};
}

template <class T>
struct FieldTable {
  static constexpr std::size_t n = field_count<T>;
  static constexpr auto keys = field_keys<T>(std::make_index_sequence<n>{});
  static constexpr auto aliases = field_aliases<T>(std::make_index_sequence<n>{});
  static constexpr auto presence = field_presence<T>(std::make_index_sequence<n>{});

  // Exact, byte-for-byte key match (length first); n when the key names no member.
  static std::size_t match(std::string_view key) {
    for (std::size_t i = 0; i < n; ++i) {
      if (keys[i].size() == key.size() && keys[i] == key) return i;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!aliases[i].empty() && aliases[i].size() == key.size() && aliases[i] == key) return i;
    }
    return n;
  }
};

template <std::size_t I, class T, class Src>
bool read_field(Src& src, T& out) {
  const auto& f = std::get<I>(RecordDecl<T>::fields);
  using F = std::decay_t<decltype(f)>;
  return F::CodecType::read(src, out.*(f.ptr));
}

template <class T, class Src, std::size_t... I>
bool read_field_at(std::size_t idx, Src& src, T& out, std::index_sequence<I...>) {
  bool ok = false;
  (void)((idx == I ? (ok = read_field<I>(src, out), true) : false) || ...);
  return ok;
}

// Reads a record from an object (members matched by key) or from its array form.
// `expected` is "struct Name" or "struct variant Union::Variant".
template <class T, class Src>
bool read_fields(Src& src, T& out, std::string_view expected) {
  using Table = FieldTable<T>;
  constexpr std::size_t n = Table::n;
  static_assert(n <= 64, "records have at most 64 members");
  constexpr auto seq = std::make_index_sequence<n>{};
  Shape shape = src.begin_struct(expected);
  if (shape == Shape::failed) return false;
  if (shape == Shape::object) {
    typename Src::ObjectCursor cursor(src);
    std::uint64_t seen = 0;
    std::string_view key;
    for (;;) {
      CursorStep r = cursor.next_key(key);
      if (r == CursorStep::failed) return false;
      if (r == CursorStep::end) break;
      std::size_t idx = Table::match(key);
      if (idx == n) {
        if (!cursor.begin_value() || !src.skip_value()) return false;
        continue;
      }
      if ((seen >> idx) & 1u) return src.fail_in_object(duplicate_field(Table::keys[idx]));
      seen |= std::uint64_t{1} << idx;
      if (!cursor.begin_value() || !read_field_at(idx, src, out, seq)) return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!((seen >> i) & 1u) && Table::presence[i] == Presence::required) {
        return src.fail_here(missing_field(Table::keys[i]));
      }
    }
    return true;
  }
  typename Src::ArrayCursor cursor(src);
  for (std::size_t i = 0; i < n; ++i) {
    CursorStep r = cursor.next_element();
    if (r == CursorStep::failed) return false;
    if (r == CursorStep::end) {
      for (std::size_t j = i; j < n; ++j) {
        if (Table::presence[j] != Presence::defaulted) {
          return src.fail_here(invalid_length(j, with_elements(expected, n)));
        }
      }
      return true;
    }
    if (!read_field_at(i, src, out, seq)) return false;
  }
  return cursor.finish(n);
}

template <class Sink, class R, class F>
void write_field(Sink& sink, const R& record, const F& f) {
  const auto& v = record.*(f.ptr);
  if (f.omit && f.omit(v)) return;
  if constexpr (is_optional_v<typename F::Type>) {
    if (!v && !f.null_when_absent) return;
  }
  sink.key(f.key);
  F::CodecType::write(sink, v);
}

// Writes the members of a record in declaration order (inside an object the caller opened).
template <class T, class Sink>
void write_fields(Sink& sink, const T& v) {
  std::apply([&](const auto&... f) { (write_field(sink, v, f), ...); }, RecordDecl<T>::fields);
}

template <class T>
const std::string& struct_expected() {
  static const std::string text = "struct " + std::string(RecordDecl<T>::name);
  return text;
}

// --- enumerations --------------------------------------------------------------------------

// Reads an enumeration's spelling; `idx` is its position in `names`.
bool read_enum_index(TextSrc& src, const std::string_view* names, std::size_t n, std::size_t& idx);
template <bool B>
bool read_enum_index(ValueSrc<B>& src, const std::string_view* names, std::size_t n, std::size_t& idx);

template <class E>
struct EnumTable {
  static constexpr std::size_t n = EnumDecl<E>::names.size();
  static const auto& accepted_names() {
    if constexpr (requires { EnumDecl<E>::accepted; }) {
      static const auto names = [] {
        std::array<std::string_view, EnumDecl<E>::accepted.size()> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = EnumDecl<E>::accepted[i].first;
        return out;
      }();
      return names;
    } else {
      return EnumDecl<E>::names;
    }
  }
  static E value_at(std::size_t accepted_idx) {
    if constexpr (requires { EnumDecl<E>::accepted; }) {
      return EnumDecl<E>::accepted[accepted_idx].second;
    } else {
      return static_cast<E>(accepted_idx);
    }
  }
};

// --- unions --------------------------------------------------------------------------------

template <class... A>
std::variant<A...> variant_base(const std::variant<A...>&);
template <class U>
using VariantBase = decltype(variant_base(std::declval<const U&>()));

bool read_tag_index(TextSrc& src, const std::string_view* spellings, std::size_t n, std::size_t& idx);
template <bool B>
bool read_tag_index(ValueSrc<B>& src, const std::string_view* spellings, std::size_t n, std::size_t& idx);

// The number of array elements a variant without members was given (buffered road).
std::size_t unit_variant_surplus(const BufferedRoad& src);

template <class U>
struct TaggedTable {
  using Base = VariantBase<U>;
  static constexpr std::size_t n = std::variant_size_v<Base>;
  static_assert(TaggedDecl<U>::spellings.size() == n && TaggedDecl<U>::variant_names.size() == n);

  static const std::string& expected() {
    static const std::string text = "internally tagged enum " + std::string(TaggedDecl<U>::name);
    return text;
  }
  static const std::string& variant_expected(std::size_t i) {
    static const auto texts = [] {
      std::array<std::string, n> out;
      for (std::size_t k = 0; k < n; ++k) {
        out[k] = "struct variant " + std::string(TaggedDecl<U>::name) + "::" +
                 std::string(TaggedDecl<U>::variant_names[k]);
      }
      return out;
    }();
    return texts[i];
  }

  template <std::size_t I>
  static bool read_alternative(BufferedRoad& sub, U& out) {
    using A = std::variant_alternative_t<I, Base>;
    A& a = static_cast<Base&>(out).template emplace<I>();
    if constexpr (HasRecordDecl<A>) {
      return read_fields<A>(sub, a, variant_expected(I));
    } else {
      (void)a;
      std::size_t surplus = unit_variant_surplus(sub);
      if (surplus > 0) return sub.fail(invalid_length(surplus, elements_in_sequence(0)));
      return true;
    }
  }
  template <std::size_t... I>
  static bool read_variant(std::size_t idx, BufferedRoad& sub, U& out, std::index_sequence<I...>) {
    bool ok = false;
    (void)((idx == I ? (ok = read_alternative<I>(sub, out), true) : false) || ...);
    return ok;
  }
  static bool read_variant(std::size_t idx, BufferedRoad& sub, U& out) {
    return read_variant(idx, sub, out, std::make_index_sequence<n>{});
  }

  template <class Src>
  static bool read(Src& src, U& out);
};

template <class U>
template <class Src>
bool TaggedTable<U>::read(Src& src, U& out) {
  constexpr std::string_view tag_key = TaggedDecl<U>::tag;
  const std::string_view* spellings = TaggedDecl<U>::spellings.data();
  std::size_t tag = n;
  if constexpr (Src::road == Road::text) {
    // The members other than the tag are held back, in document order, until the object ends.
    int c = src.peek();
    if (c != '{' && c != '[') return c < 0 ? src.fail_peek(kEofValue) : src.fail_invalid_type(expected());
    if (!src.enter(c)) return false;
    Value kept;
    if (c == '{') {
      kept = Value(Object{});
      auto& members = ObjectAccess::members(kept.as_object());
      typename TextSrc::ObjectCursor cursor(src);
      std::string_view key;
      for (;;) {
        CursorStep r = cursor.next_key(key);
        if (r == CursorStep::failed) return false;
        if (r == CursorStep::end) break;
        if (key == tag_key) {
          if (tag != n) return src.fail_in_object(duplicate_field(tag_key));
          if (!cursor.begin_value() || !read_tag_index(src, spellings, n, tag)) return false;
          continue;
        }
        members.emplace_back(std::string(key), Value());
        if (!cursor.begin_value() || !src.parse_value(members.back().second, false)) return false;
      }
      if (tag == n) return src.fail_here(missing_field(tag_key));
    } else {
      kept = Value(Array{});
      typename TextSrc::ArrayCursor cursor(src);
      CursorStep r = cursor.next_element();
      if (r == CursorStep::failed) return false;
      if (r == CursorStep::end) return src.fail_here(missing_field(tag_key));
      if (!read_tag_index(src, spellings, n, tag)) return false;
      Array& items = kept.as_array();
      for (;;) {
        r = cursor.next_element();
        if (r == CursorStep::failed) return false;
        if (r == CursorStep::end) break;
        if (!src.parse_value(items.emplace_back(), false)) return false;
      }
    }
    const char* close = src.pos() - 1;
    BufferedRoad sub(kept);
    if (!read_variant(tag, sub, out)) return src.fail_at(close, sub.failure.message);
    return true;
  } else {
    Shape shape = src.begin_struct(expected());
    if (shape == Shape::failed) return false;
    const Value& self = src.current();
    std::size_t skip_elements = 0;
    if (shape == Shape::object) {
      typename Src::ObjectCursor cursor(src);
      std::string_view key;
      for (;;) {
        CursorStep r = cursor.next_key(key);
        if (r == CursorStep::end) break;
        if (key != tag_key) continue;
        if (tag != n) return src.fail_in_object(duplicate_field(tag_key));
        if (!read_tag_index(src, spellings, n, tag)) return false;
      }
      if (tag == n) return src.fail_here(missing_field(tag_key));
    } else {
      typename Src::ArrayCursor cursor(src);
      if (cursor.next_element() == CursorStep::end) return src.fail_here(missing_field(tag_key));
      if (!read_tag_index(src, spellings, n, tag)) return false;
      skip_elements = 1;
    }
    BufferedRoad sub(self, shape == Shape::object ? tag_key : std::string_view(), skip_elements);
    if (!read_variant(tag, sub, out)) return src.fail(std::move(sub.failure.message));
    return true;
  }
}

template <class U>
struct UntaggedTable {
  using Base = VariantBase<U>;
  static constexpr std::size_t n = std::variant_size_v<Base>;

  template <std::size_t I>
  static bool try_alternative(const BufferedRoad& sub, U& out) {
    using A = std::variant_alternative_t<I, Base>;
    A attempt{};
    BufferedRoad src(sub.current());
    if (!Codec<A>::read(src, attempt)) return false;
    static_cast<Base&>(out).template emplace<I>(std::move(attempt));
    return true;
  }
  template <std::size_t... I>
  static bool try_all(const BufferedRoad& sub, U& out, std::index_sequence<I...>) {
    return (try_alternative<I>(sub, out) || ...);
  }

  template <class Src>
  static bool read(Src& src, U& out) {
    if constexpr (Src::road == Road::text) {
      Value whole;
      if (!src.parse_value(whole, false)) return false;
      if (try_all(BufferedRoad(whole), out, std::make_index_sequence<n>{})) return true;
      return src.fail_last(untagged_mismatch(UntaggedDecl<U>::name));
    } else {
      if (try_all(BufferedRoad(src.current()), out, std::make_index_sequence<n>{})) return true;
      return src.fail(untagged_mismatch(UntaggedDecl<U>::name));
    }
  }
};

// A record as an object of its fields; a writer may write some records itself
// (records::CardFormCache names the ones its reader already holds).
template <class Sink, class T>
void write_record(Sink& sink, const T& v) {
  if constexpr (requires { sink.cached_record(v); }) {
    sink.cached_record(v);
  } else {
    sink.begin_object();
    write_fields(sink, v);
    sink.end_object();
  }
}

}  // namespace detail

template <class T>
  requires detail::HasRecordDecl<T>
struct Codec<T, void> {
  template <class Src>
  static bool read(Src& src, T& out) {
    return detail::read_fields<T>(src, out, detail::struct_expected<T>());
  }
  template <class Sink>
  static void write(Sink& sink, const T& v) {
    detail::write_record(sink, v);
  }
};

template <class E>
  requires detail::HasEnumDecl<E>
struct Codec<E, void> {
  using Table = detail::EnumTable<E>;
  template <class Src>
  static bool read(Src& src, E& out) {
    const auto& names = Table::accepted_names();
    std::size_t idx = 0;
    if (!detail::read_enum_index(src, names.data(), names.size(), idx)) return false;
    out = Table::value_at(idx);
    return true;
  }
  template <class Sink>
  static void write(Sink& sink, E v) {
    sink.string(EnumDecl<E>::names[static_cast<std::size_t>(v)]);
  }
};

template <class U>
  requires detail::HasTaggedDecl<U>
struct Codec<U, void> {
  using Table = detail::TaggedTable<U>;
  template <class Src>
  static bool read(Src& src, U& out) {
    return Table::read(src, out);
  }
  template <class Sink>
  static void write(Sink& sink, const U& v) {
    const auto& base = static_cast<const typename Table::Base&>(v);
    std::visit(
        [&](const auto& alt) {
          using A = std::decay_t<decltype(alt)>;
          sink.begin_object();
          sink.key(TaggedDecl<U>::tag);
          sink.string(TaggedDecl<U>::spellings[base.index()]);
          if constexpr (detail::HasRecordDecl<A>) detail::write_fields(sink, alt);
          sink.end_object();
        },
        base);
  }
};

template <class U>
  requires detail::HasUntaggedDecl<U>
struct Codec<U, void> {
  using Table = detail::UntaggedTable<U>;
  template <class Src>
  static bool read(Src& src, U& out) {
    return Table::read(src, out);
  }
  template <class Sink>
  static void write(Sink& sink, const U& v) {
    std::visit(
        [&](const auto& alt) { Codec<std::decay_t<decltype(alt)>>::write(sink, alt); },
        static_cast<const typename Table::Base&>(v));
  }
};

}  // namespace norvi::json
