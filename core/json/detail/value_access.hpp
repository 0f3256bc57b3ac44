#pragma once

// Access to the members of an Object for the readers, which build objects in place.

#include <vector>

#include "core/json/value.hpp"

namespace norvi::json {

class ObjectAccess {
 public:
  static std::vector<Object::Member>& members(Object& o) { return o.members_; }
  static const std::vector<Object::Member>& members(const Object& o) { return o.members_; }
  // Orders members by key (stable), keeping the later of equal keys.
  static void normalize(std::vector<Object::Member>& members);
};

}  // namespace norvi::json
