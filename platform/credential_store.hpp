#pragma once

// The operating system's credential store: one secret per service name and account. The
// desktop implementation is the Secret Service (platform/qt); tests use an in-memory store
// (platform/testing). There is no plain-file fallback.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.hpp"

namespace norvi::platform {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // Creates or replaces the secret of the account; the failure is the store's own text.
  virtual Status write_secret(std::string_view service, std::string_view account, std::string_view secret) = 0;
  // The secret, none when the account has none, or the store's text when it cannot be asked.
  virtual Result<std::optional<std::string>> read_secret(std::string_view service, std::string_view account) = 0;
  // Removes the secret; a missing one is a failure the caller may ignore.
  virtual Status delete_secret(std::string_view service, std::string_view account) = 0;
};

}  // namespace norvi::platform
