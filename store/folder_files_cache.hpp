#pragma once

// What this store last read of a project folder's entity files, kept between operations so
// that finding one card by its id and putting dropped card bodies back read only the files
// that changed since. The answers are always those of reading every file afresh, also after
// another process or window wrote, replaced, renamed or removed files. Two ways tell what
// changed:
// - The folder's watch (platform/folder_watch.hpp), where the system has one for it: set before
//   the listing it vouches for and asked at the start of every use. A file read whole after
//   the watch was set, listed under its only name (no symbolic link, no other hard link), and
//   named by no event since, is taken from what was kept however recent its times; a named
//   file is looked at and read again, a name new to the listing or gone from it lists the
//   folder again. A watch that can no longer tell is given up, and a new one set before the
//   next listing.
// - Otherwise every use lists the folder and takes every listed file's stamp (store_files.hpp):
//   a file whose stamp is the one it had when it was read, and was settled then, is taken from
//   what was kept; every other file is read again, and files no longer listed are dropped.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/at_once.hpp"
#include "core/base/per_file_cache.hpp"
#include "core/base/shared_text.hpp"
#include "core/json/value.hpp"
#include "core/model/board.hpp"
#include "core/model/card.hpp"
#include "core/model/fields.hpp"
#include "core/records/project_file_card.hpp"
#include "platform/folder_watch.hpp"
#include "store/project_store.hpp"
#include "store/store_files.hpp"

namespace norvi::store {

// One listed file as last read; `Content` reads it with `bool read(const path&)`, which
// answers whether the file read whole (only such a read is kept).
template <class Content>
struct CachedFile {
  std::string name;                // the file's name in the folder
  std::filesystem::path path;      // the folder and the name
  std::optional<FileStamp> stamp;  // as taken before the read; none when it could not be taken
  bool whole = false;              // the last read read it whole
  bool trusted = false;            // read whole, with a stamp settled before the read
  bool watched = false;            // read whole under the watch, its only name, no event since
  bool linked = false;             // listed as a symbolic link (or of a kind the listing did not tell)
  std::uint64_t listing = 0;       // the refresh that last listed it
  Content content;
};

// A value of `FolderFilesCache::changes_seen` that no kept folder had before.
std::uint64_t draw_changes_seen();

// What every kept folder is, whatever its files hold: one given up closes its watch when it
// goes, which may be on the disposing thread (closing a watch waits on the kernel), since
// nothing asks a folder taken out of the kept ones again.
class FolderFilesCacheBase {
 public:
  virtual ~FolderFilesCacheBase() = default;
};

// The entity files of one folder by stem, as `list_entity_files` lists them.
template <class Content>
class FolderFilesCache final : public FolderFilesCacheBase {
 public:
  using ByStem = std::map<std::string, CachedFile<Content>, std::less<>>;

  // `watcher` sets the folder's watch; none (or one that gives no watch) looks at every file.
  explicit FolderFilesCache(std::shared_ptr<const platform::FolderWatcher> watcher = nullptr)
      : watcher_(std::move(watcher)) {
    saw_change();
  }

  // Brings the entries up to date (see above); `now_ns` is read from `stamp_clock_now` before.
  // A failed listing is the answer and leaves nothing kept.
  StoreStatus refresh(const std::filesystem::path& folder, std::string_view extension, std::int64_t now_ns);

  const ByStem& by_stem() const { return files_; }

  // How many files the last refresh read, and whether it listed the folder.
  std::size_t files_read() const { return files_read_; }
  bool listed() const { return listed_; }

  // What `make` makes of the entries (one thing of each type) from their stems, names, paths
  // and keys alone (for a card file, the ids it carries: see `same_keys`), kept until a refresh
  // finds a stem new to the entries, gone from them or listed under another name, or reads a
  // file again whose keys are not the ones it had. What it makes may point at the entries'
  // contents: an entry read again keeps its place.
  template <class Derived>
  const Derived& derived(const std::function<Derived(const ByStem&)>& make) const {
    return derived_at(derived_, keys_version_, make);
  }

  // The same for what `make` makes of the stems and names alone, kept until a refresh finds a
  // stem new to the entries, gone from them or listed under another name.
  template <class Derived>
  const Derived& derived_from_names(const std::function<Derived(const ByStem&)>& make) const {
    return derived_at(derived_from_names_, names_version_, make);
  }

