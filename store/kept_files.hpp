#pragma once

// What this process last read of a project folder's entity files, kept between operations so
// that finding one card by its id and putting dropped card bodies back read only the files
// that changed since. Every use lists the folder and takes every listed file's stamp
// (store_files.hpp) first: a file whose stamp is the one it had when it was read, and was
// settled then, is taken from what was kept; every other file is read again, and files no
// longer listed are dropped. So the answers are those of reading every file afresh, also
// after another process or window wrote, replaced, renamed or removed files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/kept_per_file.hpp"
#include "core/base/shared_text.hpp"
#include "core/json/value.hpp"
#include "store/project_store.hpp"
#include "store/store_files.hpp"

namespace norvi::store {

// One listed file as last read; `Content` reads it with `bool read(const path&)`, which
// answers whether the file read whole (only such a read is kept).
template <class Content>
struct KeptFile {
  std::string name;                // the file's name in the folder
  std::filesystem::path path;      // the folder and the name
  std::optional<FileStamp> stamp;  // as taken before the read; none when it could not be taken
  bool trusted = false;            // read whole, with a stamp settled before the read
  std::uint64_t listing = 0;       // the refresh that last listed it
  Content content;
};

// The entity files of one folder by stem, as `list_entity_files` lists them.
template <class Content>
class KeptFolder {
 public:
  using ByStem = std::map<std::string, KeptFile<Content>, std::less<>>;

  // Lists `folder` and brings the entries up to date (see above); `now_ns` is read from
  // `stamp_clock_now` before. A failed listing is the answer and leaves nothing kept.
  StoreStatus refresh(const std::filesystem::path& folder, std::string_view extension, std::int64_t now_ns) {
    files_read_ = 0;
    const std::uint64_t listing = ++listing_;
    // The listing marks the entry of every stem it finds with the name and stamp of the file
    // listed under it (of two files with one stem, the later one) and untrusts the entries
    // whose file is another or changed; unmarked entries are dropped, untrusted ones read again.
    StoreStatus listed = each_entity_file_at(folder, extension, [&](int folder_fd, std::string_view stem,
                                                                    std::string_view name) {
      auto found = files_.find(stem);
      if (found == files_.end()) found = files_.emplace(std::string(stem), KeptFile<Content>{}).first;
      KeptFile<Content>& file = found->second;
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
      KeptFile<Content>& file = it->second;
      if (file.listing != listing) {
        it = files_.erase(it);
        continue;
      }
      if (!file.trusted) {
        // The stamp was taken before the read, so a change made while it runs shows in the
        // next stamp.
        file.content = Content{};
        file.trusted = file.content.read(file.path) && file.stamp && stamp_settled(*file.stamp, now_ns);
        ++files_read_;
      }
      ++it;
    }
    return {};
  }

  const ByStem& by_stem() const { return files_; }

  // How many files the last refresh read.
  std::size_t files_read() const { return files_read_; }

 private:
  ByStem files_;
  std::uint64_t listing_ = 0;
  std::size_t files_read_ = 0;
};

// Runs `use` on the kept files of `folder`, refreshed now. They stay kept for the next call
// (for the few folders used last); a call made while another one holds them starts anew.
template <class Content>
StoreStatus with_kept_folder(const std::filesystem::path& folder, std::string_view extension,
                             const std::function<StoreStatus(const KeptFolder<Content>&)>& use) {
  static base::KeptPerFile<std::shared_ptr<KeptFolder<Content>>> kept(8);
  const std::string key = folder.string();
  std::shared_ptr<KeptFolder<Content>> files = kept.take(key).value_or(nullptr);
  if (!files) files = std::make_shared<KeptFolder<Content>>();
  if (StoreStatus refreshed = files->refresh(folder, extension, stamp_clock_now()); !refreshed) return refreshed;
  StoreStatus used = use(*files);
  kept.keep(key, std::move(files));
  return used;
}

// A card file: its id, the id of the card record its front matter reads as, its document and the
// body's summary (made once per read at most, so that putting bodies back needs no recount).
struct CardFileContent {
  bool readable = false;               // `read_card_file` succeeded
  std::optional<std::string> file_id;  // `read_card_file_id`'s answer
  std::optional<std::string> card_id;  // none when the front matter is no card record
  json::Value frontmatter;             // when readable
  base::SharedText body;               // when readable

  bool read(const std::filesystem::path& path);

  // The body's excerpt and word count as a card summarising it makes them; made when first
  // asked for and kept with the content.
  struct Summary {
    base::SharedText excerpt;
    std::int64_t word_count = 0;
  };
  const Summary& summary() const;

 private:
  mutable std::optional<Summary> summary_;
};
using KeptCardFiles = KeptFolder<CardFileContent>;
using KeptCardFile = KeptFile<CardFileContent>;

// For each of `card_ids`, the listed card file that a scan by id picks for it: of several files
// carrying it, the one with the greatest stem; null where no file carries it. One pass over the
// files, in the order of the ids.
std::vector<const KeptCardFile*> card_files_of(const KeptCardFiles& files, const std::vector<std::string>& card_ids);
// The same for one card, as a path.
std::optional<std::filesystem::path> card_file_of(const KeptCardFiles& files, std::string_view card_id);

StoreStatus with_kept_card_files(const std::filesystem::path& folder,
                                 const std::function<StoreStatus(const KeptCardFiles&)>& use);

}  // namespace norvi::store
