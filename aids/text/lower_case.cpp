/*
 * Lower-cases through ICU's UTF-16 string; the root locale keeps language-specific rules, such as
 * Turkish dotless i, out of the result.
 */
#include "aids/text/lower_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace norvi::aids {

std::string full_lowercase(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

}  // namespace norvi::aids
