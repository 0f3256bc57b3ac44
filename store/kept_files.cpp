/*
 * Reads card files into kept contents and finds the kept file that carries a given card id. Both
 * ways of reading, from disk and from text already in hand, end in `take`, which fills the ids,
 * front matter and body. Lookups go through an index from `file_id` to file, built by
 * `card_file_index` and asked for through the folder's `derived`. The remaining functions pass the
 * card content type and extension on to `KeptFolders`.
 */
#include "store/kept_files.hpp"

#include <string_view>
#include <utility>

#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/project_file_card.hpp"
#include "store/card_file.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

bool CardFileContent::read(const fs::path& path) { return take(read_card_file(path)); }

bool CardFileContent::read_text(const fs::path& path, std::string_view text) {
  return base::is_valid_utf8(text) && take(card_file_document(path, text));
}

// Sets only what it finds and clears nothing, so it needs a fresh content: an earlier id or
// summary would otherwise stay. A failed document changes nothing.
bool CardFileContent::take(StoreResult<CardDocument> document) {
  if (!document) return false;
  readable = true;
  if (const json::Value* id = document->frontmatter.find("id"); id != nullptr && id->is_string()) {
    file_id = id->as_string();
  }
  // Stricter than the lookup above: front matter with a string "id" that is no card record gives a
  // `file_id` but no `card_id`.
  if (Result<records::CardFrontmatterDto> record = records::card_frontmatter_from_value(document->frontmatter)) {
    card_id = std::move(record->id);
  }
  // Moved last, since both id lookups read the front matter.
  frontmatter = std::move(document->frontmatter);
  body = std::move(document->body);
  return true;
}

const CardFileContent::Summary& CardFileContent::summary() const {
  if (!summary_) summary_ = Summary{model::shared_body_excerpt(body), model::count_words(body)};
  return *summary_;
}

namespace {

// Each card id carried by a file, with the file of the greatest stem carrying it.
using CardFileIndex = ById<const KeptCardFile*>;

CardFileIndex card_file_index(const KeptCardFiles::ByStem& files) {
  CardFileIndex index;
  index.reserve(files.size());
  // The files come in stem order, so the last one found for an id has the greatest stem.
  for (const auto& [stem, file] : files) {
    // With stems "a" and "b" both carrying id X, "b" overwrites "a".
    if (file.content.file_id) index.insert_or_assign(*file.content.file_id, &file);
  }
  return index;
}

}  // namespace

// The answer has one slot per id, repeated ids included. Its pointers lead into `files` and own
// nothing.
std::vector<const KeptCardFile*> card_files_of(const KeptCardFiles& files, const std::vector<std::string>& card_ids) {
  const CardFileIndex& index = files.derived<CardFileIndex>(card_file_index);
  std::vector<const KeptCardFile*> picked;
  picked.reserve(card_ids.size());
  for (const std::string& id : card_ids) {
    auto found = index.find(std::string_view(id));
    picked.push_back(found == index.end() ? nullptr : found->second);
  }
  return picked;
}

std::optional<fs::path> card_file_of(const KeptCardFiles& files, std::string_view card_id) {
  // One id gives exactly one slot, so `front` always has an element.
  const KeptCardFile* file = card_files_of(files, {std::string(card_id)}).front();
  if (file == nullptr) return std::nullopt;
  return file->path;
}

StoreStatus with_kept_card_files(KeptFolders& kept, const fs::path& folder,
                                 const std::function<StoreStatus(const KeptCardFiles&)>& use) {
  return kept.with<CardFileContent>(folder, kCardExtension, use);
}

bool take_written_card_file(KeptFolders& kept, const fs::path& folder, const fs::path& path, std::string_view text) {
  // Paths are compared as spelled: "cards/x" has the parent "cards", which differs from a `folder`
  // given as "cards/".
  if (path.parent_path() != folder) return false;
  return kept.take_own_write<CardFileContent>(folder, path.filename().string(), kCardExtension, text);
}

StoreResult<bool> with_watched_card_files(KeptFolders& kept, const fs::path& folder,
                                          const std::function<StoreStatus(const KeptCardFiles&)>& use) {
  return kept.with_watched<CardFileContent>(folder, kCardExtension, use);
}

}  // namespace norvi::store
