#include "aids/text/file_stems.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "core/base/text.hpp"
#include "core/base/file_name_length.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::aids {

namespace {

// The part of a name a reserved device name would be: up to its first dot, without the spaces
// before that dot.
std::string_view device_part(std::string_view name) {
  std::string_view part = name.substr(0, name.find('.'));
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  return part;
}

}  // namespace

bool refused_in_file_names(char32_t c) {
  constexpr std::string_view kRefused = "<>:\"/\\|?*";
  if (c < 0x80 && kRefused.find(static_cast<char>(c)) != std::string_view::npos) return true;
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool reserved_device_name(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kDevices{"con", "prn", "aux", "nul", "conin$", "conout$"};
  const std::string part = base::ascii_lower(device_part(name));
  if (std::find(kDevices.begin(), kDevices.end(), part) != kDevices.end()) return true;
  if (!part.starts_with("com") && !part.starts_with("lpt")) return false;
  const std::string_view number = std::string_view(part).substr(3);
  // A digit, or superscript one, two or three (U+00B9, U+00B2, U+00B3).
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xc2\xb9" ||
         number == "\xc2\xb2" || number == "\xc2\xb3";
}

std::string off_device_names(std::string name, std::string_view mark) {
  if (reserved_device_name(name)) name.insert(device_part(name).size(), mark);
  return name;
}

std::string portable_file_name_from(std::string_view given) {
  std::string name;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(given.data());
  const auto length = static_cast<std::int32_t>(given.size());
  for (std::int32_t at = 0; at < length;) {
    const std::int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0 || refused_in_file_names(static_cast<char32_t>(c))) {
      name.push_back('_');
    } else {
      name.append(given.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    }
  }
  if (name.find_first_not_of('.') == std::string::npos) return {};
  // Windows drops the dots and spaces that end a name, which then names another file.
  name.erase(name.find_last_not_of(". ") + 1);
  return off_device_names(std::move(name), "_");
}

bool portable_file_name(std::string_view name) {
  return !name.empty() && name.size() <= base::kFileNameBytes && portable_file_name_from(name) == name;
}

std::string sanitize_file_stem(std::string_view title) {
  constexpr std::size_t kMaxChars = 64;
  std::string stem;
  std::size_t chars = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(title.data());
  const auto length = static_cast<std::int32_t>(title.size());
  for (std::int32_t at = 0; at < length && chars < kMaxChars;) {
    const std::int32_t start = at;
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) continue;  // a malformed byte sequence holds no character worth keeping
    if (model::is_white_space(static_cast<char32_t>(c)) || c == '-') {
      if (!stem.empty() && stem.back() != '-') {
        stem.push_back('-');
        ++chars;
      }
      continue;
    }
    if (refused_in_file_names(static_cast<char32_t>(c))) continue;
    stem.append(title.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    ++chars;
  }
  // Room for the longest extension the store gives the file (".json"), within one file name.
  constexpr std::size_t kExtensionRoom = std::string_view(".json").size();
  stem.resize(base::stem_fitting(stem, kExtensionRoom).size());
  // Trimmed of dashes and dots, and of the beginnings of other programs' files.
  for (;;) {
    const auto first = stem.find_first_not_of("-.");
    if (first == std::string::npos) return "Untitled";
    stem = stem.substr(first, stem.find_last_not_of("-.") - first + 1);
    const auto start = std::find_if(std::begin(kPassedOverStemStarts), std::end(kPassedOverStemStarts),
                                    [&](std::string_view taken) { return stem.starts_with(taken); });
    if (start == std::end(kPassedOverStemStarts)) break;
    stem.erase(0, start->size());
  }
  constexpr std::string_view kDeviceMark = "-card";
  if (!reserved_device_name(stem)) return stem;
  // The mark takes its room from the end of the stem, which then ends in no dash or dot.
  stem.resize(base::stem_fitting(stem, kExtensionRoom + kDeviceMark.size()).size());
  stem.erase(stem.find_last_not_of("-.") + 1);
  return off_device_names(std::move(stem), kDeviceMark);
}

bool passed_over_stem(std::string_view stem) {
  return std::any_of(std::begin(kPassedOverStemStarts), std::end(kPassedOverStemStarts),
                     [&](std::string_view start) { return stem.starts_with(start); });
}

namespace {

icu::UnicodeString composed_form(icu::UnicodeString text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString normalized = nfc->normalize(text, status);
  return U_SUCCESS(status) ? normalized : text;
}

}  // namespace

std::string composed(std::string_view text) {
  std::string out;
  composed_form(icu::UnicodeString::fromUTF8(text)).toUTF8String(out);
  return out;
}

std::string path_key(std::string_view path) {
  std::string slashes(path);
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(slashes);
  text.toLower(icu::Locale::getRoot());
  std::string key;
  composed_form(std::move(text)).toUTF8String(key);
  return key;
}

}  // namespace norvi::aids