  // Brings what was made of the entries up to what `make` would make of them now, given the
  // stems whose entries may have changed since (each added, gone, listed under another name or
  // read again with other keys; a stem may be named that did not change, and more than once);
  // false when it cannot, and it is made anew.
  template <class Derived>
  using Update = std::function<bool(Derived& made, const ByStem& files, const std::vector<std::string_view>& stems)>;

  // `derived` and `derived_from_names`, where what was made is brought up to date by `update`
  // for the few stems that changed since rather than made anew.
  template <class Derived>
  const Derived& derived(const std::function<Derived(const ByStem&)>& make, const Update<Derived>& update) const {
    return derived_at(derived_, keys_version_, make, &update);
  }
  template <class Derived>
  const Derived& derived_from_names(const std::function<Derived(const ByStem&)>& make,
                                    const Update<Derived>& update) const {
    return derived_at(derived_from_names_, names_version_, make, &update);
  }

  // The same while it is kept, or made now when the stems and names are the ones an earlier
  // call found it missing for (a second use of the same names); else none, and nothing is made.
  // For a caller with a cheaper way than making it once, as long as the names keep changing.
  // With `update`, a value kept from before the names changed is first brought up to date.
  template <class Derived>
  const Derived* derived_from_names_when_steady(const std::function<Derived(const ByStem&)>& make,
                                                const Update<Derived>* update = nullptr) const {
    DerivedSlot& slot = slot_for<Derived>(derived_from_names_);
    if (update != nullptr) update_slot(slot, names_version_, *update);
    if (slot.value && slot.version == names_version_) return std::static_pointer_cast<const Derived>(slot.value).get();
    if (slot.missed_at != names_version_) {
      slot.missed_at = names_version_;
      return nullptr;
    }
    return &derived_at(derived_from_names_, names_version_, make, update);
  }

  // Whether a refresh now is told by a watch what changed, or first asks for one.
  bool watching() const { return watch_ != nullptr || (watcher_ != nullptr && unwatchable_for_ == 0); }

  // Moves whenever a refresh finds the folder other than the one before it found it: a file
  // added, removed or listed under another name, a file an event of the watch named (written,
  // replaced, given other attributes: a watch has no clock to miss a change by), a file whose
  // stamp is not the one it had, or the watch lost. A file read again only because its stamp
  // was not settled yet, its stamp unchanged, moves nothing. Never the same for two kept
  // folders, nor for one given up and made anew: where it is the same across two refreshes,
  // the folder's entity files are as the first one found them.
  std::uint64_t changes_seen() const { return changes_seen_; }

  // Takes `text`, which this process just wrote whole to the listed entry `name` by renaming a
  // file of its own over it, as what reading the file gives, without reading it. Only while the
  // watch vouches for the folder and when, since it was last asked, one event only named the
  // entry: the rename's. Any other change to it, before the rename or after it, was named by
  // an event of its own, or will be: the file is then looked at and read again as after any
  // change. Otherwise (no watch, another name, a file not written whole) nothing is taken, and
  // the next refresh looks at the file. A file new to the folder is taken the same way, as if
  // listed; when it is not, the next refresh lists the folder.
  bool take_own_write(std::string_view name, std::string_view extension, std::string_view text);

 private:
  struct DerivedSlot {
    const std::type_info* type = nullptr;
    std::uint64_t version = 0;
    std::uint64_t keys_at = 0;  // `keys_version_` when the value was made or last brought up to date
    std::shared_ptr<void> value;
    std::uint64_t missed_at = ~std::uint64_t{0};  // the version a "when steady" call found it missing for
  };

  // A stem whose entry may have changed its name or keys, with `keys_version_` as it moved.
  struct Touched {
    std::uint64_t keys_version = 0;
    std::string stem;
  };
  // More touched stems than these are not kept: what was derived is made anew.
  static constexpr std::size_t kTouchedKept = 256;

  template <class Derived>
  static DerivedSlot& slot_for(std::vector<DerivedSlot>& slots) {
    for (DerivedSlot& kept : slots) {
      if (*kept.type == typeid(Derived)) return kept;
    }
    DerivedSlot& slot = slots.emplace_back();
    slot.type = &typeid(Derived);
    return slot;
  }

