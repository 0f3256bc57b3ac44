// The project-wide settings, screenplay mode and the cover image: settings-like changes, saved
// with the history cursor aligned instead of an undo step.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/model/file_names.hpp"
#include "core/model/project_folder.hpp"
#include "core/model/project_layout.hpp"
#include "core/model/read_budgets.hpp"
#include "core/model/text_rules.hpp"
#include "platform/files.hpp"
#include "workspace/attachments.hpp"
#include "workspace/paths.hpp"
#include "workspace/project_settings.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::guarded;

namespace {

constexpr std::string_view kAttachments = model::layout::kAttachmentsFolder;

// "attachments/cover.<extension>" for the picked file's name.
WorkspaceResult<std::string> cover_path_for(std::string_view file_name) {
  std::string_view name = final_component(file_name);
  if (name.empty()) name = "cover.png";
  const std::size_t dot = name.rfind('.');
  const std::string_view extension = (dot == std::string_view::npos || dot == 0) ? std::string_view() : name.substr(dot + 1);
  const std::string kind = model::normalize_image_extension(extension.empty() ? std::string_view("png") : extension);
  // The extension becomes part of a file name.
  if (!is_file_name_part(kind)) {
    return WorkspaceError::message(
        fmt::format("the cover file's extension \"{}\" can hold only letters, digits, \"-\" and \"_\"", kind));
  }
  Result<std::string> cover = model::fitted_file_name(model::OutsideNamePlace::project_cover, "cover", "." + kind);
  if (!cover) return WorkspaceError::message(cover.message());
  return fmt::format("{}/{}", kAttachments, *cover);
}

// A stored cover path as a file below the project's attachments folder, or none when it points
// anywhere else (outside the project, or at a project file).
std::optional<fs::path> removable_cover_file(const fs::path& root, std::string_view stored) {
  const std::optional<fs::path> relative = checked_relative_path(stored);
  if (!relative) return std::nullopt;
  const fs::path file = root / *relative;
  const fs::path attachments = root / kAttachments;
  // Both checks: an "attachments" folder that links out of the project resolves, with the
  // file, to the same outside place.
  if (relative->begin()->string() != kAttachments || !platform::resolves_inside(file, attachments) ||
      !platform::resolves_inside(file, root)) {
    return std::nullopt;
  }
  return file;
}

// A file the new cover replaces at its place: a copy is kept beside it while the change is
// made, so that a failure puts it back, and the file itself goes to the recycle bin under its own
// name. Nothing is set aside when nothing regular is at the place.
class ReplacedFile {
 public:
  static WorkspaceResult<ReplacedFile> take(const store::ProjectStore& store, const fs::path& root,
                                            const fs::path& file) {
    ReplacedFile replaced;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(file, ec))) return replaced;
    // The copy is a temporary file of its own beside the file, never a fixed name.
    Result<std::string> bytes =
        platform::read_project_file(file, model::ProjectFileKind::attachment);
    if (!bytes) return bytes.error();
    Result<fs::path> copy = platform::write_temp_file_inside(root, file, *bytes);
    if (!copy) return copy.error();
    if (store::StoreStatus trashed = store.trash_project_file(file); !trashed) {
      (void)platform::remove_file_inside(root, *copy);
      return trashed.error();
    }
    replaced.root_ = root;
    replaced.file_ = file;
    replaced.copy_ = *copy;
    return replaced;
  }
  ReplacedFile(ReplacedFile&& other) noexcept
      : root_(std::move(other.root_)), file_(std::move(other.file_)), copy_(std::move(other.copy_)) {
    other.copy_.clear();
  }
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  ReplacedFile& operator=(ReplacedFile&&) = delete;
  // The change went through: the copy is not needed.
  ~ReplacedFile() {
    if (!copy_.empty()) (void)platform::remove_file_inside(root_, copy_);
  }
  // The change failed: the earlier file is back at its place.
  void put_back() {
    if (copy_.empty()) return;
    (void)platform::rename_inside(root_, copy_, file_);
    copy_.clear();
  }

 private:
  ReplacedFile() = default;
  fs::path root_;
  fs::path file_;
  fs::path copy_;
};

// The earlier cover, no longer named by the project, to the recycle bin. A failure leaves the
// file where it is (nothing is lost) and is logged.
template <class Log>
void trash_cover_file(const store::ProjectStore& store, const fs::path& root, std::string_view stored, Log&& log) {
  std::optional<fs::path> file = removable_cover_file(root, stored);
  std::error_code ec;
  if (!file || !fs::is_regular_file(fs::symlink_status(*file, ec))) return;
  if (store::StoreStatus trashed = store.trash_project_file(*file); !trashed) {
    log("the earlier cover could not go to the recycle bin: " + trashed.error().text());
  }
}

bool same_cover_path(std::string_view a, std::string_view b) {
  std::string left(a);
  std::replace(left.begin(), left.end(), '\\', '/');
  return left == b;
}

}  // namespace

