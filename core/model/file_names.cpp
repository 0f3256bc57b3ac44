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
  const std::string_view kept = base::stem_fitting(stem, tail.size());
  if (kept.empty() && !stem.empty()) {
    return make_error(fmt::format("{} cannot be named {}{}: its extension is too long for a file name (at most {} bytes)",
                                  outside_name_what(place), stem, tail, base::kFileNameBytes));
  }
  return std::string(kept) + std::string(tail);
}

}  // namespace norvi::model
