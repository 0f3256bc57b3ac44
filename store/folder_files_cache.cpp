#include "store/folder_files_cache.hpp"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/at_once.hpp"
#include "core/base/utf8.hpp"
#include "core/model/text_rules.hpp"
#include "core/records/project_file_card.hpp"
#include "store/card_file.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

// ---- The kept files of one folder

template <class Content>
StoreStatus FolderFilesCache<Content>::refresh(const std::filesystem::path& folder, std::string_view extension, std::int64_t now_ns) {
  folder_ = folder;
  files_read_ = 0;
  listed_ = false;
  take_changes(extension);
  if (!watch_ && watcher_ && (unwatchable_for_ == 0 || --unwatchable_for_ == 0)) {
    watch_ = watcher_->watch(folder);
    vouched_ = false;
    // A folder that cannot be watched is asked about again only now and then (on a network
    // file system, judging it takes a call to the server).
    if (!watch_) unwatchable_for_ = kAskAgainAfter;
  }
  if (!vouched_ || !look_at_unwatched(extension, now_ns)) {
    const bool watched = watch_ != nullptr;
    StoreStatus listed = list(folder, extension, now_ns, watched);
    vouched_ = listed && watched;
    // What changed while the folder was listed and read shows in the next refresh.
    take_changes(extension);
    if (!listed) {
      saw_change();
      ++keys_version_;
      ++names_version_;
      // Every entry is gone: nothing kept is brought up to date from here.
      touched_.clear();
      touched_from_ = keys_version_;
      return listed;
    }
  }
  return {};
}

template <class Content>
bool FolderFilesCache<Content>::take_own_write(std::string_view name, std::string_view extension, std::string_view text) {
  if (!watch_ || !vouched_) return false;
  const std::size_t events = take_changes(extension, name);
  const std::optional<std::string_view> stem = entity_file_stem(name, extension);
  if (!stem) return false;
  auto found = files_.find(*stem);
  if (found == files_.end()) {
    if (events == 1 && vouched_ && take_new_file(*stem, name, text)) return true;
    vouched_ = false;
    return false;
  }
  if (events != 1 || !vouched_) return false;
  if (found->second.name != name || found->second.linked) return false;
  CachedFile<Content>& file = found->second;
  if (!hold_written(found->first, file, text)) return false;
  std::erase(unwatched_, &file);
  return true;
}

template <class Content>
std::size_t FolderFilesCache<Content>::take_changes(std::string_view extension, std::string_view own) {
  if (!watch_) return 0;
  platform::FolderChanges changes = watch_->take_changes();
  if (changes.lost) {
    saw_change();
    watch_.reset();
    vouched_ = false;
    for (auto& [stem, file] : files_) file.watched = false;
    return 0;
  }
  std::size_t own_events = 0;
  bool named = false;  // an event named an entity file
  for (std::size_t at = 0; at < changes.names.size(); ++at) {
    const std::string& name = changes.names[at];
    const std::optional<std::string_view> stem = entity_file_stem(name, extension);
    if (!stem) continue;
    named = true;
    const bool is_own = !own.empty() && name == own;
    if (is_own) own_events = at < changes.events.size() ? changes.events[at] : 2;
    auto found = files_.find(*stem);
    // A name new to the entries lists the folder again, unless it is the caller's own new
    // file, which the caller takes or else gives the listing up for.
    if (found == files_.end()) {
      if (!is_own) vouched_ = false;
      continue;
    }
    if (found->second.name != name) vouched_ = false;
    CachedFile<Content>& file = found->second;
    if (file.watched) unwatched_.push_back(&file);
    file.watched = false;
    file.trusted = false;
  }
  if (named) saw_change();
  return own_events;
}

template <class Content>
bool FolderFilesCache<Content>::hold_written(std::string_view stem, CachedFile<Content>& file, std::string_view text) {
  std::optional<FileStamp> stamp = file_stamp(file.path);
  if (!stamp || !stamp->regular || stamp->links != 1 || stamp->size != text.size()) return false;
  Content taken{};
  if (!taken.read_text(file.path, text)) return false;
  if (!same_keys(file.content, taken)) {
    ++keys_version_;
    touch(stem);
  }
  file.content = std::move(taken);
  file.stamp = stamp;
  file.whole = true;
  // Never trusted by its stamp alone: the next event naming it reads it again.
  file.trusted = false;
  file.watched = true;
  return true;
}

template <class Content>
bool FolderFilesCache<Content>::take_new_file(std::string_view stem, std::string_view name, std::string_view text) {
  CachedFile<Content> file;
  file.name = std::string(name);
  file.path = folder_ / file.name;
  file.listing = listing_;
  if (!hold_written(stem, file, text)) return false;
  files_.emplace(std::string(stem), std::move(file));
  saw_change();
  ++names_version_;
  ++keys_version_;
  touch(stem);
  return true;
}

