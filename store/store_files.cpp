/*
 * Locates, lists, reads, names, stamps and removes the files of a project. Listing runs through
 * each_entity_file_at, and the maps by stem and by id are built on it. Reading goes from text to
 * JSON to an id, and failures become store errors that carry the path. File names are chosen by
 * comparing stem_key forms, so titles differing only in letter case get separate files. After a
 * rename the new file is written first, and remove_stale_file then deletes the old one unless the
 * same pass wrote it.
 */
#include "store/store_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>

#include "aids/text/file_stems.hpp"
#include "core/base/at_once.hpp"
#include "core/base/file_name_length.hpp"
#include "core/base/text.hpp"
#include "core/base/foreign_text.hpp"
#include "core/base/utf8.hpp"
#include "core/model/read_budgets.hpp"
#include "platform/files.hpp"

namespace norvi::store {

namespace fs = std::filesystem;

fs::path as_found_in_folder(const fs::path& path) {
  // An exact match returns before the folder is listed, so the search by composed name runs only
  // when nothing is at the path.
  if (platform::path_taken(path) || !path.has_filename()) return path;
  const std::string wanted = aids::composed(path.filename().string());
  std::optional<fs::path> found;
  for (const platform::FolderEntry& entry : platform::list_folder(path.parent_path()).entries) {
    if (aids::composed(entry.name) != wanted) continue;
    // A second match makes the choice ambiguous, so the path is returned as it was given.
    if (found) return path;
    found = path.parent_path() / entry.name;
  }
  return found.value_or(path);
}

namespace {

fs::path resolved_or_absolute(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  if (!ec) return resolved;
  // When links cannot be resolved, the path is only made absolute and tidied as text, so links in
  // it stay unfollowed.
  return fs::absolute(path, ec).lexically_normal();
}

}  // namespace

fs::path manifest_path(const fs::path& root) { return root / kSideFolder / model::layout::kManifestFile; }
fs::path fields_path(const fs::path& root) { return root / kSideFolder / model::layout::kFieldsFile; }

// The extension is appended as text rather than set with replace_extension, which would cut a stem
// holding a dot: "v1.2" must give "v1.2.json", not "v1.json".
fs::path board_file_path(const fs::path& root, std::string_view stem) {
  return root / kBoardsFolder / (std::string(stem) + ".json");
}
fs::path filter_file_path(const fs::path& root, std::string_view stem) {
  return root / kFiltersFolder / (std::string(stem) + ".json");
}
fs::path card_file_path(const fs::path& root, std::string_view stem) {
  return root / kCardsFolder / (std::string(stem) + ".md");
}

std::string with_foreign_text_trait(std::string detail, std::string_view text) {
  // Empty text is handled before the trait check, so an empty file gets its own explanation: "bad"
  // becomes "bad; the file is empty..." and so on.
  if (text.empty()) return detail.append("; ").append(kEmptyFileWords);
  if (std::optional<std::string> trait = base::foreign_text_trait(text)) detail.append("; ").append(*trait);
  return detail;
}

ProjectStoreError io_error_at_path(const fs::path& path, std::string message) {
  return ProjectStoreError::access(path, std::move(message));
}

StoreResult<fs::path> project_folder(const fs::path& root, std::string_view name) {
  fs::path folder = root / name;
  std::error_code ec;
  // weakly_canonical resolves the part of the path that exists and keeps the rest as written,
  // which lets a folder not yet created pass the check.
  const fs::path resolved = fs::weakly_canonical(folder, ec);
  if (ec) return folder;  // the operation on the folder reports why it cannot be reached
  if (!platform::path_within(resolved, resolved_or_absolute(root))) {
    return io_error_at_path(folder, std::string(platform::kFolderLeadsOutside));
  }
  // The path is returned unresolved, so later errors name the folder as the project lays it out
  // and not the target of a link.
  return folder;
}

StoreStatus ensure_project_folders(const fs::path& root) {
  // The first failure ends the loop; folders created before it stay in place.
  for (std::string_view name : {kSideFolder, kBoardsFolder, kFiltersFolder, kCardsFolder}) {
    StoreResult<fs::path> folder = project_folder(root, name);
    if (!folder) return folder.error();
    if (Status made = platform::create_folders_inside(*folder, root); !made) return io_error_at_path(*folder, made.message());
    std::error_code ec;
    // is_directory follows links, so a link to a folder inside the root is accepted, while
    // anything else under the name is reported as not a directory.
    if (!fs::is_directory(*folder, ec)) {
      return io_error_at_path(*folder, platform::system_error_text(ENOTDIR));
    }
  }
  return {};
}

StoreResult<std::string> read_utf8_file(const fs::path& path, model::ProjectFileKind kind) {
  Result<std::string> bytes = platform::read_project_file(path, kind);
  if (!bytes) return io_error_at_path(path, bytes.message());
  return std::move(bytes).value();
}

StoreResult<json::Value> read_json_document(const fs::path& path, model::ProjectFileKind kind) {
  StoreResult<std::string> text = read_utf8_file(path, kind);
  if (!text) return text.error();
  Result<json::Value> value = json::parse_json_value(*text);
  // The text is still at hand here, so the parse error can also say what the content looks like.
  if (!value) return ProjectStoreError::invalid("JSON", path, with_foreign_text_trait(value.message(), *text));
  return std::move(value).value();
}

// An unreadable file, broken JSON, a missing id and an id that is not a string all give the same
// empty result. A caller that must tell them apart needs read_json_document.
std::optional<std::string> read_entity_id(const fs::path& path, model::ProjectFileKind kind) {
  StoreResult<json::Value> document = read_json_document(path, kind);
  if (!document) return std::nullopt;
  const json::Value* id = document->find("id");
  if (id == nullptr || !id->is_string()) return std::nullopt;
  return id->as_string();
}

StoreStatus write_text_file(const fs::path& root, const fs::path& path, std::string_view text,
                            const platform::WriteBound& bound) {
  if (Status written = platform::write_file_inside(root, path, text, bound); !written) {
    return io_error_at_path(path, written.message());
  }
  return {};
}

std::optional<std::string_view> entity_file_stem(std::string_view name, std::string_view extension) {
  // The last dot splits the name: "a.b.md" has the stem "a.b". A name without a dot, or with its
  // only dot in front such as ".md", has no stem. The result views the caller's name and must not
  // outlive it.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view stem = name.substr(0, dot);
  if (!base::equals_ignoring_ascii_case(name.substr(dot + 1), extension)) return std::nullopt;
  if (!base::is_valid_utf8(stem) || aids::passed_over_stem(stem) || platform::left_by_other_programs(name)) {
    return std::nullopt;
  }
  return stem;
}

StoreStatus each_entity_file(const fs::path& folder, std::string_view extension, const EntityFileSink& take) {
  // Drops the descriptor and the link flag, so both forms of the listing share one set of rules
  // and one order.
  return each_entity_file_at(folder, extension,
                             [&](int, std::string_view stem, std::string_view name, bool) { take(stem, name); });
}

StoreStatus each_entity_file_at(const fs::path& folder, std::string_view extension, const EntityFileAtSink& take) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    // A missing folder counts as an empty one; any other failure to open it is an error.
    if (errno == ENOENT) return {};
    return io_error_at_path(folder, std::error_code(errno, std::system_category()).message());
  }
  // Closes the folder on every way out. It must stay open until the last call of take, which is
  // handed the descriptor that belongs to it.
  const std::unique_ptr<DIR, int (*)(DIR*)> open_dir(dir, &::closedir);
  // Taken in the byte order of the names, so that of two names of one stem ("a.md", "a.MD") the
  // same one is the later wherever the folder was copied or synced to.
  struct Listed {
    std::string name;
    std::size_t stem_size;
    unsigned char type;
  };
  std::vector<Listed> listed;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end.
    // Without this reset, an old errno value would look like a failed listing.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      // A listing that breaks off returns before take has been called at all, so a caller never
      // acts on part of a folder.
      if (errno != 0) return io_error_at_path(folder, std::error_code(errno, std::system_category()).message());
      break;
    }
    if (const auto stem = entity_file_stem(entry->d_name, extension)) {
      // The name is copied because the next readdir may overwrite the entry. The stem is kept as a
      // length because a view into the name could dangle when the vector grows or the sort moves
      // its strings.
      listed.push_back({entry->d_name, stem->size(), entry->d_type});
    }
  }
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
  for (const Listed& entry : listed) {
    const std::string_view name = entry.name;
    const std::string_view stem = name.substr(0, entry.stem_size);
    // The listing tells a regular file from others itself; a link is followed.
    bool regular = entry.type == DT_REG;
    // Some file systems report no type for an entry, so an unknown one is checked with stat just
    // like a link.
    const bool linked = entry.type == DT_LNK || entry.type == DT_UNKNOWN;
    if (linked) {
      struct stat info {};
      // stat follows the link, so a dangling link or one leading to a folder is skipped without an
      // error.
      regular = ::stat((folder / name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    // The descriptor and both views are on loan: they end with this function, so take must copy
    // what it keeps.
    if (regular) take(::dirfd(dir), stem, name, linked);
  }
  return {};
}

StoreResult<StemPaths> list_entity_files(const fs::path& folder, std::string_view extension) {
  StemPaths files;
  StoreStatus listed = each_entity_file(folder, extension, [&](std::string_view stem, std::string_view name) {
    // Of two names with one stem, the later replaces the earlier. "a.MD" sorts before "a.md"
    // because capitals have smaller byte values, so the stem "a" leads to "a.md".
    files.insert_or_assign(std::string(stem), folder / name);
  });
  if (!listed) return listed.error();
  return files;
}

IdPaths ids_of_listed_files(const StemPaths& files, IdReader read_id) {
  IdPaths by_id;
  // The map runs in stem order, so assigning by id lets the greater stem replace the smaller: if
  // "a" and "b" both hold id "x", "x" leads to the file of "b".
  for (const auto& [stem, path] : files) {
    if (std::optional<std::string> id = read_id(path)) by_id[std::move(*id)] = path;
  }
  return by_id;
}

StoreResult<IdPaths> entity_files_by_id(const fs::path& folder, std::string_view extension,
                                        IdReader read_id) {
  StoreResult<StemPaths> files = list_entity_files(folder, extension);
  if (!files) return files.error();
  return ids_of_listed_files(*files, read_id);
}

namespace {

// Full lower-casing maps ASCII text to ASCII text, changing only A to Z, so an ASCII stem's key
// needs no Unicode case mapping: each character gives its own.
bool is_ascii(std::string_view text) {
  // The cast is needed where char is signed: bytes from 0x80 up would be negative there and pass
  // the comparison.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// stem_key and stem_has_key both map ASCII through this function and must go on doing so to agree
// with each other. "A\B" becomes "a/b".
char ascii_key_char(char c) {
  if (c == '\\') return '/';
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

}  // namespace

std::string stem_key(std::string_view stem) {
  if (!is_ascii(stem)) return aids::path_key(stem);
  std::string key(stem);
  for (char& c : key) c = ascii_key_char(c);
  return key;
}

bool stem_has_key(std::string_view stem, std::string_view key) {
  if (!is_ascii(stem)) return aids::path_key(stem) == key;
  // Each ASCII character maps to exactly one character, so differing lengths already rule out a
  // match.
  if (stem.size() != key.size()) return false;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    if (ascii_key_char(stem[i]) != key[i]) return false;
  }
  return true;
}

namespace {

// base, "-", the first six characters of the id (kept to letters, digits, "-" and "_"); the base
// cut back so that the suffix, a copy number ("-" and up to 20 digits) and the extension fit in
// one file name.
std::string id_suffixed(const StemEntry& entry) {
  // The room comes to 8 + 20 + 5 = 33 bytes. It has to grow if the id part gets longer or a longer
  // extension is added.
  constexpr std::size_t kSuffixRoom = std::string_view("-123456-").size() + 20 + std::string_view(".json").size();
  std::string stem = std::string(base::stem_fitting(entry.base, kSuffixRoom)) + "-";
  base::push_id_safe_chars(base::take_chars(entry.id, 6), stem);
  return stem;
}

std::string first_free(const std::string& suffixed, const std::set<std::string>& taken) {
  // Counting starts at 2, since the name without a number stands for the first. The loop ends
  // because taken is finite.
  for (unsigned long n = 2;; ++n) {
    std::string candidate = suffixed + "-" + std::to_string(n);
    if (taken.count(stem_key(candidate)) == 0) return candidate;
  }
}

}  // namespace

// Works in two passes: the first counts how many entries share each key, the second hands out
// stems in order. The result lines up with the entries by index.
std::vector<std::string> assign_file_stems(const std::vector<StemEntry>& entries,
                                           const std::set<std::string>& reserved) {
  // The vector has its full size before the runs start, so each run writes just the elements in
  // its own range.
  std::vector<std::string> keys(entries.size());
  base::for_each_run_at_once(entries.size(), 1024, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) keys[i] = stem_key(entries[i].base);
  });
  // The map's keys are views into the strings of keys, so that vector must not be changed while
  // counts is in use.
  std::unordered_map<std::string_view, std::size_t> counts;
  counts.reserve(entries.size());
  for (const std::string& key : keys) ++counts[key];
  // Where no two bases share a key and none is reserved, nothing is ever taken: each entry
  // keeps its base.
  if (counts.size() == entries.size() &&
      std::none_of(reserved.begin(), reserved.end(), [&](const std::string& key) { return counts.contains(key); })) {
    std::vector<std::string> stems;
    stems.reserve(entries.size());
    for (const StemEntry& entry : entries) stems.push_back(entry.base);
    return stems;
  }

  std::set<std::string> taken = reserved;
  std::vector<std::string> stems;
  stems.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const StemEntry& entry = entries[i];
    // Every entry of a shared key gets the id suffix, the first one too, so none keeps the bare
    // title by coming first. "Plan" with id "a1b2c3d4" and "plan" with id "ffee0011" become
    // "Plan-a1b2c3" and "plan-ffee00".
    std::string candidate = counts[keys[i]] == 1 ? entry.base : id_suffixed(entry);
    // A stem can still be taken here, either reserved or handed to an earlier entry, for example
    // when a title itself reads "Plan-a1b2c3". The replacement is then the numbered form, starting
    // at "-2".
    if (taken.count(stem_key(candidate)) != 0) candidate = first_free(id_suffixed(entry), taken);
    // Recorded as a key rather than as the stem, since the lookups above compare keys.
    taken.insert(stem_key(candidate));
    stems.push_back(std::move(candidate));
  }
  return stems;
}

