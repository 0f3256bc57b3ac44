#pragma once

// Files of the open projects as the pages show them (card images, covers, board backgrounds):
// norvi-app://app/__project/<absolute path, each segment percent-encoded, without the leading
// "/">. A file is served only when its real path, links resolved, lies inside the real root of
// a project open in some window, and only as an image.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

class QWebEngineUrlRequestJob;

namespace norvi::app {

// The path prefix of project files under the app origin.
inline constexpr std::string_view kProjectFilesPrefix = "/__project/";

// The real path of the file named by the request path (still percent-encoded, beginning with
// kProjectFilesPrefix), when it is a regular file inside one of the real roots; none for a
// malformed path (an empty, "." or ".." segment, or one that decodes to a "/" or NUL), a
// missing file, a folder or anything outside every root.
std::optional<std::filesystem::path> project_file_path(std::string_view request_path,
                                                       const std::vector<std::filesystem::path>& real_roots);

// Answers the request with the image, or fails it as not found.
void serve_project_file(QWebEngineUrlRequestJob* job, std::string_view request_path,
                        const std::vector<std::filesystem::path>& real_roots);

}  // namespace norvi::app
