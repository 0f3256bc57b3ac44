#include "workspace/folder_standing.hpp"

#include <utility>

#include "core/json/value.hpp"
#include "workspace/errors.hpp"

namespace norvi::workspace {

FolderStanding::FolderStanding(std::filesystem::path root, std::string project_id)
    : root_(std::move(root)), project_id_(std::move(project_id)), kept_(root_, [this] { return refusal(); }) {}

std::optional<std::string> FolderStanding::refusal() const {
  const std::filesystem::path manifest = store::manifest_path(root_);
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
  if (id->as_string() != project_id_) return folder_replaced_text(root_);
  known_ = stamp;
  return std::nullopt;
}

platform::KeptFolder taking_up(const std::filesystem::path& root) {
  return platform::KeptFolder(root, [] { return std::optional<std::string>(); });
}

}  // namespace norvi::workspace
