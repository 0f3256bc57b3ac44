/*
 * Builds store errors through one named constructor per kind and converts them into the model's
 * open errors. Each constructor fills just the parts its kind carries and leaves the others empty.
 * The displayed text is taken from the converted error, so a change to the conversion also changes
 * what text() returns.
 */
#include <string>
#include <string_view>
#include <utility>

#include "store/project_store.hpp"
#include "core/model/project_layout.hpp"
#include "store/search_index.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

ProjectStoreError ProjectStoreError::not_a_project(fs::path root) {
  return ProjectStoreError(Kind::NotAProject, std::move(root), {}, {});
}

ProjectStoreError ProjectStoreError::access(fs::path path, std::string message) {
  return ProjectStoreError(Kind::Access, std::move(path), {}, std::move(message));
}

ProjectStoreError ProjectStoreError::invalid(std::string what, fs::path path, std::string detail) {
  return ProjectStoreError(Kind::Invalid, std::move(path), std::move(what), std::move(detail));
}

ProjectStoreError ProjectStoreError::migration(std::string text) {
  return ProjectStoreError(Kind::Migration, {}, {}, std::move(text));
}

// Recovers the path from an index error that carries it only inside its message. With root /p,
// "cannot access /p/.norvi: denied" becomes an access error for /p/.norvi with the message
// "denied".
ProjectStoreError ProjectStoreError::from_index_error(const fs::path& root, const Error& error) {
  const std::string_view text = error.message;
  for (const fs::path& path : {search_index_path(root), root / model::layout::kSideFolder}) {
    const std::string prefix = "cannot access " + path.string() + ": ";
    if (text.substr(0, prefix.size()) == prefix) {
      return access(path, std::string(text.substr(prefix.size())));
    }
  }
  // A message with neither prefix is kept whole and attributed to the index file.
  return access(search_index_path(root), error.message);
}

model::ProjectOpenError ProjectStoreError::to_open_error() const {
  switch (kind_) {
    case Kind::NotAProject:
      return {model::open_error::NotAProject{path_}};
    case Kind::Access:
      return {model::open_error::Access{path_, message_}};
    case Kind::Invalid:
      return {model::open_error::Invalid{what_, path_, message_}};
    case Kind::Migration:
      // Migration leaves the switch so that the function ends in a return whatever the kind holds.
      break;
  }
  return {model::open_error::Migration{message_}};
}

// One rendering of the texts: the model's, which the tutorial seeding shows as well.
std::string ProjectStoreError::text() const { return to_open_error().text(); }

}  // namespace norvi::store
