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
  if (!map_) {
    map_ = std::make_shared<Map>();
  } else if (map_.use_count() != 1) {
    map_ = std::make_shared<Map>(*map_);
  } else {
    // The last other holder may have let go on another thread: what it read of the map comes
    // before this write.
    std::atomic_thread_fence(std::memory_order_acquire);
  }
  return *map_;
}

}  // namespace norvi::model