  template <class Derived>
  const Derived& derived_at(std::vector<DerivedSlot>& slots, std::uint64_t version,
                            const std::function<Derived(const ByStem&)>& make,
                            const Update<Derived>* update = nullptr) const {
    DerivedSlot& slot = slot_for<Derived>(slots);
    if (update != nullptr) update_slot(slot, version, *update);
    if (!slot.value || slot.version != version) {
      slot.value = std::make_shared<Derived>(make(files_));
      slot.version = version;
    }
    // Whatever changed since it was made or brought up to date is nothing it is made of.
    slot.keys_at = keys_version_;
    drop_touched_seen();
    return *std::static_pointer_cast<const Derived>(slot.value);
  }

  // Brings the slot's value, made before `version`, up to it with `update`, or lets it go when
  // it cannot.
  template <class Derived>
  void update_slot(DerivedSlot& slot, std::uint64_t version, const Update<Derived>& update) const {
    if (!slot.value || slot.version == version || !update) return;
    std::optional<std::vector<std::string_view>> stems = touched_since(slot.keys_at);
    if (stems && update(*std::static_pointer_cast<Derived>(slot.value), files_, *stems)) {
      slot.version = version;
      slot.keys_at = keys_version_;
      drop_touched_seen();
    } else {
      slot.value.reset();
    }
  }

  // The stems touched since `keys_at`, each once, in order; none when they are not all known
  // or too many for an update to be worth it.
  std::optional<std::vector<std::string_view>> touched_since(std::uint64_t keys_at) const;
  // Notes that the entry of `stem` may have changed, once `keys_version_` moved for it.
  void touch(std::string_view stem);
  // Forgets the touched stems every kept value was brought past.
  void drop_touched_seen() const;

  // Marks what the watch saw: a named file is looked at again, a name new to the listing or
  // listed under another name of its stem lists the folder again; a lost watch vouches for
  // nothing more. Answers how many events named `own`, an entry's name.
  std::size_t take_changes(std::string_view extension, std::string_view own = {});

  // Makes `file` hold `text`, just written whole to it, as reading it would, while the file is
  // what was written (a plain file of that length and its only name); otherwise leaves it as it
  // was and answers false.
  bool hold_written(std::string_view stem, CachedFile<Content>& file, std::string_view text);

  // Takes `text`, just written whole to the file `name` new to the entries, as a listing and a
  // read would find it (see `hold_written`).
  bool take_new_file(std::string_view stem, std::string_view name, std::string_view text);

  // Without listing: looks at the files the watch does not vouch for and reads them again where
  // they changed, and drops the entries whose names are gone. False when one of them is no
  // longer a file (or cannot be looked at), which the listing tells.
  bool look_at_unwatched(std::string_view extension, std::int64_t now_ns);

  // Lists `folder`: the entry of every stem found is marked with the name and stamp of the file
  // listed under it (of two files with one stem, the later one), and untrusted when the file is
  // another or changed; a watched entry whose name is listed again needs no stamp. Unmarked
  // entries are dropped, untrusted ones read again.
  StoreStatus list(const std::filesystem::path& folder, std::string_view extension, std::int64_t now_ns,
                   bool watched);

  // Reads an untrusted file again and tells whether the watch vouches for it from now on. Its
  // stamp was taken before the read (and after the watch was set), so a change made while it
  // runs shows in the next stamp and in the watch.
  void bring_up_to_date(std::string_view stem, CachedFile<Content>& file, std::int64_t now_ns, bool watched);

  // Makes `file` hold what reading it just gave (`whole`: the read read it whole).
  void take_read(std::string_view stem, CachedFile<Content>& file, Content read, bool whole, std::int64_t now_ns);
  // `take_read` in two steps: the entry's own, which touches nothing else (so entries may take
  // their reads on several threads at once) and answers whether its keys are not the ones it
  // had; then what the entries share, one entry after the other.
  static bool hold_read(CachedFile<Content>& file, Content read, bool whole, std::int64_t now_ns);
  void took_read(std::string_view stem, bool keys_moved);

  // Whether the watch (when `watched`) vouches for `file` from now on: read whole, its only name.
  static bool vouched_for(const CachedFile<Content>& file, bool watched) {
    return watched && file.whole && !file.linked && file.stamp && file.stamp->links == 1;
  }

