#include "history/blobs/blob_archive.hpp"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "history/files/history_files.hpp"

namespace norvi::history {

namespace {

// The entry of a blob archive: name, Deflate level and the DOS date 1980-01-01 00:00.
constexpr const char* kEntryName = "o";
constexpr zip_uint32_t kDeflateLevel = 6;
constexpr zip_uint16_t kDosTime = 0;
constexpr zip_uint16_t kDosDate = 0x0021;
constexpr zip_uint32_t kEntryUnixMode = S_IFREG | 0644;

struct ErrorGuard {
  zip_error_t error;
  ErrorGuard() { zip_error_init(&error); }
  ~ErrorGuard() { zip_error_fini(&error); }
  std::string text() { return zip_error_strerror(&error); }
};

struct SourceCloser {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceCloser>;

struct ArchiveDiscarder {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscarder>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

// The archive as the ZIP writer makes it, for content this file's own container cannot hold.
Result<std::string> archive_with_zip_writer(std::string_view content) {
  ErrorGuard error;
  SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error.error));
  if (!buffer) return make_error(error.text());
  zip_source_keep(buffer.get());  // the archive releases its reference on close
  ArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error.error));
  if (!archive) {
    zip_source_free(buffer.get());  // the reference the archive did not take
    return make_error(error.text());
  }
  zip_source_t* data = zip_source_buffer(archive.get(), content.data(), content.size(), 0);
  if (data == nullptr) return make_error(zip_strerror(archive.get()));
  const zip_int64_t index = zip_file_add(archive.get(), kEntryName, data, 0);
  if (index < 0) {
    zip_source_free(data);
    return make_error(zip_strerror(archive.get()));
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive.get(), entry, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
      zip_file_set_dostime(archive.get(), entry, kDosTime, kDosDate, 0) != 0 ||
      zip_file_set_external_attributes(archive.get(), entry, 0, ZIP_OPSYS_UNIX, kEntryUnixMode << 16) != 0) {
    return make_error(zip_strerror(archive.get()));
  }
  if (zip_close(archive.get()) != 0) return make_error(zip_strerror(archive.get()));
  (void)archive.release();  // closed

  zip_source_t* source = buffer.get();
  if (zip_source_open(source) != 0) return make_error(zip_error_strerror(zip_source_error(source)));
  std::string bytes;
  if (zip_source_seek(source, 0, SEEK_END) == 0) {
    const zip_int64_t size = zip_source_tell(source);
    if (size > 0 && zip_source_seek(source, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<std::size_t>(size));
      if (zip_source_read(source, bytes.data(), bytes.size()) != size) bytes.clear();
    }
  }
  zip_source_close(source);
  if (bytes.empty()) return make_error(zip_error_strerror(zip_source_error(source)));
  return bytes;
}

// The container the ZIP writer puts around one Deflate entry "o", written here alike: a local
// header without extra fields, the data, one central directory record (made by Unix, version
// 6.3) and the end record.
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 63;
constexpr std::uint16_t kMethodDeflate = 8;
// The ZIP writer's Deflate settings: raw data, a 32 KiB window, the largest memory level.
constexpr int kWindowBits = -15;
constexpr int kMemLevel = 9;

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// The archive around raw Deflate data (given in pieces); none when a size needs ZIP64.
std::optional<std::string> wrap_deflated(std::span<const std::string_view> deflated, std::uint32_t crc,
                                         std::uint64_t size) {
  std::uint64_t deflated_size = 0;
  for (const std::string_view piece : deflated) deflated_size += piece.size();
  if (size > 0xfffffffeu || deflated_size > 0xfffffffeu) return std::nullopt;
  const auto compressed = static_cast<std::uint32_t>(deflated_size);
  std::string out;
  out.reserve(deflated_size + 100);
  auto entry_fields = [&] {
    put16(out, kVersionNeeded);
    put16(out, 0);  // flags
    put16(out, kMethodDeflate);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, crc);
    put32(out, compressed);
    put32(out, static_cast<std::uint32_t>(size));
    put16(out, 1);  // name length
    put16(out, 0);  // extra field length
  };
  put32(out, 0x04034b50);
  entry_fields();
  out.append(kEntryName);
  for (const std::string_view piece : deflated) out.append(piece);
  const auto directory_at = static_cast<std::uint32_t>(out.size());
  put32(out, 0x02014b50);
  put16(out, kVersionMadeBy);
  entry_fields();
  put16(out, 0);  // comment length
  put16(out, 0);  // disk
  put16(out, 0);  // internal attributes
  put32(out, kEntryUnixMode << 16);
  put32(out, 0);  // local header offset
  out.append(kEntryName);
  const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory_at;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, 1);
  put16(out, 1);
  put32(out, directory_size);
  put32(out, directory_at);
  put16(out, 0);  // comment length
  return out;
}

