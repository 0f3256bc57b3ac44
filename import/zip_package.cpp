/*
 * Opens a Zip document for reading and inflates its entries under limits on entry count, total
 * size and the import's memory budget. open refuses an archive whose stated figures are already
 * too large, while inflate counts the bytes that really come out. The read methods share inflate,
 * which hands each chunk to a callback that stores it and reports how much memory it added. The
 * running total and the set of entries already read last as long as the package, so earlier reads
 * count towards the size limit of later ones.
 */
#include "import/zip_package.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fmt/format.h>

#include "core/base/base64.hpp"
#include "core/base/foreign_text.hpp"
#include "core/base/utf8.hpp"
#include "import/os_errors.hpp"

namespace norvi::import {

namespace {

struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

std::string zip_error_message(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // The text belongs to the error object, so it is copied into a string before zip_error_fini
  // releases it.
  std::string detail = zip_error_strerror(&error);
  zip_error_fini(&error);
  switch (code) {
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_OPNOTSUPP:
      return "unsupported Zip archive: " + detail;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_OPEN:
    case ZIP_ER_TELL:
    case ZIP_ER_MEMORY:
      return "i/o error: " + detail;
    default:
      return "invalid Zip archive: " + detail;
  }
}

}  // namespace

// zip_discard closes the archive without writing anything back.
void ZipPackage::Closer::operator()(zip* archive) const { zip_discard(archive); }

Error ZipPackage::too_large() {
  // The shift turns bytes into MiB: a limit of 1 << 30 would be shown as 1024.
  return make_error(fmt::format("the document is larger than {} MiB uncompressed", kMaxPackageBytes >> 20));
}

Result<ZipPackage, PackageError> ZipPackage::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PackageError{PackageError::Kind::File, os_error_text(errno)};
  int code = 0;
  zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
  // libzip takes over the descriptor only on success, so it is closed by hand on this path alone.
  if (archive == nullptr) {
    ::close(fd);
    return PackageError{PackageError::Kind::Zip, zip_error_message(code)};
  }
  // The package owns the archive from here on, so the early returns below release it.
  ZipPackage package(archive);
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > kMaxPackageEntries) {
    return PackageError{PackageError::Kind::Limit, fmt::format("the document holds more than {} files", kMaxPackageEntries)};
  }
  std::uint64_t stated = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    // Entries that state no size add nothing to this sum; their bytes are counted when inflate
    // reads them.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
      stated += stat.size;
    }
  }
  if (stated > kMaxPackageBytes) return PackageError{PackageError::Kind::Limit, too_large().message};
  return package;
}

std::vector<std::string> ZipPackage::entry_names() const {
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr) continue;
    // Opening is the test: an entry that cannot be opened is left out of the list, whereas
    // check_entries fails on the first such entry.
    Entry probe(zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(i), 0));
    if (!probe) continue;
    names.emplace_back(name);
  }
  return names;
}

Result<std::vector<std::string>> ZipPackage::check_entries() const {
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    Entry probe(zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(i), 0));
    if (!probe) return make_error(zip_error_strerror(zip_get_error(archive_.get())));
    const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), 0);
    // A nameless entry still adds an empty string, so position i in the result is entry i of the
    // archive.
    names.emplace_back(name == nullptr ? "" : name);
  }
  return names;
}

