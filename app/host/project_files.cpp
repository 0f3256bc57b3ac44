/*
 * Turns a page's request for a project file into an image reply. The roots of projects open in
 * windows are collected and resolved first; the request path is then decoded, resolved on disk and
 * compared with them. Both sides must be real paths, since the comparison would otherwise miss
 * links.
 */
#include "app/host/project_files.hpp"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <algorithm>
#include <string>
#include <system_error>

#include "app/config/assets.hpp"
#include "app/host/host.hpp"
#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"
#include "store/store_files.hpp"
#include "workspace/workspace.hpp"

namespace norvi::app {

namespace fs = std::filesystem;

std::optional<fs::path> project_file_path(std::string_view request_path, const std::vector<fs::path>& real_roots) {
  if (request_path.substr(0, kProjectFilesPrefix.size()) != kProjectFilesPrefix) return std::nullopt;
  std::string_view rest = request_path.substr(kProjectFilesPrefix.size());
  std::string path;
  while (true) {
    const std::size_t slash = rest.find('/');
    // Decoding follows the split, so an encoded slash stays inside its segment and is refused:
    // "a%2Fb" becomes "a/b" and yields none, not two folders.
    const std::string segment = percent_decode(rest.substr(0, slash));
    if (segment.empty() || segment == "." || segment == ".." || segment.find('/') != std::string::npos ||
        segment.find('\0') != std::string::npos)
      return std::nullopt;
    path += "/" + segment;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::error_code error;
  // Links are resolved before the root check, so a link inside a project that points elsewhere is
  // judged by its target.
  const fs::path real = fs::canonical(store::as_found_in_folder(path), error);
  if (error || !fs::is_regular_file(real, error)) return std::nullopt;
  const bool inside = std::any_of(real_roots.begin(), real_roots.end(),
                                  [&](const fs::path& root) { return platform::path_within(real, root); });
  if (!inside) return std::nullopt;
  return real;
}

std::vector<fs::path> Host::open_project_roots() const {
  std::vector<fs::path> roots;
  if (!services_.workspace) return roots;
  for (const auto& [label, view] : views_) {
    if (!view) continue;
    auto root = services_.workspace->project_root_for_window(label);
    if (!root) continue;
    std::error_code error;
    fs::path real = fs::canonical(*root, error);
    // A root that cannot be resolved, such as a deleted folder, is left out; the other projects'
    // files stay available.
    if (!error) roots.push_back(std::move(real));
  }
  return roots;
}

void serve_project_file(QWebEngineUrlRequestJob* job, std::string_view request_path,
                        const std::vector<fs::path>& real_roots) {
  const std::optional<fs::path> file = project_file_path(request_path, real_roots);
  // A refused path and a failed read both become an error here, so the page gets the same answer
  // for either.
  Result<std::string> bytes = file ? platform::read_project_file(*file, model::ProjectFileKind::attachment) : Result<std::string>(make_error("not found"));
  const std::string type = bytes ? content_type_for(file->string(), *bytes) : std::string();
  // Only images: nothing from a project folder runs as a page or a script of the app origin.
  if (!bytes || type.rfind("image/", 0) != 0) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The reply is read after this function returns, so the buffer lives on the heap and is deleted
  // with its parent job.
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray::fromStdString(*bytes));
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(type), buffer);
}

}  // namespace norvi::app
