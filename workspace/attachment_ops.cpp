// Card images and attachments: files written into the project's "attachments" folder, and
// opening one of them with the desktop's default application.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <utility>

#include <fmt/format.h>

#include "core/model/ids.hpp"
#include "core/model/project_folder.hpp"
#include "platform/files.hpp"
#include "store/store_files.hpp"
#include "workspace/attachment_ops.hpp"
#include "workspace/attachments.hpp"
#include "workspace/paths.hpp"
#include "workspace/workspace_internal.hpp"

namespace norvi::workspace {

namespace fs = std::filesystem;
using detail::guarded;

namespace {

constexpr std::string_view kNotAnImage = "Card images must be image files (png, jpg, gif, webp, svg, bmp, avif)";
constexpr std::string_view kNotUnderAttachments = "path must be under attachments/";

// The view copies nothing and holds only while the caller's bytes do; the explicit size keeps zero
// bytes inside an image from ending it early.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Extensions of files that start programs or are run by an interpreter, compared lower-cased.
constexpr std::array<std::string_view, 34> kRunnableExtensions{
    "desktop", "sh",  "bash", "zsh", "csh", "ksh",  "fish",  "py",  "pyw",      "pl",  "rb",  "php",
    "js",      "mjs", "cjs",  "jar", "exe", "com",  "bat",   "cmd", "msi",      "ps1", "vbs", "wsf",
    "lua",     "tcl", "run",  "bin", "appimage", "command", "scr", "lnk", "elf", "out",
};

// Any one of three signs is enough: an execute bit for owner, group or others, a listed extension,
// or "#!" as the first two bytes. The stat call follows links, so the bits are those of the file a
// link leads to. The extension comes from `name`, which the caller passes separately from the path
// on disk.
bool is_runnable(const fs::path& file, std::string_view name) {
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0 && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return true;
  // Only the text after the last dot counts: "setup.SH" matches "sh", while "setup.sh.png" is
  // looked up as "png" and goes on to the test of its first bytes.
  if (const std::optional<std::string> extension = detail::split_file_name(name).extension) {
    for (const std::string_view runnable : kRunnableExtensions) {
      if (equals_ignoring_ascii_case(*extension, runnable)) return true;
    }
  }
  // A script names its interpreter on its first line.
  std::ifstream in(file, std::ios::binary);
  char start[2] = {};
  // A file shorter than two bytes fails the read and so answers false.
  return in.read(start, 2) && start[0] == '#' && start[1] == '!';
}

}  // namespace

// A null opener leaves the workspace without one, and open_with_default_application then answers
// an error.
void Workspace::attach_file_opener(std::shared_ptr<platform::FileOpener> opener) { file_opener_ = std::move(opener); }

// The image is written before the card is changed, so a failed write leaves the card's earlier
// image path in place. The stored name is built from the card's id and the extension alone: id
// "c7" with "png" gives "card-c7.png", and another image of that extension for the same card goes
// to the same path.
WorkspaceResult<WorkspaceState> set_card_image(Workspace& workspace, std::string_view window, std::string_view card,
                                               std::string_view file_name, std::span<const std::uint8_t> bytes) {
  return guarded([&]() -> WorkspaceResult<WorkspaceState> {
    std::string name = detail::stored_file_name(file_name);
    if (name.empty()) name = "image.png";
    const std::optional<std::string> given = detail::split_file_name(name).extension;
    // A name without a dot counts as "png", but "photo." has an empty extension, which is passed
    // on as it is. The check that follows judges the extension and not the bytes.
    const std::string extension = model::normalize_image_extension(given ? std::string_view(*given) : "png");
    if (!model::is_card_image_extension(extension)) return WorkspaceError::message(std::string(kNotAnImage));

    // The card is looked up before anything touches the disk, so an unknown id creates neither
    // folder nor file. The root is copied out because the writing happens after this read has
    // ended.
    WorkspaceResult<fs::path> held = workspace.read_session(
        window, [&](const fs::path& root, const model::Project& project) -> WorkspaceResult<fs::path> {
          if (project.card_by_id(card) == nullptr) return WorkspaceError::message("card not found");
          return root;
        });
    if (!held) return held.error();
    const fs::path root = std::move(held).value();
    // The card's id becomes part of a file name.
    if (!is_file_name_part(card)) {
      return WorkspaceError::message(fmt::format("card id \"{}\" cannot name an image file", card));
    }
    WorkspaceResult<fs::path> folder = detail::prepare_attachments_folder(root);
    if (!folder) return folder.error();
    const std::string stored = fmt::format("card-{}.{}", card, extension);
    const fs::path file = *folder / stored;
    // The folder was checked when it was prepared, but an entry of this name inside it can itself
    // be a link that leads elsewhere.
    if (!detail::inside_attachments(root, file)) return detail::outside_project(file);
    if (Status written = platform::write_file_inside(root, file, as_text(bytes), detail::attachment_bound(stored));
        !written) {
      return written.error();
    }

    const std::string relative = fmt::format("{}/{}", detail::kAttachmentsFolder, stored);
    return workspace.run_change(
        window,
        [&](model::Project& project) -> WorkspaceStatus {
          // The card is looked up again because the pointer from the earlier read is not kept, and
          // the card can have been deleted while the file was being written.
          model::Card* found = project.card_by_id(card);
          if (found == nullptr) return WorkspaceError::message("card not found");
          found->card_image = relative;
          return {};
        },
        ChangeOptions::recorded("Set card image"));
  });
}

// Only the card's reference is dropped here; this function does not delete the image file from the
// attachments folder.
WorkspaceResult<WorkspaceState> clear_card_image(Workspace& workspace, std::string_view window, std::string_view card) {
  return workspace.run_change(
      window,
      [&](model::Project& project) -> WorkspaceStatus {
        model::Card* found = project.card_by_id(card);
        if (found == nullptr) return WorkspaceError::message("card not found");
        found->card_image.reset();
        return {};
      },
      ChangeOptions::recorded("Clear card image"));
}

// No card is changed: the caller gets the relative path and decides where to refer to it. Unlike a
// card image, the file keeps its given name as far as possible and gets a number when that name is
// taken.
WorkspaceResult<std::string> store_card_attachment(Workspace& workspace, std::string_view window,
                                                   std::string_view file_name, std::span<const std::uint8_t> bytes) {
  std::string name = detail::stored_file_name(file_name);
  if (name.empty()) name = "file";
  std::string relative;
  // The folder is prepared and the name chosen inside the callback, so both happen within the
  // history step. `relative` is filled by reference and is returned only when with_file_history
  // reports success.
  const auto store_file = [&](const fs::path& root) -> WorkspaceStatus {
    WorkspaceResult<fs::path> folder = detail::prepare_attachments_folder(root);
    if (!folder) return folder.error();

    WorkspaceResult<std::string> chosen =
        detail::write_under_free_name(root, *folder, name, as_text(bytes), model::OutsideNamePlace::attachment);
    if (!chosen) return chosen.error();
    relative = fmt::format("{}/{}", detail::kAttachmentsFolder, *chosen);
    return {};
  };
  if (WorkspaceStatus stored = workspace.with_file_history(window, "Add card attachment", store_file); !stored) {
    return stored.error();
  }
  return relative;
}

WorkspaceStatus open_attachment_externally(Workspace& workspace, std::string_view window,
                                           std::string_view relative_path) {
  return guarded([&]() -> WorkspaceStatus {
    WorkspaceResult<fs::path> root = workspace.project_root_for_window(window);
    if (!root) return root.error();
    std::string path(relative_path);
    // Backslashes become slashes before any test, so "attachments\plan.pdf" is judged and opened
    // as "attachments/plan.pdf".
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string prefix = fmt::format("{}/", detail::kAttachmentsFolder);
    const std::optional<fs::path> relative = checked_relative_path(path);
    // The slash in the prefix refuses both "attachments" itself and a sibling such as
    // "attachments2/plan.pdf". The prefix compares text only, so the path must also pass
    // checked_relative_path.
    if (!path.starts_with(prefix) || !relative) return WorkspaceError::message(std::string(kNotUnderAttachments));

    const fs::path file = store::as_found_in_folder(*root / *relative);
    if (!detail::inside_attachments(*root, file)) return detail::outside_project(file);
    std::error_code ec;
    // With the error code, a missing file gives a status that is not a regular file instead of an
    // exception. This test has to come before is_runnable, which opens the file and could block on
    // a named pipe.
    if (!fs::is_regular_file(fs::status(file, ec))) {
      return WorkspaceError::message(fmt::format("{} is not a file", path));
    }
    if (is_runnable(file, final_component(path))) {
      return WorkspaceError::message(fmt::format("{} can run a program and is not opened", path));
    }
    return workspace.open_with_default_application(file);
  });
}

WorkspaceStatus Workspace::open_with_default_application(const fs::path& path) {
  // The opener is optional, so its absence is an ordinary error for the caller and is tested
  // before the pointer is used.
  if (!file_opener_) return WorkspaceError::message("no application could be started to open " + path.string());
  if (Status opened = file_opener_->open_with_default_application(path); !opened) return opened.error();
  return {};
}

}  // namespace norvi::workspace