template <class Content>
bool FolderFilesCache<Content>::look_at_unwatched(std::string_view extension, std::int64_t now_ns) {
  std::vector<CachedFile<Content>*> still;
  std::vector<std::string> gone;  // their stems
  for (CachedFile<Content>* file : unwatched_) {
    std::optional<FileStamp> stamp = file_stamp(file->path);
    // A name the watch saw go, with nothing at it now (not even a link to a missing file), is
    // what a listing would no longer find: a card file renamed or removed.
    if (!stamp && !file->linked && !stems_shared_ && name_is_gone(file->path)) {
      const std::optional<std::string_view> stem = entity_file_stem(file->name, extension);
      if (!stem) return false;
      gone.emplace_back(*stem);
      continue;
    }
    if (!stamp || !stamp->regular) return false;
    if (!(file->stamp == stamp)) {
      saw_change();
      file->trusted = false;
      file->stamp = stamp;
    }
    const std::optional<std::string_view> stem = entity_file_stem(file->name, extension);
    if (!stem) return false;
    bring_up_to_date(*stem, *file, now_ns, true);
    if (!file->watched) still.push_back(file);
  }
  unwatched_ = std::move(still);
  if (!gone.empty()) {
    for (const std::string& stem : gone) files_.erase(stem);
    saw_change();
    ++names_version_;
    ++keys_version_;
    for (const std::string& stem : gone) touch(stem);
  }
  return true;
}

template <class Content>
StoreStatus FolderFilesCache<Content>::list(const std::filesystem::path& folder, std::string_view extension, std::int64_t now_ns,
                     bool watched) {
  listed_ = true;
  stems_shared_ = false;
  const std::uint64_t listing = ++listing_;
  // The stems new to the entries, gone from them or listed under another name: how many, and
  // the first of them, past which they are too many to be kept as touched one by one.
  std::size_t renamed_count = 0;
  std::vector<std::string> renamed;
  const auto note_renamed = [&](std::string_view stem) {
    if (++renamed_count <= kTouchedKept) renamed.emplace_back(stem);
  };
  // A file listed with another stamp, or another kind of entry, than it had.
  bool restamped = false;
  // The names come in byte order, so a stem mostly comes right after the one before: its place
  // is looked for from there first.
  auto before = files_.end();
  StoreStatus listed = each_entity_file_at(folder, extension, [&](int folder_fd, std::string_view stem,
                                                                  std::string_view name, bool linked) {
    auto found = before;
    if (found != files_.end() && std::string_view(found->first) < stem) ++found;
    const bool placed = found != before && (found == files_.end() || !(std::string_view(found->first) < stem));
    if (!placed) found = files_.lower_bound(stem);
    if (found == files_.end() || found->first != stem) {
      found = files_.emplace_hint(found, std::string(stem), CachedFile<Content>{});
      note_renamed(stem);
    }
    CachedFile<Content>& file = found->second;
    if (file.listing == listing) stems_shared_ = true;
    if (file.listing == listing || file.name != name || file.linked != linked) {
      if (file.linked != linked) restamped = true;
      file.watched = false;
      file.trusted = false;
    }
    // A file without a stamp (new to the entries, as every file is on the first listing) is
    // read again whatever its stamp: it is taken on the reading thread, before the read.
    // A file that could not be stamped before, and now is listed, is as good as another one.
    if (!file.watched && !file.stamp && !file.name.empty()) restamped = true;
    if (!file.watched && file.stamp) {
      std::optional<FileStamp> stamp = file_stamp_at(folder_fd, name.data());
      if (!stamp || !(file.stamp == stamp)) {
        restamped = true;
        file.trusted = false;
        file.stamp = stamp;
      }
    }
    if (file.name != name) {
      // A new entry is named once.
      if (!file.name.empty()) note_renamed(stem);
      file.name = std::string(name);
      // Made on the reading thread below, which reads every entry listed under a new name.
      file.path.clear();
    }
    file.linked = linked;
    file.listing = listing;
    before = found;
  });
  unwatched_.clear();
  if (!listed) {
    files_.clear();
    return listed;
  }
  // The files to read again are read first, many of them on a few threads at once (each read
  // is its file's own), and taken in the entries' order.
  std::vector<std::pair<std::string_view, CachedFile<Content>*>> stale;
  for (auto it = files_.begin(); it != files_.end();) {
    if (it->second.listing != listing) {
      note_renamed(it->first);
      it = files_.erase(it);
      continue;
    }
    if (!it->second.watched && !it->second.trusted) stale.emplace_back(it->first, &it->second);
    ++it;
  }
  // Each read is held by its entry on its reading thread; what the entries share (the keys'
  // version, the touched stems) moves after, in the entries' order.
  std::vector<char> keys_moved(stale.size(), 0);
  base::for_each_at_once(stale.size(), [&](std::size_t i) {
    CachedFile<Content>& file = *stale[i].second;
    if (file.path.empty()) file.path = folder / file.name;
    if (!file.stamp) file.stamp = file_stamp(file.path);
    Content read{};
    const bool whole = read.read(file.path);
    keys_moved[i] = hold_read(file, std::move(read), whole, now_ns) ? 1 : 0;
  });
  for (std::size_t i = 0; i < stale.size(); ++i) took_read(stale[i].first, keys_moved[i] != 0);
  for (auto& [stem, file] : files_) {
    if (!file.watched) file.watched = vouched_for(file, watched);
    if (!file.watched) unwatched_.push_back(&file);
  }
  if (renamed_count != 0 || restamped) saw_change();
  if (renamed_count != 0) {
    ++names_version_;
    ++keys_version_;
    if (renamed_count > kTouchedKept) {
      // As touching them one by one would leave it: nothing kept is brought up to date from here.
      touched_.clear();
      touched_from_ = keys_version_;
    } else {
      for (const std::string& stem : renamed) touch(stem);
    }
  }
  return {};
}

