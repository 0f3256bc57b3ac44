/*
 * Chooses the default caching mode from the environment: an unset variable, or any value but
 * exactly "off" (so "OFF" too), leaves caching on.
 */
#include "ipc/answer_caches.hpp"

#include <cstdlib>
#include <string_view>

namespace norvi::ipc {

store::StoreCaching answer_caching_from_environment() {
  const char* setting = std::getenv("NORVI_ANSWER_CARD_FORMS");
  return setting != nullptr && std::string_view(setting) == "off" ? store::StoreCaching::off : store::StoreCaching::on;
}

}  // namespace norvi::ipc
