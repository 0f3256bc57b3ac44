#pragma once

// The credential store of the desktop: the Secret Service on Linux (the Credential Manager on
// Windows) through QtKeychain, never with a plain-file fallback. Its jobs run on the thread of
// the Qt application; a call from another thread waits, with a limit, for that thread to run it.

#include "platform/credential_store.hpp"

namespace norvi::platform {

class QtCredentialStore final : public CredentialStore {
 public:
  Status write_secret(std::string_view service, std::string_view account, std::string_view secret) override;
  Result<std::optional<std::string>> read_secret(std::string_view service, std::string_view account) override;
  Status delete_secret(std::string_view service, std::string_view account) override;
};

}  // namespace norvi::platform
