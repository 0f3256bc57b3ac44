#pragma once

// The TypeScript types of the JSON the codecs write and read, from the same declarations
// (core/json/record.hpp). A record, enumeration or union becomes one exported declaration
// under its declared name; scalars, lists, maps and optional values are written in place.
//
//   json::TsDeclarations types;
//   types.type<records::WorkspaceState>(json::TsForm::written);  // "WorkspaceState"
//   types.type<std::vector<model::BoardRole>>(json::TsForm::read);  // "BoardRole[]"
//   types.text();  // "export type WorkspaceState =\n  | { kind: 'no-project-open' }\n ..."
//
// The written form is what the native side writes (answers, event payloads); the read form is
// what its readers take, which is more where a member may be left out or a spelling is accepted
// beside the written one. A read form equal to the written form shares its name; one that
// differs is declared again as "<Name>Input". Enumerations are their spellings in place.
//
// A codec of its own that writes the shape of a declared type says so with `using Shape = X;`
// (a type with no description of its own is `unknown`); a shape no declaration gives is a
// specialisation of `TsType`.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/record.hpp"

namespace norvi::json {

enum class TsForm : std::uint8_t { written, read };

class TsDeclarations;

// The TypeScript type of T's JSON in one form.
template <class T, class Enable = void>
struct TsType;

// One member of a record's TypeScript body.
struct TsMember {
  std::string_view key;
  std::string type;
  bool may_be_left_out = false;
};

class TsDeclarations {
 public:
  template <class T>
  std::string type(TsForm form) {
    return TsType<T>::describe(*this, form);
  }

  // The name of T's declaration in `form`. The first time, `body()` gives the declaration's
  // right-hand side ("{ ... }" for an interface, a union otherwise); a type reached again while
  // its body is being made (a tree) is answered its name at once.
  template <class T, class Body>
  std::string named(std::string_view name, TsForm form, Body&& body) {
    const Key key{&type_key<T>, form};
    if (auto found = names_.find(key); found != names_.end()) return found->second;
    if (form == TsForm::read) {
      const std::string written = named<T>(name, TsForm::written, body);
      const std::size_t at = begin(key, std::string(name) + "Input");
      std::string declaration = body(TsForm::read);
      return finish(at, std::move(declaration), written);
    }
    const std::size_t at = begin(key, std::string(name));
    std::string declaration = body(TsForm::written);
    return finish(at, std::move(declaration), std::string());
  }

  // Every declaration reached, in the order first reached, exported.
  std::string text() const;

  // "key: type;" members as an interface body, keys quoted where they are no identifiers.
  static std::string object_body(const std::vector<TsMember>& members, std::string_view indent);
  // A single-quoted TypeScript string.
  static std::string quote(std::string_view text);

 private:
  template <class T>
  static constexpr char type_key = 0;

  using Key = std::pair<const void*, TsForm>;
  struct Entry {
    std::string name;
    std::string declaration;
    std::string written;  // for a read form, the written form's name
    bool dropped = false;
  };

  std::size_t begin(const Key& key, std::string wanted);
  std::string finish(std::size_t at, std::string declaration, const std::string& written);

