/*
 * Turns an outside name and its tail into a file name that fits one folder entry, or into an error
 * saying which file could not be named.
 */
#include "core/model/file_names.hpp"

#include <fmt/format.h>

namespace norvi::model {

std::string_view outside_name_what(OutsideNamePlace place) {
  for (const OutsideNamePlaceInfo& info : kOutsideNamePlaces) {
    if (info.place == place) return info.what;
  }
  return "the file";
}

Result<std::string> fitted_file_name(OutsideNamePlace place, std::string_view stem, std::string_view tail) {
  std::string_view kept = base::stem_fitting(stem, tail.size());
  // A cut stem that ends a name ends in no dot or space, which Windows drops.
  if (kept.size() < stem.size() && tail.empty()) {
    const std::size_t last = kept.find_last_not_of(". ");
    // "Act 1. " comes down to "Act 1"; a stem of nothing but dots and spaces is left as cut.
    if (last != std::string_view::npos) kept = kept.substr(0, last + 1);
  }
  // An empty stem is no failure: the name is then the tail alone.
  if (kept.empty() && !stem.empty()) {
    return make_error(fmt::format("{} cannot be named {}{}: its extension is too long for a file name (at most {} bytes)",
                                  outside_name_what(place), stem, tail, base::kFileNameBytes));
  }
  return std::string(kept) + std::string(tail);
}

}  // namespace norvi::model