  // Whether what was derived from the entries' keys holds for `read` as it did for `kept`;
  // contents that tell no keys count as always changed.
  static bool same_keys(const Content& kept, const Content& read) {
    if constexpr (requires { kept.same_keys(read); }) {
      return kept.same_keys(read);
    } else {
      return false;
    }
  }

  // Moves `changes_seen` to a value no kept folder had.
  void saw_change() { changes_seen_ = draw_changes_seen(); }

  static constexpr std::uint32_t kAskAgainAfter = 64;  // refreshes

  std::shared_ptr<const platform::FolderWatcher> watcher_;
  std::filesystem::path folder_;  // as the last refresh was given it
  std::unique_ptr<platform::FolderWatch> watch_;
  std::uint32_t unwatchable_for_ = 0;  // refreshes before the watcher is asked again
  bool vouched_ = false;  // the entries are the folder's listing as the watch vouches
  ByStem files_;
  std::vector<CachedFile<Content>*> unwatched_;  // the entries the watch does not vouch for
  std::uint64_t listing_ = 0;
  std::size_t files_read_ = 0;
  bool listed_ = false;
  // The last listing found two names of one stem (say "a.md" and "a.MD"): a name gone from such
  // a folder may leave the other, so only a listing tells.
  bool stems_shared_ = false;
  std::uint64_t changes_seen_ = 0;   // set by the constructor, then by `saw_change`
  std::uint64_t keys_version_ = 0;   // moves whenever the stems, names or keys may have changed
  std::uint64_t names_version_ = 0;  // moves whenever the stems or names may have changed
  mutable std::vector<DerivedSlot> derived_;
  mutable std::vector<DerivedSlot> derived_from_names_;
  // The stems touched since `touched_from_` (a `keys_version_`), oldest first: a value made at
  // that version or later is brought up to date from them.
  mutable std::vector<Touched> touched_;
  std::uint64_t touched_from_ = 0;
};

// The kept folders of one store (for the few folders used last) and the watcher of their
// watches; a folder given up closes its watch. Safe to use from several threads: a folder in
// use by one call is taken out, and a call made meanwhile starts anew.
class FolderFilesCaches {
 public:
  // Keeps up to `folders` folders (none: every call reads afresh).
  explicit FolderFilesCaches(std::shared_ptr<const platform::FolderWatcher> watcher, std::size_t folders = 16)
      : watcher_(std::move(watcher)), kept_(folders) {}

  // Runs `use` on the kept files of `folder`, refreshed now.
  template <class Content>
  StoreStatus with(const std::filesystem::path& folder, std::string_view extension,
                   const std::function<StoreStatus(const FolderFilesCache<Content>&)>& use) {
    const std::string key = key_of<Content>(folder);
    std::shared_ptr<FolderFilesCache<Content>> files = take<Content>(key);
    StoreStatus refreshed = files->refresh(folder, extension, stamp_clock_now());
    note_looked(*files);
    if (!refreshed) return refreshed;
    StoreStatus used = use(*files);
    kept_.keep(key, std::move(files));
    return used;
  }

  // `with` for two folders, both refreshed side by side (each refresh is its own folder's),
  // then `use` run on them: null for one whose refresh failed, which keeps nothing of it.
  template <class First, class Second>
  void with_both(const std::filesystem::path& first_folder, std::string_view first_extension,
                 const std::filesystem::path& second_folder, std::string_view second_extension,
                 const std::function<void(const FolderFilesCache<First>*, const FolderFilesCache<Second>*)>& use) {
    const std::string first_key = key_of<First>(first_folder);
    const std::string second_key = key_of<Second>(second_folder);
    std::shared_ptr<FolderFilesCache<First>> first = take<First>(first_key);
    std::shared_ptr<FolderFilesCache<Second>> second = take<Second>(second_key);
    StoreStatus first_refreshed;
    StoreStatus second_refreshed;
    base::both_at_once(
        [&] { first_refreshed = first->refresh(first_folder, first_extension, stamp_clock_now()); },
        [&] { second_refreshed = second->refresh(second_folder, second_extension, stamp_clock_now()); });
    note_looked(*first);
    note_looked(*second);
    use(first_refreshed ? first.get() : nullptr, second_refreshed ? second.get() : nullptr);
    if (first_refreshed) kept_.keep(first_key, std::move(first));
    if (second_refreshed) kept_.keep(second_key, std::move(second));
  }

