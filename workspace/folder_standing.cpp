/*
 * Decides whether a project folder can still be used, by looking at the disk each time it is
 * asked. A standing hands its own check to the folder's keeping, which calls back into it for as
 * long as the standing lives. The check compares the manifest's stamp first and its project id
 * only when needed, sharing the last good stamp under a mutex. The free functions serve the
 * opening of a project, before a standing exists.
 */
#include "workspace/folder_standing.hpp"

#include <utility>

#include "core/json/value.hpp"
#include "workspace/errors.hpp"

namespace norvi::workspace {

FolderStanding::FolderStanding(std::filesystem::path root, std::string project_id)
    : root_(std::move(root)), project_id_(std::move(project_id)), kept_(root_, [this] { return refusal(); }) {}

std::optional<std::string> FolderStanding::refusal() const {
  const std::filesystem::path manifest = store::manifest_path(root_);
  // Taken before the manifest is read: if the file changes in between, the older stamp is
  // remembered and the next call reads again.
  std::optional<store::FileStamp> stamp = store::file_stamp(manifest);
  if (!stamp) return folder_gone_text(root_);
  const std::lock_guard lock(mutex_);
  if (known_ && *known_ == *stamp) return std::nullopt;
  store::StoreResult<json::Value> document = store::read_json_document(manifest, model::ProjectFileKind::manifest);
  // A manifest that does not read (being written, damaged) names no other project: the steps that
  // read the folder say what is wrong with it.
  if (!document || !document->is_object()) return std::nullopt;
  const json::Value* id = document->find("projectId");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  // A mismatch leaves the remembered stamp alone, so the refusal is worked out afresh on each
  // call.
  if (id->as_string() != project_id_) return folder_replaced_text(root_);
  known_ = stamp;
  return std::nullopt;
}

platform::KeptFolder taking_up(const std::filesystem::path& root) {
  return platform::KeptFolder(root, [] { return std::optional<std::string>(); });
}

std::optional<std::string> folder_missing_refusal(const std::filesystem::path& root, OpeningPath path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(root, ec);
  if (status.type() == std::filesystem::file_type::not_found) return folder_missing_text(root);
  // If listing the folder fails, ec is set and no refusal is given.
  if (path == OpeningPath::known_project && std::filesystem::is_directory(status) &&
      std::filesystem::is_empty(root, ec) && !ec) {
    return folder_missing_text(root);
  }
  return std::nullopt;
}

}  // namespace norvi::workspace
