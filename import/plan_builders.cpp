/*
 * Supplies the common parts of an import plan: cards with trimmed text, a fallback title, a
 * starter board and entries for skipped paths. A raw path goes through path_display_text before it
 * enters a skipped item, so the stored text is valid UTF-8 whatever bytes the file system holds.
 */
#include "import/plan_builders.hpp"

#include <utility>

#include "core/base/text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "import/folder_walk.hpp"

namespace norvi::import {

ImportCard new_import_card(std::string_view title, std::string_view body) {
  ImportCard card;
  card.title = std::string(model::trim_white_space(title));
  if (card.title.empty()) card.title = "Untitled";
  card.body = std::string(model::trim_white_space(body));
  return card;
}

std::string import_title_from_path(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "..") return "Imported";
  std::string stem = name;
  const std::size_t dot = name.rfind('.');
  // Only the last extension goes: "draft.v2.md" gives "draft.v2", while ".notes" keeps its whole
  // name because its only dot comes first.
  if (dot != std::string::npos && dot > 0) stem = name.substr(0, dot);
  // A stem with invalid bytes is given up whole, not patched with U+FFFD as in path_display_text.
  if (stem.empty() || !base::is_valid_utf8(stem)) return "Imported";
  return stem;
}

ImportPlan build_story_board_plan(ImportSourceKind source, std::string title) {
  ImportPlan plan;
  plan.source = source;
  plan.title = std::move(title);
  plan.boards.push_back({"Story", {{"Story", {}}}, std::nullopt});
  return plan;
}

bool has_extension(const std::filesystem::path& file, std::initializer_list<std::string_view> extensions) {
  const std::string name = file.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  for (const std::string_view extension : extensions) {
    // Extensions are passed without the dot: "A.MD" matches "md", and "a.tar.gz" matches "gz" but
    // never "tar.gz".
    if (base::equals_ignoring_ascii_case(std::string_view(name).substr(dot + 1), extension)) return true;
  }
  return false;
}

std::string path_display_text(const std::filesystem::path& path) { return base::replace_invalid_utf8(path.native()); }

ImportSkip import_error(const std::filesystem::path& path, std::string reason) {
  return {path_display_text(path), std::move(reason)};
}

void skip_outside_links(std::vector<ImportSkip>& skipped, const std::vector<std::filesystem::path>& links) {
  for (const std::filesystem::path& link : links) skipped.push_back(import_error(link, std::string(kLinkLeadsOutside)));
}

}  // namespace norvi::import
