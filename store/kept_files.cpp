#include "store/kept_files.hpp"

#include <utility>

#include "core/records/project_file_card.hpp"
#include "store/card_file.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

bool CardFileContent::read(const fs::path& path) {
  StoreResult<CardDocument> document = read_card_file(path);
  if (!document) return false;
  readable = true;
  if (const json::Value* id = document->frontmatter.find("id"); id != nullptr && id->is_string()) {
    file_id = id->as_string();
  }
  if (Result<records::CardFrontmatterDto> record = records::card_frontmatter_from_value(document->frontmatter)) {
    card_id = std::move(record->id);
  }
  body = std::move(document->body);
  return true;
}

std::optional<fs::path> card_file_of(const KeptCardFiles& files, std::string_view card_id) {
  std::optional<fs::path> found;
  for (const auto& [stem, file] : files.by_stem()) {
    if (file.content.file_id && *file.content.file_id == card_id) found = file.path;
  }
  return found;
}

StoreStatus with_kept_card_files(const fs::path& folder, const std::function<StoreStatus(const KeptCardFiles&)>& use) {
  return with_kept_folder<CardFileContent>(folder, kCardExtension, use);
}

}  // namespace norvi::store