// The set is only read, so a caller asking for several stems in a row must add the key of each
// result before the next call.
std::string free_suffixed_stem(const StemEntry& entry, const std::set<std::string>& taken) {
  std::string suffixed = id_suffixed(entry);
  if (taken.count(stem_key(suffixed)) == 0) return suffixed;
  return first_free(suffixed, taken);
}

namespace {

std::optional<FileStamp> stamp_of(const struct stat& info) {
  const auto ns = [](const timespec& time) {
    // Seconds are widened to 64 bits before the multiplication; 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_nsec);
  };
  return FileStamp{FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
                   static_cast<std::uint64_t>(info.st_size), ns(info.st_mtim), ns(info.st_ctim),
                   S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_nlink)};
}

}  // namespace

std::optional<FileStamp> file_stamp(const fs::path& path) {
  struct stat info {};
  // Any failure of stat gives no stamp, not only a missing file. Use name_is_gone to learn that
  // nothing is there.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return stamp_of(info);
}

bool name_is_gone(const fs::path& path) {
  struct stat info {};
  // lstat looks at the link itself, so a dangling link still counts as present. Errors other than
  // ENOENT, such as a folder that may not be searched, do not prove the name gone and give false.
  return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

std::optional<FileStamp> file_stamp_at(int folder_fd, const char* name) {
  struct stat info {};
  // The zero flags make fstatat follow links as stat does, so stamps from both functions can be
  // compared.
  if (::fstatat(folder_fd, name, &info, 0) != 0) return std::nullopt;
  return stamp_of(info);
}

namespace {

// Relaxed access is enough, because the offset is a single number and no other data is published
// through it.
std::atomic<std::int64_t> stamp_clock_offset{0};

}  // namespace

std::int64_t stamp_clock_now() {
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(now.tv_nsec) +
         stamp_clock_offset.load(std::memory_order_relaxed);
}

void set_stamp_clock_offset_for_testing(std::int64_t offset_ns) {
  stamp_clock_offset.store(offset_ns, std::memory_order_relaxed);
}

bool stamp_settled(const FileStamp& stamp, std::int64_t taken_at_ns) {
  // The later of the two times decides, because an old modification time can be restored while the
  // change time still shows a recent write.
  const std::int64_t latest = std::max(stamp.modified_ns, stamp.changed_ns);
  // The comparison is strict: for a stamp taken at 10 s, a latest time of 6.9 s is settled and one
  // of exactly 7 s is not. A file time ahead of the clock is not settled either.
  return latest < taken_at_ns - kStampSettleNs;
}

void WrittenFiles::add(const fs::path& path) {
  // Call this after the write, since replacing a file by rename gives the path a new identity. A
  // path without an identity adds nothing.
  if (std::optional<FileIdentity> identity = file_identity(path)) identities_.insert(*identity);
}

StoreStatus remove_stale_file(const fs::path& root, const std::optional<fs::path>& previous,
                              const fs::path& written, const WrittenFiles& pass) {
  // Settles the common case of an unchanged name by comparing text, without touching the disk.
  if (!previous || previous->lexically_normal() == written.lexically_normal()) return {};
  // Identities catch what the text comparison misses: on a volume that ignores case, "Plan.md" and
  // "plan.md" are one file, and removing the old name would delete what was just written.
  const std::optional<FileIdentity> old_file = file_identity(*previous);
  const std::optional<FileIdentity> new_file = file_identity(written);
  // Unresolvable paths are left alone: a vanished previous file needs no removal, and a
  // written file that cannot be found must not cost the only other copy.
  if (!old_file || !new_file || *old_file == *new_file || pass.holds(*old_file)) return {};
  // Removed through its folder, checked against the root: a folder of the project that became
  // a link out never has a file deleted through it.
  const std::error_code ec = platform::remove_file_inside(root, *previous);
  // The file may vanish between the identity check and the removal, which leaves the wanted state
  // and so counts as success.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return io_error_at_path(*previous, ec.message());
  }
  return {};
}

}  // namespace norvi::store