// Where two texts first differ (the shorter one's size when one begins the other).
std::size_t first_difference(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  // Equal blocks are passed by memcmp; only the block that differs is walked byte by byte.
  constexpr std::size_t kBlock = 4096;
  std::size_t at = 0;
  while (at + kBlock <= common && std::memcmp(a.data() + at, b.data() + at, kBlock) == 0) at += kBlock;
  while (at < common && a[at] == b[at]) ++at;
  return at;
}

}  // namespace

namespace {

// A Deflate state with the ZIP writer's settings, made once and reset for each content.
struct Deflater {
  z_stream stream{};
  bool live = false;
  std::string finish;  // the final empty block that ends a stream
  Deflater() = default;
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (live) deflateEnd(&stream);
  }
  // Whether the state is made (made now when it was not).
  bool ready() {
    if (live) return true;
    if (deflateInit2(&stream, static_cast<int>(kDeflateLevel), Z_DEFLATED, kWindowBits, kMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
      return false;
    }
    live = true;
    std::string ending;
    if (!deflate_run({}, Z_FINISH, ending)) {
      deflateEnd(&stream);
      live = false;
      return false;
    }
    finish = std::move(ending);
    return true;
  }
  // Deflates `input` from a fresh state into `out`, ending with `flush`.
  bool deflate_run(std::string_view input, int flush, std::string& out) {
    if (deflateReset(&stream) != Z_OK) return false;
    out.resize(deflateBound(&stream, static_cast<uLong>(input.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    std::size_t used = 0;
    for (;;) {
      if (used == out.size()) out.resize(out.size() * 2);
      stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
      stream.avail_out = static_cast<uInt>(out.size() - used);
      const int result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) return false;
      used = out.size() - stream.avail_out;
      if (flush == Z_FINISH ? result == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out != 0)) break;
    }
    out.resize(used);
    return true;
  }
};

}  // namespace

struct RunBlobEncoder::Compressor : Deflater {};

struct RunBlobEncoder::DigestMark {
  std::size_t offset = 0;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~DigestMark() { EVP_MD_CTX_free(context); }
};

namespace {

std::uint32_t content_crc(std::string_view content) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

}  // namespace

Result<std::string> encode_blob_archive(std::string_view content) {
  // Each thread packs with a Deflate state of its own, made once: making and freeing one for
  // every blob cost more than compressing a project's thousands of small ones.
  if (content.size() <= UINT_MAX) {
    thread_local Deflater deflater;
    std::string deflated;
    if (deflater.ready() && deflater.deflate_run(content, Z_FINISH, deflated)) {
      const std::string_view piece = deflated;
      if (auto wrapped = wrap_deflated(std::span(&piece, 1), content_crc(content), content.size())) {
        return std::move(*wrapped);
      }
    }
  }
  return archive_with_zip_writer(content);
}

RunBlobEncoder::RunBlobEncoder() = default;
RunBlobEncoder::~RunBlobEncoder() = default;

namespace {

// A hash of the text before a boundary, which decides whether a run ends there.
std::uint64_t boundary_hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash ^ (hash >> 29);
}

}  // namespace

std::vector<std::size_t> RunBlobEncoder::run_ends(std::string_view content, std::span<const std::size_t> boundaries) {
  std::vector<std::size_t> ends;
  ends.reserve(content.size() / kRunBytes + 2);
  if (boundaries.empty()) {
    for (std::size_t at = kRunBytes; at < content.size(); at += kRunBytes) ends.push_back(at);
  } else {
    std::size_t begin = 0;
    std::size_t previous = 0;
    for (const std::size_t at : boundaries) {
      if (at <= previous || at >= content.size()) continue;
      // A run ends at a boundary with a chance of the entry's share of kRunBytes, decided by the
      // entry's last bytes, so that the same entries are cut alike wherever they stand.
      const std::size_t entry = at - previous;
      const std::size_t run = at - begin;
      const std::size_t tail = std::min<std::size_t>(entry, 32);
      if (run >= kMaxRunBytes ||
          (run >= kMinRunBytes && boundary_hash(content.substr(at - tail, tail)) % kRunBytes < entry)) {
        ends.push_back(at);
        begin = at;
      }
      previous = at;
    }
  }
  ends.push_back(content.size());
  return ends;
}

