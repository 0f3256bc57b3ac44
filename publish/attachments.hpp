#pragma once

// The project files a published manuscript may carry: only files inside the project's
// "attachments" folder, once every link is resolved. A reference holding "..", an absolute
// path, or a path that leads out of the folder through a link is refused.

#include <optional>
#include <string>
#include <string_view>

namespace norvi::publish {

enum class AttachmentRefusal { outside, unreadable };

struct AttachmentRead {
  std::optional<std::string> bytes;
  AttachmentRefusal refusal = AttachmentRefusal::unreadable;  // when there are no bytes
};

// The reference names "attachments/<path>" or, without that prefix, a path inside the
// attachments folder; backslashes count as slashes.
AttachmentRead read_attachment(const std::string& project_root, std::string_view reference);

// The project-relative path ("attachments/...") of a reference, or none when it is refused.
std::optional<std::string> attachment_path(std::string_view reference);

struct PublishCover {
  std::string bytes;
  std::string extension;  // lower case, "jpeg" as "jpg", "png" when the path has none
};

// The project's cover: read only when its path (slashes for backslashes) starts with
// "attachments/"; a missing or unreadable file is no cover.
std::optional<PublishCover> read_publish_cover(const std::string& project_root,
                                               const std::optional<std::string>& cover_path);

// The warning of a picture left out of a published file.
std::string left_out_picture_warning(std::string_view reference, AttachmentRefusal refusal);

}  // namespace norvi::publish
