#pragma once

// Import plans written by the tests.

#include <string>
#include <utility>

#include "core/records/import_plan.hpp"

namespace norvi::import::testing {

// A card of a plan with a title and, where given, a body.
inline records::ImportCard card(std::string title, std::string body = "") {
  records::ImportCard made;
  made.title = std::move(title);
  made.body = std::move(body);
  return made;
}

}  // namespace norvi::import::testing
