#pragma once

// The kinds of field an author can create, apart from the field catalogue's records so that the
// list's readers (the field rules, the web UI's declaration) alone include it.

#include <array>
#include <string_view>

#include "core/model/fields.hpp"

namespace norvi::model {

// A kind of field an author can create, with the name the project settings offer it under.
struct CreatableFieldKind {
  FieldKind::Type type;
  std::string_view name;
};

// The kinds `Project::create_field` accepts, in the order the project settings list them.
inline constexpr std::array<CreatableFieldKind, 3> kCreatableFieldKinds{{
    {FieldKind::Type::Text, "Text"},
    {FieldKind::Type::Flag, "Flag"},
    {FieldKind::Type::List, "List"},
}};

}  // namespace norvi::model