namespace {

// The window's root and the cover image its project names.
struct CoverOfWindow {
  fs::path root;
  std::optional<std::string> cover;
};

WorkspaceResult<CoverOfWindow> cover_of_window(Workspace& workspace, std::string_view window) {
  return workspace.read_session(window, [](const fs::path& root, const model::Project& project) {
    return WorkspaceResult<CoverOfWindow>(CoverOfWindow{root, project.cover_image});
  });
}

// A line for the diagnostic log, when the workspace has one.
void log_line(const Workspace& workspace, std::string_view line) {
  if (platform::DiagnosticLog* log = workspace.diagnostics()) (void)log->append_log_line(line);
}

}  // namespace

WorkspaceResult<WorkspaceState> update_project_settings(
    Workspace& workspace, std::string_view window, std::string_view name,
    const std::optional<std::string>& default_board_id, bool always_open_cards_as_tabs,
    bool industry_screenplay_typography, std::string_view line_breaks, bool paragraph_indent,
    std::string_view page_width, const std::optional<std::string>& color_theme_id,
    std::optional<bool> comment_shortcuts) {
  const std::string_view trimmed_name = model::trim_white_space(name);
  if (trimmed_name.empty()) return WorkspaceError::message("Project name is required");
  if (Status bounded = model::check_typed_name_length(trimmed_name, "Project name"); !bounded) return bounded.error();
  const std::string breaks = line_breaks == "markdown" ? "markdown" : "hard";
  const std::string width = (page_width == "full" || page_width == "narrow") ? std::string(page_width) : "wide";
  std::optional<std::string> theme;
  if (color_theme_id) {
    const std::string_view trimmed_theme = model::trim_white_space(*color_theme_id);
    if (!trimmed_theme.empty()) theme = std::string(trimmed_theme);
  }
  return workspace.run_change(
      window,
      [&](model::Project& project) -> WorkspaceStatus {
        if (Status chosen = project.set_default_board(default_board_id); !chosen) return chosen.error();
        project.name = std::string(trimmed_name);
        project.always_open_cards_as_tabs = always_open_cards_as_tabs;
        project.industry_screenplay_typography = industry_screenplay_typography;
        project.line_breaks = breaks;
        project.paragraph_indent = paragraph_indent;
        project.page_width = width;
        project.color_theme_id = theme;
        project.comment_shortcuts = comment_shortcuts;
        return {};
      },
      ChangeOptions::aligned());
}

WorkspaceResult<WorkspaceState> set_screenplay_mode(Workspace& workspace, std::string_view window, bool enabled) {
  return workspace.run_change(
      window,
      [&](model::Project& project) -> WorkspaceStatus {
        project.screenplay_mode = enabled;
        return {};
      },
      ChangeOptions::aligned());
}

WorkspaceResult<WorkspaceState> set_project_cover(Workspace& workspace, std::string_view window,
                                                  std::string_view file_name, std::span<const std::uint8_t> bytes) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    WorkspaceResult<std::string> cover = cover_path_for(file_name);
    if (!cover) return cover.error();
    WorkspaceResult<CoverOfWindow> current = cover_of_window(workspace, window);
    if (!current) return current.error();
    const fs::path& root = current->root;

    const fs::path attachments = root / kAttachments;
    if (Status made = platform::create_folders_inside(attachments, root); !made) {
      if (made.message() != platform::kFolderLeadsOutside) return WorkspaceError::message(made.message());
      return WorkspaceError::message(fmt::format("{} lies outside the project folder", attachments.string()));
    }
    if (!platform::resolves_inside(attachments, root)) {
      return WorkspaceError::message(fmt::format("{} lies outside the project folder", attachments.string()));
    }
    const fs::path target = root / *checked_relative_path(*cover);
    WorkspaceResult<ReplacedFile> replaced = ReplacedFile::take(workspace.store(), root, target);
    if (!replaced) return replaced.error();
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (Status written = platform::write_file_inside(root, target, content,
                                                     detail::attachment_bound(target.filename().string()));
        !written) {
      replaced->put_back();
      return written.error();
    }

    WorkspaceResult<WorkspaceState> changed = workspace.run_change(
        window,
        [&](model::Project& project) -> WorkspaceStatus {
          project.cover_image = *cover;
          return {};
        },
        ChangeOptions::aligned());
    if (!changed) {
      (void)platform::remove_file_inside(root, target);
      replaced->put_back();
      return changed;
    }
    if (current->cover && !same_cover_path(*current->cover, *cover)) {
      trash_cover_file(workspace.store(), root, *current->cover,
                       [&](std::string_view line) { log_line(workspace, line); });
    }
    return changed;
  });
}

WorkspaceResult<WorkspaceState> clear_project_cover(Workspace& workspace, std::string_view window) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    WorkspaceResult<CoverOfWindow> current = cover_of_window(workspace, window);
    if (!current) return current.error();
    WorkspaceResult<WorkspaceState> changed = workspace.run_change(
        window,
        [](model::Project& project) -> WorkspaceStatus {
          project.cover_image.reset();
          return {};
        },
        ChangeOptions::aligned());
    if (changed && current->cover) {
      trash_cover_file(workspace.store(), current->root, *current->cover,
                       [&](std::string_view line) { log_line(workspace, line); });
    }
    return changed;
  });
}

}  // namespace norvi::workspace
