/*
 * Keeps the one empty string that str() refers to when a holder has no text.
 */
#include "core/base/shared_text.hpp"

#include <ostream>

namespace norvi::base {

const std::string& SharedText::empty_text() noexcept {
  static const std::string empty;
  return empty;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.str(); }

}  // namespace norvi::base