  // The same where a watch tells what changed in `folder`; false, without looking at the
  // folder, where none does (the caller then has cheaper ways than looking at every file).
  template <class Content>
  StoreResult<bool> with_watched(const std::filesystem::path& folder, std::string_view extension,
                                 const std::function<StoreStatus(const FolderFilesCache<Content>&)>& use) {
    const std::string key = key_of<Content>(folder);
    std::shared_ptr<FolderFilesCache<Content>> files = take<Content>(key);
    bool watched = files->watching();
    if (watched) {
      StoreStatus refreshed = files->refresh(folder, extension, stamp_clock_now());
      note_looked(*files);
      if (!refreshed) return refreshed.error();
      watched = files->watching();
    }
    StoreStatus used = watched ? use(*files) : StoreStatus{};
    kept_.keep(key, std::move(files));
    if (!used) return used.error();
    return watched;
  }

  // `FolderFilesCache::take_own_write` on the kept files of `folder`, when there are any.
  template <class Content>
  bool take_own_write(const std::filesystem::path& folder, std::string_view name, std::string_view extension,
                      std::string_view text) {
    const std::string key = key_of<Content>(folder);
    std::optional<std::shared_ptr<FolderFilesCacheBase>> kept = kept_.take(key);
    if (!kept || !*kept) return false;
    auto files = std::static_pointer_cast<FolderFilesCache<Content>>(*kept);
    const bool taken = files->take_own_write(name, extension, text);
    kept_.keep(key, std::move(files));
    return taken;
  }

  // How many files the refreshes of kept folders read in all, and how many times they listed a
  // folder, since these were made.
  struct Looked {
    std::size_t files_read = 0;
    std::size_t listings = 0;
  };
  Looked looked() const { return Looked{files_read_.load(), listings_.load()}; }

  // Takes out the kept folders whose path `drops` names: what they kept goes with them, their
  // watches too, wherever the caller lets go of them.
  template <class Drops>
  std::vector<std::shared_ptr<FolderFilesCacheBase>> take_if(Drops&& drops) {
    return kept_.take_if([&](std::string_view key) { return drops(key.substr(key.find('\n') + 1)); });
  }

 private:
  template <class Content>
  static std::string key_of(const std::filesystem::path& folder) {
    return std::string(typeid(Content).name()) + '\n' + folder.string();
  }

  template <class Content>
  std::shared_ptr<FolderFilesCache<Content>> take(const std::string& key) {
    std::shared_ptr<FolderFilesCache<Content>> files =
        std::static_pointer_cast<FolderFilesCache<Content>>(kept_.take(key).value_or(nullptr));
    if (!files) files = std::make_shared<FolderFilesCache<Content>>(watcher_);
    return files;
  }

  template <class Content>
  void note_looked(const FolderFilesCache<Content>& files) {
    files_read_ += files.files_read();
    if (files.listed()) ++listings_;
  }

  std::shared_ptr<const platform::FolderWatcher> watcher_;
  base::PerFileCache<std::shared_ptr<FolderFilesCacheBase>> kept_;
  std::atomic<std::size_t> files_read_{0};
  std::atomic<std::size_t> listings_{0};
};

// A card file: its id, the id of the card record its front matter reads as, its document and the
// body's summary (made once per read at most, so that putting bodies back needs no recount).
struct CardFileContent {
  bool readable = false;               // `read_card_file` succeeded
  std::optional<std::string> file_id;  // `read_card_file_id`'s answer
  std::optional<std::string> card_id;  // none when the front matter is no card record
  json::Value frontmatter;             // when readable
  base::SharedText body;               // when readable
  // The card the file makes, as a load makes it before fitting its fields to the catalogue (its
  // body and summary those above), made with the read (on its reading thread): kept for the load
  // that reads the folder through the kept files, which takes it over once instead of converting
  // the front matter again; a later load converts it.
  mutable std::optional<model::Card> card;

