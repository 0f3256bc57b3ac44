#include "core/model/card_fields.hpp"

#include <stdexcept>

namespace norvi::model {

const CardFields::Map& CardFields::empty_map() noexcept {
  static const Map empty;
  return empty;
}

const FieldValue& CardFields::at(std::string_view key) const {
  const auto found = find(key);
  if (found == end()) throw std::out_of_range("no field value under this key");
  return found->second;
}

CardFields::size_type CardFields::erase(std::string_view key) {
  if (!contains(key)) return 0;
  Map& values = own();
  values.erase(values.find(key));
  if (values.empty()) map_.reset();
  return 1;
}

CardFields::Map& CardFields::own() {
  // The last other holder may have let go on another thread: what it read of the map comes
  // before this write (`sole`).
  if (!map_) {
    map_ = base::Counted<Map>::make();
  } else if (!map_.sole()) {
    map_ = base::Counted<Map>::make(*map_);
  }
  return *map_;
}

}  // namespace norvi::model