template <class Content>
void FolderFilesCache<Content>::bring_up_to_date(std::string_view stem, CachedFile<Content>& file, std::int64_t now_ns,
                                                 bool watched) {
  if (file.watched) return;
  if (!file.trusted) {
    Content read{};
    const bool whole = read.read(file.path);
    take_read(stem, file, std::move(read), whole, now_ns);
  }
  file.watched = vouched_for(file, watched);
}

template <class Content>
void FolderFilesCache<Content>::take_read(std::string_view stem, CachedFile<Content>& file, Content read, bool whole,
                                          std::int64_t now_ns) {
  took_read(stem, hold_read(file, std::move(read), whole, now_ns));
}

template <class Content>
bool FolderFilesCache<Content>::hold_read(CachedFile<Content>& file, Content read, bool whole, std::int64_t now_ns) {
  file.whole = whole;
  const bool keys_moved = !same_keys(file.content, read);
  file.content = std::move(read);
  file.trusted = file.whole && file.stamp && stamp_settled(*file.stamp, now_ns);
  return keys_moved;
}

template <class Content>
void FolderFilesCache<Content>::took_read(std::string_view stem, bool keys_moved) {
  if (keys_moved) {
    ++keys_version_;
    touch(stem);
  }
  ++files_read_;
}

std::uint64_t draw_changes_seen() {
  static std::atomic<std::uint64_t> drawn{0};
  return drawn.fetch_add(1, std::memory_order_relaxed) + 1;
}

template <class Content>
void FolderFilesCache<Content>::touch(std::string_view stem) {
  if (touched_.size() >= kTouchedKept) {
    touched_.clear();
    touched_from_ = keys_version_;
    return;
  }
  touched_.push_back(Touched{keys_version_, std::string(stem)});
}

template <class Content>
std::optional<std::vector<std::string_view>> FolderFilesCache<Content>::touched_since(std::uint64_t keys_at) const {
  if (keys_at < touched_from_) return std::nullopt;
  std::vector<std::string_view> stems;
  for (const Touched& touched : touched_) {
    if (touched.keys_version > keys_at) stems.emplace_back(touched.stem);
  }
  std::sort(stems.begin(), stems.end());
  stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
  // Past a share of the entries, making the value anew costs less than the updates.
  if (stems.size() > std::max<std::size_t>(16, files_.size() / 8)) return std::nullopt;
  return stems;
}

template <class Content>
void FolderFilesCache<Content>::drop_touched_seen() const {
  std::uint64_t seen = keys_version_;
  for (const std::vector<DerivedSlot>* slots : {&derived_, &derived_from_names_}) {
    for (const DerivedSlot& slot : *slots) {
      if (slot.value) seen = std::min(seen, slot.keys_at);
    }
  }
  std::erase_if(touched_, [&](const Touched& touched) { return touched.keys_version <= seen; });
}

// Every use of the kept folders: card files whole, board files for their soundness on load.
template class FolderFilesCache<CardFileContent>;
template StoreStatus FolderFilesCache<BoardFileContent>::refresh(const fs::path& folder, std::string_view extension,
                                                           std::int64_t now_ns);
template StoreStatus FolderFilesCache<UnreadFileContent>::refresh(const fs::path& folder, std::string_view extension,
                                                            std::int64_t now_ns);

// ---- Card files

bool CardFileContent::read(const fs::path& path) { return take(read_card_file(path)); }

bool CardFileContent::read_text(const fs::path& path, std::string_view text) {
  return base::is_valid_utf8(text) && take(card_file_document(path, text));
}