Result<std::string> RunBlobEncoder::archive(std::string_view content, std::span<const std::size_t> boundaries) {
  runs_compressed_ = 0;
  if (content.size() < 2 * kRunBytes || content.size() > UINT_MAX) {
    runs_.clear();
    content_.clear();
    return encode_blob_archive(content);
  }
  if (compressor_ == nullptr) {
    auto compressor = std::make_unique<Compressor>();
    if (!compressor->ready()) return make_error("cannot start Deflate");
    compressor_ = std::move(compressor);
  }
  // The runs before, by their size and CRC; one whose bytes are those of a run now is taken again.
  const auto key = [](std::size_t size, std::uint32_t crc) { return (std::uint64_t{size} << 32) | crc; };
  std::unordered_map<std::uint64_t, std::size_t> before;
  before.reserve(runs_.size());
  for (std::size_t k = 0; k < runs_.size(); ++k) before.emplace(key(runs_[k].size, runs_[k].crc), k);

  std::vector<Run> runs;
  const std::vector<std::size_t> ends = run_ends(content, boundaries);
  runs.reserve(ends.size());
  std::size_t begin = 0;
  for (const std::size_t end : ends) {
    Run run;
    run.begin = begin;
    run.size = end - begin;
    const std::string_view part = content.substr(begin, run.size);
    run.crc = content_crc(part);
    begin = end;
    if (const auto same = before.find(key(run.size, run.crc)); same != before.end()) {
      const Run& old = runs_[same->second];
      if (std::memcmp(content_.data() + old.begin, part.data(), part.size()) == 0) {
        run.deflated = old.deflated;
        runs.push_back(std::move(run));
        continue;
      }
    }
    auto deflated = std::make_shared<std::string>();
    if (!compressor_->deflate_run(part, Z_FULL_FLUSH, *deflated)) {
      runs_.clear();
      content_.clear();
      return make_error("Deflate failed");
    }
    run.deflated = std::move(deflated);
    runs.push_back(std::move(run));
    ++runs_compressed_;
  }
  runs_ = std::move(runs);
  content_.assign(content.data(), content.size());

  std::vector<std::string_view> pieces;
  pieces.reserve(runs_.size() + 1);
  std::uint32_t crc = 0;
  for (const Run& run : runs_) {
    pieces.emplace_back(*run.deflated);
    crc = static_cast<std::uint32_t>(crc32_combine(crc, run.crc, static_cast<z_off_t>(run.size)));
  }
  pieces.emplace_back(compressor_->finish);
  if (auto wrapped = wrap_deflated(pieces, crc, content.size())) return std::move(*wrapped);
  return encode_blob_archive(content);
}

std::string RunBlobEncoder::sha256_hex(std::string_view content) {
  digest_resumed_at_ = 0;
  if (content.size() < 2 * kDigestMarkInterval) return history::sha256_hex(content);
  const std::size_t same = first_difference(content, digested_content_);
  std::size_t kept = 0;
  while (kept < digest_marks_.size() && digest_marks_[kept]->offset <= same) ++kept;
  digest_marks_.resize(kept);

  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::size_t offset = 0;
  if (kept > 0 && EVP_MD_CTX_copy_ex(context, digest_marks_.back()->context) == 1) {
    offset = digest_marks_.back()->offset;
  } else {
    digest_marks_.clear();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  }
  digest_resumed_at_ = offset;
  digested_content_.assign(content.data(), content.size());
  while (offset < content.size()) {
    const std::size_t next = std::min(content.size(), (offset / kDigestMarkInterval + 1) * kDigestMarkInterval);
    EVP_DigestUpdate(context, content.data() + offset, next - offset);
    offset = next;
    if (offset % kDigestMarkInterval != 0) break;
    auto mark = std::make_unique<DigestMark>();
    if (mark->context != nullptr && EVP_MD_CTX_copy_ex(mark->context, context) == 1) {
      mark->offset = offset;
      digest_marks_.push_back(std::move(mark));
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  return lower_hex(digest, length);
}

Result<std::string> decode_blob_archive(const std::string& bytes, std::uint64_t max_content_bytes,
                                        bool* misdeclared) {
  ErrorGuard error;
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error.error);
  if (source == nullptr) return make_error(error.text());
  ArchivePtr archive(zip_open_from_source(source, ZIP_RDONLY, &error.error));
  if (!archive) {
    zip_source_free(source);
    return make_error(error.text());
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), 0, 0, &stat) != 0) return make_error(zip_strerror(archive.get()));
  const bool size_declared = (stat.valid & ZIP_STAT_SIZE) != 0;
  if (size_declared && stat.size > max_content_bytes) {
    return make_error(fmt::format("blob entry of {} bytes exceeds the limit of {} bytes", stat.size,
                                  max_content_bytes));
  }
  EntryPtr entry(zip_fopen_index(archive.get(), 0, 0));
  if (!entry) return make_error(zip_strerror(archive.get()));
  std::string content;
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    const zip_int64_t got = zip_fread(entry.get(), chunk.data(), chunk.size());
    if (got < 0) return make_error(zip_file_strerror(entry.get()));
    if (got == 0) break;
    const std::uint64_t total = content.size() + static_cast<std::uint64_t>(got);
    if (total > max_content_bytes) {
      return make_error(fmt::format("blob entry exceeds the limit of {} bytes", max_content_bytes));
    }
    if (size_declared && total > stat.size) {
      if (misdeclared != nullptr) *misdeclared = true;
      return make_error(fmt::format("blob entry holds more than the {} bytes it declares", stat.size));
    }
    content.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return content;
}

}  // namespace norvi::history