  std::map<Key, std::string> names_;
  std::set<std::string> taken_;
  std::vector<Entry> entries_;
  std::map<std::string, std::string> same_as_;  // read names whose form is the written one
};

namespace detail {

template <class T>
concept HasCodecShape = requires { typename Codec<T>::Shape; };

template <class C>
concept HasShape = requires { typename C::Shape; };

template <class T>
inline constexpr bool is_vector_v = false;
template <class T>
inline constexpr bool is_vector_v<std::vector<T>> = true;

template <class T>
concept MapCoded = requires { typename T::mapped_type; } && std::is_base_of_v<MapCodec<T>, Codec<T>>;

// An element or member type inside another: a union in parentheses.
inline std::string ts_grouped(std::string type) {
  return type.find(" | ") == std::string::npos ? type : "(" + type + ")";
}

// The type a member's codec writes and reads: its own type's, or the shape its codec names.
template <class F>
std::string ts_member_type(TsDeclarations& types, TsForm form) {
  using T = typename F::Type;
  using C = typename F::CodecType;
  if constexpr (std::is_same_v<C, Codec<T>>) {
    return types.type<T>(form);
  } else if constexpr (HasShape<C>) {
    return types.type<typename C::Shape>(form);
  } else {
    return "unknown";
  }
}

template <class F>
TsMember ts_member(const F& f, TsDeclarations& types, TsForm form) {
  using T = typename F::Type;
  TsMember member{f.key, {}, false};
  if (form == TsForm::written) {
    // An absent optional member is left out unless written as null.
    if constexpr (is_optional_v<T>) {
      using Inner = typename T::value_type;
      if (!f.null_when_absent && std::is_same_v<typename F::CodecType, Codec<T>>) {
        member.type = types.type<Inner>(form);
        member.may_be_left_out = true;
        return member;
      }
    }
    member.type = ts_member_type<F>(types, form);
    member.may_be_left_out = f.omit != nullptr;
  } else {
    member.type = ts_member_type<F>(types, form);
    member.may_be_left_out = f.presence != Presence::required;
  }
  return member;
}

template <class R>
std::vector<TsMember> ts_members(TsDeclarations& types, TsForm form) {
  return std::apply([&](const auto&... f) { return std::vector<TsMember>{ts_member(f, types, form)...}; },
                    RecordDecl<R>::fields);
}

template <class E>
std::string ts_enum(TsForm form) {
  std::string out;
  auto add = [&](std::string_view spelling) {
    const std::string quoted = TsDeclarations::quote(spelling);
    if (out.find(quoted) != std::string::npos) return;  // an accepted spelling of a name already given
    out += (out.empty() ? "" : " | ") + quoted;
  };
  if constexpr (requires { EnumDecl<E>::accepted; }) {
    if (form == TsForm::read) {
      for (const auto& [spelling, value] : EnumDecl<E>::accepted) add(spelling);
      return out;
    }
  }
  for (std::string_view name : EnumDecl<E>::names) add(name);
  return out;
}

template <class U, std::size_t I>
std::string ts_tagged_alternative(TsDeclarations& types, TsForm form) {
  using A = std::variant_alternative_t<I, VariantBase<U>>;
  std::vector<TsMember> members{
      {TaggedDecl<U>::tag, TsDeclarations::quote(TaggedDecl<U>::spellings[I]), false}};
  if constexpr (HasRecordDecl<A>) {
    for (TsMember& m : ts_members<A>(types, form)) members.push_back(std::move(m));
  }
  return "\n  | " + TsDeclarations::object_body(members, "");
}

template <class U, std::size_t... I>
std::string ts_tagged(TsDeclarations& types, TsForm form, std::index_sequence<I...>) {
  return (ts_tagged_alternative<U, I>(types, form) + ...);
}

template <class U, std::size_t... I>
std::string ts_untagged(TsDeclarations& types, TsForm form, std::index_sequence<I...>) {
  std::string out;
  ((out += (I ? " | " : "") + types.type<std::variant_alternative_t<I, VariantBase<U>>>(form)), ...);
  return out;
}

}  // namespace detail

template <class T, class Enable>
struct TsType {
  static std::string describe(TsDeclarations& types, TsForm form) {
    using namespace detail;
    if constexpr (HasCodecShape<T>) {
      return types.type<typename Codec<T>::Shape>(form);
    } else if constexpr (HasRecordDecl<T>) {
      return types.named<T>(RecordDecl<T>::name, form, [&types](TsForm f) {
        return TsDeclarations::object_body(ts_members<T>(types, f), "  ");
      });
    } else if constexpr (HasEnumDecl<T>) {
      // An enumeration is its spellings in place.
      return ts_enum<T>(form);
    } else if constexpr (HasTaggedDecl<T>) {
      return types.named<T>(TaggedDecl<T>::name, form, [&types](TsForm f) {
        return ts_tagged<T>(types, f, std::make_index_sequence<std::variant_size_v<VariantBase<T>>>{});
      });
    } else if constexpr (HasUntaggedDecl<T>) {
      return types.named<T>(UntaggedDecl<T>::name, form, [&types](TsForm f) {
        return ts_untagged<T>(types, f, std::make_index_sequence<std::variant_size_v<VariantBase<T>>>{});
      });
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, base::SharedText>) {
      return "string";
    } else if constexpr (std::is_same_v<T, bool>) {
      return "boolean";
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T> || std::is_same_v<T, Usize>) {
      return "number";
    } else if constexpr (is_optional_v<T>) {
      return types.type<typename T::value_type>(form) + " | null";
    } else if constexpr (is_vector_v<T>) {
      return ts_grouped(types.type<typename T::value_type>(form)) + "[]";
    } else if constexpr (MapCoded<T>) {
      return "Record<string, " + types.type<typename T::mapped_type>(form) + ">";
    } else if constexpr (std::is_same_v<T, Object>) {
      return "Record<string, unknown>";
    } else {
      return "unknown";  // any JSON value, or a codec that says nothing of its shape
    }
  }
};

}  // namespace norvi::json
