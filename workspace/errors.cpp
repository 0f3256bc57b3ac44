// The workspace's errors and their texts.

#include "workspace/errors.hpp"

#include "workspace/paths.hpp"

#include <string>
#include <variant>

namespace norvi::workspace {

std::string WorkspaceError::text() const {
  // The kind is the index of the variant's alternative, so the order of Kind and of the variant's
  // types must stay the same. If they drift apart, std::get here throws std::bad_variant_access.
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
  // Each kind returns above; this covers a value outside the enum, such as the index of a variant
  // left without a value.
  return {};
}

WorkspaceStatus from_status(const Status& status) {
  if (!status) return WorkspaceError::from(status.error());
  return {};
}

namespace {

// Ends at the full stop without a space, so each caller's addition begins with one.
std::string no_longer_there(const std::filesystem::path& root) {
  return "The project folder " + root_display_text(root) +
         " is no longer there: it was moved, renamed or removed, or its drive is not connected.";
}

}  // namespace

std::string folder_gone_text(const std::filesystem::path& root) {
  return no_longer_there(root) +
         " Nothing was saved there; this window keeps what it shows. Open the project again from where it is now.";
}

std::string folder_missing_text(const std::filesystem::path& root) {
  return no_longer_there(root) + " Open the project from where it is now, or connect its drive and try again.";
}

std::string folder_replaced_text(const std::filesystem::path& root) {
  return "The project folder " + root_display_text(root) +
         " now holds another project: this project was moved away or replaced. Nothing was saved there; this "
         "window keeps what it shows. Open the project again from where it is now.";
}

std::string moved_from_outside_text(bool forward) {
  // The first literal is made a std::string because two character pointers cannot be added. The
  // parentheses below are needed too, since + binds tighter than the conditional.
  return std::string("The project's files were changed by another program or computer; the project now shows "
                     "them as they are, and nothing was ") +
         (forward ? "redone." : "undone.");
}

std::string store_error_text(const store::ProjectStoreError& error) { return error.text(); }

}  // namespace norvi::workspace
