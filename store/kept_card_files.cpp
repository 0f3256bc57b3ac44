#include "store/kept_card_files.hpp"

#include <memory>
#include <utility>

#include "core/base/kept_per_file.hpp"
#include "core/records/project_file_card.hpp"
#include "store/card_file.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

namespace {

// Reads the file into `entry` again; its stamp was taken before, so a change made while the
// read ran shows in the next stamp.
void read_entry(KeptCardFile& entry, std::int64_t now_ns) {
  entry.file_id.reset();
  entry.card_id.reset();
  entry.body.clear();
  entry.readable = false;
  entry.trusted = false;
  StoreResult<CardDocument> document = read_card_file(entry.path);
  if (!document) return;
  entry.readable = true;
  entry.trusted = entry.stamp.has_value() && stamp_settled(*entry.stamp, now_ns);
  if (const json::Value* id = document->frontmatter.find("id"); id != nullptr && id->is_string()) {
    entry.file_id = id->as_string();
  }
  if (Result<records::CardFrontmatterDto> record = records::card_frontmatter_from_value(document->frontmatter)) {
    entry.card_id = std::move(record->id);
  }
  entry.body = std::move(document->body);
}

base::KeptPerFile<std::shared_ptr<KeptCardFiles>>& kept_folders() {
  static base::KeptPerFile<std::shared_ptr<KeptCardFiles>> kept(8);
  return kept;
}

}  // namespace

StoreStatus KeptCardFiles::refresh(const fs::path& folder, std::int64_t now_ns) {
  files_read_ = 0;
  const std::uint64_t listing = ++listing_;
  // The listing marks the entry of every stem it finds with the name and stamp of the file
  // listed under it (of two files with one stem, the later one) and untrusts the entries whose
  // file is another or changed; entries left unmarked are dropped, untrusted ones read again.
  StoreStatus listed = each_entity_file_at(folder, kCardExtension, [&](int folder_fd, std::string_view stem,
                                                                      std::string_view name) {
    auto found = files_.find(stem);
    if (found == files_.end()) found = files_.emplace(std::string(stem), KeptCardFile{}).first;
    KeptCardFile& file = found->second;
    std::optional<FileStamp> stamp = file_stamp_at(folder_fd, name.data());
    if (file.listing == listing || file.name != name || !stamp || !(file.stamp == stamp)) {
      file.trusted = false;
      file.stamp = stamp;
    }
    if (file.name != name) {
      file.name = std::string(name);
      file.path = folder / file.name;
    }
    file.listing = listing;
  });
  if (!listed) {
    files_.clear();
    return listed;
  }
  for (auto it = files_.begin(); it != files_.end();) {
    if (it->second.listing != listing) {
      it = files_.erase(it);
      continue;
    }
    if (!it->second.trusted) {
      read_entry(it->second, now_ns);
      ++files_read_;
    }
    ++it;
  }
  return {};
}

std::optional<fs::path> KeptCardFiles::path_of(std::string_view card_id) const {
  std::optional<fs::path> found;
  for (const auto& [stem, file] : files_) {
    if (file.file_id && *file.file_id == card_id) found = file.path;
  }
  return found;
}

StoreStatus with_kept_card_files(const fs::path& folder, const std::function<StoreStatus(const KeptCardFiles&)>& use) {
  const std::string key = folder.string();
  std::shared_ptr<KeptCardFiles> files = kept_folders().take(key).value_or(nullptr);
  if (!files) files = std::make_shared<KeptCardFiles>();
  const std::int64_t now = stamp_clock_now();
  if (StoreStatus refreshed = files->refresh(folder, now); !refreshed) return refreshed;
  StoreStatus used = use(*files);
  kept_folders().keep(key, std::move(files));
  return used;
}

}  // namespace norvi::store
