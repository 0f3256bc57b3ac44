// The workspace's errors and their texts.

#include "workspace/errors.hpp"

#include <string>
#include <variant>

namespace norvi::workspace {

std::string WorkspaceError::text() const {
  switch (kind()) {
    case Kind::Store:
      return store_error_text(std::get<store::ProjectStoreError>(error_));
    case Kind::History:
      return std::get<history::HistoryError>(error_).display_text();
    case Kind::NoProjectOpen:
      return std::string(kNoProjectOpenText);
    case Kind::Message:
      return std::get<std::string>(error_);
  }
  return {};
}

WorkspaceStatus from_status(const Status& status) {
  if (!status) return WorkspaceError::from(status.error());
  return {};
}

std::string store_error_text(const store::ProjectStoreError& error) { return error.text(); }

}  // namespace norvi::workspace
