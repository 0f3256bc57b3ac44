/*
 * Turns the picture and cover references of a manuscript into file bytes, taken only from the
 * project's attachments folder. A reference is judged first as text, then as a path on disk, and
 * only then read. Pictures and covers share the last two steps, but a cover has to name the folder
 * itself. Failures come back as empty results, for pictures with a reason that selects the
 * warning.
 */
#include "publish/attachments.hpp"

#include <filesystem>
#include <fmt/format.h>

#include "core/base/text.hpp"
#include "core/model/project_layout.hpp"
#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"
#include "store/store_files.hpp"

namespace norvi::publish {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAttachments = model::layout::kAttachmentsFolder;

std::string with_slashes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// Containment is checked on the name as found on disk, the same path that is then read. An outside
// path and a failed read both give none, so read_attachment checks first to tell them apart.
std::optional<std::string> read_inside_attachments(const std::string& project_root, const std::string& relative) {
  const fs::path root(project_root);
  const fs::path file = store::as_found_in_folder(root / fs::path(relative));
  if (!platform::resolves_inside(file, root / kAttachments)) return std::nullopt;
  auto bytes = platform::read_project_file(file, model::ProjectFileKind::attachment);
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

}  // namespace

std::optional<std::string> attachment_path(std::string_view reference) {
  std::string path = with_slashes(reference);
  // Backslashes are already slashes here, so "\x.png" is refused as absolute, like "C:/x.png" for
  // its colon. The search for ".." is plain text, so "a..b.png" is refused too.
  if (path.empty() || path.find("..") != std::string::npos || path.front() == '/' ||
      (path.size() > 1 && path[1] == ':')) {
    return std::nullopt;
  }
  if (!path.starts_with("attachments/")) path = "attachments/" + path;
  // 12 is the length of "attachments/", so a reference to the bare folder gives none.
  if (path.size() == 12) return std::nullopt;
  return path;
}

AttachmentRead read_attachment(const std::string& project_root, std::string_view reference) {
  const std::optional<std::string> path = attachment_path(reference);
  if (!path) return {std::nullopt, AttachmentRefusal::outside};
  const fs::path root(project_root);
  if (!platform::resolves_inside(root / fs::path(*path), root / kAttachments)) {
    return {std::nullopt, AttachmentRefusal::outside};
  }
  // The refusal is filled in even when the read succeeds, so it means something only without
  // bytes.
  return {read_inside_attachments(project_root, *path), AttachmentRefusal::unreadable};
}

std::optional<PublishCover> read_publish_cover(const std::string& project_root,
                                               const std::optional<std::string>& cover_path) {
  if (!cover_path) return std::nullopt;
  const std::string path = with_slashes(*cover_path);
  if (!path.starts_with("attachments/") || path.find("..") != std::string::npos) return std::nullopt;
  std::optional<std::string> bytes = read_inside_attachments(project_root, path);
  if (!bytes) return std::nullopt;
  // The dot is sought in the last name only: "attachments/v1.2/cover" gives "png", and
  // "attachments/Cover.JPEG" gives "jpg".
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  std::string extension;
  if (dot == std::string::npos) {
    extension = "png";
  } else {
    base::push_ascii_lowercase(std::string_view(name).substr(dot + 1), extension);
    if (extension == "jpeg") extension = "jpg";
  }
  return PublishCover{std::move(*bytes), std::move(extension)};
}

std::string left_out_picture_warning(std::string_view reference, AttachmentRefusal refusal) {
  if (refusal == AttachmentRefusal::outside) {
    return fmt::format("Picture \u201C{}\u201D is outside the project\u2019s attachments folder and was left out.",
                       reference);
  }
  return fmt::format("Picture \u201C{}\u201D could not be read and was left out.", reference);
}

}  // namespace norvi::publish
