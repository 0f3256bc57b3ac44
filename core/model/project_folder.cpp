/*
 * Words the reasons a folder could not be opened as a project, and reduces image file extensions
 * to one spelling. The acceptance check runs on the normalised extension, so its list needs no
 * upper-case or dotted variants.
 */
#include "core/model/project_folder.hpp"

#include "core/base/text.hpp"
#include "core/model/text_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace norvi::model {
namespace fs = std::filesystem;

namespace {

std::string shown(const fs::path& path) { return path.string(); }

}  // namespace

std::string ProjectOpenError::text() const {
  return std::visit(
      [](const auto& held) -> std::string {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, open_error::NotAProject>) {
          return fmt::format("{} is not a Norvi project (no .norvi/project.json)",
                             shown(held.folder));
        } else if constexpr (std::is_same_v<T, open_error::Access>) {
          return fmt::format("cannot access {}: {}", shown(held.path), held.error);
        } else if constexpr (std::is_same_v<T, open_error::Invalid>) {
          return fmt::format("{} is not valid {}: {}", shown(held.path), held.what, held.error);
        } else {
          // Takes the remaining alternative, the migration, whose message is passed on unchanged.
          // A further alternative would also land here and compile only with a suitable `message`
          // member.
          return held.message;
        }
      },
      reason);
}

std::string normalize_image_extension(std::string_view extension) {
  std::string_view trimmed = trim_white_space(extension);
  while (!trimmed.empty() && trimmed.front() == '.') trimmed.remove_prefix(1);
  // Tested after the dots are gone, so "..." also becomes "png", while ".JPEG" goes on to become
  // "jpg".
  if (trimmed.empty()) return "png";
  std::string lowered;
  base::push_ascii_lowercase(trimmed, lowered);
  if (lowered == "jpeg") return "jpg";
  return lowered;
}

// An empty extension is accepted, since it normalises to "png".
bool is_card_image_extension(std::string_view extension) {
  static constexpr std::array<std::string_view, 7> kAccepted{"png", "jpg", "gif", "webp",
                                                             "svg", "bmp", "avif"};
  const std::string normalized = normalize_image_extension(extension);
  for (std::string_view accepted : kAccepted) {
    if (normalized == accepted) return true;
  }
  return false;
}

}  // namespace norvi::model