bool CardFileContent::take(StoreResult<CardDocument> document) {
  if (!document) return false;
  readable = true;
  if (const json::Value* id = document->frontmatter.find("id"); id != nullptr && id->is_string()) {
    file_id = id->as_string();
  }
  std::optional<model::Card> made;
  if (Result<records::CardFrontmatterDto> converted = records::card_frontmatter_from_value(document->frontmatter)) {
    card_id = converted->id;
    made = records::card_from_file(std::move(converted).value(), base::SharedText());
  }
  frontmatter = std::move(document->frontmatter);
  body = std::move(document->body);
  // Made with the read, which may run beside others, rather than by the load that asks for it.
  const Summary& made_summary = summary();
  if (made) {
    made->body = body;
    made->body_excerpt = made_summary.excerpt;
    made->body_word_count = made_summary.word_count;
    card = std::move(made);
  }
  return true;
}

const CardFileContent::Summary& CardFileContent::summary() const {
  if (!summary_) summary_ = Summary{model::shared_body_excerpt(body), model::count_words(body)};
  return *summary_;
}

namespace {

// Each card id carried by a file, with the file of the greatest stem carrying it.
using CardFileIndex = ById<const CachedCardFile*>;

CardFileIndex card_file_index(const CardFilesCache::ByStem& files) {
  CardFileIndex index;
  index.reserve(files.size());
  // The files come in stem order, so the last one found for an id has the greatest stem.
  for (const auto& [stem, file] : files) {
    if (file.content.file_id) index.insert_or_assign(*file.content.file_id, &file);
  }
  return index;
}

}  // namespace

std::vector<const CachedCardFile*> card_files_of(const CardFilesCache& files, const std::vector<std::string>& card_ids) {
  const CardFileIndex& index = files.derived<CardFileIndex>(card_file_index);
  std::vector<const CachedCardFile*> picked;
  picked.reserve(card_ids.size());
  for (const std::string& id : card_ids) {
    auto found = index.find(std::string_view(id));
    picked.push_back(found == index.end() ? nullptr : found->second);
  }
  return picked;
}

StemsByKey stems_by_key(const CardFilesCache::ByStem& files) {
  StemsByKey by_key;
  by_key.reserve(files.size());
  for (const auto& [stem, file] : files) by_key[stem_key(stem)].push_back(stem);
  return by_key;
}

namespace {

// A stem's key is its own, so each changed stem leaves its key's list or takes its place in it.
bool update_stems_by_key(StemsByKey& by_key, const CardFilesCache::ByStem& files,
                         const std::vector<std::string_view>& stems) {
  for (const std::string_view stem : stems) {
    const std::string key = stem_key(stem);
    std::vector<std::string>& listed = by_key[key];
    const auto at = std::lower_bound(listed.begin(), listed.end(), stem);
    const bool held = at != listed.end() && *at == stem;
    const bool kept = files.find(stem) != files.end();
    if (kept && !held) listed.emplace(at, stem);
    if (!kept && held) listed.erase(at);
    if (listed.empty()) by_key.erase(key);
  }
  return true;
}

}  // namespace

const StemsByKey& kept_stems_by_key(const CardFilesCache& files) {
  return files.derived_from_names<StemsByKey>(stems_by_key, update_stems_by_key);
}

const StemsByKey& kept_stems_by_key(const CardFilesCache& files, StemsByKey made) {
  return files.derived_from_names<StemsByKey>([&](const CardFilesCache::ByStem&) { return std::move(made); },
                                              update_stems_by_key);
}

const StemsByKey* kept_stems_by_key_when_steady(const CardFilesCache& files) {
  const CardFilesCache::Update<StemsByKey> update = update_stems_by_key;
  return files.derived_from_names_when_steady<StemsByKey>(stems_by_key, &update);
}

std::optional<fs::path> card_file_of(const CardFilesCache& files, std::string_view card_id) {
  const CachedCardFile* file = card_files_of(files, {std::string(card_id)}).front();
  if (file == nullptr) return std::nullopt;
  return file->path;
}

StoreStatus with_kept_card_files(FolderFilesCaches& kept, const fs::path& folder,
                                 const std::function<StoreStatus(const CardFilesCache&)>& use) {
  return kept.with<CardFileContent>(folder, kCardExtension, use);
}

bool take_written_card_file(FolderFilesCaches& kept, const fs::path& folder, const fs::path& path, std::string_view text) {
  if (path.parent_path() != folder) return false;
  return kept.take_own_write<CardFileContent>(folder, path.filename().string(), kCardExtension, text);
}

StoreResult<bool> with_watched_card_files(FolderFilesCaches& kept, const fs::path& folder,
                                          const std::function<StoreStatus(const CardFilesCache&)>& use) {
  return kept.with_watched<CardFileContent>(folder, kCardExtension, use);
}

}  // namespace norvi::store
