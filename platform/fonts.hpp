#pragma once

#include <string>
#include <vector>

namespace norvi::platform {

// The font families installed on the system.
class FontCatalog {
 public:
  virtual ~FontCatalog() = default;
  // One name per installed face or family, in no particular order; repeats are allowed.
  virtual std::vector<std::string> family_names() const = 0;
};

}  // namespace norvi::platform
