#include "aids/text/file_stems.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/base/text.hpp"
#include "core/base/file_name_length.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::aids {

namespace {

bool is_dropped(UChar32 c) {
  constexpr std::string_view kReserved = "<>:\"/\\|?*";
  if (c < 0x80 && kReserved.find(static_cast<char>(c)) != std::string_view::npos) return true;
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool is_device_name(std::string_view stem) {
  static constexpr std::array<std::string_view, 22> kDevices{
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
  const std::string lower = base::ascii_lower(stem);
  return std::find(kDevices.begin(), kDevices.end(), lower) != kDevices.end();
}

}  // namespace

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
    if (is_dropped(c)) continue;
    stem.append(title.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    ++chars;
  }
  // Room for the longest extension the store gives the file (".json"), within one file name.
  stem.resize(base::stem_fitting(stem, std::string_view(".json").size()).size());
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
  if (is_device_name(stem)) stem += "-card";
  return stem;
}

bool passed_over_stem(std::string_view stem) {
  return std::any_of(std::begin(kPassedOverStemStarts), std::end(kPassedOverStemStarts),
                     [&](std::string_view start) { return stem.starts_with(start); });
}

std::string path_key(std::string_view path) {
  std::string slashes(path);
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(slashes);
  text.toLower(icu::Locale::getRoot());
  std::string key;
  text.toUTF8String(key);
  return key;
}

}  // namespace norvi::aids
