/*
 * Writes finished bytes to a path in one step and turns a failed write into an error that names
 * that path.
 */
#include "publish/output_file.hpp"

#include <string>

#include "platform/files.hpp"

namespace norvi::publish {

Error output_file_error(const std::filesystem::path& path, std::string_view message) {
  // Joining copies the message, so the caller's view need only last through this call.
  return make_error("cannot access " + path.string() + ": " + std::string(message));
}

Status write_output_file(const std::filesystem::path& path, std::string_view bytes) {
  if (Status written = platform::write_file_atomically(path, bytes); !written) {
    return output_file_error(path, written.message());
  }
  return {};
}

}  // namespace norvi::publish