  bool read(const std::filesystem::path& path);
  // The same from the file's text, without reading the file; false as well when the text is no
  // UTF-8.
  bool read_text(const std::filesystem::path& path, std::string_view text);

  // Whether both carry the same ids (and both are card records or neither is), which is all
  // that the tables of files by id are made of.
  bool same_keys(const CardFileContent& other) const {
    return readable == other.readable && file_id == other.file_id && card_id == other.card_id;
  }

  // The body's excerpt and word count as a card summarising it makes them; made with a read
  // (else when first asked for) and kept with the content.
  struct Summary {
    base::SharedText excerpt;
    std::int64_t word_count = 0;
  };
  const Summary& summary() const;
  // The summary when it is made already (which reading it from several threads at once needs).
  const Summary* made_summary() const { return summary_ ? &*summary_ : nullptr; }

 private:
  bool take(StoreResult<CardDocument> document);

  mutable std::optional<Summary> summary_;
};
using CardFilesCache = FolderFilesCache<CardFileContent>;
using CachedCardFile = CachedFile<CardFileContent>;

// A board file's record as converted: the board, and the field schemas it carries.
struct BoardRecord {
  model::Board board;
  std::vector<model::FieldSchema> field_schemas;
};

// A board file that reads as a board record with a sound timeline: one that a whole load takes
// without failing (read in store_load.cpp). The document as read, and the record converted to
// tell so, are kept for the load that read the folder through the kept files, which takes them
// over once; a later load reads the file.
struct BoardFileContent {
  bool sound = false;
  mutable std::optional<json::Value> document;
  mutable std::optional<BoardRecord> record;
  bool read(const std::filesystem::path& path);
};
using BoardFilesCache = FolderFilesCache<BoardFileContent>;

// A file known by its name and stamp alone, for a folder whose files no load takes from what
// was kept (the filter files), but whose changes are to be told (`changes_seen`): nothing is read.
struct UnreadFileContent {
  bool read(const std::filesystem::path&) { return true; }
};

// A table by id, for what is derived from kept files: it holds its own copies of the ids (an
// entry read again replaces the ids it carries) and is looked up with any text.
struct IdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>{}(id); }
};
template <class Value>
using ById = std::unordered_map<std::string, Value, IdHash, std::equal_to<>>;

// For each of `card_ids`, the listed card file that a scan by id picks for it: of several files
// carrying it, the one with the greatest stem; null where no file carries it. One pass over the
// files, in the order of the ids.
std::vector<const CachedCardFile*> card_files_of(const CardFilesCache& files, const std::vector<std::string>& card_ids);
// The same for one card, as a path.
std::optional<std::filesystem::path> card_file_of(const CardFilesCache& files, std::string_view card_id);

// The stems of a folder's kept card files by their keys (`stem_key`), each key's in stem order,
// for `derived_from_names`: what a pass writing files checks their names against.
using StemsByKey = std::unordered_map<std::string, std::vector<std::string>>;
StemsByKey stems_by_key(const CardFilesCache::ByStem& files);
// `stems_by_key` of the kept files, kept and brought up to date for the stems that changed;
// and the same only when kept, or when the names stand as an earlier ask found them
// (`derived_from_names_when_steady`).
const StemsByKey& kept_stems_by_key(const CardFilesCache& files);
// The same, taking `made` (`stems_by_key` of the kept files as they are now, made beforehand)
// where it would make it.
const StemsByKey& kept_stems_by_key(const CardFilesCache& files, StemsByKey made);
const StemsByKey* kept_stems_by_key_when_steady(const CardFilesCache& files);

StoreStatus with_kept_card_files(FolderFilesCaches& kept, const std::filesystem::path& folder,
                                 const std::function<StoreStatus(const CardFilesCache&)>& use);
StoreResult<bool> with_watched_card_files(FolderFilesCaches& kept, const std::filesystem::path& folder,
                                          const std::function<StoreStatus(const CardFilesCache&)>& use);
// After `text` was written to `path` (a file of the "cards" folder `folder`) by
// `write_file_atomically`: the kept files take it as read where their watch can tell that
// nothing else changed the file (`FolderFilesCache::take_own_write`).
bool take_written_card_file(FolderFilesCaches& kept, const std::filesystem::path& folder, const std::filesystem::path& path,
                            std::string_view text);

}  // namespace norvi::store