Status ZipPackage::inflate(
    const std::string& name, std::string& out,
    const std::function<std::uint64_t(std::string_view piece, bool last, std::string& out)>& take,
    const std::function<void(std::uint64_t stated, std::string& out)>& reserve) {
  const zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), 0);
  if (index < 0) return make_error("specified file not found in archive");
  ImportBudget* budget = current_import_budget();
  // Once the budget is exceeded, further reads stop before an entry is opened.
  if (budget != nullptr && budget->exceeded()) {
    over_budget_ = true;
    return budget->error();
  }
  Entry entry(zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
  if (!entry) return make_error(zip_error_strerror(zip_get_error(archive_.get())));
  // The stated size is a hint only: it is trusted no further than the bounds allow.
  zip_stat_t stat;
  if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
    // The inner minimum keeps the unsigned subtraction from wrapping: if an earlier failed read
    // left inflated_ above the limit, the room comes out as 0.
    std::uint64_t hint = std::min<std::uint64_t>(stat.size, kMaxPackageBytes - std::min(inflated_, kMaxPackageBytes));
    if (budget != nullptr) hint = std::min(hint, budget->room());
    reserve(hint, out);
  }
  std::array<char, 65536> chunk{};
  // What this call has charged, so that a failure can give it back. After a success the charge
  // stands, as the caller now holds the data.
  std::uint64_t charged = 0;
  // An entry read to its end before is not added to the inflated total a second time, though its
  // memory is charged again.
  const bool again = read_entries_.contains(static_cast<std::uint64_t>(index));
  const auto fail = [&](Error error) -> Status {
    over_budget_ = true;
    release_import_memory(charged);
    return error;
  };
  while (true) {
    const zip_int64_t got = zip_fread(entry.get(), chunk.data(), chunk.size());
    if (got < 0) {
      release_import_memory(charged);
      return make_error(zip_error_strerror(zip_file_get_error(entry.get())));
    }
    const std::string_view piece(chunk.data(), static_cast<std::size_t>(got));
    if (!again) inflated_ += piece.size();
    // Tested before the piece is stored, so at most one chunk of 65536 bytes is inflated beyond
    // the limit.
    if (inflated_ > kMaxPackageBytes) return fail(too_large());
    // The final read of zero bytes still calls take, with last set, so that a callback holding
    // data back can flush it.
    const std::uint64_t added = take(piece, got == 0, out);
    charged += added;
    if (!charge_import_memory(added)) return fail(budget->error());
    if (got == 0) break;
  }
  // Recorded only after a complete read; a failed one leaves the entry to be counted afresh next
  // time.
  read_entries_.insert(static_cast<std::uint64_t>(index));
  return {};
}

Result<std::string> ZipPackage::read_bytes(const std::string& name) {
  std::string bytes;
  Status read = inflate(
      name, bytes,
      [](std::string_view piece, bool, std::string& out) -> std::uint64_t {
        out.append(piece);
        return piece.size();
      },
      [](std::uint64_t stated, std::string& out) { out.reserve(static_cast<std::size_t>(stated)); });
  if (!read) return read.error();
  return bytes;
}

Result<std::string> ZipPackage::read_base64(const std::string& name) {
  std::string text;
  // Bytes are encoded in runs of whole groups of three; the rest waits for the next piece.
  std::string rest;
  // Base64 padding may stand only at the very end, so no incomplete group is encoded before the
  // last call. A first chunk of 65536 bytes encodes 65535 of them into 87380 characters and holds
  // one back. The callback reports growth in characters, not input bytes, because that is the
  // memory used. The reservation rounds up to whole groups: 4 bytes reserve 8 characters.
  Status read = inflate(
      name, text,
      [&rest](std::string_view piece, bool last, std::string& out) -> std::uint64_t {
        const std::size_t before = out.size();
        rest.append(piece);
        const std::size_t whole = last ? rest.size() : rest.size() / 3 * 3;
        if (whole > 0) {
          out += base::base64_encode(std::string_view(rest).substr(0, whole));
          rest.erase(0, whole);
        }
        return out.size() - before;
      },
      [](std::uint64_t stated, std::string& out) { out.reserve(static_cast<std::size_t>((stated + 2) / 3 * 4)); });
  if (!read) return read.error();
  return text;
}

Result<std::string> ZipPackage::read_text(const std::string& name) {
  Result<std::string> bytes = read_bytes(name);
  if (!bytes) return bytes;
  // The bytes are checked but not converted, so text in another encoding is an error here and has
  // to be fetched with read_bytes.
  if (!base::is_valid_utf8(*bytes)) return make_error(base::not_utf8_message(*bytes));
  return bytes;
}

}  // namespace norvi::import
